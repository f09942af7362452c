// Keyboard shortcuts: the named templates of key bindings a store's counter uses.
#include "handlers.h"
#include "server.h"

namespace {

// The reply's members, in the order the app reads and writes them.
const char *const kTemplateMembers[] = {"templateName", "displayName", "description", "isActive", "shortcuts"};

// The stored template named by the query, or {} for an unknown name. The app lists modules
// in the template's own order, which a QJsonObject would sort away: the reply is written
// from the stored text, whose member order SQLite's JSON functions keep.
ApiReply getShortcutsByName(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString askedStore = request.queryValue(QStringLiteral("storeID"));
    if (!askedStore.isEmpty() && askedStore != storeID
        && !request.db().userHasStore(request.requireSession().userID, askedStore))
        throw Forbidden(QStringLiteral("This store is not linked to your account. Please log in again."));
    const QString name = request.queryValue(QStringLiteral("templateName"));
    QStringList columns;
    for (const char *member : kTemplateMembers)
        columns << QStringLiteral("doc -> '$.%1' AS %1").arg(QLatin1String(member));
    const QList<QVariantMap> rows =
        request.db().select(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                                .arg(columns.join(QStringLiteral(", ")),
                                     QString::fromLatin1(tableName(Kind::ShortcutTemplates))),
                            {name});
    if (rows.isEmpty())
        return ApiReply::json(QJsonObject{});
    QByteArray body = "{";
    for (const char *member : kTemplateMembers) {
        const QVariant value = rows.first().value(QLatin1String(member));
        if (value.isNull())
            continue; // not in the stored record
        if (body.size() > 1)
            body += ',';
        body += '"' + QByteArray(member) + "\":" + value.toString().toUtf8();
    }
    ApiReply reply;
    reply.body = body + '}';
    return reply;
}

} // namespace

void registerShortcutHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/getShortcutsByName/"), Methods::Get, Access::SessionAndStore, getShortcutsByName);
}
