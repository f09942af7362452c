/*
 * Names the compact-sales tab and empties it for the next sale, notifying once when all is reset.
 */
#include "sales/model/small_sales_model.h"

SmallSalesModel::SmallSalesModel(QObject *parent)
    : ChangeNotifier(parent), SalesTabBase(QStringLiteral("Small Sales\n(1 Pay Mode)"))
{
}

void SmallSalesModel::clearData()
{
    for (const std::shared_ptr<SalesGridData> &row : itemsList)
        row->dispose();
    // Even the first row is a new object here, unlike in the bill tab, so anything bound to the
    // old row must be bound again.
    itemsList = {std::make_shared<SalesGridData>()};
    itemsSearchList.clear();
    errorProvider->clearErrors();
    isLoading = false;
    showCashMngmt = true;
    showAlternateOnly = false;
    isPrescriptionAttached = false;
    attachedPrescription.clear();
    submittedRowCount = 0;
    userBatchPreferences.clear();
    hasUserMadeChanges.clear();
    notifyListeners();
}
