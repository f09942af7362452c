#include "core/files/xlsx_row_reader.h"

#include "core/files/xml_scanner.h"

#include <QDate>
#include <QDir>
#include <QHash>
#include <QTime>
#include <QXmlStreamReader>
#include <charconv>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <zip.h>

namespace {

constexpr qint64 kMaxColumns = 16384; // XFD
constexpr qint64 kMaxRows = 1048576;
constexpr qint64 kChunkBytes = 256 * 1024;
constexpr qint64 kMaxReservedRows = 1 << 20;

using Limits = XlsxRowReader::Limits;
using DateKind = XlsxRowReader::DateKind;

struct Context {
    QString fileName;
    Limits limits;
    const ReadProgress *progress = nullptr;
    qint64 inflated = 0;      // XML bytes read so far, all parts
    qint64 progressTotal = 0; // declared bytes of the parts to read

    [[noreturn]] void fail(const QString &reason) const
    {
        throw FileRowsError(FileRowsError::Kind::BadWorkbook,
                            QStringLiteral("%1 is not a valid workbook: %2").arg(fileName, reason));
    }
    void report() const
    {
        if (progress && *progress)
            (*progress)(std::min(inflated, progressTotal), progressTotal);
    }
};

QString zipErrorText(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// The workbook's zip archive, read from memory.
class Archive {
public:
    Archive(const QByteArray &bytes, const Context &ctx)
    {
        // An empty buffer would open as an empty archive.
        constexpr qsizetype kEndRecordBytes = 22;
        if (bytes.size() < kEndRecordBytes)
            ctx.fail(QStringLiteral("not a zip archive (%1 bytes)").arg(bytes.size()));
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()),
                                                        0, &error);
        if (source)
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!m_zip) {
            const QString reason = zipErrorText(&error);
            if (source)
                zip_source_free(source);
            zip_error_fini(&error);
            ctx.fail(QStringLiteral("not a zip archive (%1)").arg(reason));
        }
        zip_error_fini(&error);
    }
    ~Archive() { zip_discard(m_zip); }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    zip_t *handle() const { return m_zip; }
    bool has(const QString &name) const
    {
        return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }
    // Declared inflated size; -1 when the archive does not say.
    qint64 declaredSize(const QString &name) const
    {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return -1;
        return st.size > static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                       : static_cast<qint64>(st.size);
    }

private:
    zip_t *m_zip = nullptr;
};

// One entry inflated in chunks, never past its declared size or the workbook's budget.
class EntryStream {
public:
    EntryStream(const Archive &archive, const QString &name, Context &ctx) : m_name(name), m_ctx(ctx)
    {
        m_declared = archive.declaredSize(name);
        if (m_declared < 0 && !archive.has(name))
            ctx.fail(QStringLiteral("the part %1 is missing").arg(name));
        if (m_declared > ctx.limits.maxInflatedBytes - ctx.inflated)
            ctx.fail(QStringLiteral("the part %1 declares %2 bytes, past the %3 bytes read of a workbook")
                         .arg(name)
                         .arg(m_declared)
                         .arg(ctx.limits.maxInflatedBytes));
        m_file = zip_fopen(archive.handle(), name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (!m_file)
            ctx.fail(QStringLiteral("the part %1 cannot be opened (%2)")
                         .arg(name, QString::fromUtf8(zip_strerror(archive.handle()))));
    }
    ~EntryStream() { zip_fclose(m_file); }
    EntryStream(const EntryStream &) = delete;
    EntryStream &operator=(const EntryStream &) = delete;

    bool atEnd() const { return m_end; }

    // The next chunk; empty at the end of the entry.
    QByteArray read()
    {
        if (m_end)
            return {};
        QByteArray chunk(kChunkBytes, Qt::Uninitialized);
        const zip_int64_t n = zip_fread(m_file, chunk.data(), static_cast<zip_uint64_t>(chunk.size()));
        if (n < 0)
            m_ctx.fail(QStringLiteral("the part %1 cannot be inflated (%2)")
                           .arg(m_name, QString::fromUtf8(zip_file_strerror(m_file))));
        if (n == 0) {
            m_end = true;
            return {};
        }
        m_read += n;
        m_ctx.inflated += n;
        if (m_declared >= 0 && m_read > m_declared)
            m_ctx.fail(QStringLiteral("the part %1 inflates past its declared %2 bytes").arg(m_name).arg(m_declared));
        if (m_ctx.inflated > m_ctx.limits.maxInflatedBytes)
            m_ctx.fail(QStringLiteral("the part %1 inflates past the %2 bytes read of a workbook")
                           .arg(m_name)
                           .arg(m_ctx.limits.maxInflatedBytes));
        chunk.truncate(static_cast<qsizetype>(n));
        m_ctx.report();
        return chunk;
    }

private:
    QString m_name;
    Context &m_ctx;
    zip_file_t *m_file = nullptr;
    qint64 m_declared = -1;
    qint64 m_read = 0;
    bool m_end = false;
};

// An XML part parsed as it is inflated. next() ends with EndDocument once the
// root element closes; anything else wrong is a failure naming the part.
class XmlPart {
public:
    XmlPart(const Archive &archive, const QString &name, Context &ctx) : m_stream(archive, name, ctx), m_name(name), m_ctx(ctx)
    {
        m_xml.setNamespaceProcessing(true);
    }

