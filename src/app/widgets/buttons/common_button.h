#pragma once

#include "widgets/buttons/raised_button.h"

// Teal button of the file-upload areas ("Create New Format", "View Format",
// "Process File"). Disabled when not enabled; while loading it ignores
// presses and shows a white spinner at half size. The label is sized from
// the window: (W + H) × 0.0055. The button itself is its focus node.
class Commonbutton : public RaisedButton {
    Q_OBJECT
public:
    Commonbutton(bool isEnabled, bool isLoading, std::function<void()> onPressed, const QString &label,
                 QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateLabelSize();
};

// The "Register" button of the sign-in screen: cyan while focused, green
// otherwise; every focus change is reported through onFocusChange.
RaisedButton *commonButton(bool isFocused, std::function<void()> onPressed, std::function<void(bool)> onFocusChange,
                           QWidget *parent = nullptr);
