#pragma once

#include "widgets/menus/options_menu.h"

#include <QList>
#include <QString>

namespace InventoryHome {

using PlusMenuEntry = OptionsMenuEntry;

// The content of the inventory home's options box: "Add Inventory" opens the add-inventory
// screen, "Create Transfer Order" a new stock transfer order, each by its screen name. By keys:
// Down and Up walk the entries, Enter or Space opens one, Esc closes the menu.
class InventoryPlusOptionsMenu : public OptionsMenu {
    Q_OBJECT
public:
    static const QString kAddInventoryScreen;
    static const QString kCreateTransferScreen;

    explicit InventoryPlusOptionsMenu(QWidget *parent = nullptr);

    PlusMenuEntry *addInventoryEntry() const { return entries().at(0); }
    PlusMenuEntry *createTransferEntry() const { return entries().at(1); }

Q_SIGNALS:
    // An entry was chosen: the screen it opens.
    void screenChosen(const QString &screenClass);
};

} // namespace InventoryHome
