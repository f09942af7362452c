#pragma once

#include <QToolButton>

// A clickable icon of a bill row: takes the keyboard focus and is pressed by
// Enter as well as Space (the grid leaves Enter on an icon to the icon).
class SalesGridIconButton : public QToolButton {
    Q_OBJECT
public:
    explicit SalesGridIconButton(const QString &glyph, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
