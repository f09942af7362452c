/*
 * Builds a flat tool button showing the close icon in the given colour; a non-null parent owns it,
 * otherwise the caller must delete it.
 */
#include "widgets/buttons/close_icon_button.h"

#include "widgets/app_icons.h"

#include <QToolButton>

QToolButton *closeIconButton(const QColor &colour, int iconSize, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(AppIcons::icon(AppIcons::Kind::Close, colour));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QStringLiteral("Close"));
    return button;
}
