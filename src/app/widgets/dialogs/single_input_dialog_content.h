#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <functional>

class QLineEdit;
class QToolButton;
class ElidedLabel;
class HighlightedButton;

// Asks for one value (a quantity) and hands the typed text to the caller's
// asynchronous callback, busy meanwhile: input, close icon and button are
// disabled and the button shows a spinner; a second submit is dropped. The
// callback decides: it closes the dialog (accept()/reject() on the dialog
// it is given) when the value is acceptable, or leaves it open.
class SingleInputDialogContent : public OverlayDialog {
    Q_OBJECT
public:
    // Text by value: the dialog may be gone by the time the callback reads it.
    using SubmitCallback = std::function<QCoro::Task<void>(QString text, SingleInputDialogContent *dialog)>;

    SingleInputDialogContent(const QString &title, const QString &message, SubmitCallback onSubmit,
                             const QString &buttonText = QStringLiteral("Proceed"), QWidget *context = nullptr);

    // Opens the dialog over the context's window and waits until it closes.
    // Everything by value: the caller's copies may be gone before it closes.
    static QCoro::Task<void> show(QWidget *context, QString title, QString message, SubmitCallback onSubmit,
                                  QString buttonText = QStringLiteral("Proceed"));
    using QDialog::show;

    // Runs the callback with the current text unless a run is under way.
    // An error of the callback is passed on after the busy state is cleared.
    QCoro::Task<void> handleSubmit();

    bool isLoading() const { return m_loading; }
    QString lastText() const { return m_text; }
    QLineEdit *input() const { return m_input; }
    HighlightedButton *submitButton() const { return m_button; }
    QToolButton *closeButton() const { return m_close; }
    QString title() const;

protected:
    void layoutCard() override;

private:
    void setLoading(bool loading);

    SubmitCallback m_onSubmit;
    QString m_text;
    bool m_loading = false;
    ElidedLabel *m_title = nullptr;
    QLineEdit *m_input = nullptr;
    HighlightedButton *m_button = nullptr;
    QToolButton *m_close = nullptr;
};
