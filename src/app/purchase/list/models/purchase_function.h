#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

class PurchaseViewModel;

namespace PurchaseFunction {

// Rebuilds the working list from loaded rows: with keepAddedRows the rows added on the
// screen stay first; a SKU occurs once, the first occurrence winning; rows without a
// SKU are skipped. A row that cannot be read fails the whole rebuild: the list stays as
// it was and the reason is in error.
bool processAllPurchaseItems(PurchaseViewModel &model, const QList<QJsonObject> &rows, bool keepAddedRows,
                             QString *error = nullptr);

} // namespace PurchaseFunction