    QXmlStreamReader::TokenType next()
    {
        if (m_done)
            return QXmlStreamReader::EndDocument;
        for (;;) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            switch (token) {
            case QXmlStreamReader::Invalid:
                if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                    if (!m_stream.atEnd()) {
                        const QByteArray chunk = m_stream.read();
                        if (!chunk.isEmpty())
                            m_xml.addData(chunk);
                        continue;
                    }
                    m_ctx.fail(QStringLiteral("the part %1 ends before its XML does").arg(m_name));
                }
                m_ctx.fail(QStringLiteral("broken XML in %1 at line %2: %3")
                               .arg(m_name)
                               .arg(m_xml.lineNumber())
                               .arg(m_xml.errorString()));
            case QXmlStreamReader::DTD:
                m_ctx.fail(QStringLiteral("the part %1 has a document type declaration").arg(m_name));
            case QXmlStreamReader::StartElement:
                ++m_depth;
                return token;
            case QXmlStreamReader::EndElement:
                if (--m_depth == 0)
                    m_done = true;
                return token;
            case QXmlStreamReader::EndDocument:
                m_done = true;
                return token;
            default:
                return token;
            }
        }
    }

    QXmlStreamReader &xml() { return m_xml; }
    QStringView name() const { return m_xml.name(); }
    QStringView attribute(QStringView localName) const
    {
        for (const QXmlStreamAttribute &a : m_xml.attributes())
            if (a.name() == localName && a.namespaceUri().isEmpty())
                return a.value();
        return {};
    }
    // An attribute in a namespace, whichever (r:id in the transitional or the strict schema).
    QStringView qualifiedAttribute(QStringView localName) const
    {
        for (const QXmlStreamAttribute &a : m_xml.attributes())
            if (a.name() == localName && !a.namespaceUri().isEmpty())
                return a.value();
        return {};
    }
    const QString &partName() const { return m_name; }
    Context &context() { return m_ctx; }

private:
    EntryStream m_stream;
    QString m_name;
    Context &m_ctx;
    QXmlStreamReader m_xml;
    int m_depth = 0;
    bool m_done = false;
};

struct Relationship {
    QString id;
    QString type;
    QString target; // resolved to an archive path
};

QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

QString resolveTarget(const QString &folder, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(folder.isEmpty() ? target : folder + QLatin1Char('/') + target);
}

QString relationshipsPartOf(const QString &part)
{
    const QString folder = folderOf(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") + file
        + QStringLiteral(".rels");
}

// The relationships of a part; none when it has no relationships part.
QList<Relationship> readRelationships(const Archive &archive, const QString &part, Context &ctx)
{
    const QString relsName = relationshipsPartOf(part);
    QList<Relationship> out;
    if (!archive.has(relsName))
        return out;
    XmlPart xml(archive, relsName, ctx);
    const QString folder = folderOf(part);
    for (auto token = xml.next(); token != QXmlStreamReader::EndDocument; token = xml.next()) {
        if (token != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        if (xml.attribute(u"TargetMode") == u"External")
            continue;
        out.append({xml.attribute(u"Id").toString(), xml.attribute(u"Type").toString(),
                    resolveTarget(folder, xml.attribute(u"Target").toString())});
    }
    return out;
}

const Relationship *relationshipOfType(const QList<Relationship> &rels, QStringView typeSuffix)
{
    for (const Relationship &r : rels)
        if (r.type.endsWith(typeSuffix))
            return &r;
    return nullptr;
}

struct SheetEntry {
    QString name;
    QString part;
};

struct Workbook {
    QList<SheetEntry> sheets;
    bool date1904 = false;
    QString sharedStringsPart;
    QString stylesPart;
};

Workbook readWorkbook(const Archive &archive, Context &ctx)
{
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    const QList<Relationship> packageRels = readRelationships(archive, QString(), ctx);
    if (const Relationship *main = relationshipOfType(packageRels, u"/officeDocument"))
        workbookPart = main->target;
    if (!archive.has(workbookPart))
        ctx.fail(QStringLiteral("it has no workbook part"));
    const QList<Relationship> rels = readRelationships(archive, workbookPart, ctx);
    QHash<QString, const Relationship *> byId;
    for (const Relationship &r : rels)
        byId.insert(r.id, &r);

    Workbook wb;
    XmlPart xml(archive, workbookPart, ctx);
    for (auto token = xml.next(); token != QXmlStreamReader::EndDocument; token = xml.next()) {
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"workbookPr") {
            const QStringView v = xml.attribute(u"date1904");
            wb.date1904 = v == u"1" || v == u"true";
        } else if (xml.name() == u"sheet") {
            const QString name = xml.attribute(u"name").toString();
            const Relationship *rel = byId.value(xml.qualifiedAttribute(u"id").toString());
            if (!rel)
                ctx.fail(QStringLiteral("the sheet \"%1\" has no part").arg(name));
            // Chart and dialog sheets hold no cells.
            if (rel->type.endsWith(u"/worksheet"))
                wb.sheets.append({name, rel->target});
        }
    }
    if (wb.sheets.isEmpty())
        ctx.fail(QStringLiteral("it has no sheet"));
    const QString folder = folderOf(workbookPart);
    const Relationship *shared = relationshipOfType(rels, u"/sharedStrings");
    wb.sharedStringsPart = shared ? shared->target : resolveTarget(folder, QStringLiteral("sharedStrings.xml"));
    const Relationship *styles = relationshipOfType(rels, u"/styles");
    wb.stylesPart = styles ? styles->target : resolveTarget(folder, QStringLiteral("styles.xml"));
    return wb;
}

// An entry inflated on a thread of its own, a few chunks ahead of the parser.
class PrefetchedEntry {
public:
    PrefetchedEntry(const Archive &archive, const QString &name, Context &ctx) : m_stream(archive, name, ctx)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~PrefetchedEntry()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_cancel = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    PrefetchedEntry(const PrefetchedEntry &) = delete;
    PrefetchedEntry &operator=(const PrefetchedEntry &) = delete;

    // The next chunk, empty at the end; the inflating thread's failure is thrown here.
    QByteArray next()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_done; });
        if (!m_queue.empty()) {
            QByteArray chunk = std::move(m_queue.front());
            m_queue.pop_front();
            m_changed.notify_all();
            return chunk;
        }
        if (m_error)
            std::rethrow_exception(m_error);
        return {};
    }

