/*
 * Converts the rows of the inventory home into the record type of the expiry table and hosts the
 * screen that shows them. The constructor runs the whole list through _convertList, which calls
 * recordOf for each row, and hands the result to a new ViewInventoryScreen. recordOf and rowMap
 * describe the same row in two forms, a typed record and a map, so a field added or changed in one
 * has to be changed in the other too.
 */
#include "inventory/by_expiry/views/view_inventory_screen_adapter.h"

#include "core/calculations/number_text.h"
#include "inventory/by_expiry/views/view_inventory_screen.h"
#include "inventory/home/models/inventory_home_model.h"
#include "inventory/home/models/inventory_model.h"

#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace InventoryByExpiry {

namespace {
// Date, blank, time with milliseconds; the empty text for no date.
QString dateTimeText(const std::optional<QDateTime> &date)
{
    // The text carries no zone or offset, so a reader sees only the wall-clock digits. wallClock()
    // below mirrors that loss for the direct path.
    return date && date->isValid() ? date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QString();
}
// The date as its text would read back: the same wall-clock time, local.
std::optional<QDateTime> wallClock(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return std::nullopt;
    if (date->timeSpec() == Qt::LocalTime)
        return date;
    // The digits are kept and only the zone is replaced: 18:30 in UTC becomes 18:30 local time,
    // not the same instant shifted to local time. Converting the instant instead could move an
    // expiry to another day.
    const QDateTime local(date->date(), date->time());
    return local.isValid() ? std::optional<QDateTime>(local) : std::nullopt;
}

// A number of the row as an amount: what is no finite number, or beyond what paise
// hold, is no amount.
std::optional<Money> amountOf(double value)
{
    // Zero is a real amount and not a missing one. It is answered first because it lies below the
    // lower bound of the quick path.
    if (value == 0)
        return Money();
    // Away from a half paisa the nearest paisa is what the double's shortest text
    // rounds to; near one, and for very small or large numbers, the text is read.
    if (std::abs(value) >= 1.0e-6 && std::abs(value) < 1.0e9) {
        // 12.34 gives about 1234 with a fraction near 0 or 1, so it is rounded at once to 1234
        // paise. 1.005 gives 100.49999999999999, whose fraction is within 1.0e-6 of a half;
        // rounding that product would give 100 only because of binary error, so the text decides.
        const double paise = value * 100;
        const double fraction = paise - std::floor(paise);
        if (std::abs(fraction - 0.5) > 1.0e-6)
            return Money::fromPaise(std::llround(paise));
    }
    const QString text = NumberText::textOf(value);
    if (!NumberText::toDouble(text))
        return std::nullopt;
    return Money::parse(text);
}
} // namespace

ViewInventoryScreenAdapter::ViewInventoryScreenAdapter(const InventoryHome::InventoryExpiry &entry,
                                                       const QList<InventoryHome::InventoryModel> &rows,
                                                       int inventoryType, QWidget *parent)
    : ViewInventoryScreenAdapter(entry, rows, inventoryType, InventoryTableActions::defaults(), parent)
{
}

