// The child process of bench_file_readers: reads one supplier file with our
// readers and exits, built from the readers' sources with Qt Core alone, as a
// small import tool would be, so its start-up is that of such a tool and not
// of the whole desktop program. It is built twice: with both readers, and with
// the CSV reader alone (BRIVANA_CSV_ONLY), which links no archive library.
//
//   bench_file_readers_child csv|xlsx FILE [--rows] [--dump OUT]
//   bench_file_readers_csv_child csv FILE [--rows] [--dump OUT]
//
// Without --rows the reader's own table is read; with it, the rows as callers
// get them, and every cell of every row is taken as a value, as an import
// does. It prints the number of rows; --dump writes them, one JSON list of
// texts a line.
#include "core/files/csv_row_reader.h"
#include "core/files/file_table.h"
#include "core/files/large_pages.h"
#if !BRIVANA_CSV_ONLY
#include "core/files/xlsx_row_reader.h"
#endif

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStringList>
#include <cstdio>
#include <memory>

namespace {

QString cellText(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::LongLong:
        return QString::number(cell.toLongLong());
    case QMetaType::Double:
        return QString::number(cell.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return cell.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return cell.toString();
    }
}

void dumpRow(QFile &out, const FileRow &row)
{
    QJsonArray cells;
    for (const QVariant &cell : row)
        cells.append(cellText(cell));
    out.write(QJsonDocument(cells).toJson(QJsonDocument::Compact));
    out.write("\n");
}

FileRows readRows(bool xlsx, QByteArray bytes, const QString &name)
{
#if !BRIVANA_CSV_ONLY
    if (xlsx)
        return XlsxRowReader::read(bytes, name);
#endif
    Q_UNUSED(xlsx);
    Q_UNUSED(name);
    return CsvRowReader::read(std::move(bytes));
}

FileTable readTable(bool xlsx, QByteArray bytes, const QString &name)
{
#if !BRIVANA_CSV_ONLY
    if (xlsx)
        return XlsxRowReader::readTable(std::move(bytes), name);
#endif
    Q_UNUSED(xlsx);
    Q_UNUSED(name);
    return CsvRowReader::readTable(std::move(bytes));
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const bool xlsx = args.value(0) == QLatin1String("xlsx");
#if BRIVANA_CSV_ONLY
    if (xlsx) {
        std::fprintf(stderr, "this build reads CSV alone\n");
        return 2;
    }
#endif
    const bool asRows = args.contains(QStringLiteral("--rows"));
    const qsizetype dumpAt = args.indexOf(QStringLiteral("--dump"));
    QFile file(args.value(1));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.value(1)));
        return 2;
    }
    QByteArray bytes = LargePages::readAll(file);
    std::unique_ptr<QFile> dump;
    if (dumpAt >= 0) {
        dump = std::make_unique<QFile>(args.value(dumpAt + 1));
        if (!dump->open(QIODevice::WriteOnly))
            return 2;
    }
    const QString name = QStringLiteral("invoice.xlsx");
    qsizetype count = 0;
    try {
        if (asRows) {
            const FileRows rows = readRows(xlsx, std::move(bytes), name);
            count = rows.size();
            // Each cell's value, so the rows are made whether dumped or not.
            qsizetype characters = 0;
            for (const FileRow &row : rows) {
                for (const QVariant &cell : row)
                    characters += cell.typeId() == QMetaType::QString ? cell.toString().size() : 1;
                if (dump)
                    dumpRow(*dump, row);
            }
            if (characters < count)
                std::fprintf(stderr, "fewer characters than rows\n");
        } else {
            const FileTable table = readTable(xlsx, std::move(bytes), name);
            count = table.rowCount();
            if (dump)
                for (qsizetype r = 0; r < table.rowCount(); ++r)
                    dumpRow(*dump, table.row(r));
        }
    } catch (const FileRowsError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(count));
    return 0;
}
