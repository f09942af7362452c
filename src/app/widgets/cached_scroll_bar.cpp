#include "widgets/cached_scroll_bar.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace {

// What the style reads from a scroll bar's option: an equal key draws the same pixels.
struct LookKey {
    QSize size;
    qreal dpr = 0;
    QStyle::State state;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    qint64 palette = 0;
    QStyle::SubControls subControls;
    QStyle::SubControls activeSubControls;
    Qt::Orientation orientation = Qt::Vertical;
    int minimum = 0, maximum = 0, position = 0, value = 0, singleStep = 0, pageStep = 0;
    bool upsideDown = false;

    bool operator==(const LookKey &) const = default;
};

LookKey keyOf(const QStyleOptionSlider &option, qreal dpr)
{
    return {option.rect.size(), dpr,
            option.state, option.direction,
            option.palette.cacheKey(), option.subControls,
            option.activeSubControls, option.orientation,
            option.minimum, option.maximum,
            option.sliderPosition, option.sliderValue,
            option.singleStep, option.pageStep,
            option.upsideDown};
}

bool isOpaque(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

// Draws the bar through the application's style into an image kept per
// state, and copies that image onto the bar.
class LookCache : public QProxyStyle {
public:
    explicit LookCache(const QWidget *bar)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), m_bar(bar)
    {
    }

    int drawCount() const { return m_drawCount; }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
        // Only a plain copy reproduces the drawing exactly: a scaled or rotated
        // painter gets the style's own strokes.
        if (control != CC_ScrollBar || widget != m_bar || !slider || !painter->device()
            || painter->transform().type() > QTransform::TxTranslate || option->rect.isEmpty()) {
            QApplication::style()->drawComplexControl(control, option, painter, widget);
            return;
        }
        const qreal dpr = painter->device()->devicePixelRatioF();
        const LookKey key = keyOf(*slider, dpr);
        if (m_look.isNull() || !(key == m_key)) {
            QImage look((QSizeF(option->rect.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            look.setDevicePixelRatio(dpr);
            look.fill(Qt::transparent);
            QStyleOptionSlider at = *slider;
            at.rect.moveTopLeft(QPoint(0, 0));
            QPainter onLook(&look);
            QApplication::style()->drawComplexControl(control, &at, &onLook, widget);
            onLook.end();
            // A look with no see-through pixel is copied row by row; one with
            // alpha is blended, which the raster engine spreads over the thread pool.
            m_look = isOpaque(look) ? look.convertToFormat(QImage::Format_RGB32) : look;
            m_key = key;
            ++m_drawCount;
        }
        painter->drawImage(option->rect.topLeft(), m_look);
    }

private:
    const QWidget *m_bar;
    mutable QImage m_look;
    mutable LookKey m_key;
    mutable int m_drawCount = 0;
};

} // namespace

CachedScrollBar::CachedScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent)
{
    m_cache = new LookCache(this);
    m_cache->setParent(this);
    setStyle(m_cache);
}

CachedScrollBar::~CachedScrollBar() = default;

int CachedScrollBar::lookDrawCount() const
{
    return static_cast<const LookCache *>(m_cache)->drawCount();
}
