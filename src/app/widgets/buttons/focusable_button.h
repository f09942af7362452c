#pragma once

#include "widgets/buttons/raised_button.h"

// Raised button of dialogs and footers: cyan and raised while focused, the
// given colour otherwise; disabled with a white spinner at half size while
// loading. width and height are the window's (or dialog's) size the caller
// sizes against: corners are rounded by (width + height) × 0.002.
// The label is white, bold, size 16.
class FocusableButton : public RaisedButton {
    Q_OBJECT
public:
    FocusableButton(double width, double height, const QColor &color, std::function<void()> onPressed,
                    const QString &label, bool isLoading = false, QWidget *parent = nullptr);
};
