/*
 * Wraps one shared tab model with plain getters and a few notifying setters. The getters keep no
 * copy, so they also show changes made to the model by others, but such changes send no
 * notification from here.
 */
#pragma once

#include "core/change_notifier.h"
#include "sales/model/sales_tab_model.h"

#include <memory>

// The change-notifying wrapper of one bill tab through which the main grid
// reads and changes it; every change notifies.
class SalesTabProvider : public ChangeNotifier {
    Q_OBJECT
public:
    // A null tab is replaced by a new one, which is why the getters can dereference the model
    // unchecked.
    explicit SalesTabProvider(std::shared_ptr<SalesTabModel> tab, QObject *parent = nullptr);

    // A reference into the model: clearAllRows replaces the contents, so don't call it while
    // looping over this list.
    const QList<std::shared_ptr<SalesGridData>> &itemsList() const { return _tabModel->itemsList; }
    const QList<SalesItemSearchModel> &itemsSearchList() const { return _tabModel->itemsSearchList; }
    const SalesCustomerSearchData &selectedCustomer() const { return _tabModel->selectedCustomer; }
    const QString &attachedPrescription() const { return _tabModel->attachedPrescription; }
    bool isPastSales() const { return _tabModel->isPastSales; }
    bool isSubmitLoading() const { return _tabModel->isSubmitLoading; }
    bool isViewMode() const { return _tabModel->isViewMode; }
    Money totalAmountNet() const { return _tabModel->totalAmountNet; }
    Money totalDiscountValueNet() const { return _tabModel->totalDiscountValueNet; }
    bool isPrescriptionAttached() const { return _tabModel->isPrescriptionAttached; }
    const QMap<QString, qint64> &paymentModeAmounts() const { return _tabModel->paymentModeAmounts; }
    bool isExternalWindowOpen() const { return _tabModel->isExternalWindowOpen; }
    const std::shared_ptr<SalesTabModel> &getTabModel() const { return _tabModel; }

    // Empty text detaches.
    void setPrescriptionAttached(const QString &base64Text);
    void setExternalWindowOpen(bool open);
    // Works one way: no setter here takes the mark back, only the tab's own reset for a new bill
    // does.
    void setMedicineEdited();
    void setSubmitLoading(bool loading);
    // Releases every row; the tab keeps one new empty row.
    void clearAllRows();

private:
    std::shared_ptr<SalesTabModel> _tabModel;
};
