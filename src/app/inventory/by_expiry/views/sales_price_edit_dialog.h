#pragma once

#include "inventory/by_expiry/views/by_expiry_record_ref.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <QPointer>

class HighlightedButton;
class QLabel;

namespace InventoryByExpiry {

// The choice of how the selected records' sales discounts are edited: in
// their rows ("One by One") or all at once ("Bulk Update").
class SalesPriceEditDialog : public OverlayDialog {
    Q_OBJECT
public:
    enum class Choice { None, OneByOne, BulkUpdate };

    SalesPriceEditDialog(InventoryController *controller, QWidget *context);

    // Opens it over the context and waits until it closes; "Bulk Update"
    // then opens the bulk dialog for the same controller and waits for it too.
    static QCoro::Task<void> show(QWidget *context, InventoryController *controller);
    using QDialog::show;

    Choice choice() const { return m_choice; }
    HighlightedButton *oneByOneButton() const { return m_oneByOne; }
    HighlightedButton *bulkUpdateButton() const { return m_bulkUpdate; }
    QString headerText() const;

protected:
    void layoutCard() override;

private:
    void chooseOneByOne();
    void chooseBulkUpdate();

    QPointer<InventoryController> m_controller;
    Choice m_choice = Choice::None;
    QLabel *m_header = nullptr;
    HighlightedButton *m_oneByOne = nullptr;
    HighlightedButton *m_bulkUpdate = nullptr;
};

} // namespace InventoryByExpiry
