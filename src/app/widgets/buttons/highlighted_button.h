#pragma once

#include "widgets/buttons/raised_button.h"

#include <QCoroTask>

// A raised button whose action is asynchronous: a press starts the action
// and waits for it; a failure is logged ("Error in button handler: ...") and
// never escapes. Disabled with a white 20 × 20 spinner while loading.
// Cyan and raised while focused; corners radius 8; white bold label size 16.
class HighlightedButton : public RaisedButton {
    Q_OBJECT
public:
    using AsyncAction = std::function<QCoro::Task<void>()>;

    HighlightedButton(const QColor &color, AsyncAction onPressed, const QString &label, bool isLoading = false,
                      QWidget *parent = nullptr);

    void setAsyncAction(AsyncAction action) { m_asyncAction = std::move(action); }

    // Runs the action as a press does; finishes when the action has finished.
    // Safe when the button is deleted meanwhile.
    QCoro::Task<void> runAction();

Q_SIGNALS:
    // Emitted after each run of the action, whether it succeeded or failed
    // (only while the button still exists).
    void actionFinished();

protected:
    void onPressed() override;

private:
    AsyncAction m_asyncAction;
};

// A HighlightedButton of fixed size. When not enabled presses do nothing
// (it still takes and shows focus); greyed (0xFF7F7F7F) only when
// greyWhenDisabled is set. keyText, when not empty, is its object name.
class CallToActionButton : public HighlightedButton {
    Q_OBJECT
public:
    CallToActionButton(const QString &label, bool isLoading, bool isEnabled, double width, double height,
                       AsyncAction onPressed, const QString &keyText = {}, const QColor &color = QColor(AppColors::teal),
                       bool greyWhenDisabled = false, QWidget *parent = nullptr);

    void setActionEnabled(bool enabled);
    bool isActionEnabled() const { return m_enabled; }

private:
    void updateColour();
    QColor m_color;
    bool m_enabled = true;
    bool m_greyWhenDisabled = false;
};
