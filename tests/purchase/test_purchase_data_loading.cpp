// Loading purchases that do not come from the keyboard: the five sources,
// what each leaves in the invoice, the latest-purchase discounts and the
// quantity split that only a draft's lines get.
#include "core/calculations/calculation_clock.h"
#include "core/logging/logger.h"
#include "purchase/controllers/purchase_data_controller.h"
#include "purchase/controllers/purchase_data_normalize_util.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "support/scripted_rest.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace {

// The test server's replies and its request counts are both looked up by these paths, so a reply
// set for one of them and a later countFor() speak of the same endpoint.
const QString kLatest = QStringLiteral("/getLatestPurchaseForSkuID/");
const QString kMargins = QStringLiteral("/getRetailPurchaseLastMargin/");

// Text that does not parse, or that holds a list instead of a map, comes back as an empty object
// without an error. A typing slip in a literal therefore shows up as a load with blank fields, not
// as a parse failure.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The list counterpart of json(): a text whose top level is a map gives an empty list here.
// Sources that send bare lines use this one, sources that send a whole record use json().
QJsonArray jsonList(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).array();
}

// SKU K1 was last bought from S1 as 10 paid and 2 free, with these sale discounts.
const char kLatestK1[] =
    R"([{"skuID":"K1","regBD":"4","regLD":"5","preBD":"6","preLD":"7","purchasedQuantity":10,"freeQuantity":2}])";

// A long invoice of varied lines: repeated and odd expiries, SKUs with and without a
// latest purchase, empty and given sale discounts, numbers as texts and as numbers,
// carried margins; the first line asks for the latest purchases.
QJsonArray longLines(int count)
{
    // The fields repeat with different periods (3, 4, 5, 7, 11, 13 and so on), so over thousands
    // of lines many combinations occur, while the same count still gives the same list. That is
    // what lets two loads of it be compared field by field.
    QJsonArray lines;
    for (int i = 0; i < count; ++i) {
        QJsonObject line{{"skuID", i % 11 == 10 ? QString() : QStringLiteral("K%1").arg(1 + i % 40)},
                         {"skuName", QStringLiteral("Item %1").arg(i % 97)},
                         {"batchNo", QStringLiteral("B%1").arg(i)},
                         {"expiryDate", i % 13 == 0   ? QStringLiteral("31/13/29")
                                        : i % 5 == 0 ? QStringLiteral("2028-%1-01").arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                                     : QStringLiteral("2027-06-30")},
                         {"purchasedQuantity", i % 3 ? QJsonValue(QString::number(1 + i % 25)) : QJsonValue(4 + i % 9)},
                         {"freeQuantity", QString::number(i % 4)},
                         {"MRP", QString::number(40 + i % 300) + QStringLiteral(".5")},
                         {"purchasedPrice", QString::number(20 + i % 150)},
                         {"purchaseDiscountPercent", i % 6 ? QString() : QStringLiteral("7.25")},
                         {"purchaseDiscountPercent2", QString::number(i % 3)},
                         {"gst", i % 2 ? 12 : 5},
                         {"hsn", "3004"},
                         {"pack", i % 7 ? "1x10" : "1x15"},
                         {"regBD", i % 4 == 0 ? QString() : QString::number(i % 9)},
                         {"regLD", QString::number(i % 5)}};
        // A file's line names its fields as the import writes them.
        for (const auto &[file, saved] : {std::pair{"batch", "batchNo"}, {"expiry", "expiryDate"},
                                          {"quantity", "purchasedQuantity"}, {"free", "freeQuantity"}, {"mrp", "MRP"},
                                          {"pRate", "purchasedPrice"}, {"pDisc1", "purchaseDiscountPercent"},
                                          {"pDisc2", "purchaseDiscountPercent2"}, {"sgst", "gst"}})
            line.insert(QLatin1String(file), line.value(QLatin1String(saved)));
        // One line in 17 carries a margin, in both forms a record may use: i = 1 gives the text
        // 12.5, i = 18 gives the number 8 + 18 = 26. The remaining lines have no such key at all,
        // so absent margins are covered too.
        if (i % 17 == 1)
            line.insert(QStringLiteral("lastMargin"), i % 2 ? QJsonValue(QStringLiteral("12.5")) : QJsonValue(8 + i % 30));
        lines.append(line);
    }
    return lines;
}

// What a load leaves that a user sees: the rows, the totals and the margins.
struct Loaded {
    // Held by value, because the invoice these come from is replaced by a new one before the next
    // run.
    QList<PurchaseInvoiceRowData> rows;
    // Compared by position, so both runs must list the totals in the same order: amount, goods
    // value, taxes, discount, taxable amount.
    QList<Money> totals;
    QHash<QString, double> margins;
    QStringList log;
};

// The caller notes the size of the log buffer before a load and passes it as the start, so only
// lines added since then are returned. This relies on the buffer just growing in between: were old
// lines dropped from its front, the index would point too far on.
QStringList logSince(qsizetype from)
{
    // Each line starts with its time stamp (date, a space, the time), which differs between runs.
    QStringList lines;
    // One copy of the list is taken first, so lines logged while the loop runs cannot shift what
    // it walks over.
    const QStringList all = Logger::bufferedLines();
    // The requests' own lines are left out: a margin request that a load leaves
    // running ends whenever its reply comes, maybe within the next load.
    for (qsizetype i = from; i < all.size(); ++i) {
        const QString &stamped = all.at(i);
        // The inner search finds the space after the date, the outer one the space after the time,
        // and the text behind that is kept. With fewer than two spaces the outer search gives -1,
        // so mid(0) keeps the whole line.
        const QString line = stamped.mid(stamped.indexOf(QLatin1Char(' '), stamped.indexOf(QLatin1Char(' ')) + 1) + 1);
        // Matched on the text after the stamp, so the cut above has to come first. Lines dropped
        // here depend on when a reply arrives and would make two equal loads look different.
        if (!line.startsWith(QLatin1String("SERVICES")) && !line.startsWith(QLatin1String("Timer disposed"))
            && !line.startsWith(QLatin1String("Error in getting retail purchase last margin")))
            lines.append(line);
    }
    return lines;
}

} // namespace

