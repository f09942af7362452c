#pragma once

#include <QColor>
#include <QFrame>

// One record of a history list, worked by mouse and keys alike: a tap, Enter or Space opens
// it, Up and Down ask for the card above or below. The focused card is framed; the one the
// screen shows has a light grey background.
class HistoryCard : public QFrame {
    Q_OBJECT
public:
    // Keys held with one of passedModifiers go on to the screen (its own shortcuts).
    explicit HistoryCard(bool highlighted, Qt::KeyboardModifiers passedModifiers = Qt::ControlModifier,
                         QWidget *parent = nullptr);

    bool isHighlighted() const { return m_highlighted; }

Q_SIGNALS:
    void activated();
    void moveRequested(int step);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void applyLook();

    bool m_highlighted = false;
    Qt::KeyboardModifiers m_passed;
    bool m_pressed = false;
};
