// Supplier files read as whole processes, side by side with the usual tools:
// our readers (bench_file_readers_child, which reads one file and exits, and
// for CSV bench_file_readers_csv_child, the same with the CSV reader alone)
// against Python's csv keeping every row, `cat` of the file (the I/O
// floor), xlsx2csv and openpyxl in read-only mode, on a 100,000-row purchase
// invoice as UTF-8 CSV, as a libxlsxwriter workbook and as a workbook laid out
// the way LibreOffice saves one. The runs are interleaved round by round and
// each figure is the median, of wall and of CPU time; peak memory is the child's maximum resident set,
// less that of the same reader on a 6-row file. Afterwards every file's rows
// are compared cell by cell with each peer's.
//
//   bench_file_readers                      the whole comparison
//   BENCH_ROUNDS=9 BENCH_ROWS=100000 BENCH_DIR=/tmp/x   rounds, rows, where the files stay
//
// "table" is the reader's own table over the file's bytes, "rows" the FileRows
// that callers get from it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>

#include "generated_invoice.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX has the program declare this variable itself. Handing it to posix_spawn gives every child
// the benchmark's own environment.
extern char **environ;

namespace {

const char *const kPython = "/usr/bin/python3"; // Debian's, where python3-openpyxl is installed
const char *const kXlsx2csv = "/usr/bin/xlsx2csv";
const char *const kTime = "/usr/bin/time"; // Debian's time, for each process's peak memory
// The three paths come from macros that the build must define as string literals.
const QString kScripts = QStringLiteral(BRIVANA_SCRIPTS_DIR);
const QString kChild = QStringLiteral(BRIVANA_READER_CHILD);
const QString kCsvChild = QStringLiteral(BRIVANA_CSV_CHILD); // the CSV reader alone

// A file that cannot be opened ends the process, so callers need no error check; an empty array
// means the file was empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// ---- the files ---------------------------------------------------------------

void writeCsv(const QString &path, int rows)
{
    // Encoded before writing, so that the size compared with the result of write is in bytes, not
    // characters. The destructor of f closes the file on return, before a child reads it.
    const QByteArray csv = GeneratedInvoice::csv(rows).toUtf8();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(csv) != csv.size())
        qFatal("cannot write %s", qPrintable(path));
}

void writeXlsx(const QString &path, int rows)
{
    if (!GeneratedInvoice::writeXlsx(path, rows))
        qFatal("cannot write the workbook");
}

// ---- running a process ---------------------------------------------------------

struct Run {
    // Wall time from just before the spawn until the wait returns, so process start-up is part of
    // it. Negative marks a run that was allowed to fail and did.
    double seconds = 0;
    double cpuSeconds = 0; // user and system, of the process and what it waited for
    long peakKb = 0;
    // The child's standard output, without white space at either end.
    QByteArray out;
};

// A failure ends the benchmark, unless it may fail: then seconds is negative.
// The process runs under GNU time, whose own small process is what is forked:
// a child forked straight from this one would report this one's peak memory,
// which the kernel carries over an exec.
Run runProcess(const QStringList &command, const QString &outPath, bool mayFail = false)
{
    // Both paths are written again by the next run with the same outPath, so their contents are
    // read into the Run before this returns.
    const QString peakPath = outPath + QStringLiteral(".peak");
    // "%M" makes time report only the maximum resident set in kilobytes, and "-o" sends that to
    // its own file, so it never mixes with the output of the command.
    const QStringList argv = QStringList{QString::fromLatin1(kTime), QStringLiteral("-f"), QStringLiteral("%M"),
                                         QStringLiteral("-o"), peakPath}
        + command;
    // All strings are stored before any pointer is taken. A push_back that grows the vector moves
    // the strings, and a short string keeps its characters inside the object, so earlier pointers
    // would dangle.
    std::vector<std::string> storage;
    for (const QString &a : argv)
        storage.push_back(a.toStdString());
    std::vector<char *> args;
    for (std::string &s : storage)
        args.push_back(s.data());
    // The argument array has to end with a null pointer.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = outPath.toStdString();
    // Descriptor 1 is opened on outPath in the child only, and truncated so that nothing of an
    // earlier, longer output remains. Standard error stays the benchmark's own.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn takes args[0] as a path and does not search PATH. It returns the error number
    // itself, hence the comparison with 0.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        qFatal("cannot start %s", args[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // GNU time's own usage is a few hundred microseconds; the rest is the child it waited for.
    struct rusage usage {};
    // time passes on the exit status of the command it ran, so a failing command is seen here as
    // well as a failure of time itself.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (mayFail)
            return Run{-1, 0, 0, {}};
        qFatal("%s failed", qPrintable(argv.join(QLatin1Char(' '))));
    }
    Run run;
    // Taken before the two files are read back, so a large output does not add to the figure.
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Whole seconds plus microseconds: 1 s and 250000 us give 1.25.
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // toLong gives 0 for text that is not a number.
    run.peakKb = readAll(peakPath).trimmed().toLong();
    run.out = readAll(outPath).trimmed();
    return run;
}

