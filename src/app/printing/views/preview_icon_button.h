#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>

// An icon button of the print preview: transparent and borderless until it
// has keyboard focus, then filled with its focus colour at the given opacity
// and framed in it (2 pixels, corner radius 8). Enter, Return and Space
// press it; arrows and Escape go on to the page.
class PreviewIconButton : public QAbstractButton {
    Q_OBJECT
public:
    PreviewIconButton(const QIcon &icon, double iconSize, const QColor &focusColor, double focusFillOpacity,
                      QWidget *parent = nullptr);

    void setIconSize(double size);
    QColor focusColor() const { return m_focusColor; }
    bool showsFocusLook() const { return hasFocus(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    double m_iconSize;
    QColor m_focusColor;
    double m_focusFillOpacity;
};
