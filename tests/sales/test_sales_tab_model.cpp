/*
 * Checks what the sales tab models start with, what clearing takes away or leaves, and how JSON
 * records become sales data. The model tests fill a tab or row, run one clearing call and compare
 * both the emptied fields and the ones that must survive. The record tests pass JSON text through
 * json() to readers that return an optional, which is empty when a record is refused. One fixture
 * serves the whole class, so cleanup puts back the clock and the session's tab list after each
 * test. Where a date matters, the clock is set before the tab is built or cleared.
 */
#include "core/calculations/calculation_clock.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/alternative_medicine_data.h"
#include "sales/model/sales_customer_search_data.h"
#include "sales/model/sales_model.h"
#include "support/app_fixture.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/utils/sales_utils.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

namespace {

QJsonObject json(const char *text)
{
    // Text that does not parse gives an empty object, not an error, so a slip in a test's JSON
    // looks like a record with no fields.
    return QJsonDocument::fromJson(text).object();
}

// A row as a picked item leaves it.
void fill(SalesGridData &row, const QString &name)
{
    // Fields of different kinds get a value that differs from an empty row's, so whatever a clear
    // forgets shows up afterwards.
    row.itemName = name;
    row.skuID = "SKU-" + name;
    row.pack = "1x10";
    row.batchNo = "B1";
    row.quantityBulk = "2";
    row.mrp = "10.00";
    row.isReturnRow = true;
    row.totalAmount = Money::fromDouble(20);
    row.multipleBatches.append(std::make_shared<SalesMultipleBatchGridData>());
    row.sellableBatches.append(SalesInventoryItemData{});
    // The alternates are the part clearDataExceptAlternativeMedicines keeps; one entry is enough
    // to tell kept from emptied.
    AlternativeMedicineData alternate;
    alternate.skuID = "ALT";
    row.alternativeMedicines.append(alternate);
    row.selectedItem.skuID = row.skuID;
}

} // namespace

class TestSalesTabModel : public QObject {
    Q_OBJECT
    // The sales session the tests work in.
    AppFixture m_app;

private Q_SLOTS:
    void cleanup()
    {
        // A failed check returns from the test at once, so a clock restored at the end of a test
        // body could be skipped; cleanup runs either way.
        CalculationClock::reset();
        SalesModel::session().resetSalesViewModel();
    }

    void tabListStartsWithTheCompactTabAndABillTab()
    {
        SalesModel::session().resetSalesViewModel();
        SalesTabList &tabs = SalesModel::session().tabs();
        QCOMPARE(tabs.size(), 2);
        QVERIFY(tabs[0].isSmallSales());
        QVERIFY(!tabs[1].isSmallSales());
        // base() gives the part both kinds of tab share, so the label can be read without asking
        // which model the entry holds.
        QCOMPARE(tabs[0].base()->tabLabel, QStringLiteral("Small Sales\n(1 Pay Mode)"));
        QCOMPARE(tabs[1].base()->tabLabel, QStringLiteral("New Sell"));
        tabs.removeAt(0);
        QCOMPARE(SalesModel::session().salesViewModel().size(), 1); // the same list, not made again
    }

    void newTabStartsEditableWithOneRowAndTodaysDate()
    {
        // The clock comes first because the tab takes its invoice date while it is being built.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 3, 7), QTime(10, 0)); });
        SalesTabModel tab;
        QCOMPARE(tab.itemsList.size(), 1);
        QCOMPARE(tab.invoiceDateController, QStringLiteral("2026-03-07"));
        QVERIFY(tab.showCashMngmt && tab.isCustomerSectionExpanded && !tab.isViewMode);
        QCOMPARE(tab.whatsappBillName, QStringLiteral("GST INVOICE"));
        // The four bills share the one party record.
        tab.customerBillInfo->name = "Asha";
        // The name was written after the tab was built, so it can reach the bills only if they
        // point at the record instead of holding a copy.
        for (const AbstractPrintDataModel *bill :
             std::initializer_list<const AbstractPrintDataModel *>{tab.salesBillModel.get(), tab.salesReturnBillModel.get(),
                                                                   tab.salesAuxBillModel.get(),
                                                                   tab.salesReturnAuxBillModel.get()})
            QCOMPARE(bill->getCounterPartyName(), QStringLiteral("Asha"));
        QCOMPARE(tab.salesReturnAuxBillModel->getBillName(), QStringLiteral("RETURN PRODUCT INFORMATION"));
    }

