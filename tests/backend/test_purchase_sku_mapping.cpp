// The stand-in's mapping of a supplier's line names to SKUs: a name the store booked
// that supplier's line under before stands for that SKU (for no other supplier), each
// mapped entry carries every key the import reads, and a request of a hundred thousand
// lines, as a supplier file of that size sends it, is taken whole.
#include "backend/backend_test_client.h"
#include "backend_limits.h"
#include "support/backend_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {

// Suppliers of the demo store without seeded invoices.
const QString kSupplier = QStringLiteral("SUP-0005");
// Stands in for any supplier the line was not booked under. No test books a purchase for it, so a
// mapping it returned could only have come from the other supplier's booking.
const QString kOtherSupplier = QStringLiteral("SUP-0006");

// Builds one purchase line in which only the SKU and the supplier's line name vary. The prices
// agree with each other: 50 less 5% is 47.5 for the strip and 4.75 for one of its 10 tablets, 50
// less 10% is 45 and 4.5, and 30 plus 5% GST is 31.5. Keep them in step when changing one.
QJsonObject bookedLine(const QString &skuID, const QString &billProduct)
{
    return QJsonObject{{"skuID", skuID},           {"skuName", "Item"},          {"packagingType", "Strip"},
                       {"sellLoose", true},        {"expiryDate", "2028-06-25"}, {"batchNo", "MAP-1"},
                       {"hsn", "30049099"},        {"pack", "10 Tablets"},       {"MRP", "50"},
                       {"purchasedQuantity", "5"}, {"freeQuantity", "0"},        {"purchasedPrice", "30"},
                       {"purchaseDiscountPercent", "0"}, {"purchaseDiscountPercent2", "0"},
                       {"purchaseDiscountAmount", "0.0"}, {"effectivePurchasedPrice", 31.5},
                       {"gst", "5.0"},             {"PRatexGST", "30"},          {"gstPackFlag", "true"},
                       {"Reg_Loose_S_Price", "4.75"}, {"Reg_Bulk_S_Price", "47.5"}, {"Pre_Loose_S_Price", "4.5"},
                       {"Pre_Bulk_S_Price", "45"}, {"regLD", "5"},               {"regBD", "5"},
                       {"preLD", "10"},            {"preBD", "10"},              {"forcedInsertion", false},
                       {"bill_product", billProduct}, {"lastMargin", QJsonValue()}};
}

// Wraps the lines in an unpaid credit invoice. The item count follows the array, while the invoice
// number is fixed, so two purchases built here would carry the same number.
QJsonObject purchaseOf(const QString &supplierID, const QJsonArray &lines)
{
    return QJsonObject{{"invoiceNo", "MAP-INV-1"},  {"invoiceDate", "2026-12-01"}, {"supplierID", supplierID},
                       {"noOfItems", lines.size()}, {"valueOfGoods", 0},           {"purchaseDiscountAmount", 0},
                       {"SGSTAmount", 0},           {"CGSTAmount", 0},             {"IGSTAmount", 0},
                       {"totalGSTAmount", 0},       {"invoiceAmount", 0},          {"paymentType", "Credit"},
                       {"GSTIN", "29ABCDE1234F1Z5"}, {"paymentStatus", "Unpaid"},  {"purchaseCreditPeriod", 30},
                       {"purchaseInventory", lines}, {"aux", false},               {"oldAux", false},
                       {"is_ai_upload", false},     {"force", false},              {"additionalCosts", QJsonArray()}};
}

} // namespace

// The slots share one backend process and its database, and QtTest runs them in the order
// declared. A purchase booked by one slot is therefore still there for the next; the large request
// asks for a different supplier and does not depend on it.
class TestPurchaseSkuMapping : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Built in initTestCase, because the base address is taken from the process after it has
    // started.
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner;

    // Posts the names as objects with a "product" key, in the order given, and returns the reply's
    // array, so that a caller can match entries to names by index.
    QJsonArray mapping(const QStringList &names, const QString &supplierID)
    {
        QJsonArray products;
        for (const QString &name : names)
            products.append(QJsonObject{{"product", name}});
        const HttpResult r =
            m_client->postJson("getPurchaseSkuMapping/", {{"bill_products", products}, {"supplierID", supplierID}}, m_owner);
        // QVERIFY2 leaves its function with a bare return, which would not compile in one that
        // returns an array, hence the lambda. A failure marks the test as failed, but this helper
        // still returns and the caller carries on with what came back.
        [&] { QVERIFY2(r.status == 200 && r.json().isArray(), r.body.left(300).constData()); }();
        return r.json().array();
    }

