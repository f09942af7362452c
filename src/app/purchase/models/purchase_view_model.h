#pragma once

#include "core/change_notifier.h"
#include "purchase/models/purchase_order_model.h"

#include <QJsonObject>
#include <QList>

// The purchase list of the signed-in store: an object of the session in the
// root state table, made anew at each sign-in and sign-out.
class PurchaseViewModel : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
    // The session's object.
    static PurchaseViewModel &session();

    // The working list, in display order.
    const QList<PurchaseOrderModel> &allPurchaseItems() const { return m_allPurchaseItems; }
    void setAllPurchaseItems(QList<PurchaseOrderModel> items);
    // The item of the SKU; null when the list has none.
    PurchaseOrderModel *itemOf(const QString &skuID);

    // Takes in a purchase-list entry the server stored: the SKU's item gets the
    // entry's buying quantity, supplier name and ID and counts as saved; a SKU not
    // in the list is added. An entry that cannot be read, or names no SKU,
    // changes nothing.
    // Whether the list changed.
    bool mergeStoredEntry(const QJsonObject &entry);

    // Name field of the supplier registration form, filled before it opens.
    QString &supplierController() { return m_supplierController; }

private:
    QList<PurchaseOrderModel> m_allPurchaseItems;
    QString m_supplierController;
};
