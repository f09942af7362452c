// The supplier invoice import as a clerk feels it: a file of 100,000 lines (.xlsx written
// as bench_rows writes its workbook, numbers as numbers and texts as shared strings, and
// .csv) from the picked file to its rows and totals in the invoice: read, checked and
// converted, the names mapped by the stand-in, loaded. The stand-in runs in this process
// on a thread of its own (over the demo seed and 50,000 generated SKUs), so the UI
// thread's longest event is the app's alone.
#include "core/network/api_constants.h"
#include "core/session/session_context.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "root/app_states.h"

#include "database.h"
#include "generated_catalogue.h"
#include "handlers.h"
#include "seed_loader.h"
#include "server.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <future>
#include <memory>
#include <xlsxwriter.h>
#include "offscreen_bench_main.h"

namespace {

constexpr int kRows = 100000;
constexpr int kSkus = 50000;

// HSN, item, pack, batch, expiry, quantity, free, MRP, rate, discount %, SGST %, CGST %: the
// seeded supplier's personal format. Two lines in three name a catalogue SKU.
QStringList line(int i)
{
    const bool known = i % 3 != 2;
    return {QStringLiteral("30049099"),
            known ? GeneratedCatalogue::name(i % kSkus).toUpper() : QStringLiteral("SUPPLIER ITEM %1").arg(i),
            QStringLiteral("10 Tablets"),
            QStringLiteral("B%1").arg(i, 6, 10, QLatin1Char('0')),
            i % 7 ? QStringLiteral("%1/28").arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                  : QStringLiteral("%1/%2/29").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(1 + i % 12, 2, 10, QLatin1Char('0')),
            QString::number(1 + i % 40),
            QString::number(i % 4 ? 0 : 1),
            QString::number(50 + i % 400),
            QString::number(30 + i % 20),
            QString::number(i % 5 ? 0 : 5),
            QStringLiteral("2.5"),
            QStringLiteral("2.5")};
}

bool writeWorkbook(const QString &path)
{
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Invoice");
    // One heading is enough to occupy the first row; the lines start in the second, where
    // personalFormat says they do.
    worksheet_write_string(sheet, 0, 0, "HSN", nullptr);
    for (int i = 0; i < kRows; ++i) {
        const QStringList cells = line(i);
        for (int c = 0; c < cells.size(); ++c) {
            bool number = false;
            const double value = cells[c].toDouble(&number);
            // Texts that parse as a number are stored as numbers, except in the first column,
            // where the HSN code has to stay text. Values such as "B000001" or "02/28" do not
            // parse and stay text too.
            if (number && c != 0)
                worksheet_write_number(sheet, lxw_row_t(i + 1), lxw_col_t(c), value, nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(i + 1), lxw_col_t(c), cells[c].toUtf8().constData(), nullptr);
        }
    }
    // The file is put together here and the workbook is freed, so a failure to write shows up in
    // this result.
    return workbook_close(book) == LXW_NO_ERROR;
}

bool writeCsv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A full heading line, so the data starts on the second line as in the workbook. The cells are
    // joined without quoting, so none of them may contain a comma.
    file.write("HSN,Item,Pack,Batch,Expiry,Qty,Free,MRP,Rate,Disc %,SGST %,CGST %\r\n");
    for (int i = 0; i < kRows; ++i)
        file.write(line(i).join(QLatin1Char(',')).toUtf8() + "\r\n");
    return file.error() == QFile::NoError;
}

// The stand-in on its own thread: the database, seed, catalogue and server are made there.
struct StandIn {
    QTemporaryDir dir;
    QThread *thread = nullptr;
    quint16 port = 0;
};

