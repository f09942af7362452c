// Stored sales, returns and drafts rebuilt into a bill tab.
#include "core/network/api_constants.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/utils/sales_data_normalize_util.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/seed_files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace {

// A null inventoryID, the default, becomes "INV-" plus the batch number, while an explicit text,
// even an empty one, is stored as given. The price fields agree for one pack only (mrp 50 less 10
// percent is 45) and do not follow the quantity passed in.
QJsonObject entry(const QString &skuID, const QString &batchNo, const QJsonValue &quantity, const QJsonValue &tablets,
                  const QString &inventoryID = QString())
{
    return QJsonObject{{"skuID", skuID},      {"medicineName", "Item " + skuID},
                       {"pack", "10 Tablets"}, {"hsn", "3004"},
                       {"batchNo", batchNo},  {"expDate", "Mar-28"},
                       {"quantity", quantity}, {"tablets", tablets},
                       {"mrp", 50},           {"discount", 10},
                       {"gst", 5},            {"totalAmount", 45},
                       {"unitPrice", 45},     {"inventoryID", inventoryID.isNull() ? "INV-" + batchNo : inventoryID}};
}

// Numbers the batches across the whole list, not per SKU, so each line has its own batch: "A,B,A"
// gives A/B1, B/B2 and A/B3. Empty parts are skipped, so an empty text gives an empty array and
// not one line without a SKU.
QJsonArray entries(const QString &skus)
{
    QJsonArray out;
    int n = 0;
    for (const QString &sku : skus.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.append(entry(sku, QStringLiteral("B%1").arg(++n), 1, 0));
    return out;
}

// Two different names are stored on purpose: patientName at the top is the name on the invoice,
// patientName inside userDetails is the customer billed. Tests tell the two fields apart by these
// texts. userBalance is a text here, yet is expected as the number 250 in the tab.
QJsonObject pastSale(const QJsonArray &lines, const QString &invoiceID = QStringLiteral("BRI26MG0009"))
{
    return QJsonObject{{"invoiceID", invoiceID},
                       {"salesInvoiceNumber", "MG/S/0009"},
                       {"posID", "POS-0001"},
                       {"invoiceDate", "2026-12-03"},
                       {"saleType", "sales"},
                       {"doctorName", "Dr Rao"},
                       {"doctorRegistrationNumber", "KMC-1"},
                       {"patientName", "Name On Invoice"},
                       {"userDetails", QJsonObject{{"patientName", "Bill To"}, {"mobileNo", "+919000001002"},
                                                   {"userID", "CUS-0002"}, {"neighbour", true}, {"userBalance", "250"},
                                                   {"counterpartyGSTIN", ""}}},
                       {"medicineArray", lines},
                       {"paymentArray", QJsonArray{QJsonObject{{"paymentMethod", "Cash"}, {"paymentAmount", 45}}}}};
}

// Starts from a past sale and changes only what a return stores differently: its own ID and number
// keys, and quantityReturned in place of quantity. Customer, doctor and payments stay those of
// pastSale().
QJsonObject pastReturn(const QJsonArray &lines, const QString &returnID = QStringLiteral("RET26MG0009"))
{
    QJsonObject record = pastSale(QJsonArray(), QString());
    record.remove("invoiceID");
    record.remove("salesInvoiceNumber");
    record.insert("returnID", returnID);
    record.insert("returnInvoiceNumber", "MG/R/0009");
    QJsonArray returned;
    for (const QJsonValue &line : lines) {
        QJsonObject o = line.toObject();
        // take() removes the old key while reading it, so a loader that still looked for quantity
        // on a return would find nothing and the test would fail.
        o.insert("quantityReturned", o.take("quantity"));
        returned.append(o);
    }
    record.insert("medicineArray", returned);
    return record;
}

// A draft keeps its names under other keys than a past sale: userDetails.name is the customer,
// userDetails.patientName the name on the invoice, and the doctor sits in userDetails too. It
// carries no invoiceID, posID or invoice number.
QJsonObject draft(const QJsonArray &lines)
{
    return QJsonObject{{"draftID", "SDR-0042"},
                       {"invoiceDate", "2026-12-09"},
                       {"saleType", "sales"},
                       {"userDetails", QJsonObject{{"name", "Bill To"}, {"patientName", "Name On Invoice"},
                                                   {"userID", "CUS-0002"}, {"neighbour", false}, {"premium", false},
                                                   {"doctorName", "Dr Iyer"}, {"doctorRegNo", "KMC-2"}}},
                       {"medicineArray", lines},
                       {"paymentArray", QJsonArray()}};
}

// Keeps a free row as an empty text, so an expected list can state whether one follows the items.
QStringList skusOfRows(const SalesTabModel &tab)
{
    QStringList out;
    for (const auto &row : tab.itemsList)
        out.append(row->skuID);
    return out;
}

} // namespace

