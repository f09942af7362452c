#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QPointer>
#include <QString>

class AddInventoryProvider;
class QWidget;

namespace InventoryAdd {
class AddInventoryModel;

// The page's draft on the REST service: saving the rows with a SKU, loading the
// store's draft into the grid when the screen opens, and rows from stored or
// imported maps.
class AddInventoryDrafts {
public:
    // Saves the rows; only a reply naming the draft puts the page (and the provider,
    // when given) in the saved-draft state. A failure is told and changes nothing.
    static QCoro::Task<bool> saveInventoryDraft(QPointer<AddInventoryModel> page,
                                                QPointer<AddInventoryProvider> provider, QWidget *context);
    // The store's first draft as the rows, or one empty row when there is none or it
    // cannot be had (then told).
    static QCoro::Task<void> setDraftDataToView(QPointer<AddInventoryModel> page, QWidget *context);
    // The rows from maps ("draft" or "excelUpload"), each with its status from its
    // expiry, then one empty row; the totals worked out again.
    static void setBackendDataToView(AddInventoryModel &page, const QJsonArray &rowMaps, const QString &source);
};

} // namespace InventoryAdd
