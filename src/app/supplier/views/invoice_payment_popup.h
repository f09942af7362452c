#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>

class InvoicePaymentState;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

// The payment popup of one unpaid purchase: "Amount paid", "via" the ticked modes, "on"
// the date, "Enter". Accepted when "Enter" starts a payment; the close control, Escape and
// a click outside leave without effect. The state is the page's, so the ticks outlive it.
class InvoicePaymentPopup : public OverlayDialog {
    Q_OBJECT
public:
    InvoicePaymentPopup(QWidget *context, InvoicePaymentState &state, QJsonObject record, QJsonObject shownRecord,
                        QJsonArray returnList);

    QLineEdit *amountField() const { return m_amount; }
    QPushButton *modesButton() const { return m_modes; }
    QPushButton *dateButton() const { return m_date; }
    QPushButton *enterButton() const { return m_enter; }
    QPushButton *closeButton() const { return m_close; }
    QLabel *errorLabel() const { return m_error; }
    QString headline() const;
    // The mode menu while it is open.
    QMenu *modesMenu() const { return m_menu; }

    // A tick of the mode menu, as its line does.
    void toggleMode(const QString &entry);
    // "Enter" as its button does.
    void pressEnter();
    QCoro::Task<void> selectPaymentDate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openModesMenu();
    void refresh();

    InvoicePaymentState &m_state;
    QJsonObject m_record;
    QJsonObject m_shownRecord;
    QJsonArray m_returnList;
    QLabel *m_headline = nullptr;
    QLineEdit *m_amount = nullptr;
    QPushButton *m_modes = nullptr;
    QPushButton *m_date = nullptr;
    QPushButton *m_enter = nullptr;
    QPushButton *m_close = nullptr;
    QLabel *m_error = nullptr;
    QMenu *m_menu = nullptr;
};
