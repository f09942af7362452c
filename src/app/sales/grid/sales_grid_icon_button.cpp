/*
 * Paints a bare glyph whose colour and outline follow the keyboard focus, and turns Enter into a
 * click.
 */
#include "sales/grid/sales_grid_icon_button.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

const QColor kIdle(0x7F, 0x7F, 0x7F);
const QColor kFocused(0x34, 0xA0, 0xA4);
const QColor kFocusOutline(0x00, 0xF0, 0xFF);

} // namespace

SalesGridIconButton::SalesGridIconButton(const QString &glyph, QWidget *parent) : QToolButton(parent)
{
    setText(glyph);
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
}

QColor SalesGridIconButton::glyphColour() const
{
    return hasFocus() ? kFocused : kIdle;
}

void SalesGridIconButton::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeats are left to the base class, so holding Enter clicks once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QToolButton::keyPressEvent(event);
}

void SalesGridIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (hasFocus()) {
        painter.setPen(kFocusOutline);
        // A one-pixel outline is drawn one pixel past the rectangle's right and bottom, so it is
        // shrunk to stay inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    painter.setPen(glyphColour());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
