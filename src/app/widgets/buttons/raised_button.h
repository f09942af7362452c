#pragma once

#include "widgets/styles.h"

#include <QPushButton>
#include <functional>

class RoundedShadowEffect;
class QTimer;

// Base of the raised buttons: a rounded filled button that shows keyboard
// focus as the cyan focus colour with a raised shadow, and can show a busy
// spinner in place of its label, during which presses are ignored.
// Enter, Return and Space press it while it has focus.
// Connect to pressedAction (or pass an action), not to clicked(): clicked()
// also fires while the button is busy.
class RaisedButton : public QPushButton {
    Q_OBJECT
public:
    explicit RaisedButton(const QString &label = {}, QWidget *parent = nullptr);

    void setAction(std::function<void()> action) { m_action = std::move(action); }

    // Busy: spinner instead of the label; presses ignored.
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // Whether the button is Qt-disabled while busy (otherwise it only ignores presses).
    void setDisabledWhileLoading(bool disabled);

    // Pressable: when false, presses are ignored but the button still takes focus.
    void setPressable(bool pressable) { m_pressable = pressable; }
    bool isPressable() const { return m_pressable; }

    void setBackground(const QColor &color);
    QColor background() const { return m_background; }
    void setDisabledBackground(const QColor &color);
    void setRadius(double radius);
    void setLabelStyle(const TextStyle &style);
    TextStyle labelStyle() const { return m_labelStyle; }
    // Spinner diameter and stroke; diameter 0 means half the button's height.
    void setSpinnerGeometry(double diameter, double stroke);
    // Whether focus shows as the cyan colour and a raised shadow (on by default).
    void setShowsFocus(bool shows);

    // The colour painted now (focus colour while focused).
    QColor currentBackground() const;
    // Shadow blur now: 8 while focused, 2 otherwise.
    double currentElevation() const;
    bool showsFocusLook() const;

    static constexpr double kElevationFocused = 8;
    static constexpr double kElevationNormal = 2;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Emitted for each press that runs (not while busy or not pressable).
    void pressedAction();

protected:
    virtual void onPressed();
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void handleClicked();
    void updateLook();

    std::function<void()> m_action;
    QColor m_background;
    QColor m_disabledBackground;
    double m_radius = 5;
    TextStyle m_labelStyle;
    double m_spinnerDiameter = 0;
    double m_spinnerStroke = 2;
    bool m_loading = false;
    bool m_disabledWhileLoading = false;
    bool m_pressable = true;
    bool m_showsFocus = true;
    int m_spinAngle = 0;
    QTimer *m_spinTimer = nullptr;
    RoundedShadowEffect *m_shadow = nullptr;
};
