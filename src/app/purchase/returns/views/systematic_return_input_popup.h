#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <functional>

class CallToActionButton;
class PurchaseReturnController;
class QLineEdit;
class QTableView;
class QToolButton;
class SystematicReturnController;
class SystematicReturnTableModel;
struct InventoryReturnOptionRow;

// "Select Return Quantities": the SKU's past purchases from the supplier, one
// line each, with a Return Quant. field per purchase. Worked from the keys:
// Tab and Shift+Tab go through the fields and then "Return", Enter on
// "Return" or in the last field submits, Esc closes without a result. Only
// the field being edited is a widget, so a long history opens at once.
class SystematicReturnInputPopup : public OverlayDialog {
    Q_OBJECT
public:
    using OnSubmit =
        std::function<bool(QList<InventoryReturnOptionRow> optionRows, int gridRowIndex, SystematicReturnInputPopup *popup)>;

    static inline const QString kAboveInventoryFlash =
        QStringLiteral("Return value can not exceed sellable inventory");

    // Takes the state object (it lives as long as the popup).
    SystematicReturnInputPopup(SystematicReturnController *state, OnSubmit onSubmit, QWidget *context);

    SystematicReturnController *state() const { return m_state; }
    QTableView *table() const { return m_table; }
    CallToActionButton *returnButton() const { return m_return; }
    QToolButton *closeButton() const { return m_close; }
    // The Return Quant. field of an option row, opened for editing (and shown).
    QLineEdit *returnQuantityField(int row);
    // The field now being edited, if any.
    QLineEdit *currentField() const;
    int currentFieldRow() const { return m_fieldRow; }
    void focusField(int row);

    // Shows the messages under the fields; true when every entry is valid.
    bool validateForm();
    QString validationMessage(int row) const;

    // What "Return" does.
    void pressReturn();

protected:
    void layoutCard() override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ReturnQuantityDelegate;
    // A key in a field or on "Return"; true when the popup took it.
    bool handleKey(QKeyEvent *event, int fieldRow);
    void onEntryEdited(int row);
    void applyColumnWidths();
    int rowCount() const;

    SystematicReturnController *m_state;
    OnSubmit m_onSubmit;
    SystematicReturnTableModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    CallToActionButton *m_return = nullptr;
    QToolButton *m_close = nullptr;
    int m_fieldRow = -1;
    int m_fieldWidth = 120;
    bool m_shownOnce = false;
};

// Builds the popup over the SKU's past purchases for the row at rowIndex and
// waits for it: true when its Return replaced the row, false when it was
// closed (or the history could not be read, which is then said).
QCoro::Task<bool> showSystematicReturnPopup(PurchaseReturnController &controller, int rowIndex, QJsonArray history,
                                            QWidget *context);
