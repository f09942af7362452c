// The stand-in's day history, past sale and return updates and each terminal's compact auto-draft.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"

#include <QFile>
#include <QtTest>
#include <memory>

namespace {

using Form = QList<QPair<QString, QString>>;

// The amount is a QJsonValue rather than a number so that a row can also send a wrong type:
// pay("Cash", "10") builds the text amount that updateRefusals expects to be refused.
QJsonObject pay(const QString &method, const QJsonValue &amount)
{
    return QJsonObject{{"paymentMethod", method}, {"paymentAmount", amount}};
}

// Builds a full draft line in which only the draft ID, the SKU and the quantity vary. The refusal
// rows start from this line and spoil one field, so that field is the reason for the refusal.
QJsonObject autoDraftLine(const QString &draftID, const QString &skuID, int quantity)
{
    return QJsonObject{{"draftID", draftID},   {"skuID", skuID},         {"quantity", quantity}, {"tablets", 0},
                       {"unitPrice", 26.7},    {"batchNo", "MH20001"},   {"mrp", 29.02},         {"pack", "10 Tablets"},
                       {"expDate", "Sep-29"},  {"gst", "12"},            {"sellLoose", true},    {"paymentMode", "Cash"},
                       {"inventoryID", "INV-000001"}, {"isNegativeInventoryEnabled", false}};
}

// Takes the headers by value, so the terminal is added to a copy. The shared m_store stays without
// a posID, which the "no terminal" rows depend on.
Headers withTerminal(Headers headers, const QByteArray &posID)
{
    headers.append({"posID", posID});
    return headers;
}

// Pulls one field out of a list of objects, in list order, so a single QCOMPARE checks count,
// order and content together.
QStringList values(const QJsonArray &list, const char *key)
{
    QStringList out;
    // Going through QVariant turns numbers into text as well, so a quantity of 4 comes out as "4".
    // A missing key gives an empty string and still takes its place in the list.
    for (const QJsonValue &v : list)
        out.append(v.toObject().value(QLatin1String(key)).toVariant().toString());
    return out;
}

} // namespace

