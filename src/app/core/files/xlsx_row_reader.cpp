/*
 * Turns the bytes of an .xlsx workbook into one FileTable, the rows of its worksheets stacked in
 * workbook order. readTable opens the zip archive, finds the parts through their relationships,
 * then reads shared strings and cell formats before the sheets, whose cells refer to both by
 * index. Small parts go through QXmlStreamReader; sheets and shared strings are inflated on a
 * second thread and scanned by XmlScanner, with shortcuts for plainly written elements. One
 * Context is shared by all steps: it carries the limits, the count of inflated bytes and the
 * progress callback, and its fail() throws the error that names the workbook.
 */
#include "core/files/xlsx_row_reader.h"

#include "core/files/cell_values.h"
#include "core/files/file_table.h"
#include "core/files/xml_scanner.h"

#include <QDir>
#include <QHash>
#include <QXmlStreamReader>
#include <QtEndian>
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
#if BRIVANA_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace {

// As a number XFD is 24 * 676 + 6 * 26 + 4 = 16384, so a column counted from 1 is valid up to and
// including this value.
constexpr qint64 kMaxColumns = 16384; // XFD
constexpr qint64 kMaxRows = 1048576;
// The most that one read of an entry yields, and so the step in which limits are checked and
// progress is reported.
constexpr qint64 kChunkBytes = 256 * 1024;
// Bounds the room reserved on the word of the file's uniqueCount; the list of strings can still
// grow past it.
constexpr qint64 kMaxReservedRows = 1 << 20;

using Limits = XlsxRowReader::Limits;
using DateKind = XlsxRowReader::DateKind;

// State of one read, handed on by reference so that inflated adds up over all parts and the byte
// limit holds for the workbook as a whole.
struct Context {
    QString fileName;
    Limits limits;
    // Points at the caller's callback, which must outlive the read. The pointer may be null and
    // the callback empty; report() tests both.
    const ReadProgress *progress = nullptr;
    // Written by whichever thread inflates: the one inside PrefetchedEntry while that lives,
    // otherwise the calling thread. No lock guards it, so two parts must not be inflated at the
    // same time.
    qint64 inflated = 0;      // XML bytes read so far, all parts
    // Stays 0 until readTable has added up the sizes; parts read before that report 0 of 0.
    qint64 progressTotal = 0; // declared bytes of the parts to read

