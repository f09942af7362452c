#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>
#include <functional>

// Outlined icon-and-label tile of a screen's tool row ("Save", "Print" ...).
// Built focusable or not: only a focusable tile shows focus (dark frame
// 0xFF503D33 2 units, 10% fill, bold label) and runs its action on Return.
// The keypad's Enter and Space do not run it. A click runs it in either case.
class TopActionButton : public QWidget {
    Q_OBJECT
public:
    TopActionButton(const QString &label, const QColor &textColor, const QColor &borderColor, const QIcon &icon,
                    std::function<void()> onPressed, double height, double width, double sizeFactor,
                    bool focusable = false, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString &label);
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    bool isFocusable() const { return m_focusable; }
    // Focus look shown now (focusable and has focus).
    bool showsFocusLook() const;
    // Icon and label size: (width + height) × sizeFactor.
    double contentSize() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void triggered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void trigger();
    QString m_label;
    QColor m_textColor;
    QColor m_borderColor;
    QIcon m_icon;
    std::function<void()> m_action;
    double m_width;
    double m_height;
    double m_sizeFactor;
    bool m_focusable;
};

// Builds a tool-row tile; pass focusable = true where the tile is reached by keyboard.
TopActionButton *topActionButton(const QString &label, const QColor &textColor, const QColor &borderColor,
                                 const QIcon &icon, std::function<void()> onPressed, double height, double width,
                                 double sizeFactor, bool focusable = false, QWidget *parent = nullptr);
