/*
 * Checks SkuRecord in both directions: fields set by hand and written out with toJson() or
 * toJsonText(), and JSON read with fromJson(). The writing tests parse the text back and compare
 * types as well as values, since some truth values go out as JSON booleans and others as text. The
 * reading tests feed the looser shapes a reply may have and look at the fields that result. The
 * last test joins the two, reading a record under the reply's names and writing it under the
 * form's.
 */
#include "sku/models/sku_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// The SKU record as the form writes it and as the service sends it back.
class TestSkuRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aNewSkuIsWrittenWithEveryKeyInOrder()
    {
        SkuRecord record;
        record.skuName = QStringLiteral("Pyrexol 650 15 Tablets");
        record.pack = QStringLiteral("15 ");
        // The text is kept beside the parsed object because QJsonObject sorts its keys, so the
        // written order can be seen only here.
        const QByteArray text = record.toJsonText();
        QJsonParseError error{};
        const QJsonObject written = QJsonDocument::fromJson(text, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Only two fields were set: the rest must be written too, with their empty values.
        QCOMPARE(written.size(), 31);
        // The keys stand in the text in the written order.
        qsizetype at = -1;
        // Starting from -1 lets the first key pass at any position. A missing key is found at -1,
        // which is never greater than the last position, so it fails as well.
        for (const QString &key : SkuRecord::writtenKeys()) {
            // The quotes and the colon belong to the search: "pack": cannot match inside
            // "packagingType":, as a bare pack would.
            const qsizetype found = text.indexOf('"' + key.toUtf8() + "\":");
            QVERIFY2(found > at, qPrintable(key));
            at = found;
        }
        QCOMPARE(SkuRecord::writtenKeys().first(), QStringLiteral("skuID"));
        QCOMPARE(SkuRecord::writtenKeys().last(), QStringLiteral("imageLink"));
        // Asked before the value, because toString() gives an empty text for a missing key too.
        QVERIFY(written.value(QStringLiteral("skuID")).isString());
        QCOMPARE(written.value(QStringLiteral("skuID")).toString(), QString());
        QVERIFY(written.value(QStringLiteral("type")).isArray());
        QVERIFY(written.value(QStringLiteral("skuImages")).isArray());
        // The two flags differ in type: "sellLoose" is a JSON boolean, "prescription_req" the text
        // "false".
        QCOMPARE(written.value(QStringLiteral("sellLoose")), QJsonValue(false));
        QCOMPARE(written.value(QStringLiteral("prescription_req")), QJsonValue(QStringLiteral("false")));
        // The blank at the end stays; the pack is not trimmed.
        QCOMPARE(written.value(QStringLiteral("pack")).toString(), QStringLiteral("15 "));
        QCOMPARE(written.value(QStringLiteral("strength")).toString(), QString());
        QCOMPARE(written, record.toJson());
    }

    void writtenValuesTakeTheirTypes()
    {
        SkuRecord record;
        record.skuID = QStringLiteral("SKU-000012");
        record.type = {QStringLiteral("Schedule H"), QStringLiteral("OTC")};
        record.skuImages = {QStringLiteral("iVBORw0KGgo=")};
        record.sellLoose = true;
        record.prescriptionRequired = true;
        record.igst = QStringLiteral("5%");
        record.cgst = record.sgst = QStringLiteral("2.5%");
        record.storage = QStringLiteral("Room");
        // A quote and a backslash must be escaped in the text, or it would not parse back to the
        // same name.
        record.productName = QStringLiteral("Quote \" and \\ back");
        const QJsonObject written = QJsonDocument::fromJson(record.toJsonText()).object();
        // The outer parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(written.value(QStringLiteral("type")).toArray(), (QJsonArray{"Schedule H", "OTC"}));
        QCOMPARE(written.value(QStringLiteral("skuImages")).toArray(), QJsonArray{"iVBORw0KGgo="});
        QCOMPARE(written.value(QStringLiteral("sellLoose")), QJsonValue(true));
        QCOMPARE(written.value(QStringLiteral("prescription_req")), QJsonValue(QStringLiteral("true")));
        QCOMPARE(written.value(QStringLiteral("CGST")).toString(), QStringLiteral("2.5%"));
        QCOMPARE(written.value(QStringLiteral("SGST")).toString(), QStringLiteral("2.5%"));
        QCOMPARE(written.value(QStringLiteral("IGST")).toString(), QStringLiteral("5%"));
        QCOMPARE(written.value(QStringLiteral("storage")).toString(), QStringLiteral("Room"));
        QCOMPARE(written.value(QStringLiteral("product_name")).toString(), record.productName);
    }

    void readRecords_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("type");
        QTest::addColumn<QString>("igst");
        QTest::addColumn<bool>("prescription");
        QTest::addColumn<bool>("sellLoose");
        // "IGST" wins over "gst", so 18% and not 5%. A single text becomes a list of one, "TRUE"
        // counts in capitals and the number 1 counts as true.
        QTest::newRow("type as text, IGST given")
            << QByteArray(R"({"type":"OTC","IGST":"18%","gst":"5%","prescription_req":"TRUE","sellLoose":1})")
            << QStringList{"OTC"} << "18%" << true << true;
        // Without "IGST" the "gst" is taken. Here "1" is true and "0" is false.
        QTest::newRow("type as a list, gst only")
            << QByteArray(R"({"type":["OTC","Schedule H"],"gst":"12%","prescription_req":"1","sellLoose":"0"})")
            << QStringList{"OTC", "Schedule H"} << "12%" << true << false;
        // A type that is neither text nor list gives an empty list. An empty "IGST" falls back to
        // "gst", whose number 5 becomes "5"; "yes" does not count as true.
        QTest::newRow("type a number, empty IGST")
            << QByteArray(R"({"type":5,"IGST":"","gst":5,"prescription_req":true,"sellLoose":"yes"})")
            << QStringList{} << "5" << true << false;
        QTest::newRow("nothing given") << QByteArray("{}") << QStringList{} << "" << false << false;
    }
    void readRecords()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, type);
        QFETCH(QString, igst);
        QFETCH(bool, prescription);
        QFETCH(bool, sellLoose);
        const SkuRecord record = SkuRecord::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(record.type, type);
        QCOMPARE(record.igst, igst);
        QCOMPARE(record.prescriptionRequired, prescription);
        QCOMPARE(record.sellLoose, sellLoose);
    }

    // A reply says "medicine_name" and "storage_details" where the record writes "skuName" and
    // "storage", and the number 15 is kept as the text "15".
    void readNamesMapOntoWrittenOnes()
    {
        const SkuRecord record = SkuRecord::fromJson(QJsonDocument::fromJson(R"({
            "skuID":"SKU-000012","medicine_name":"Pyrexol 650 15 Tablets","product_name":"Pyrexol",
            "storage_details":"Room","rackNo":"R1","boxNo":"B2","tabletsInAStrip":15,"hsn":"30049099",
            "strength":"650mg","pack":"15 Tablets","selling_type":"Yes","trade_status":"Active"})").object());
        QCOMPARE(record.skuID, QStringLiteral("SKU-000012"));
        QCOMPARE(record.skuName, QStringLiteral("Pyrexol 650 15 Tablets"));
        QCOMPARE(record.storage, QStringLiteral("Room"));
        QCOMPARE(record.tabletsInAStrip, QStringLiteral("15"));
        const QJsonObject written = record.toJson();
        QCOMPARE(written.value(QStringLiteral("skuName")).toString(), QStringLiteral("Pyrexol 650 15 Tablets"));
        QCOMPARE(written.value(QStringLiteral("rackNo")).toString(), QStringLiteral("R1"));
        QCOMPARE(written.value(QStringLiteral("selling_type")).toString(), QStringLiteral("Yes"));
        // The reply's name must not slip into what is written.
        QVERIFY(!written.contains(QStringLiteral("medicine_name")));
    }
};

QTEST_MAIN(TestSkuRecord)
#include "test_sku_record.moc"