    // Throws, so code after a call to it is not reached and open streams are closed by their
    // destructors on the way out.
    [[noreturn]] void fail(const QString &reason) const
    {
        throw FileRowsError(FileRowsError::Kind::BadWorkbook,
                            QStringLiteral("%1 is not a valid workbook: %2").arg(fileName, reason));
    }
    void report() const
    {
        // The count is held to the total because a part without a declared size adds to inflated
        // but not to progressTotal. For sheets and shared strings the callback runs on the
        // inflating thread, not on the caller's.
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
        // The record that ends a zip archive takes 22 bytes by itself, so nothing shorter can be
        // one.
        if (bytes.size() < kEndRecordBytes)
            ctx.fail(QStringLiteral("not a zip archive (%1 bytes)").arg(bytes.size()));
        zip_error_t error;
        zip_error_init(&error);
        // The 0 leaves the memory with the caller and libzip reads from it in place, so the bytes
        // must outlive the Archive. In readTable they are its own parameter, which does.
        zip_source_t *source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()),
                                                        0, &error);
        if (source)
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!m_zip) {
            // Copied into a QString before zip_error_fini, which may free the text behind it.
            const QString reason = zipErrorText(&error);
            // Opening takes over the source only when it succeeds; after a failure it still has to
            // be freed here.
            if (source)
                zip_source_free(source);
            zip_error_fini(&error);
            ctx.fail(QStringLiteral("not a zip archive (%1)").arg(reason));
        }
        zip_error_fini(&error);
    }
    // Nothing was changed, so the archive is discarded rather than closed. A constructor that
    // failed never gets here, so m_zip is not null.
    ~Archive() { zip_discard(m_zip); }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    zip_t *handle() const { return m_zip; }
    bool has(const QString &name) const
    {
        // Case is ignored here, in declaredSize and in EntryStream alike, so a part found by one
        // lookup is found by the others.
        return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }
    // Declared inflated size; -1 when the archive does not say.
    qint64 declaredSize(const QString &name) const
    {
        zip_stat_t st;
        zip_stat_init(&st);
        // A missing entry gives -1 as well; a caller that must tell the two apart asks has() too,
        // as EntryStream does.
        if (zip_stat(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return -1;
        // The size is unsigned in the archive. A claim beyond qint64 is held at the maximum, since
        // a plain cast could turn it negative and make it look undeclared.
        return st.size > static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                       : static_cast<qint64>(st.size);
    }

private:
    zip_t *m_zip = nullptr;
};

// One entry inflated in chunks, never past its declared size or the workbook's
// budget, its CRC checked at the end. Deflated entries go through ISA-L's
// inflate where it is built in, libzip's otherwise and for any other method.
class EntryStream {
public:
    EntryStream(const Archive &archive, const QString &name, Context &ctx) : m_name(name), m_ctx(ctx)
    {
        m_declared = archive.declaredSize(name);
        if (m_declared < 0 && !archive.has(name))
            ctx.fail(QStringLiteral("the part %1 is missing").arg(name));
        // Refuses the part before a byte of it is inflated: with a limit of 100 and 70 already
        // read, a part declaring 40 fails. Subtracting from the limit avoids the overflow that
        // adding to a declared size at the qint64 maximum would bring.
        if (m_declared > ctx.limits.maxInflatedBytes - ctx.inflated)
            ctx.fail(QStringLiteral("the part %1 declares %2 bytes, past the %3 bytes read of a workbook")
                         .arg(name)
                         .arg(m_declared)
                         .arg(ctx.limits.maxInflatedBytes));
        const QByteArray utf8 = name.toUtf8();
#if BRIVANA_HAVE_ISAL
        zip_stat_t st;
        zip_stat_init(&st);
        constexpr zip_uint64_t kNeeded = ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_CRC;
        // All three facts must be known for the direct way: the method and encryption to choose
        // it, the CRC because inflateInto compares it itself.
        if (zip_stat(archive.handle(), utf8.constData(), ZIP_FL_NOCASE, &st) == 0 && (st.valid & kNeeded) == kNeeded
            && st.comp_method == ZIP_CM_DEFLATE && st.encryption_method == ZIP_EM_NONE) {
            // Asks for the bytes as they lie in the archive, still deflated; libzip then does no
            // inflating of its own for this entry.
            m_file = zip_fopen(archive.handle(), utf8.constData(), ZIP_FL_NOCASE | ZIP_FL_COMPRESSED);
            if (m_file) {
                m_inflate = std::make_unique<inflate_state>();
                isal_inflate_init(m_inflate.get());
                m_inflate->crc_flag = ISAL_GZIP_NO_HDR; // raw deflate, its CRC-32 kept as it goes
                m_crc = st.crc;
                m_input = QByteArray(kInputBytes, Qt::Uninitialized);
            }
        }
#endif
        // Also taken when opening the raw bytes failed above; m_inflate is then unset and fill()
        // reads through libzip.
        if (!m_file)
            m_file = zip_fopen(archive.handle(), utf8.constData(), ZIP_FL_NOCASE);
        if (!m_file)
            ctx.fail(QStringLiteral("the part %1 cannot be opened (%2)")
                         .arg(name, QString::fromUtf8(zip_strerror(archive.handle()))));
    }
    // The constructor either sets m_file or throws, so it needs no null check here.
    ~EntryStream() { zip_fclose(m_file); }
    EntryStream(const EntryStream &) = delete;
    EntryStream &operator=(const EntryStream &) = delete;

    // Turns true when read() has met the end, not already when the last bytes were handed out.
    bool atEnd() const { return m_end; }

    // The next chunk, after `room` bytes left unwritten at its front; empty at the end of the entry.
    QByteArray read(qsizetype room = 0)
    {
        if (m_end)
            return {};
        // Left uninitialized because fill() overwrites the part behind the room. The room itself
        // holds no meaningful bytes until the receiver writes there.
        QByteArray chunk(room + kChunkBytes, Qt::Uninitialized);
        const qint64 n = fill(chunk.data() + room, kChunkBytes);
        // Callers must read up to this empty chunk to be sure of the CRC check: ISA-L's way makes
        // it when the deflate stream finishes, libzip when a read meets the end.
        if (n == 0) {
            m_end = true;
            return {};
        }
        m_read += n;
        m_ctx.inflated += n;
        // The chunk that crosses a limit is dropped with the exception, so no more than one chunk
        // of 256 KiB is inflated past it.
        if (m_declared >= 0 && m_read > m_declared)
            m_ctx.fail(QStringLiteral("the part %1 inflates past its declared %2 bytes").arg(m_name).arg(m_declared));
        if (m_ctx.inflated > m_ctx.limits.maxInflatedBytes)
            m_ctx.fail(QStringLiteral("the part %1 inflates past the %2 bytes read of a workbook")
                           .arg(m_name)
                           .arg(m_ctx.limits.maxInflatedBytes));
        chunk.truncate(room + static_cast<qsizetype>(n));
        m_ctx.report();
        return chunk;
    }

private:
    static constexpr qsizetype kInputBytes = 64 * 1024;

    [[noreturn]] void failInflate(const QString &reason) const
    {
        m_ctx.fail(QStringLiteral("the part %1 cannot be inflated (%2)").arg(m_name, reason));
    }

    // Bytes written into the chunk; 0 at the end.
    qint64 fill(char *out, qsizetype size)
    {
#if BRIVANA_HAVE_ISAL
        if (m_inflate)
            return inflateInto(out, size);
#endif
        const zip_int64_t n = zip_fread(m_file, out, static_cast<zip_uint64_t>(size));
        if (n < 0)
            failInflate(QString::fromUtf8(zip_file_strerror(m_file)));
        return n;
    }

#if BRIVANA_HAVE_ISAL
    // Fills the output as far as the stream allows. The state in m_inflate lives on between calls,
    // so a call may stop in the middle of a block when the output is full and the next one carries
    // on there.
    qint64 inflateInto(char *out, qsizetype size)
    {
        inflate_state &s = *m_inflate;
        s.next_out = reinterpret_cast<uint8_t *>(out);
        s.avail_out = uint32_t(size);
        while (s.avail_out > 0 && s.block_state != ISAL_BLOCK_FINISH) {
            // Input is fetched only when the last piece is used up, as next_in points into m_input
            // and a new read overwrites it.
            if (s.avail_in == 0 && !m_inputDone) {
                const zip_int64_t got = zip_fread(m_file, m_input.data(), static_cast<zip_uint64_t>(m_input.size()));
                if (got < 0)
                    failInflate(QString::fromUtf8(zip_file_strerror(m_file)));
                // A read of 0 bytes ends the input, but the inflater is still called, since it may
                // hold output that it had no room for before.
                m_inputDone = got == 0;
                s.next_in = reinterpret_cast<uint8_t *>(m_input.data());
                s.avail_in = uint32_t(got);
            }
            // Both sides are noted because a step may take input without writing anything, or
            // write held output without taking input; either counts as progress.
            const uint32_t roomBefore = s.avail_out;
            const uint32_t inputBefore = s.avail_in;
            const int result = isal_inflate(&s);
            if (result < 0)
                failInflate(QStringLiteral("broken deflate data, code %1").arg(result));
            // Nothing read and nothing written before the stream's end: cut short, or stuck.
            if (s.block_state != ISAL_BLOCK_FINISH && s.avail_out == roomBefore && s.avail_in == inputBefore)
                failInflate(m_inputDone ? QStringLiteral("its data ends early") : QStringLiteral("broken deflate data"));
        }
        // The running CRC covers the whole entry only once the stream has finished. m_checked
        // keeps the comparison to one time, as read() calls again to learn of the end.
        if (s.block_state == ISAL_BLOCK_FINISH && !m_checked) {
            m_checked = true;
            if (s.crc != m_crc)
                failInflate(QStringLiteral("CRC error"));
        }
        return qint64(size) - qint64(s.avail_out);
    }

    std::unique_ptr<inflate_state> m_inflate;
    QByteArray m_input;
    zip_uint32_t m_crc = 0;
    bool m_inputDone = false;
    bool m_checked = false;
#endif
    QString m_name;
    Context &m_ctx;
    zip_file_t *m_file = nullptr;
    // With -1 for an undeclared size, only the workbook's limit bounds the part.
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
        // Makes name() give the local name, so an element compares alike whether or not the writer
        // put a prefix before it.
        m_xml.setNamespaceProcessing(true);
    }

    // Pulls one token, feeding the parser on the way: its premature end error means that it ran
    // out of bytes, and after addData it goes on where it stopped.
    QXmlStreamReader::TokenType next()
    {
        // What follows the root element is not parsed, and calling again after the end is allowed.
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
                        // After an empty chunk atEnd() is true, so the next turn ends in the
                        // failure below instead of looping for ever.
                        continue;
                    }
                    m_ctx.fail(QStringLiteral("the part %1 ends before its XML does").arg(m_name));
                }
                m_ctx.fail(QStringLiteral("broken XML in %1 at line %2: %3")
                               .arg(m_name)
                               .arg(m_xml.lineNumber())
                               .arg(m_xml.errorString()));
            case QXmlStreamReader::DTD:
                // fail() does not return, so control cannot run on into the next case.
                m_ctx.fail(QStringLiteral("the part %1 has a document type declaration").arg(m_name));
            case QXmlStreamReader::StartElement:
                ++m_depth;
                return token;
            case QXmlStreamReader::EndElement:
                // At depth 0 this is the root's own end tag. It is still returned, and the call
                // after it gives EndDocument.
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
    // Only attributes without a namespace match. A missing attribute gives an empty view, which
    // callers cannot tell from one written empty.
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

// For xl/workbook.xml this is xl; a part at the top of the archive gives an empty string.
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

// For xl/workbook.xml this is xl/_rels/workbook.xml.rels. An empty name stands for the package
// itself and gives _rels/.rels.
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
        // An external target lies outside the archive, so there is no part to resolve it to.
        if (xml.attribute(u"TargetMode") == u"External")
            continue;
        out.append({xml.attribute(u"Id").toString(), xml.attribute(u"Type").toString(),
                    resolveTarget(folder, xml.attribute(u"Target").toString())});
    }
    return out;
}

// Only the end of the type is compared, because the transitional and strict schemas put different
// prefixes before the same last word. The first match wins. The pointer leads into the list, which
// must stay alive and unchanged while it is used.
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

