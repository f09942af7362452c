/*
 * Pins down the fixed wording, defaults and arithmetic of small model types: status and payment
 * lists, doctor records, negative stock rows, margins and search state. Qt Test runs each private
 * slot as one test, and a slot whose name ends in _data fills the table that its namesake reads
 * with QFETCH, once per row. The tests keep no state between them; each builds its own objects,
 * with sampleDoctor() as the one common source of a filled record. Change signals are counted with
 * QSignalSpy.
 */
#include "core/models/doctor.h"
#include "core/models/dummy_batch_inventory.h"
#include "core/models/inventory_search.h"
#include "core/models/inventory_status.h"
#include "core/models/negativeinventory_provider.h"
#include "core/models/payment_modes.h"
#include "core/models/side_view_inventory_model.h"
#include "core/models/side_view_poduct_model.h"
#include "core/models/sort_state.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The arguments go in by position and no two are alike, so two swapped fields show up in the JSON
// and debug text checks. The commission is text, not a number.
Doctor sampleDoctor()
{
    return Doctor("MH-1234", "Asha", "Rao", "9876543210", "asha@example.com", "12 MG Road", "Pune", "411001",
                  "Cardiology", "MD", "5");
}

} // namespace

class TestCodeTables : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inventoryStatuses()
    {
        QCOMPARE(InventoryStatus::statusCodeToText.size(), 10);
        QCOMPARE(InventoryStatus::statusCodeToText.value(0), QStringLiteral("Banned"));
        QCOMPARE(InventoryStatus::statusCodeToText.value(5), QStringLiteral("Being Returned"));
        QCOMPARE(InventoryStatus::statusCodeToText.value(8), QStringLiteral("Written Off"));
        QCOMPARE(InventoryStatus::statusCodeToText.value(9), QStringLiteral("Transferred"));
        const QStringList &choices = InventoryStatus::INVENTORY_STATUS_LIST;
        QCOMPARE(choices.size(), 7);
        // An entry's position in the list must be its status code: choices[5] has to be "Being
        // Returned" because the table holds that at 5. Sorting the list or inserting into its
        // middle breaks this.
        for (int code = 0; code < 7; ++code)
            QCOMPARE(choices[code], InventoryStatus::statusCodeToText.value(code));
        for (const char *hidden : {"Deleted", "Written Off", "Transferred"})
            QVERIFY(!choices.contains(QString::fromLatin1(hidden)));
    }

    void paymentModes()
    {
        // Comparing whole lists makes order and spelling count, so moving an entry fails as surely
        // as renaming one.
        QCOMPARE(PaymentModes::SalesPaymentTypes,
                 (QStringList{"Cash", "Advances", "UPI", "Card", "Credit", "Voucher", "HVVoucher", "Online Discount",
                              "Write Off", "Add Balance"}));
        QCOMPARE(PaymentModes::ActualPaymentModes,
                 (QStringList{"Cash", "UPI", "Card", "Net Banking", "Cheque", "Wallet"}));
    }

    void doctorJson()
    {
        const QJsonObject json = sampleDoctor().toJson();
        // One key for each constructor argument. The comparison below ignores key order but not
        // types: a commission written as the number 5 would not equal the string "5".
        QCOMPARE(json.size(), 11);
        const QJsonObject expected = QJsonDocument::fromJson(R"({
            "registrationNumber": "MH-1234", "firstName": "Asha", "lastName": "Rao",
            "doctorPhoneNumber": "9876543210", "doctorEmail": "asha@example.com", "address": "12 MG Road",
            "city": "Pune", "pincode": "411001", "specialty": "Cardiology", "qualification": "MD",
            "commission": "5"})").object();
        QCOMPARE(json, expected);
        QCOMPARE(Doctor().toJson().value("commission").toString(), QString());
    }

    void doctorDebugText()
    {
        QCOMPARE(sampleDoctor().toString(),
                 QStringLiteral("Doctor{regNo: MH-1234, firstName: Asha, lastName: Rao, contactNo: 9876543210, "
                                "email: asha@example.com, address: 12 MG Road, city: Pune, pinCode: 411001, "
                                "specialty: Cardiology, qualification: MD, commission: 5}"));
        // A cleared field keeps its label and separator, so the text has the same shape whatever
        // is filled in.
        Doctor noMail = sampleDoctor();
        noMail.doctorEmail.clear();
        QVERIFY(noMail.toString().contains(QStringLiteral("email: , address: 12 MG Road")));
    }

    void doctorEquality()
    {
        const Doctor a = sampleDoctor();
        const Doctor b = sampleDoctor();
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        // Only the commission differs, so equality has to look at that field too. The set then
        // folds a and b into one entry and keeps c, which makes two.
        Doctor c = sampleDoctor();
        c.commission = "6";
        QVERIFY(!(a == c));
        QSet<Doctor> set{a, b, c};
        QCOMPARE(set.size(), 2);
        // Exclusive or of the texts' hashes.
        size_t h = 0;
        // The seed is fixed at 0, so the expected hash does not vary with Qt's per-process seed.
        // Exclusive or ignores the order of the fields, and two fields with equal text cancel each
        // other out.
        for (const QString &t : {a.registrationNumber, a.firstName, a.lastName, a.doctorPhoneNumber, a.doctorEmail,
                                 a.address, a.city, a.pincode, a.specialty, a.qualification, a.commission})
            h ^= qHash(t, 0);
        QCOMPARE(a.hashCode(), h);
    }

    void negativeInventoryRows()
    {
        // One amount is a JSON number and the other a string; both must arrive as integers, 3 and
        // 4.
        const QJsonObject record = QJsonDocument::fromJson(R"({"skuID": "SKU9", "medicineName": "Dolo 650",
            "salesID": "BRI123", "userID": "U1", "quantityToAdjust": 3, "tabletsToAdjust": "4"})").object();
        const DummyBatchInventory row =
            DummyBatchInventory::fromNegativeInventoryRecord(record, "B77", "Strip of 15 tablets", 4.6);
        QCOMPARE(row.skuID, QStringLiteral("SKU9"));
        QCOMPARE(row.medicineName, QStringLiteral("Dolo 650"));
        QCOMPARE(row.salesID, QStringLiteral("BRI123"));
        QCOMPARE(row.userID, QStringLiteral("U1"));
        QCOMPARE(row.quantityToAdjust, qint64(3));
        QCOMPARE(row.tabletsToAdjust, qint64(4));
        QCOMPARE(row.batchNo, QStringLiteral("B77"));
        // The 4.6 passed in is rounded, not cut off, which would give 4.
        QCOMPARE(row.boughtQuantity, qint64(5));
        QCOMPARE(row.packInt(), qint64(15));
        QVERIFY(row.bulkAdjustController.isEmpty());
        QVERIFY(row.looseAdjustController.isEmpty());

        // With no keys, empty texts and a zero quantity, the row must equal a default-built one,
        // so missing keys may not leave marks of their own.
        const DummyBatchInventory empty = DummyBatchInventory::fromNegativeInventoryRecord({}, "", "", 0);
        QCOMPARE(empty, DummyBatchInventory());
    }

    void packIntOfRows_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("first number") << "10 Tablets" << 10LL;
        // Joining the digits would give 10500 and multiplying blindly 5000; the 500 carries a unit
        // and is no count. In the next row, taking just the first number would give 1 instead of
        // 10.
        QTest::newRow("digits are not run together") << "10 x 500mg" << 10LL;
        QTest::newRow("1x10 is a strip of ten") << "1x10" << 10LL;
        QTest::newRow("a product of two counts") << "10 x 10" << 100LL;
        // Zero stands for a pack without a readable count, so code that divides by packInt() has
        // to check for it.
        QTest::newRow("no digit") << "Bottle" << 0LL;
    }
    void packIntOfRows()
    {
        QFETCH(QString, pack);
        QFETCH(qint64, expected);
        DummyBatchInventory row;
        row.pack = pack;
        QCOMPARE(row.packInt(), expected);
    }

    void negativeInventoryHolder()
    {
        NegativeinventoryProvider provider; // the session's object
        QVERIFY(provider.dummyBatchInventory.isEmpty());
        QVERIFY(provider.negativeInventoryDialogKey.isNull());
        provider.dummyBatchInventory.append(DummyBatchInventory());
        provider.dummyBatchInventory[0].bulkAdjustController = "2";
        QCOMPARE(provider.dummyBatchInventory.first().bulkAdjustController, QStringLiteral("2"));
        {
            // The form lives on the stack of this inner block, so its destruction at the closing
            // brace must clear the key without any call to the provider. It also means that the
            // provider may not delete it.
            QObject form;
            provider.negativeInventoryDialogKey = &form;
            QVERIFY(!provider.negativeInventoryDialogKey.isNull());
        }
        QVERIFY(provider.negativeInventoryDialogKey.isNull()); // the form is gone
    }

    void sideViewMargins_data()
    {
        QTest::addColumn<QString>("batchNo");
        QTest::addColumn<double>("mrp");
        QTest::addColumn<double>("effective");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quarter") << "B1" << 100.0 << 75.0 << "25.0";
        // The margin is the share of the MRP left after the effective price: (120 - 100) / 120 is
        // 16.67 percent, shown as 16.7. A price above the MRP gives a negative figure.
        QTest::newRow("one decimal") << "B1" << 120.0 << 100.0 << "16.7";
        QTest::newRow("loss") << "B1" << 100.0 << 110.0 << "-10.0";
        QTest::newRow("placeholder") << "Dummy001" << 100.0 << 75.0 << "-";
        // A zero MRP cannot be divided by, so a dash is shown instead of a number.
        QTest::newRow("no mrp") << "B1" << 0.0 << 75.0 << "-";
        QTest::newRow("no mrp, no price") << "B1" << 0.0 << 0.0 << "-";
    }
    void sideViewMargins()
    {
        QFETCH(QString, batchNo);
        QFETCH(double, mrp);
        QFETCH(double, effective);
        QFETCH(QString, expected);
        // The placeholder's batch number is not stored in the line; the caller passes it to
        // getMarginString(), which gives a dash when it matches the line's own.
        const SideViewInventoryModel line{batchNo, "03/27", mrp, effective, 2, 5, false};
        QCOMPARE(line.getMarginString("Dummy001"), expected);
    }

    void sideViewHeading()
    {
        bool seen = false;
        // The callback holds a reference to seen, which is declared first and so outlives the
        // heading. It starts false, so the check passes only if the callback ran with true.
        SideViewPoductModel heading{"img", "Dolo", "Micro Labs", "R1", "B2", true, [&seen](bool v) { seen = v; }};
        heading.onSellLooseChanged(true);
        QVERIFY(seen);
        QVERIFY(heading.sellLoose);
    }

    void sortStates()
    {
        QCOMPARE(toString(SortState::none), QStringLiteral("SortState.none"));
        QCOMPARE(toString(SortState::ascending), QStringLiteral("SortState.ascending"));
        QCOMPARE(toString(SortState::descending), QStringLiteral("SortState.descending"));
    }

    void inventorySearchReset()
    {
        InventorySearch search;
        QVERIFY(search.searchText.isEmpty());
        search.searchText = "para";
        // Attached after the text is set, so the single signal counted belongs to resetState().
        QSignalSpy spy(&search, &ChangeNotifier::changed);
        search.resetState();
        QVERIFY(search.searchText.isEmpty());
        QCOMPARE(spy.count(), 1);
        NegativeinventoryProvider provider;
        QSignalSpy providerSpy(&provider, &ChangeNotifier::changed);
        provider.notifyListeners();
        QCOMPARE(providerSpy.count(), 1);
    }
};

// Needs no GUI application. The moc output is included below because a class with Q_OBJECT is
// defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestCodeTables)
#include "test_code_tables.moc"
