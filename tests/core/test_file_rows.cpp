// Rows handed out over a reader's table: the same cells, of the same types, as
// rows made all at once, however they are walked, sliced, copied or added to.
#include "core/files/csv_row_reader.h"
#include "core/files/file_rows.h"
#include "core/files/file_table.h"
#include "core/files/large_pages.h"
#include "test_rows_text.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each row has its own trap: both kinds of line end, a comma inside quotes, a leading zero, an
// empty last cell, doubled quotes, a row of blanks and a negative number. Row lengths differ as
// well.
const QByteArray kCsv = "Name,Qty,MRP\r\n"
                        "\"Crocin, 500\",2,12.50\n"
                        "Dolo,0042,\n"
                        "\"say \"\"hi\"\"\"\n"
                        ",,,\n"
                        "Pan 40,-7,3.25\n";

// Every row of the table made at once, on one thread.
FileRows eager(const QByteArray &bytes)
{
    return CsvRowReader::readTable(bytes).toRows(1);
}

} // namespace

// read() and toRows() give the same type, so most tests build both from the same bytes and compare
// them as text that also shows each cell's type.
class TestFileRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void viewHoldsTheSameCells()
    {
        const FileRows rows = CsvRowReader::read(kCsv);
        const FileRows made = eager(kCsv);
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rowsText(rows), rowsText(made));
        // The letter before a cell is its type: s for text, i for a whole number, d for a decimal.
        // "2" becomes a number, but "0042" stays text, because as a number it would lose its
        // zeros.
        QCOMPARE(rowsText(rows),
                 QStringLiteral("s\"Name\" | s\"Qty\" | s\"MRP\"\n"
                                "s\"Crocin, 500\" | i2 | d12.5\n"
                                "s\"Dolo\" | s\"0042\" | s\"\"\n"
                                "s\"say \"hi\"\"\n"
                                "s\"\" | s\"\" | s\"\" | s\"\"\n"
                                "s\"Pan 40\" | i-7 | d3.25"));
        // Equality goes by the cells, not by how the rows are held; one extra row is enough to
        // break it.
        QVERIFY(rows == made);
        QVERIFY(!(rows == CsvRowReader::read(kCsv + "x\n")));
        // Walked by index, by iterator and from the ends alike.
        QStringList byIndex;
        for (qsizetype i = 0; i < rows.size(); ++i)
            byIndex << rowsText({rows[i]});
        QStringList byIterator;
        for (auto it = rows.begin(); it != rows.end(); ++it)
            byIterator << rowsText({*it});
        QCOMPARE(byIterator, byIndex);
        QCOMPARE(rows.end() - rows.begin(), rows.size());
        QCOMPARE(rowsText({rows.first()}), byIndex.first());
        QCOMPARE(rowsText({rows.last()}), byIndex.last());
        // Row 4 is ",,,": three commas make four empty cells, not an empty row.
        QCOMPARE(rows.columnCount(4), 4);
        // value() gives an empty row outside the range, on either side.
        QCOMPARE(rows.value(6), FileRow());
        QCOMPARE(rows.value(-1), FileRow());
        QCOMPARE(rows.toList(), made.toList());
    }

    void slices_data()
    {
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<qsizetype>("length");
        QTest::newRow("middle") << qsizetype(1) << qsizetype(3);
        // A length of -1 means up to the end, as with QList::mid.
        QTest::newRow("to the end") << qsizetype(2) << qsizetype(-1);
        QTest::newRow("past the end") << qsizetype(4) << qsizetype(50);
        QTest::newRow("none") << qsizetype(6) << qsizetype(2);
        // The slice would cover positions -3 and -2, so no row is left.
        QTest::newRow("before the start") << qsizetype(-3) << qsizetype(2);
        // Positions -1, 0 and 1 are asked for and the first does not exist, so two rows come back.
        QTest::newRow("into the rows from before the start") << qsizetype(-1) << qsizetype(3);
        QTest::newRow("all from before the start") << qsizetype(-2) << qsizetype(-1);
    }

    void slices()
    {
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, length);
        const FileRows view = CsvRowReader::read(kCsv);
        const FileRows list = eager(kCsv);
        const FileRows slice = view.mid(from, length);
        QCOMPARE(rowsText(slice), rowsText(list.mid(from, length)));
        // The size is checked against QList::mid itself, which sets the rule for starts and
        // lengths out of range.
        QCOMPARE(slice.size(), list.toList().mid(from, length).size());
        // A slice of a slice stays over the same rows.
        QCOMPARE(rowsText(slice.mid(1)), rowsText(list.mid(from, length).mid(1)));
    }

    void copiesOutliveTheReading()
    {
        FileRows kept;
        {
            FileRows rows = CsvRowReader::read(kCsv);
            // The slice has to keep the data it needs alive by itself: the rows it came from are
            // cleared and then destroyed.
            kept = rows.mid(1, 2);
            rows.clear();
            QVERIFY(rows.isEmpty());
        }
        QCOMPARE(rowsText(kept), QStringLiteral("s\"Crocin, 500\" | i2 | d12.5\ns\"Dolo\" | s\"0042\" | s\"\""));
    }

    void addingMakesTheRows()
    {
        FileRows rows = CsvRowReader::read(kCsv);
        const FileRows before = rows;
        // Rows read from a table cannot take a new row in place, so appending turns them into rows
        // of their own. The six old ones must keep their cells and types.
        rows.append(FileRow{QStringLiteral("Added"), qint64(1)});
        QCOMPARE(rows.size(), 7);
        QCOMPARE(rowsText(rows.mid(0, 6)), rowsText(before));
        QCOMPARE(rowsText({rows.last()}), QStringLiteral("s\"Added\" | i1"));
        // The copy taken before is untouched.
        QCOMPARE(before.size(), 6);
        // The second row has no cells at all, which is not the same as a row with one empty cell.
        FileRows built{{QStringLiteral("a")}, {}};
        built.append({true});
        QCOMPARE(rowsText(built), QStringLiteral("s\"a\"\n<no cells>\nb1"));
    }

    void filesReadWhole_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qint64>("skip");
        QTest::newRow("empty") << qsizetype(0) << qint64(0);
        QTest::newRow("small") << qsizetype(100) << qint64(0);
        // Seven bytes over a whole number of MiB, so the last page is only partly filled.
        QTest::newRow("several large pages") << qsizetype(9 * 1024 * 1024 + 7) << qint64(0);
        QTest::newRow("from partway") << qsizetype(5 * 1024 * 1024) << qint64(12345);
    }

    void filesReadWhole()
    {
        QFETCH(qsizetype, size);
        QFETCH(qint64, skip);
        QByteArray bytes(size, Qt::Uninitialized);
        // The extra i / 4096 shifts the letters from one 4 KiB block to the next, so a block read
        // twice or put in the wrong place changes the result.
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char('a' + (i * 7 + i / 4096) % 26);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("rows.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(size));
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.seek(skip));
        const QByteArray read = LargePages::readAll(file);
        // Reading starts at the file's current position: 5242880 bytes less the 12345 skipped
        // leaves 5230535.
        QCOMPARE(read.size(), size - qsizetype(std::min<qint64>(skip, size)));
        QVERIFY(read == bytes.mid(qsizetype(skip)));
        QVERIFY(file.atEnd());
    }

    void manyRowsFromAFile()
    {
        QByteArray csv = "Code,Qty\n";
        for (int i = 0; i < 20000; ++i)
            csv += "SKU" + QByteArray::number(i) + "," + QByteArray::number(i % 50) + "\n";
        const FileRows rows = CsvRowReader::read(csv);
        QCOMPARE(rows.size(), 20001);
        QCOMPARE(rowsText(rows), rowsText(eager(csv)));
        // The same table made with four threads must give the same rows in the same order as with
        // one.
        QCOMPARE(rowsText(rows), rowsText(CsvRowReader::readTable(csv).toRows(4)));
        // The header is row 0, so row 12345 holds the item numbered 12344.
        QCOMPARE(rows.at(12345).at(0).toString(), QStringLiteral("SKU12344"));
    }
};

QTEST_MAIN(TestFileRows)
#include "test_file_rows.moc"