// The sheets keep the order of the workbook part, which becomes the order of their rows in the
// table. The two part names may point at parts that do not exist; their readers check.
struct Workbook {
    QList<SheetEntry> sheets;
    bool date1904 = false;
    QString sharedStringsPart;
    QString stylesPart;
};

Workbook readWorkbook(const Archive &archive, Context &ctx)
{
    // The usual place, used when the package's relationships name no main document.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    const QList<Relationship> packageRels = readRelationships(archive, QString(), ctx);
    if (const Relationship *main = relationshipOfType(packageRels, u"/officeDocument"))
        workbookPart = main->target;
    if (!archive.has(workbookPart))
        ctx.fail(QStringLiteral("it has no workbook part"));
    const QList<Relationship> rels = readRelationships(archive, workbookPart, ctx);
    // Holds pointers into rels, which must not change while this is in use. When an id occurs
    // twice the later relationship counts.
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
            // Takes both spellings of an XML boolean; a missing attribute or any other text means
            // false.
            wb.date1904 = v == u"1" || v == u"true";
        } else if (xml.name() == u"sheet") {
            const QString name = xml.attribute(u"name").toString();
            // The link to the part is the id in the relationships namespace, which plain
            // attribute() passes over.
            const Relationship *rel = byId.value(xml.qualifiedAttribute(u"id").toString());
            // External relationships were left out of rels, so a sheet that points at one fails
            // here too.
            if (!rel)
                ctx.fail(QStringLiteral("the sheet \"%1\" has no part").arg(name));
            // Chart and dialog sheets hold no cells.
            if (rel->type.endsWith(u"/worksheet"))
                wb.sheets.append({name, rel->target});
        }
    }
    // A workbook with nothing but chart or dialog sheets fails as well, as those were not added.
    if (wb.sheets.isEmpty())
        ctx.fail(QStringLiteral("it has no sheet"));
    const QString folder = folderOf(workbookPart);
    const Relationship *shared = relationshipOfType(rels, u"/sharedStrings");
    // Without a relationship the usual file name beside the workbook part is tried.
    wb.sharedStringsPart = shared ? shared->target : resolveTarget(folder, QStringLiteral("sharedStrings.xml"));
    const Relationship *styles = relationshipOfType(rels, u"/styles");
    wb.stylesPart = styles ? styles->target : resolveTarget(folder, QStringLiteral("styles.xml"));
    return wb;
}

// An entry inflated on a thread of its own, a few chunks ahead of the parser.
class PrefetchedEntry {
public:
    // The stream opens on the calling thread, so a missing or oversized part fails here before a
    // thread exists. The thread starts in the body, when every member it uses has been built.
    PrefetchedEntry(const Archive &archive, const QString &name, Context &ctx) : m_stream(archive, name, ctx)
    {
        m_thread = std::thread([this] { run(); });
    }
    // May run while the thread still waits for room in a full queue, as when a parse error unwinds
    // the reader. The flag wakes it, and the join keeps it from touching members that are being
    // destroyed.
    ~PrefetchedEntry()
    {
        {
            // Setting the flag under the lock keeps the thread from testing its condition, missing
            // the change and then sleeping through the notification.
            const std::lock_guard lock(m_mutex);
            m_cancel = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    PrefetchedEntry(const PrefetchedEntry &) = delete;
    PrefetchedEntry &operator=(const PrefetchedEntry &) = delete;

    // The next chunk, after XmlScanner::kChunkRoom bytes of room, empty at the end; the
    // inflating thread's failure is thrown here.
    QByteArray next()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_done; });
        // Queued chunks go out before the end or an error is looked at, so the parser still gets
        // what was inflated ahead of a failure.
        if (!m_queue.empty()) {
            QByteArray chunk = std::move(m_queue.front());
            m_queue.pop_front();
            // There is room again, so a thread held up by a full queue can go on.
            m_changed.notify_all();
            return chunk;
        }
        // The error stays stored and is thrown again by any later call; after a normal end,
        // further calls keep returning an empty chunk.
        if (m_error)
            std::rethrow_exception(m_error);
        return {};
    }

private:
    // At most four chunks of 256 KiB wait in the queue, about 1 MiB, besides the one the thread
    // holds while waiting for room.
    static constexpr size_t kAhead = 4;

    void run()
    {
        try {
            for (;;) {
                // Inflates without the lock, so the parser can take chunks in the meantime; only
                // the queue and the flags are touched under it.
                QByteArray chunk = m_stream.read(XmlScanner::kChunkRoom);
                std::unique_lock lock(m_mutex);
                if (chunk.isEmpty()) {
                    m_done = true;
                    m_changed.notify_all();
                    return;
                }
                // Holds the thread back when parsing is slower than inflating. m_cancel is part of
                // the condition because after it nobody takes chunks any more.
                m_changed.wait(lock, [this] { return m_queue.size() < kAhead || m_cancel; });
                if (m_cancel)
                    return;
                m_queue.push_back(std::move(chunk));
                m_changed.notify_all();
            }
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            // An exception leaving the thread's function would end the program, so it is kept for
            // next() to throw. m_done must be set with it, or next() would wait for ever on an
            // empty queue.
            m_error = std::current_exception();
            m_done = true;
            m_changed.notify_all();
        }
    }

    // Used by the thread alone once it has started.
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
    // The scanner fetches its chunks through a lambda that holds this, so the object must stay
    // where it is; the uncopyable m_entry sees to that. m_entry is declared before m_scanner and
    // so outlives it.
    BulkPart(const Archive &archive, const QString &name, Context &ctx)
        : m_entry(archive, name, ctx), m_scanner([this] { return m_entry.next(); }, XmlScanner::kChunkRoom), m_name(name),
          m_ctx(ctx)
    {
    }
    XmlScanner::Token next()
    {
        // Only the scanner's own error is translated here. A failure from inflating is of another
        // type and already names the part.
        try {
            return m_scanner.next();
        } catch (const XmlScanner::Error &e) {
            m_ctx.fail(QStringLiteral("broken XML in %1: %2").arg(m_name, QString::fromUtf8(e.what())));
        }
    }
    // Inflates what is left after the root element, for the CRC checked at the end.
    void drain()
    {
        // The chunks are thrown away; what counts is that a failure at the end of the entry, a CRC
        // error included, is thrown out of next().
        while (!m_entry.next().isEmpty()) {
        }
    }
    // Used with skip(): the caller reads an element straight from these bytes, then skips its
    // length so that the tokens go on behind it.
    QByteArrayView unread() const { return m_scanner.unread(); }
    void skip(qsizetype bytes) { m_scanner.skip(bytes); }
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
    // N counts the literal's closing zero as well: for "si" it is 3, and two characters are
    // compared.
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
    // start(), characters() and end() must be called in document order, for the elements inside an
    // item, with reset() before the next item.
    void start(QByteArrayView name)
    {
        // Text below rPh is passed over until the count is back at 0: an item with the text A and
        // a phonetic hint B yields A.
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
        // Appends, as one text may come in several pieces and an item may have several runs: runs
        // of ab and cd give abcd.
        if (m_inText)
            m_text.append(text.data(), size_t(text.size()));
    }
    // The view is good only until the next characters() or reset().
    QByteArrayView text() const { return QByteArrayView(m_text.data(), qsizetype(m_text.size())); }
    void reset()
    {
        m_phonetic = 0;
        m_inText = false;
        m_text.clear();
    }

