// CSV rows from bytes: the decodings in turn, the field and row rules, numbers
// only where their digits survive.
#include "core/files/csv_row_reader.h"
#include "test_rows_text.h"

#include <QTextCodec>
#include <QtTest>

// Expected rows are written in the notation of rowsText(): s"..." is a text cell, i an integer, d
// a double, with a bar between cells and a line feed between rows. That makes a cell's type part
// of each comparison, so 42 as text and 42 as a number do not pass for each other. The first tests
// fix the rules on short inputs; the later ones check that splitting the work over threads or
// stretches changes nothing.
class TestCsvRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("decoding");

        // The enum values travel through the table as plain integers, and rows() casts the actual
        // decoding in the same way before comparing.
        const int utf8 = int(CsvRowReader::Decoding::Utf8);
        const int cp1252 = int(CsvRowReader::Decoding::Windows1252);
        const int latin1 = int(CsvRowReader::Decoding::Latin1);

        QTest::newRow("mixed line") << QByteArray("A,\"1,5\",0042,,7.50")
                                    << QStringLiteral("s\"A\" | s\"1,5\" | s\"0042\" | s\"\" | d7.5") << utf8;
        // A field becomes a number only if nothing in its writing is lost: leading zeros, a plus
        // sign, a bare trailing point, an exponent or a hex prefix keep it text. The twenty-digit
        // code is too large for a 64-bit integer. Spaces around a number do not count, so " 7 " is
        // the integer 7.
        QTest::newRow("codes keep their digits")
            << QByteArray("0300490,12345678901234567890,00,-0,+5,5.,1e5, 7 ,0x1F")
            << QStringLiteral("s\"0300490\" | s\"12345678901234567890\" | s\"00\" | s\"-0\" | s\"+5\" | s\"5.\" | s\"1e5\" | "
                              "i7 | s\"0x1F\"")
            << utf8;
        // Both ends of the signed 64-bit range are still integers. A single 0 is a number although
        // 00 is not, and a fraction may start with its point.
        QTest::newRow("numbers that survive")
            << QByteArray("42,-3,0,0.5,.5,-0.25,\t12\t,9223372036854775807,-9223372036854775808")
            << QStringLiteral("i42 | i-3 | i0 | d0.5 | d0.5 | d-0.25 | i12 | i9223372036854775807 | i-9223372036854775808")
            << utf8;
        // The first value is one past the largest 64-bit integer, and the next has 17 significant
        // digits, more than a double is sure to keep. A space between digits also leaves text, and
        // an empty field is empty text, not zero.
        QTest::newRow("numbers that would not")
            << QByteArray("9223372036854775808,3.1415926535897932,1.0000000000000000001,1 2,,4")
            << QStringLiteral("s\"9223372036854775808\" | s\"3.1415926535897932\" | s\"1.0000000000000000001\" | "
                              "s\"1 2\" | s\"\" | i4")
            << utf8;
        QTest::newRow("fifteen digits survive a double")
            << QByteArray("3.14159265358979,0.000123,100.500")
            << QStringLiteral("d3.14159265358979 | d0.000123 | d100.5")
            << utf8;
        // The limit for decimals is 15 significant digits. 12345678901234.5 has exactly 15 and
        // converts, while 123456789012345.6 has 16 and stays text. Trailing zeros after the point
        // are not counted, so 1234567890123.4500 passes with 15, and neither are leading zeros, so
        // the last value has just one.
        QTest::newRow("digit counts where the short reading stops")
            << QByteArray("999999999999999999,-999999999999999999,1000000000000000000,12345678901234.5,"
                          "123456789012345.6,1234567890123.4500,-0.000000000000001")
            << QStringLiteral("i999999999999999999 | i-999999999999999999 | i1000000000000000000 | d12345678901234.5 | "
                              "s\"123456789012345.6\" | d1234567890123.45 | d-1e-15")
            << utf8;
        // Quoting settles the type before the digits are looked at, so a quoted number is never
        // converted.
        QTest::newRow("quoted stays text") << QByteArray("\"42\",\"7.5\",\"\"")
                                           << QStringLiteral("s\"42\" | s\"7.5\" | s\"\"") << utf8;
        QTest::newRow("quotes keep commas, breaks and quotes")
            << QByteArray("\"a,b\",\"line1\nline2\",\"say \"\"hi\"\"\"\nnext")
            << QStringLiteral("s\"a,b\" | s\"line1\nline2\" | s\"say \"hi\"\"\ns\"next\"") << utf8;
        // The CR belongs to the line ending and must go before the field is typed; left in place
        // it would turn the 1 into text.
        QTest::newRow("CR LF ends the row") << QByteArray("A,1\r\nB,x\r\n\"q\"\r\n")
                                            << QStringLiteral("s\"A\" | i1\ns\"B\" | s\"x\"\ns\"q\"") << utf8;
        QTest::newRow("CR LF inside quotes is text") << QByteArray("\"a\r\nb\"\r\n")
                                                     << QStringLiteral("s\"a\r\nb\"") << utf8;
        // Without a line feed after it a CR ends nothing. It is not trimmed like a space or tab
        // either, so the last field is the text "1\r" and not the number 1.
        QTest::newRow("lone CR is text") << QByteArray("a\rb,1\r") << QStringLiteral("s\"a\rb\" | s\"1\r\"") << utf8;
        QTest::newRow("empty line inside") << QByteArray("a\n\nb") << QStringLiteral("s\"a\"\ns\"\"\ns\"b\"") << utf8;
        QTest::newRow("final line feed adds no row") << QByteArray("a\n") << QStringLiteral("s\"a\"") << utf8;
        // A line feed closes a row instead of opening another, so "a\n" is one row and "a\n\n" is
        // two, the second with a single empty cell.
        QTest::newRow("empty last line before final feed") << QByteArray("a\n\n") << QStringLiteral("s\"a\"\ns\"\"")
                                                           << utf8;
        QTest::newRow("only a line feed") << QByteArray("\n") << QStringLiteral("s\"\"") << utf8;
        QTest::newRow("empty file") << QByteArray() << QString() << utf8;
        // A row has one cell more than it has separating commas, so a lone comma gives two empty
        // cells.
        QTest::newRow("trailing comma") << QByteArray("a,\n,") << QStringLiteral("s\"a\" | s\"\"\ns\"\" | s\"\"") << utf8;
        QTest::newRow("rows keep their own widths") << QByteArray("a,b,c\nd")
                                                    << QStringLiteral("s\"a\" | s\"b\" | s\"c\"\ns\"d\"") << utf8;
        // Spaces are ignored only when a field turns out to be a number; text keeps them.
        QTest::newRow("text keeps its spaces") << QByteArray(" a ,b ") << QStringLiteral("s\" a \" | s\"b \"") << utf8;
        QTest::newRow("text after a closing quote") << QByteArray("\"abc\"def,g")
                                                    << QStringLiteral("s\"abcdef\" | s\"g\"") << utf8;
        // A quote opens a quoted field only as the first character. Further in it is an ordinary
        // character, and the comma after it still separates.
        QTest::newRow("quote inside a bare field") << QByteArray("ab\"c,d") << QStringLiteral("s\"ab\"c\" | s\"d\"")
                                                   << utf8;
        // A missing closing quote is no error: commas and line feeds up to the end of the input
        // all go into that field.
        QTest::newRow("unterminated quote runs to the end") << QByteArray("\"open,x\ny")
                                                            << QStringLiteral("s\"open,x\ny\"") << utf8;
        // Left in place, the mark would become part of the first cell, and a lookup of the column
        // "name" would miss it.
        QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBFname,1\n")
                                                 << QStringLiteral("s\"name\" | i1") << utf8;
        // The literal is split before the a because a hex escape takes in every hex digit that
        // follows, and a is one.
        QTest::newRow("only the first byte-order mark dropped") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a")
                                                               << QStringLiteral("s\"\uFEFFa\"") << utf8;
        QTest::newRow("UTF-8 text") << QByteArray("\xE0\xA4\xAC\xE0\xA4\xBF\xE0\xA4\xB2,\xE2\x82\xB9 5")
                                    << QStringLiteral("s\"बिल\" | s\"₹ 5\"") << utf8;
        QTest::newRow("Windows-1252") << QByteArray("caf\xE9,\x80 5,\x93q\x94")
                                      << QStringLiteral("s\"café\" | s\"€ 5\" | s\"“q”\"") << cp1252;
        // These two bytes are a forbidden long form of U+0000. UTF-8 has to be checked strictly,
        // so they are read as two Windows-1252 characters instead.
        QTest::newRow("overlong UTF-8 is not UTF-8") << QByteArray("\xC0\x80")
                                                     << QStringLiteral("s\"À€\"") << cp1252;
        // The bytes spell U+D800, half of a surrogate pair, which UTF-8 does not allow on its own.
        QTest::newRow("UTF-8 surrogate is not UTF-8") << QByteArray("\xED\xA0\x80")
                                                      << QStringLiteral("s\"í\u00A0€\"") << cp1252;
        // Windows-1252 has no character for 0x81, and one such byte moves the whole text to
        // Latin-1, where each byte becomes the code point of the same value.
        QTest::newRow("byte undefined in Windows-1252") << QByteArray("a\x81z,\xE9")
                                                        << QStringLiteral("s\"a\u0081z\" | s\"é\"") << latin1;
        // The casts to uchar matter where char is signed: 0x8D would otherwise be negative and
        // give a wrong row name and character.
        for (const char undefined : {'\x8D', '\x8F', '\x90', '\x9D'})
            QTest::addRow("undefined byte 0x%02X", uchar(undefined))
                << (QByteArray("x") + undefined) << (QStringLiteral("s\"x") + QChar(uchar(undefined)) + QLatin1Char('"'))
                << latin1;
    }

    void rows()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QFETCH(int, decoding);
        const CsvRowReader::Decoded decoded = CsvRowReader::decode(bytes);
        QCOMPARE(int(decoded.decoding), decoding);
        QCOMPARE(rowsText(CsvRowReader::parse(decoded.text)), expected);
        // Straight from the bytes, through the table over them, the caller's copy untouched.
        const QByteArray kept = bytes;
        // The same case now takes the table route and then the combined read(), so all the ways in
        // must agree on one expected text.
        const FileTable table = CsvRowReader::readTable(bytes);
        QCOMPARE(bytes, kept);
        QCOMPARE(rowsText(table.toRows(1)), expected);
        QCOMPARE(rowsText(CsvRowReader::read(bytes)), expected);
    }

    void tableRewritesQuotedFieldsInPlace()
    {
        // Doubled quotes and text after a closing quote shorten fields over the bytes
        // they came from: each must keep its own text, the fields after it too.
        QByteArray bytes("\"a\"\"b\",\"c\"tail,\"\"\"\"\"\",plain,\"x\"\"\"\"y\"z\r\n\"\"\"q\"\"\",7,\"end\"\"\"");
        // The six quotes are an opening one, two doubled pairs and a closing one, which leaves
        // two. The fifth field shrinks from nine bytes to five, x""yz, so a wrong length or start
        // would show in it or in its neighbours.
        const QString expected = QStringLiteral("s\"a\"b\" | s\"ctail\" | s\"\"\"\" | s\"plain\" | s\"x\"\"yz\"\n"
                                                "s\"\"q\"\" | i7 | s\"end\"\"");
        const QByteArray shared = bytes;
        const FileTable fromShared = CsvRowReader::readTable(shared);
        QCOMPARE(shared, bytes);
        QCOMPARE(rowsText(fromShared.toRows(1)), expected);
        // This gives bytes away, so it has to come after the last comparison that uses it.
        const FileTable owned = CsvRowReader::readTable(std::move(bytes));
        QCOMPARE(rowsText(owned.toRows(1)), expected);
        // A cell is its bytes and a kind until asked for; past a row's cells, empty.
        QCOMPARE(owned.rowCount(), 2);
        QCOMPARE(owned.columnCount(0), 5);
        QCOMPARE(owned.bytes(0, 1), QByteArrayView("ctail"));
        // The bare 7 is still an untyped field here and becomes an integer only when cell() is
        // called. The quoted field is already marked as text, so its quoting is not forgotten when
        // the quotes are gone.
        QCOMPARE(int(owned.kind(1, 1)), int(FileTable::CellKind::CsvField));
        QCOMPARE(int(owned.kind(1, 2)), int(FileTable::CellKind::Text));
        QCOMPARE(owned.cell(1, 1), QVariant(qint64(7)));
    }

    void decimalsAreTheNearestDouble()
    {
        for (const char *text : {"0.1", "2.675", "1234567.891", "-0.000001", "99999999999999.9", "0.30000000000000",
                                 "8.0", "-12.5", ".25", "0.0000000000000000000000001"}) {
            const QVariant cell = CsvRowReader::unquotedValue(QString::fromLatin1(text));
            // The written point decides the type, not the value: 8.0 must be a double although it
            // is whole.
            QCOMPARE(cell.typeId(), int(QMetaType::Double));
            QCOMPARE(cell.toDouble(), std::strtod(text, nullptr));
        }
    }

    void decodingsAreLogged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("UTF-8") << QByteArray("a,b") << QStringList{QStringLiteral("CSV file decoded successfully with UTF-8")};
        // Offsets count bytes from zero, so the three bytes of "ab," put 0xE9 at 3. Each failed
        // attempt leaves a line before the one that reports success.
        QTest::newRow("Windows-1252")
            << QByteArray("ab,\xE9")
            << QStringList{QStringLiteral("UTF-8 decoding failed, attempting Windows-1252: invalid byte 0xE9 at offset 3"),
                           QStringLiteral("CSV file decoded successfully with Windows-1252")};
        QTest::newRow("Latin-1")
            << QByteArray("\xE9,\x9D")
            << QStringList{QStringLiteral("UTF-8 decoding failed, attempting Windows-1252: invalid byte 0xE9 at offset 0"),
                           QStringLiteral("Windows-1252 decoding also failed: undefined byte 0x9D at offset 2"),
                           QStringLiteral("CSV file decoded with latin1 as final fallback")};
        // A sequence cut off by the end of the input is reported at its first byte, not at the
        // end. Both of its bytes exist in Windows-1252, so the second attempt succeeds.
        QTest::newRow("UTF-8 cut short")
            << QByteArray("ok,\xE2\x82")
            << QStringList{QStringLiteral("UTF-8 decoding failed, attempting Windows-1252: invalid byte 0xE2 at offset 3"),
                           QStringLiteral("CSV file decoded successfully with Windows-1252")};
    }

    void decodingsAreLogged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QStringList logged;
        CsvRowReader::read(bytes, &logged);
        QCOMPARE(logged, lines);
    }

    void threadsSplitAtRowStarts()
    {
        // Quoted line feeds, doubled and stray quotes, CR LF and empty lines, so that
        // many stretch boundaries fall where a naive split would cut a row.
        QString text;
        for (int i = 0; i < 3000; ++i) {
            switch (i % 6) {
            case 0: text += QStringLiteral("\"multi\nline, %1\",%1\r\n").arg(i); break;
            case 1: text += QStringLiteral("say \"\"hi\"\",\"a\"\"\nb\"\n"); break;
            // Counting quotes cannot tell whether a line feed ends a row: this line has three, yet
            // its line feed does, because the quote inside ab"c opens nothing.
            case 2: text += QStringLiteral("ab\"c,\"\"\n\n"); break;
            case 3: text += QStringLiteral("\"x\"tail\"\n,\"\n\"\n"); break;
            // For i = 4 this gives 4,04,4.50: an integer, a text and a double, so typing is
            // compared across thread counts as well.
            case 4: text += QStringLiteral("%1,0%1,%1.50\n").arg(i); break;
            // One field made of a quote, a line feed and a quote; the line feed in the middle has
            // three quotes on either side.
            default: text += QStringLiteral("\"\"\"\n\"\"\"\n"); break;
            }
        }
        // The result on one thread is the reference for the other thread counts.
        const QString alone = rowsText(CsvRowReader::parse(text, {}, 1));
        for (int threads : {2, 3, 4, 9})
            QCOMPARE(rowsText(CsvRowReader::parse(text, {}, threads)), alone);
        // More stretches than rows, a quoted line feed among the last ones.
        const QString shortText = QStringLiteral("a 5,x\n12\n\"6,j\n5\"\nf,\"\"\n\"7,\nq\"\n");
        // The text has five rows and 29 characters, so seven threads outnumber the rows and forty
        // even the characters; some stretches have nothing to do.
        for (int threads : {7, 40})
            QCOMPARE(rowsText(CsvRowReader::parse(shortText, {}, threads)), rowsText(CsvRowReader::parse(shortText, {}, 1)));
        // An open quote near the end leaves the rest to one stretch.
        const QString open = text + QStringLiteral("\"never closed\n1,2\n");
        QCOMPARE(rowsText(CsvRowReader::parse(open, {}, 4)), rowsText(CsvRowReader::parse(open, {}, 1)));
    }


    void longWindows1252TextDecodesInStretches()
    {
        // Megabytes of rows with every defined high byte in each stretch the decoding may take.
        QByteArray bytes;
        for (int i = 0; bytes.size() < 5 * 1024 * 1024; ++i) {
            bytes += "SKU" + QByteArray::number(i) + ",caf";
            const char high = char(0x80 + i % 128);
            // The loop steps through 0x80 to 0xFF, and the five bytes that Windows-1252 leaves
            // undefined are replaced by a plain e. A single one left in would send the whole text
            // to Latin-1.
            bytes += (high == '\x81' || high == '\x8D' || high == '\x8F' || high == '\x90' || high == '\x9D') ? 'e' : high;
            bytes += ",12.50\r\n";
        }
        const CsvRowReader::Decoded decoded = CsvRowReader::decode(bytes);
        QCOMPARE(int(decoded.decoding), int(CsvRowReader::Decoding::Windows1252));
        QTextCodec::ConverterState state;
        // Qt's own codec converts everything in one call, as a reference that knows nothing of
        // stretches.
        const QString whole = QTextCodec::codecForName("windows-1252")->toUnicode(bytes.constData(), int(bytes.size()), &state);
        // Each Windows-1252 byte becomes exactly one UTF-16 unit, so a character lost or doubled
        // at a stretch boundary changes the length.
        QCOMPARE(decoded.text.size(), bytes.size());
        QVERIFY(decoded.text == whole);
        // One undefined byte far into the text still sends it to Latin-1, its offset told.
        QByteArray spoiled = bytes;
        // Close to the end, so the logged offset is right only if it counts from the start of the
        // file and not from the start of a stretch.
        const qsizetype at = spoiled.size() - 1000;
        spoiled[at] = '\x8F';
        const CsvRowReader::Decoded fallback = CsvRowReader::decode(spoiled);
        QCOMPARE(int(fallback.decoding), int(CsvRowReader::Decoding::Latin1));
        QVERIFY2(fallback.logLines.value(1).endsWith(QStringLiteral("undefined byte 0x8F at offset %1").arg(at)),
                 qPrintable(fallback.logLines.join(QLatin1Char('\n'))));
        // The fallback must cover the text from its first byte, including the parts before the bad
        // byte that were valid Windows-1252.
        QVERIFY(fallback.text == QString::fromLatin1(spoiled));
    }

    void longFileKeepsEveryRowAndReportsProgress()
    {
        QByteArray bytes;
        for (int i = 0; i < 50000; ++i)
            bytes += "SKU" + QByteArray::number(i) + ",\"Paracetamol, 500mg\"," + QByteArray::number(i % 97) + ",12.50\r\n";
        QList<QPair<qint64, qint64>> reports;
        // The callback appends without a lock, so it relies on progress being reported by one
        // thread at a time.
        const FileRows rows =
            CsvRowReader::read(bytes, nullptr, [&reports](qint64 done, qint64 total) { reports.append({done, total}); });
        QCOMPARE(rows.size(), 50000);
        // The last row shows that none was lost or shifted: 49999 modulo 97 is 44, and the quoted
        // comma stays inside its field.
        QCOMPARE(rowsText({rows.at(49999)}), QStringLiteral("s\"SKU49999\" | s\"Paracetamol, 500mg\" | i44 | d12.5"));
        QVERIFY(reports.size() > 2);
        // Progress may repeat a value but never go back, and the last report has to reach the
        // total.
        for (qsizetype i = 1; i < reports.size(); ++i)
            QVERIFY(reports[i].first >= reports[i - 1].first);
        QCOMPARE(reports.last().first, reports.last().second);
    }
};

QTEST_MAIN(TestCsvRows)
#include "test_csv_rows.moc"
