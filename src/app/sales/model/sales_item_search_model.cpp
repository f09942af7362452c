/*
 * Builds item suggestions from the records of a search reply, either from an SKU record or from a
 * salt summary. Both builders start from a default item and read their keys through the same two
 * helpers, so fields they do not set keep their defaults.
 */
#include "sales/model/sales_item_search_model.h"

#include "core/calculations/number_text.h"
#include "core/utils/value_parsing.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

QString textAt(const QJsonObject &record, const char *key)
{
    return NumberText::textOf(record.value(QLatin1String(key)));
}

// A count that is missing or cannot be read as a whole number becomes 0.
qint64 wholeAt(const QJsonObject &record, const char *key)
{
    return NumberText::toWhole(record.value(QLatin1String(key))).value_or(0);
}

} // namespace

SalesItemSearchModel SalesItemSearchModel::fromJson(const QJsonObject &record)
{
    SalesItemSearchModel item;
    item.medicineName = textAt(record, "medicine_name");
    item.skuID = textAt(record, "skuID");
    item.pack = textAt(record, "pack");
    item.subscriptionGroup = textAt(record, "subscriptionGroup");
    item.hsn = textAt(record, "hsn");
    item.category = textAt(record, "category");
    item.company = textAt(record, "company");
    item.schedule = textAt(record, "schedule");
    item.sellLoose = parseBool(record.value(QLatin1String("sellLoose")));
    item.packagingType = textAt(record, "packagingType");
    item.gst = textAt(record, "gst");
    item.skuImage = textAt(record, "skuImage");
    item.rackNo = textAt(record, "rackNo");
    item.boxNo = textAt(record, "boxNo");
    item.manufacturer = textAt(record, "manufacturedBy");
    item.subCategory = textAt(record, "subCategory");
    const QJsonValue type = record.value(QLatin1String("type"));
    if (type.isArray()) {
        for (const QJsonValue &entry : type.toArray())
            item.type.append(NumberText::textOf(entry));
    } else if (!type.isUndefined()) {
        // Only a missing key leaves the list empty; a JSON null is not undefined and still adds
        // one entry.
        item.type.append(NumberText::textOf(type));
    }
    item.totalQuantity = wholeAt(record, "total_quantity");
    item.totalTablets = wholeAt(record, "total_tablets");
    return item;
}

// The salt composition takes the place of the medicine name and skuID stays empty, so isSaltSearch
// is what tells such an entry from a real item.
SalesItemSearchModel SalesItemSearchModel::fromSaltSummary(const QJsonObject &record)
{
    SalesItemSearchModel item;
    item.medicineName = textAt(record, "salt_composition");
    item.totalQuantity = wholeAt(record, "total_quantity");
    item.totalTablets = wholeAt(record, "total_tablets");
    item.isSaltSearch = true;
    return item;
}

SalesItemSearchModel SalesItemSearchModel::clone() const
{
    SalesItemSearchModel copy = *this;
    // Plain copying would share the list's storage until one side changes; building it from the
    // iterators gives the copy its own at once.
    copy.type = QStringList(type.cbegin(), type.cend());
    return copy;
}