private:
    std::string m_text;
    int m_phonetic = 0;
    bool m_inText = false;
};

// A string item of one run written plainly at the start of the bytes, <si><t>…</t></si>,
// its text kept as written (xml:space="preserve", as some writers give every run, reads
// alike): the element's length, or 0 for anything else.
qsizetype plainStringItem(QByteArrayView bytes, QByteArrayView *text)
{
    constexpr QByteArrayView kOpen("<si><t>");
    constexpr QByteArrayView kOpenPreserved("<si><t xml:space=\"preserve\">");
    constexpr QByteArrayView kClose("</t></si>");
    qsizetype at = 0;
    if (bytes.startsWith(kOpen))
        at = kOpen.size();
    else if (bytes.startsWith(kOpenPreserved))
        at = kOpenPreserved.size();
    else
        return 0;
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    const char *p = begin + at;
    // The first byte marked in kTextStop must begin the closing tags. Any other stop, or an item
    // that the end of the buffer cuts off, returns 0 and is left to the tokens.
    while (p < end && !XmlBytes::kTextStop[uchar(*p)])
        ++p;
    if (end - p < kClose.size() || std::memcmp(p, kClose.data(), size_t(kClose.size())) != 0)
        return 0;
    *text = QByteArrayView(begin + at, p - (begin + at));
    // For an item whose text is ab this is 7 + 2 + 9 = 18, and the text covers just the two bytes
    // between the tags.
    return p + kClose.size() - begin;
}

