/*
 * Builds a flat icon button whose focus mark is a filled circle, and gives Enter handling first
 * claim on each key press before QToolButton sees it.
 */
#include "widgets/frame/top_bar_icon_button.h"

#include "widgets/buttons/enter_press.h"
#include "widgets/styles.h"

#include <QKeyEvent>

TopBarIconButton::TopBarIconButton(AppIcons::Kind kind, const QColor &color, int iconSize, QWidget *parent)
    : QToolButton(parent)
{
    setIcon(AppIcons::icon(kind, color));
    setIconSize(QSize(iconSize, iconSize));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A 20 px icon with 2 px of padding is 24 px wide, so the radius 20 / 2 + 2 = 12 makes the
    // focus fill round.
    setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; padding: 2px; background: transparent; }"
                                 "QToolButton:focus { background: %2; }")
                      .arg(iconSize / 2 + 2)
                      .arg(Styles::cssColor(QColor(AppColors::focus))));
}

void TopBarIconButton::keyPressEvent(QKeyEvent *event)
{
    if (clickOnPlainEnter(this, event))
        return;
    QToolButton::keyPressEvent(event);
}
