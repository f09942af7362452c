/*
 * Checks a JSON decoder that cuts long lists into pieces against QJsonDocument, which is the
 * reference throughout. The decoder may decline a text by returning no value, but whatever it does
 * return must equal the reference. decodeJsonValue() stands on top of it and must give a value or
 * the usual error message either way. The tests go from chosen texts through refusals to random
 * documents, random damage and one large reply; tiny piece sizes bring the cutting into play on
 * short texts.
 */
#include "core/network/json_body.h"
#include "core/network/parallel_json_decoder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// The usual decoding: no value for a text that Qt's parser rejects, which is what the decoder's
// own refusals are held against.
std::optional<QJsonDocument> qtDecode(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return doc;
}

// A random value of the kinds a reply holds: texts with the characters that matter to a
// cutter (quotes, backslashes, brackets, commas), numbers, flags, nulls, records, lists.
QJsonValue randomValue(QRandomGenerator &random, int depth)
{
    static const QStringList texts = {QStringLiteral(""), QStringLiteral("a,b"), QStringLiteral("[x]"),
                                      QStringLiteral("{y}"), QStringLiteral("q\"uote"), QStringLiteral("slash\\"),
                                      QStringLiteral("\\\""), QStringLiteral("\\\\\\"), QStringLiteral("Crocin 500 mg"),
                                      QStringLiteral("\u20b9 12,50"), QStringLiteral("\u0001list-0x"),
                                      QStringLiteral("line\nbreak\t")};
    // Beyond depth 3 only the kinds 0 to 4 are drawn, which hold no further values, so the
    // recursion ends.
    const int kind = int(random.bounded(depth > 3 ? 5 : 7));
    switch (kind) {
    case 0:
        return texts.at(int(random.bounded(texts.size())));
    case 1:
        return double(random.bounded(100000)) / 100.0;
    case 2:
        // Ranges from -500000 to 499999, so whole numbers of both signs come up.
        return qint64(random.bounded(1000000)) - 500000;
    case 3:
        return random.bounded(2) == 1;
    case 4:
        return QJsonValue(QJsonValue::Null);
    case 5: {
        QJsonObject object;
        const int n = int(random.bounded(6));
        for (int i = 0; i < n; ++i)
            object.insert(texts.at(int(random.bounded(texts.size()))) + QString::number(i), randomValue(random, depth + 1));
        return object;
    }
    default: {
        QJsonArray array;
        const int n = int(random.bounded(depth == 0 ? 200 : 12));
        for (int i = 0; i < n; ++i)
            array.append(randomValue(random, depth + 1));
        return array;
    }
    }
}