private:
    static constexpr size_t kAhead = 4;

    void run()
    {
        try {
            for (;;) {
                QByteArray chunk = m_stream.read();
                std::unique_lock lock(m_mutex);
                if (chunk.isEmpty()) {
                    m_done = true;
                    m_changed.notify_all();
                    return;
                }
                m_changed.wait(lock, [this] { return m_queue.size() < kAhead || m_cancel; });
                if (m_cancel)
                    return;
                m_queue.push_back(std::move(chunk));
                m_changed.notify_all();
            }
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
            m_done = true;
            m_changed.notify_all();
        }
    }

    EntryStream m_stream;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;
    std::exception_ptr m_error;
    bool m_done = false;
    bool m_cancel = false;
    std::thread m_thread;
};

// A bulk part (sheet, shared strings) through the quick scanner, its failures naming the part.
class BulkPart {
public:
    BulkPart(const Archive &archive, const QString &name, Context &ctx)
        : m_entry(archive, name, ctx), m_scanner([this] { return m_entry.next(); }), m_name(name), m_ctx(ctx)
    {
    }
    XmlScanner::Token next()
    {
        try {
            return m_scanner.next();
        } catch (const XmlScanner::Error &e) {
            m_ctx.fail(QStringLiteral("broken XML in %1: %2").arg(m_name, QString::fromUtf8(e.what())));
        }
    }
    QByteArrayView name() const { return m_scanner.name(); }
    QByteArrayView attribute(QByteArrayView localName) const { return m_scanner.attribute(localName); }
    QByteArrayView text() const { return m_scanner.text(); }

private:
    PrefetchedEntry m_entry;
    XmlScanner m_scanner;
    QString m_name;
    Context &m_ctx;
};

// Element and attribute names against a literal, length first.
template <size_t N>
bool is(QByteArrayView name, const char (&literal)[N])
{
    if (name.size() != qsizetype(N - 1))
        return false;
    for (size_t i = 0; i + 1 < N; ++i)
        if (name[qsizetype(i)] != literal[i])
            return false;
    return true;
}

// Text of a string item or an inline string: its runs joined, phonetic hints left out.
class StringItemText {
public:
    void start(QByteArrayView name)
    {
        if (is(name, "rPh"))
            ++m_phonetic;
        else if (is(name, "t") && m_phonetic == 0)
            m_inText = true;
    }
    void end(QByteArrayView name)
    {
        if (is(name, "rPh"))
            --m_phonetic;
        else if (is(name, "t"))
            m_inText = false;
    }
    void characters(QByteArrayView text)
    {
        if (m_inText)
            m_text.append(text.data(), text.size());
    }
    QString take()
    {
        m_phonetic = 0;
        m_inText = false;
        const QString text = QString::fromUtf8(m_text);
        m_text.resize(0);
        return text;
    }

private:
    QByteArray m_text;
    int m_phonetic = 0;
    bool m_inText = false;
};

std::optional<qint64> parseCount(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

QStringList readSharedStrings(const Archive &archive, const QString &part, Context &ctx)
{
    QStringList strings;
    if (!archive.has(part))
        return strings;
    BulkPart xml(archive, part, ctx);
    StringItemText item;
    bool inItem = false;
    for (auto token = xml.next(); token != XmlScanner::Token::EndDocument; token = xml.next()) {
        switch (token) {
        case XmlScanner::Token::StartElement:
            if (is(xml.name(), "si")) {
                inItem = true;
                item.take();
            } else if (inItem) {
                item.start(xml.name());
            } else if (is(xml.name(), "sst")) {
                if (const std::optional<qint64> count = parseCount(xml.attribute("uniqueCount")))
                    strings.reserve(static_cast<qsizetype>(std::min(*count, kMaxReservedRows)));
            }
            break;
        case XmlScanner::Token::EndElement:
            if (is(xml.name(), "si")) {
                inItem = false;
                strings.append(item.take());
            } else if (inItem) {
                item.end(xml.name());
            }
            break;
        case XmlScanner::Token::Characters:
            if (inItem)
                item.characters(xml.text());
            break;
        case XmlScanner::Token::EndDocument:
            break;
        }
    }
    return strings;
}

int toInt(QStringView text, bool *ok)
{
    return text.toInt(ok);
}

// Date kind of every cell format (cellXfs), by index.
QList<DateKind> readCellFormats(const Archive &archive, const QString &part, Context &ctx)
{
    QList<DateKind> kinds;
    if (!archive.has(part))
        return kinds;
    QHash<int, DateKind> custom;
    QList<int> formatIds;
    bool inCellXfs = false;
    bool inNumFmts = false;
    XmlPart xml(archive, part, ctx);
    for (auto token = xml.next(); token != QXmlStreamReader::EndDocument; token = xml.next()) {
        if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"cellXfs")
                inCellXfs = false;
            else if (xml.name() == u"numFmts")
                inNumFmts = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == u"cellXfs") {
            inCellXfs = true;
        } else if (name == u"numFmts") {
            inNumFmts = true;
        } else if (name == u"numFmt" && inNumFmts) {
            bool ok = false;
            const int id = toInt(xml.attribute(u"numFmtId"), &ok);
            if (ok)
                custom.insert(id, XlsxRowReader::dateKindOfFormat(xml.attribute(u"formatCode")));
        } else if (name == u"xf" && inCellXfs) {
            bool ok = false;
            const int id = toInt(xml.attribute(u"numFmtId"), &ok);
            formatIds.append(ok ? id : 0);
        }
    }
    kinds.reserve(formatIds.size());
    for (int id : formatIds)
        kinds.append(custom.contains(id) ? custom.value(id) : XlsxRowReader::dateKindOfBuiltInFormat(id));
    return kinds;
}

