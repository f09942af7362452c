/*
 * Exports a report as a CSV file and fetches the configuration that describes its columns.
 * excelExport drives the whole path: it settles the configuration, takes rows from the service or
 * the caller, turns them into text with columnsOf and jsonToCsv, asks for a folder and writes the
 * file. m_exporting is the shared state, set once an export is accepted and cleared through
 * endExport. Requests and the folder dialog suspend the coroutine, so excelExport holds the page
 * and the services object by QPointer.
 */
#include "reports/services/report_services.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/json_body.h"
#include "core/platform/platform_services.h"
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"

#include <QDateTime>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>
#include <cmath>
#include <exception>
#include <utility>

namespace {

QString what(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

void logFetchError(const QString &reportName, const QString &error)
{
    Logger::writeLog(QStringLiteral("Error fetching [") + reportName + QStringLiteral("] report data from service: ")
                     + error);
}

// A JSON number that is whole and exact as a double is written as an integer.
bool isWholeNumber(double x)
{
    // Below 2 to the power 53 a double holds each whole number exactly, so cellText can cast to
    // qint64 without loss or overflow. 12.0 passes and is written as 12; 12.5 does not.
    return std::isfinite(x) && std::trunc(x) == x && std::fabs(x) < 9007199254740992.0;
}

} // namespace

ReportServices::ReportServices(QObject *parent) : QObject(parent) {}

ReportServices *ReportServices::instance()
{
    return SharedStates::get<ReportServices>();
}

QCoro::Task<std::optional<QJsonObject>> ReportServices::getReportConfig(QWidget *context, QString reportName)
{
    // Built with QUrlQuery: a name holding "&" or "#" cannot add or cut a value.
    QUrlQuery query;
    // addQueryItem expects text that is already percent-encoded, so the name is encoded first:
    // "A&B" goes out as "A%26B".
    query.addQueryItem(QStringLiteral("reportName"), QString::fromLatin1(QUrl::toPercentEncoding(reportName)));
    const QString uri = ApiConstants::URL() + QStringLiteral("getReportConfig/?") + query.toString(QUrl::FullyEncoded);
    // The object may be destroyed while the request is pending, so the error handler reaches the
    // member only through this guard.
    QPointer<ReportServices> self(this);
    try {
        const HttpResponse response = co_await CustomHttpClient::post(uri, QString(), context, false, false);
        QString error;
        const auto reply = decodeJsonBody(response, &error);
        if (!reply)
            throw std::runtime_error(error.toStdString());
        const QJsonValue result = reply->toObject().value(QLatin1String("result"));
        // A readable reply without a result object is not treated as a failure: the caller gets
        // nothing, and no log or message comes from here.
        if (!result.isObject())
            co_return std::nullopt;
        co_return result.toObject();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in getReportConfig: ") + what(error));
        showWarningFlashBar(context, QStringLiteral("ERROR: Report config fetch failed"));
        if (self)
            self->m_exporting = false;
    }
    co_return std::nullopt;
}

// Clears the mark before calling back, so an onEnd that starts the next export is not turned away
// as a second one.
void ReportServices::endExport(const std::function<void()> &onEnd)
{
    m_exporting = false;
    if (onEnd)
        onEnd();
}

// The callbacks, texts and JSON are taken by value so that they live in the coroutine's frame
// across suspensions. After the first co_await no member is touched except through self, and the
// helpers called later are static or free functions. An export therefore carries on even if the
// services object has gone; keep new code here to the same rule.
QCoro::Task<void> ReportServices::excelExport(std::function<void()> onStart, std::function<void()> onEnd,
                                              QWidget *context, QString reportName, QString headingText,
                                              QJsonArray jsonData, QJsonObject reportConfig)
{
    QPointer<QWidget> page(context);
    QPointer<ReportServices> self(this);
    if (onStart)
        onStart();
    // No co_await stands between this test and the set below, so two calls on the same thread
    // cannot both pass. The refused call runs its own onEnd but leaves m_exporting alone, since
    // the mark belongs to the export still running.
    if (m_exporting) {
        if (onEnd)
            onEnd();
        co_return;
    }
    m_exporting = true;
    // Every way out below ends here; the services object may have gone with the session.
    const auto finish = [&] {
        if (self)
            self->endExport(onEnd);
        else if (onEnd)
            onEnd();
    };

    QJsonObject config = reportConfig;
    // A configuration passed in is used as it stands when it has a columnMap array; otherwise the
    // fetched one replaces it whole, and the two are not merged.
    if (!config.value(QLatin1String("columnMap")).isArray()) {
        const std::optional<QJsonObject> fetched = co_await getReportConfig(page, reportName);
        if (!fetched || !fetched->value(QLatin1String("columnMap")).isArray()) {
            logFetchError(reportName, QStringLiteral("no report configuration with a column map"));
            showWarningFlashBar(page, QStringLiteral("ERROR: Report config fetch failed"));
            finish();
            co_return;
        }
        config = *fetched;
    }
    QStringList titles;
    QStringList keys;
    // The result can be ignored: on both ways here columnMap has already been checked to be an
    // array.
    columnsOf(config, &titles, &keys);
    Logger::writeLog(QStringLiteral("Downloading ") + reportName + QStringLiteral(" report"));

    QJsonArray rows;
    // A missing flag reads as false, so such a report needs its rows in jsonData.
    if (config.value(QLatin1String("fetchFromService")).toBool()) {
        try {
            const auto response = co_await CustomHttpClient::get(
                ApiConstants::URL() + config.value(QLatin1String("servicePath")).toString(), page, false, false);
            if (!response)
                throw std::runtime_error("no reply");
            QString error;
            const auto reply = decodeJsonBody(*response, &error);
            if (!reply)
                throw std::runtime_error(error.toStdString());
            if (!reply->isArray())
                throw std::runtime_error("the reply is not a list of rows");
            rows = reply->toArray();
        } catch (const std::exception &error) {
            logFetchError(reportName, what(error));
            showWarningFlashBar(page, QStringLiteral("ERROR: Failed to fetch report data"));
            finish();
            co_return;
        }
    } else {
        rows = jsonData;
        if (rows.isEmpty()) {
            Logger::writeLog(QStringLiteral("jsonData not provided for fetchFromService=false report"));
            showWarningFlashBar(page, QStringLiteral("ERROR: Failed to export report. Please try again after a while."));
            finish();
            co_return;
        }
    }
    const QByteArray bytes = jsonToCsv(rows, titles, keys, headingText).toUtf8();

    FileDialogService *dialogs = PlatformServices::fileDialogs();
    QString folder;
    if (dialogs && page)
        folder = co_await dialogs->pickFolder(page, QStringLiteral("Choose a folder for the report"));
    // Also reached when there is no dialog service or the page closed during a request: the dialog
    // is then skipped and folder stays empty.
    if (folder.isEmpty()) {
        Logger::writeLog(QStringLiteral("save path not provided"));
        showWarningFlashBar(page, QStringLiteral("ERROR: Failed to export report as file save location not given"));
        finish();
        co_return;
    }

    const QString displayName = config.value(QLatin1String("displayName")).toString();
    const QString path = folder + QLatin1Char('/') + exportFileName(displayName, CalculationClock::now());
    Logger::writeLog(QStringLiteral("Report file: ") + path);
    // Written whole or not at all: a file of the same name (an export of the same second) is
    // replaced only once the new one is complete.
    QSaveFile file(path);
    // The chain stops at the first failure, so commit runs only after all bytes went in; without a
    // commit QSaveFile discards what was written when it is destroyed. The sizes compared are
    // UTF-8 bytes, not characters.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written) {
        Logger::writeLog(QStringLiteral("unable to write to file: ") + file.errorString());
        showWarningFlashBar(page, QStringLiteral("ERROR: Unable to write report file at given location: ") + folder);
        finish();
        co_return;
    }
    // The report is already saved here, so failing to open it is only logged and the success
    // message still appears.
    UrlLauncher *urls = PlatformServices::urls();
    if (!urls)
        Logger::writeLog(QStringLiteral("unable auto open file: no way to open files"));
    else if (!urls->openUrl(QUrl::fromLocalFile(path)))
        Logger::writeLog(QStringLiteral("unable auto open file: no program opened ") + path);
    showSuccessFlashBar(page, displayName + QStringLiteral(" exported to ") + path);
    finish();
}

