/*
 * Presets a RaisedButton from the caller's sizes and colour, leaving all behaviour to the base.
 */
#include "widgets/buttons/focusable_button.h"

FocusableButton::FocusableButton(double width, double height, const QColor &color, std::function<void()> onPressed,
                                 const QString &label, bool isLoading, QWidget *parent)
    : RaisedButton(label, parent)
{
    setBackground(color);
    // For 1920 × 1080 the radius is 3000 × 0.002 = 6.
    setRadius((width + height) * 0.002);
    TextStyle style = Styles::buttonTextStyle();
    style.size = 16;
    setLabelStyle(style);
    setAction(std::move(onPressed));
    setDisabledWhileLoading(true);
    setLoading(isLoading);
}
