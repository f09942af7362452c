// What the purchase home shows, read from the store's stored purchases, its purchase list
// and its open purchase drafts.
#include "core/calculations/number_text.h"
#include "handlers.h"
#include "server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Shared cap of five for the recent lines and the supplier ranking; both loops stop once their
// output holds this many entries.
constexpr int kTopCount = 5;

// A missing or unreadable amount counts as 0, and so does an infinite or NaN one. Without the
// second check a single such value would spoil a supplier's whole total and the sort that follows.
double figureOf(const QJsonValue &value)
{
    const double x = NumberText::toDouble(value).value_or(0.0);
    return std::isfinite(x) ? x : 0.0;
}

// Rounds to two decimals, halves away from zero: 12.346 becomes 1234.6, then 1235, then 12.35.
double r2(double x)
{
    return std::round(x * 100.0) / 100.0;
}

// The store's purchases that are not deleted, newest stored first.
QList<QJsonObject> livePurchases(ApiRequest &request)
{
    QList<QJsonObject> purchases;
    for (const StoredDocument &purchase : request.db().listByStore(Kind::Purchases, request.requireStore())) {
        QJsonObject doc = purchase.doc;
        if (doc.value(QLatin1String("purchaseStatus")).toString() == QLatin1String("deleted"))
            continue;
        // The record's ID goes into the copied document because callers get the JSON alone, and
        // the sort below uses it to break ties.
        doc.insert(QStringLiteral("purchaseID"), purchase.id);
        purchases.append(doc);
    }
    // Purchases without "createdAt" are placed by their invoice date. The stamps compare as text,
    // so a bare "2025-03-01" is less than "2025-03-01T09:00:00Z" and is listed after that day's
    // timed purchases.
    const auto stamp = [](const QJsonObject &p) {
        const QString created = p.value(QLatin1String("createdAt")).toString();
        return created.isEmpty() ? p.value(QLatin1String("invoiceDate")).toString() : created;
    };
    std::stable_sort(purchases.begin(), purchases.end(), [&](const QJsonObject &a, const QJsonObject &b) {
        const QString sa = stamp(a);
        const QString sb = stamp(b);
        if (sa != sb)
            return sa > sb;
        // Equal stamps are ordered by ID, greatest first, so the answer does not depend on the
        // order in which the database lists the records.
        return a.value(QLatin1String("purchaseID")).toString() > b.value(QLatin1String("purchaseID")).toString();
    });
    return purchases;
}

// The last five lines bought, newest purchase first: "skuID", "skuName", "quantity" (paid
// packs), "freeQuantity", the supplier, invoice and purchase.
ApiReply getRecentPurchases(ApiRequest &request)
{
    QJsonArray recent;
    for (const QJsonObject &purchase : livePurchases(request)) {
        for (const QJsonValue &value : purchase.value(QLatin1String("purchaseInventory")).toArray()) {
            // This break leaves the line loop alone; the same test after it ends the purchase
            // loop. With purchases of three and four lines, the answer holds the first three and
            // then two of the second.
            if (recent.size() >= kTopCount)
                break;
            const QJsonObject line = value.toObject();
            recent.append(QJsonObject{
                {QStringLiteral("skuID"), NumberText::textOf(line.value(QLatin1String("skuID")))},
                {QStringLiteral("skuName"), NumberText::textOf(line.value(QLatin1String("skuName")))},
                {QStringLiteral("quantity"), figureOf(line.value(QLatin1String("purchasedQuantity")))},
                {QStringLiteral("freeQuantity"), figureOf(line.value(QLatin1String("freeQuantity")))},
                {QStringLiteral("supplierID"), purchase.value(QLatin1String("supplierID"))},
                {QStringLiteral("supplierName"), purchase.value(QLatin1String("supplierName"))},
                {QStringLiteral("invoiceNo"), purchase.value(QLatin1String("invoiceNo"))},
                {QStringLiteral("invoiceDate"), purchase.value(QLatin1String("invoiceDate"))},
                {QStringLiteral("purchaseID"), purchase.value(QLatin1String("purchaseID"))}});
        }
        if (recent.size() >= kTopCount)
            break;
    }
    return ApiReply::json(recent);
}

struct SupplierTotal {
    QString supplierID;
    QString supplierName;
    double value = 0;
    int purchases = 0;
};

// Each supplier's total of the purchases the filter takes, largest first (ties by name),
// the first five.
QJsonArray topSuppliers(ApiRequest &request, bool (*counts)(const QJsonObject &), const QString &valueKey)
{
    // Keyed by supplier ID, not name, so a renamed supplier stays one entry. Purchases without an
    // ID share the empty key and are ranked together as one.
    QHash<QString, SupplierTotal> totals;
    for (const QJsonObject &purchase : livePurchases(request)) {
        if (!counts(purchase))
            continue;
        const QString supplierID = purchase.value(QLatin1String("supplierID")).toString();
        SupplierTotal &total = totals[supplierID];
        total.supplierID = supplierID;
        // Purchases arrive newest first, so the first name that is not empty is the most recent
        // one, and older spellings do not replace it.
        if (total.supplierName.isEmpty())
            total.supplierName = purchase.value(QLatin1String("supplierName")).toString();
        total.value += figureOf(purchase.value(QLatin1String("invoiceAmount")));
        ++total.purchases;
    }
    QList<SupplierTotal> ranked = totals.values();
    // Compares rounded totals, so sums that are shown alike count as a tie: 100.001 and 100.004
    // are both 100.00 and go by name. Comparing the raw sums would let invisible fractions decide
    // the order.
    std::sort(ranked.begin(), ranked.end(), [](const SupplierTotal &a, const SupplierTotal &b) {
        if (r2(a.value) != r2(b.value))
            return r2(a.value) > r2(b.value);
        return a.supplierName < b.supplierName;
    });
    QJsonArray out;
    for (const SupplierTotal &total : ranked) {
        // The list is sorted from the largest down, so the first total that rounds to zero or less
        // ends it; nothing after it can be positive.
        if (out.size() >= kTopCount || r2(total.value) <= 0)
            break;
        out.append(QJsonObject{{QStringLiteral("supplierID"), total.supplierID},
                               {QStringLiteral("supplierName"), total.supplierName},
                               {valueKey, r2(total.value)},
                               {QStringLiteral("noOfPurchases"), total.purchases}});
    }
    return out;
}

// The five suppliers the store bought the most from, by invoice amount.
ApiReply getTopSuppliers(ApiRequest &request)
{
    // The filter takes each live purchase. It has to be a lambda without captures, since
    // topSuppliers expects a plain function pointer.
    return ApiReply::json(topSuppliers(request, [](const QJsonObject &) { return true; }, QStringLiteral("purchaseValue")));
}

} // namespace

void registerPurchaseHomeHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/getRecentPurchases/"), Methods::Get, Access::SessionAndStore, getRecentPurchases);
    server.addRoute(QStringLiteral("/getTopSuppliers/"), Methods::Get, Access::SessionAndStore, getTopSuppliers);
}