ViewInventoryScreenAdapter::ViewInventoryScreenAdapter(const InventoryHome::InventoryExpiry &entry,
                                                       const QList<InventoryHome::InventoryModel> &rows,
                                                       int inventoryType, InventoryTableActions actions,
                                                       QWidget *parent)
    : QWidget(parent), m_inventoryType(inventoryType)
{
    setObjectName(QStringLiteral("ViewInventoryScreenAdapter"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the month of the home entry is carried over into the screen's own expiry type.
    m_screen = new ViewInventoryScreen(InventoryExpiry{entry.month}, _convertList(rows), inventoryType,
                                       std::move(actions), this);
    layout->addWidget(m_screen);
}

QVariantMap ViewInventoryScreenAdapter::rowMap(const InventoryHome::InventoryModel &row)
{
    QVariantMap map;
    // A missing ID, supplier or SKU is written as a null value under its key, not as 0 or an empty
    // map, so that it stays distinct from one that is present but blank. recordOf keeps the same
    // distinction by leaving the optional unset.
    map.insert(QStringLiteral("inventoryID"), row.inventoryID ? QVariant(*row.inventoryID) : QVariant());
    map.insert(QStringLiteral("aux"), row.isAux ? 1 : 0);
    map.insert(QStringLiteral("purchaseDate"), dateTimeText(row.purchaseDate));
    map.insert(QStringLiteral("expiry"), dateTimeText(row.expiry));
    map.insert(QStringLiteral("quantityBulk"), qlonglong(row.quantityBulk));
    map.insert(QStringLiteral("quantityLoose"), qlonglong(row.quantityLoose));
    map.insert(QStringLiteral("supplier"),
               row.supplier ? QVariant(QVariantMap{{QStringLiteral("supplierID"), row.supplier->supplierID},
                                                   {QStringLiteral("entityName"), row.supplier->entityName}})
                            : QVariant());
    map.insert(QStringLiteral("sku"),
               row.sku ? QVariant(QVariantMap{{QStringLiteral("skuID"), row.sku->skuID},
                                              {QStringLiteral("medicine_name"), row.sku->medicine_name},
                                              {QStringLiteral("hsn"), row.sku->hsn}})
                       : QVariant());
    map.insert(QStringLiteral("pack"), row.pack);
    map.insert(QStringLiteral("batchNo"), row.batch);
    map.insert(QStringLiteral("mrp"), row.mrp);
    map.insert(QStringLiteral("pRate"), row.pRate);
    map.insert(QStringLiteral("gst"), row.gst);
    map.insert(QStringLiteral("status"), row.status);
    map.insert(QStringLiteral("inventoryStatus"), qlonglong(row.inventoryStatus));
    map.insert(QStringLiteral("effectivePurchasePrice"), row.effectivePurchasePrice);
    map.insert(QStringLiteral("margin"), row.margin);
    map.insert(QStringLiteral("regLoosePrice"), row.regLoosePrice);
    map.insert(QStringLiteral("regBulkPrice"), row.regBulkPrice);
    map.insert(QStringLiteral("preLoosePrice"), row.preLoosePrice);
    map.insert(QStringLiteral("preBulkPrice"), row.preBulkPrice);
    map.insert(QStringLiteral("regLooseDiscount"), row.regLooseDiscount);
    map.insert(QStringLiteral("regBulkDiscount"), row.regBulkDiscount);
    map.insert(QStringLiteral("preLooseDiscount"), row.preLooseDiscount);
    map.insert(QStringLiteral("preBulkDiscount"), row.preBulkDiscount);
    map.insert(QStringLiteral("sellLoose"), row.sellLoose);
    return map;
}

InventoryModel ViewInventoryScreenAdapter::recordOf(const InventoryHome::InventoryModel &row)
{
    // What InventoryModel::fromJson makes of rowMap(row), without writing and reading back
    // every number and date: a card of 100,000 batches has to open at once.
    InventoryModel record;
    record.inventoryID = row.inventoryID;
    record.isAux = row.isAux;
    // The dates go through wallClock and not straight across, since a plain copy would keep a UTC
    // or offset zone that the text form in rowMap drops.
    record.purchaseDate = wallClock(row.purchaseDate);
    record.expiry = wallClock(row.expiry);
    // A double holds whole numbers exactly up to 2^53, so counts within that range do not change
    // here.
    record.quantityBulk = double(row.quantityBulk);
    record.quantityLoose = double(row.quantityLoose);
    if (row.supplier)
        record.supplier = Supplier{row.supplier->supplierID, row.supplier->entityName};
    if (row.sku)
        record.sku = Sku{row.sku->skuID, row.sku->medicine_name, row.sku->hsn};
    record.pack = row.pack;
    record.batch = row.batch;
    // Each price becomes an optional amount: a value that cannot be held is left unset instead of
    // turning into zero. The discounts further down are copied as they are.
    record.mrp = amountOf(row.mrp);
    record.pRate = amountOf(row.pRate);
    record.gst = row.gst;
    record.status = row.status;
    // A status outside the range of int keeps the record's default. A bare cast would wrap it into
    // a believable code, for example 4294967297 into 1.
    if (row.inventoryStatus >= std::numeric_limits<int>::min() && row.inventoryStatus <= std::numeric_limits<int>::max())
        record.inventoryStatus = int(row.inventoryStatus);
    record.effectivePurchasePrice = amountOf(row.effectivePurchasePrice);
    // The margin stays a double, so NaN and infinity are kept out here; the record then keeps its
    // default margin.
    if (std::isfinite(row.margin))
        record.margin = row.margin;
    record.sellLoose = row.sellLoose;
    record.regLoosePrice = amountOf(row.regLoosePrice);
    record.regBulkPrice = amountOf(row.regBulkPrice);
    record.preLoosePrice = amountOf(row.preLoosePrice);
    record.preBulkPrice = amountOf(row.preBulkPrice);
    record.regLooseDiscount = row.regLooseDiscount;
    record.regBulkDiscount = row.regBulkDiscount;
    record.preLooseDiscount = row.preLooseDiscount;
    record.preBulkDiscount = row.preBulkDiscount;
    return record;
}

QList<InventoryRecordPtr> ViewInventoryScreenAdapter::_convertList(const QList<InventoryHome::InventoryModel> &rows)
{
    QList<InventoryRecordPtr> records;
    records.reserve(rows.size());
    // Each row gets a newly created shared record, so the table's changes to a record cannot reach
    // the home row it came from.
    for (const InventoryHome::InventoryModel &row : rows)
        records.append(InventoryRecordPtr::create(recordOf(row)));
    return records;
}

} // namespace InventoryByExpiry