// Every string item's text appended to the table's buffer, its span by index.
std::vector<FileTable::Span> readSharedStrings(const Archive &archive, const QString &part, Context &ctx,
                                               FileTableBuilder &table)
{
    // Cells refer to strings by position, so every si must add exactly one span, empty ones too,
    // or all later indexes would shift.
    std::vector<FileTable::Span> strings;
    // A workbook may do without this part. If a cell names a string all the same, scanCells fails
    // on the index.
    if (!archive.has(part))
        return strings;
    BulkPart xml(archive, part, ctx);
    StringItemText item;
    bool inItem = false;
    for (;;) {
        // Most items are one run of text, <si><t>…</t></si>: read whole, without tokens.
        if (!inItem) {
            QByteArrayView text;
            if (const qsizetype length = plainStringItem(xml.unread(), &text)) {
                xml.skip(length);
                // The text is a view into the scanner's buffer, so it is appended before anything
                // more is read.
                strings.push_back(table.append(text));
                continue;
            }
        }
        const XmlScanner::Token token = xml.next();
        // Tested ahead of the switch, where a break would leave only the switch and not the loop.
        if (token == XmlScanner::Token::EndDocument)
            break;
        switch (token) {
        case XmlScanner::Token::StartElement:
            if (is(xml.name(), "si")) {
                inItem = true;
                item.reset();
            } else if (inItem) {
                item.start(xml.name());
            } else if (is(xml.name(), "sst")) {
                if (const std::optional<qint64> count = CellValues::digits(xml.attribute("uniqueCount")))
                    strings.reserve(size_t(std::min(*count, kMaxReservedRows)));
            }
            break;
        case XmlScanner::Token::EndElement:
            if (is(xml.name(), "si")) {
                inItem = false;
                strings.push_back(table.append(item.text()));
                item.reset();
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
    xml.drain();
    return strings;
}

int toInt(QStringView text, bool *ok)
{
    return text.toInt(ok);
}

// Date kind of every cell format (cellXfs), by index.
QList<DateKind> readCellFormats(const Archive &archive, const QString &part, Context &ctx)
{
    // A cell's style is a position in cellXfs, so the result needs one entry for each xf, in
    // order. Ids and custom formats are collected first and joined after the part is read,
    // whichever comes first in it.
    QList<DateKind> kinds;
    // With no formats known, closeCell takes every number as a plain one.
    if (!archive.has(part))
        return kinds;
    QHash<int, DateKind> custom;
    QList<int> formatIds;
    // Needed because xf elements also occur in cellStyleXfs, and counting those would shift the
    // indexes.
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
            // An xf without a readable id still takes its place, as format 0.
            formatIds.append(ok ? id : 0);
        }
    }
    kinds.reserve(formatIds.size());
    // A format the file defines itself wins over the built-in meaning of the same id, also when it
    // turns out to be no date.
    for (int id : formatIds)
        kinds.append(custom.contains(id) ? custom.value(id) : XlsxRowReader::dateKindOfBuiltInFormat(id));
    return kinds;
}

enum class RefResult { Ok, Malformed, Past };

// "AB12" → column 27 and row 11, both from 0.
RefResult parseCellReference(QByteArrayView ref, qint64 *column, qint64 *row)
{
    const char *p = ref.data();
    const char *const end = p + ref.size();
    qint64 col = 0;
    for (; p < end; ++p) {
        const unsigned letter = unsigned((*p | 0x20) - 'a'); // either case; nothing else falls in 0..25
        if (letter >= 26)
            break;
        // Letters count from 1, base 26. For AB the value goes 0 * 26 + 1 = 1, then 1 * 26 + 2 =
        // 28, and taking off 1 at the end gives column 27.
        col = col * 26 + letter + 1;
        // Tested after each letter, so a reference of any length cannot overflow the number; the
        // row's digits below are held the same way.
        if (col > kMaxColumns)
            return RefResult::Past;
    }
    // Both halves are required: 12 has no letters and AB has no digits.
    if (p == ref.data() || p == end)
        return RefResult::Malformed;
    qint64 r = 0;
    for (; p < end; ++p) {
        const unsigned digit = unsigned(*p - '0');
        if (digit > 9)
            return RefResult::Malformed;
        r = r * 10 + digit;
        if (r > kMaxRows)
            return RefResult::Past;
    }
    // Rows count from 1, so A0 is malformed. The outputs are written only after this test, that is
    // only with Ok.
    if (r == 0)
        return RefResult::Malformed;
    *column = col - 1;
    *row = r - 1;
    return RefResult::Ok;
}

using CellKind = FileTable::CellKind;
using Span = FileTable::Span;

// One worksheet's cells into the table, rows and columns from 0, every row as
// wide as the sheet; a later value for the same cell replaces the earlier one.
// Writers put cells in rising order and they are appended as they come; a cell
// that goes back past what a row holds turns the sheet into a list of cells,
// sorted when the sheet ends.
class TableSheet {
public:
    // cellsBefore is what earlier sheets used, so that the cell limit runs over the whole
    // workbook. The sheet's row 0 lies at the table's row count of this moment, kept in
    // m_firstRow; no one else may add rows until finish().
    TableSheet(FileTableBuilder &table, Context &ctx, const QString &sheetName, qint64 cellsBefore, qint64 partBytes)
        : m_table(table), m_ctx(ctx), m_sheetName(sheetName), m_cellsBefore(cellsBefore),
          m_firstRow(table.rowCount()), m_partBytes(partBytes)
    {
    }

    void reserve(qint64 rows, qint64 columns)
    {
        // No more cells than the part could hold, whatever its dimension claims.
        constexpr qint64 kLeastBytesPerCell = 15; // <c><v>1</v></c>
        // A dimension that claims too much is ignored rather than refused, since it is only a
        // hint; put() fails when real cells pass the limit.
        if (rows <= 0 || columns <= 0 || columns > kMaxColumns || m_cellsBefore + rows * columns > m_ctx.limits.maxCells)
            return;
        // A part of 1500 bytes reserves room for at most 100 cells, even if its dimension runs to
        // XFD1048576. An undeclared size, -1, adds no room.
        const qint64 cells = std::min(rows * columns, std::max<qint64>(0, m_partBytes) / kLeastBytesPerCell);
        m_table.reserve(m_table.rowCount() + std::min(rows, cells), m_table.cellCount() + cells);
    }

    Span append(QByteArrayView bytes) { return m_table.append(bytes); }

    // Tries in turn: add to the list if the sheet has become one, replace a cell its row already
    // stores, turn the sheet into a list if a later row has begun, and otherwise append to the
    // last row.
    void put(qint64 row, qint64 column, CellKind kind, Span span)
    {
        const qint64 rows = std::max(m_rows, row + 1);
        const qint64 width = std::max(m_width, column + 1);
        if (rows > m_rows || width > m_width) {
            // The limit counts the whole rectangle and not the cells written, because every row
            // gets the full width in the end: A1 and J1000 alone make 1000 * 10 = 10000 cells.
            if (m_cellsBefore + rows * width > m_ctx.limits.maxCells)
                m_ctx.fail(QStringLiteral("the sheet \"%1\" uses %2 rows by %3 columns, more than is read")
                               .arg(m_sheetName)
                               .arg(rows)
                               .arg(width));
            m_width = width;
        }
        if (m_sparse) {
            m_rows = rows;
            m_cells.push_back({row, column, kind, span});
            return;
        }
        const qsizetype at = m_firstRow + qsizetype(row);
        // Starts the rows skipped in the file as well, so that the sheet's row numbers and the
        // table's stay in step.
        while (m_table.rowCount() <= at)
            m_table.startRow();
        m_rows = rows;
        const qsizetype stored = m_table.storedCells(at);
        // The place holds an earlier value or the Empty put there to fill a gap; either is
        // replaced, in whichever row it lies.
        if (column < stored) {
            m_table.setCell(at, qsizetype(column), kind, span);
            return;
        }
        // Cells are appended to the newest row only. After B1 and A2, a C1 lies past the two cells
        // of row 0 while row 1 has begun, so the sheet becomes a list.
        if (at + 1 < m_table.rowCount()) {
            toList();
            m_cells.push_back({row, column, kind, span});
            return;
        }
        // Fills the gap, as a stored cell's column is its position in the row.
        for (qsizetype c = stored; c < column; ++c)
            m_table.addCell(CellKind::Empty, {0, 0});
        m_table.addCell(kind, span);
    }

    void finish()
    {
        if (m_sparse) {
            // Must be stable: values for the same cell keep the order they came in, and the loop
            // below lets the last of them stand.
            std::stable_sort(m_cells.begin(), m_cells.end(), [](const ListedCell &a, const ListedCell &b) {
                return a.row != b.row ? a.row < b.row : a.column < b.column;
            });
            size_t i = 0;
            // Goes over every row up to the last one used, so that rows without a cell are started
            // too.
            for (qint64 r = 0; r < m_rows; ++r) {
                m_table.startRow();
                const qsizetype at = m_table.rowCount() - 1;
                for (; i < m_cells.size() && m_cells[i].row == r; ++i) {
                    const ListedCell &cell = m_cells[i];
                    const qsizetype stored = m_table.storedCells(at);
                    if (cell.column < stored) {
                        m_table.setCell(at, qsizetype(cell.column), cell.kind, cell.span); // the later one
                        continue;
                    }
                    for (qsizetype c = stored; c < cell.column; ++c)
                        m_table.addCell(CellKind::Empty, {0, 0});
                    m_table.addCell(cell.kind, cell.span);
                }
            }
            m_cells = {};
        }
        // Until now rows reach only as far as their last stored cell; the sheet's width is final
        // only after its last cell.
        for (qsizetype r = m_firstRow; r < m_table.rowCount(); ++r)
            m_table.setWidth(r, qsizetype(m_width));
    }
    // The rectangle that the limit counts, not the number of cells holding something.
    qint64 cellCount() const { return m_rows * m_width; }

private:
    struct ListedCell {
        qint64 row;
        qint64 column;
        CellKind kind;
        Span span;
    };

    // Takes the stored cells back out of the table in order, Empty fillers included, then drops
    // their rows. A filler comes ahead of any later value for its cell, which then replaces it.
    // Only spans are copied, so truncateRows must leave the text bytes in place.
    void toList()
    {
        for (qsizetype r = m_firstRow; r < m_table.rowCount(); ++r)
            for (qsizetype c = 0; c < m_table.storedCells(r); ++c)
                m_cells.push_back({r - m_firstRow, c, m_table.kindAt(r, c), m_table.spanAt(r, c)});
        m_table.truncateRows(m_firstRow);
        m_sparse = true;
    }

    FileTableBuilder &m_table;
    Context &m_ctx;
    QString m_sheetName;
    qint64 m_cellsBefore;
    qsizetype m_firstRow;
    qint64 m_partBytes;
    qint64 m_rows = 0;
    qint64 m_width = 0;
    bool m_sparse = false;
    std::vector<ListedCell> m_cells;
};

void failReference(const Context &ctx, RefResult result, QByteArrayView ref, const QString &part)
{
    // Cut to 40 bytes, so that a damaged reference cannot swell the message.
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
    // An unknown type is treated as a number, like a missing one.
    return CellType::Number;
}

// Refers to lists owned by readTable, which must outlive the reading of all sheets; sharedUses is
// written through while the rest is only read.
struct SheetInputs {
    const std::vector<Span> &sharedStrings;
    const QList<DateKind> &cellFormats;
    bool date1904 = false;
    std::vector<quint8> *sharedUses = nullptr; // cells that show each shared string, counted up to 2
};

// A cell's attributes that are read; the first of each name counts.
struct CellAttributes {
    // These are views into the scanner's buffer and good only until it reads on; openCell takes
    // what it needs at once and stores none of them.
    QByteArrayView ref;
    QByteArrayView type;
    QByteArrayView style;
    // Read as they were scanned, when written plainly.
    bool refRead = false;
    bool styleRead = false;
    qint64 column = 0; // from 0
    qint64 row = 0;
    qint64 styleIndex = -1;
};

CellAttributes cellAttributes(const XmlScanner &xml)
{
    CellAttributes out;
    bool haveRef = false, haveType = false, haveStyle = false;
    for (qsizetype i = 0, n = xml.attributeCount(); i < n; ++i) {
        const QByteArrayView attribute = xml.attributeName(i);
        // Only r, s and t are wanted, so the length alone rules out other names.
        if (attribute.size() != 1)
            continue;
        if (attribute[0] == 'r' && !haveRef) {
            out.ref = xml.attributeValue(i);
            haveRef = true;
        } else if (attribute[0] == 't' && !haveType) {
            out.type = xml.attributeValue(i);
            haveType = true;
        } else if (attribute[0] == 's' && !haveStyle) {
            out.style = xml.attributeValue(i);
            haveStyle = true;
        }
    }
    return out;
}

// A cell written plainly at the start of the bytes: <c …/>, <c …></c> or
// <c …><v>…</v></c>, attributes apart by one space, no entity, carriage return
// or other markup; anything else is left to the scanner's tokens.
struct PlainCell {
    CellAttributes attributes;
    QByteArrayView value;
    bool hasValue = false;
    qsizetype length = 0; // of the whole element
};

// The digits of the last reference read plainly, the first bytes lowest, and their row:
// cells of a row repeat them, so they are compared at once rather than read digit by digit.
struct RowDigits {
    // For row 12 the bytes are 0x31 and 0x32, kept as 0x3231 with length 2.
    quint64 bytes = 0;
    qsizetype length = 0; // 0: none yet
    // Counts from 1 as written; 1 is taken off when it goes into a cell.
    qint64 row = 0;
};

// Consumes nothing: on false the caller reads the same bytes again as tokens, and the half-filled
// cell must be dropped. What was put into last stays usable, since its digits and its row are set
// together.
bool readPlainCell(QByteArrayView bytes, PlainCell *cell, RowDigits *last)
{
    using XmlBytes::kPlainName;
    using XmlBytes::kTextStop;
    using XmlBytes::kValueStop;
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    const char *p = begin;
    // Four bytes are the least a cell can take. Longer names that begin with c fail below, where a
    // closing bracket, a slash or a space must follow.
    if (end - p < 4 || p[0] != '<' || p[1] != 'c')
        return false;
    p += 2;
    bool haveRef = false, haveType = false, haveStyle = false;
    int attributes = 0;
    for (;;) {
        // The tag goes on beyond the buffer; the tokens can fetch more, this function cannot.
        if (p >= end)
            return false;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (end - p < 2 || p[1] != '>')
                return false;
            cell->hasValue = false;
            cell->length = p + 2 - begin;
            return true;
        }
        if (*p != ' ')
            return false;
        // A name of one letter and a value in double quotes, the way writers give a cell's
        // reference, style and type: read as they are scanned. Any other byte leaves the
        // attribute to the loop below, which reads it from its start.
        if (end - p >= 5 && p[2] == '=' && p[3] == '"' && attributes < XmlScanner::kMaxAttributes) {
            // p stands on the space, so the letter is at p[1], the equals sign and quote follow,
            // and the value starts at p + 4.
            const char letter = p[1];
            const char *const value = p + 4;
            const char *q = value;
            if (letter == 'r' && !haveRef) {
                qint64 column = 0, row = 0;
                for (; q < end && q - value < 3 && unsigned((*q | 0x20) - 'a') < 26; ++q)
                    column = column * 26 + unsigned((*q | 0x20) - 'a') + 1;
                const char *const digitsAt = q;
                // Loads eight bytes and masks off those past the remembered length, 0xFFFF for two
                // digits. The quote must follow directly, or 12 would match the start of 123.
                // Lengths are 1 to 7, so the shift stays below 64.
                if (last->length > 0 && end - q >= 8
                    && (qFromLittleEndian<quint64>(q) & ((quint64(1) << (8 * last->length)) - 1)) == last->bytes
                    && q[last->length] == '"') {
                    row = last->row;
                    q += last->length;
                } else {
                    // Seven digits are enough for 1048576. An eighth leaves q on a digit instead
                    // of the quote, and the attribute goes to the loop below.
                    for (; q < end && q - digitsAt < 7 && unsigned(*q - '0') <= 9; ++q)
                        row = row * 10 + unsigned(*q - '0');
                    // Remembered only with eight bytes left to load. The row may still be out of
                    // range, as the check below is made again at every use.
                    if (q < end && *q == '"' && q > digitsAt && end - digitsAt >= 8) {
                        last->length = q - digitsAt;
                        last->bytes = qFromLittleEndian<quint64>(digitsAt) & ((quint64(1) << (8 * last->length)) - 1);
                        last->row = row;
                    }
                }
                // If anything is off, p has not moved and haveRef is unset, so the loop below
                // takes the value as text and parseCellReference decides how it fails.
                if (q < end && *q == '"' && digitsAt > value && q > digitsAt && column <= kMaxColumns && row >= 1
                    && row <= kMaxRows) {
                    cell->attributes.ref = QByteArrayView(value, q - value);
                    cell->attributes.refRead = true;
                    cell->attributes.column = column - 1;
                    cell->attributes.row = row - 1;
                    haveRef = true;
                    ++attributes;
                    p = q + 1;
                    continue;
                }
            } else if (letter == 's' && !haveStyle) {
                qint64 style = 0;
                // An index of more than nine digits is left to the loop below, and then to
                // CellValues::digits in openCell.
                for (; q < end && q - value < 9 && unsigned(*q - '0') <= 9; ++q)
                    style = style * 10 + unsigned(*q - '0');
                if (q < end && *q == '"' && q > value) {
                    cell->attributes.style = QByteArrayView(value, q - value);
                    cell->attributes.styleRead = true;
                    cell->attributes.styleIndex = style;
                    haveStyle = true;
                    ++attributes;
                    p = q + 1;
                    continue;
                }
            } else if (letter == 't' && !haveType) {
                while (q < end && q - value < 16 && unsigned((*q | 0x20) - 'a') < 26)
                    ++q;
                // An empty type passes here too and counts as a number in cellTypeOf.
                if (q < end && *q == '"') {
                    cell->attributes.type = QByteArrayView(value, q - value);
                    haveType = true;
                    ++attributes;
                    p = q + 1;
                    continue;
                }
            }
        }
        // Whichever way above gave up, p still stands on the space, and this step moves it to the
        // name.
        const char *const name = ++p;
        while (p < end && kPlainName[uchar(*p)])
            ++p;
        if (p == name || end - p < 2 || p[0] != '=' || (p[1] != '"' && p[1] != '\''))
            return false;
        const qsizetype nameLength = p - name;
        const char quote = p[1];
        p += 2;
        const char *const value = p;
        while (p < end && !kValueStop[uchar(*p)])
            ++p;
        // The value must end at the quote it began with. Past the scanner's own limit of
        // attributes the tag is left to the scanner to judge.
        if (p >= end || *p != quote || ++attributes > XmlScanner::kMaxAttributes)
            return false;
        // A namespace declared on the cell itself is left to the scanner.
        if (nameLength == 5 && std::memcmp(name, "xmlns", 5) == 0)
            return false;
        if (nameLength == 1) {
            const QByteArrayView text(value, p - value);
            if (*name == 'r' && !haveRef) {
                // refRead stays false, so openCell parses this text itself and fails if it is
                // malformed.
                cell->attributes.ref = text;
                haveRef = true;
            } else if (*name == 't' && !haveType) {
                cell->attributes.type = text;
                haveType = true;
            } else if (*name == 's' && !haveStyle) {
                cell->attributes.style = text;
                haveStyle = true;
            }
        }
        ++p;
    }
    if (end - p >= 4 && std::memcmp(p, "</c>", 4) == 0) {
        cell->hasValue = false;
        cell->length = p + 4 - begin;
        return true;
    }
    // A formula ahead of the value, or an inline string, is not plain and goes to the tokens.
    if (end - p < 3 || std::memcmp(p, "<v>", 3) != 0)
        return false;
    p += 3;
    const char *const text = p;
    while (p < end && !kTextStop[uchar(*p)])
        ++p;
    if (end - p < 8 || std::memcmp(p, "</v></c>", 8) != 0)
        return false;
    cell->value = QByteArrayView(text, p - text);
    cell->hasValue = true;
    // With A1 as its only attribute and the value 5, a cell measures 10 + 3 + 1 + 8 = 22 bytes.
    cell->length = p + 8 - begin;
    return true;
}

