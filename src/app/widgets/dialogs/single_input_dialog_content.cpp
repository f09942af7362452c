/*
 * Asks for one short text and hands it to a callback the caller supplies. The button and Enter
 * both lead to handleSubmit, which locks the dialog, awaits the callback and unlocks it if it is
 * still open. The callback decides whether to close the dialog; returning without closing leaves
 * it ready for another try. show opens the dialog, waits for it to close and disposes of it, so
 * the caller learns the input only through the callback.
 */
#include "widgets/dialogs/single_input_dialog_content.h"

#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "widgets/dialogs/dialog_card.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/focus_helper.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"
#include "widgets/text/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

SingleInputDialogContent::SingleInputDialogContent(const QString &title, const QString &message,
                                                   SubmitCallback onSubmit, const QString &buttonText,
                                                   QWidget *context)
    : OverlayDialog(context), m_onSubmit(std::move(onSubmit))
{
    DialogCard frame = DialogCard::raised(QStringLiteral("singleInputCard"),
                                          QColor(AppColors::pageGreen), 16,
                                          QMargins(24, 20, 24, 20), 16);
    RoundedFrame *card = frame.card;
    QVBoxLayout *column = frame.column;
    m_title = new ElidedLabel(title);
    m_title->setObjectName(QStringLiteral("singleInputTitle"));
    TextStyle{Qt::black, 20, 700}.applyTo(m_title);
    m_close = frame.addClosableTitle(m_title, QStringLiteral("singleInputClose"));
    connect(m_close, &QToolButton::clicked, this, [this] { reject(); });

    auto *contentRow = new QHBoxLayout;
    contentRow->setSpacing(10);
    auto *prompt = new QLabel(message, card);
    prompt->setObjectName(QStringLiteral("singleInputMessage"));
    prompt->setWordWrap(true);
    TextStyle{Qt::black, 16, 400}.applyTo(prompt);
    contentRow->addWidget(prompt, 1);
    m_input = new QLineEdit(card);
    m_input->setObjectName(QStringLiteral("singleInputField"));
    m_input->setFixedSize(60, 40);
    // Numbers are expected, but the text is not filtered: the callback judges it.
    m_input->setInputMethodHints(Qt::ImhPreferNumbers);
    m_input->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid black; border-radius: 4px;"
                                          " padding: 8px; color: black; }"
                                          " QLineEdit:disabled { color: #7f7f7f; }"));
    // Keeps m_text equal to the input, because handleSubmit reads the text from there.
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString &text) { m_text = text; });
    // A slot cannot await the coroutine, so it is started detached, with a name for the task.
    connect(m_input, &QLineEdit::returnPressed, this,
            [this] { fireAndForget(handleSubmit(), QStringLiteral("single input submit")); });
    contentRow->addWidget(m_input);
    column->addLayout(contentRow);

    m_button = new HighlightedButton(QColor(AppColors::teal), [this]() { return handleSubmit(); }, buttonText, false,
                                     card);
    m_button->setObjectName(QStringLiteral("singleInputSubmit"));
    column->addWidget(m_button, 0, Qt::AlignHCenter);

    setCard(card);
    setWindowTitle(title);
    FocusHelper::requestFocusSafely(m_input);
}

// The label may display a shortened title; this returns the whole text.
QString SingleInputDialogContent::title() const
{
    return m_title->fullText();
}

void SingleInputDialogContent::layoutCard()
{
    QWidget *c = card();
    if (!c)
        return;
    // 30% of the covered area, held between 320 and 480: an area 1,000 wide gives 320, 1,400 gives
    // 420 and 2,000 gives 480.
    const int w = qBound(320, qRound(areaSize().width() * 0.3), 480);
    // The message wraps, so the height depends on the chosen width and is asked for after it. The
    // layout's minimum height below is the floor, which also covers a layout that reports no
    // height for a width.
    const int h = c->layout() ? c->layout()->heightForWidth(w) : c->sizeHint().height();
    c->setFixedSize(w, qMax(h, c->layout() ? c->layout()->minimumSize().height() : 1));
    c->move((width() - c->width()) / 2, (height() - c->height()) / 2);
}

// Locks the input and the close icon while the callback runs. Disabling the input takes its focus
// away, which is why handleSubmit asks for it again afterwards.
void SingleInputDialogContent::setLoading(bool loading)
{
    m_loading = loading;
    m_input->setEnabled(!loading);
    m_close->setEnabled(!loading);
    m_button->setLoading(loading);
}

// Passes the text as typed, without trimming and even when empty, so the callback must judge it.
// The loading test drops a second Enter or click while a run is under way.
QCoro::Task<void> SingleInputDialogContent::handleSubmit()
{
    if (m_loading)
        co_return;
    setLoading(true);
    // Turns null if the dialog is deleted during the await, so members are touched afterwards only
    // through it.
    QPointer<SingleInputDialogContent> self(this);
    // Copies held by this frame: the dialog may be deleted while the callback runs.
    SubmitCallback callback = m_onSubmit;
    const QString text = m_text;
    // The exception is kept and not rethrown at once, so that the dialog is unlocked first on
    // failure as well.
    std::exception_ptr failure;
    try {
        if (callback)
            co_await callback(text, this);
    } catch (...) {
        failure = std::current_exception();
    }
    // A callback that closed the dialog has finished with it.
    if (self && self->isVisible()) {
        self->setLoading(false);
        if (!self->m_input->hasFocus())
            FocusHelper::requestFocusSafely(self->m_input);
    }
    // Passes the failure on to whoever awaits the submit, the button or the detached task. It uses
    // only this frame's data, so it works even after the dialog is gone.
    if (failure)
        std::rethrow_exception(failure);
}

// The texts are taken by value, so the coroutine's frame owns them for as long as it runs.
QCoro::Task<void> SingleInputDialogContent::show(QWidget *context, QString title, QString message,
                                                 SubmitCallback onSubmit, QString buttonText)
{
    auto *dialog = new SingleInputDialogContent(title, message, std::move(onSubmit), buttonText, context);
    QPointer<SingleInputDialogContent> guard(dialog);
    co_await awaitDialog(dialog);
    // The dialog may already have been destroyed with its parent window. Otherwise the deletion is
    // deferred, since handleSubmit may still be running after a callback that closed the dialog.
    if (guard)
        guard->deleteLater();
}