// Runs purchase records through PurchaseDataController against a scripted server and then reads
// the invoice, the rows and the requests that were sent. Qt Test calls init() and cleanup() around
// each data row, so every case starts with a new server, a new invoice and no counted requests.
// Most cases go through load(), which swaps the supplier choice for a recorder; those that need
// the real choice, or a load still in progress, build the controller themselves. A slot ending in
// _data supplies the rows for the slot of the same name without that ending.
class TestPurchaseDataLoading : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    // The item provider is given a plain pointer to this object, so whoever replaces the invoice
    // must also hand the new one to m_items, as the large load test does.
    std::unique_ptr<PurchaseInvoiceProvider> m_invoice;
    std::unique_ptr<PurchaseItemProvider> m_items;
    QList<std::pair<QString, bool>> m_choices; // supplier choices started: ID, skip margins

    // Runs one load from start to end. The recorder notes which supplier would have been chosen
    // and whether margins were to be skipped, and does nothing else, so requests made by the real
    // choice do not blur the counts a test checks.
    void load(const QJsonValue &data, const QString &source, bool sidePanel = false)
    {
        PurchaseDataController loader(m_invoice.get(), m_items.get());
        loader.setSupplierChoice(
            [this](PurchaseInvoiceProvider *, SupplierSearchModel supplier, QWidget *, bool skip) -> QCoro::Task<void> {
                // The note is made before the coroutine could pause, so m_choices has the entry as
                // soon as the choice is called. The co_return is what makes this lambda a
                // coroutine, as its return type needs.
                m_choices.append({supplier.supplierID, skip});
                co_return;
            });
        // The wait belongs inside this function, since the loader is a local and goes away on
        // return. Requests that the load starts without awaiting them can still be running
        // afterwards, which is why some tests go on waiting for a count.
        waitForTask(loader.setBackendDataToView(data, source, m_rest->page(), sidePanel));
    }

    // Gives the body of the first request whose path is exactly this one; later requests to the
    // same path are passed over.
    QJsonObject sentTo(const QString &path) const
    {
        for (const RecordedRequest &request : m_rest->server->requests())
            if (request.path == path)
                return QJsonDocument::fromJson(request.body).object();
        // With no such request the caller gets an empty object, whose fields read as empty texts,
        // so a comparison with a real value fails instead of crashing.
        return {};
    }

    // The reference points into the invoice's own list, so it must not be kept across another load
    // or a new invoice. The index has to exist: at() does not create rows.
    const PurchaseInvoiceRowData &row(int i) const { return m_invoice->itemsList().at(i); }