// A shared string's index: plain digits straight, white space around them allowed.
std::optional<qint64> sharedIndex(QByteArrayView value)
{
    // Nine digits cannot overflow. A character that is no digit spoils the index, but then digits
    // is false and the result is not used.
    if (!value.isEmpty() && value.size() <= 9) {
        qint64 index = 0;
        bool digits = true;
        for (char c : value) {
            digits = digits && c >= '0' && c <= '9';
            index = index * 10 + (c - '0');
        }
        if (digits)
            return index;
    }
    return CellValues::digits(CellValues::trimmed(value));
}

// Where the reading of a sheet's cells stands; carried from one token to the next.
struct CellState {
    RowDigits rowDigits;
    // Starts at -1 so that a first row without a number becomes row 0.
    qint64 rowIndex = -1;
    // Where a cell without a reference goes: one past the cell before it, or 0 at the start of a
    // row.
    qint64 nextColumn = 0;
    bool inCell = false;
    bool inValue = false;
    bool inInline = false;
    // Set by a value or inline string element even when it is empty; a cell without either is left
    // out of the table.
    bool hasValue = false;
    qint64 cellRow = 0;
    qint64 cellColumn = 0;
    CellType type = CellType::Number;
    qint64 style = -1;
    std::string value; // short values stay in place, no allocation per cell
    StringItemText inlineText;
    bool inlineSeen = false; // an inline string closed: its text is the cell's
};

