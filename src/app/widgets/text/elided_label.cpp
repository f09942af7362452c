/*
 * Draws a single line of text itself, shortened to the present width, while QLabel keeps the whole
 * string. The cut is worked out from the contents rectangle at each request and never stored, so
 * painting and the elision check follow the same calculation.
 */
#include "widgets/text/elided_label.h"

#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setFullText(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_full = text;
    setText(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const
{
    const QRect r = contentsRect();
    return fontMetrics().elidedText(m_full, Qt::ElideRight, r.width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    // Room for the ellipsis alone (U+2026) and 2 pixels more, so a layout may squeeze the label
    // far below its full text.
    return {fm.horizontalAdvance(QChar(0x2026)) + 2, fm.height()};
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    return {fm.horizontalAdvance(m_full) + m.left() + m.right() + 1, fm.height() + m.top() + m.bottom()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    setToolTip(isElided() ? m_full : QString());
}
