#pragma once

#include "widgets/dialogs/common_popup_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class HighlightedButton;

// Settles negative stock against incoming stock: one row per entry of
// NegativeinventoryProvider::session().dummyBatchInventory, with proposed entries in packs
// and loose units that the user may change (digits only), the balances as
// they type, broken entries marked red with their message as the tooltip.
// "Update" runs the opener's action, which closes the dialog with a value
// when it succeeds; the close icon (or Escape) closes it without one.
class NegativeInventoryAdjustDialog : public CommonPopupDialog {
    Q_OBJECT
public:
    // Carries out the adjustment with the rows' entries; closes the dialog
    // (closeWith) when it succeeds, throws or returns to leave it open.
    using UpdateAction = std::function<QCoro::Task<void>(QPointer<NegativeInventoryAdjustDialog> dialog)>;

    enum Column { SerialNo, ItemName, Pack, Batch, Bought, Negative, AdjustNow, BalanceNegative, BalanceQty, ColumnCount };

    // width: the window's; the dialog takes 85% of it, at most 1,000.
    NegativeInventoryAdjustDialog(double width, UpdateAction onUpdate, QWidget *context = nullptr);
    ~NegativeInventoryAdjustDialog() override;

    // Opens the dialog over the context's window and waits until it closes:
    // the value the update action closed it with, nothing after the close icon.
    static QCoro::Task<std::optional<QVariant>> show(QWidget *context, double width, UpdateAction onUpdate);
    using QDialog::show;

    // Closes the dialog with the opener's result.
    void closeWith(QVariant value = true);
    std::optional<QVariant> closedWith() const { return m_closedWith; }

    // Validates, then runs the update action unless a run is under way.
    QCoro::Task<void> handleUpdate();
    bool isLoading() const { return m_loading; }

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    QLineEdit *bulkInput(int row) const;
    QLineEdit *looseInput(int row) const;
    // The text a cell shows (the entries' column: bulk "|" loose).
    QString cellText(int row, Column column) const;
    QString headingText(Column column) const;
    HighlightedButton *updateButton() const { return m_update; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct RowWidgets {
        QList<QLabel *> labels; // one per column; null for the entries' column
        QLineEdit *bulk = nullptr;
        QLineEdit *loose = nullptr;
    };

    QWidget *buildTable();
    void entryChanged(int row);
    void refreshRow(int row);
    bool validateAll();
    void setLoading(bool loading);

    double m_width;
    UpdateAction m_onUpdate;
    bool m_loading = false;
    std::optional<QVariant> m_closedWith;
    QList<RowWidgets> m_rows;
    QList<QLabel *> m_headings;
    HighlightedButton *m_update = nullptr;
};