private Q_SLOTS:
    // QtTest runs this first and skips the other slots if it fails, so they can use the client and
    // the owner's headers without checking them.
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
    }

    void aSuppliersOwnLineNameStandsForItsSku()
    {
        const QString ownName = QStringLiteral("PRVX-500 TAB (10)");
        // Asked before the booking, the name yields an empty object. Without this step the later
        // match could come from the seeded data and would prove nothing about the booking.
        QCOMPARE(mapping({ownName}, kSupplier), (QJsonArray{QJsonObject()}));
        const HttpResult stored =
            m_client->postJson("upsert_purchase/", purchaseOf(kSupplier, {bookedLine("SKU-000003", ownName)}), m_owner);
        QVERIFY2(stored.status == 200, stored.body.constData());

        // The first name differs from the booked one in case and by a trailing space and must
        // still match. The second was not booked here and maps to another SKU; the third matches
        // nothing and keeps its place as an empty object.
        const QJsonArray reply = mapping({QStringLiteral("prvx-500 tab (10) "), "Parsanvo 500 10 Tablets", "Nothing 5 ml"},
                                         kSupplier);
        QCOMPARE(reply.size(), 3);
        const QJsonObject entry = reply.at(0).toObject();
        QCOMPARE(entry.value("skuID").toString(), QStringLiteral("SKU-000003"));
        // The name expected is not the "Item" that the booked line sent as skuName.
        QCOMPARE(entry.value("medicine_name").toString(), QStringLiteral("Parvexa 500 10 Tablets"));
        for (const char *key : {"skuID", "pack", "medicine_name", "gst", "hsn", "regBD", "preBD", "regLD", "preLD",
                                "sellLoose"})
            QVERIFY2(entry.contains(QLatin1String(key)), key);
        // The line was booked with "5.0", and the reply is expected to give the rate as "5".
        QCOMPARE(entry.value("gst").toString(), QStringLiteral("5"));
        QCOMPARE(entry.value("hsn").toString(), QStringLiteral("30049099"));
        QCOMPARE(entry.value("regBD").toString(), QStringLiteral("5"));
        QCOMPARE(reply.at(1).toObject().value("skuID").toString(), QStringLiteral("SKU-000001"));
        QCOMPARE(reply.at(2).toObject(), QJsonObject());
        // Another supplier's lines are its own.
        QCOMPARE(mapping({ownName}, kOtherSupplier), (QJsonArray{QJsonObject()}));
    }

    // A supplier file of a hundred thousand lines sends as many names; they pass the
    // signed-in bound and come back one entry each, in order.
    void aHundredThousandLinesAreTaken()
    {
        QStringList names;
        names.reserve(100000);
        // Indexes divisible by 3 get the known name, which makes 33,334 of them. The other 66,666
        // differ by their number, since arg(i) applies to the second literal only, and are long to
        // make the body big.
        for (int i = 0; i < 100000; ++i)
            names.append(i % 3 == 0 ? QStringLiteral("PARLUMO 500 10 TABLETS") : QStringLiteral("No such item %1, a long line name of the supplier's own: strip of 10 x 15 tablets, "
                                                                          "scheme 10+1, batch-wise billing").arg(i));
        QJsonArray products;
        for (const QString &name : std::as_const(names))
            products.append(QJsonObject{{"product", name}});
        // Serialised here and sent as text, so that the size checked below is that of the very
        // bytes posted.
        const QByteArray body =
            QJsonDocument(QJsonObject{{"bill_products", products}, {"supplierID", "SUP-0001"}}).toJson(QJsonDocument::Compact);
        // Guards the test itself: a body within the default bound would be accepted without
        // showing that this path takes more.
        QVERIFY2(body.size() > BackendLimits::kDefaultJsonBodyBytes, qPrintable(QString::number(body.size())));
        const HttpResult r = m_client->postText("getPurchaseSkuMapping/", body, m_owner);
        QVERIFY2(r.status == 200, r.body.left(300).constData());
        const QJsonArray reply = r.json().array();
        QCOMPARE(reply.size(), 100000);
        // 99999 is divisible by 3 and so carries the known name, while 1 is not. Checking the last
        // entry shows that the list was neither cut short nor shifted.
        QCOMPARE(reply.at(99999).toObject().value("skuID").toString(), QStringLiteral("SKU-000002"));
        QCOMPARE(reply.at(1).toObject(), QJsonObject());
    }
};

// Supplies main with an application object, which the network requests need for their event loop.
// The class is declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestPurchaseSkuMapping)
#include "test_purchase_sku_mapping.moc"