    void clearingKeepsTheFirstRowObject()
    {
        // The tab is built late on the 6th and cleared on the morning of the 7th, so the expected
        // 2026-03-07 proves that clearing reads the clock again.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 3, 6), QTime(23, 0)); });
        SalesTabModel tab;
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 0)); });
        // A new tab already has one row, so counting from 1 adds four and leaves rows 0 to 4.
        for (int i = 1; i < 5; ++i)
            tab.itemsList.append(std::make_shared<SalesGridData>());
        for (int i = 0; i < 5; ++i)
            fill(*tab.itemsList[i], QString::number(i));
        QLineEdit firstEditor;
        QLineEdit lastEditor;
        // One handle is bound on the row that stays and one on a row that goes, to tell a kept
        // binding from a released one.
        tab.itemsList[0]->itemSearchTextFocus.bind(&firstEditor);
        tab.itemsList[4]->itemSearchTextFocus.bind(&lastEditor);
        // Holding these pointers keeps the objects alive after the tab lets go. The removed row
        // can still be looked at, and the old bill's address cannot be reused by the new one,
        // which would spoil the comparison.
        const std::shared_ptr<SalesGridData> first = tab.itemsList[0];
        const std::shared_ptr<SalesGridData> last = tab.itemsList[4];
        const std::shared_ptr<SalesBillModel> oldBill = tab.salesBillModel;
        tab.customerNameController = "Asha";
        tab.tabLabel = "Asha";
        tab.totalAmountNet = Money::fromDouble(120);
        tab.isPastSales = true;
        tab.isViewMode = true;
        tab.cashAmountController = "120";
        tab.paymentArray = QJsonArray{QJsonObject{{"paymentMethod", "Cash"}, {"paymentAmount", 120}}};
        tab.errorProvider->addError("Quantity missing");

        tab.clearAllDataExceptFirstRowFocus();

        QCOMPARE(tab.itemsList.size(), 1);
        // This compares pointers: the row must be the very same object, since an editor may be
        // bound to its handles. A fresh, equally empty row would fail.
        QCOMPARE(tab.itemsList[0], first);
        QVERIFY(first->itemName.isEmpty() && first->skuID.isEmpty() && first->multipleBatches.isEmpty());
        QVERIFY(first->sellableBatches.isEmpty());
        QVERIFY(!first->isReturnRow);
        QCOMPARE(first->alternativeMedicines.size(), 1);
        QCOMPARE(first->itemSearchTextFocus.widget(), &firstEditor); // focus held on row 0 survives
        QVERIFY(!last->itemSearchTextFocus.isBound());              // removed rows are disposed
        QCOMPARE(tab.invoiceDateController, QStringLiteral("2026-03-07"));
        QVERIFY(tab.customerNameController.isEmpty());
        QCOMPARE(tab.tabLabel, QStringLiteral("New Sell"));
        QCOMPARE(tab.totalAmountNet.toDouble(), 0.0);
        QVERIFY(!tab.isPastSales);
        QVERIFY(tab.isViewMode); // the callers set it
        QVERIFY(tab.cashAmountController.isEmpty());
        // The typed cash amount is gone, but the list of payments stays; a caller that wants it
        // empty has to clear it itself.
        QCOMPARE(tab.paymentArray.size(), 1);
        QVERIFY(tab.errorProvider->errors.isEmpty());
        QVERIFY(tab.salesBillModel != oldBill);
        // The new bill has to point at the tab's current party record, or a name entered later
        // would not show on it.
        QCOMPARE(tab.salesBillModel->customerData, tab.customerBillInfo);

        // With no first row to keep, clearing has to make one, so the tab is never left without a
        // row.
        tab.itemsList.clear();
        tab.clearAllDataExceptFirstRowFocus();
        QCOMPARE(tab.itemsList.size(), 1);
    }

    void keepingTheReturnMarkOnRequest()
    {
        SalesGridData row;
        fill(row, "A");
        // Passing true keeps the return mark; the default drops it. The second call runs on a row
        // that is already empty and must still reset the mark.
        row.clearDataExceptAlternativeMedicines(true);
        QVERIFY(row.isReturnRow);
        row.clearDataExceptAlternativeMedicines();
        QVERIFY(!row.isReturnRow);
    }

    void disposeUnbindsEveryHandleOfTheRowAndItsBatchRows()
    {
        SalesGridData row;
        row.multipleBatches.append(std::make_shared<SalesMultipleBatchGridData>());
        QLineEdit editor;
        // One editor serves all the handles, since the test asks only whether each is bound, not
        // to what.
        for (FocusHandle *h : row.focusHandles())
            h->bind(&editor);
        row.multipleBatches[0]->quantityBulkFocus.bind(&editor);
        row.multipleBatches[0]->batchSearchTextFocus.bind(&editor);
        // dispose releases the handles of the batch rows as well, but leaves those rows in the
        // list, which is why they can be read below.
        row.dispose();
        for (FocusHandle *h : row.focusHandles())
            QVERIFY(!h->isBound());
        QVERIFY(!row.multipleBatches[0]->quantityBulkFocus.isBound());
        QVERIFY(!row.multipleBatches[0]->batchSearchTextFocus.isBound());
    }

    void aCopiedRowHasHandlesOfItsOwn()
    {
        SalesGridData row;
        QLineEdit editor;
        row.mrpFocus.bind(&editor);
        // Copy construction and assignment are separate functions, so both are tried. Neither may
        // carry the binding over or take it from the source row.
        SalesGridData copy = row;
        QVERIFY(!copy.mrpFocus.isBound());
        copy = row;
        QVERIFY(!copy.mrpFocus.isBound());
        QCOMPARE(row.mrpFocus.widget(), &editor);
    }

    void resetPaymentDetailsKeepsTheStoredPayments()
    {
        SalesTabModel tab;
        tab.upiAmountController = "50";
        tab.voucherOtpController = "1234";
        tab.paymentModeAmounts.insert("UPI", 50);
        tab.remainingBalance = 10;
        tab.unsettledBalance = 5;
        tab.isVoucherVerified = true;
        tab.voucherMessage = "Verified";
        // This amount and the payment list below are what the reset must leave alone; the typed
        // amounts, balances and voucher state around them go.
        tab.previousCreditAmount = 40;
        tab.paymentArray = QJsonArray{QJsonObject{{"paymentMethod", "UPI"}, {"paymentAmount", 50}}};
        tab.resetPaymentDetails();
        QVERIFY(tab.upiAmountController.isEmpty() && tab.voucherOtpController.isEmpty());
        QVERIFY(tab.paymentModeAmounts.isEmpty());
        QCOMPARE(tab.remainingBalance, qint64(0));
        QCOMPARE(tab.unsettledBalance, qint64(0));
        QVERIFY(!tab.isVoucherVerified && tab.voucherMessage.isEmpty());
        QCOMPARE(tab.previousCreditAmount, qint64(40));
        QCOMPARE(tab.paymentArray.size(), 1);
    }

    void compactTabClearsAndNotifies()
    {
        SmallSalesModel small;
        // Unlike the bill tab, the compact tab replaces its first row on clearing. Holding the old
        // one keeps its address taken, so the inequality below means a new object.
        const std::shared_ptr<SalesGridData> old = small.itemsList.first();
        small.itemsList.append(std::make_shared<SalesGridData>());
        small.submittedRowCount = 2;
        small.errorProvider->addError("x");
        // The spy is attached after the set-up, so it counts only what clearData emits: one signal
        // for the whole clear, not one per field.
        QSignalSpy changed(&small, &ChangeNotifier::changed);
        small.clearData();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(small.itemsList.size(), 1);
        QVERIFY(small.itemsList.first() != old);
        QCOMPARE(small.submittedRowCount, qint64(0));
        QVERIFY(!small.errorProvider->hasErrors());
    }

    void auxiliaryIdPrefixes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("auxSale");
        QTest::addColumn<bool>("auxReturn");
        // The match minds upper and lower case, and the fourth letter decides: "BRIA000123" is an
        // auxiliary sale but "BR000123" is not, and "RETA1000" is an auxiliary return but
        // "RET1000" is not.
        QTest::newRow("aux sale") << "BRIA000123" << true << false;
        QTest::newRow("lower case") << "bria000123" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("main return") << "RET1000" << false << false;
        QTest::newRow("aux return") << "RETA1000" << false << true;
        QTest::newRow("sale") << "BR000123" << false << false;
    }

    void auxiliaryIdPrefixes()
    {
        QFETCH(QString, id);
        QFETCH(bool, auxSale);
        QFETCH(bool, auxReturn);
        QCOMPARE(SalesUtils::isSalesOrderAux(id), auxSale);
        QCOMPARE(SalesUtils::isReturnOrderAux(id), auxReturn);
    }

    void batchRecordsASaleCannotTrustFail_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("read");
        // A record is read only with a batch ID that is text and an expiry in ISO form, with or
        // without a time. A missing expiry refuses the whole record instead of leaving the field
        // blank.
        QTest::newRow("iso date") << QByteArray(R"({"batchID": "B", "expDate": "2027-01-25"})") << true;
        QTest::newRow("iso date-time") << QByteArray(R"({"batchID": "B", "expDate": "2027-01-25T00:00:00.000Z"})") << true;
        QTest::newRow("no expiry") << QByteArray(R"({"batchID": "B"})") << false;
        QTest::newRow("not iso") << QByteArray(R"({"batchID": "B", "expDate": "25/01/2027"})") << false;
        QTest::newRow("numeric batch") << QByteArray(R"({"batchID": 17, "expDate": "2027-01-25"})") << false;
    }

    void batchRecordsASaleCannotTrustFail()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, read);
        const auto batch = CommonSalesController::setFetchedInventoryDataToInventoryModel(json(record.constData()));
        QCOMPARE(batch.has_value(), read);
        if (batch) {
            QCOMPARE(batch->availableBulk, batch->sellableBulk);
            // Both readable rows name 25 January 2027, which gives "Jan-27". The day is far enough
            // from the month's ends that a time zone shift could not change the text.
            QCOMPARE(batch->expiry, QStringLiteral("Jan-27"));
        }
    }

    void pricesOfABatch_data()
    {
        QTest::addColumn<QByteArray>("prices");
        QTest::addColumn<QList<double>>("expected"); // regular bulk, regular loose, premium bulk, premium loose
        // The price text is spliced in behind the mrp, hence its leading comma. With no price
        // object, or an empty one, all four prices fall back to the mrp of 40.
        QTest::newRow("missing") << QByteArray() << QList<double>{40, 40, 40, 40};
        QTest::newRow("empty") << QByteArray(R"(, "priceDetails": {})") << QList<double>{40, 40, 40, 40};
        // One price is enough to switch the fallback off: regular bulk is 35 and the three absent
        // ones become 0, not 40.
        QTest::newRow("one price") << QByteArray(R"(, "priceDetails": {"regularBulk": 35})") << QList<double>{35, 0, 0, 0};
        // A null counts as 0 and does not refuse the record, so only the premium loose price of 3
        // remains.
        QTest::newRow("null price") << QByteArray(R"(, "priceDetails": {"regularBulk": null, "premiumLoose": 3})")
                                    << QList<double>{0, 0, 0, 3};
    }

    void pricesOfABatch()
    {
        QFETCH(QByteArray, prices);
        QFETCH(QList<double>, expected);
        const QByteArray text = R"({"batchID": "B", "expDate": "2027-01-25", "mrp": 40)" + prices + "}";
        const auto b = CommonSalesController::setFetchedInventoryDataToInventoryModel(json(text.constData()));
        QVERIFY(b);
        // The outer parentheses keep the commas of the braced list from being taken as separate
        // macro arguments.
        QCOMPARE((QList<double>{b->regularBulkPrice, b->regularLoosePrice, b->premiumBulkPrice, b->premiumLoosePrice}),
                 expected);
    }

    void auxiliaryStockIsMarkedExactly()
    {
        // The values carry their own JSON quotes, so the last one is a real null and not the word.
        // Only the lower-case text "aux" marks the stock.
        for (const auto &[test, aux] : {std::pair{"\"aux\"", true}, std::pair{"\"AUX\"", false}, std::pair{"null", false}}) {
            const QByteArray text = QByteArray(R"({"batchID": "B", "expDate": "2027-01-25", "test": )") + test + "}";
            QCOMPARE(CommonSalesController::setFetchedInventoryDataToInventoryModel(json(text.constData()))->isAuxSale, aux);
        }
    }

    void skuRecordOfTheInventoryReply()
    {
        // The reader converts some types: the numbers 12 and 3 arrive as text, and the text "true"
        // as a boolean.
        const auto item = CommonSalesController::setFetchedDataToSelectedItemModel(
            json(R"({"_id": "SKU1", "skuName": "Dolo 650", "salt": "Paracetamol", "gst": 12, "subscriptionGroup": 3,
                     "sellLoose": "true", "marketed_by": "Micro", "pack": "1x15"})"));
        QVERIFY(item);
        QCOMPARE(item->skuID, QStringLiteral("SKU1"));
        QCOMPARE(item->medicineName, QStringLiteral("Dolo 650"));
        QCOMPARE(item->gst, QStringLiteral("12"));
        QCOMPARE(item->subscriptionGroup, QStringLiteral("3"));
        QVERIFY(item->sellLoose);
        QCOMPARE(item->manufacturer, QStringLiteral("Micro"));
        QCOMPARE(item->type, QStringList{QString()}); // no "type": one empty text

        // A single text becomes a list of one and an array is taken as it stands. A number gives
        // an empty list, yet the record is still read.
        QCOMPARE(CommonSalesController::setFetchedDataToSelectedItemModel(json(R"({"type": "Narcotic"})"))->type,
                 QStringList{"Narcotic"});
        QCOMPARE(CommonSalesController::setFetchedDataToSelectedItemModel(json(R"({"type": ["Schedule H", "Narcotic"]})"))
                     ->type,
                 (QStringList{"Schedule H", "Narcotic"}));
        QCOMPARE(CommonSalesController::setFetchedDataToSelectedItemModel(json(R"({"type": 5})"))->type, QStringList());
        // The name is stricter than gst: a number there refuses the whole record.
        QVERIFY(!CommonSalesController::setFetchedDataToSelectedItemModel(json(R"({"skuName": 650})")));
    }

    void customerRecords_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("premium");
        QTest::addColumn<QString>("phone");
        QTest::newRow("neighbourhood true") << QByteArray(R"({"neighbourhood": "true", "phoneNo": "98"})") << true << true
                                            << "98";
        // Once the key "neighbourhood" is present it decides, even as null, and "neighbour" is not
        // looked at; so this customer is not premium.
        QTest::newRow("neighbourhood null wins") << QByteArray(R"({"neighbourhood": null, "neighbour": true})") << true
                                                 << false << "";
        // Without the first key, "neighbour" is used, and the phone number is taken from
        // "mobileNo" when "phoneNo" is absent.
        QTest::newRow("neighbour") << QByteArray(R"({"neighbour": true, "mobileNo": "97"})") << true << true << "97";
        QTest::newRow("numeric age") << QByteArray(R"({"age": 41})") << false << false << "";
    }

    void customerRecords()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, read);
        QFETCH(bool, premium);
        QFETCH(QString, phone);
        const auto c = SalesCustomerSearchData::setDataToModel(json(record.constData()));
        QCOMPARE(c.has_value(), read);
        // A refused record has no fields to compare; the premium and phone values in its row are
        // only fillers.
        if (!c)
            return;
        QCOMPARE(c->isPremium, premium);
        QCOMPARE(c->phoneNo, phone);
        // None of the records names a profession, so this is the default the reader fills in.
        QCOMPARE(c->profession, QStringLiteral("Doctor"));
    }

    void customerNameIsAlsoTheInvoiceName()
    {
        // The key "patienWhNo" is spelled as the reader expects it; correcting it here alone would
        // leave the WhatsApp number empty. The balance comes as text and is turned into the number
        // 250.
        const auto c = SalesCustomerSearchData::setDataToModel(
            json(R"({"userID": "U1", "name": "Asha", "patienWhNo": "96", "dob": "1990-01-01", "userBalance": "250"})"));
        QVERIFY(c);
        QCOMPARE(c->nameInInvoice, QStringLiteral("Asha"));
        QCOMPARE(c->whatsappNo, QStringLiteral("96"));
        QCOMPARE(c->dateOfBirth, QStringLiteral("1990-01-01"));
        QCOMPARE(c->advanceBalance, qint64(250));
    }

    void alternates()
    {
        // Amounts may come as text: "7" becomes 7 and "30.5" becomes 30.5.
        const auto alt = AlternativeMedicineData::fromJson(
            json(R"({"skuID": "S2", "medicineName": "Calpol", "available_inventory_bulk": "7", "mrp": "30.5",
                     "isProfitable": 1, "isUserFriendly": true, "hasInventory": 1, "expDate": "2027-05-01"})"));
        QVERIFY(alt);
        QCOMPARE(alt->availableInventoryBulk, qint64(7));
        QCOMPARE(alt->mrp, 30.5);
        QVERIFY(alt->isProfitable);
        QVERIFY(!alt->isUserFriendly); // only the number 1 counts
        QCOMPARE(alt->hasInventory, qint64(1));
        QCOMPARE(alt->expiry, QStringLiteral("May-27"));
        // A missing expiry is accepted here and left empty, while the batch reader above refuses
        // such a record. An expiry that is present but not ISO still fails.
        QVERIFY(AlternativeMedicineData::fromJson(json(R"({"skuID": "S3"})"))->expiry.isEmpty());
        QVERIFY(!AlternativeMedicineData::fromJson(json(R"({"expDate": "May 2027"})")));
        // The field holds whole numbers, so 1.5 refuses the record instead of being rounded.
        QVERIFY(!AlternativeMedicineData::fromJson(json(R"({"hasInventory": 1.5})")));
    }
};

// The macro creates the application object before the test object, so it already exists when the
// fixture held as a member is built.
QTEST_MAIN(TestSalesTabModel)
#include "test_sales_tab_model.moc"
