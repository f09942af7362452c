// The reports' configurations, and the rows of the reports whose configuration names a path
// of its own (the purchase list).
#include "core/calculations/number_text.h"
#include "handlers.h"
#include "server.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// {"result": the report's stored definition}; 404 for a name that is none.
ApiReply getReportConfig(ApiRequest &request)
{
    const QString name = request.queryValue(QStringLiteral("reportName")).trimmed();
    if (name.isEmpty())
        throw BadRequest(QStringLiteral("The query value \"reportName\" is missing."));
    const std::optional<StoredDocument> definition = request.db().get(Kind::ReportDefinitions, name);
    if (!definition)
        throw NotFound(QStringLiteral("No report named \"%1\".").arg(name));
    return ApiReply::json(QJsonObject{{QStringLiteral("result"), definition->doc}});
}

// The store's purchase list as report rows, a bare list: the stored entry with the names the
// report's columns read.
ApiReply getPurchaseListReport(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonArray rows;
    for (const StoredDocument &entry : request.db().listByStore(Kind::Drafts, storeID)) {
        if (entry.kind != QLatin1String("purchaseList"))
            continue;
        QJsonObject row = entry.doc;
        row.insert(QStringLiteral("skuName"), entry.doc.value(QLatin1String("medicine_name")));
        row.insert(QStringLiteral("quantity"),
                   NumberText::textOf(entry.doc.value(QLatin1String("buyingQuantity"))));
        rows.append(row);
    }
    return ApiReply::json(rows);
}

} // namespace

void registerReportHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/getReportConfig/"), Methods::GetOrPost, Access::SessionAndStore, getReportConfig);
    server.addRoute(QStringLiteral("/getPurchaseListReport/"), Methods::Get, Access::SessionAndStore,
                    getPurchaseListReport);
}
