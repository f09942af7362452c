/*
 * Turns the index of a chosen entry into the name of the screen to open, and emits that name
 * instead of opening the screen itself.
 */
#include "inventory/home/views/inventory_plus_options_menu.h"

namespace InventoryHome {

const QString InventoryPlusOptionsMenu::kAddInventoryScreen = QStringLiteral("AddInventoryView");
const QString InventoryPlusOptionsMenu::kCreateTransferScreen = QStringLiteral("CreateTransferInventoryScreen");

InventoryPlusOptionsMenu::InventoryPlusOptionsMenu(QWidget *parent)
    : OptionsMenu({{QStringLiteral("Add Inventory"), QStringLiteral("addInventoryOption")},
                   {QStringLiteral("Create Transfer Order"), QStringLiteral("createTransferOrderOption")}},
                  parent)
{
    setObjectName(QStringLiteral("inventoryPlusOptionsMenu"));
    // Index 0 is the first entry given above; any other index falls to the transfer screen.
    connect(this, &OptionsMenu::entryChosen, this,
            [this](int index) { emit screenChosen(index == 0 ? kAddInventoryScreen : kCreateTransferScreen); });
}

} // namespace InventoryHome