// Runs against one backend process that all tests share, so what one test stores is seen by those
// after it. Qt Test calls the slots in the order they are declared, and some depend on it:
// compactSaleOfTheDay reads the seeded payments before compactPayModeFix changes them. Updates are
// checked by reading the day or the drafts again, not by the answer to the update alone.
class TestSalesHistoryRoutes : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Declared after m_backend, so it is destroyed first and the client is gone before the process
    // it talks to.
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_store;
    Headers m_secondStore;

    // Returns the day's records, or on any status but 200 an array holding just that status. A 500
    // gives [500], whose size is 1, so a failed request cannot pass for a day without sales.
    QJsonArray day(const QString &date, const Headers &headers)
    {
        const HttpResult r = m_client->postForm("getSalesDetailsFromUserID/", {{"date", date}}, headers);
        return r.status == 200 ? r.json().array() : QJsonArray{QJsonValue(r.status)};
    }

    // The "drafts" field holds JSON as text inside the JSON answer, so it has to be parsed a
    // second time. Text that is empty or not JSON gives an empty array.
    QJsonArray terminalDrafts(const QByteArray &posID)
    {
        const HttpResult r = m_client->get("getSmallSalesDrafts/", withTerminal(m_store, posID));
        return QJsonDocument::fromJson(r.object().value("drafts").toString().toUtf8()).array();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The backend must be running before its base URL is used and before the two sessions are
        // opened. If it does not start, its own output becomes the failure message and Qt Test
        // skips the remaining tests.
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_store = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_secondStore = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
    }

    // A return and a balance top-up, by time; the refund listed as a positive amount.
    void dayOfAReturnAndATopUp()
    {
        const QJsonArray records = day("2026-12-06", m_store);
        // Comparing the whole list also proves there are exactly two records, so at(0) and at(1)
        // below are within range.
        QCOMPARE(values(records, "saleType"), (QStringList{"amount", "return"}));
        const QJsonObject topUp = records.at(0).toObject();
        QCOMPARE(topUp.value("billAmount").toDouble(), 500.0);
        QCOMPARE(topUp.value("userName").toString(), QStringLiteral("Vikram Nair"));
        QVERIFY(topUp.contains("createdTime"));
        const QJsonObject refund = records.at(1).toObject();
        QCOMPARE(refund.value("returnID").toString(), QStringLiteral("RET26MG0001"));
        // The bill amount of 60.32 and the payment of 60.0 are checked separately, because the two
        // need not be equal.
        QCOMPARE(refund.value("billAmount").toDouble(), 60.32);
        QCOMPARE(refund.value("paymentArray").toArray().first().toObject().value("paymentAmount").toDouble(), 60.0);
        QVERIFY(refund.value("medicineArray").toArray().first().toObject().contains("quantityReturned"));
    }

    // Has to stay ahead of compactPayModeFix, which turns the UPI payment of this same sale into a
    // card payment.
    void compactSaleOfTheDay()
    {
        const QJsonArray records = day("2026-12-08", m_store);
        QCOMPARE(records.size(), 1);
        const QJsonObject sale = records.first().toObject();
        // This also catches a failed request: day() would then return one number, which passes the
        // size check above but has no saleType.
        QCOMPARE(sale.value("saleType").toString(), QStringLiteral("smallSales"));
        // Paid by each row's mode: two lines cash, one UPI.
        QCOMPARE(values(sale.value("paymentArray").toArray(), "paymentMethod"), (QStringList{"Cash", "UPI"}));
        QVERIFY(sale.value("billAmount").toDouble() > 0);
    }

    void otherStoreAndQuietDay()
    {
        // The first store has two records on this date, so an empty list here shows that the
        // history is kept apart by store.
        QCOMPARE(day("2026-12-06", m_secondStore).size(), 0);
        // A valid date without sales is answered with 200 and an empty list, not with an error.
        QCOMPARE(day("2026-11-30", m_store).size(), 0);
    }

    void historyRefusals_data()
    {
        QTest::addColumn<QString>("date");
        QTest::newRow("empty") << "";
        QTest::newRow("day first") << "06-12-2026";
        // Has the right year-month-day shape but is not in the calendar, so checking the pattern
        // alone would not be enough to refuse it.
        QTest::newRow("no such day") << "2026-02-30";
        QTest::newRow("words") << "today";
    }
    void historyRefusals()
    {
        QFETCH(QString, date);
        const HttpResult r = m_client->postForm("getSalesDetailsFromUserID/", {{"date", date}}, m_store);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.object().value("error").toString().isEmpty());
    }

    void saleUpdateIsStored()
    {
        // The payments are split as 50 by card and 22 on credit. There is no medicineArray, which
        // is accepted because isMedicineEdited is false; the "edited items missing" row shows the
        // opposite case.
        const QJsonObject body{{"invoiceID", "BRI26MG0002"},
                               {"invoiceDate", "2026-12-04"},
                               {"doctorName", "Dr. Rao"},
                               {"patientName", "Vikram N."},
                               {"paymentArray", QJsonArray{pay("Card", 50), pay("Credit", 22)}},
                               {"doctorRegistrationNumber", "KMC-1"},
                               {"prevCredit", 0},
                               {"userID", "CUS-0002"},
                               {"isMedicineEdited", false}};
        const HttpResult r = m_client->postJson("updateSalesDetails/", body, m_store);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object(), QJsonObject());
        // Reads the sale back through the history route, which shows that the update was kept and
        // not merely acknowledged.
        const QJsonObject sale = day("2026-12-04", m_store).first().toObject();
        QCOMPARE(sale.value("doctorName").toString(), QStringLiteral("Dr. Rao"));
        QCOMPARE(sale.value("patientName").toString(), QStringLiteral("Vikram N."));
        QCOMPARE(values(sale.value("paymentArray").toArray(), "paymentMethod"), (QStringList{"Card", "Credit"}));
        // Items stay unless they were edited.
        QCOMPARE(sale.value("medicineArray").toArray().size(), 2);
    }

    // Only one payment is sent, yet the sale ends up with two. The day went from Cash and UPI to
    // Cash and Card, so the cash part survives a change that does not mention it.
    void compactPayModeFix()
    {
        const HttpResult r = m_client->postJson(
            "updateSalesDetails/", QJsonObject{{"invoiceID", "BRIA26MG0101"}, {"paymentArray", QJsonArray{pay("Card", 204)}}},
            m_store);
        QCOMPARE(r.status, 200);
        const QJsonObject sale = day("2026-12-08", m_store).first().toObject();
        QCOMPARE(values(sale.value("paymentArray").toArray(), "paymentMethod"), (QStringList{"Cash", "Card"}));
    }

    // Signs and names differ between the two routes. The refund is sent as -40 and listed as 40,
    // and doctorRegNo comes back as doctorRegistrationNumber.
    void returnUpdateIsStored()
    {
        const QJsonObject body{{"returnID", "RETA26MG0001"}, {"invoiceDate", "2026-12-07"}, {"patientName", "V. Nair"},
                               {"doctorName", ""},           {"doctorRegNo", "KMC-2"},      {"paymentArray", QJsonArray{pay("UPI", -40)}}};
        QCOMPARE(m_client->postJson("updateReturnDetails/", body, m_store).status, 200);
        const QJsonObject refund = day("2026-12-07", m_store).first().toObject();
        QCOMPARE(refund.value("patientName").toString(), QStringLiteral("V. Nair"));
        QCOMPARE(refund.value("doctorRegistrationNumber").toString(), QStringLiteral("KMC-2"));
        // Compares whole payment objects, so an additional key in a payment would fail the test as
        // well as a wrong amount.
        QCOMPARE(refund.value("paymentArray").toArray(), (QJsonArray{pay("UPI", 40)}));
    }

    void updateRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<bool>("secondStore");
        QTest::addColumn<int>("status");
        // A valid list, shared by the rows that test the ID, so the payments cannot be what gets
        // those requests refused.
        const QJsonArray payments{pay("Cash", 10)};
        QTest::newRow("sale without ID") << "updateSalesDetails/" << QJsonObject{{"paymentArray", payments}} << false << 400;
        QTest::newRow("payments not a list")
            << "updateSalesDetails/" << QJsonObject{{"invoiceID", "BRI26MG0001"}, {"paymentArray", "Cash"}} << false << 400;
        QTest::newRow("amount as text") << "updateSalesDetails/"
                                        << QJsonObject{{"invoiceID", "BRI26MG0001"}, {"paymentArray", QJsonArray{pay("Cash", "10")}}}
                                        << false << 400;
        QTest::newRow("edited items missing")
            << "updateSalesDetails/"
            << QJsonObject{{"invoiceID", "BRI26MG0001"}, {"paymentArray", payments}, {"isMedicineEdited", true}} << false << 400;
        QTest::newRow("unknown sale") << "updateSalesDetails/"
                                      << QJsonObject{{"invoiceID", "BRI99XX0001"}, {"paymentArray", payments}} << false << 404;
        // This ID does exist, as dayOfAReturnAndATopUp shows, but as a return. The sale route must
        // not find it and answers 404, the same as for an unknown invoice.
        QTest::newRow("a return is no sale") << "updateSalesDetails/"
                                             << QJsonObject{{"invoiceID", "RET26MG0001"}, {"paymentArray", payments}} << false
                                             << 404;
        // With the second store's headers the answer is 404, exactly as for a sale that does not
        // exist, so it does not reveal that another store has the ID.
        QTest::newRow("other store's sale") << "updateSalesDetails/"
                                            << QJsonObject{{"invoiceID", "BRI26MG0001"}, {"paymentArray", payments}} << true
                                            << 404;
        QTest::newRow("return without ID") << "updateReturnDetails/" << QJsonObject{{"paymentArray", payments}} << false << 400;
        QTest::newRow("unknown return") << "updateReturnDetails/"
                                        << QJsonObject{{"returnID", "RET99"}, {"paymentArray", payments}} << false << 404;
        QTest::newRow("other store's return") << "updateReturnDetails/"
                                              << QJsonObject{{"returnID", "RET26MG0001"}, {"paymentArray", payments}} << true
                                              << 404;
    }
    void updateRefusals()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(bool, secondStore);
        QFETCH(int, status);
        // The flag only picks the headers. Both header sets come from the same login phone, so the
        // rows differ by store and not by user.
        const HttpResult r = m_client->postJson(path, body, secondStore ? m_secondStore : m_store);
        QCOMPARE(r.status, status);
        QVERIFY2(!r.object().value("error").toString().isEmpty(), r.body.constData());
    }

    void updateAsFormIsRefused()
    {
        // The fields go out form-encoded, while the update route takes JSON.
        QCOMPARE(m_client->postForm("updateSalesDetails/", {{"invoiceID", "BRI26MG0001"}}, m_store).status, 400);
    }

    // Each save replaces the terminal's one document; another terminal's stays.
    void autoDraftReplacesTheTerminalsDocument()
    {
        // Taken before the first save and compared twice below, to prove that neither saving nor
        // deleting on POS-0001 touches the other terminal.
        const QJsonArray seeded = terminalDrafts("POS-0002");
        QCOMPARE(seeded.size(), 1);
        // Saves twice with the same draft IDs. If the second save added a document there would be
        // two; instead one remains, with the quantities 4 and 1 from the second round.
        for (int quantity : {1, 4}) {
            const QJsonObject body{{"medicineArray", QJsonArray{autoDraftLine("BSD_A", "SKU-000001", quantity),
                                                                autoDraftLine("BSD_B", "SKU-000002", 1)}}};
            QCOMPARE(m_client->postJson("saveSmallSalesAutoDraft/", body, withTerminal(m_store, "POS-0001")).status, 200);
        }
        const QJsonArray mine = terminalDrafts("POS-0001");
        QCOMPARE(mine.size(), 1);
        const QJsonArray lines = mine.first().toObject().value("medicineArray").toArray();
        QCOMPARE(values(lines, "quantity"), (QStringList{"4", "1"}));
        QCOMPARE(terminalDrafts("POS-0002"), seeded);

        // One row's lines go by its draft ID; then the whole document.
        QCOMPARE(m_client->postJson("deleteSmallSalesDrafts/", {{"draftID", "BSD_A"}}, withTerminal(m_store, "POS-0001")).status,
                 200);
        QCOMPARE(values(terminalDrafts("POS-0001").first().toObject().value("medicineArray").toArray(), "draftID"),
                 QStringList{"BSD_B"});
        // Repeating the same delete now gives 404, because the line went with the first call.
        // BSD_B is still there, so the 404 is about the draft ID and not about an empty document.
        QCOMPARE(m_client->postJson("deleteSmallSalesDrafts/", {{"draftID", "BSD_A"}}, withTerminal(m_store, "POS-0001")).status,
                 404);
        // With deleteAll no draft ID is needed, and the remaining BSD_B line goes together with
        // its document.
        QCOMPARE(m_client->postJson("deleteSmallSalesDrafts/", {{"deleteAll", true}}, withTerminal(m_store, "POS-0001")).status,
                 200);
        QCOMPARE(terminalDrafts("POS-0001").size(), 0);
        QCOMPARE(terminalDrafts("POS-0002"), seeded);
    }

    void autoDraftRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QByteArray>("posID");
        QTest::addColumn<int>("status");
        // A body that is valid by itself, so in the three terminal rows only the posID can cause
        // the refusal.
        const QJsonObject good{{"medicineArray", QJsonArray{autoDraftLine("BSD_A", "SKU-000001", 1)}}};
        QJsonObject noDraftID = autoDraftLine("", "SKU-000001", 1);
        QJsonObject quantityText = autoDraftLine("BSD_A", "SKU-000001", 1);
        // insert() replaces the value under an existing key, so the line keeps its other fields
        // and only the type of the quantity changes.
        quantityText.insert("quantity", "1");
        QTest::newRow("no terminal") << "saveSmallSalesAutoDraft/" << good << QByteArray() << 400;
        // A terminal of another store and one that does not exist both give 404, while leaving the
        // terminal out gives 400.
        QTest::newRow("other store's terminal") << "saveSmallSalesAutoDraft/" << good << QByteArray("POS-0003") << 404;
        QTest::newRow("unknown terminal") << "saveSmallSalesAutoDraft/" << good << QByteArray("POS-9999") << 404;
        QTest::newRow("lines not a list") << "saveSmallSalesAutoDraft/" << QJsonObject{{"medicineArray", "x"}}
                                          << QByteArray("POS-0001") << 400;
        QTest::newRow("line without draft ID") << "saveSmallSalesAutoDraft/"
                                               << QJsonObject{{"medicineArray", QJsonArray{noDraftID}}} << QByteArray("POS-0001")
                                               << 400;
        QTest::newRow("quantity as text") << "saveSmallSalesAutoDraft/"
                                          << QJsonObject{{"medicineArray", QJsonArray{quantityText}}} << QByteArray("POS-0001")
                                          << 400;
        QTest::newRow("delete nothing named") << "deleteSmallSalesDrafts/" << QJsonObject() << QByteArray("POS-0001") << 400;
        QTest::newRow("delete all not a flag") << "deleteSmallSalesDrafts/" << QJsonObject{{"deleteAll", "yes"}}
                                               << QByteArray("POS-0001") << 400;
        QTest::newRow("delete without terminal") << "deleteSmallSalesDrafts/" << QJsonObject{{"deleteAll", true}}
                                                 << QByteArray() << 400;
        // Sent to POS-0002 because that terminal has a seeded document, so it is the draft ID that
        // is not found.
        QTest::newRow("delete unknown draft") << "deleteSmallSalesDrafts/" << QJsonObject{{"draftID", "BSD_NONE"}}
                                              << QByteArray("POS-0002") << 404;
    }
    void autoDraftRefusals()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QByteArray, posID);
        QFETCH(int, status);
        // An empty posID means the header is left out altogether, not sent with an empty value.
        const HttpResult r = m_client->postJson(path, body, posID.isEmpty() ? m_store : withTerminal(m_store, posID));
        QCOMPARE(r.status, status);
        QVERIFY2(!r.object().value("error").toString().isEmpty(), r.body.constData());
    }

    void everyPathNeedsSessionAndStore_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"updateSalesDetails/", "updateReturnDetails/", "saveSmallSalesAutoDraft/",
                                 "deleteSmallSalesDrafts/"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }
    void everyPathNeedsSessionAndStore()
    {
        QFETCH(QString, path);
        // The first request names a store but carries no session.
        verifyRefused(m_client->send("POST", path, "{}", "application/json", {{"storeID", kDemoStore.toUtf8()}}));
        // The second case keeps the valid session and swaps only the store, so a login by itself
        // must not open a store it does not belong to. The swap is made on a copy, leaving m_store
        // usable.
        Headers foreign = m_store;
        for (auto &header : foreign)
            if (header.first == "storeID")
                header.second = kOtherStore.toUtf8();
        verifyRefused(m_client->send("POST", path, "{}", "application/json", foreign));
        // The history route takes form fields instead of JSON, so it is checked here and not as a
        // row of the data table.
        verifyRefused(m_client->send("POST", "getSalesDetailsFromUserID/", "date=2026-12-06",
                                     "application/x-www-form-urlencoded", foreign));
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_MAIN(TestSalesHistoryRoutes)
#include "test_sales_history_routes.moc"