// Each test builds a stored record with the helpers above, opens a tab in the shared session,
// loads the record into it and checks the tab afterwards. The grouping tests stop earlier, at the
// normalized JSON. Session and base URL are shared by the whole process, so init() sets both anew
// for every test and every data row.
class TestLoadBill : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Built anew for each test; it also supplies the pushPage() callback that every load is given.
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_offline; // answers every stock lookup with 404

    // A new bill tab, open in the tab list (as the callers open one).
    std::shared_ptr<SalesTabModel> openTab()
    {
        auto tab = std::make_shared<SalesTabModel>();
        SalesModel::session().tabs().append(SalesTab{tab, nullptr});
        // The new tab becomes the current one. It is held both by the session and by the returned
        // pointer, so closing it in a test takes both being let go.
        SalesModel::session().currentSalesTabIndex = int(SalesModel::session().salesViewModel().size()) - 1;
        return tab;
    }

    // Runs the coroutine to its end while events are processed, so network replies and yields can
    // go on. Returns the loader's own result: false for a record it cannot read or a tab that was
    // closed meanwhile.
    bool load(const std::shared_ptr<SalesTabModel> &tab, const QJsonObject &record, const QString &source)
    {
        return QCoro::waitFor(MainSalesControllers::setBackendDataToView(tab, record, source, m_fixture->pushPage()));
    }

