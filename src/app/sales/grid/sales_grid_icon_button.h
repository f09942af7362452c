#pragma once

#include <QToolButton>

// A clickable icon of a bill row: takes the keyboard focus and is pressed by
// Enter as well as Space (the grid leaves Enter on an icon to the icon).
// It draws its own glyph, grey, teal with a cyan outline while focused: a
// row has four of them and a style sheet each was the cost of a new row.
class SalesGridIconButton : public QToolButton {
    Q_OBJECT
public:
    explicit SalesGridIconButton(const QString &glyph, QWidget *parent = nullptr);

    // The glyph's colour as drawn now (ARGB).
    QColor glyphColour() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