// Reads tokens into the sink until the document or sheetData ends; nothing after the cells is read.
template <typename Sink>
void scanCells(XmlScanner &xml, Sink &sink, CellState &st, const SheetInputs &in, const Context &ctx, const QString &part)
{
    // A cell opens: where it lies and what it holds, from its attributes.
    auto openCell = [&](const CellAttributes &attributes) {
        // Wipes what the last cell left behind, so it must run before any part of the new cell is
        // stored in the state.
        st.inCell = true;
        st.hasValue = false;
        st.value.clear();
        st.inlineText.reset();
        st.inlineSeen = false;
        // A cell ahead of any row tag counts as lying in the first row.
        if (st.rowIndex < 0)
            st.rowIndex = 0;
        const QByteArrayView ref = attributes.ref;
        if (attributes.refRead) {
            st.cellRow = attributes.row;
            st.cellColumn = attributes.column;
        } else if (ref.isEmpty()) {
            // Only a counted column needs this test, as columns read from a reference are already
            // bounded.
            if (st.nextColumn >= kMaxColumns)
                ctx.fail(QStringLiteral("a cell in %1 lies past XFD1048576").arg(part));
            st.cellRow = st.rowIndex;
            st.cellColumn = st.nextColumn;
        } else if (const RefResult r = parseCellReference(ref, &st.cellColumn, &st.cellRow); r != RefResult::Ok) {
            failReference(ctx, r, ref, part);
        }
        st.type = cellTypeOf(attributes.type);
        // A missing or unreadable style becomes -1, which closeCell takes as no date format.
        st.style = attributes.styleRead ? attributes.styleIndex : CellValues::digits(attributes.style).value_or(-1);
    };
    // The cell closes: its value into the sink.
    auto closeCell = [&](QByteArrayView value) {
        st.inCell = false;
        // Follows the cell's own reference, even if the cell is empty or names another row than
        // its row tag: after C5, a cell without a reference lies in D5.
        st.nextColumn = st.cellColumn + 1;
        st.rowIndex = st.cellRow;
        if (!st.hasValue)
            return; // a styled empty cell does not widen the sheet
        CellKind kind = CellKind::Text;
        Span span{0, 0};
        switch (st.type) {
        case CellType::Shared: {
            const std::optional<qint64> index = sharedIndex(value);
            if (!index || *index >= qint64(in.sharedStrings.size()))
                ctx.fail(QStringLiteral("the shared string \"%1\" in %2 does not exist")
                             .arg(QString::fromUtf8(value.first(std::min<qsizetype>(value.size(), 40))), part));
            // The span is reused and no bytes are copied, so all cells showing this string share
            // one stretch of the buffer.
            span = in.sharedStrings[size_t(*index)];
            if (in.sharedUses) {
                quint8 &uses = (*in.sharedUses)[size_t(*index)];
                // Stopping at 2 is enough to tell that a string repeats, and keeps the count
                // within a byte.
                if (uses < 2)
                    ++uses;
            }
            break;
        }
        case CellType::Boolean: {
            const QByteArrayView v = CellValues::trimmed(value);
            kind = is(v, "1") || is(v, "true") ? CellKind::True : CellKind::False;
            break;
        }
        case CellType::Number: {
            // A style past the end of the formats gives a plain number, not a failure.
            const DateKind date = st.style >= 0 && st.style < in.cellFormats.size()
                ? in.cellFormats.at(static_cast<qsizetype>(st.style))
                : DateKind::None;
            // Still goes to put(), so unlike a cell with no value element it counts towards the
            // sheet's size.
            if (value.isEmpty()) {
                kind = CellKind::Empty;
                break;
            }
            kind = date == DateKind::Date   ? CellKind::NumberDate
                : date == DateKind::Time     ? CellKind::NumberTime
                : date == DateKind::DateTime ? CellKind::NumberDateTime
                                             : CellKind::Number;
            // Stored as written; FileTable::value turns the bytes into a number or date when
            // asked.
            span = sink.append(value);
            break;
        }
        case CellType::Inline:
            // An inline cell that gives its text in a value element, with no inline string, still
            // gets that text.
            span = sink.append(st.inlineSeen ? st.inlineText.text() : value);
            break;
        case CellType::Formula:
        case CellType::Error:
        case CellType::IsoDate:
            // These stay Text with the bytes as written: a formula's string, an error code such as
            // #N/A, an ISO date.
            span = sink.append(value);
            break;
        }
        sink.put(st.cellRow, st.cellColumn, kind, span);
    };

    // A row opens: its number from its attribute, or the one after the last.
    auto openRow = [&] {
        const QByteArrayView r = xml.attribute("r");
        if (r.isEmpty()) {
            // Counts on from the last cell's row, as closeCell moves rowIndex to where that cell
            // lay.
            ++st.rowIndex;
        } else {
            const std::optional<qint64> number = CellValues::digits(CellValues::trimmed(r));
            if (!number || *number < 1)
                ctx.fail(QStringLiteral("the row number \"%1\" in %2 is malformed")
                             .arg(QString::fromUtf8(r.first(std::min<qsizetype>(r.size(), 40))), part));
            // The number may go back to an earlier row; put() copes with rows in any order.
            st.rowIndex = *number - 1;
        }
        // Covers numbers given and numbers counted alike.
        if (st.rowIndex >= kMaxRows)
            ctx.fail(QStringLiteral("a row in %1 lies past XFD1048576").arg(part));
        st.nextColumn = 0;
    };

    // Each turn tries the quickest way first: a whole plain cell, then a plain row tag, then one
    // token. The shortcuts apply only outside a cell, since the bytes that follow an opened cell
    // belong to it.
    for (;;) {
        // Most cells are written plainly, <c …><v>…</v></c>: read whole from the buffer, without tokens.
        if (!st.inCell) {
            PlainCell cell;
            if (readPlainCell(xml.unread(), &cell, &st.rowDigits)) {
                xml.skip(cell.length);
                openCell(cell.attributes);
                // Must come after openCell, which clears the flag.
                st.hasValue = cell.hasValue;
                closeCell(cell.value);
                continue;
            }
            // Row tags too, however many attributes a writer gives them.
            if (xml.plainStartTag("row")) {
                openRow();
                continue;
            }
        }
        const XmlScanner::Token token = xml.next();
        if (token == XmlScanner::Token::EndDocument)
            return;
        if (token == XmlScanner::Token::StartElement) {
            const QByteArrayView name = xml.name();
            if (st.inCell) {
                if (is(name, "v")) {
                    st.inValue = true;
                    st.hasValue = true;
                } else if (is(name, "is")) {
                    st.inInline = true;
                    st.hasValue = true;
                    st.inlineText.reset(); // a second inline string replaces the first
                } else if (st.inInline) {
                    st.inlineText.start(name);
                }
            } else if (is(name, "c")) {
                openCell(cellAttributes(xml));
            } else if (is(name, "row")) {
                openRow();
            } else if (is(name, "dimension")) {
                qint64 lastColumn = 0, lastRow = 0;
                const QByteArrayView ref = xml.attribute("ref");
                // Only the far corner is used: A1:C10 reserves 10 rows by 3 columns. A dimension
                // of one cell or a malformed one is passed over, as it only serves to reserve
                // room.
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
                    return;
                continue;
            }
            if (is(name, "v")) {
                st.inValue = false;
            } else if (is(name, "is")) {
                st.inInline = false;
                st.inlineSeen = true;
            } else if (st.inInline) {
                st.inlineText.end(name);
            } else if (is(name, "c")) {
                closeCell(QByteArrayView(st.value));
            }
        }
    }
}