private Q_SLOTS:
    // One backend serves the whole class, as starting it for each test would be slow. If it does
    // not start, Qt Test runs none of the tests.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        // The session outlives a single test, so tabs left by the one before would otherwise shift
        // the index that openTab() sets.
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().tabs().clear();
        m_offline = std::make_unique<ScriptedServer>();
        m_offline->setDefaultReply({404, R"({"error":"Request not found"})"});
        // Set again before every test because a test may point it elsewhere, as
        // draftBatchRowTakesItsLoadedBatch() does with a server that ends with that test.
        ApiConstants::setBaseUrl(m_offline->baseUrl());
    }
    void cleanup()
    {
        // Done here and not at the end of each test, because a failing check returns at once from
        // its test while cleanup() still runs. The fixture, built first, goes last.
        SalesModel::session().resetSalesViewModel();
        m_offline.reset();
        m_fixture.reset();
    }

    void grouping_data()
    {
        // The batch counts stand in the order of the items: in "first-seen order", C,A,C,B,A gives
        // the items C, A, B with 2, 2 and 1 batches. Sorting by SKU would give A, B, C and fail.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QList<int>>("batches");
        QTest::newRow("one SKU three times") << "A,A,A" << QStringList{"A"} << QList<int>{3};
        QTest::newRow("interleaved") << "A,B,A" << QStringList{"A", "B"} << QList<int>{2, 1};
        QTest::newRow("first-seen order") << "C,A,C,B,A" << QStringList{"C", "A", "B"} << QList<int>{2, 2, 1};
        QTest::newRow("none") << "" << QStringList{} << QList<int>{};
    }
    void grouping()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, items);
        QFETCH(QList<int>, batches);
        // Both normalizers get the same lines, since a sale and a draft must group alike. No tab
        // or server is needed, as they only turn JSON into JSON.
        for (const QJsonObject &bill : {SalesDataNormalizeUtil::normalizePastMainSales(pastSale(entries(stored))),
                                        SalesDataNormalizeUtil::normalizeDraftDataMainSales(draft(entries(stored)))}) {
            const QJsonArray itemized = bill.value("salesItemizedData").toArray();
            QStringList skus;
            QList<int> counts;
            for (const QJsonValue &item : itemized) {
                skus.append(item.toObject().value("skuID").toString());
                counts.append(int(item.toObject().value("multipleBatches").toArray().size()));
            }
            QCOMPARE(skus, items);
            QCOMPARE(counts, batches);
        }
    }

    void missingMedicinesAndPaymentsGiveEmptyLists()
    {
        // The keys are removed, not emptied, because pastSale() writes both. The result must hold
        // real empty arrays: value() of an absent key is undefined and would not equal an empty
        // array.
        QJsonObject record = pastSale(QJsonArray());
        record.remove("medicineArray");
        record.remove("paymentArray");
        const QJsonObject bill = SalesDataNormalizeUtil::normalizePastMainSales(record);
        QCOMPARE(bill.value("salesItemizedData"), QJsonValue(QJsonArray()));
        QCOMPARE(bill.value("paymentArray"), QJsonValue(QJsonArray()));
        // Asks contains() and not for an empty value, so the key itself has to be left out of a
        // draft.
        QVERIFY(!SalesDataNormalizeUtil::normalizeDraftDataMainSales(draft({})).contains("salesInvoiceNumber"));
    }

    void threeBatchesOfOneSkuMakeOneRow()
    {
        auto tab = openTab();
        // The quantities differ so that a sum cannot be mistaken for the first or last line: packs
        // 2 + 1 + 2 = 5, tablets 3 + 0 + 4 = 7. The 2.0 checks that a whole number written as a
        // decimal is read as 2.
        QVERIFY(load(tab, pastSale({entry("A", "B1", 2, 3), entry("A", "B2", 1, 0), entry("A", "B3", 2.0, 4)}),
                     "mainPastSales"));
        QCOMPARE(tab->itemsList.size(), 2); // the item and a free row
        const SalesGridData &row = *tab->itemsList.first();
        QCOMPARE(row.multipleBatches.size(), 3);
        QCOMPARE(row.quantityBulk, QStringLiteral("5"));
        QCOMPARE(row.quantityLoose, QStringLiteral("7"));
        // The star stands for "several batches", not for "differing values": mrp and discount are
        // 50 and 10 on all three lines and still show it.
        for (const QString *cell : {&row.batchNo, &row.expiry, &row.mrp, &row.discount})
            QCOMPARE(*cell, QStringLiteral("*"));
        QVERIFY(row.hasMultipleBatches);
        QVERIFY(row.isFromPastSale);
        QVERIFY(!row.isReturnRow);
        // Checked before it is dereferenced below; a failing QVERIFY leaves the test here.
        QVERIFY(row.pastSaleBatches);
        QCOMPARE(row.pastSaleBatches->size(), 3);
        // The third line is picked because its quantity was stored as 2.0 and has to come back as
        // the whole number 2, with its 4 tablets kept per batch and not summed.
        const QJsonObject third = row.pastSaleBatches->at(2).toObject();
        QCOMPARE(third.value("inventoryID").toString(), QStringLiteral("INV-B3"));
        QCOMPARE(third.value("quantityBulk").toInteger(), 2);
        QCOMPARE(third.value("quantityLoose").toInteger(), 4);
        QVERIFY(!row.multipleBatches.first()->isDiscountBased);
        // Each batch row remembers what the bill held of it.
        QCOMPARE(row.multipleBatches.at(2)->savedQuantityBulk, 2);
        QCOMPARE(row.multipleBatches.at(2)->savedQuantityLoose, 4);
        QCOMPARE(row.multipleBatches.at(1)->savedQuantityLoose, 0);
        QVERIFY(tab->itemsList.last()->skuID.isEmpty());
    }

    void rowCountsBySource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("rows");
        // Only a past sale gets a free row after its items, shown by the empty last SKU. Returns
        // and drafts end with their last item.
        QTest::newRow("past sale") << "mainPastSales" << QStringList{"A", "B", ""};
        QTest::newRow("past return") << "pastReturn" << QStringList{"A", "B"};
        QTest::newRow("draft") << "mainSalesDraft" << QStringList{"A", "B"};
    }
    void rowCountsBySource()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, rows);
        const QJsonArray lines{entry("A", "B1", 1, 0), entry("B", "B2", 2, 0)};
        // Each source needs the record shape it reads: a return without quantityReturned, for
        // example, would not test the quantity checked below.
        const QJsonObject record =
            source == "pastReturn" ? pastReturn(lines) : source == "mainSalesDraft" ? draft(lines) : pastSale(lines);
        auto tab = openTab();
        QVERIFY(load(tab, record, source));
        QCOMPARE(skusOfRows(*tab), rows);
        QCOMPARE(tab->itemsList.at(1)->quantityBulk, QStringLiteral("2"));
        // For these lines the mark comes from the source alone, as none of them carries
        // isReturnRow itself.
        QCOMPARE(tab->itemsList.first()->isReturnRow, source == "pastReturn");
    }

    void loadWithoutMedicinesLeavesOneEmptyRow_data()
    {
        // All three sources are listed because they differ once there are items: a return or draft
        // then gets no free row, but with none it must still show one empty row.
        QTest::addColumn<QString>("source");
        QTest::newRow("past sale") << "mainPastSales";
        QTest::newRow("past return") << "pastReturn";
        QTest::newRow("draft") << "mainSalesDraft";
    }
    void loadWithoutMedicinesLeavesOneEmptyRow()
    {
        QFETCH(QString, source);
        const QJsonObject record =
            source == "pastReturn" ? pastReturn({}) : source == "mainSalesDraft" ? draft({}) : pastSale({});
        // A new tab already has one row, so the size alone would not show much; the load must also
        // succeed, neither adding a second row nor removing the only one.
        auto tab = openTab();
        QVERIFY(load(tab, record, source));
        QCOMPARE(tab->itemsList.size(), 1);
        QVERIFY(tab->itemsList.first()->skuID.isEmpty());
    }

    void auxiliaryBills_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("aux");
        // The IDs of each pair differ in one letter, the A after BRI or RET, so only the ID can
        // explain the different result.
        QTest::newRow("auxiliary sale") << "mainPastSales" << "BRIA26MG0001" << true;
        QTest::newRow("sale") << "mainPastSales" << "BRI26MG0001" << false;
        QTest::newRow("auxiliary return") << "pastReturn" << "RETA26MG0001" << true;
        QTest::newRow("return") << "pastReturn" << "RET26MG0001" << false;
    }
    void auxiliaryBills()
    {
        QFETCH(QString, source);
        QFETCH(QString, id);
        QFETCH(bool, aux);
        // Two batches of A and one of B, so the mark is checked on a later batch of a row and on a
        // later row, not just on the first of each.
        const QJsonArray lines{entry("A", "B1", 1, 0), entry("A", "B2", 1, 0), entry("B", "B3", 1, 0)};
        auto tab = openTab();
        QVERIFY(load(tab, source == "pastReturn" ? pastReturn(lines, id) : pastSale(lines, id), source));
        QCOMPARE(tab->invoiceID, id);
        for (const auto &row : tab->itemsList)
            for (const auto &batch : row->multipleBatches)
                QCOMPARE(batch->batchInventory.isAuxSale, aux);
        // Loading leaves the tab's own switch to its callers.
        QVERIFY(!tab->isAuxSale);
    }

    void pastReturnTakesReturnedQuantities()
    {
        auto tab = openTab();
        // The helper moves the 3 into quantityReturned, so a 3 in the row proves that it was read
        // from there.
        QVERIFY(load(tab, pastReturn({entry("A", "B1", 3, 2)}), "pastReturn"));
        const SalesGridData &row = *tab->itemsList.first();
        QVERIFY(row.isReturnRow);
        QCOMPARE(row.quantityBulk, QStringLiteral("3"));
        QCOMPARE(row.quantityLoose, QStringLiteral("2"));
        // A return has no invoice number field of its own in the tab: its returnInvoiceNumber is
        // kept in salesInvoiceNumber.
        QCOMPARE(tab->salesInvoiceNumber, QStringLiteral("MG/R/0009"));
        // Remembered sale batches belong to past sales; a loaded return leaves them unset.
        QVERIFY(!row.pastSaleBatches);
    }

    void payments_data()
    {
        QTest::addColumn<QJsonArray>("payments");
        QTest::addColumn<QStringList>("fields"); // online, cash, credit, advances, write-off
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("writeOff");
        QTest::addColumn<qint64>("previousCredit");
        QTest::addColumn<qint64>("advanceBalance");
        // The amount is any JSON value, so that a row can store 2.0 as well as 2.
        auto pay = [](const QString &method, const QJsonValue &amount) {
            return QJsonObject{{"paymentMethod", method}, {"paymentAmount", amount}};
        };
        // advanceBalance stays 250, the customer's stored userBalance, unless the bill holds an
        // Advances payment.
        QTest::newRow("online discount and cash")
            << QJsonArray{pay("Online Discount", 20), pay("Cash", 480)} << QStringList{"20", "480", "", "", ""} << true
            << false << qint64(0) << qint64(250);
        QTest::newRow("write-off") << QJsonArray{pay("Write Off", 5), pay("Cash", 40)}
                                   << QStringList{"", "40", "", "", "5"} << false << true << qint64(0) << qint64(250);
        // A credit amount lands in two places: the text of the credit field and the number
        // previousCreditAmount, both 300.
        QTest::newRow("credit") << QJsonArray{pay("Credit", 300)} << QStringList{"", "", "300", "", ""} << false << false
                                << qint64(300) << qint64(250);
        // The 100 paid from advances replaces the customer's 250 as the advance balance.
        QTest::newRow("advances") << QJsonArray{pay("Advances", 100)} << QStringList{"", "", "", "100", ""} << false
                                  << false << qint64(0) << qint64(100);
        // Payments of one method are not summed: Cash 10 and then 2.0 leaves "2", not "12". Gift
        // Card matches no field, so it fills none and does not stop the load.
        QTest::newRow("the last of one method, 2.0 read as 2")
            << QJsonArray{pay("Cash", 10), pay("Cash", 2.0), pay("Gift Card", 9)} << QStringList{"", "2", "", "", ""}
            << false << false << qint64(0) << qint64(250);
    }
    void payments()
    {
        QFETCH(QJsonArray, payments);
        QFETCH(QStringList, fields);
        QFETCH(bool, online);
        QFETCH(bool, writeOff);
        QFETCH(qint64, previousCredit);
        QFETCH(qint64, advanceBalance);
        // A bill of 45 rupees.
        QJsonObject record = pastSale({entry("A", "B1", 1, 0)});
        // The payments need not add up to the bill: 20 + 480 is loaded on a bill of 45 as it is
        // stored.
        record.insert("paymentArray", payments);
        auto tab = openTab();
        QVERIFY(load(tab, record, "mainPastSales"));
        QCOMPARE((QStringList{tab->onlineDiscountAmountController, tab->cashAmountController,
                              tab->creditAmountController, tab->advancesAmountController, tab->writeOffAmountController}),
                 fields);
        QCOMPARE(tab->isOnlineDiscountSelected, online);
        QCOMPARE(tab->isWriteOffSelected, writeOff);
        QCOMPARE(tab->previousCreditAmount, previousCredit);
        QCOMPARE(tab->selectedCustomer.advanceBalance, advanceBalance);
        // The stored list is kept whole, with the repeated Cash and the Gift Card entry that the
        // fields above do not show.
        QCOMPARE(tab->paymentArray, payments);
        if (!fields.at(1).isEmpty())
            QCOMPARE(tab->paymentModeAmounts.value("Cash"), fields.at(1).toLongLong());
    }

    void customerOfAPastSaleAndOfADraft()
    {
        // Both kinds of record are loaded in one test, since they store the same two names under
        // different keys and must fill the same fields.
        auto sale = openTab();
        QVERIFY(load(sale, pastSale({entry("A", "B1", 1, 0)}), "mainPastSales"));
        QCOMPARE(sale->customerNameController, QStringLiteral("Bill To"));
        QCOMPARE(sale->nameInInvoiceController, QStringLiteral("Name On Invoice"));
        QCOMPARE(sale->doctorNameController, QStringLiteral("Dr Rao"));
        QCOMPARE(sale->doctorRegNoController, QStringLiteral("KMC-1"));
        QCOMPARE(sale->mobileNumberController, QStringLiteral("+919000001002"));
        // The premium marks of the tab and of its customer both come from the neighbour flag and
        // have to agree.
        QVERIFY(sale->isPremiumCustomer);
        QVERIFY(sale->selectedCustomer.isPremium);
        QCOMPARE(sale->selectedCustomer.userID, QStringLiteral("CUS-0002"));
        QCOMPARE(sale->tabLabel, QStringLiteral("Bill To"));
        QCOMPARE(sale->invoiceDateController, QStringLiteral("2026-12-03"));
        QCOMPARE(sale->posID, QStringLiteral("POS-0001"));
        QCOMPARE(sale->salesInvoiceNumber, QStringLiteral("MG/S/0009"));
        QCOMPARE(sale->saleType, QStringLiteral("sales"));
        // Filling the rows must not count as an edit by the user, and the loading state must be
        // over once the call has returned.
        QVERIFY(!sale->isMedicineEdited);
        QVERIFY(!sale->isLoading);

        // A second tab in the same session, so a value carried over from the sale loaded just
        // before would show up in the draft's checks.
        auto drafted = openTab();
        QVERIFY(load(drafted, draft({}), "mainSalesDraft"));
        QCOMPARE(drafted->draftID, QStringLiteral("SDR-0042"));
        QCOMPARE(drafted->customerNameController, QStringLiteral("Bill To"));
        QCOMPARE(drafted->nameInInvoiceController, QStringLiteral("Name On Invoice"));
        QCOMPARE(drafted->doctorNameController, QStringLiteral("Dr Iyer"));
        QCOMPARE(drafted->doctorRegNoController, QStringLiteral("KMC-2"));
        QVERIFY(!drafted->isPremiumCustomer);
        // The draft has neither ID, so both fields stay empty and the tab is not taken for a
        // stored invoice.
        QVERIFY(drafted->posID.isEmpty());
        QVERIFY(drafted->invoiceID.isEmpty());
    }

    void membershipFlagWhenMissingIsOff()
    {
        QJsonObject record = pastSale({});
        // toObject() gives a copy, so the changed details have to be put back into the record. The
        // flag is true in pastSale(), which is why it is removed here.
        QJsonObject user = record.value("userDetails").toObject();
        user.remove("neighbour");
        record.insert("userDetails", user);
        auto tab = openTab();
        QVERIFY(load(tab, record, "mainPastSales"));
        QVERIFY(!tab->isPremiumCustomer);
        QVERIFY(!tab->selectedCustomer.isPremium);
    }

    void gstinFieldShowsOnlyForAGstin_data()
    {
        QTest::addColumn<QString>("gstin");
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<bool>("shownAfter");
        // Loading can only switch the field on. Without a GSTIN it stays as it was, so a field
        // already shown remains shown.
        QTest::newRow("a GSTIN") << "29ABCDE1234F1Z5" << false << true;
        QTest::newRow("none, hidden") << "" << false << false;
        QTest::newRow("none, shown") << "" << true << true;
    }
    void gstinFieldShowsOnlyForAGstin()
    {
        QFETCH(QString, gstin);
        QFETCH(bool, shownBefore);
        QFETCH(bool, shownAfter);
        QJsonObject record = pastSale({});
        QJsonObject user = record.value("userDetails").toObject();
        user.insert("counterpartyGSTIN", gstin);
        record.insert("userDetails", user);
        auto tab = openTab();
        // Set before the load, because the result depends on this earlier state when the record
        // has no GSTIN.
        tab->showGstinField = shownBefore;
        QVERIFY(load(tab, record, "mainPastSales"));
        QCOMPARE(tab->gstinController, gstin);
        QCOMPARE(tab->showGstinField, shownAfter);
    }

    void longBillsYieldEveryFiveRows_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<QStringList>("groups");
        // A yield follows each full five rows only while items are left: 12 items yield after 5
        // and 10, 10 items only after 5, and 5 items not at all.
        QTest::newRow("12 items") << 12 << QStringList{"1-5 of 12", "6-10 of 12"};
        QTest::newRow("10 items") << 10 << QStringList{"1-5 of 10"};
        QTest::newRow("5 items") << 5 << QStringList{};
    }
    void longBillsYieldEveryFiveRows()
    {
        QFETCH(int, items);
        QFETCH(QStringList, groups);
        QJsonArray lines;
        // Every line has its own SKU, as lines of one SKU would be grouped into a single row and
        // the bill would be too short to yield.
        for (int i = 0; i < items; ++i)
            lines.append(entry(QStringLiteral("SKU-%1").arg(i), QStringLiteral("B%1").arg(i), 1, 0));
        auto tab = openTab();
        // The log may already hold such lines from earlier loads, so only the difference counts.
        const int before = logCount(QStringLiteral("Processed batch "));
        // Called directly and not through load(), which would wait for the end and hide whether
        // the task was ready at once.
        auto task = MainSalesControllers::setBackendDataToView(tab, pastSale(lines), "mainPastSales", m_fixture->pushPage());
        // Without a yield a past bill is rebuilt before the call returns.
        QCOMPARE(task.isReady(), groups.isEmpty());
        QVERIFY(QCoro::waitFor(std::move(task)));
        QCOMPARE(logCount(QStringLiteral("Processed batch ")) - before, groups.size());
        for (const QString &group : groups)
            QVERIFY2(logContains(QStringLiteral("Processed batch ") + group + QStringLiteral(" items")), qPrintable(group));
        // One row for each item, plus the free row of a past sale.
        QCOMPARE(tab->itemsList.size(), items + 1);
    }

    void tabClosedDuringTheLoadIsLeftAlone()
    {
        QJsonArray lines;
        // Twelve items make the load yield, so the call comes back with the work half done and the
        // tab can be closed in between.
        for (int i = 0; i < 12; ++i)
            lines.append(entry(QStringLiteral("SKU-%1").arg(i), QStringLiteral("B%1").arg(i), 1, 0));
        auto tab = openTab();
        auto task = MainSalesControllers::setBackendDataToView(tab, pastSale(lines), "mainPastSales", m_fixture->pushPage());
        // The session's tab and the test's own pointer both go before events run again, so the
        // rest of the load finds its tab gone. It must then end with false.
        SalesModel::session().tabs().clear();
        tab.reset();
        QVERIFY(!QCoro::waitFor(std::move(task)));
        QVERIFY(logContains(QStringLiteral("bill load stopped: its tab was closed")));
    }

    void unreadableRecordLeavesTheTab_data()
    {
        QTest::addColumn<QJsonObject>("record");
        const QJsonObject good = pastSale({entry("A", "B1", 1, 0)});
        // Each row changes a copy of the readable record in one place, so that single value is the
        // only reason for the refusal.
        auto with = [&good](const QString &key, const QJsonValue &value) {
            QJsonObject r = good;
            r.insert(key, value);
            return r;
        };
        // A JSON object stands where a number belongs; the other values of the line are readable.
        QJsonObject badLine = entry("A", "B1", QJsonObject{}, 0);
        QJsonObject badName = entry("A", "B1", 1, 0);
        badName.insert("medicineName", QJsonArray{});
        QJsonObject badUser = good.value("userDetails").toObject();
        badUser.insert("patientName", 42);
        QTest::newRow("medicines not a list") << with("medicineArray", "none");
        QTest::newRow("a medicine entry not an object") << with("medicineArray", QJsonArray{7});
        QTest::newRow("a quantity not a number") << with("medicineArray", QJsonArray{badLine});
        QTest::newRow("a name not a text") << with("medicineArray", QJsonArray{badName});
        QTest::newRow("a customer value not a text") << with("userDetails", badUser);
        QTest::newRow("a payment of no whole rupees")
            << with("paymentArray", QJsonArray{QJsonObject{{"paymentMethod", "Cash"}, {"paymentAmount", "ten"}}});
    }
    void unreadableRecordLeavesTheTab()
    {
        QFETCH(QJsonObject, record);
        // The tab is filled by hand first, so that a load which wrote some fields before it met
        // the bad value would be noticed. The whole record has to be read before the tab is
        // touched.
        auto tab = openTab();
        tab->tabLabel = QStringLiteral("Typed");
        tab->itemsList.first()->itemName = QStringLiteral("typed item");
        tab->customerNameController = QStringLiteral("Someone");
        // Kept to compare the row itself: a new row with the same content would still fail, as the
        // pointers would differ.
        const auto firstRow = tab->itemsList.first();
        QVERIFY(!load(tab, record, "mainPastSales"));
        QCOMPARE(tab->tabLabel, QStringLiteral("Typed"));
        QCOMPARE(tab->itemsList.size(), 1);
        QCOMPARE(tab->itemsList.first(), firstRow);
        QCOMPARE(firstRow->itemName, QStringLiteral("typed item"));
        QCOMPARE(tab->customerNameController, QStringLiteral("Someone"));
        // The invoice ID of the record is readable in every case, yet must not be taken over when
        // another part is not.
        QVERIFY(tab->invoiceID.isEmpty());
        QVERIFY(logContains(QStringLiteral("SALES      |  stored bill not loaded: ")));
    }

    // A draft's batch row sells from the batch loaded for its inventory ID:
    // an auxiliary batch stays off the GST invoice, with today's prices.
    void draftBatchRowTakesItsLoadedBatch()
    {
        // Replaces the 404 server for this test only, as a draft row can find its batch only when
        // the stock lookup gives an answer.
        ScriptedServer server;
        // The prices differ from those stored in the draft (mrp 80 against 50), which shows where
        // a value came from. They fit together: 80 less 10 percent is 72.
        const QJsonObject aux{{"inventoryID", "INV-1"}, {"batchID", "AX1"}, {"expDate", "2028-03-25"},
                              {"sellableInventory", 5}, {"mrp", 80}, {"test", "aux"},
                              {"priceDetails", QJsonObject{{"regularBulk", 72}, {"regularLoose", 7.2},
                                                           {"premiumBulk", 70}, {"premiumLoose", 7}}},
                              {"discountDetails", QJsonObject{{"regularBulk", 10}}}};
        const QJsonArray reply{QJsonObject{{"_id", "A"}, {"skuName", "Item A"}, {"pack", "10 Tablets"}, {"gst", 5},
                                           {"batches", QJsonArray{aux}}}};
        server.setReply("/getInventoryDetailsBySKUId/",
                        {200, QJsonDocument(reply).toJson(QJsonDocument::Compact)});
        ApiConstants::setBaseUrl(server.baseUrl());
        auto tab = openTab();
        // Two lines of one SKU make one row with two batches. The reply holds INV-1 but not
        // INV-GONE, so one row covers both the found and the missing batch.
        QVERIFY(load(tab, draft({entry("A", "AX1", 1, 0, "INV-1"), entry("A", "OLD", 1, 0, "INV-GONE")}),
                     "mainSalesDraft"));
        const SalesGridData &row = *tab->itemsList.first();
        QCOMPARE(row.multipleBatches.size(), 2);
        const SalesInventoryItemData &loaded = row.multipleBatches.at(0)->batchInventory;
        QCOMPARE(loaded.inventoryID, QStringLiteral("INV-1"));
        QVERIFY(loaded.isAuxSale);
        QCOMPARE(loaded.regularBulkPrice, 72.0);
        QCOMPARE(loaded.regularBulkDiscount, 10.0);
        // With no loaded batch for its ID, the batch row keeps the ID but takes no stock data: mrp
        // is 0, not the 50 stored in the draft.
        const SalesInventoryItemData &gone = row.multipleBatches.at(1)->batchInventory;
        QCOMPARE(gone.inventoryID, QStringLiteral("INV-GONE"));
        QVERIFY(!gone.isAuxSale);
        QCOMPARE(gone.mrp, 0.0);
        // Stored cells stay as stored.
        QCOMPARE(row.multipleBatches.at(0)->batchNo, QStringLiteral("AX1"));
        // Only batches from the stock reply count here; the stored batch that is gone is not added
        // to them.
        QCOMPARE(row.allBatches.size(), 1);
        QVERIFY(logContains(QStringLiteral("Inventory load A: ")));
    }

    void draftRowWithNegativeInventoryGetsThePlaceholder()
    {
        // The inventory ID is passed explicitly, since the helper would otherwise make it
        // "INV-Dummy001".
        QJsonObject line = entry("A", "Dummy001", 3, 0, "Dummy001");
        line.insert("isNegativeInventoryEnabled", true);
        auto tab = openTab();
        QVERIFY(load(tab, draft({line, entry("B", "B2", 1, 0)}), "mainSalesDraft"));
        const SalesGridData &negative = *tab->itemsList.at(0);
        QVERIFY(negative.isNegativeInventoryEnabled);
        // The lookup is answered with 404 in this test, so the single sellable batch can only be
        // the placeholder made for the negative inventory flag.
        QCOMPARE(negative.sellableBatches.size(), 1);
        QCOMPARE(negative.sellableBatches.at(0).batchNo, QStringLiteral("Dummy001"));
        QCOMPARE(negative.multipleBatches.first()->batchInventory.batchNo, QStringLiteral("Dummy001"));
        // A failed stock lookup keeps the stored values and offers nothing.
        const SalesGridData &plain = *tab->itemsList.at(1);
        QVERIFY(plain.sellableBatches.isEmpty());
        QCOMPARE(plain.batchNo, QStringLiteral("B2"));
        QCOMPARE(plain.itemName, QStringLiteral("Item B"));
    }

    void draftKeepsItsReturnMarks()
    {
        QJsonObject manual = entry("A", "M1", 1, 0);
        // In a draft the return mark comes from each stored line and not from the source, so one
        // draft can hold a return row beside a sale row.
        manual.insert("isReturnRow", true);
        manual.insert("isManualReturn", true);
        auto tab = openTab();
        QVERIFY(load(tab, draft({manual, entry("B", "B2", 1, 0)}), "mainSalesDraft"));
        QVERIFY(tab->itemsList.at(0)->isReturnRow);
        QVERIFY(tab->itemsList.at(0)->isManualReturn);
        QVERIFY(!tab->itemsList.at(1)->isReturnRow);
        // Being marked as a manual return does not by itself fill the list of returnable
        // medicines.
        QVERIFY(tab->itemsList.at(0)->returnMedicines.isEmpty());
    }

    void seededBillsLoad_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("aux");
        QTest::newRow("past sale") << "sales.json" << 0 << "mainPastSales" << false;
        QTest::newRow("sale of two batches") << "sales.json" << 1 << "mainPastSales" << false;
        QTest::newRow("auxiliary sale") << "sales.json" << 2 << "mainPastSales" << true;
        QTest::newRow("return") << "sales_returns.json" << 0 << "pastReturn" << false;
        QTest::newRow("auxiliary return") << "sales_returns.json" << 1 << "pastReturn" << true;
    }
    void seededBillsLoad()
    {
        QFETCH(QString, file);
        QFETCH(int, index);
        QFETCH(QString, source);
        QFETCH(bool, aux);
        const QJsonObject record = seedFile(file).at(index).toObject();
        // An index past the end of the seed file gives an empty object, so a shortened file fails
        // here and not in some later comparison.
        QVERIFY(!record.isEmpty());
        auto tab = openTab();
        QVERIFY(load(tab, record, source));
        const bool isReturn = source == "pastReturn";
        // A return's ID and number go into the same tab fields as those of a sale; only the keys
        // in the record differ.
        QCOMPARE(tab->invoiceID, record.value(isReturn ? "returnID" : "invoiceID").toString());
        QCOMPARE(tab->salesInvoiceNumber, record.value(isReturn ? "returnInvoiceNumber" : "salesInvoiceNumber").toString());
        QCOMPARE(tab->posID, record.value("posID").toString());
        QCOMPARE(tab->customerNameController, record.value("userDetails").toObject().value("patientName").toString());
        // Every stored line is one batch row, under the row of its SKU.
        qsizetype batchRows = 0;
        // Summed over all rows, because lines of one SKU are merged and cannot be compared one to
        // one with the stored lines. A cell that holds no number adds 0.
        qint64 packs = 0;
        for (const auto &row : tab->itemsList) {
            QCOMPARE(row->isReturnRow, isReturn);
            batchRows += row->multipleBatches.size();
            packs += row->quantityBulk.toLongLong();
            for (const auto &batch : row->multipleBatches)
                QCOMPARE(batch->batchInventory.isAuxSale, aux);
        }
        qint64 storedPacks = 0;
        for (const QJsonValue &line : record.value("medicineArray").toArray())
            storedPacks += line.toObject().value(isReturn ? "quantityReturned" : "quantity").toInteger();
        QCOMPARE(batchRows, record.value("medicineArray").toArray().size());
        QCOMPARE(packs, storedPacks);
        QCOMPARE(tab->paymentArray, record.value("paymentArray").toArray());
    }

    // The seeded draft holds a line of auxiliary stock: reopened, it stays auxiliary.
    void seededDraftKeepsAuxiliaryStockOffTheGstInvoice()
    {
        // The auxiliary mark of a draft row comes from its loaded batch, so the 404 replies set up
        // by init() would not do here.
        QVERIFY(useStandInSession(m_backend));
        const QJsonObject record = seedFile(QStringLiteral("sales_drafts.json")).first().toObject();
        auto tab = openTab();
        QVERIFY(load(tab, record, "mainSalesDraft"));
        int auxRows = 0;
        for (const auto &row : tab->itemsList)
            for (const auto &batch : row->multipleBatches) {
                // Checks the loaded batch but reports the stored batch number, so a failure names
                // the line whose stock was not found.
                QVERIFY2(!batch->batchInventory.batchNo.isEmpty(), qPrintable(batch->batchNo));
                auxRows += batch->batchInventory.isAuxSale ? 1 : 0;
            }
        // Exactly one: none would put the auxiliary line on the GST invoice, more would take
        // ordinary lines off it.
        QCOMPARE(auxRows, 1);
        QCOMPARE(tab->draftID, record.value("draftID").toString());
        // A draft's payments are read into the amounts per method too, here with two methods side
        // by side.
        QCOMPARE(tab->paymentModeAmounts.value("UPI"), 50);
        QCOMPARE(tab->paymentModeAmounts.value("Cash"), 100);
    }
};

// Supplies main(), which runs the private slots as tests, each once per row where a matching _data
// slot exists. The moc file has to be included below because the class with Q_OBJECT is declared
// in a source file and not in a header.
QTEST_MAIN(TestLoadBill)
#include "test_load_bill.moc"