StandIn &standIn()
{
    // Made on the first call and kept for the rest of the process, so both import benchmarks share
    // one seeded server and one sign-in.
    static StandIn *made = nullptr;
    if (made)
        return *made;
    made = new StandIn;
    std::promise<quint16> listening;
    const QString dbPath = made->dir.filePath(QStringLiteral("bench.sqlite"));
    // The database and the server are locals of this function, so they live on the new thread for
    // as long as it runs.
    made->thread = QThread::create([dbPath, &listening] {
        Database db;
        db.open(dbPath);
        SeedLoader::loadIfEmpty(db, QStringLiteral(BRIVANA_SEED_DIR));
        // One transaction around the 50,000 puts, so they are committed together instead of one at
        // a time.
        db.transaction([&] {
            for (int i = 0; i < kSkus; ++i) {
                StoredDocument sku;
                sku.id = GeneratedCatalogue::skuID(i);
                const QString name = GeneratedCatalogue::name(i);
                sku.doc = QJsonObject{{"skuID", sku.id},
                                      {"skuName", name},
                                      {"medicine_name", name},
                                      {"salt_composition", GeneratedCatalogue::salt(i)},
                                      {"pack", "10 Tablets"},
                                      {"category", "Medicine"},
                                      {"type", QJsonArray{"Schedule H"}},
                                      {"gst", 5},
                                      {"hsn", "30049099"},
                                      {"sellLoose", true},
                                      {"barcode", QStringLiteral("77%1").arg(i, 11, 10, QLatin1Char('0'))}};
                db.put(Kind::Skus, sku);
            }
        });
        BackendServer server(db);
        registerAllHandlers(server);
        // Sent after the seed, the catalogue and the handlers are in place, so whoever waits for
        // the port finds a server that is ready to answer.
        listening.set_value(server.listen(QHostAddress::LocalHost, 0));
        // Never told to quit, which keeps the server answering and the database open.
        QEventLoop().exec();
    });
    made->thread->start();
    // Holds this thread until the port has arrived, so the sign-in below cannot run ahead of the
    // server.
    made->port = listening.get_future().get();

    // Signed in as the demo owner, as the app would be.
    QNetworkAccessManager network;
    // Keeps a proxy set on the machine from taking requests meant for the loopback address.
    network.setProxy(QNetworkProxy::NoProxy);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(made->port);
    QNetworkRequest request(QUrl(base + QStringLiteral("loginUserBrivanaWebVersion/")));
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    // The body is form-encoded, where a bare plus would be read as a space, so the special
    // characters are percent-encoded.
    QNetworkReply *reply = network.post(request, "phoneNumber=%2B919876543210&password=demo%40123");
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray cookie = QJsonDocument::fromJson(reply->readAll()).object().value("cookie").toString().toUtf8();
    reply->deleteLater();
    // A refused sign-in, a network error and a reply that is not JSON all end up as an empty
    // cookie, so this one test covers them.
    if (cookie.isEmpty())
        qFatal("the stand-in refused the sign-in");
    // The address, store and headers are global to the app and must be set before an import sends
    // its first request, which is why importFile calls standIn() before anything else.
    ApiConstants::setBaseUrl(base);
    SessionContext::currentStoreID = QStringLiteral("STR-0001");
    ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), QString::fromUtf8(cookie));
    ApiConstants::prodDBHeaders().insert(QStringLiteral("storeID"), QStringLiteral("STR-0001"));
    return *made;
}

struct Files {
    QTemporaryDir dir;
    QString xlsx, csv;
};

// Both files are written on the first call. The benchmarks call this while passing the path to
// importFile, before its loop, so writing is not part of the time.
Files &files()
{
    static Files *made = nullptr;
    if (!made) {
        made = new Files;
        made->xlsx = made->dir.filePath(QStringLiteral("invoice.xlsx"));
        made->csv = made->dir.filePath(QStringLiteral("invoice.csv"));
        if (!writeWorkbook(made->xlsx) || !writeCsv(made->csv))
            qFatal("cannot write the invoice files");
    }
    return *made;
}

