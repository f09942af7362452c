/*
 * Sets up two variants of RaisedButton, which keeps the painting, busy state and press handling.
 * One sizes its label from the window, at construction and again at each show. The other replaces
 * the base's focus look with its own background colours and passes focus changes to a callback.
 */
#include "widgets/buttons/common_button.h"

#include "widgets/responsive.h"

#include <QShowEvent>

Commonbutton::Commonbutton(bool isEnabled, bool isLoading, std::function<void()> onPressed, const QString &label,
                           QWidget *parent)
    : RaisedButton(label, parent)
{
    setBackground(QColor(AppColors::teal));
    setRadius(5);
    setAction(std::move(onPressed));
    setEnabled(isEnabled);
    setLoading(isLoading);
    updateLabelSize();
}

void Commonbutton::showEvent(QShowEvent *event)
{
    RaisedButton::showEvent(event);
    // The window may have another size by now than at construction, so the label is measured
    // again.
    updateLabelSize();
}

void Commonbutton::updateLabelSize()
{
    const QSizeF w = Responsive::windowSize(this);
    TextStyle style = Styles::buttonTextStyle();
    // A 1920 × 1080 window gives 3000 × 0.0055 = 16.5.
    style.size = (w.width() + w.height()) * 0.0055;
    setLabelStyle(style);
}

RaisedButton *commonButton(bool isFocused, std::function<void()> onPressed, std::function<void(bool)> onFocusChange,
                           QWidget *parent)
{
    // The look follows the button's own focus; isFocused gives the first look.
    class RegisterButton : public RaisedButton {
    public:
        RegisterButton(bool focused, std::function<void(bool)> onFocus, QWidget *p)
            : RaisedButton(QStringLiteral("Register"), p), m_onFocus(std::move(onFocus))
        {
            // The base's focus look would override the background set by paintFocused and raise
            // the shadow.
            setShowsFocus(false);
            setRadius(5);
            paintFocused(focused);
        }

    protected:
        void focusInEvent(QFocusEvent *e) override
        {
            // The base handles the event first, then the colour changes, and the callback runs
            // last, when the button's look is already up to date.
            RaisedButton::focusInEvent(e);
            paintFocused(true);
            if (m_onFocus)
                m_onFocus(true);
        }
        void focusOutEvent(QFocusEvent *e) override
        {
            RaisedButton::focusOutEvent(e);
            paintFocused(false);
            if (m_onFocus)
                m_onFocus(false);
        }

    private:
        void paintFocused(bool focused)
        {
            setBackground(QColor(focused ? AppColors::focus : AppColors::darkGreen));
        }
        // May be empty; both focus handlers test it before calling.
        std::function<void(bool)> m_onFocus;
    };
    auto *button = new RegisterButton(isFocused, std::move(onFocusChange), parent);
    button->setAction(std::move(onPressed));
    return button;
}
