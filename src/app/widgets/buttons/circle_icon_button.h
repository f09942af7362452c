#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>

// A round button holding one glyph: the module icons of the side column and
// the page scaffold's options button. Keyboard focus, where it is allowed,
// shows as the shared focus colour.
class CircleIconButton : public QAbstractButton {
    Q_OBJECT
public:
    CircleIconButton(const QIcon &icon, double glyphSize, const QColor &fill, int diameter, QWidget *parent = nullptr);

    QColor fill() const { return m_fill; }
    double glyphSize() const { return m_glyphSize; }
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    // Enter presses it as Space does.
    void keyPressEvent(QKeyEvent *event) override;
    // Only the round face takes the pointer.
    bool hitButton(const QPoint &pos) const override;

private:
    QColor m_fill;
    double m_glyphSize = 0;
    int m_diameter = 0;
};
