/*
 * Makes item suggestions in two ways: from the JSON of a search hit, or as the fixed entry that
 * has a name but no SKU.
 */
#include "inventory/add/models/inventory_item_search_model.h"

#include "core/calculations/number_text.h"
#include "core/utils/value_parsing.h"

namespace InventoryAdd {

InventoryItemSearchModel InventoryItemSearchModel::createNewSkuEntry()
{
    InventoryItemSearchModel entry;
    // skuID stays empty on purpose: isCreateNewSku() wants both this name and no ID, so a product
    // with an ID never passes for this entry.
    entry.medicineName = createNewSkuName();
    return entry;
}

InventoryItemSearchModel InventoryItemSearchModel::setItemsSearchDateToModel(const QJsonObject &hit)
{
    const auto text = [&hit](const char *key) { return NumberText::textOf(hit.value(QLatin1String(key))); };
    InventoryItemSearchModel model;
    model.skuID = text("skuID");
    model.medicineName = text("medicine_name");
    model.pack = text("pack");
    model.gst = text("gst");
    model.category = text("category");
    model.packagingType = text("packagingType");
    model.sellLoose = parseBool(hit.value(QLatin1String("sellLoose")));
    return model;
}

} // namespace InventoryAdd