enum class RefResult { Ok, Malformed, Past };

// "AB12" → column 27 and row 11, both from 0.
RefResult parseCellReference(QByteArrayView ref, qint64 *column, qint64 *row)
{
    qsizetype i = 0;
    qint64 col = 0;
    while (i < ref.size()) {
        const char c = ref[i];
        int letter = -1;
        if (c >= 'A' && c <= 'Z')
            letter = c - 'A';
        else if (c >= 'a' && c <= 'z')
            letter = c - 'a';
        if (letter < 0)
            break;
        col = col * 26 + letter + 1;
        if (col > kMaxColumns)
            return RefResult::Past;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return RefResult::Malformed;
    qint64 r = 0;
    for (; i < ref.size(); ++i) {
        const char c = ref[i];
        if (c < '0' || c > '9')
            return RefResult::Malformed;
        r = r * 10 + (c - '0');
        if (r > kMaxRows)
            return RefResult::Past;
    }
    if (r == 0)
        return RefResult::Malformed;
    *column = col - 1;
    *row = r - 1;
    return RefResult::Ok;
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.chop(1);
    return text;
}

std::optional<double> parseDouble(QByteArrayView text)
{
    if (text.isEmpty())
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> parsePlainInteger(QByteArrayView text)
{
    const bool negative = !text.isEmpty() && text[0] == '-';
    const std::optional<qint64> value = parseCount(negative ? text.sliced(1) : text);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

// A number cell: whole ones as qint64, date-formatted ones as ISO text, text that is no number as text.
QVariant numberCell(QByteArrayView raw, DateKind kind, bool date1904)
{
    const QByteArrayView text = trimmed(raw);
    if (kind == DateKind::None) {
        if (const std::optional<qint64> whole = parsePlainInteger(text))
            return QVariant(*whole);
    }
    const std::optional<double> value = parseDouble(text);
    if (!value)
        return QVariant(QString::fromUtf8(raw));
    if (kind != DateKind::None) {
        if (std::optional<QString> iso = XlsxRowReader::serialToIsoText(*value, kind, date1904))
            return QVariant(std::move(*iso));
    }
    constexpr double kExactWhole = 9007199254740992.0; // 2^53
    if (std::floor(*value) == *value && std::fabs(*value) < kExactWhole)
        return QVariant(static_cast<qint64>(*value));
    return QVariant(*value);
}

// A cell into its row: a later value for the same column replaces the earlier one,
// columns skipped before it are empty text.
void putCell(FileRow &cells, qint64 column, QVariant value)
{
    if (column < cells.size()) {
        cells[static_cast<qsizetype>(column)] = std::move(value);
        return;
    }
    while (cells.size() < column)
        cells.append(QVariant(QString()));
    cells.append(std::move(value));
}

// One worksheet's cells, rows and columns from 0, every row as wide as the sheet.
class SheetBuilder {
public:
    SheetBuilder(Context &ctx, const QString &sheetName, qint64 cellsBefore)
        : m_ctx(ctx), m_sheetName(sheetName), m_cellsBefore(cellsBefore)
    {
    }

    void reserve(qint64 rows, qint64 columns)
    {
        if (rows > 0 && columns > 0 && m_cellsBefore + rows * columns <= m_ctx.limits.maxCells)
            m_rows.reserve(static_cast<qsizetype>(std::min(rows, kMaxReservedRows)));
        if (columns > 0 && columns <= kMaxColumns)
            m_widthHint = columns;
    }

    void put(qint64 row, qint64 column, QVariant value)
    {
        const qint64 rows = std::max<qint64>(m_rows.size(), row + 1);
        const qint64 width = std::max(m_width, column + 1);
        if (rows > m_rows.size() || width > m_width) {
            if (m_cellsBefore + rows * width > m_ctx.limits.maxCells)
                m_ctx.fail(QStringLiteral("the sheet \"%1\" uses %2 rows by %3 columns, more than is read")
                               .arg(m_sheetName)
                               .arg(rows)
                               .arg(width));
            while (m_rows.size() < rows) {
                m_rows.append(FileRow());
                m_rows.last().reserve(static_cast<qsizetype>(std::max(m_widthHint, width)));
            }
            m_width = width;
        }
        putCell(m_rows[static_cast<qsizetype>(row)], column, std::move(value));
    }

    // Rows padded to the sheet's width.
    FileRows finish()
    {
        for (FileRow &cells : m_rows)
            while (cells.size() < m_width)
                cells.append(QVariant(QString()));
        return std::move(m_rows);
    }
    qint64 cellCount() const { return static_cast<qint64>(m_rows.size()) * m_width; }

private:
    Context &m_ctx;
    QString m_sheetName;
    qint64 m_cellsBefore;
    FileRows m_rows;
    qint64 m_width = 0;
    qint64 m_widthHint = 0;
};

void failReference(const Context &ctx, RefResult result, QByteArrayView ref, const QString &part)
{
    const QString text = QString::fromUtf8(ref.first(std::min<qsizetype>(ref.size(), 40)));
    if (result == RefResult::Past)
        ctx.fail(QStringLiteral("the cell reference %1 in %2 lies past XFD1048576").arg(text, part));
    ctx.fail(QStringLiteral("the cell reference \"%1\" in %2 is malformed").arg(text, part));
}

enum class CellType { Number, Shared, Inline, Formula, Boolean, Error, IsoDate };

CellType cellTypeOf(QByteArrayView t)
{
    if (t.isEmpty() || is(t, "n"))
        return CellType::Number;
    if (is(t, "s"))
        return CellType::Shared;
    if (is(t, "inlineStr"))
        return CellType::Inline;
    if (is(t, "str"))
        return CellType::Formula;
    if (is(t, "b"))
        return CellType::Boolean;
    if (is(t, "e"))
        return CellType::Error;
    if (is(t, "d"))
        return CellType::IsoDate;
    return CellType::Number;
}

struct SheetInputs {
    const QStringList &sharedStrings;
    const QList<DateKind> &cellFormats;
    bool date1904 = false;
};

// Where the reading of a sheet's cells stands; carried from one token to the next.
struct CellState {
    qint64 rowIndex = -1;
    qint64 nextColumn = 0;
    bool rowKnown = true; // false in a stretch until its first row gives its number
    bool inCell = false;
    bool inValue = false;
    bool inInline = false;
    bool hasValue = false;
    qint64 cellRow = 0;
    qint64 cellColumn = 0;
    CellType type = CellType::Number;
    qint64 style = -1;
    std::string value; // short values stay in place, no allocation per cell
    StringItemText inlineText;
    QString inlineValue;
};

// A stretch that cannot be read apart from what comes before it.
struct NotSplittable {};

enum class CellsEnd { Document, SheetData };

// Reads tokens into the sink until the document or sheetData ends.
template <typename Xml, typename Sink>
CellsEnd scanCells(Xml &xml, Sink &sink, CellState &st, const SheetInputs &in, const Context &ctx, const QString &part)
{
    for (auto token = xml.next(); token != XmlScanner::Token::EndDocument; token = xml.next()) {
        if (token == XmlScanner::Token::StartElement) {
            const QByteArrayView name = xml.name();
            if (st.inCell) {
                if (is(name, "v")) {
                    st.inValue = true;
                    st.hasValue = true;
                } else if (is(name, "is")) {
                    st.inInline = true;
                    st.hasValue = true;
                } else if (st.inInline) {
                    st.inlineText.start(name);
                }
            } else if (is(name, "c")) {
                if (!st.rowKnown)
                    throw NotSplittable();
                st.inCell = true;
                st.hasValue = false;
                st.value.clear();
                st.inlineValue = QString();
                if (st.rowIndex < 0)
                    st.rowIndex = 0;
                const QByteArrayView ref = xml.attribute("r");
                if (ref.isEmpty()) {
                    if (st.nextColumn >= kMaxColumns)
                        ctx.fail(QStringLiteral("a cell in %1 lies past XFD1048576").arg(part));
                    st.cellRow = st.rowIndex;
                    st.cellColumn = st.nextColumn;
                } else if (const RefResult r = parseCellReference(ref, &st.cellColumn, &st.cellRow); r != RefResult::Ok) {
                    failReference(ctx, r, ref, part);
                }
                st.type = cellTypeOf(xml.attribute("t"));
                st.style = parseCount(xml.attribute("s")).value_or(-1);
            } else if (is(name, "row")) {
                const QByteArrayView r = xml.attribute("r");
                if (r.isEmpty()) {
                    if (!st.rowKnown)
                        throw NotSplittable();
                    ++st.rowIndex;
                } else {
                    const std::optional<qint64> number = parseCount(trimmed(r));
                    if (!number || *number < 1)
                        ctx.fail(QStringLiteral("the row number \"%1\" in %2 is malformed")
                                     .arg(QString::fromUtf8(r.first(std::min<qsizetype>(r.size(), 40))), part));
                    st.rowIndex = *number - 1;
                    st.rowKnown = true;
                }
                if (st.rowIndex >= kMaxRows)
                    ctx.fail(QStringLiteral("a row in %1 lies past XFD1048576").arg(part));
                st.nextColumn = 0;
            } else if (is(name, "dimension")) {
                qint64 lastColumn = 0, lastRow = 0;
                const QByteArrayView ref = xml.attribute("ref");
                const qsizetype colon = ref.indexOf(':');
                if (colon > 0 && parseCellReference(ref.sliced(colon + 1), &lastColumn, &lastRow) == RefResult::Ok)
                    sink.reserve(lastRow + 1, lastColumn + 1);
            }
        } else if (token == XmlScanner::Token::Characters) {
            if (st.inValue)
                st.value.append(xml.text().data(), size_t(xml.text().size()));
            else if (st.inInline)
                st.inlineText.characters(xml.text());
        } else if (token == XmlScanner::Token::EndElement) {
            const QByteArrayView name = xml.name();
            if (!st.inCell) {
                if (is(name, "sheetData"))
                    return CellsEnd::SheetData; // nothing after the cells is read
                continue;
            }
            if (is(name, "v")) {
                st.inValue = false;
            } else if (is(name, "is")) {
                st.inInline = false;
                st.inlineValue = st.inlineText.take();
            } else if (st.inInline) {
                st.inlineText.end(name);
            } else if (is(name, "c")) {
                st.inCell = false;
                st.nextColumn = st.cellColumn + 1;
                st.rowIndex = st.cellRow;
                if (!st.hasValue)
                    continue; // a styled empty cell does not widen the sheet
                QVariant cell;
                switch (st.type) {
                case CellType::Shared: {
                    const std::optional<qint64> index = parseCount(trimmed(QByteArrayView(st.value)));
                    if (!index || *index >= in.sharedStrings.size())
                        ctx.fail(QStringLiteral("the shared string \"%1\" in %2 does not exist")
                                     .arg(QString::fromUtf8(st.value.substr(0, 40)), part));
                    cell = in.sharedStrings.at(static_cast<qsizetype>(*index));
                    break;
                }
                case CellType::Boolean: {
                    const QByteArrayView v = trimmed(QByteArrayView(st.value));
                    cell = QVariant(is(v, "1") || is(v, "true"));
                    break;
                }
                case CellType::Number: {
                    const DateKind kind = st.style >= 0 && st.style < in.cellFormats.size()
                        ? in.cellFormats.at(static_cast<qsizetype>(st.style))
                        : DateKind::None;
                    cell = st.value.empty() ? QVariant(QString()) : numberCell(QByteArrayView(st.value), kind, in.date1904);
                    break;
                }
                case CellType::Inline:
                    cell = QVariant(st.inlineValue.isNull() ? QString::fromStdString(st.value) : st.inlineValue);
                    break;
                case CellType::Formula:
                case CellType::Error:
                case CellType::IsoDate:
                    cell = QVariant(QString::fromStdString(st.value));
                    break;
                }
                sink.put(st.cellRow, st.cellColumn, std::move(cell));
            }
        }
    }
    return CellsEnd::Document;
}

// The rows of one stretch, each with its number, in rising order; a stretch
// whose rows go back is read again in one piece.
class StretchRows {
public:
    StretchRows(const Context &ctx, qint64 cellsBefore) : m_ctx(ctx), m_cellsBefore(cellsBefore) {}

    void reserve(qint64, qint64) {}
    void put(qint64 row, qint64 column, QVariant value)
    {
        if (m_rows.empty() || m_rows.back().first != row) {
            if (!m_rows.empty() && row < m_rows.back().first)
                throw NotSplittable();
            m_rows.emplace_back(row, FileRow());
            m_rows.back().second.reserve(static_cast<qsizetype>(m_width));
        }
        m_width = std::max(m_width, column + 1);
        // A lower bound of the sheet's size: past the cap, the one-piece reading says how.
        if (m_cellsBefore + (row + 1) * m_width > m_ctx.limits.maxCells)
            throw NotSplittable();
        putCell(m_rows.back().second, column, std::move(value));
    }
    std::vector<std::pair<qint64, FileRow>> &rows() { return m_rows; }
    qint64 width() const { return m_width; }

private:
    const Context &m_ctx;
    qint64 m_cellsBefore;
    std::vector<std::pair<qint64, FileRow>> m_rows;
    qint64 m_width = 0;
};

// Bytes of a document handed out in the chunks an inflating stream gives, whatever
// stretch of it is read, so the scanner's bounds fall where they would have.
XmlScanner::Source alignedChunks(const char *doc, qsizetype from, qsizetype to)
{
    return [doc, at = from, to]() mutable {
        if (at >= to)
            return QByteArray();
        const qsizetype end = std::min(to, (at / kChunkBytes + 1) * kChunkBytes);
        const QByteArray chunk = QByteArray::fromRawData(doc + at, end - at);
        at = end;
        return chunk;
    };
}

// A start tag "<row" at or after `from`; -1 when there is none.
qsizetype rowTagAt(QByteArrayView doc, qsizetype from)
{
    for (;;) {
        const qsizetype at = doc.indexOf("<row", from);
        if (at < 0 || at + 4 >= doc.size())
            return -1;
        const char after = doc[at + 4];
        if (after == ' ' || after == '>' || after == '/' || after == '\t' || after == '\n' || after == '\r')
            return at;
        from = at + 4;
    }
}

// A large sheet's rows read in stretches on several threads while it inflates.
// Every '<' of a sheet opens markup (outside comments and CDATA, which a
// stretch cut inside fails on), so a stretch starting at "<row" starts at a tag;
// it is read with the elements open that the head of the document left open and
// must end as it began. Anything else, failures included, and the sheet is read
// again in one piece, which has the last word.
class StretchReader {
public:
    StretchReader(const char *doc, int maxWorkers, const SheetEntry &sheet, const SheetInputs &in,
                  const Context &ctx, qint64 cellsBefore)
        : m_doc(doc), m_maxWorkers(std::max(1, maxWorkers)), m_sheet(sheet), m_in(in), m_ctx(ctx),
          m_cellsBefore(cellsBefore)
    {
    }
    ~StretchReader() { joinAll(); }
    StretchReader(const StretchReader &) = delete;
    StretchReader &operator=(const StretchReader &) = delete;

    // Bytes [0, filled) are in: starts the stretches they hold.
    void advance(qsizetype filled, qsizetype stretchBytes)
    {
        if (m_failed)
            return;
        const QByteArrayView doc(m_doc, filled);
        if (!m_headDone) {
            const qsizetype first = rowTagAt(doc, std::max<qsizetype>(0, m_searched - 4));
            m_searched = filled;
            if (first < 0)
                return;
            if (!XmlScanner::isUtf8Document(doc.first(std::min<qsizetype>(filled, 256)))) {
                m_failed = true;
                return;
            }
            m_headDone = true;
            m_parts.emplace_back(m_ctx, m_cellsBefore);
            m_sound.push_back(0);
            read(0, 0, first, false);
            if (!m_sound[0] || m_open.empty()) {
                m_failed = true;
                return;
            }
            m_cursor = first;
            m_searched = 0;
        }
        while (filled - m_cursor > stretchBytes) {
            // Bytes searched in vain are not searched again: a row longer than a chunk stays linear.
            const qsizetype next = rowTagAt(doc, std::max(m_cursor + stretchBytes, m_searched - 4));
            if (next < 0) {
                m_searched = filled;
                return;
            }
            start(m_cursor, next);
            m_cursor = next;
        }
    }

    // Every byte is in: the rows, or nothing when the sheet must be read in one piece.
    std::optional<FileRows> finish(qsizetype filled, qint64 *cellsUsed)
    {
        if (m_failed || !m_headDone)
            return std::nullopt;
        m_parts.emplace_back(m_ctx, m_cellsBefore);
        m_sound.push_back(0);
        read(m_parts.size() - 1, m_cursor, filled, true);
        joinAll();
        for (char ok : m_sound)
            if (!ok)
                return std::nullopt;
        return join(cellsUsed);
    }

private:
    void start(qsizetype from, qsizetype to)
    {
        if (qsizetype(m_workers.size()) >= m_maxWorkers) {
            m_workers.front().join();
            m_workers.pop_front();
        }
        m_parts.emplace_back(m_ctx, m_cellsBefore);
        m_sound.push_back(0);
        const size_t index = m_parts.size() - 1;
        m_workers.emplace_back([this, index, from, to] { read(index, from, to, false); });
    }

    void joinAll()
    {
        for (std::thread &worker : m_workers)
            worker.join();
        m_workers.clear();
    }

    void read(size_t index, qsizetype from, qsizetype to, bool last)
    {
        try {
            XmlScanner xml(alignedChunks(m_doc, from, to));
            CellState state;
            if (index > 0) {
                xml.resumeInside(m_open);
                state.rowKnown = false;
            }
            xml.setOpenEnded(!last);
            const CellsEnd end = scanCells(xml, m_parts[index], state, m_in, m_ctx, m_sheet.part);
            bool sound = last;
            if (!last)
                sound = end == CellsEnd::Document && xml.endedAtInputEnd() && !state.inCell
                    && (index == 0 || xml.openNames() == m_open);
            if (index == 0)
                m_open = xml.openNames();
            m_sound[index] = sound;
        } catch (...) {
            m_sound[index] = 0;
        }
    }

    // The stretches' rows joined, or nothing when they go back or exceed the cap.
    std::optional<FileRows> join(qint64 *cellsUsed)
    {
        qint64 last = -1;
        qint64 width = 0;
        for (StretchRows &part : m_parts) {
            for (const auto &row : part.rows()) {
                if (row.first <= last)
                    return std::nullopt;
                last = row.first;
            }
            width = std::max(width, part.width());
        }
        const qint64 rows = last + 1;
        if (m_cellsBefore + rows * width > m_ctx.limits.maxCells)
            return std::nullopt;
        FileRows out;
        out.reserve(static_cast<qsizetype>(rows));
        auto pad = [width](FileRow &cells) {
            cells.reserve(static_cast<qsizetype>(width));
            while (cells.size() < width)
                cells.append(QVariant(QString()));
        };
        for (StretchRows &part : m_parts) {
            for (auto &row : part.rows()) {
                while (out.size() < row.first) {
                    out.append(FileRow());
                    pad(out.last());
                }
                pad(row.second);
                out.append(std::move(row.second));
            }
        }
        *cellsUsed = rows * width;
        return out;
    }

    const char *m_doc;
    int m_maxWorkers;
    const SheetEntry &m_sheet;
    const SheetInputs &m_in;
    const Context &m_ctx;
    qint64 m_cellsBefore;
    bool m_failed = false;
    bool m_headDone = false;
    qsizetype m_searched = 0;
    qsizetype m_cursor = 0;
    std::vector<QByteArray> m_open; // what the head leaves open
    std::deque<StretchRows> m_parts;
    std::deque<char> m_sound;
    std::deque<std::thread> m_workers;
};

FileRows readSheetInOnePiece(XmlScanner::Source source, const SheetEntry &sheet, const SheetInputs &in, Context &ctx,
                             qint64 cellsBefore, qint64 *cellsUsed)
{
    XmlScanner xml(std::move(source));
    SheetBuilder builder(ctx, sheet.name, cellsBefore);
    CellState state;
    try {
        scanCells(xml, builder, state, in, ctx, sheet.part);
    } catch (const XmlScanner::Error &e) {
        ctx.fail(QStringLiteral("broken XML in %1: %2").arg(sheet.part, QString::fromUtf8(e.what())));
    }
    *cellsUsed = builder.cellCount();
    return builder.finish();
}

FileRows readSheet(const Archive &archive, const SheetEntry &sheet, const SheetInputs &in, Context &ctx,
                   qint64 cellsBefore, qint64 *cellsUsed, int threads)
{
    constexpr qint64 kSplitFrom = 4 * 1024 * 1024;
    constexpr qint64 kBytesPerThread = 1024 * 1024;
    constexpr int kMaxThreads = 8;
    const qint64 declared = archive.declaredSize(sheet.part);
    if (threads <= 0)
        threads = declared < kSplitFrom
            ? 1
            : int(std::min<qint64>({declared / kBytesPerThread, qint64(std::thread::hardware_concurrency()),
                                    kMaxThreads}));
    // The whole part is held to be split, so only a declared size within the budget is taken.
    if (threads <= 1 || declared <= 0 || declared > ctx.limits.maxInflatedBytes - ctx.inflated) {
        PrefetchedEntry entry(archive, sheet.part, ctx);
        return readSheetInOnePiece([&entry] { return entry.next(); }, sheet, in, ctx, cellsBefore, cellsUsed);
    }
    // Inflating never passes the declared size, so the buffer never moves.
    const std::unique_ptr<char[]> doc(new char[size_t(declared)]);
    qsizetype filled = 0;
    std::exception_ptr inflateFailure;
    std::optional<FileRows> rows;
    {
        PrefetchedEntry entry(archive, sheet.part, ctx);
        StretchReader stretches(doc.get(), threads, sheet, in, ctx, cellsBefore);
        const qsizetype stretchBytes = std::max<qsizetype>(1, qsizetype(declared / (qint64(threads) * 4)));
        try {
            for (QByteArray chunk = entry.next(); !chunk.isEmpty(); chunk = entry.next()) {
                std::memcpy(doc.get() + filled, chunk.constData(), size_t(chunk.size()));
                filled += chunk.size();
                stretches.advance(filled, stretchBytes);
            }
        } catch (const FileRowsError &) {
            inflateFailure = std::current_exception();
        }
        if (!inflateFailure)
            rows = stretches.finish(filled, cellsUsed);
    }
    if (rows)
        return std::move(*rows);
    // In one piece, failing where and how reading as it inflates would.
    XmlScanner::Source chunks = alignedChunks(doc.get(), 0, filled);
    return readSheetInOnePiece(
        [chunks, inflateFailure]() mutable {
            QByteArray chunk = chunks();
            if (chunk.isEmpty() && inflateFailure)
                std::rethrow_exception(inflateFailure);
            return chunk;
        },
        sheet, in, ctx, cellsBefore, cellsUsed);
}

} // namespace

XlsxRowReader::DateKind XlsxRowReader::dateKindOfBuiltInFormat(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57
        || id == 58)
        return DateKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56)
        return DateKind::Time;
    if (id == 22)
        return DateKind::DateTime;
    return DateKind::None;
}

