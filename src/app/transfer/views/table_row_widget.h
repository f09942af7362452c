#pragma once

#include "transfer/models/transfer_records.h"

#include <QList>
#include <QWidget>

class CommonSearchBase;
class CustomCheckbox;
class CustomTextField;
class DeleteIconButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TransferInventoryProvider;
template <class T>
class CommonSearch;

// One row of the transfer grid, with a line per chosen batch while it is expanded. It keeps
// nothing of its own: refresh() brings it up to the provider's row at its index.
class TableRowWidget : public QWidget {
    Q_OBJECT
public:
    TableRowWidget(qsizetype index, TransferInventoryProvider &provider, QWidget *parent = nullptr);

    qsizetype index() const { return m_index; }
    void setIndex(qsizetype index);
    void refresh();

    // The cells' inputs, which take the keys.
    QLineEdit *itemField() const;
    QLineEdit *batchField() const;
    QLineEdit *bulkField() const;
    QLineEdit *looseField() const;

    CommonSearchBase *itemSearch() const;
    CommonSearchBase *batchSearch() const;
    CustomCheckbox *checkbox() const { return m_check; }
    DeleteIconButton *deleteButton() const { return m_delete; }
    QToolButton *expandButton() const { return m_expand; }
    QLabel *itemErrorLabel() const { return m_itemError; }
    QLabel *batchErrorLabel() const { return m_batchError; }
    QLabel *quantityErrorLabel() const;
    QLabel *batchCellText() const { return m_batchText; }
    QLabel *expiryLabel() const { return m_expiry; }
    QLabel *mrpLabel() const { return m_mrp; }
    QLabel *effPriceLabel() const { return m_effPrice; }
    QLabel *amountLabel() const { return m_amount; }
    // The expanded batch lines' texts, one list of cells per line.
    QList<QStringList> batchLineTexts() const;

    // The batch numbers the batch cell offers for a typed text.
    static QStringList batchOptions(const QList<Transfer::BatchInventory> &batches, const QString &text);

private:
    void bulkEdited(const QString &text);
    void looseEdited(const QString &text);
    void bulkSubmitted();
    void looseSubmitted();
    void toNextRowOrAdd();
    void rebuildBatchLines(const Transfer::TransferOrderItem &item);
    const Transfer::TransferOrderItem *item() const;

    qsizetype m_index = 0;
    TransferInventoryProvider &m_provider;
    CustomCheckbox *m_check = nullptr;
    QLabel *m_number = nullptr;
    CommonSearch<Transfer::Product> *m_item = nullptr;
    QLabel *m_itemError = nullptr;
    QLabel *m_pack = nullptr;
    QStackedWidget *m_batchStack = nullptr;
    CommonSearch<QString> *m_batch = nullptr;
    QLabel *m_batchText = nullptr;
    QLabel *m_batchError = nullptr;
    QLabel *m_expiry = nullptr;
    CustomTextField *m_bulk = nullptr;
    CustomTextField *m_loose = nullptr;
    QLabel *m_quantityError = nullptr;
    QLabel *m_mrp = nullptr;
    QLabel *m_effPrice = nullptr;
    QLabel *m_amount = nullptr;
    QToolButton *m_expand = nullptr;
    DeleteIconButton *m_delete = nullptr;
    QWidget *m_lines = nullptr;
    QVBoxLayout *m_linesLayout = nullptr;
    QList<QStringList> m_lineTexts;
    QList<Transfer::Product> m_shownSuggestions;
};