// One sheet's cells into the table, read as the part inflates; the cells it spans.
qint64 readSheet(const Archive &archive, const SheetEntry &sheet, const SheetInputs &in, Context &ctx,
                 FileTableBuilder &table, qint64 cellsBefore)
{
    // Declared before the scanner, whose lambda refers to it, and so destroyed after it.
    PrefetchedEntry entry(archive, sheet.part, ctx);
    XmlScanner xml([&entry] { return entry.next(); }, XmlScanner::kChunkRoom);
    TableSheet sink(table, ctx, sheet.name, cellsBefore, archive.declaredSize(sheet.part));
    CellState state;
    try {
        scanCells(xml, sink, state, in, ctx, sheet.part);
    } catch (const XmlScanner::Error &e) {
        ctx.fail(QStringLiteral("broken XML in %1: %2").arg(sheet.part, QString::fromUtf8(e.what())));
    }
    // What follows the cells is not parsed, but inflated to the end all the same: the part's CRC is
    // checked there, so cells from damaged data are never handed on.
    while (!entry.next().isEmpty()) {
    }
    // Comes last, so the rows are completed only after the whole part has inflated without an
    // error.
    sink.finish();
    return sink.cellCount();
}

} // namespace

// readCellFormats asks this only for ids that the file does not define itself. Ids outside the
// ranges, such as 0 or 49, are no dates.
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

// Collects what the code shows in one pass and decides at the end, because m can be a month or
// minutes: yyyy-mm-dd gives Date, h:mm gives Time and d/m/yyyy h:mm gives DateTime.
XlsxRowReader::DateKind XlsxRowReader::dateKindOfFormat(QStringView code)
{
    bool date = false;   // y or d
    bool month = false;  // m, a month unless hours or seconds are shown
    bool time = false;   // h, s, AM/PM, elapsed time
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code[i].toLower().unicode();
        switch (c) {
        case u';':
            // Moving i to the end stops the loop, since the break leaves only the switch.
            i = code.size(); // only the first section
            break;
        case u'"': {
            // Quoted text is stepped over, so that the d in "days" does not count as a day. A
            // quote left open takes the rest of the code with it.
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
            // Jumps to the closing bracket, so that the d in [Red] is not taken for a day.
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
            // The m of am/pm is still met on a later turn and sets month, but with time set that
            // no longer matters.
            if (code.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0
                || code.mid(i, 3).compare(u"a/p", Qt::CaseInsensitive) == 0)
                time = true;
            break;
        default:
            break;
        }
    }
    // Without hours or seconds m is a month, so mmm alone is a date; with them it means minutes
    // and adds nothing.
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

// Takes the bytes by value to hold them for as long as the Archive reads from them.
FileTable XlsxRowReader::readTable(QByteArray bytes, const QString &fileName, const ReadProgress &progress,
                                   const Limits &limits)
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
        // Parts without a known size are left out, and the sum stops at the qint64 maximum instead
        // of overflowing.
        if (size > 0)
            total = total > std::numeric_limits<qint64>::max() - size ? std::numeric_limits<qint64>::max() : total + size;
    };
    add(wb.sharedStringsPart);
    add(wb.stylesPart);
    for (const SheetEntry &sheet : wb.sheets)
        add(sheet.part);
    // inflated already holds the workbook and relationships parts, so the total includes them as
    // well: with 10 read and 90 declared it is 100.
    ctx.progressTotal = before + total;

    FileTableBuilder table;
    table.setDate1904(wb.date1904);
    // The shared strings' text at most, and the values sheets write as text, about a tenth of their XML;
    // room not written costs no memory.
    {
        constexpr qint64 kMaxTextReserve = 256LL * 1024 * 1024;
        // With 10 MB of shared strings and one sheet of 50 MB the estimate is 10 + 5 = 15 MB.
        qint64 text = std::max<qint64>(0, archive.declaredSize(wb.sharedStringsPart));
        for (const SheetEntry &sheet : wb.sheets)
            text += std::max<qint64>(0, archive.declaredSize(sheet.part)) / 10;
        table.reserveText(qsizetype(std::min({text, kMaxTextReserve, limits.maxInflatedBytes})));
    }
    const std::vector<Span> shared = readSharedStrings(archive, wb.sharedStringsPart, ctx, table);
    const QList<DateKind> formats = readCellFormats(archive, wb.stylesPart, ctx);
    // One counter for each shared string, kept over all sheets, so a text shown once in each of
    // two sheets counts as repeated.
    std::vector<quint8> uses(shared.size(), 0);
    const SheetInputs inputs{shared, formats, wb.date1904, &uses};
    qint64 cells = 0;
    // Each sheet is told how many cells those before it span, and its rows follow theirs in the
    // table.
    for (const SheetEntry &sheet : wb.sheets)
        cells += readSheet(archive, sheet, inputs, ctx, table, cells);
    // Texts that several cells show are made once for all of them, within a bound.
    constexpr qint64 kMaxRepeatedBytes = 4 * 1024 * 1024;
    qint64 repeatedBytes = 0;
    // The bound is tested before each string, so the last one marked may go past it. Empty strings
    // are passed over.
    for (size_t i = 0; i < shared.size() && repeatedBytes < kMaxRepeatedBytes; ++i) {
        if (uses[i] > 1 && shared[i].length > 0) {
            table.markRepeated(shared[i]);
            repeatedBytes += shared[i].length;
        }
    }
    return table.finish();
}

FileRows XlsxRowReader::read(const QByteArray &bytes, const QString &fileName, const ReadProgress &progress,
                             const Limits &limits, int threads)
{
    // QByteArray is implicitly shared, so handing the bytes over by value does not copy them.
    FileTable table = readTable(bytes, fileName, progress, limits);
    // Above 0 the rows are made here and now; otherwise the table itself is moved into the result.
    return threads > 0 ? table.toRows(threads) : FileRows(std::move(table));
}