// Takes a copy because sorting reorders it. Seven values give the fourth smallest, v[3]; four
// values give the mean of v[1] and v[2].
double median(std::vector<double> v)
{
    // Without this an empty list would be indexed out of range. NaN fails every "<=" test, so it
    // can never count as a target met.
    if (v.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- comparing rows --------------------------------------------------------------

QList<QStringList> loadDump(const QString &path)
{
    QList<QStringList> rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    // A dump holds one JSON array per line, one line per row. A line that does not parse as an
    // array becomes an empty row.
    while (!f.atEnd()) {
        const QByteArray text = f.readLine();
        QStringList cells;
        // toString gives an empty string for a JSON number, so the dumps have to write each cell
        // as a string for its value to be compared.
        for (const QJsonValue &v : QJsonDocument::fromJson(text).array())
            cells << v.toString();
        // Readers may differ in whether they pad short rows, so trailing blanks are dropped: "a",
        // "", "" becomes "a". Blanks between filled cells stay, which keeps the columns aligned.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        // An empty row is kept too, otherwise the rows after it would be compared with the wrong
        // ones.
        rows << cells;
    }
    return rows;
}

// The whole text has to be a number: "7.50" gives 7.5, while "7.5 mg", " 7" and "+7" give nothing.
// from_chars ignores the locale, so the decimal sign is always a point.
std::optional<double> asNumber(const QString &text)
{
    const std::string s = text.toStdString();
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Cells equal as text, or both numbers of the same value ("7.50" and 7.5).
bool sameCell(const QString &ours, const QString &theirs)
{
    if (ours == theirs)
        return true;
    // The doubles are compared exactly, with no tolerance: "0.30" equals "0.3", but "0.3001" does
    // not.
    const std::optional<double> a = asNumber(ours), b = asNumber(theirs);
    return a && b && *a == *b;
}

// Returns 1 for a comparison with any difference and 0 otherwise, not the number of differing
// cells; the driver adds these up.
int compareRows(const QString &what, const QString &oursPath, const QString &theirsPath)
{
    const QList<QStringList> ours = loadDump(oursPath), theirs = loadDump(theirsPath);
    int mismatches = 0;
    qsizetype cells = 0;
    // With different row counts the cells are not compared, since one missing row would make every
    // row after it differ.
    if (ours.size() != theirs.size()) {
        std::printf("  %-44s MISMATCH: %lld rows against %lld\n", qPrintable(what), static_cast<long long>(ours.size()),
                    static_cast<long long>(theirs.size()));
        return 1;
    }
    for (qsizetype r = 0; r < ours.size(); ++r) {
        // The longer row sets the width, and value() gives an empty string past the end of the
        // shorter one. With 5 cells against 7, the last two are compared with blanks.
        const qsizetype width = std::max(ours[r].size(), theirs[r].size());
        for (qsizetype c = 0; c < width; ++c, ++cells) {
            const QString a = ours[r].value(c), b = theirs[r].value(c);
            // The increment runs only for differing cells, so every mismatch is counted but just
            // the first five are printed.
            if (!sameCell(a, b) && ++mismatches <= 5)
                std::printf("  %s: row %lld cell %lld: ours \"%s\", theirs \"%s\"\n", qPrintable(what),
                            static_cast<long long>(r + 1), static_cast<long long>(c + 1), qPrintable(a), qPrintable(b));
        }
    }
    std::printf("  %-44s %s (%lld rows, %lld cells)\n", qPrintable(what), mismatches ? "MISMATCH" : "equal",
                static_cast<long long>(ours.size()), static_cast<long long>(cells));
    return mismatches ? 1 : 0;
}

// ---- the comparison ----------------------------------------------------------------

struct Contender {
    // Together with the file key this identifies the contender's figures, so a name may recur for
    // different files.
    QString name;
    QString file; // key of the file it reads
    QStringList argv;
};

// Makes the files, times every contender, prints figures and targets, then compares the rows. Only
// differing rows make the result 1; a missed target is printed and leaves it unchanged.
int driver()
{
    // Unset, zero or non-numeric text gives 7 rounds; a negative number is raised to 1.
    const int rounds = std::max(1, qEnvironmentVariableIntValue("BENCH_ROUNDS") ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 7);
    const int rowCount = qEnvironmentVariableIntValue("BENCH_ROWS") ? qEnvironmentVariableIntValue("BENCH_ROWS") : 100000;
    // The small file shows what a reader's process takes with hardly any data; its peak is
    // subtracted from that of the large file.
    constexpr int kSmallRows = 6;
    QTemporaryDir tmp;
    // The temporary directory is deleted when this function returns, so files outlast the run only
    // in BENCH_DIR.
    const QString dir = qEnvironmentVariableIsSet("BENCH_DIR") ? qEnvironmentVariable("BENCH_DIR") : tmp.path();
    QDir().mkpath(dir);

    // The import is tried in a real interpreter: a non-zero exit gives negative seconds, which
    // means openpyxl is absent.
    const bool haveOpenpyxl = runProcess({QString::fromLatin1(kPython), QStringLiteral("-c"), QStringLiteral("import openpyxl")},
                                         dir + QStringLiteral("/probe.txt"), true)
                                  .seconds
        >= 0;
    if (!QFile::exists(QString::fromLatin1(kTime)))
        qFatal("GNU time (Debian's time) is needed for the processes' peak memory");
    const bool haveXlsx2csv = QFile::exists(QString::fromLatin1(kXlsx2csv));
    if (!haveXlsx2csv)
        std::printf("xlsx2csv is not installed (Debian's xlsx2csv): its figures are left out\n");

    // The keys are csv, xlsx and lo for the full size, and the same with "6" appended for the
    // small one. The map has to be filled before the contenders are built, as their arguments copy
    // the paths from it.
    std::map<QString, QString> files;
    for (const auto &[key, rows] : {std::pair{QStringLiteral(""), rowCount}, std::pair{QStringLiteral("6"), kSmallRows}}) {
        files[QStringLiteral("csv") + key] = dir + QStringLiteral("/invoice%1.csv").arg(key);
        files[QStringLiteral("xlsx") + key] = dir + QStringLiteral("/invoice%1.xlsx").arg(key);
        files[QStringLiteral("lo") + key] = dir + QStringLiteral("/invoice_lo%1.xlsx").arg(key);
        writeCsv(files[QStringLiteral("csv") + key], rows);
        writeXlsx(files[QStringLiteral("xlsx") + key], rows);
        runProcess({QString::fromLatin1(kPython), kScripts + QStringLiteral("/make_libreoffice_shaped_xlsx.py"),
                    QString::number(rows), files[QStringLiteral("lo") + key]},
                   dir + QStringLiteral("/gen.txt"));
    }
    const QString peers = kScripts + QStringLiteral("/bench_rows_peers.py");
    // The kind picks the program as well as its first argument: "csv" runs the child with the CSV
    // reader alone, anything else the general one.
    auto ours = [&](const QString &name, const QString &file, const QString &kind, bool rows) {
        QStringList argv{kind == QLatin1String("csv") ? kCsvChild : kChild, kind, files[file]};
        if (rows)
            argv << QStringLiteral("--rows");
        return Contender{name, file, argv};
    };
    auto python = [&](const QString &name, const QString &file, const QString &mode) {
        return Contender{name, file, {QString::fromLatin1(kPython), peers, mode, files[file]}};
    };
    std::vector<Contender> contenders;
    // The empty suffix stands for the full size. Each contender is added for both sizes, since the
    // memory figures need the small run of the same name.
    for (const QString &size : {QString(), QStringLiteral("6")}) {
        contenders.push_back(ours(QStringLiteral("ours CSV table"), QStringLiteral("csv") + size, QStringLiteral("csv"), false));
        contenders.push_back(ours(QStringLiteral("ours CSV rows"), QStringLiteral("csv") + size, QStringLiteral("csv"), true));
        contenders.push_back(python(QStringLiteral("python csv"), QStringLiteral("csv") + size, QStringLiteral("csv")));
        contenders.push_back({QStringLiteral("cat"), QStringLiteral("csv") + size, {QStringLiteral("/usr/bin/cat"), files[QStringLiteral("csv") + size]}});
        for (const QString &book : {QStringLiteral("xlsx"), QStringLiteral("lo")}) {
            contenders.push_back(ours(QStringLiteral("ours XLSX table"), book + size, QStringLiteral("xlsx"), false));
            contenders.push_back(ours(QStringLiteral("ours XLSX rows"), book + size, QStringLiteral("xlsx"), true));
            if (haveXlsx2csv)
                contenders.push_back({QStringLiteral("xlsx2csv"), book + size, {QString::fromLatin1(kXlsx2csv), files[book + size]}});
            if (haveOpenpyxl)
                contenders.push_back(python(QStringLiteral("openpyxl read-only"), book + size, QStringLiteral("openpyxl")));
        }
    }
    if (!haveOpenpyxl)
        std::printf("openpyxl is not installed (Debian's python3-openpyxl): its figures are left out\n");

    std::map<QString, std::vector<double>> seconds, cpu, peaks;
    auto key = [](const Contender &c) { return c.name + QLatin1Char('@') + c.file; };
    // Each contender runs once per round, so a change in the machine's load during the benchmark
    // falls on all of them rather than on one.
    for (int round = 0; round < rounds; ++round) {
        for (const Contender &c : contenders) {
            const Run run = runProcess(c.argv, dir + QStringLiteral("/out.txt"));
            seconds[key(c)].push_back(run.seconds);
            cpu[key(c)].push_back(run.cpuSeconds);
            // Kilobytes to megabytes: 20480 becomes 20.0.
            peaks[key(c)].push_back(double(run.peakKb) / 1024.0);
        }
    }

    std::printf("\n%d rounds, %d rows; load before: ", rounds, rowCount);
    // uptime writes to the same output from its own process, so the buffered text has to go out
    // first to stay in front of it.
    std::fflush(stdout);
    std::system("uptime");
    std::printf("%-22s %-12s %10s %10s %10s %14s\n", "who", "file", "median ms", "CPU ms", "peak MB", "above 6 rows");
    auto time = [&](const QString &name, const QString &file) { return median(seconds[name + QLatin1Char('@') + file]); };
    auto cpuTime = [&](const QString &name, const QString &file) { return median(cpu[name + QLatin1Char('@') + file]); };
    auto peak = [&](const QString &name, const QString &file) { return median(peaks[name + QLatin1Char('@') + file]); };
    for (const Contender &c : contenders) {
        // The small runs get no line of their own; they serve only as the baseline in the last
        // column.
        if (c.file.endsWith(QLatin1Char('6')))
            continue;
        std::printf("%-22s %-12s %10.1f %10.1f %10.1f %14.1f\n", qPrintable(c.name), qPrintable(c.file),
                    time(c.name, c.file) * 1e3, cpuTime(c.name, c.file) * 1e3, peak(c.name, c.file),
                    peak(c.name, c.file) - peak(c.name, c.file + QLatin1Char('6')));
    }
    std::printf("\n");
    // Time of a divided by time of b, so smaller is better: 40 ms against 1000 ms gives 0.040,
    // printed as 25.0x, and meets a target of 0.05.
    auto ratio = [&](const QString &what, const QString &a, const QString &b, const QString &file, double target) {
        // Checked with count because the lookup in time() would insert an empty entry. A peer that
        // is not installed has no figures, and its line is left out.
        if (!seconds.count(a + QLatin1Char('@') + file) || !seconds.count(b + QLatin1Char('@') + file))
            return;
        // Wall time is the figure; CPU time beside it is steadier on a shared machine.
        const double r = time(a, file) / time(b, file);
        // Printed for information; only the wall-time ratio decides whether the target is met.
        const double c = cpuTime(a, file) / cpuTime(b, file);
        std::printf("%-52s %7.3f (%5.1fx)  CPU %7.3f (%5.1fx)  target <= %.3f: %s\n", qPrintable(what), r, 1 / r, c,
                    1 / c, target, r <= target ? "met" : "MISSED");
    };
    auto memory = [&](const QString &what, const QString &a, const QString &file, double targetMb) {
        if (!seconds.count(a + QLatin1Char('@') + file))
            return;
        // A peak of 45 MB on the large file and 20 MB on the small one gives 25 MB, which is
        // within a target of 30.
        const double above = peak(a, file) - peak(a, file + QLatin1Char('6'));
        std::printf("%-52s %7.1f MB above 6 rows  target <= %.0f MB: %s\n", qPrintable(what), above, targetMb,
                    above <= targetMb ? "met" : "MISSED");
    };
    for (const QString &reader : {QStringLiteral("table"), QStringLiteral("rows")}) {
        const QString x = QStringLiteral("ours XLSX ") + reader, c = QStringLiteral("ours CSV ") + reader;
        ratio(x + QStringLiteral(" (libxlsxwriter) / xlsx2csv"), x, QStringLiteral("xlsx2csv"), QStringLiteral("xlsx"), 0.05);
        ratio(x + QStringLiteral(" (LibreOffice) / xlsx2csv"), x, QStringLiteral("xlsx2csv"), QStringLiteral("lo"), 0.05);
        ratio(x + QStringLiteral(" (libxlsxwriter) / openpyxl"), x, QStringLiteral("openpyxl read-only"), QStringLiteral("xlsx"), 0.03);
        ratio(x + QStringLiteral(" (LibreOffice) / openpyxl"), x, QStringLiteral("openpyxl read-only"), QStringLiteral("lo"), 0.03);
        ratio(c + QStringLiteral(" / python csv"), c, QStringLiteral("python csv"), QStringLiteral("csv"), 0.2);
        // cat does no parsing, so this target is above 1: the reader may take up to five times as
        // long as cat.
        ratio(c + QStringLiteral(" / cat (floor)"), c, QStringLiteral("cat"), QStringLiteral("csv"), 5.0);
        memory(c + QStringLiteral(" peak memory"), c, QStringLiteral("csv"), 30);
        memory(x + QStringLiteral(" (libxlsxwriter) peak memory"), x, QStringLiteral("xlsx"), 30);
        memory(x + QStringLiteral(" (LibreOffice) peak memory"), x, QStringLiteral("lo"), 30);
    }

    std::printf("\nrows cell by cell:\n");
    int failures = 0;
    // Runs our reader once more, untimed, to write its cells to a file named after the file key
    // and mode, such as ours_csv_table.jsonl, and returns that path. Standard output still goes to
    // out.txt.
    auto dumpOurs = [&](const QString &file, const QString &kind, bool rows) {
        const QString out = dir + QStringLiteral("/ours_%1_%2.jsonl").arg(file, rows ? QStringLiteral("rows") : QStringLiteral("table"));
        QStringList argv{kind == QLatin1String("csv") ? kCsvChild : kChild, kind, files[file], QStringLiteral("--dump"), out};
        if (rows)
            argv << QStringLiteral("--rows");
        runProcess(argv, dir + QStringLiteral("/out.txt"));
        return out;
    };
    auto dumpPeer = [&](const QString &file, const QString &mode) {
        const QString out = dir + QStringLiteral("/%1_%2.jsonl").arg(mode, file);
        runProcess({QString::fromLatin1(kPython), peers, mode, files[file], QStringLiteral("--dump"), out}, dir + QStringLiteral("/out.txt"));
        return out;
    };
    for (const bool rows : {false, true}) {
        const QString how = rows ? QStringLiteral("rows") : QStringLiteral("table");
        // C++ does not fix which of the two dumps is made first. Either order works, as each run
        // has finished before the next starts and the two write different dump files.
        failures += compareRows(QStringLiteral("CSV %1 vs python csv").arg(how), dumpOurs(QStringLiteral("csv"), QStringLiteral("csv"), rows),
                                dumpPeer(QStringLiteral("csv"), QStringLiteral("csv")));
        for (const QString &book : {QStringLiteral("xlsx"), QStringLiteral("lo")}) {
            // Made once per workbook and mode, then compared with each peer that is installed.
            const QString oursDump = dumpOurs(book, QStringLiteral("xlsx"), rows);
            const QString label = book == QLatin1String("lo") ? QStringLiteral("LibreOffice") : QStringLiteral("libxlsxwriter");
            if (haveXlsx2csv)
                failures += compareRows(QStringLiteral("XLSX %1 (%2) vs xlsx2csv").arg(how, label), oursDump, dumpPeer(book, QStringLiteral("xlsx2csv")));
            if (haveOpenpyxl)
                failures += compareRows(QStringLiteral("XLSX %1 (%2) vs openpyxl").arg(how, label), oursDump, dumpPeer(book, QStringLiteral("openpyxl")));
        }
    }
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // No event loop is started: the driver waits for each process itself, and its result becomes
    // the exit status.
    QCoreApplication app(argc, argv);
    return driver();
}
