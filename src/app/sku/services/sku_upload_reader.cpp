/*
 * Turns an .xlsx file into Sku rows by a user's column format. extractData checks the file name,
 * the first row and the column letters before it reads anything, so a bad format costs no file
 * access. loadRowsForExcel then delivers the raw rows, and buildRows composes the Sku list on the
 * thread pool. planOf translates the letters into 0-based column numbers once, and buildRows works
 * from that plan for each row.
 */
#include "sku/services/sku_upload_reader.h"

#include "core/calculations/excel_column.h"
#include "core/files/file_rows.h"
#include "core/logging/logger.h"
#include "core/storage/worker_result.h"
#include "core/utils/reusable_methods.h"
#include "sku/models/sku_constants.h"

#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QThreadPool>
#include <array>
#include <exception>
#include <limits>

Q_LOGGING_CATEGORY(lcSkuUploadReader, "brivana.sku.upload.reader")

const QString SkuUploadReader::kUnreadableFile =
    QStringLiteral("The file could not be read. Please check the file and its format.");
const QString SkuUploadReader::kNotXlsx = QStringLiteral("Only excel file with .xlsx extension is supported");
const QString SkuUploadReader::kNoCurrentFormat =
    QStringLiteral("No data upload format is chosen. Please select or define a format first.");
const QString SkuUploadReader::kFirstRowBelowOne =
    QStringLiteral("The row no. of beginning data should be 1 or more.");
const QString SkuUploadReader::kBadColumnLetters =
    QStringLiteral("Column labels of the format should be letters A to Z only.");

namespace {

// Lies outside the 0-based columns, so the one test "column >= 0" in buildRows leaves an unread
// value empty.
constexpr int kNotRead = -1;
constexpr int kSkipFlagColumn = 12; // column M of the migration's export

// Where each value, the source name and the skip flag are read; kNotRead when not.
struct ColumnPlan {
    std::array<int, Sku::kFieldCount> fields{};
    int sourceName = kNotRead;
    int skipFlag = kNotRead;
};

// The column of a letter field: kNotRead for an empty text, nothing for one that is no letters.
std::optional<int> columnOf(const QString &letters)
{
    const QString text = letters.trimmed();
    if (text.isEmpty())
        return kNotRead;
    return excelColumnIndex(text);
}

// The plan is indexed by the enum value, so the order of the list below does not matter. One bad
// column text rejects the whole format, while an empty one just leaves that column unread.
std::optional<ColumnPlan> planOf(const SkuProfile1 &format, bool isMigration)
{
    ColumnPlan plan;
    const std::array<std::pair<Sku::Field, const QString *>, Sku::kFieldCount> letters{{
        {Sku::Field::company, &format.company},
        {Sku::Field::product, &format.product},
        {Sku::Field::variant, &format.variant},
        {Sku::Field::strength, &format.strength},
        {Sku::Field::pack, &format.pack},
        {Sku::Field::salt, &format.salt},
        {Sku::Field::tradeStatus, &format.tradeStatus},
        {Sku::Field::package, &format.package},
        {Sku::Field::hsn, &format.hsn},
        {Sku::Field::GST, &format.GST},
    }};
    for (const auto &[field, text] : letters) {
        const std::optional<int> column = columnOf(*text);
        if (!column)
            return std::nullopt;
        plan.fields[static_cast<int>(field)] = *column;
    }
    // The name is composed, never read, but a bad letter there is still a bad format.
    const std::optional<int> sourceName = columnOf(format.sourceMedicineName);
    if (!sourceName || !columnOf(format.skuName))
        return std::nullopt;
    plan.sourceName = *sourceName;
    plan.skipFlag = isMigration ? kSkipFlagColumn : kNotRead;
    return plan;
}

QList<Sku> buildRows(const FileRows &rows, int firstRow, const ColumnPlan &plan)
{
    QList<Sku> skus;
    // firstRow can lie far past the end, as firstDataRow caps at the largest int; the difference
    // would then be negative. Such a start gives an empty list.
    if (firstRow < rows.size())
        skus.reserve(rows.size() - firstRow);
    for (qsizetype i = firstRow; i < rows.size(); ++i) {
        const FileRow row = rows.at(i);
        // A cell past the row's last one is empty: the file leaves trailing empty cells out.
        const auto cell = [&row](int column) {
            return column >= 0 && column < row.size() ? SkuUploadReader::cellText(row.at(column)) : QString();
        };
        std::array<QString, Sku::kFieldCount> values;
        for (int f = 0; f < Sku::kFieldCount; ++f)
            values[f] = cell(plan.fields[f]);
        // References into values: both texts must be normalised before the constructor call below
        // moves the strings out.
        QString &gst = values[static_cast<int>(Sku::Field::GST)];
        QString &trade = values[static_cast<int>(Sku::Field::tradeStatus)];
        gst = SkuUploadReader::normaliseGst(gst);
        trade = SkuUploadReader::normaliseTradeStatus(trade);
        QString skip = QStringLiteral("false");
        // A blank or absent flag cell counts as "false". The lower case matters because cellText
        // writes a boolean cell as "TRUE", which becomes "true" here.
        if (plan.skipFlag != kNotRead && plan.skipFlag < row.size() && !cell(plan.skipFlag).isEmpty())
            skip = cell(plan.skipFlag).toLower();
        qCDebug(lcSkuUploadReader) << "Gst value is" << gst << "trade value is" << trade;
        // The values go in by position, so the numeric order of Sku::Field has to match the order
        // of these parameters.
        Sku sku(std::move(values[0]), std::move(values[1]), std::move(values[2]), std::move(values[3]),
                std::move(values[4]), std::move(values[5]), std::move(values[6]), std::move(values[7]),
                std::move(values[8]), std::move(values[9]), cell(plan.sourceName), std::move(skip));
        sku.assignSku();
        skus.append(std::move(sku));
    }
    return skus;
}

} // namespace

