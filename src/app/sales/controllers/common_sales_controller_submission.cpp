// The sale entry of a batch row, the payment summary of a stored bill and
// the bill a batch belongs to.
#include "sales/controllers/common_sales_controller.h"

#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/session/store_settings.h"
#include "core/utils/rounding.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"

#include <QJsonObject>

QJsonObject CommonSalesController::getMedicineArray(const SalesMultipleBatchGridData &batchRow, const SalesGridData &row)
{
    const SalesItemSearchModel &item = row.selectedItem;
    const QString skuID = row.skuID.isEmpty() ? item.skuID : row.skuID;
    Logger::writeLog(QStringLiteral("SALES      |  SUBMISSION - SKU: %1, Item: %2, Batch: %3, InventoryID: %4, Batch "
                                    "Discount: %5, Parent Discount: %6")
                         .arg(skuID, item.medicineName, batchRow.batchNo, batchRow.batchInventory.inventoryID,
                              batchRow.discount, row.discount));
    const QString gstText = row.gst.trimmed().isEmpty() ? item.gst : row.gst;
    return QJsonObject{
        {QStringLiteral("skuID"), skuID},
        {QStringLiteral("quantity"), convertToInt(batchRow.quantityBulk)},
        {QStringLiteral("tablets"), convertToInt(batchRow.quantityLoose)},
        {QStringLiteral("unitPrice"), convertToDouble(batchRow.sellRate)},
        {QStringLiteral("batchNo"), batchRow.batchNo},
        {QStringLiteral("mrp"), convertToDouble(batchRow.mrp)},
        {QStringLiteral("pack"), item.pack},
        {QStringLiteral("subscriptionGroup"), item.subscriptionGroup},
        {QStringLiteral("expDate"), UniversalDateFormatter::format(batchRow.expiry, QStringLiteral("MMM-yy"))},
        {QStringLiteral("packagingType"), item.packagingType},
        {QStringLiteral("discount"), convertToDouble(batchRow.discount)},
        {QStringLiteral("medicineName"), item.medicineName},
        {QStringLiteral("gst"), NumberText::shortestWithFraction(convertToDouble(gstText))},
        {QStringLiteral("hsn"), item.hsn},
        {QStringLiteral("sellLoose"), item.sellLoose},
        {QStringLiteral("totalAmount"), Rounding::r2OrZero(batchRow.amount)},
        {QStringLiteral("inventoryID"), batchRow.batchInventory.inventoryID},
        {QStringLiteral("manualSale"), row.isManualBatching},
    };
}

QString CommonSalesController::getPaymentAmount(const QJsonArray &paymentArray, const QString &type)
{
    QString text;
    for (const QJsonValue &value : paymentArray) {
        const QJsonObject payment = value.toObject();
        const QJsonValue amount = payment.value(QLatin1String("paymentAmount"));
        const QString amountText = NumberText::textOf(amount);
        if (amountText == QStringLiteral("0"))
            continue;
        const bool negate = type == QStringLiteral("return") && convertToDouble(amount) > 0;
        text += NumberText::textOf(payment.value(QLatin1String("paymentMethod"))) + QStringLiteral(": ")
                + (negate ? QStringLiteral("-") : QString()) + amountText + QStringLiteral(", ");
    }
    if (text.size() < 2)
        return QString();
    return text.left(text.size() - 2);
}

bool CommonSalesController::isAuxSale(const SalesInventoryItemData &batch, const SalesGridData *row)
{
    if (!StoreSettings::isCrossSalesAllowed)
        return batch.isAuxSale;
    if (row)
        return row->isAuxSale;
    const QList<SalesTab> &tabs = SalesModel::salesViewModel();
    const int index = SalesModel::currentSalesTabIndex;
    if (index < 0 || index >= tabs.size())
        return batch.isAuxSale;
    const SalesTab &shown = tabs.at(index);
    if (shown.sales)
        return shown.sales->isAuxSale;
    return batch.isAuxSale;
}
