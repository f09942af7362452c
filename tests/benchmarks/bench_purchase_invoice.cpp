// What a purchase clerk waits for: a cell edit's quick recalculation of a
// 300-row invoice, its full calculation (rows and the five totals), and a
// 5,000-line draft from the reply's text to grid rows and totals.
#include "purchase/controllers/purchase_data_controller.h"
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "purchase/services/purchase_request.h"
#include "core/network/http_response.h"
#include "root/app_states.h"

#include "offscreen_bench_main.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Times work on an invoice held in memory, with no view built around it. Each benchmark makes its
// own Invoice before its loop, so filling it is not timed, and keeps changing that one invoice
// round after round. The two 300-row cases edit a cell of the next row, wrapping after the last,
// then recalculate through the item provider or the main controller. The draft case passes one
// prepared reply through the decoder and the data controller. Row values follow from the row
// number, so every run works on the same data.
PurchaseInvoiceRowData typedRow(int i)
{
    PurchaseInvoiceRowData row;
    row.skuID = QStringLiteral("SKU%1").arg(i);
    row.itemSearchText = QStringLiteral("Item %1").arg(i);
    row.batch = QStringLiteral("B%1").arg(i);
    row.pack = QStringLiteral("1x10");
    row.quantity = QString::number(1 + i % 40);
    row.free = i % 5 == 0 ? QStringLiteral("2") : QString();
    row.pRate = QString::number(20 + i % 300) + QStringLiteral(".50");
    row.mrp = QString::number(40 + i % 500);
    row.disc1 = QString::number(i % 12);
    row.disc2 = i % 3 == 0 ? QStringLiteral("1.5") : QString();
    row.gst = QStringLiteral("12");
    row.regBulkDiscount = QStringLiteral("5");
    row.regLooseDiscount = QStringLiteral("4");
    row.preBulkDiscount = QStringLiteral("8");
    row.preLooseDiscount = QStringLiteral("7");
    return row;
}

// Member order matters: states is built before the two providers and destroyed after them, and
// items, which is handed the address of provider, goes before it. That address also ties the
// struct to its place, so it must not be copied or moved.
struct Invoice {
    AppStates states;
    PurchaseInvoiceProvider provider;
    PurchaseItemProvider items;

    explicit Invoice(int rows)
    {
        items.setInvoiceProvider(&provider);
        QList<PurchaseInvoiceRowData> &list = provider.itemsList();
        list.clear();
        for (int i = 0; i < rows; ++i)
            list.append(typedRow(i));
        // The list ends with a blank row, so Invoice(300) holds 301 rows with the typed ones at 0
        // to 299, and Invoice(0) holds just the blank one.
        list.append(PurchaseInvoiceRowData());
    }
};

void BM_CellEditQuickRecalculation300Rows(benchmark::State &state)
{
    Invoice invoice(300);
    int i = 0;
    for (auto _ : state) {
        const int index = i++ % 300;
        // The counter has already moved on: the first round edits row 0 with i at 1, turning its
        // quantity from "1" to "2".
        invoice.provider.itemsList()[index].quantity = QString::number(1 + i % 50);
        invoice.items.updateQuantity(index);
    }
    benchmark::DoNotOptimize(invoice.provider.totalAmount());
}
BENCHMARK(BM_CellEditQuickRecalculation300Rows)->Unit(benchmark::kMicrosecond);

void BM_FullCalculation300Rows(benchmark::State &state)
{
    Invoice invoice(300);
    int i = 0;
    for (auto _ : state) {
        const int index = i++ % 300;
        // 300 is not a multiple of 70, so a row gets a new rate on the next pass: row 0 gets "31"
        // first and "51" 300 rounds later.
        invoice.provider.itemsList()[index].pRate = QString::number(30 + i % 70);
        PurchaseInvoiceMainController(&invoice.provider).completeCalculationFunction();
    }
    benchmark::DoNotOptimize(invoice.provider.totalTaxes());
}
BENCHMARK(BM_FullCalculation300Rows)->Unit(benchmark::kMicrosecond);

// A saved draft's reply as the server sends it; the lines carry their sale
// discounts, so no latest-purchase request is made.
QByteArray draftReply(int lines)
{
    QJsonArray items;
    for (int i = 0; i < lines; ++i) {
        items.append(QJsonObject{{"skuID", QStringLiteral("SKU%1").arg(i)},
                                 {"skuName", QStringLiteral("Item %1").arg(i)},
                                 {"batchNo", QStringLiteral("B%1").arg(i)},
                                 {"expiryDate", "2027-03-31"},
                                 {"purchasedQuantity", QString::number(1 + i % 40)},
                                 {"freeQuantity", i % 5 == 0 ? "2" : "0"},
                                 {"MRP", QString::number(40 + i % 500)},
                                 {"purchasedPrice", QString::number(20 + i % 300) + QStringLiteral(".50")},
                                 {"purchaseDiscountPercent", QString::number(i % 12)},
                                 {"purchaseDiscountPercent2", "0"},
                                 {"gst", "12"},
                                 {"hsn", "3004"},
                                 {"pack", "1x10"},
                                 {"sellLoose", true},
                                 {"regBD", "5"},
                                 {"regLD", "4"},
                                 {"preBD", "8"},
                                 {"preLD", "7"}});
    }
    const QJsonObject draft{{"draftID", "PD-1"},     {"draftType", "purchaseCustomSave"},
                            {"supplierID", "S1"},    {"invoiceNo", "INV-1"},
                            {"invoiceDate", "2026-03-05"}, {"line_items", items}};
    return QJsonDocument(draft).toJson(QJsonDocument::Compact);
}

void BM_Draft5000LinesToRowsAndTotals(benchmark::State &state)
{
    // Built once outside the loop, so only reading the reply is timed, not writing it.
    const QByteArray reply = draftReply(5000);
    Invoice invoice(0);
    for (auto _ : state) {
        HttpResponse response;
        response.statusCode = 200;
        response.body = reply;
        // A reply that does not decode becomes a null value and then an empty object, so the round
        // goes on without a draft.
        const QJsonObject record = PurchaseRequest::decode(response).value_or(QJsonValue()).toObject();
        // waitFor blocks until the coroutine ends, and the temporary controller lives to the end
        // of this statement, so it outlasts the work it started.
        QCoro::waitFor(PurchaseDataController(&invoice.provider)
                           .setBackendDataToView(record, PurchaseDataController::kDraftUpload, nullptr));
    }
    // 5,000 draft lines plus one blank row. The invoice is reused by each round, so rows piling up
    // across rounds would fail this check too.
    if (invoice.provider.itemsList().size() != 5001)
        state.SkipWithError("the draft did not load");
    benchmark::DoNotOptimize(invoice.provider.totalAmount());
}
BENCHMARK(BM_Draft5000LinesToRowsAndTotals)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // No cleanup callback is needed, as each invoice is a local that is gone when its benchmark
    // returns.
    return OffscreenBench::run(argc, argv);
}
