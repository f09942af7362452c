/*
 * Encodes text into a grid of modules and turns that grid into a filled vector path. The layout
 * node at the end holds one encoded symbol and builds the path when painted, for the square it is
 * given.
 */
#include "printing/layout/qr_code.h"

#include "printing/layout/layout_context.h"
#include "printing/layout/layout_node.h"

#include <QPainter>
#include <qrencode.h>

QrCode QrCode::encode(const QString &text)
{
    QrCode code;
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that holds the bytes.
    QRcode *symbol = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                       QR_ECLEVEL_M);
    if (!symbol)
        return code;
    code.m_size = symbol->width;
    // Copies the modules, so the symbol can be freed right after.
    code.m_modules = QByteArray(reinterpret_cast<const char *>(symbol->data), qsizetype(symbol->width) * symbol->width);
    QRcode_free(symbol);
    return code;
}

bool QrCode::isDark(int x, int y) const
{
    // Anything outside the symbol counts as light.
    if (x < 0 || y < 0 || x >= m_size || y >= m_size)
        return false;
    return m_modules.at(qsizetype(y) * m_size + x) & 1;
}

QPainterPath QrCode::path(const QRectF &square, int quietModules) const
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (isNull())
        return path;
    // The quiet border counts on both sides: 21 modules with a border of 2 make 25, so a side of
    // 100 gives modules of 4 and an origin 8 in from the corner.
    const double module = std::min(square.width(), square.height()) / (m_size + 2 * quietModules);
    const QPointF origin = square.topLeft() + QPointF(module, module) * quietModules;
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size;) {
            if (!isDark(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < m_size && isDark(end, y))
                ++end;
            path.addRect(QRectF(origin.x() + x * module, origin.y() + y * module, (end - x) * module, module));
            // Always moves on, as the run holds at least the module at x.
            x = end;
        }
    }
    return path;
}

namespace layout {
namespace {

class QrNode : public LayoutNode {
public:
    explicit QrNode(QrCode code)
        : m_code(std::move(code))
    {
    }
    // Asks for no width of its own; the height follows the width it is given.
    double naturalWidth(const LayoutContext &) const override { return 0; }
    double heightFor(const LayoutContext &, double width) const override { return width; }
    void paint(const LayoutContext &context, const QRectF &rect) const override
    {
        const double side = std::min(rect.width(), rect.height());
        // Centred across the rectangle but kept at its top.
        const QRectF square(rect.left() + (rect.width() - side) / 2, rect.top(), side, side);
        // The context is flushed before its painter is used directly. The painter works in device
        // coordinates here, hence toDevice below.
        context.flush();
        QPainter *painter = context.painter();
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::black);
        painter->drawPath(m_code.path(context.toDevice(square)));
        painter->restore();
    }

private:
    QrCode m_code;
};

} // namespace

// A text that cannot be encoded still gives a node, which takes up its space but paints nothing.
LayoutNodePtr qrCode(const QString &text)
{
    return std::make_shared<QrNode>(QrCode::encode(text));
}

} // namespace layout
