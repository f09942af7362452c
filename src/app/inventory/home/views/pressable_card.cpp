/*
 * Gives a card its press by mouse or key, and its painted ground. Both inputs end in the one
 * pressed signal, and a subclass calls paintCard from its own paintEvent.
 */
#include "inventory/home/views/pressable_card.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace InventoryHome {

PressableCard::PressableCard(const QColor &colour, double radius, QWidget *parent)
    : QWidget(parent), m_colour(colour), m_radius(radius)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void PressableCard::paintCard(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    if (hasFocus()) {
        painter.setPen(QPen(QColor(0xFF00F0FF), 2));
        painter.setBrush(Qt::NoBrush);
        // A 2 px pen reaches 1 px to each side of its path, so the inset of 1 keeps the ring
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_radius, m_radius);
    }
}

void PressableCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the card before letting go cancels the press.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT pressed();
}

void PressableCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT pressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace InventoryHome
