#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <optional>

class QLabel;
class FocusableButton;

// The one confirmation dialog: a red title band, the message, "Cancel" and
// a confirming button ("Proceed", "Delete"). Sized against an area of
// width × height (the caller's window). The confirming button takes the
// focus on opening, so Enter confirms; Tab moves between the buttons;
// Escape or a click outside dismisses it with no answer.
class WarningDialog : public OverlayDialog {
    Q_OBJECT
public:
    // Dialog result codes; a dismissal leaves QDialog::Rejected (0).
    enum Code { Dismissed = QDialog::Rejected, Proceeded = 10, Cancelled = 11 };

    WarningDialog(double height, double width, const QString &message, const QString &title,
                  const QString &proceedText = QStringLiteral("Proceed"), QWidget *context = nullptr);

    // Opens the dialog over the context's window and waits for it: true only
    // when the confirming button was pressed. `enlarge` scales the window
    // size the dialog is sized against (1.1 makes it 10% larger). Texts by
    // value: the caller's may be gone before the dialog closes.
    static QCoro::Task<bool> show(QWidget *context, QString title, QString message,
                                  QString proceedText = QStringLiteral("Proceed"), double enlarge = 1.0);
    using QDialog::show;
    // A notice with one button (okText): it only informs. The button, Enter, Escape or a click
    // outside closes it. objectName names the dialog for the screens' tests.
    static QCoro::Task<void> showNotice(QWidget *context, QString title, QString message, QString objectName = {},
                                        QString okText = QStringLiteral("OK"));

    // true for proceed, false for cancel, nothing when dismissed.
    static std::optional<bool> answerFor(std::optional<int> code);

    FocusableButton *cancelButton() const { return m_cancel; }
    FocusableButton *proceedButton() const { return m_proceed; }
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QLabel *messageLabel() const { return m_messageLabel; }

protected:
    void layoutCard() override;

private:
    void onProceedPressed();
    void onCancelPressed();

    QString m_title;
    QString m_message;
    double m_width;
    double m_height;
    QLabel *m_messageLabel = nullptr;
    FocusableButton *m_cancel = nullptr;
    FocusableButton *m_proceed = nullptr;
};
