#pragma once

#include "widgets/app_icons.h"

#include <QToolButton>

// The round icon buttons of the top bar and its notifications dialog: flat,
// a hand pointer, keyboard focus shown as the cyan focus colour, pressed by
// Enter, Return and Space as well as by a click.
class TopBarIconButton : public QToolButton {
    Q_OBJECT
public:
    TopBarIconButton(AppIcons::Kind kind, const QColor &color, int iconSize, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
