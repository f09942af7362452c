/*
 * Paints a box from stored colours, border width and radii. The fill, border and radius setters
 * store their values and schedule a repaint, and paintEvent builds one outline that serves both
 * fill and border. The shadow is kept apart, as a graphics effect on the widget.
 */
#include "widgets/rounded_frame.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

RoundedFrame::RoundedFrame(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void RoundedFrame::setFill(const QColor &color)
{
    m_fill = color;
    update();
}

void RoundedFrame::setBorder(const QColor &color, double width)
{
    m_border = color;
    m_borderWidth = width;
    update();
}

void RoundedFrame::setRadii(double top, double bottom)
{
    m_topRadius = top;
    m_bottomRadius = bottom;
    update();
}

void RoundedFrame::setElevation(double elevation)
{
    if (elevation <= 0) {
        setGraphicsEffect(nullptr);
        return;
    }
    // Setting an effect deletes the one before it, so repeated calls do not stack shadows. An
    // elevation of 6 gives a blur radius of 12 and an offset of 2.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(elevation * 2);
    shadow->setOffset(0, elevation / 3);
    shadow->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(shadow);
}

void RoundedFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half the width is taken off each side to keep the border
    // inside the widget.
    const double inset = m_borderWidth / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // In a 100 by 40 box without a border, a radius of 30 is cut to 20.
    const double maxR = qMin(r.width(), r.height()) / 2;
    const double t = qMin(m_topRadius, maxR);
    const double b = qMin(m_bottomRadius, maxR);
    QPainterPath path;
    path.moveTo(r.left() + t, r.top());
    path.lineTo(r.right() - t, r.top());
    // Angles count anticlockwise from three o'clock, so -90 turns each corner clockwise, along the
    // outline's direction.
    path.arcTo(QRectF(r.right() - 2 * t, r.top(), 2 * t, 2 * t), 90, -90);
    path.lineTo(r.right(), r.bottom() - b);
    path.arcTo(QRectF(r.right() - 2 * b, r.bottom() - 2 * b, 2 * b, 2 * b), 0, -90);
    path.lineTo(r.left() + b, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * b, 2 * b, 2 * b), 270, -90);
    path.lineTo(r.left(), r.top() + t);
    path.arcTo(QRectF(r.left(), r.top(), 2 * t, 2 * t), 180, -90);
    path.closeSubpath();
    p.fillPath(path, m_fill);
    if (m_borderWidth > 0 && m_border.alpha() > 0) {
        p.setPen(QPen(m_border, m_borderWidth));
        p.drawPath(path);
    }
}
