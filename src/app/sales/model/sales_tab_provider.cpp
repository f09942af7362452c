/*
 * Each setter writes to the wrapped tab first and notifies last, so listeners that read back
 * through the getters find the new value.
 */
#include "sales/model/sales_tab_provider.h"

SalesTabProvider::SalesTabProvider(std::shared_ptr<SalesTabModel> tab, QObject *parent)
    : ChangeNotifier(parent), _tabModel(tab ? std::move(tab) : std::make_shared<SalesTabModel>())
{
}

void SalesTabProvider::setPrescriptionAttached(const QString &base64Text)
{
    _tabModel->attachedPrescription = base64Text;
    // Derived from the text on each call, so flag and text cannot disagree here.
    _tabModel->isPrescriptionAttached = !base64Text.isEmpty();
    notifyListeners();
}

void SalesTabProvider::setExternalWindowOpen(bool open)
{
    _tabModel->isExternalWindowOpen = open;
    notifyListeners();
}

void SalesTabProvider::setMedicineEdited()
{
    _tabModel->markMedicineAsEdited();
    notifyListeners();
}

void SalesTabProvider::setSubmitLoading(bool loading)
{
    _tabModel->isSubmitLoading = loading;
    notifyListeners();
}

void SalesTabProvider::clearAllRows()
{
    // Dropping the list's references does not dispose a row that is also held elsewhere, so it is
    // done explicitly.
    for (const std::shared_ptr<SalesGridData> &row : _tabModel->itemsList)
        row->dispose();
    _tabModel->itemsList = {std::make_shared<SalesGridData>()};
    notifyListeners();
}
