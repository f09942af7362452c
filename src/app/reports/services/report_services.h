#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDateTime;
class QWidget;

// The report calls the screens share, and the CSV export of a report into a folder the
// user picks. One object for the application (a root state), so only one export runs at a
// time whichever screen asks.
class ReportServices : public QObject {
    Q_OBJECT
public:
    explicit ReportServices(QObject *parent = nullptr);

    static ReportServices *instance();

    // An export is running.
    bool isReportExporting() const { return m_exporting; }

    // POST "getReportConfig/?reportName=<name>": the reply's "result" object; nothing when the
    // reply has none. A failed request or a body that is not JSON logs, shows "ERROR: Report
    // config fetch failed" and clears the running mark.
    QCoro::Task<std::optional<QJsonObject>> getReportConfig(QWidget *context, QString reportName);

    // Writes the report as CSV into a folder the user picks and opens the file. onStart runs
    // first and onEnd last, on every way out; a second export while one runs only calls both.
    QCoro::Task<void> excelExport(std::function<void()> onStart, std::function<void()> onEnd, QWidget *context,
                                  QString reportName, QString headingText = {}, QJsonArray jsonData = {},
                                  QJsonObject reportConfig = {});

    // The CSV columns of a configuration's "columnMap": a plain column's header and key, a
    // composite column's sub-fields line by line. False when there is no "columnMap" list.
    static bool columnsOf(const QJsonObject &config, QStringList *titles, QStringList *keys);
    // The report as CSV text: an optional heading line, the titles, one line per row and a
    // final empty line; empty without rows.
    static QString jsonToCsv(const QJsonArray &rows, const QStringList &headers, const QStringList &keys,
                             const QString &heading = {});
    // The text quoted, inner quotes doubled, when it holds a comma or a double quote.
    static QString escapeCsvField(const QString &text);
    // A cell's text: texts as they are, whole numbers as integers, other numbers in their
    // shortest form with a fraction digit, true/false, null as "null", objects and lists in
    // brace-and-bracket notation.
    static QString cellText(const QJsonValue &value);
    // "<display name, lower case, blanks as _>_<yyyy-MM-dd_HH-mm-ss>.csv", the name kept to a
    // plain part of a file name: no separator, no "..", at most kMaxNameLength characters.
    static QString exportFileName(const QString &displayName, const QDateTime &at);
    static constexpr int kMaxNameLength = 80;

private:
    void endExport(const std::function<void()> &onEnd);

    bool m_exporting = false;
};
