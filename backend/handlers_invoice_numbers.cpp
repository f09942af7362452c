// Invoice numbers: one counter per store and bill kind, advanced in one
// transaction, so a number is never handed out twice.
#include "handlers.h"
#include "server.h"

namespace {

// The store's code: its ID without separators. Bills are filed by number,
// so the code keeps two stores' numbers apart.
QString storeCode(const QString &storeID)
{
    QString code;
    for (const QChar c : storeID)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            code.append(c.toUpper());
    return code;
}

ApiReply getInvoiceNumber(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString type = request.queryValue(QStringLiteral("type"));
    if (!type.isEmpty() && type != QStringLiteral("return"))
        throw BadRequest(QStringLiteral("The field \"type\" is \"return\" or left out."));
    const bool isReturn = type == QStringLiteral("return");
    const QString kind = isReturn ? QStringLiteral("return") : QStringLiteral("sale");

    Database &db = request.db();
    if (!db.get(Kind::Stores, storeID))
        throw NotFound(QStringLiteral("Store not found"));

    qint64 number = 0;
    db.transaction([&] {
        db.exec(QStringLiteral("INSERT INTO invoice_counters (store_id, kind, last) VALUES (?, ?, 1) "
                               "ON CONFLICT (store_id, kind) DO UPDATE SET last = last + 1"),
                {storeID, kind});
        const QList<QVariantMap> rows = db.select(
            QStringLiteral("SELECT last FROM invoice_counters WHERE store_id = ? AND kind = ?"), {storeID, kind});
        if (rows.isEmpty())
            throw DbError("invoice counter not written");
        number = rows.first().value(QStringLiteral("last")).toLongLong();
    });

    const QString invoiceNumber = storeCode(storeID) + (isReturn ? QStringLiteral("-R") : QStringLiteral("-"))
                                  + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
    return ApiReply::json(QJsonObject{{QStringLiteral("invoice_number"), invoiceNumber}});
}

} // namespace

void registerInvoiceNumberHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/getInvoiceNumber/"), Methods::Get, Access::SessionAndStore, getInvoiceNumber);
}
