#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>

class QLabel;
class QToolButton;
class FocusableButton;

// The grids' question before selling beyond the stock: "No" and "Yes", with
// "Yes" focused on opening so that Enter confirms. A click beside the dialog
// does not close it; the close icon and Escape answer as "No" does.
class NegativeInventoryDialog : public OverlayDialog {
    Q_OBJECT
public:
    enum Code { No = 11, Yes = 10 };

    // screenHeight and screenWidth: the opener's window; the text area is 15% of each.
    NegativeInventoryDialog(double screenHeight, double screenWidth, QWidget *context = nullptr);
    ~NegativeInventoryDialog() override;

    // Opens the question over the context's window and waits: true only for "Yes".
    static QCoro::Task<bool> show(QWidget *context, double screenHeight, double screenWidth);
    using QDialog::show;

    static bool answerFor(std::optional<int> code) { return code == Yes; }

    FocusableButton *yesButton() const { return m_yes; }
    FocusableButton *noButton() const { return m_no; }
    QToolButton *closeButton() const { return m_close; }
    QLabel *messageLabel() const { return m_message; }

    static const QString kMessage;

protected:
    void layoutCard() override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_shownOnce = false;
    QLabel *m_message = nullptr;
    QToolButton *m_close = nullptr;
    FocusableButton *m_no = nullptr;
    FocusableButton *m_yes = nullptr;
};