XlsxRowReader::DateKind XlsxRowReader::dateKindOfFormat(QStringView code)
{
    bool date = false;   // y or d
    bool month = false;  // m, a month unless hours or seconds are shown
    bool time = false;   // h, s, AM/PM, elapsed time
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code[i].toLower().unicode();
        switch (c) {
        case u';':
            i = code.size(); // only the first section
            break;
        case u'"': {
            const qsizetype close = code.indexOf(u'"', i + 1);
            i = close < 0 ? code.size() : close;
            break;
        }
        case u'\\':
        case u'_':
        case u'*':
            ++i; // the next character is literal or padding
            break;
        case u'[': {
            const qsizetype close = code.indexOf(u']', i + 1);
            const QStringView inside = code.mid(i + 1, close < 0 ? -1 : close - i - 1);
            // [h], [mm], [ss]: elapsed time; anything else is a colour, locale or condition.
            if (!inside.isEmpty()) {
                const char16_t first = inside[0].toLower().unicode();
                bool same = true;
                for (QChar ch : inside)
                    same = same && ch.toLower().unicode() == first;
                if (same && (first == u'h' || first == u'm' || first == u's'))
                    time = true;
            }
            i = close < 0 ? code.size() : close;
            break;
        }
        case u'y':
        case u'd':
            date = true;
            break;
        case u'm':
            month = true;
            break;
        case u'h':
        case u's':
            time = true;
            break;
        case u'a':
            if (code.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0
                || code.mid(i, 3).compare(u"a/p", Qt::CaseInsensitive) == 0)
                time = true;
            break;
        default:
            break;
        }
    }
    if (month && !time)
        date = true;
    if (date && time)
        return DateKind::DateTime;
    if (date)
        return DateKind::Date;
    if (time)
        return DateKind::Time;
    return DateKind::None;
}

