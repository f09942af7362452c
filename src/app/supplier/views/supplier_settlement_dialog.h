#pragma once

#include "widgets/dialogs/common_popup_dialog.h"

#include <QAbstractTableModel>
#include <QCoroTask>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class SupplierSettlementController;

// The invoice lines of a settlement: a tick (full, part, out), date, number, status and the
// three amounts. A tick, by click or Space, toggles the line through the controller.
class SettlementInvoicesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SettlementInvoicesModel(SupplierSettlementController *controller, QObject *parent = nullptr);
    static const QStringList &headers();
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    void refresh();

private:
    QPointer<SupplierSettlementController> m_controller;
    int m_rows = 0;
};

// Pays a supplier's outstanding invoices in one payment: the invoices oldest first, the amount,
// the modes (regular ones or the supplier's returns), the date and "Enter". Every change goes
// to the application's SupplierSettlementController; the dialog shows its state.
class SupplierSettlementDialog : public CommonPopupDialog {
    Q_OBJECT
public:
    SupplierSettlementDialog(QWidget *context, bool fromSupplierView);
    ~SupplierSettlementDialog() override;

    static QString titleFor(const QString &supplierName);
    static inline const QString kNoModes = QStringLiteral("Select Payment Modes");

    bool fromSupplierView() const { return m_fromSupplierView; }
    QCheckBox *selectAllBox() const { return m_selectAll; }
    QTableView *table() const { return m_table; }
    QLineEdit *amountInput() const { return m_amount; }
    QPushButton *modesButton() const { return m_modes; }
    QPushButton *dateButton() const { return m_date; }
    QPushButton *enterButton() const { return m_enter; }
    QLabel *errorLabel() const { return m_error; }
    // The "via" text before eliding.
    QString modesText() const;
    bool busy() const { return m_busy; }

    QCoro::Task<void> selectPaymentDate();
    QCoro::Task<void> showAdvancedPaymentModeDialog();
    QCoro::Task<void> submit();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildContent();
    void refresh();
    void setBusy(bool busy);

    QPointer<SupplierSettlementController> m_controller;
    bool m_fromSupplierView = false;
    bool m_busy = false;
    SettlementInvoicesModel *m_rows = nullptr;
    QCheckBox *m_selectAll = nullptr;
    QTableView *m_table = nullptr;
    QLineEdit *m_amount = nullptr;
    QPushButton *m_modes = nullptr;
    QPushButton *m_date = nullptr;
    QPushButton *m_enter = nullptr;
    QLabel *m_error = nullptr;
};

// The mode picker over the settlement dialog: the six regular modes and the supplier's returns,
// each greyed while the controller disables it. However it closes ("Done", close icon, Escape
// or a click outside), what was ticked is applied as "Done" applies it.
class PaymentModePickerDialog : public CommonPopupDialog {
    Q_OBJECT
public:
    PaymentModePickerDialog(QWidget *context, SupplierSettlementController *controller);
    QList<QCheckBox *> modeBoxes() const { return m_boxes; }
    QPushButton *doneButton() const { return m_done; }

private:
    QWidget *buildContent();
    void refresh();

    QPointer<SupplierSettlementController> m_controller;
    QList<QCheckBox *> m_boxes;
    QStringList m_texts;
    QPushButton *m_done = nullptr;
};

// Opens the settlement of the supplier (stored in SupplierModel first) over the context and
// waits until it closes; true when a payment was made.
QCoro::Task<bool> openSupplierSettlement(QWidget *context, QString supplierID, QString supplierName,
                                         bool fromSupplierView);
