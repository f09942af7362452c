/*
 * Runs coroutine actions from button presses. A click accepted by RaisedButton reaches onPressed,
 * which starts runAction; that awaits runGuarded and then emits actionFinished. Exceptions end as
 * log entries in runGuarded, so the signal follows a failure too. The loading state is not touched
 * during a run: callers that want presses blocked meanwhile use setLoading.
 */
#include "widgets/buttons/highlighted_button.h"

#include "core/logging/logger.h"

#include <QPointer>
#include <exception>

namespace {
// Takes the action by value: its captures live in this frame until it finishes,
// whatever happens to the button.
QCoro::Task<void> runGuarded(HighlightedButton::AsyncAction action)
{
    // An empty action finishes at once, and runAction still emits its signal.
    if (!action)
        co_return;
    try {
        co_await action();
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in button handler: ") + QString::fromUtf8(e.what()), true);
    } catch (...) {
        Logger::writeLog(QStringLiteral("Error in button handler: unknown error"), true);
    }
}
} // namespace

HighlightedButton::HighlightedButton(const QColor &color, AsyncAction onPressed, const QString &label, bool isLoading,
                                     QWidget *parent)
    : RaisedButton(label, parent), m_asyncAction(std::move(onPressed))
{
    setBackground(color);
    setRadius(8);
    TextStyle style = Styles::buttonTextStyle();
    style.size = 16;
    setLabelStyle(style);
    setSpinnerGeometry(20, 2);
    setDisabledWhileLoading(true);
    setLoading(isLoading);
}

QCoro::Task<void> HighlightedButton::runAction()
{
    // Taken before the wait, because the button may be deleted while the coroutine is suspended;
    // after it, members may be reached only through self.
    QPointer<HighlightedButton> self(this);
    // The action is copied into the call, so setAsyncAction during a run affects later presses
    // only.
    co_await runGuarded(m_asyncAction);
    if (self)
        Q_EMIT self->actionFinished();
}

void HighlightedButton::onPressed()
{
    // Nobody awaits a click; the action's errors are logged by runGuarded.
    [[maybe_unused]] auto running = runAction();
}

CallToActionButton::CallToActionButton(const QString &label, bool isLoading, bool isEnabled, double width,
                                       double height, AsyncAction onPressed, const QString &keyText,
                                       const QColor &color, bool greyWhenDisabled, QWidget *parent)
    : HighlightedButton(color, std::move(onPressed), label, isLoading, parent),
      m_color(color),
      m_enabled(isEnabled),
      m_greyWhenDisabled(greyWhenDisabled)
{
    // A size that rounds to 0, such as 0.3, becomes 1.
    setFixedSize(qMax(1, qRound(width)), qMax(1, qRound(height)));
    if (!keyText.isEmpty())
        setObjectName(keyText);
    setActionEnabled(isEnabled);
}

void CallToActionButton::setActionEnabled(bool enabled)
{
    m_enabled = enabled;
    // Not setEnabled: a Qt-disabled button could not take focus.
    setPressable(enabled);
    updateColour();
}

void CallToActionButton::updateColour()
{
    // This sets the resting colour; while focused, currentBackground still returns the focus
    // colour.
    setBackground(m_greyWhenDisabled && !m_enabled ? QColor(AppColors::grey) : m_color);
}
