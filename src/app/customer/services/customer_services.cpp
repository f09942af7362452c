#include "customer/services/customer_services.h"

#include "sales/model/sales_model.h"

#include <QDebug>

void removeTabByIndex(int index)
{
    auto &customerTabs = SalesModel::session().customerTabs;
    // The last customer in the map's order that holds the index.
    QString owner;
    bool found = false;
    for (const QString &phone : customerTabs.keys()) {
        if (const QList<int> *tabs = customerTabs.find(phone); tabs && tabs->contains(index)) {
            owner = phone;
            found = true;
        }
    }
    if (found) {
        QList<int> &tabs = *customerTabs.find(owner);
        tabs.removeAll(index);
        if (tabs.isEmpty()) {
            customerTabs.remove(owner);
            qDebug().noquote() << QStringLiteral("Removed customer ") + owner
                                          + QStringLiteral(" because no more tabIndices are left.");
        } else {
            qDebug().noquote() << QStringLiteral("Removed tabsIndex ") + QString::number(index)
                                          + QStringLiteral(" for customer ") + owner + QStringLiteral(".");
        }
    }
    // Tabs after the closed one move down a place; so do their indices, or a
    // later hand-off would land in a neighbour's bill.
    for (const QString &phone : customerTabs.keys()) {
        for (int &tab : *customerTabs.find(phone)) {
            if (tab > index)
                --tab;
        }
    }
}