QByteArray batches(int count)
{
    QJsonArray details;
    for (int i = 0; i < count; ++i)
        details.append(QJsonObject{{"inventoryID", QStringLiteral("INV-%1").arg(i)},
                                   {"skuName", QStringLiteral("Item, \"%1\" [10 Tablets]\\").arg(i)},
                                   {"mrp", 20.5 + i},
                                   {"sizes", QJsonArray{1, 2, QJsonArray{3, "4,5"}}},
                                   {"aux", i % 2 == 0}});
    return QJsonDocument(QJsonObject{{"inventory_value", 123456.75}, {"inventory_details", details}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// A missing value from decode() means "use the usual way" and says nothing about whether the text
// is valid. The tests therefore demand a value only where the text is known to be worth cutting,
// and elsewhere compare only when one is given.
class TestParallelJsonDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Valid documents decode to exactly what QJsonDocument gives, however small the pieces.
    void equalsTheUsualDecoding_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qsizetype>("pieceBytes");
        // Each record is far longer than 16 bytes, so the wanted piece size is passed within a
        // single record.
        QTest::newRow("summary, small pieces") << batches(300) << qsizetype(16);
        QTest::newRow("summary, pieces of one record") << batches(300) << qsizetype(1);
        // 3000 records come to some 300 KB, so even pieces of 64 KB leave several to put together.
        QTest::newRow("summary, large pieces") << batches(3000) << qsizetype(64 * 1024);
        QTest::newRow("indented") << QJsonDocument::fromJson(batches(200)).toJson(QJsonDocument::Indented) << qsizetype(16);
        QTest::newRow("a bare list") << QByteArray("[1, \"a,]\", {\"k\": [2,3]}, [4, [5, 6]], null, true, -0.5e3]")
                                     << qsizetype(2);
        QTest::newRow("a list of lists") << QByteArray("[[1,2,3],[4,5,6],[7,[8,9]],[]]") << qsizetype(2);
        // The second month holds a text that contains "},{", which looks just like the border
        // between two records but lies inside quotes.
        QTest::newRow("months, lists deep inside")
            << QByteArray("{\"result\":{\"0\":{\"month\":\"Jan 26\",\"inventoryDetails\":[{\"a\":1},{\"a\":\"]\"},{\"a\":[1,2]}]},"
                          "\"1\":{\"month\":\"Feb\",\"inventoryDetails\":[{\"b\":\"\\\\\"},{\"b\":\"\\\"},{\"},{\"b\":null}]}}}")
            << qsizetype(4);
        // The record's value for a repeated key must be the one QJsonDocument settles on, also
        // when the record is decoded as part of a piece.
        QTest::newRow("duplicate keys in a record") << QByteArray("{\"l\":[{\"k\":1,\"k\":2},{\"k\":3},{\"k\":4,\"k\":5}]}")
                                                    << qsizetype(3);
        // Whether a quote closes a text depends on the backslashes before it: an even number, as
        // in "a\\", lets it close, while an odd number, as in "b\\\"c", makes it part of the text.
        QTest::newRow("escapes at the cut") << QByteArray("[\"a\\\\\",  \"b\\\\\\\"c\",  \"\\u005b\",  \"d\\/e\" , \"\\\\\\\\\"]")
                                            << qsizetype(3);
        QTest::newRow("whitespace around") << QByteArray(" \n { \"l\" : [ 1 ,\n 2 , 3 ,4 ] } \n") << qsizetype(2);
    }
    void equalsTheUsualDecoding()
    {
        QFETCH(QByteArray, text);
        QFETCH(qsizetype, pieceBytes);
        const std::optional<QJsonDocument> expected = qtDecode(text);
        // Guards the row itself: a text the reference rejects would prove nothing here.
        QVERIFY(expected);
        const std::optional<QJsonDocument> decoded = ParallelJsonDecoder::decode(text, pieceBytes);
        // Declining is not enough in this test; each of these rows must really be decoded in
        // pieces.
        QVERIFY(decoded);
        QCOMPARE(*decoded, *expected);
    }

    // Texts that are not JSON are never decoded into something: the caller's usual way
    // then names the fault.
    void refusesWhatIsNotJson_data()
    {
        // Several faults lie at or between members, where a decoder that looks at each piece by
        // itself could miss them: an empty place between two commas, two numbers without one, or a
        // closing bracket of the wrong kind.
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("trailing comma") << QByteArray("{\"l\":[1,2,3,]}");
        QTest::newRow("two commas") << QByteArray("{\"l\":[1,2,,3]}");
        QTest::newRow("missing comma") << QByteArray("{\"l\":[1,2 3,4]}");
        QTest::newRow("unclosed string") << QByteArray("{\"l\":[1,2,\"abc]}");
        QTest::newRow("escaped closing quote") << QByteArray("{\"l\":[1,2,\"abc\\\"]}");
        QTest::newRow("bracket mismatch") << QByteArray("{\"l\":[1,2,3}}");
        QTest::newRow("unclosed list") << QByteArray("{\"l\":[1,2,3}");
        QTest::newRow("garbage after") << QByteArray("{\"l\":[1,2,3]} x");
        QTest::newRow("two documents") << QByteArray("[1,2,3] [4,5,6]");
        QTest::newRow("two documents with a comma") << QByteArray("[1,2,3],[4,5,6]");
        QTest::newRow("bad member") << QByteArray("{\"l\":[1,tru,3]}");
        QTest::newRow("bad text outside the list") << QByteArray("{\"v\":nul,\"l\":[1,2,3]}");
        // Unlike the rows above, this one is well formed, with 600 lists inside one another; it is
        // refused for its depth.
        QTest::newRow("deeper than a decoder goes") << QByteArray(600, '[') + QByteArray("1,2") + QByteArray(600, ']');
    }
    void refusesWhatIsNotJson()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!ParallelJsonDecoder::decode(text, 2));
    }

    // Nothing worth cutting: the usual way decodes it.
    void leavesShortDocumentsAlone()
    {
        // Three records are a few hundred bytes, far below the piece size of 1 MiB.
        QVERIFY(!ParallelJsonDecoder::decode(batches(3), qsizetype(1) << 20));
        QVERIFY(!ParallelJsonDecoder::decode("{\"a\":1}", 2));
        // Longer than the piece size, but a list with a single member has no comma to cut at.
        QVERIFY(!ParallelJsonDecoder::decode("{\"l\":[\"only one long member\"]}", 2));
    }

    // A text of the document's own that looks like a placeholder is never taken for one.
    void aTextLikeAPlaceholderStaysAText()
    {
        const QByteArray text = "{\"l\":[1,2,3,4,5,6],\"name\":\"\\u0001list-0\"}";
        const std::optional<QJsonDocument> decoded = ParallelJsonDecoder::decode(text, 2);
        // Declining this text is allowed, so the comparison applies only when a value came back.
        if (decoded)
            QCOMPARE(*decoded, *qtDecode(text));
        // Must succeed whether or not the decoder declined, and must keep both the odd text and
        // the six members of the list.
        const std::optional<QJsonValue> value = decodeJsonValue(text);
        QVERIFY(value);
        QCOMPARE(value->toObject().value("name").toString(), QChar(1) + QStringLiteral("list-0"));
        QCOMPARE(value->toObject().value("l").toArray().size(), 6);
    }

    // Random documents and random damage to them: whatever is decoded equals the usual
    // decoding, and nothing is decoded that the usual way refuses.
    void randomDocumentsAndDamage()
    {
        // The fixed seed makes documents and damage repeat from run to run.
        QRandomGenerator random(20261217);
        for (int round = 0; round < 150; ++round) {
            QJsonArray top;
            const int n = 2 + int(random.bounded(40));
            for (int i = 0; i < n; ++i)
                top.append(randomValue(random, 1));
            const QJsonDocument doc = random.bounded(2) == 0 ? QJsonDocument(top)
                                                           : QJsonDocument(QJsonObject{{"a", top}, {"b", randomValue(random, 2)}});
            const QByteArray text = doc.toJson(random.bounded(2) == 0 ? QJsonDocument::Compact : QJsonDocument::Indented);
            const qsizetype piece = 1 + qsizetype(random.bounded(64));
            const std::optional<QJsonDocument> whole = ParallelJsonDecoder::decode(text, piece);
            // No value is accepted, as a short document may have nothing to cut; a different value
            // is not.
            if (whole)
                QCOMPARE(*whole, doc);

            QByteArray damaged = text;
            const qsizetype at = qsizetype(random.bounded(int(damaged.size())));
            static const char kinds[] = {',', ']', '[', '"', '\\', '}', ' ', 'x'};
            // Removes, inserts or overwrites one byte, using characters that carry structure in
            // JSON so that the damage often shifts where members and texts end.
            switch (random.bounded(3)) {
            case 0:
                damaged.remove(at, 1);
                break;
            case 1:
                damaged.insert(at, kinds[random.bounded(int(sizeof kinds))]);
                break;
            default:
                damaged[at] = kinds[random.bounded(int(sizeof kinds))];
                break;
            }
            // Damage does not always break the document: taking out a blank of the indentation or
            // one digit of a longer number leaves valid JSON. The reference therefore decides anew
            // for the damaged text.
            const std::optional<QJsonDocument> expected = qtDecode(damaged);
            const std::optional<QJsonDocument> decoded = ParallelJsonDecoder::decode(damaged, piece);
            if (decoded) {
                QVERIFY2(expected, damaged.constData());
                QCOMPARE(*decoded, *expected);
            }
        }
    }

    // The reply decoder takes this way for a large summary and gives the same value, and for
    // a large text that is not JSON still the usual message.
    void largeRepliesDecodeAlikeAndFailAlike()
    {
        const QByteArray text = batches(60000);
        // 4 << 20 is 4194304 bytes. At about 100 bytes a record 60000 of them pass that easily;
        // the check notices if the records ever become much shorter.
        QVERIFY(text.size() >= 4 << 20);
        const std::optional<QJsonValue> value = decodeJsonValue(text);
        QVERIFY(value);
        QCOMPARE(value->toObject(), qtDecode(text)->object());
        QCOMPARE(value->toObject().value("inventory_details").toArray().size(), 60000);

        // Two commas between two records of the long list.
        QByteArray broken = text;
        // The search starts in the middle, so the fault lies deep inside the list and not in the
        // first or last records. Inserting after the closing brace turns "},{" into "},,{".
        const qsizetype between = broken.indexOf("},{", broken.size() / 2);
        QVERIFY(between > 0);
        broken.insert(between + 1, ",");
        QString error;
        QVERIFY(!decodeJsonValue(broken, &error));
        QJsonParseError parse{};
        QJsonDocument::fromJson(broken, &parse);
        // The message must be the one Qt gives for the whole text, not one that stems from a
        // single piece.
        QCOMPARE(error, QStringLiteral("FormatException: ") + parse.errorString());
    }
};

// Needs only a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestParallelJsonDecoder)
#include "test_parallel_json_decoder.moc"
