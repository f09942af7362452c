#pragma once

#include "widgets/dialogs/common_popup_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace InventoryBySku {

class InventoryController;

// The size of the row's small texts for a window width: 0.9% of it, between 12 and 18.
double getScaledFontSize(double width);

// Asks before the ticked batches are deleted; "Yes" deletes them.
class DeleteConfirmationDialog : public CommonPopupDialog {
    Q_OBJECT
public:
    DeleteConfirmationDialog(InventoryController *controller, QWidget *context);
    using QDialog::open;
    // Opens it over the context; finishes when it has closed (and the deletion, if any, ended).
    static QCoro::Task<void> open(QWidget *context, InventoryController *controller);

    QPushButton *yesButton() const { return m_yes; }
    QPushButton *noButton() const { return m_no; }
    QString message() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QPointer<InventoryController> m_controller;
    QPushButton *m_yes = nullptr;
    QPushButton *m_no = nullptr;
};

// Sets one status on the ticked batches; starts at "Sellable" each time.
class MultipleEditStatusDialog : public CommonPopupDialog {
    Q_OBJECT
public:
    MultipleEditStatusDialog(InventoryController *controller, QWidget *context);
    using QDialog::open;
    static QCoro::Task<void> open(QWidget *context, InventoryController *controller);

    // The codes offered, in order: Banned, Sellable, Hold, Lost.
    static const QStringList &statusCodes();
    QString chosenCode() const { return m_code; }
    void choose(const QString &code) { m_code = code; }
    QLabel *countLabel() const { return m_count; }
    QWidget *statusChoice() const { return m_choice; }
    QPushButton *confirmButton() const { return m_confirm; }
    // Sets the status and closes when the server answered.
    QCoro::Task<void> confirm();

protected:
    void showEvent(QShowEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QPointer<InventoryController> m_controller;
    QString m_code = QStringLiteral("1");
    QLabel *m_count = nullptr;
    QWidget *m_choice = nullptr;
    QPushButton *m_confirm = nullptr;
};

// The messages of a row that failed its checks, one a line.
class ValidationErrorsDialog : public CommonPopupDialog {
    Q_OBJECT
public:
    ValidationErrorsDialog(QStringList errors, QWidget *context);
    using QDialog::open;
    static QCoro::Task<void> open(QWidget *context, QStringList errors);

    QLabel *errorsLabel() const { return m_text; }
    QPushButton *okButton() const { return m_ok; }

private:
    QLabel *m_text = nullptr;
    QPushButton *m_ok = nullptr;
};

// The SKU's totals above the grid: in hand, value at cost and potential revenue;
// negative stock gets its note.
class InventorySummaryHeader : public QWidget {
    Q_OBJECT
public:
    explicit InventorySummaryHeader(InventoryController *controller, QWidget *parent = nullptr);

    QString totalInHandText() const;
    QString valueAtCostText() const;
    QString potentialRevenueText() const;
    QStringList labels() const;
    bool showsNegativeNote() const;

private:
    void follow();

    QPointer<InventoryController> m_controller;
    QList<QLabel *> m_values;
    QList<QLabel *> m_labels;
    QLabel *m_note = nullptr;
};

} // namespace InventoryBySku
