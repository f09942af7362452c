/*
 * Builds an old-format workbook in memory in two layers. The sheets queued by addSheet become one
 * BIFF8 record stream: workbook globals (formats, sheet list, shared strings), then the records of
 * each sheet. That stream is wrapped in a compound file whose one FAT sector and one directory
 * sector say where it lies. Nothing is cached, so bytes() reflects the sheets added up to that
 * call. A fixture has to fit this fixed layout, which leaves room for at most 126 stream sectors.
 */
#pragma once

// A small BIFF8 workbook (.xls) in an OLE2 compound file, written from the
// published record layouts, so tests can feed a real old-format file to FreeXL.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtEndian>
#include <cstring>

class BiffWorkbook {
public:
    enum class Format { General = 0, Date = 1 }; // the cell's XF record

    struct Cell {
        quint16 row;
        quint16 column;
        QVariant value; // QString (shared string), int (RK), double (NUMBER), bool (BOOLERR)
        Format format = Format::General;
    };

    void addSheet(const QString &name, const QList<Cell> &cells) { m_sheets.append({name, cells}); }

    QByteArray bytes() const { return compoundFile(workbookStream()); }

private:
    struct Sheet {
        QString name;
        QList<Cell> cells;
    };
    QList<Sheet> m_sheets;

    static void put16(QByteArray &out, quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    }
    static void put32(QByteArray &out, quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    // A reader finds the next record by adding this length, so data has to stay within the 65535
    // bytes that the 16-bit field can count.
    static void record(QByteArray &out, quint16 type, const QByteArray &data)
    {
        put16(out, type);
        put16(out, quint16(data.size()));
        out += data;
    }
    static QByteArray bof(quint16 kind)
    {
        QByteArray d;
        put16(d, 0x0600); // BIFF8
        put16(d, kind);   // 0x0005 globals, 0x0010 worksheet
        put16(d, 0x0DBB);
        put16(d, 0x07CC);
        put32(d, 0);
        put32(d, 0x00000006);
        return d;
    }
    static QByteArray xf(quint16 format)
    {
        QByteArray d;
        put16(d, 0);      // font
        put16(d, format); // number format: 0 General, 14 a date
        put16(d, 0x0001); // locked cell, no parent style
        // Zeroed alignment, border and fill fields bring the record to the 20 bytes of a BIFF8 XF.
        d += QByteArray(14, '\0');
        return d;
    }
    // The last field is an index into the XF records, counted in the order the globals write them:
    // 0 for General, 1 for the date. Reordering those two records means changing this too.
    static QByteArray cellHead(const Cell &c)
    {
        QByteArray d;
        put16(d, c.row);
        put16(d, c.column);
        put16(d, c.format == Format::Date ? 1 : 0);
        return d;
    }

    QByteArray workbookStream() const
    {
        // Distinct strings in order of first use. A string cell stores its position here, so the
        // list must be complete before any sheet is encoded.
        QStringList strings;
        for (const Sheet &s : m_sheets)
            for (const Cell &c : s.cells)
                if (c.value.typeId() == QMetaType::QString && !strings.contains(c.value.toString()))
                    strings << c.value.toString();

        QList<QByteArray> sheetStreams;
        for (const Sheet &s : m_sheets) {
            QByteArray out;
            record(out, 0x0809, bof(0x0010));
            quint16 lastRow = 0, lastColumn = 0;
            for (const Cell &c : s.cells) {
                // The dimensions record holds one past the last used index: a cell at row 4,
                // column 2 gives 5 and 3. A sheet without cells keeps 0 and 0.
                lastRow = std::max<quint16>(lastRow, c.row + 1);
                lastColumn = std::max<quint16>(lastColumn, c.column + 1);
            }
            QByteArray dim;
            put32(dim, 0);
            put32(dim, lastRow);
            put16(dim, 0);
            put16(dim, lastColumn);
            put16(dim, 0);
            record(out, 0x0200, dim);
            for (const Cell &c : s.cells) {
                QByteArray d = cellHead(c);
                switch (c.value.typeId()) {
                case QMetaType::QString:
                    put32(d, quint32(strings.indexOf(c.value.toString())));
                    record(out, 0x00FD, d); // LABELSST
                    break;
                case QMetaType::Int:
                    // The low two bits are flags, and 2 marks an integer: 42 becomes 168 | 2 =
                    // 170. The value has 30 bits left, so larger integers must be passed as
                    // double.
                    put32(d, (quint32(c.value.toInt()) << 2) | 0x2);
                    record(out, 0x027E, d); // RK, a whole number
                    break;
                case QMetaType::Bool:
                    d.append(char(c.value.toBool() ? 1 : 0));
                    // The second byte tells a boolean (0) from an error code.
                    d.append('\0');
                    record(out, 0x0205, d); // BOOLERR
                    break;
                default: {
                    const double v = c.value.toDouble();
                    char b[8];
                    std::memcpy(b, &v, 8);
                    d.append(b, 8);
                    record(out, 0x0203, d); // NUMBER
                }
                }
            }
            record(out, 0x000A, {});
            sheetStreams << out;
        }

        // Workbook globals; the sheets' offsets are known once its size is.
        auto globals = [&](const QList<quint32> &offsets) {
            QByteArray out;
            record(out, 0x0809, bof(0x0005));
            QByteArray codepage;
            put16(codepage, 1200);
            record(out, 0x0042, codepage);
            record(out, 0x00E0, xf(0));
            record(out, 0x00E0, xf(14));
            for (qsizetype i = 0; i < m_sheets.size(); ++i) {
                QByteArray d;
                // value() yields 0 for a missing index, so the measuring call with an empty list
                // writes a record of the same length as the final one.
                put32(d, offsets.value(i));
                d.append('\0'); // visible
                d.append('\0'); // worksheet
                const QByteArray name = m_sheets[i].name.toLatin1();
                // The length is a single byte, so a sheet name must stay below 256 characters, and
                // toLatin1 limits it to Latin-1.
                d.append(char(name.size()));
                d.append('\0'); // 8-bit characters
                d += name;
                record(out, 0x0085, d);
            }
            QByteArray sst;
            put32(sst, quint32(strings.size()));
            put32(sst, quint32(strings.size()));
            for (const QString &s : strings) {
                // The count is in UTF-16 units, not bytes: "AB" is written as 02 00, the flag 01,
                // then 41 00 42 00.
                put16(sst, quint16(s.size()));
                sst.append('\x01'); // UTF-16 characters
                for (QChar ch : s)
                    put16(sst, ch.unicode());
            }
            record(out, 0x00FC, sst);
            record(out, 0x000A, {});
            return out;
        };
        // The globals come first in the stream but hold the sheets' positions, so they are built
        // twice: once for their size, once with real offsets. With 300 bytes of globals and a
        // first sheet of 200, the offsets are 300 and 500.
        const qsizetype globalsSize = globals({}).size();
        QList<quint32> offsets;
        quint32 at = quint32(globalsSize);
        for (const QByteArray &s : sheetStreams) {
            offsets << at;
            at += quint32(s.size());
        }
        QByteArray stream = globals(offsets);
        for (const QByteArray &s : sheetStreams)
            stream += s;
        return stream;
    }

    // Version 3 compound file: header, one FAT sector, one directory sector, then
    // the stream in 512-byte sectors (it must reach 4096 bytes, the mini-stream cut-off).
    static QByteArray compoundFile(const QByteArray &stream)
    {
        constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD, kNone = 0xFFFFFFFF;
        // Rounds up to whole sectors: 4097 bytes need (4097 + 511) / 512 = 9.
        const quint32 streamSectors = quint32((stream.size() + 511) / 512);
        QByteArray header;
        header += QByteArray::fromHex("D0CF11E0A1B11AE1");
        header += QByteArray(16, '\0');
        put16(header, 0x003E);
        put16(header, 0x0003);
        put16(header, 0xFFFE);
        // Sector sizes are stored as powers of two: 2^9 = 512 bytes, and 2^6 = 64 for mini
        // sectors.
        put16(header, 9);
        put16(header, 6);
        header += QByteArray(6, '\0');
        put32(header, 0);    // directory sectors (version 3: 0)
        put32(header, 1);    // FAT sectors
        put32(header, 1);    // first directory sector
        put32(header, 0);    // transaction
        put32(header, 4096); // mini-stream cut-off
        put32(header, kEnd); // no mini FAT
        put32(header, 0);
        put32(header, kEnd); // no DIFAT sectors
        put32(header, 0);
        put32(header, 0); // the FAT is sector 0
        // The header lists 109 FAT sector numbers. Filling the 108 unused ones makes it exactly
        // 512 bytes, where sector 0 must begin.
        for (int i = 1; i < 109; ++i)
            put32(header, kFree);

        QByteArray fat;
        put32(fat, kFatSector);
        put32(fat, kEnd);
        // Stream sector i is file sector 2 + i, and its entry names the next one. Nine sectors
        // occupy 2 to 10: entry 2 holds 3, and entry 10 holds the end mark.
        for (quint32 i = 0; i < streamSectors; ++i)
            put32(fat, i + 1 == streamSectors ? kEnd : 2 + i + 1);
        while (fat.size() < 512)
            put32(fat, kFree);

        // One 128-byte directory entry. The name field is 64 bytes wide with a closing zero, so a
        // name may have at most 31 characters.
        auto entry = [](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
            QByteArray e;
            for (QChar ch : name)
                put16(e, ch.unicode());
            e += QByteArray(64 - e.size(), '\0');
            // The stored length is in bytes and counts the closing zero: "Workbook" gives (8 + 1)
            // * 2 = 18.
            put16(e, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
            e.append(char(type));
            e.append(char(1)); // black
            put32(e, kNone);
            put32(e, kNone);
            put32(e, child);
            e += QByteArray(16 + 4 + 16, '\0');
            put32(e, start);
            put32(e, size);
            put32(e, 0);
            return e;
        };
        // Four entries fill the directory's sector. The root's child is entry 1, the stream, which
        // starts at sector 2; the two blank entries are padding.
        QByteArray directory = entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0)
            + entry(QStringLiteral("Workbook"), 2, kNone, 2, quint32(stream.size())) + entry({}, 0, kNone, 0, 0)
            + entry({}, 0, kNone, 0, 0);

        QByteArray body = stream;
        // The entry keeps the true stream size, so these zeros are not read as records.
        body += QByteArray(qsizetype(streamSectors) * 512 - stream.size(), '\0');
        return header + fat + directory + body;
    }
};
