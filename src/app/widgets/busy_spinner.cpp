/*
 * Steps an angle on a timer and paints an arc at that angle. Showing and hiding the widget start
 * and stop the timer, each tick asks for a repaint, and paintEvent() centres a square and hands it
 * to the static paintSpinner().
 */
#include "widgets/busy_spinner.h"

#include <QPainter>
#include <QTimer>

BusySpinner::BusySpinner(double diameter, const QColor &color, double stroke, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_color(color), m_stroke(stroke), m_timer(new QTimer(this))
{
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 40 ms make one turn in about half a second.
        m_angle = (m_angle + 30) % 360;
        update();
    });
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void BusySpinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void BusySpinner::setDiameter(double diameter)
{
    m_diameter = diameter;
    setFixedSize(sizeHint());
    update();
}

QSize BusySpinner::sizeHint() const
{
    // Rounds up, so a diameter of 16.5 gets 17 pixels.
    const int d = qMax(1, qCeil(m_diameter));
    return {d, d};
}

void BusySpinner::paintSpinner(QPainter &painter, const QRectF &rect, const QColor &color, double stroke, int angle)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen straddles its path, so half the stroke comes off each side to keep it inside rect.
    const QRectF arc = rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Qt angles are in 1/16 degree, counter-clockwise; a 270 degree arc turning clockwise.
    painter.drawArc(arc, -angle * 16, 270 * 16);
    painter.restore();
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double d = qMin(width(), height());
    const QRectF r((width() - d) / 2, (height() - d) / 2, d, d);
    paintSpinner(p, r, m_color, m_stroke, m_angle);
}

void BusySpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void BusySpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}
