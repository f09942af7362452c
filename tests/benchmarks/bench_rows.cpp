// Reading a 100,000 × 12 purchase invoice into memory: our CSV reader (UTF-8 and
// Windows-1252) and XLSX reader beside Debian's xlsx2csv, openpyxl in read-only
// mode and Python's csv module, in one run. The Python readers are timed inside
// their own process, load only, without interpreter start-up or imports.
#include "core/files/csv_row_reader.h"
#include "core/files/xlsx_row_reader.h"
#include "core/utils/reusable_methods.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <benchmark/benchmark.h>

#include "generated_invoice.h"

#include <cstdio>

namespace {

// Loads one generated invoice through several readers, times each, and then prints how the C++
// readers compare with the Python ones. Each benchmark takes its file from invoice(), which builds
// all three files on first use, and then loops in ours() or python(). Both hand the seconds and
// row count of a pass to record(), which feeds the library's manual clock and also adds up a mean
// per name in means(). main() reads that map after the benchmarks have run, so the names it
// compares must match the recorded names letter for letter.
constexpr int kRows = 100000;
const char *const kPython = "/usr/bin/python3"; // Debian's, where python3-openpyxl is installed

struct Invoice {
    QTemporaryDir dir;
    QString utf8Csv, cp1252Csv, xlsx;
};

// Ends the program when the file cannot be opened or takes fewer bytes than given, so no reader is
// timed on a cut-off invoice.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

const Invoice &invoice()
{
    // Built once, for whichever benchmark asks first. Each of them asks before its timing loop
    // starts, so generating the files is not part of a figure.
    static const std::unique_ptr<Invoice> inv = [] {
        auto out = std::make_unique<Invoice>();
        const QString csv = GeneratedInvoice::csv(kRows);
        if (!GeneratedInvoice::writeXlsx(out->dir.path() + QStringLiteral("/invoice.xlsx"), kRows))
            qFatal("cannot write the workbook");
        out->xlsx = out->dir.path() + QStringLiteral("/invoice.xlsx");
        out->utf8Csv = out->dir.path() + QStringLiteral("/invoice_utf8.csv");
        out->cp1252Csv = out->dir.path() + QStringLiteral("/invoice_1252.csv");
        writeFile(out->utf8Csv, csv.toUtf8());
        // Encoded from the same text as the UTF-8 file, so the two CSV files differ in encoding
        // only.
        writeFile(out->cp1252Csv, QTextCodec::codecForName("windows-1252")->fromUnicode(csv));
        return out;
    }();
    return *inv; // the folder goes when the program ends
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// Mean seconds per benchmark, for the comparison printed at the end.
QMap<QString, double> &means()
{
    static QMap<QString, double> m;
    return m;
}

// The count is checked against kRows so that a reader which loses or invents rows shows up as an
// error and not as a fast time.
void record(benchmark::State &state, const QString &name, double seconds, qsizetype rows)
{
    if (rows != kRows)
        state.SkipWithError("wrong row count");
    state.SetIterationTime(seconds);
    state.counters["rows"] = double(rows);
    // Each pass adds its share of the mean: ten passes of 0.2 s add 0.02 s each and end at 0.2 s.
    // This relies on the fixed Iterations() below. Without it the library may call a benchmark
    // several times with growing counts, and each call would add a further mean.
    means()[name] += seconds / double(state.max_iterations);
}

// headingRows: the CSV files start with a heading line, the workbook does not.
template <typename Read>
void ours(benchmark::State &state, const QString &name, qsizetype headingRows, Read read)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const FileRows rows = read();
        // Rows are made as they are asked for: every one is taken, as an import does.
        qsizetype cells = 0;
        for (const FileRow &row : rows)
            cells += row.size();
        // Read while rows is still alive, so freeing the rows is not counted.
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        // For a CSV file, 100,001 rows less the heading give the 100,000 that record() expects.
        record(state, name, seconds, rows.size() - headingRows);
        benchmark::DoNotOptimize(cells);
    }
}

void BM_OurCsvUtf8(benchmark::State &state)
{
    const QString path = invoice().utf8Csv;
    // readAll() runs inside the lambda, so reading the disk is timed here too; the Python scripts
    // likewise open the file after starting their clock.
    ours(state, QStringLiteral("CSV UTF-8"), 1, [&] { return CsvRowReader::read(readAll(path)); });
}

void BM_OurCsvWindows1252(benchmark::State &state)
{
    const QString path = invoice().cp1252Csv;
    ours(state, QStringLiteral("CSV Windows-1252"), 1, [&] { return CsvRowReader::read(readAll(path)); });
}

void BM_OurXlsx(benchmark::State &state)
{
    const QString path = invoice().xlsx;
    ours(state, QStringLiteral("XLSX"), 0, [&] { return XlsxRowReader::read(readAll(path), QStringLiteral("invoice.xlsx")); });
}

// The whole call the screens make: worker thread, progress and all.
void BM_LoadRowsForExcelXlsx(benchmark::State &state)
{
    const QString path = invoice().xlsx;
    // waitFor() runs an event loop until the coroutine ends, so it needs the application object
    // made in main().
    ours(state, QStringLiteral("XLSX via loadRowsForExcel"), 0,
         [&] { return QCoro::waitFor(ReusableMethods::loadRowsForExcel(path, [](int) {})); });
}