// Appends titles and keys in pairs, so equal indexes in the two lists describe the same CSV
// column, as jsonToCsv needs. A composite entry whose sub-fields are laid out as [[a, b], [c]]
// adds three columns in the order a, b, c, and its own header is not used. The lists are not
// cleared first.
bool ReportServices::columnsOf(const QJsonObject &config, QStringList *titles, QStringList *keys)
{
    const QJsonValue map = config.value(QLatin1String("columnMap"));
    if (!map.isArray())
        return false;
    for (const QJsonValue &entry : map.toArray()) {
        const QJsonObject column = entry.toObject();
        const QJsonValue key = column.value(QLatin1String("serviceResponseKey"));
        if (key.isArray()) {
            for (const QJsonValue &line : key.toArray())
                for (const QJsonValue &field : line.toArray()) {
                    const QJsonObject sub = field.toObject();
                    titles->append(sub.value(QLatin1String("tooltipText")).toString());
                    keys->append(sub.value(QLatin1String("serviceResponseKey")).toString());
                }
            continue;
        }
        titles->append(column.value(QLatin1String("header")).toString());
        keys->append(key.toString());
    }
    return true;
}

QString ReportServices::escapeCsvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones are added, or the outer ones would be doubled
    // too: 5" pipe becomes "5"" pipe".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Calls itself for nested values, so the list [1, "a", null] gives the text [1, a, null]. Nothing
