#include "sales/grid/sales_grid_icon_button.h"

#include <QKeyEvent>

SalesGridIconButton::SalesGridIconButton(const QString &glyph, QWidget *parent) : QToolButton(parent)
{
    setText(glyph);
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    // Grey icons; a focused icon is teal.
    setStyleSheet(QStringLiteral("QToolButton { color: #7F7F7F; border: none; }"
                                 "QToolButton:focus { color: #34A0A4; border: 1px solid #00F0FF; }"));
}

void SalesGridIconButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QToolButton::keyPressEvent(event);
}