std::optional<int> SkuUploadReader::firstDataRow(const QString &rowStartIndex)
{
    constexpr int kWhenNotANumber = 2;
    bool ok = false;
    // "1" gives 0 and "3" gives 2; "2.5" does not parse as a whole number and takes the default.
    const qlonglong number = rowStartIndex.trimmed().toLongLong(&ok);
    if (!ok)
        return kWhenNotANumber;
    if (number < 1)
        return std::nullopt;
    // Caps the index instead of letting the cast below change its value; a file shorter than that
    // simply yields no rows.
    if (number - 1 > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(number - 1);
}

// The order counts: "null" is replaced first, then a missing "%" is added, then the result is
// looked up. "12" becomes "12%" and stays if gstList has it. Nothing is trimmed, so a stray blank
// makes a different text.
QString SkuUploadReader::normaliseGst(QString gst)
{
    if (gst == QLatin1String("null"))
        gst = QStringLiteral("5%");
    if (!gst.endsWith(QLatin1Char('%')))
        gst += QLatin1Char('%');
    return SkuConstants::gstList().contains(gst) ? gst : QString();
}

QString SkuUploadReader::normaliseTradeStatus(QString tradeStatus)
{
    return SkuConstants::tradeList().contains(tradeStatus) ? tradeStatus : QString();
}

QString SkuUploadReader::cellText(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::QString:
        return cell.toString();
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(cell.toLongLong());
    case QMetaType::Double:
        // The shortest form that reads back as the same number: 12.0 gives "12", so a whole rate
        // stored as a double can still match a list entry once normaliseGst has added the "%".
        return QString::number(cell.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return cell.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return cell.isValid() ? cell.toString() : QString();
    }
}

QCoro::Task<SkuReadResult> SkuUploadReader::extractData(QString file, SkuProfile1 format, bool isMigration)
{
    // Goes by the last suffix of the name, in either case: "list.XLSX" passes, "list.xls" does
    // not.
    if (QFileInfo(file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        co_return SkuReadResult{{}, kNotXlsx};
    const std::optional<int> firstRow = firstDataRow(format.rowStartIndex);
    if (!firstRow)
        co_return SkuReadResult{{}, kFirstRowBelowOne};
    const std::optional<ColumnPlan> plan = planOf(format, isMigration);
    if (!plan)
        co_return SkuReadResult{{}, kBadColumnLetters};

    FileRows rows;
    try {
        rows = co_await ReusableMethods::loadRowsForExcel(file);
    } catch (const std::exception &) {
        // loadRowsForExcel has logged the cause.
        co_return SkuReadResult{{}, kUnreadableFile};
    }
    try {
        // The task owns the rows and has its own copies of the first row and the plan, so the pool
        // thread refers to nothing in this coroutine's frame.
        QFuture<QList<Sku>> built = runOnPool<QList<Sku>>(
            QThreadPool::globalInstance(),
            [rows = std::move(rows), first = *firstRow, plan = *plan] { return buildRows(rows, first, plan); });
        QList<Sku> skus = co_await awaitFuture(std::move(built));
        Logger::writeLog(QStringLiteral("The exctraded data value ") + QString::number(skus.size()) +
                         QStringLiteral(" rows"));
        co_return SkuReadResult{std::move(skus), std::nullopt};
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in reading the upload rows: ") + QString::fromUtf8(e.what()));
    }
    co_return SkuReadResult{{}, kUnreadableFile};
}