std::optional<QString> XlsxRowReader::serialToIsoText(double serial, DateKind kind, bool date1904)
{
    constexpr double kLastSerial = 2958466.0; // 10000-01-01 in the 1900 system
    if (kind == DateKind::None || !std::isfinite(serial) || serial < 0 || serial >= kLastSerial)
        return std::nullopt;
    qint64 days = static_cast<qint64>(std::floor(serial));
    qint64 seconds = std::llround((serial - static_cast<double>(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QTime clock = QTime(0, 0).addSecs(static_cast<int>(seconds));
    if (kind == DateKind::Time)
        return clock.toString(QStringLiteral("HH:mm:ss"));
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days < 60)
        date = QDate(1899, 12, 31).addDays(days);
    else if (days > 60)
        date = QDate(1899, 12, 30).addDays(days); // day 60 is 1900-02-29, which never was
    if (!date.isValid() || date.year() > 9999)
        return std::nullopt;
    if (kind == DateKind::Date)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + clock.toString(QStringLiteral("HH:mm:ss"));
}

FileRows XlsxRowReader::read(const QByteArray &bytes, const QString &fileName, const ReadProgress &progress,
                             const Limits &limits, int threads)
{
    Context ctx;
    ctx.fileName = fileName;
    ctx.limits = limits;
    ctx.progress = &progress;
    const Archive archive(bytes, ctx);
    const Workbook wb = readWorkbook(archive, ctx);

    // Progress runs over the parts that hold cells and their texts.
    const qint64 before = ctx.inflated;
    qint64 total = 0;
    auto add = [&](const QString &part) {
        const qint64 size = archive.declaredSize(part);
        if (size > 0)
            total = total > std::numeric_limits<qint64>::max() - size ? std::numeric_limits<qint64>::max() : total + size;
    };
    add(wb.sharedStringsPart);
    add(wb.stylesPart);
    for (const SheetEntry &sheet : wb.sheets)
        add(sheet.part);
    ctx.progressTotal = before + total;

    const QStringList shared = readSharedStrings(archive, wb.sharedStringsPart, ctx);
    const QList<DateKind> formats = readCellFormats(archive, wb.stylesPart, ctx);
    const SheetInputs inputs{shared, formats, wb.date1904};
    FileRows rows;
    qint64 cells = 0;
    for (const SheetEntry &sheet : wb.sheets) {
        qint64 used = 0;
        FileRows sheetRows = readSheet(archive, sheet, inputs, ctx, cells, &used, threads);
        cells += used;
        if (rows.isEmpty())
            rows = std::move(sheetRows);
        else
            rows.append(std::move(sheetRows));
    }
    return rows;
}
