/*
 * Paints one line of text, at a reduced pixel size when the width is too small for it. The size is
 * worked out afresh from the widget's font at each paint and the widget's own font is never
 * changed, so the size hints keep measuring at full size and the text grows back when there is
 * room again.
 */
#include "widgets/text/fitted_label.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
// Below this the text is unreadable anyway; it is then cut at the edge.
constexpr qreal kSmallestPixels = 6.0;
}

FittedLabel::FittedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont FittedLabel::shownFont() const
{
    QFont shown = font();
    const qreal available = contentsRect().width();
    const qreal needed = QFontMetricsF(shown).horizontalAdvance(text());
    // Empty text needs 0 and leaves here too, which keeps the division below from dividing by
    // zero.
    if (needed <= available || needed <= 0)
        return shown;
    const qreal pixels = QFontInfo(shown).pixelSize();
    // Glyph advances do not scale exactly with the size: step down until it fits.
    for (qreal size = pixels * available / needed; size >= kSmallestPixels; size -= 0.5) {
        // Cut to whole pixels: a 20 px font needing 200 where 100 is available starts at 20 * 100
        // / 200 = 10, then 9.5 and 9.0 both try 9.
        shown.setPixelSize(qMax(1, int(size)));
        if (QFontMetricsF(shown).horizontalAdvance(text()) <= available)
            return shown;
    }
    shown.setPixelSize(int(kSmallestPixels));
    return shown;
}

QSize FittedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {m.left() + m.right() + 1, fontMetrics().height() + m.top() + m.bottom()};
}

QSize FittedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 1,
            fontMetrics().height() + m.top() + m.bottom()};
}

void FittedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(shownFont());
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, text());
}
