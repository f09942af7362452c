// Orders of the online ordering platform: the top bar's notifications and the store's order page.
#include "handlers.h"
#include "server.h"

#include <QDate>
#include <algorithm>

namespace {

const QString kAiUploadDraft = QStringLiteral("aiUpload");

bool isOpen(const QJsonObject &order)
{
    const QString status = order.value(QStringLiteral("status")).toString();
    return status != QLatin1String("delivered") && status != QLatin1String("cancelled");
}

// The store's orders, newest first (by the time they were placed, then by ID).
QList<StoredDocument> ordersNewestFirst(Database &db, const QString &storeID)
{
    QList<StoredDocument> orders = db.listByStore(Kind::OnlineOrders, storeID);
    std::sort(orders.begin(), orders.end(), [](const StoredDocument &a, const StoredDocument &b) {
        const QString at = a.doc.value(QStringLiteral("orderedAt")).toString();
        const QString bt = b.doc.value(QStringLiteral("orderedAt")).toString();
        return at != bt ? at > bt : a.id > b.id;
    });
    return orders;
}

// What the notification list shows of a draft the service made from an uploaded invoice; the
// purchase screen loads the whole draft by its ID.
QJsonObject draftSummary(const StoredDocument &draft)
{
    QJsonObject summary{{QStringLiteral("draftID"), draft.id}};
    for (const char *key : {"invoiceNo", "invoiceDate", "supplierID", "supplier_name", "draftType", "createdAt"})
        summary.insert(QLatin1String(key), draft.doc.value(QLatin1String(key)).toString());
    return summary;
}

// Open orders (neither delivered nor cancelled) counted by their "deliverBy" date against the
// service's local date: "count_delivery_in" those still due today or later, "count_delivery_by"
// those whose date has passed. "orderID" is the newest order of the store, whatever its status,
// so the app hears of each new order once.
ApiReply getBrivanaNotification(ApiRequest &request)
{
    Database &db = request.db();
    const QString storeID = request.requireStore();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    int dueIn = 0;
    int overdue = 0;
    const QList<StoredDocument> orders = ordersNewestFirst(db, storeID);
    for (const StoredDocument &order : orders) {
        if (!isOpen(order.doc))
            continue;
        if (order.doc.value(QStringLiteral("deliverBy")).toString() < today)
            ++overdue;
        else
            ++dueIn;
    }

    QList<StoredDocument> drafts = db.listByStore(Kind::Drafts, storeID);
    std::stable_sort(drafts.begin(), drafts.end(), [](const StoredDocument &a, const StoredDocument &b) {
        return a.doc.value(QStringLiteral("createdAt")).toString() < b.doc.value(QStringLiteral("createdAt")).toString();
    });
    QJsonArray uploaded;
    for (const StoredDocument &draft : std::as_const(drafts))
        if (draft.doc.value(QStringLiteral("draftType")).toString() == kAiUploadDraft)
            uploaded.append(draftSummary(draft));

    return ApiReply::json(QJsonObject{
        {QStringLiteral("count_delivery_in"), dueIn},
        {QStringLiteral("count_delivery_by"), overdue},
        {QStringLiteral("orderID"), orders.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(orders.first().id)},
        {QStringLiteral("purchase_drafts"), uploaded},
    });
}

ApiReply htmlPage(int status, const QString &title, const QString &body)
{
    ApiReply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>%1</title>"
                                "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
                                "th,td{border:1px solid #ccc;padding:4px 8px;text-align:left}</style></head>"
                                "<body><h1>%1</h1>\n%2</body></html>\n")
                     .arg(title.toHtmlEscaped(), body)
                     .toUtf8();
    return reply.withHeader("Cache-Control", "no-store");
}

QString cell(const QJsonValue &value)
{
    const QString text = value.isDouble() ? QString::number(value.toDouble(), 'f', 2) : value.toString();
    return QStringLiteral("<td>%1</td>").arg(text.toHtmlEscaped());
}

// The store's orders with customer names and amounts: only for a signed-in user of that store
// (the session is checked before this runs). The page leaves out the customers' phone numbers
// and addresses.
ApiReply filterOrders(ApiRequest &request)
{
    const QString isProd = request.queryValue(QStringLiteral("isProd")).trimmed();
    const QString storeID = request.queryValue(QStringLiteral("storeID")).trimmed();
    if (isProd != QLatin1String("true") && isProd != QLatin1String("false"))
        return htmlPage(400, QStringLiteral("Online orders"), QStringLiteral("<p>\"isProd\" must be true or false.</p>\n"));
    Database &db = request.db();
    // A store of someone else is as unknown as one that does not exist.
    const bool ours = !storeID.isEmpty() && db.userHasStore(request.requireSession().userID, storeID);
    const auto store = ours ? db.get(Kind::Stores, storeID) : std::nullopt;
    if (!store)
        return htmlPage(404, QStringLiteral("Online orders"), QStringLiteral("<p>No such store.</p>\n"));

    const QString storeName = store->doc.value(QStringLiteral("storeName")).toString();
    QString body = QStringLiteral("<p>Store %1 (%2), %3 environment</p>\n")
                       .arg(storeName.toHtmlEscaped(), storeID.toHtmlEscaped(),
                            isProd == QLatin1String("true") ? QStringLiteral("production") : QStringLiteral("test"));
    const QList<StoredDocument> orders = ordersNewestFirst(db, storeID);
    if (orders.isEmpty()) {
        body += QStringLiteral("<p>No online orders.</p>\n");
    } else {
        body += QStringLiteral("<table>\n<tr><th>Order</th><th>Customer</th><th>Ordered at</th><th>Deliver by</th>"
                               "<th>Status</th><th>Items</th><th>Amount</th></tr>\n");
        for (const StoredDocument &order : orders) {
            const QJsonObject &o = order.doc;
            body += QStringLiteral("<tr>") + cell(order.id) + cell(o.value(QStringLiteral("customerName")))
                    + cell(o.value(QStringLiteral("orderedAt"))) + cell(o.value(QStringLiteral("deliverBy")))
                    + cell(o.value(QStringLiteral("status")))
                    + cell(QString::number(o.value(QStringLiteral("itemCount")).toInt()))
                    + cell(o.value(QStringLiteral("totalAmount"))) + QStringLiteral("</tr>\n");
        }
        body += QStringLiteral("</table>\n");
    }
    return htmlPage(200, QStringLiteral("Online orders"), body);
}

} // namespace

void registerOrderHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/getBrivanaNotification/"), Methods::Get, Access::SessionAndStore,
                    getBrivanaNotification);
    // The store comes in the query, as the page's link names it; the handler checks it is the user's.
    server.addRoute(QStringLiteral("/filter_orders/"), Methods::Get, Access::Session, filterOrders);
}