// Runs a Python snippet that loads the file once and prints "<seconds> <rows>".
void python(benchmark::State &state, const QString &name, const QString &script, const QString &path)
{
    for (auto _ : state) {
        QProcess process;
        process.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), script, path});
        // Waits up to ten minutes. When the script fails, its own error output becomes the
        // benchmark's message.
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError(process.readAllStandardError().constData());
            return;
        }
        const QList<QByteArray> out = process.readAllStandardOutput().trimmed().split(' ');
        // value() gives an empty array for a missing field, which reads as 0, so output of another
        // shape ends as a wrong row count.
        record(state, name, out.value(0).toDouble(), qsizetype(out.value(1).toLongLong()));
    }
}

// Put in front of each script, ahead of the point where its clock starts. With -c, sys.argv[1] is
// the path that python() passes after the script.
const QString kTimer = QStringLiteral("import sys, time\np = sys.argv[1]\n");

// Python's csv module over the file in the given encoding, every row in a list.
void pythonCsv(benchmark::State &state, const QString &name, const QString &encoding, const QString &path)
{
    // arg() binds before the plus, so it fills %1 in the second literal only. newline='' leaves
    // line endings to the csv module, which it needs for line breaks inside quoted cells.
    python(state, name,
           kTimer + QStringLiteral("import csv\nt = time.perf_counter()\n"
                                   "with open(p, encoding='%1', newline='') as f: rows = list(csv.reader(f))\n"
                                   "print(time.perf_counter() - t, len(rows) - 1)\n")
                        .arg(encoding),
           path);
}

void BM_PythonCsvUtf8(benchmark::State &state)
{
    pythonCsv(state, QStringLiteral("python csv UTF-8"), QStringLiteral("utf-8"), invoice().utf8Csv);
}

void BM_PythonCsvWindows1252(benchmark::State &state)
{
    pythonCsv(state, QStringLiteral("python csv Windows-1252"), QStringLiteral("cp1252"), invoice().cp1252Csv);
}

void BM_Openpyxl(benchmark::State &state)
{
    // Read-only mode parses rows as they are iterated, so the cell values are collected before the
    // clock is read.
    python(state, QStringLiteral("openpyxl read-only"),
           kTimer + QStringLiteral("import openpyxl\nt = time.perf_counter()\n"
                                   "wb = openpyxl.load_workbook(p, read_only=True)\n"
                                   "rows = [[c.value for c in r] for ws in wb.worksheets for r in ws.iter_rows()]\n"
                                   "print(time.perf_counter() - t, len(rows))\n"),
           invoice().xlsx);
}

void BM_Xlsx2csv(benchmark::State &state)
{
    // The script has no .py ending, hence the explicit source loader. sheetid=0 converts every
    // sheet, and the dashed line that heads a sheet is taken off the count: 100,001 line breaks
    // less 1 give 100,000 rows. That holds while no cell contains a line break or those dashes.
    python(state, QStringLiteral("xlsx2csv"),
           kTimer + QStringLiteral("import io, importlib.machinery\n"
                                   "x = importlib.machinery.SourceFileLoader('xlsx2csv', '/usr/bin/xlsx2csv').load_module()\n"
                                   "t = time.perf_counter()\n"
                                   "out = io.StringIO()\nx.Xlsx2csv(p).convert(out, sheetid=0)\n"
                                   "text = out.getvalue()\n"
                                   "print(time.perf_counter() - t, text.count('\\n') - text.count('-------- '))\n"),
           invoice().xlsx);
}

} // namespace

// With manual time the library reports the seconds given to SetIterationTime(), not the length of
// the loop body.
BENCHMARK(BM_OurCsvUtf8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OurCsvWindows1252)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OurXlsx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LoadRowsForExcelXlsx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PythonCsvUtf8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PythonCsvWindows1252)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Openpyxl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Xlsx2csv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const QMap<QString, double> &m = means();
    auto ratio = [&](const char *ours, const char *theirs, double target) {
        const QString a = QString::fromLatin1(ours), b = QString::fromLatin1(theirs);
        // A benchmark left out by a command-line filter has no mean, so its comparison is skipped;
        // the last test keeps the division below from a zero.
        if (!m.contains(a) || !m.contains(b) || m.value(a) <= 0)
            return;
        // With 0.2 s for ours and 3 s for theirs this is 15, which meets a target of 10. A missed
        // target is only printed and leaves the exit code at 0.
        const double times = m.value(b) / m.value(a);
        std::printf("%-28s %8.1f ms   %-24s %8.1f ms   %6.1fx faster (target %.0fx: %s)\n", ours, m.value(a) * 1e3,
                    theirs, m.value(b) * 1e3, times, target, times >= target ? "met" : "MISSED");
    };
    std::printf("\n");
    ratio("XLSX", "xlsx2csv", 10);
    ratio("XLSX", "openpyxl read-only", 30);
    ratio("CSV UTF-8", "python csv UTF-8", 5);
    ratio("CSV Windows-1252", "python csv Windows-1252", 5);
    return 0;
}