private Q_SLOTS:
    void init()
    {
        // A new server for each case means the request counts start at zero, so tests can compare
        // them with exact numbers.
        m_rest = std::make_unique<ScriptedRest>();
        m_invoice = std::make_unique<PurchaseInvoiceProvider>();
        m_items = std::make_unique<PurchaseItemProvider>();
        m_items->setInvoiceProvider(m_invoice.get());
        // S1 is the one supplier the invoice knows at the start. Tests use an ID outside this
        // list, such as S9, when no supplier choice should run. The city is in none of the loaded
        // records, so finding Pune later proves that the supplier came from this list.
        SupplierSearchModel known;
        known.supplierID = QStringLiteral("S1");
        known.entityName = QStringLiteral("Zenvora Pharma");
        known.gstin = QStringLiteral("29AB");
        known.city = QStringLiteral("Pune");
        m_invoice->availableSuppliersList() = {known};
        m_choices.clear();
        // The reply is the same whichever SKUs are asked for, and it describes K1 alone. Lines of
        // other SKUs thus meet a reply that has nothing for them.
        m_rest->server->setReply(kLatest, {200, kLatestK1});
        // By default no SKU has a last margin. Rows that ask get an answer without their SKU and
        // must still stop showing themselves as loading.
        m_rest->server->setReply(kMargins, {200, R"({"lastMargins":{}})"});
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(): the item provider goes first because it was
        // given a pointer to the invoice, and the server goes last.
        m_items.reset();
        m_invoice.reset();
        m_rest.reset();
        // The clock is reached through a static call and belongs to none of the objects above, so
        // dropping them would not put it back for the next test.
        CalculationClock::reset();
    }

    // What each source leaves in the invoice.
    void sources_data()
    {
        // The column types must match both the values streamed into each row and the types named
        // in QFETCH; Qt Test checks this at run time, not when compiling.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("supplierText");
        QTest::addColumn<QString>("invoiceNo");
        QTest::addColumn<QString>("invoiceDate");
        QTest::addColumn<QString>("draftID");
        QTest::addColumn<bool>("forced");
        // The two counts tell apart requests that leave the same rows behind. Each row below gives
        // regBD a value or is an uploaded invoice, so no latest purchase is asked for in this
        // table.
        QTest::addColumn<int>("latestRequests");
        QTest::addColumn<int>("marginRequests");

        // A screen draft keeps its lines under line_items. Its regBD is filled, so no latest
        // purchase is requested, but its rows do ask for their margins, hence 0 and 1.
        QTest::newRow("draftUpload")
            << "draftUpload"
            << QJsonValue(json(R"({"supplierID":"S1","invoiceNo":"INV-1","invoiceDate":"2026-03-05",
                 "draftID":"PD-1","draftType":"purchaseCustomSave","paymentType":"Cash",
                 "line_items":[{"skuID":"K1","skuName":"Dolo","purchasedQuantity":"5","regBD":"1"}]})"))
            << false << "Zenvora Pharma" << "INV-1" << "05-Mar-26" << "PD-1" << false << 0 << 1;
        // The uploaded invoice has no supplier ID, so the name shown comes from supplier_name. Its
        // line uses other key names (medicine_name, quantity, ptr), and no margin is requested for
        // it.
        QTest::newRow("aiUpload")
            << "aiUpload"
            << QJsonValue(json(R"({"supplierID":"","supplier_name":"ABC Pharma","gstin":"27XY",
                 "invoiceNo":"A-9","invoiceDate":"2026-01-31","draftID":"AI-4","draftType":"aiUpload",
                 "line_items":[{"skuID":"K1","medicine_name":"Dolo 650","quantity":"3","ptr":"20"}]})"))
            << false << "ABC Pharma" << "A-9" << "31-Jan-26" << "AI-4" << false << 0 << 0;
        // A saved purchase keeps its lines under itemizedItems and brings its own margin key. Even
        // with that key null, no margin request is expected.
        QTest::newRow("editPurchase")
            << "editPurchase"
            << QJsonValue(json(R"({"supplierID":"S1","purchaseID":"P-7","invoiceNo":"INV-2","invoiceDate":"2026-02-01",
                 "isAux":false,"itemizedItems":[{"skuID":"K1","skuName":"Dolo","inventoryID":"I-1",
                 "purchasedQuantity":"5","freeQuantity":"1","regBD":"2","lastMargin":null}]})"))
            << true << "Zenvora Pharma" << "INV-2" << "01-Feb-26" << "" << false << 0 << 0;
        // Refused lines arrive as a bare list with no header, so supplier, number, date and draft
        // ID are expected blank. This is the one source in the table whose row ends up marked as
        // forced.
        QTest::newRow("notInsertedCombination")
            << "notInsertedCombination"
            << QJsonValue(jsonList(R"([{"skuID":"K1","skuName":"Dolo","batchNo":"B2","purchasedQuantity":"5",
                 "regBD":"3"}])"))
            << false << "" << "" << "" << "" << true << 0 << 0;
    }
    void sources()
    {
        QFETCH(QString, source);
        QFETCH(QJsonValue, data);
        QFETCH(bool, edit);
        QFETCH(QString, supplierText);
        QFETCH(QString, invoiceNo);
        QFETCH(QString, invoiceDate);
        QFETCH(QString, draftID);
        QFETCH(bool, forced);
        QFETCH(int, latestRequests);
        QFETCH(int, marginRequests);
        // Whatever was typed before is replaced.
        m_invoice->invoiceNoController() = QStringLiteral("OLD");
        // UPI is neither of the outcomes checked below, so both Cash from the draft and Credit for
        // the other sources show that the earlier mode was replaced.
        m_invoice->setPurchaseMode(QStringLiteral("UPI"));

        load(data, source);
        // The margin request may leave after the load's task has ended, so the count is polled.
        // Reading the invoice comes afterwards.
        QTRY_COMPARE(m_rest->server->countFor(kMargins), marginRequests);

        QCOMPARE(m_invoice->supplierSearchTextController(), supplierText);
        QCOMPARE(m_invoice->invoiceNoController(), invoiceNo);
        QCOMPARE(m_invoice->invoiceDateController(), invoiceDate);
        QCOMPARE(m_invoice->draftID(), draftID);
        QCOMPARE(m_invoice->isPurchaseEdit(), edit);
        QCOMPARE(m_invoice->isViewMode(), edit);
        // One line was loaded, and the second row is the blank one that a load adds at the end for
        // further typing.
        QCOMPARE(m_invoice->itemsList().size(), 2);
        QCOMPARE(row(0).skuID, QStringLiteral("K1"));
        QCOMPARE(row(0).forcedInsertion, forced);
        QVERIFY(row(1).skuID.isEmpty());
        // The blank last row carries this flag only when a saved purchase is being edited; for the
        // other sources it stays unset.
        QCOMPARE(row(1).isNewRowAdded, edit);
        QCOMPARE(m_rest->server->countFor(kLatest), latestRequests);
        // The draft is the only record here with a paymentType. Without one the mode falls back to
        // Credit, not to the UPI set before the load.
        if (source == QLatin1String("draftUpload"))
            QCOMPARE(m_invoice->purchaseMode(), QStringLiteral("Cash"));
        else
            QCOMPARE(m_invoice->purchaseMode(), QStringLiteral("Credit"));
        if (source == QLatin1String("aiUpload")) {
            QCOMPARE(row(0).itemSearchText, QStringLiteral("Dolo 650"));
            QCOMPARE(row(0).quantity, QStringLiteral("3"));
            QCOMPARE(m_invoice->selectedSupplier().gstin, QStringLiteral("27XY"));
            // An empty supplier ID starts no supplier choice, even though the record brings a name
            // and a GSTIN.
            QVERIFY(m_choices.isEmpty());
        }
        if (source == QLatin1String("editPurchase")) {
            QCOMPARE(row(0).inventoryID, QStringLiteral("I-1"));
            QCOMPARE(m_invoice->purchaseID(), QStringLiteral("P-7"));
            // The supplier the purchase was saved with is remembered apart from the selected one,
            // so it is still known if another is picked during the edit.
            QCOMPARE(m_invoice->oldSupplierID(), QStringLiteral("S1"));
        }
        // The shown name serves as the sign of a known supplier: the two rows of the table with S1
        // expect one choice, the other two expect none.
        const bool knownSupplier = supplierText == QLatin1String("Zenvora Pharma");
        QCOMPARE(m_choices.size(), knownSupplier ? 1 : 0);
        if (knownSupplier)
            QCOMPARE(m_invoice->selectedSupplier().city, QStringLiteral("Pune"));
    }

    // Only a draft's one received quantity is split by the latest purchase's
    // ratio; a file's or a saved line's own paid and free stay as they are.
    void quantitiesSplitOnlyForDrafts_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("free");

        // The latest purchase was 10 paid and 2 free, 12 in all. The 12 received are split the
        // same way: 12 * 10 / 12 = 10 paid and 12 * 2 / 12 = 2 free. Split values are written with
        // one decimal, so 10.0 also shows that the split ran, while an untouched value would read
        // 12.
        QTest::newRow("draft: 12 received is 10 + 2")
            << "draftUpload"
            << QJsonValue(json(R"({"supplierID":"S1","line_items":[
                 {"skuID":"K1","skuName":"Dolo","purchasedQuantity":"12","freeQuantity":"","regBD":""}]})"))
            << "10.0" << "2.0";
        // A file's line calls its amounts quantity and free. The 10 and 2 match the latest
        // purchase's own ratio, so the text form is what matters: 10 without a decimal means no
        // split touched it.
        QTest::newRow("file: 10 + 2 free stays")
            << "excelUpload"
            << QJsonValue(jsonList(R"([{"skuID":"K1","skuName":"Dolo","quantity":"10","free":"2","regBD":""}])"))
            << "10" << "2";
        QTest::newRow("refused lines keep theirs")
            << "notInsertedCombination"
            << QJsonValue(jsonList(R"([{"skuID":"K1","purchasedQuantity":"10","freeQuantity":"2","regBD":""}])"))
            << "10" << "2";
        QTest::newRow("saved purchase keeps its own")
            << "editPurchase"
            << QJsonValue(json(R"({"supplierID":"S1","itemizedItems":[
                 {"skuID":"K1","purchasedQuantity":"10","freeQuantity":"2","regBD":""}]})"))
            << "10" << "2";
    }
    void quantitiesSplitOnlyForDrafts()
    {
        QFETCH(QString, source);
        QFETCH(QJsonValue, data);
        QFETCH(QString, quantity);
        QFETCH(QString, free);
        // A file's lines bring no supplier, so the invoice must have one beforehand. The refused
        // lines have none either, but they are left without one and still expect the latest
        // purchase to be requested.
        if (source == QLatin1String("excelUpload")) {
            SupplierSearchModel supplier;
            supplier.supplierID = QStringLiteral("S1");
            m_invoice->setSelectedSupplier(supplier);
        }
        load(data, source);
        // The empty regBD on the line causes exactly one request for each source here, so the
        // untouched quantities below are not merely the result of no reply having come.
        QCOMPARE(m_rest->server->countFor(kLatest), 1);
        QCOMPARE(row(0).quantity, quantity);
        QCOMPARE(row(0).free, free);
        // The empty sale discounts come from the latest purchase in every case.
        QCOMPARE(row(0).regBulkDiscount, QStringLiteral("4"));
        QCOMPARE(row(0).regLooseDiscount, QStringLiteral("5"));
        QCOMPARE(row(0).preBulkDiscount, QStringLiteral("6"));
        QCOMPARE(row(0).preLooseDiscount, QStringLiteral("7"));
    }

    // The first line's regBD is filled, and that settles it for the whole load. K1 on the second
    // line has an empty one and a latest purchase to match, yet nothing is requested for it.
    void firstLineDecidesTheLatestPurchaseRequest()
    {
        load(json(R"({"supplierID":"S1","line_items":[
                 {"skuID":"K2","purchasedQuantity":"3","regBD":"1"},
                 {"skuID":"K1","purchasedQuantity":"12","regBD":""}]})"),
             QStringLiteral("draftUpload"));
        QCOMPARE(m_rest->server->countFor(kLatest), 0);
        // Without a latest purchase there is no ratio to split by, so the 12 received stay
        // together as typed, without the decimal a split would add.
        QCOMPARE(row(1).quantity, QStringLiteral("12"));
        QVERIFY(row(1).regBulkDiscount.isEmpty());
    }

    void failedLatestPurchaseKeepsTheLines()
    {
        // Replaces the reply set in init() for this test alone, as the next init() builds a new
        // server.
        m_rest->server->setReply(kLatest, {500, "down"});
        load(json(R"({"supplierID":"S1","line_items":[{"skuID":"K1","purchasedQuantity":"12","regBD":"",
                 "regLD":"9"}]})"),
             QStringLiteral("draftUpload"));
        QCOMPARE(row(0).quantity, QStringLiteral("12"));
        // After a successful reply the latest purchase's value takes the place of a given regLD (3
        // becomes 5 in the test that reads one record as two sources). After a failure the line's
        // own 9 must survive, and the empty discounts stay empty.
        QCOMPARE(row(0).regLooseDiscount, QStringLiteral("9"));
        QVERIFY(row(0).preBulkDiscount.isEmpty());
    }

    void savedAuxPurchaseFromTheSidePanel()
    {
        // The margins come once as text and once as a number, and both must reach the rows as
        // numbers. The last argument marks the load as coming from the side panel.
        load(json(R"({"supplierID":"S1","purchaseID":"P-1","isAux":true,"itemizedItems":[
                 {"skuID":"K1","gst":"12","purchasedQuantity":"2","purchasedPrice":"50","lastMargin":"12.5"},
                 {"skuID":"K2","gst":"5","purchasedQuantity":"1","purchasedPrice":"10","lastMargin":7}]})"),
             QStringLiteral("editPurchase"), true);
        QVERIFY(m_invoice->isAux());
        QVERIFY(m_invoice->isAuxOriginal());
        // The side panel mark holds during the load only. Were it left set, later actions on the
        // invoice would still be treated as part of that load.
        QVERIFY(!m_invoice->isLoadingFromSidePanel());
        // An aux purchase shows no GST, so the cell is emptied, but the rate is kept in skuGst and
        // is not lost.
        QVERIFY(row(0).gst.isEmpty());
        QCOMPARE(row(0).skuGst, QStringLiteral("12"));
        QCOMPARE(row(0).lastMargin, std::optional<double>(12.5));
        QCOMPARE(row(1).lastMargin, std::optional<double>(7));
        QVERIFY(!row(0).isLastMarginLoading);
        // The margin carried by the record also enters the cache by SKU, so it can be found there
        // without a request.
        QCOMPARE(m_invoice->lastMarginCache().value(QStringLiteral("K1")), 12.5);
        // The supplier choice is told to leave the margins alone.
        QCOMPARE(m_choices.size(), 1);
        QVERIFY(m_choices.first().second);
        // A short pause gives a stray margin request time to arrive. Checked at once, the zero
        // could mean merely that the request had not reached the server yet.
        QTest::qWait(20);
        QCOMPARE(m_rest->server->countFor(kMargins), 0);
    }

    void fileImportKeepsTheHeader()
    {
        // The header is set up as if already entered on screen. The loaded data is a bare list of
        // lines, so everything found in the header afterwards must come from here.
        SupplierSearchModel supplier;
        supplier.supplierID = QStringLiteral("S1");
        m_invoice->setSelectedSupplier(supplier);
        m_invoice->invoiceNoController() = QStringLiteral("INV-5");
        m_invoice->invoiceDateController() = QStringLiteral("05-Mar-26");
        // The draft ID is the exception to what is kept: the import clears it, while number, date,
        // supplier and extra costs stay.
        m_invoice->setDraftID(QStringLiteral("PD-9"));
        m_invoice->pushAdditionalCost({QStringLiteral("Freight"), QStringLiteral("20"), AdditionalCost::ByQuantity});
        // The line uses the import's short key names, which must land in the usual row fields:
        // batch B7, and sgst 12 as the row's gst. The filled regBD keeps the latest purchase out
        // of this test.
        load(jsonList(R"([{"skuID":"K1","skuName":"Dolo","batch":"B7","quantity":"4","pRate":"20","mrp":"30",
                 "sgst":"12","pDisc1":"","regBD":"2"}])"),
             QStringLiteral("excelUpload"));
        QCOMPARE(m_invoice->invoiceNoController(), QStringLiteral("INV-5"));
        QCOMPARE(m_invoice->invoiceDateController(), QStringLiteral("05-Mar-26"));
        QCOMPARE(m_invoice->selectedSupplier().supplierID, QStringLiteral("S1"));
        QCOMPARE(m_invoice->additionalCosts().size(), 1);
        QVERIFY(m_invoice->draftID().isEmpty());
        QCOMPARE(row(0).batch, QStringLiteral("B7"));
        QCOMPARE(row(0).gst, QStringLiteral("12"));
        // A discount cell that is empty in the file becomes 0 in the row and does not stay blank.
        QCOMPARE(row(0).disc1, QStringLiteral("0"));
        // The file gave no margin, and unlike a draft's rows these do not ask the server for one,
        // as the count after the pause confirms.
        QVERIFY(!row(0).lastMargin);
        QTest::qWait(20);
        QCOMPARE(m_rest->server->countFor(kMargins), 0);
    }

    void extraCostsOfADraft_data()
    {
        QTest::addColumn<QJsonValue>("distributeBy");
        QTest::addColumn<int>("expected");
        // The enumerators are cast to int because the column and the row's distributeBy are
        // compared as plain integers.
        QTest::newRow("Quantity") << QJsonValue("Quantity") << int(AdditionalCost::ByQuantity);
        QTest::newRow("rupee_value") << QJsonValue("rupee_value") << int(AdditionalCost::ByRupeeValue);
        // Only Quantity selects the split by quantity. An unknown text falls back to the rupee
        // value, just as a missing key does.
        QTest::newRow("other text") << QJsonValue("weight") << int(AdditionalCost::ByRupeeValue);
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << int(AdditionalCost::ByRupeeValue);
    }
    void extraCostsOfADraft()
    {
        QFETCH(QJsonValue, distributeBy);
        QFETCH(int, expected);
        QJsonObject cost{{"name", "Freight"}, {"amount", 40}};
        // The undefined value stands for a record without the key, so it is not inserted at all.
        if (!distributeBy.isUndefined())
            cost.insert("distributeBy", distributeBy);
        // No supplier and no lines, so no supplier choice and no requests for rows play into this
        // test.
        QJsonObject record = json(R"({"supplierID":"","line_items":[]})");
        // The second entry is a text, not a map. The loader has to skip it and keep the valid
        // cost, hence the size of 1 below.
        record.insert("additionalCosts", QJsonArray{cost, QStringLiteral("not a map")});
        load(record, QStringLiteral("draftUpload"));
        QCOMPARE(m_invoice->additionalCosts().size(), 1);
        QCOMPARE(m_invoice->additionalCosts().first().name, QStringLiteral("Freight"));
        // The amount was the number 40 in the record and is held as text in the invoice, like the
        // other typed cells.
        QCOMPARE(m_invoice->additionalCosts().first().amount, QStringLiteral("40"));
        QCOMPARE(m_invoice->additionalCosts().first().distributeBy, expected);
    }

    void draftRowsAskForTheirMargins()
    {
        // The margin is measured against the MRP: (150 - 90) / 150 = 0.4, so K1 must show 40.
        // Measured against the purchase rate it would be about 66.7.
        m_rest->server->setReply(
            kMargins, {200, R"({"lastMargins":{"K1":{"effectivePurchaseRateIncFreeQty":"90","mrp":"150"}}})"});
        // K3 is missing from the reply on purpose: its row has to stop loading and stay without a
        // margin, not wait on.
        load(json(R"({"supplierID":"S1","invoiceDate":"2026-03-05","line_items":[
                 {"skuID":"K1","purchasedQuantity":"1","regBD":"1"},{"skuID":"K3","purchasedQuantity":"1","regBD":"1"}]})"),
             QStringLiteral("draftUpload"));
        // The margins come in after the load has ended, so both flags are polled; reading
        // lastMargin earlier could find it still empty.
        QTRY_VERIFY(!row(0).isLastMarginLoading && !row(1).isLastMarginLoading);
        QCOMPARE(row(0).lastMargin, std::optional<double>(40));
        QVERIFY(!row(1).lastMargin);
        const QJsonObject sent = sentTo(kMargins);
        QCOMPARE(sent.value("supplierID").toString(), QStringLiteral("S1"));
        // The request carries the date in the record's form, year first, although the invoice
        // shows it as 05-Mar-26.
        QCOMPARE(sent.value("invoiceDate").toString(), QStringLiteral("2026-03-05"));
        // One request covers both rows, with the SKUs in line order.
        QCOMPARE(sent.value("skuIDList").toArray(), (QJsonArray{"K1", "K3"}));
    }

    // One record, as the server may send either kind of draft, read once as a
    // screen draft and once as an uploaded invoice's draft: every key the two
    // sources read differently shows in the loaded invoice.
    void draftAndAiUploadReadTheSameRecordApart_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("supplierID");
        QTest::newRow("draftUpload, supplier S9") << "draftUpload" << "S9";
        QTest::newRow("aiUpload, supplier S9") << "aiUpload" << "S9";
        QTest::newRow("draftUpload, no supplier") << "draftUpload" << "";
        QTest::newRow("aiUpload, no supplier") << "aiUpload" << "";
    }
    void draftAndAiUploadReadTheSameRecordApart()
    {
        QFETCH(QString, source);
        QFETCH(QString, supplierID);
        const bool ai = source == QLatin1String("aiUpload");
        // Many fields appear under two names or in a form that one of the sources ignores.
        // purchasedPrice is null while ptr is 20, for example, so the price shows which key was
        // read.
        QJsonObject record = json(R"({"oldSupplierID":"S0","supplier_name":"ABC Pharma","gstin":"27XY",
             "invoiceNo":"A-9","invoiceDate":"2026-03-05","draftID":"D-4","draftType":"aiUpload","line_items":[
             {"skuID":"K1","skuName":"Dolo","medicine_name":"Dolo 650","product":"Tab","batch":"B9",
              "expiry_date":"2027-03-31","purchasedQuantity":"12","freeQuantity":"","mrp":"150",
              "purchasedPrice":null,"ptr":"20","disc":"5","gst":"12","gstPackFlag":"G","oldBatchNo":"B1",
              "regBD":"","regLD":"3","isRowEdited":true,"forcedInsertion":true,"lastMargin":"12.5"}]})");
        record.insert("supplierID", supplierID);
        // S9 is not a supplier of the list: no supplier choice runs in either case.
        load(record, source);
        // For the screen draft this waits until the expected margin request has arrived. Without a
        // supplier no request is due, so there is nothing to wait for.
        if (!supplierID.isEmpty())
            QTRY_COMPARE(m_rest->server->countFor(kMargins), ai ? 0 : 1);
        // The pause catches a request too many: one from the uploaded invoice, one without a
        // supplier, or a second from the draft.
        QTest::qWait(20);
        QCOMPARE(m_rest->server->countFor(kMargins), ai || supplierID.isEmpty() ? 0 : 1);
        QVERIFY(m_choices.isEmpty());

        // Header: the uploaded invoice's supplier name and GSTIN stand in for a
        // missing supplier; only a screen draft carries the old supplier.
        const bool nameShown = ai && supplierID.isEmpty();
        QCOMPARE(m_invoice->supplierSearchTextController(), nameShown ? QStringLiteral("ABC Pharma") : QString());
        QCOMPARE(m_invoice->selectedSupplier().gstin, nameShown ? QStringLiteral("27XY") : QString());
        QCOMPARE(m_invoice->oldSupplierID(), ai ? QString() : QStringLiteral("S0"));
        QCOMPARE(m_invoice->invoiceNoController(), QStringLiteral("A-9"));
        QCOMPARE(m_invoice->invoiceDateController(), QStringLiteral("05-Mar-26"));
        QCOMPARE(m_invoice->draftID(), QStringLiteral("D-4"));

        // Lines: the uploaded invoice's own key names, and no sale discounts,
        // flags or batch history; a screen draft has the latest purchase's
        // discounts and split.
        QCOMPARE(m_rest->server->countFor(kLatest), ai ? 0 : 1);
        QCOMPARE(m_invoice->itemsList().size(), 2);
        const PurchaseInvoiceRowData &line = row(0);
        QCOMPARE(line.itemSearchText, ai ? QStringLiteral("Dolo 650") : QStringLiteral("Dolo"));
        QCOMPARE(line.billProduct, ai ? QStringLiteral("Tab") : QString());
        QCOMPARE(line.batch, ai ? QStringLiteral("B9") : QString());
        // The uploaded invoice's expiry_date is turned from 2027-03-31 into the form of the row,
        // 31/03/27. A screen draft does not read that key, so its cell stays empty.
        QCOMPARE(line.expiry, ai ? QStringLiteral("31/03/27") : QString());
        QCOMPARE(line.mrp, ai ? QStringLiteral("150") : QString());
        QCOMPARE(line.pRate, ai ? QStringLiteral("20") : QString());
        // The draft does not read disc and has no discount under its own key, so it gets the
        // default 0 and not an empty text.
        QCOMPARE(line.disc1, ai ? QStringLiteral("5") : QStringLiteral("0"));
        QCOMPARE(line.gst, QStringLiteral("12"));
        // The draft's 12 are split by the latest purchase into 10.0 and 2.0. The uploaded invoice
        // asks for no latest purchase and keeps its 12 whole.
        QCOMPARE(line.quantity, ai ? QStringLiteral("12") : QStringLiteral("10.0"));
        QCOMPARE(line.free, ai ? QString() : QStringLiteral("2.0"));
        QCOMPARE(line.regBulkDiscount, ai ? QString() : QStringLiteral("4"));
        // The record's own 3 appears in neither case: the draft takes 5 from the latest purchase,
        // and the uploaded invoice has no sale discounts.
        QCOMPARE(line.regLooseDiscount, ai ? QString() : QStringLiteral("5"));
        QCOMPARE(line.gstPackFlag, ai ? QString() : QStringLiteral("G"));
        QCOMPARE(line.oldBatchNo, ai ? QString() : QStringLiteral("B1"));
        QCOMPARE(line.isRowEdited, !ai);
        QCOMPARE(line.forcedInsertion, !ai);
        // Only the uploaded invoice's lines carry their last margin.
        QCOMPARE(line.lastMargin, ai ? std::optional<double>(12.5) : std::nullopt);
        QCOMPARE(m_invoice->lastMarginCache().contains(QStringLiteral("K1")), ai);
        QVERIFY(!line.isLastMarginLoading);
    }

    // Without a choice of its own the load runs the real one: a supplier
    // without GSTIN makes the saved purchase aux and empties its GST cells.
    void loadRunsTheSupplierChoiceByDefault()
    {
        // The GSTIN is left empty on purpose, as that is what makes the real choice turn the
        // purchase into an aux one; the record itself says nothing about isAux.
        SupplierSearchModel noGstin;
        noGstin.supplierID = QStringLiteral("S2");
        noGstin.entityName = QStringLiteral("Local Traders");
        m_invoice->availableSuppliersList().append(noGstin);
        // The controller is built here, without setSupplierChoice(), because load() would put its
        // recorder in the place of the choice under test.
        waitForTask(PurchaseDataController(m_invoice.get(), m_items.get())
                        .setBackendDataToView(json(R"({"supplierID":"S2","purchaseID":"P-3","itemizedItems":[
                 {"skuID":"K1","gst":"12","purchasedQuantity":"2","purchasedPrice":"50","regBD":"1"}]})"),
                                              QStringLiteral("editPurchase"), m_rest->page(), true));
        // The choice may still be at work when the load's task ends, so its effect is polled. The
        // request for the supplier's file format checked next is a second sign that the real
        // choice ran.
        QTRY_VERIFY(m_invoice->isAux());
        QCOMPARE(m_rest->server->countFor(QStringLiteral("/getSupplierExcelFormat/")), 1);
        QCOMPARE(m_invoice->selectedSupplier().entityName, QStringLiteral("Local Traders"));
        QVERIFY(row(0).gst.isEmpty());
        QCOMPARE(row(0).skuGst, QStringLiteral("12"));
        QVERIFY(m_choices.isEmpty());
    }

    // A line in the common shape has exactly its source's keys: keys of
    // another source or none at all are dropped, none and absent values
    // become "", and a key read under another name takes that name's value.
    void normalisedLineHasItsSourcesKeys_data()
    {
        using S = PurchaseDataNormalizeUtil::Source;
        // These keys are present for each source. The lists after it add what a source has beyond
        // them, so a key added to the common shape has to be added here as well.
        const QStringList common{"skuID", "skuName", "bill_product", "batchNo", "packagingType", "expiry",
                                 "purchasedQuantity", "freeQuantity", "MRP", "purchasedPrice",
                                 "purchaseDiscountPercent", "purchaseDiscountPercent2", "gst", "hsn", "pack",
                                 "sellLoose"};
        const QStringList discounts{"regLD", "regBD", "preLD", "preBD"};
        const QStringList draft = common + discounts
                                  + QStringList{"gstPackFlag", "oldBatchNo", "isRowEdited", "isNewRowAdded",
                                                "forcedInsertion"};
        QTest::addColumn<int>("source");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("expiry");
        QTest::newRow("draft") << int(S::Draft) << draft << "2027-01-31";
        // An edited purchase has the draft's keys plus its own margin and inventory ID. A draft
        // has neither, which fits with its margins being requested after the load.
        QTest::newRow("edit") << int(S::Edit) << draft + QStringList{"lastMargin", "inventoryID"} << "2027-01-31";
        QTest::newRow("ai upload") << int(S::AiUpload) << common + QStringList{"lastMargin"} << "2027-01-31";
        // The input has both expiry and expiryDate. A file is read by its own key expiry and gives
        // junk, while the other sources take the date from expiryDate.
        QTest::newRow("file") << int(S::Excel) << common + discounts + QStringList{"lastMargin"} << "junk";
        QTest::newRow("refused lines")
            << int(S::NotInserted) << common + discounts + QStringList{"gstPackFlag", "lastMargin", "forcedInsertion"}
            << "2027-01-31";
    }
    void normalisedLineHasItsSourcesKeys()
    {
        QFETCH(int, source);
        QFETCH(QStringList, keys);
        QFETCH(QString, expiry);
        // Beside the usual keys this has a null (hsn), an unknown key (purchaseNotes) and a
        // missing one (pack), one for each way a key can be dropped or filled in.
        const QJsonObject in = json(R"({"skuID":"K1","skuName":"Dolo","hsn":null,"purchaseNotes":"n",
             "expiry":"junk","expiryDate":"2027-01-31","inventoryID":"I-1","lastMargin":5,"sellLoose":"1",
             "forcedInsertion":false,"gstPackFlag":"G","regBD":"2"})");
        const QJsonObject out =
            PurchaseDataNormalizeUtil::normalizeLine(in, PurchaseDataNormalizeUtil::Source(source));
        QStringList expected = keys;
        // QJsonObject returns its keys in sorted order, so the expected names need sorting too
        // before the two lists can be equal.
        expected.sort();
        QCOMPARE(out.keys(), expected);
        QCOMPARE(out.value("skuID"), QJsonValue("K1"));
        QCOMPARE(out.value("hsn"), QJsonValue(""));
        QCOMPARE(out.value("pack"), QJsonValue(""));
        QCOMPARE(out.value("expiry"), QJsonValue(expiry));
        // The text 1 becomes a real boolean, so code reading the line need not know in which form
        // the flag was sent.
        QCOMPARE(out.value("sellLoose"), QJsonValue(true));
        QCOMPARE(out.value("purchaseDiscountPercent"), QJsonValue("0"));
        // The input says false, and still refused lines come out as true: for them the flag
        // follows from the source, not from the line.
        if (out.contains("forcedInsertion"))
            QCOMPARE(out.value("forcedInsertion"),
                     QJsonValue(source == int(PurchaseDataNormalizeUtil::Source::NotInserted)));
        // The margin keeps its type: the number 5 stays a number and does not become text.
        if (out.contains("lastMargin"))
            QCOMPARE(out.value("lastMargin"), QJsonValue(5));
        if (out.contains("regBD"))
            QCOMPARE(out.value("regBD"), QJsonValue("2"));
    }

    // The loader's shorter lines make the same rows as the complete ones and
    // keep every key the loader reads itself.
    void rowsFormMakesTheSameRows_data()
    {
        QTest::addColumn<int>("source");
        // The loop takes the sources to be numbered 0 to 4. A new source has to raise the limit,
        // or its shorter form goes unchecked.
        for (int source = 0; source < 5; ++source)
            QTest::newRow(qPrintable(QString::number(source))) << source;
    }
    void rowsFormMakesTheSameRows()
    {
        QFETCH(int, source);
        using U = PurchaseDataNormalizeUtil;
        // The first line has next to nothing, so defaults are compared. The second gives the same
        // field under several names with different values, so both forms must prefer the same one.
        // The third mixes nulls, empty texts and plain numbers.
        const QJsonArray lines = jsonList(R"([
            {"skuID":"K1"},
            {"skuID":"K2","skuName":"Dolo","medicine_name":"","batch":"","batchNo":null,"expiryDate":"2027-01-31",
             "expiry":"2027-02-28","sellLoose":"false","forcedInsertion":true,"isRowEdited":false,
             "isNewRowAdded":"1","gstPackFlag":"","regBD":"","lastMargin":null,"quantity":"4","free":"1",
             "purchasedQuantity":"5","pDisc1":"","mrp":"30","sgst":"12","gst":null,"hsn":"3004",
             "pack":"1x10","inventoryID":"I-2","oldBatchNo":"B0","bill_product":"Tab","product":"Cap"},
            {"skuID":null,"sellLoose":true,"lastMargin":"","regLD":"3","purchaseDiscountPercent2":"",
             "packagingType":"Strip","ptr":"12","purchasedPrice":"","MRP":0,"gst":5}])");
        for (const QJsonValue &value : lines) {
            const QJsonObject line = value.toObject();
            const QJsonObject complete = U::normalizeLine(line, U::Source(source));
            const QJsonObject rows = U::normalizeLine(line, U::Source(source), U::LineForm::ForRows);
            // Rows are built for both kinds of purchase, because an aux one treats GST
            // differently, and a key left out of the short form could matter for one kind alone.
            for (bool aux : {false, true})
                QVERIFY(PurchaseInvoiceRowData::fromJson(complete, aux)
                            .sameData(PurchaseInvoiceRowData::fromJson(rows, aux)));
            // These are the keys the loader uses before or beside building the rows. If the short
            // form dropped one, the row comparison above might still pass while the latest
            // purchase or the margins went wrong.
            for (const char *key : {"skuID", "purchasedQuantity", "freeQuantity", "purchaseDiscountPercent",
                                    "purchaseDiscountPercent2", "regBD", "regLD", "preBD", "preLD", "lastMargin"})
                QCOMPARE(rows.value(QLatin1String(key)), complete.value(QLatin1String(key)));
            // The short form may leave keys out but must not bring any that the complete form
            // lacks.
            for (auto it = rows.constBegin(); it != rows.constEnd(); ++it)
                QVERIFY2(complete.contains(it.key()), qPrintable(it.key()));
        }
    }

    void normalisedLineKeys()
    {
        const QJsonObject line = PurchaseDataNormalizeUtil::normalizeLine(
            json(R"({"skuID":"K1","sellLoose":"true","purchaseDiscountPercent":""})"),
            PurchaseDataNormalizeUtil::Source::AiUpload);
        QCOMPARE(line.value("sellLoose"), QJsonValue(true));
        QCOMPARE(line.value("purchaseDiscountPercent"), QJsonValue("0"));
        QCOMPARE(line.value("purchaseDiscountPercent2"), QJsonValue("0"));
        // A source that has the margin key gets it as an empty text if the line gave none. A
        // draft, checked below, does not have the key at all.
        QCOMPARE(line.value("lastMargin"), QJsonValue(""));
        QVERIFY(!line.contains("regBD"));
        QVERIFY(!line.contains("gstPackFlag"));
        const QJsonObject draft = PurchaseDataNormalizeUtil::normalizeLine(json(R"({"skuID":"K1"})"),
                                                                           PurchaseDataNormalizeUtil::Source::Draft);
        QVERIFY(!draft.contains("lastMargin"));
        QCOMPARE(draft.value("isRowEdited"), QJsonValue(false));
        QCOMPARE(draft.value("regBD"), QJsonValue(""));
        // Each discount gets its default on its own: the empty first one becomes 0, while the
        // given 3 in the second stays.
        const QJsonObject typed = PurchaseDataNormalizeUtil::normalizeLine(
            json(R"({"skuID":"K1","purchaseDiscountPercent":"","purchaseDiscountPercent2":"3"})"),
            PurchaseDataNormalizeUtil::Source::Draft);
        QCOMPARE(typed.value("purchaseDiscountPercent"), QJsonValue("0"));
        QCOMPARE(typed.value("purchaseDiscountPercent2"), QJsonValue("3"));
    }
    // A load large enough for the pool (normalised, built and totalled in slices on
    // worker threads, log lines written afterwards) leaves exactly what one pass of the
    // UI thread leaves: every field of every row in order, the totals, the carried
    // margins and the log lines in the same order.
    void aLargeLoadEqualsTheSinglePass_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("aux");
        QTest::newRow("draft") << "draftUpload" << false;
        QTest::newRow("saved purchase, aux") << "editPurchase" << true;
        QTest::newRow("saved purchase") << "editPurchase" << false;
        QTest::newRow("file lines") << "excelUpload" << false;
        QTest::newRow("refused lines") << "notInsertedCombination" << false;
    }
    void aLargeLoadEqualsTheSinglePass()
    {
        QFETCH(QString, source);
        QFETCH(bool, aux);
        // The count must stay at or above kOffThreadLines; below that both runs would take the
        // single pass and the comparison would prove nothing.
        const QJsonArray lines = longLines(10000);
        // Drafts and saved purchases wrap the lines in a record, each under its own key, while the
        // other two sources send the bare list. S9 is not a known supplier, so no supplier choice
        // adds its work to either run.
        const QJsonValue data = source == "draftUpload" || source == "editPurchase"
            ? QJsonValue(QJsonObject{{"supplierID", "S9"}, {"invoiceNo", "L-1"}, {"isAux", aux},
                                     {source == "editPurchase" ? "itemizedItems" : "line_items", lines}})
            : QJsonValue(lines);
        // Each run gets an invoice of its own, so nothing left by the first, such as cached
        // margins, can help the second. The item provider is pointed at the new invoice before the
        // load starts.
        const auto run = [&](qsizetype offThreadFrom) {
            m_invoice = std::make_unique<PurchaseInvoiceProvider>();
            m_items->setInvoiceProvider(m_invoice.get());
            // Taken before the controller exists, so whatever the load logs lies behind this
            // index.
            const qsizetype logFrom = Logger::bufferedLines().size();
            PurchaseDataController loader(m_invoice.get(), m_items.get());
            loader.setOffThreadFrom(offThreadFrom);
            waitForTask(loader.setBackendDataToView(data, source, m_rest->page()));
            return Loaded{m_invoice->itemsList(),
                          {m_invoice->totalAmount(), m_invoice->totalGoodsValue(), m_invoice->totalTaxes(),
                           m_invoice->totalDiscount(), m_invoice->totalTaxableAmount()},
                          m_invoice->lastMarginCache(),
                          logSince(logFrom)};
        };
        // No list reaches this limit, so the whole load stays on the UI thread and gives the
        // result to compare with.
        const Loaded single = run(std::numeric_limits<qsizetype>::max());
        const Loaded pooled = run(PurchaseDataController::kOffThreadLines);
        // The 10000 lines plus the blank last row.
        QCOMPARE(single.rows.size(), 10001);
        QCOMPARE(pooled.rows.size(), single.rows.size());
        for (qsizetype i = 0; i < single.rows.size(); ++i)
            QVERIFY2(pooled.rows.at(i).sameData(single.rows.at(i)), qPrintable(QStringLiteral("row %1").arg(i)));
        // Guards against a comparison of two empty results: equal totals say something only if
        // there was an amount to add up. The check on the log size below serves the same end.
        QVERIFY(single.totals.first() > Money());
        QCOMPARE(pooled.totals, single.totals);
        QCOMPARE(pooled.margins, single.margins);
        QVERIFY(single.log.size() > 1);
        QCOMPARE(pooled.log, single.log);
    }

    // The page shows itself loading until the rows are in, and never half of them.
    void aLargeLoadIsNeverSeenHalfDone()
    {
        // One old row is put in place so that the state before the load can be told from the
        // finished one: 1 row against 5001.
        m_invoice->itemsList() = {PurchaseInvoiceRowData()};
        m_invoice->itemsList().first().itemSearchText = QStringLiteral("typed before");
        PurchaseDataController loader(m_invoice.get(), m_items.get());
        const QJsonObject draft{{"supplierID", "S1"}, {"line_items", longLines(5000)}};
        // The task is held and not waited for, so the test can look at the invoice between turns
        // of the event loop.
        QCoro::Task<void> loading = loader.setBackendDataToView(draft, "draftUpload", m_rest->page());
        // Checked before any event is processed: the loading flag must be up as soon as the call
        // returns.
        QVERIFY(m_invoice->isSearchLoading());
        int seen = 0;
        while (!loading.isReady()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const qsizetype rows = m_invoice->itemsList().size();
            QVERIFY2(rows == 1 || rows == 5001, qPrintable(QString::number(rows)));
            // Rows and flag have to change within one turn. If the flag fell before the rows were
            // in, or stayed up after, a turn in between would show it.
            QCOMPARE(m_invoice->isSearchLoading(), rows == 1);
            ++seen;
        }
        // Without a single turn the loop above would have checked nothing, so this makes sure that
        // the load really was caught while running.
        QVERIFY(seen > 0);
        QCOMPARE(m_invoice->itemsList().size(), 5001);
        QVERIFY(!m_invoice->isSearchLoading());
    }

    // The invoice (its screen left) goes away while the rows are built on the pool: the
    // load ends without touching it.
    void theInvoiceGoesAwayMidLoad_data()
    {
        QTest::addColumn<int>("afterTurns");
        // With no turns the invoice goes away right after the call. With 3 turns, of about 5 ms at
        // most each, the load has had time to move on.
        QTest::newRow("while normalising") << 0;
        QTest::newRow("later") << 3;
    }
    void theInvoiceGoesAwayMidLoad()
    {
        QFETCH(int, afterTurns);
        const QJsonObject draft{{"supplierID", "S1"}, {"line_items", longLines(20000)}};
        // The controller is a temporary that is gone once this statement ends, so the running load
        // cannot lean on it either.
        QCoro::Task<void> loading = PurchaseDataController(m_invoice.get(), m_items.get())
                                        .setBackendDataToView(draft, "draftUpload", m_rest->page());
        for (int i = 0; i < afterTurns && !loading.isReady(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // If the load had already ended, removing the invoice would test nothing. The 20000 lines
        // are there to keep it busy this long.
        QVERIFY(!loading.isReady());
        // The same order as in cleanup(), which later finds both pointers empty and has nothing
        // left to delete for them.
        m_items.reset();
        m_invoice.reset();
        // The task has to reach its end although the invoice and the item provider no longer
        // exist. It is moved because a QCoro task cannot be copied.
        waitForTask(std::move(loading));
    }

    // A second load while one is being built: the later one wins, whichever ends first.
    void theLaterLoadWins_data()
    {
        QTest::addColumn<int>("secondLines");
        // Two lines are quick to load and can be done while the 12000 are still being built. The
        // larger second load takes longer, so the two may end in another order.
        QTest::newRow("small second load") << 2;
        QTest::newRow("large second load") << 3000;
    }
    void theLaterLoadWins()
    {
        QFETCH(int, secondLines);
        QCoro::Task<void> first = PurchaseDataController(m_invoice.get(), m_items.get())
                                      .setBackendDataToView(QJsonObject{{"supplierID", "S1"}, {"invoiceNo", "FIRST"},
                                                                        {"line_items", longLines(12000)}},
                                                            "draftUpload", m_rest->page());
        // The second load must start while the first is under way; had the first ended, they would
        // just run one after the other.
        QVERIFY(!first.isReady());
        QJsonArray second = longLines(secondLines);
        // The marked first line makes the later load recognisable in the invoice. Its filled regBD
        // also means that this load does not ask for a latest purchase.
        second[0] = QJsonObject{{"skuID", "K2"}, {"skuName", "Second"}, {"regBD", "1"}};
        QCoro::Task<void> later = PurchaseDataController(m_invoice.get(), m_items.get())
                                      .setBackendDataToView(QJsonObject{{"supplierID", "S1"}, {"invoiceNo", "SECOND"},
                                                                        {"line_items", second}},
                                                            "draftUpload", m_rest->page());
        // Both tasks are waited for before anything is checked, so the first load has had its
        // chance to overwrite the later one's rows.
        waitForTask(std::move(later));
        waitForTask(std::move(first));
        QCOMPARE(m_invoice->itemsList().size(), secondLines + 1);
        QCOMPARE(m_invoice->itemsList().first().itemSearchText, QStringLiteral("Second"));
        // The header must come from the later load too; rows of one load under the number of the
        // other would be a mixed invoice.
        QCOMPARE(m_invoice->invoiceNoController(), QStringLiteral("SECOND"));
        // The load that was overtaken must not leave the page showing itself as loading after both
        // have ended.
        QVERIFY(!m_invoice->isSearchLoading());
    }
};

// Provides main() with an application object and runs the slots of the class. The .moc file is
// included after it because the class is declared in a .cpp file, and the generated code needs the
// full class before it.
QTEST_MAIN(TestPurchaseDataLoading)
#include "test_purchase_data_loading.moc"
