/*
 * Paints a round badge of fixed size from a text and two colours set at construction.
 */
#include "sales/view/circle_with_text.h"

#include <QPainter>

CircleWithText::CircleWithText(const QString &text, const QColor &fill, const QColor &border, bool shown,
                               QWidget *parent)
    : QWidget(parent), m_text(text), m_fill(fill), m_border(border)
{
    setFixedSize(kDiameter, kDiameter);
    setAttribute(Qt::WA_TranslucentBackground);
    // Layouts give a hidden widget no room.
    if (!shown)
        hide();
}

void CircleWithText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen runs along the middle of the outline, so half its width falls outside it; drawing
    // the ellipse 1 pixel further in keeps the 2-pixel border from being cut off.
    const qreal inset = kBorderWidth / 2.0;
    painter.setPen(QPen(m_border, kBorderWidth));
    painter.setBrush(m_fill);
    painter.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
