// Spreadsheet column letters as column indexes.
#include "core/calculations/excel_column.h"

#include <QtTest>
#include <limits>

class TestExcelColumn : public QObject {
    Q_OBJECT

private slots:
    void lettersGiveTheirIndex_data()
    {
        // Letters count as base 26 digits from A = 1 to Z = 26, and the index is one less. "AA" is
        // 26 + 1 - 1 = 26, and "XFD" is 24 * 676 + 6 * 26 + 4 - 1 = 16383.
        QTest::addColumn<QString>("letters");
        QTest::addColumn<int>("index");
        QTest::newRow("A") << "A" << 0;
        QTest::newRow("M") << "M" << 12;
        QTest::newRow("Z") << "Z" << 25;
        QTest::newRow("AA") << "AA" << 26;
        QTest::newRow("AZ") << "AZ" << 51;
        QTest::newRow("BA") << "BA" << 52;
        QTest::newRow("ZZ") << "ZZ" << 701;
        QTest::newRow("AAA") << "AAA" << 702;
        QTest::newRow("XFD, the last column of a sheet") << "XFD" << 16383;
        QTest::newRow("aa") << "aa" << 26;
        QTest::newRow("mixed case") << "aZ" << 51;
        QTest::newRow("z") << "z" << 25;
    }
    void lettersGiveTheirIndex()
    {
        QFETCH(QString, letters);
        QFETCH(int, index);
        QCOMPARE(excelColumnIndex(letters), std::optional<int>(index));
    }

    void textThatIsNotLettersGivesNothing_data()
    {
        // The whole text has to be letters: blanks are not trimmed, and a cell reference is not
        // cut down to its column.
        QTest::addColumn<QString>("letters");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << " ";
        QTest::newRow("blank around") << " A";
        QTest::newRow("digit") << "1";
        QTest::newRow("cell reference") << "A1";
        QTest::newRow("sign") << "-A";
        QTest::newRow("punctuation") << "A'";
        // Unicode counts this as a letter, so a general letter test would let it in. Only A to Z
        // and a to z may pass.
        QTest::newRow("letter past Z in Latin-1") << QString(QChar(0xC4)); // Ä
        QTest::newRow("fullwidth A") << QString(QChar(0xFF21));
        // "[" directly follows Z and "`" directly precedes a, so these two rows catch a range
        // check that is off by one.
        QTest::newRow("character after Z") << "[";
        QTest::newRow("character before a") << "`";
    }
    void textThatIsNotLettersGivesNothing()
    {
        QFETCH(QString, letters);
        QCOMPARE(excelColumnIndex(letters), std::nullopt);
    }

    // The largest index an int holds is reachable; one letter more overflows and gives nothing.
    void anIndexPastAnIntGivesNothing()
    {
        // FXSHRXW is 2^31 - 1 in one-based bijective base 26, so index 2^31 - 2.
        QCOMPARE(excelColumnIndex(u"FXSHRXW"), std::optional<int>(std::numeric_limits<int>::max() - 1));
        // The one-based value is 2^31, which no int holds, although the index 2^31 - 1 does. The
        // limit therefore applies after the one is taken off.
        QCOMPARE(excelColumnIndex(u"FXSHRXX"), std::optional<int>(std::numeric_limits<int>::max()));
        QCOMPARE(excelColumnIndex(u"FXSHRXY"), std::nullopt);
        // Twenty letters would overflow 64 bits too, so the limit must be noticed while counting,
        // not at the end.
        QCOMPARE(excelColumnIndex(u"ZZZZZZZZZZZZZZZZZZZZ"), std::nullopt);
    }
};

QTEST_APPLESS_MAIN(TestExcelColumn)
#include "test_excel_column.moc"