// The letters follow the order of the cells in line(): A is the HSN code, B the item, and so on to
// L for CGST. Moving a cell there means changing its letter here. Row 2 skips the heading.
QJsonObject personalFormat()
{
    return QJsonObject{{"rowStartIndex", "2"}, {"skuNameIndex", "B"}, {"packIndex", "C"},  {"batchIndex", "D"},
                       {"expiryIndex", "E"},   {"quantityIndex", "F"}, {"freeIndex", "G"}, {"MRPIndex", "H"},
                       {"purchaseRateIndex", "I"}, {"disc1Index", "J"}, {"disc2Index", ""}, {"SGSTIndex", "K"},
                       {"CGSTIndex", "L"},     {"IGSTIndex", ""},      {"HSNIndex", "A"},  {"supplierID", "SUP-0001"},
                       {"disc1AmountIndex", ""}};
}

void importFile(benchmark::State &state, const QString &path)
{
    standIn();
    AppStates states;
    double longest = 0;
    QByteArray longestWhat;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        // Each import gets a new page and a new set of providers, so no rows are left over from
        // the one before. The providers are children of the page and go with it.
        auto page = std::make_unique<QWidget>();
        page->resize(1366, 768);
        page->show();
        auto *bundle = new PurchaseInvoiceMultiProvider(page.get());
        bundle->wire();
        PurchaseInvoiceProvider *invoice = bundle->invoice();
        SupplierSearchModel supplier;
        supplier.supplierID = QStringLiteral("SUP-0001");
        supplier.gstin = QStringLiteral("29WDTFP9974H1ZB");
        invoice->setSelectedSupplier(supplier);
        invoice->setExcelLocalFormat(personalFormat());
        invoice->setOwnFormatSelected(true);
        invoice->setExcelFile(path);
        invoice->setFileName(QStringLiteral("invoice"));
        // Handles what showing and setting up the page has posted, before the longest event is
        // reset, so that setup is not blamed on the import.
        QCoreApplication::processEvents();
        OffscreenBench::timedApp()->resetLongestEvent();
        state.ResumeTiming();

        // From the picked file (Process File) to its rows and totals in the invoice: the
        // import awaits the loader, so its rows are in when it ends.
        invoice->setIsFileLoading(true);
        // The event loop keeps turning while the import awaits, so events on this thread are
        // handled, and can be timed, during the import.
        QCoro::waitFor(invoice->processFile(page.get()));
        state.PauseTiming();
        // Read before the page is torn down, so that closing it cannot count as the import's
        // longest event.
        if (OffscreenBench::timedApp()->longestEventMs() > longest) {
            longest = OffscreenBench::timedApp()->longestEventMs();
            longestWhat = OffscreenBench::timedApp()->longestEventWhat();
        }
        const QList<PurchaseInvoiceRowData> &rows = invoice->itemsList();
        ok = ok && rows.size() == kRows + 1 && rows.at(0).skuID == GeneratedCatalogue::skuID(0)
            && rows.at(2).skuID.isEmpty() && invoice->totalAmount() > Money();
        // The invoice and the rows referred to above are destroyed here, so the checks have to
        // come first.
        page.reset();
        QCoreApplication::processEvents();
        // The next iteration begins by pausing the clock, so it has to be running again by then.
        state.ResumeTiming();
    }
    state.counters["longest_ui_event_ms"] = longest;
    std::fprintf(stderr, "longest UI-thread event: %.1f ms (%s)\n", longest, longestWhat.constData());
    if (!ok)
        state.SkipWithError("the invoice does not hold every line, mapped as the catalogue has it");
}

void BM_PurchaseImportXlsx(benchmark::State &state)
{
    importFile(state, files().xlsx);
}
BENCHMARK(BM_PurchaseImportXlsx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PurchaseImportCsv(benchmark::State &state)
{
    importFile(state, files().csv);
}
BENCHMARK(BM_PurchaseImportCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return OffscreenBench::run(argc, argv);
}