// is quoted at this level; jsonToCsv passes the finished text to escapeCsvField, which deals with
// the commas between items. A key the row lacks arrives as Undefined and reads "null" too.
QString ReportServices::cellText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double x = value.toDouble();
        return isWholeNumber(x) ? QString::number(qint64(x)) : NumberText::shortestWithFraction(x);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue &item : value.toArray())
            items << cellText(item);
        return QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    case QJsonValue::Object: {
        QStringList members;
        // QJsonObject keeps its members sorted by key, so the text does not follow their order in
        // the reply.
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            members << it.key() + QLatin1String(": ") + cellText(it.value());
        return QLatin1Char('{') + members.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

QString ReportServices::jsonToCsv(const QJsonArray &rows, const QStringList &headers, const QStringList &keys,
                                  const QString &heading)
{
    if (rows.isEmpty())
        return {};
    QString text;
    if (!heading.isEmpty() && heading != QLatin1String(" "))
        text += heading + QLatin1Char('\n');
    QStringList titles;
    for (const QString &header : headers) {
        // Escaping runs before the commas are removed, so the header Qty, Total first gains quotes
        // and ends as "Qty Total", quotes included.
        QString title = escapeCsvField(header);
        title.remove(QLatin1Char(','));
        title.replace(QLatin1Char('\n'), QLatin1Char(' '));
        titles << title;
    }
    text += titles.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const QJsonValue &entry : rows) {
        QStringList cells;
        if (!entry.isObject()) {
            // A row that cannot be read by key: empty cells.
            for (qsizetype i = 0; i < keys.size(); ++i)
                cells << QString();
        } else {
            const QJsonObject row = entry.toObject();
            for (const QString &key : keys) {
                QString cell = escapeCsvField(cellText(row.value(key)));
                // escapeCsvField does not quote for a line break, so each one becomes a blank
                // here; otherwise a two-line address would split its row.
                cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
                cells << cell;
            }
        }
        text += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text + QLatin1Char('\n');
}

// Cleans the name first and adds the time last, so the limit applies to the name alone: 80
// characters plus 24 for the time and extension make 104 at most. "GST Report: 04/25" becomes
// "gst_report__04_25" before the time is added.
QString ReportServices::exportFileName(const QString &displayName, const QDateTime &at)
{
    QString name = displayName.toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    // The name comes from the service: it must stay a plain part of a file name in the folder
    // the user chose, on every system the app runs on.
    static const QString kForbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : name)
        if (kForbidden.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    // One pass can leave a new pair behind: "..." becomes "..", and only the second round brings
    // it to a single dot.
    while (name.contains(QLatin1String("..")))
        name.replace(QLatin1String(".."), QLatin1String("."));
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name.truncate(kMaxNameLength);
    // Reached for an empty display name and for one made only of dots.
    if (name.isEmpty())
        name = QStringLiteral("report");
    return name + QLatin1Char('_') + at.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".csv");
}
