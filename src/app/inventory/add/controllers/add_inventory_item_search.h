#pragma once

#include "inventory/add/models/inventory_item_search_model.h"
#include "inventory/add/models/inventory_supplier_search_model.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

class QWidget;

namespace InventoryAdd {
class AddInventoryModel;
struct InventoryRowData;

// The item and supplier cells of the add-inventory grid: the numbered item search
// with its "+ Create New Sku" entry, choosing an item, the store's suppliers and the
// supplier search over them.
class AddInventoryItemSearch {
public:
    // A new search of a row's item cell: the suggestions emptied, the next request
    // number taken, the reply applied only while it is the latest search.
    static QCoro::Task<void> startItemSearch(QPointer<AddInventoryModel> page, QString text, QWidget *context);
    // The search with a request number already taken.
    static QCoro::Task<void> onSearchItem(QPointer<AddInventoryModel> page, QString text, qint64 requestNumber,
                                          QWidget *context);
    // A suggestion chosen in the row the key names: the row takes the SKU (through the
    // create-new-SKU dialog for "+ Create New Sku"); a chosen last row gets a new empty
    // row after it. A row gone while the dialog was open takes nothing.
    static QCoro::Task<void> onSelectItemController(QPointer<AddInventoryModel> page, quint64 rowKey,
                                                    InventoryItemSearchModel suggestion, QWidget *context);

    // The store's suppliers; a failed load keeps the list as it was.
    static QCoro::Task<void> getAvailableSuppliersList(QPointer<AddInventoryModel> page, QWidget *context);
    // At most ten suppliers: by the beginning of the GSTIN when the query begins with
    // a digit, else by a name containing it; any letter case.
    static QList<InventorySupplierSearchModel> searchSuppliers(const QList<InventorySupplierSearchModel> &suppliers,
                                                               const QString &query);
    // The row's supplier: the chosen one's ID and name only.
    static void onSelectSupplier(const InventorySupplierSearchModel &supplier, InventoryRowData &row);
};

} // namespace InventoryAdd
