/*
 * Builds .xlsx archives in memory and can then falsify what they declare. WorkbookFixture turns
 * sheet fragments into a list of named parts, and zipOf packs that list through libzip into a byte
 * array. The two patch functions take finished archive bytes and overwrite one header field of one
 * entry, leaving the compressed data as it was. They therefore run after packing, and can be
 * chained because each takes and returns a whole archive.
 */
#pragma once

// Small .xlsx fixtures written entry by entry, so each test controls the XML.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtEndian>
#include <zip.h>

using ZipEntries = QList<QPair<QString, QByteArray>>;

// Entries deflated, as workbooks are written, or stored as they are.
enum class ZipMethod { Deflate, Store };

// The entries must stay alive until zip_close, since libzip reads their bytes there and not when
// they are added.
inline QByteArray zipOf(const ZipEntries &entries, ZipMethod method = ZipMethod::Deflate)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The archive takes over one reference and drops it on closing. This extra one keeps the
    // buffer alive to be read back, and zip_source_free releases it at the end.
    zip_source_keep(buffer);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto &entry : entries) {
        // The final 0 tells libzip not to free the bytes, which belong to the entries list.
        zip_source_t *data = zip_source_buffer(archive, entry.second.constData(), zip_uint64_t(entry.second.size()), 0);
        // With the overwrite flag, a repeated name replaces the earlier entry instead of failing.
        const zip_int64_t index = zip_file_add(archive, entry.first.toUtf8().constData(), data, ZIP_FL_OVERWRITE);
        if (method == ZipMethod::Store)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // The archive is written into the buffer at this point, so reading has to come after it.
    zip_close(archive);
    QByteArray out;
    if (zip_source_open(buffer) == 0) {
        // Seeking to the end gives the length for the resize; the second seek goes back so that
        // the read starts at byte 0.
        zip_source_seek(buffer, 0, SEEK_END);
        out.resize(qsizetype(zip_source_tell(buffer)));
        zip_source_seek(buffer, 0, SEEK_SET);
        zip_source_read(buffer, out.data(), zip_uint64_t(out.size()));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// Rewrites the inflated size that the archive declares for one entry, in its
// local header and its central directory record alike.
inline QByteArray withDeclaredSize(QByteArray zip, const QString &name, quint32 size)
{
    const QByteArray utf8 = name.toUtf8();
    // Scans byte by byte for header signatures. Stopping 46 bytes before the end, the fixed size
    // of a central record, keeps the field reads in bounds. If no entry has the name, the bytes
    // come back unchanged.
    for (qsizetype i = 0; i + 46 <= zip.size(); ++i) {
        const quint32 signature = qFromLittleEndian<quint32>(zip.constData() + i);
        // In a local header the name length is at 26, the name at 30 and the inflated size at 22.
        // Comparing the length as well stops "a.xml" from matching "a.xml.rels".
        if (signature == 0x04034b50 && zip.mid(i + 30, utf8.size()) == utf8
            && qFromLittleEndian<quint16>(zip.constData() + i + 26) == utf8.size())
            qToLittleEndian<quint32>(size, zip.data() + i + 22);
        // The central record has more fields before the name, so the same items sit at 28, 46 and
        // 24.
        if (signature == 0x02014b50 && zip.mid(i + 46, utf8.size()) == utf8
            && qFromLittleEndian<quint16>(zip.constData() + i + 28) == utf8.size())
            qToLittleEndian<quint32>(size, zip.data() + i + 24);
    }
    return zip;
}

// Rewrites the CRC-32 that the archive declares for one entry, in its local
// header and its central directory record alike.
inline QByteArray withCrc(QByteArray zip, const QString &name, quint32 crc)
{
    const QByteArray utf8 = name.toUtf8();
    // The same scan as in withDeclaredSize; the CRC is at offset 14 of the local header and 16 of
    // the central record.
    for (qsizetype i = 0; i + 46 <= zip.size(); ++i) {
        const quint32 signature = qFromLittleEndian<quint32>(zip.constData() + i);
        if (signature == 0x04034b50 && zip.mid(i + 30, utf8.size()) == utf8
            && qFromLittleEndian<quint16>(zip.constData() + i + 26) == utf8.size())
            qToLittleEndian<quint32>(crc, zip.data() + i + 14);
        if (signature == 0x02014b50 && zip.mid(i + 46, utf8.size()) == utf8
            && qFromLittleEndian<quint16>(zip.constData() + i + 28) == utf8.size())
            qToLittleEndian<quint32>(crc, zip.data() + i + 16);
    }
    return zip;
}

// A workbook: sheets (name and sheetData content) in workbook order, stored in
// the archive under names in the opposite order, so order comes from the workbook.
struct WorkbookFixture {
    // Names and content go into the XML as they are, so special characters must already be
    // escaped.
    QList<QPair<QString, QByteArray>> sheets;
    QByteArray sharedStrings; // <si> items, or empty for none
    QByteArray styles;        // the whole styles part, or empty for none
    bool date1904 = false;
    // Parts added last. One with the name of a generated part replaces it, which lets a test
    // supply its own workbook.xml, for example.
    ZipEntries extra;

    static QByteArray mainNs() { return "http://schemas.openxmlformats.org/spreadsheetml/2006/main"; }
    static QByteArray relNs() { return "http://schemas.openxmlformats.org/officeDocument/2006/relationships"; }
    static QByteArray relType(const char *type)
    {
        return QByteArray("http://schemas.openxmlformats.org/officeDocument/2006/relationships/") + type;
    }

    ZipEntries entries() const
    {
        ZipEntries out;
        out.append({QStringLiteral("[Content_Types].xml"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
        out.append({QStringLiteral("_rels/.rels"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                    "Type=\"" + relType("officeDocument") + "\" Target=\"xl/workbook.xml\"/></Relationships>"});
        QByteArray book = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><workbook xmlns=\"" + mainNs()
            + "\" xmlns:r=\"" + relNs() + "\">";
        if (date1904)
            book += "<workbookPr date1904=\"1\"/>";
        book += "<sheets>";
        QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            // The relationship id ties a sheet element to its file; both strings are built from
            // this value and have to agree.
            const QByteArray id = "rIdSheet" + QByteArray::number(i);
            // With three sheets, the first gets sheet3.xml and the last sheet1.xml. A reader that
            // sorted by file name would return them reversed.
            const QByteArray file = "sheet" + QByteArray::number(sheets.size() - i) + ".xml";
            book += "<sheet name=\"" + sheets[i].first.toUtf8() + "\" sheetId=\"" + QByteArray::number(i + 1)
                + "\" r:id=\"" + id + "\"/>";
            rels += "<Relationship Id=\"" + id + "\" Type=\"" + relType("worksheet") + "\" Target=\"worksheets/" + file
                + "\"/>";
            out.append({QStringLiteral("xl/worksheets/") + QString::fromLatin1(file),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + mainNs() + "\" xmlns:r=\""
                            + relNs() + "\"><sheetData>" + sheets[i].second + "</sheetData></worksheet>"});
        }
        book += "</sheets></workbook>";
        // An empty value leaves out both the part and its relationship, so tests can cover
        // workbooks without shared strings; styles work the same way.
        if (!sharedStrings.isEmpty()) {
            rels += "<Relationship Id=\"rIdStrings\" Type=\"" + relType("sharedStrings") + "\" Target=\"sharedStrings.xml\"/>";
            out.append({QStringLiteral("xl/sharedStrings.xml"),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + mainNs() + "\">" + sharedStrings
                            + "</sst>"});
        }
        if (!styles.isEmpty()) {
            rels += "<Relationship Id=\"rIdStyles\" Type=\"" + relType("styles") + "\" Target=\"styles.xml\"/>";
            out.append({QStringLiteral("xl/styles.xml"), styles});
        }
        rels += "</Relationships>";
        // The workbook and its relationships are appended here because the steps above were still
        // adding to them.
        out.append({QStringLiteral("xl/workbook.xml"), book});
        out.append({QStringLiteral("xl/_rels/workbook.xml.rels"), rels});
        for (const auto &entry : extra) {
            bool replaced = false;
            // The search also covers extras appended earlier, so of two extras with one name the
            // later wins.
            for (auto &existing : out)
                if (existing.first == entry.first) {
                    existing.second = entry.second;
                    replaced = true;
                }
            if (!replaced)
                out.append(entry);
        }
        return out;
    }
    QByteArray bytes(ZipMethod method = ZipMethod::Deflate) const { return zipOf(entries(), method); }
};
