/*
 * Reads a purchase list row from JSON into a PurchaseOrderModel and records edits made to its
 * inputs. Reading is strict for keys that must hold text, where a wrong kind rejects the whole
 * row, and lenient for the figures, which are taken as text or fall back to a default. A row that
 * was read starts clean, and the two setters turn it dirty again.
 */
#include "purchase/models/purchase_order_model.h"

#include "core/calculations/number_text.h"

#include <QJsonValue>
#include <QLatin1String>

namespace {

// An absent key reads as undefined, so absent and explicit null are treated alike.
bool missing(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// A key that must hold text: its text, the fallback when missing; nothing for
// a value of another kind.
std::optional<QString> textKey(const QJsonObject &row, const char *key, const QString &fallback, QString *error)
{
    const QJsonValue value = row.value(QLatin1String(key));
    if (missing(value))
        return fallback;
    if (!value.isString()) {
        if (error)
            *error = QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key));
        return std::nullopt;
    }
    return value.toString();
}

// A key whose value of any kind is taken as its text form.
QString anyAsText(const QJsonObject &row, const char *key, const QString &fallback)
{
    const QJsonValue value = row.value(QLatin1String(key));
    return missing(value) ? fallback : NumberText::textOf(value);
}

} // namespace

std::optional<PurchaseOrderModel> PurchaseOrderModel::fromJson(const QJsonObject &row, QString *error)
{
    PurchaseOrderModel item;
    // Writes to the field only on success; on failure the reason is already in error.
    const auto text = [&](const char *key, QString &into, const QString &fallback = QString()) {
        const std::optional<QString> value = textKey(row, key, fallback, error);
        if (value)
            into = *value;
        return value.has_value();
    };
    // The chain stops at the first unsuitable key, so error names that one. An empty "status" is
    // still a text and does not become "BuyNow".
    if (!text("skuID", item.skuID) || !text("pack", item.pack) || !text("status", item.status, QStringLiteral("BuyNow"))
        || !text("supplierName", item.supplierNameInput) || !text("supplierID", item.supplierID)
        || !text("supplierGST", item.supplierGST) || !text("createdBy", item.createdBy)
        || !text("createdTime", item.createdTime) || !text("updatedBy", item.updatedBy)
        || !text("updatedTime", item.updatedTime))
        return std::nullopt;
    item.hsn = anyAsText(row, "hsn", QString());
    item.gst = anyAsText(row, "gst", QString());
    item.medicineNameInput = anyAsText(row, "medicine_name", QString());
    item.buyingQuantityInput = anyAsText(row, "buyingQuantity", QStringLiteral("0"));
    item.currentQuantityInput = anyAsText(row, "currentQuantity", QStringLiteral("0"));
    item.effectivePurchasePrice = NumberText::toDouble(row.value(QLatin1String("effectivePurchasePrice"))).value_or(0.0);
    // A new item starts dirty, so the flag has to be cleared here or a row just read would count
    // as an unsent change.
    item.isFromServer = true;
    item.isDirty = false;
    return item;
}

void PurchaseOrderModel::setBuyingQuantityText(const QString &text)
{
    buyingQuantityInput = text;
    isDirty = true;
}

void PurchaseOrderModel::setSupplierNameText(const QString &text)
{
    supplierNameInput = text;
    isDirty = true;
}
