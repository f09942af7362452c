// What a user feels on the inventory home of a store of 100,000 batches: a card's
// summary read from its reply (decoded and turned into sorted rows), and a whole
// load of the four summaries from a scripted server in its own thread while the
// home is on screen, with the longest time the UI thread went without turning its
// event loop.
#include "core/network/api_constants.h"
#include "core/network/json_body.h"
#include "inventory/controllers/inventory_home_controller.h"
#include "inventory/home/models/inventory_home_model.h"
#include "inventory/home/views/inventory_home_view.h"
#include "root/app_states.h"
#include "core/state/shared_states.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include "offscreen_bench_main.h"

namespace {

// Sets both the size of the generated data and the count that the benchmarks check their rows
// against, so a change here keeps the two in step.
constexpr int kBatches = 100000;

// Each field depends on i alone, so two runs measure the same data. Batch 1, for example, is
// INV-0000001 with an mrp of 20.75 and an expiry of 2025-02-07, 37 days after the first of
// January.
QJsonObject batch(int i)
{
    // Steps of 37 days wrapped at 1800 leave the batches out of expiry order, so a sort by date
    // has real work: batch 48 lands on day 1776, and batch 49 wraps round to day 13.
    const QDate expiry = QDate(2025, 1, 1).addDays((i * 37) % 1800);
    const double mrp = 20 + (i % 500) * 0.75;
    return QJsonObject{{"inventoryID", QStringLiteral("INV-%1").arg(i, 7, 10, QLatin1Char('0'))},
                       {"storeID", "STR-0001"},
                       {"skuID", QStringLiteral("SKU-%1").arg(i % 20000, 6, 10, QLatin1Char('0'))},
                       {"skuName", QStringLiteral("Item %1 500 10 Tablets").arg(i % 20000)},
                       {"hsn", "30049099"},
                       {"pack", "10 Tablets"},
                       {"gst", 12},
                       {"sellLoose", i % 3 == 0},
                       {"batchNo", QStringLiteral("B%1").arg(i)},
                       {"expDate", expiry.toString(Qt::ISODate)},
                       {"purchaseDate", "2024-06-10"},
                       {"mrp", mrp},
                       {"pRate", mrp * 0.6},
                       {"effectivePurchasePrice", mrp * 0.66},
                       {"quantity", 1 + i % 40},
                       {"tablets", i % 10},
                       {"regBD", 5},
                       {"regLD", 5},
                       {"preBD", 8},
                       {"preLD", 8},
                       {"Reg_Bulk_S_Price", mrp * 0.95},
                       {"Reg_Loose_S_Price", mrp * 0.095},
                       {"Pre_Bulk_S_Price", mrp * 0.92},
                       {"Pre_Loose_S_Price", mrp * 0.092},
                       {"inventoryStatus", 1},
                       {"aux", i % 20 == 0 ? 1 : 0},
                       {"supplierID", QStringLiteral("SUP-%1").arg(i % 40)},
                       {"supplierName", QStringLiteral("Supplier %1").arg(i % 40)}};
}

// The reply bodies are encoded ahead of time, so the server thread has just bytes to send and no
// JSON to build while a load is measured.
struct Store {
    QJsonArray all;
    QByteArray total;
    QByteArray expired;
    QByteArray slow;
    QByteArray months;
};

// The total sits under a key that differs from card to card, while the batches go under
// inventory_details in each reply. The total is a fixed figure, not a sum over the details.
QByteArray valueReply(const char *key, const QJsonArray &details)
{
    return QJsonDocument(QJsonObject{{key, 123456.75}, {"inventory_details", details}}).toJson(QJsonDocument::Compact);
}

// Built on the first call and shared from then on. The callers reach it before their timed loops,
// so generating and encoding the batches is not counted in a result.
const Store &store()
{
    static const Store s = [] {
        Store out;
        QJsonArray expired;
        QJsonArray slow;
        // Batches are dealt round nine months by i % 9, about 11,111 to each. BM_HomeLoad expects
        // eight entries in inventoryExpiryList after a load, so a change to this count needs that
        // check looked at too.
        QList<QJsonArray> months(9);
        for (int i = 0; i < kBatches; ++i) {
            const QJsonObject b = batch(i);
            out.all.append(b);
            // The lists overlap and are picked by index, not by date: 10,000 batches count as
            // expired and 33,334 as slow moving, on top of their place in the full list and in a
            // month. One load therefore carries 243,334 batches over the four replies.
            if (i % 10 == 0)
                expired.append(b);
            if (i % 3 == 0)
                slow.append(b);
            months[i % 9].append(b);
        }
        out.total = valueReply("inventory_value", out.all);
        out.expired = valueReply("expired_inventory_value", expired);
        out.slow = valueReply("slow_moving_inventory_value", slow);
        QJsonObject result;
        // The months are keyed "0" to "8" as strings. Their totals are made-up figures that grow
        // with m, 0 for the first and 8004 for the last, and do not add up the batches inside.
        for (int m = 0; m < 9; ++m)
            result.insert(QString::number(m), QJsonObject{{"month", QStringLiteral("Month %1").arg(m)},
                                                          {"inventoryDetails", months.at(m)},
                                                          {"total_value", 1000.5 * m},
                                                          {"total_skus", 100 * m},
                                                          {"total_tablets", 0}});
        out.months = QJsonDocument(QJsonObject{{"result", result}}).toJson(QJsonDocument::Compact);
        return out;
    }();
    return s;
}

// Answers each path with its reply, on its own thread, one connection at a time per request.
class ScriptedReplies : public QTcpServer {
public:
    explicit ScriptedReplies(QHash<QString, QByteArray> replies) : m_replies(std::move(replies)) {}

protected:
    // Takes the raw handle itself instead of queuing a pending connection, so each socket wires up
    // its own answer. It runs on the thread the server lives in, which lets the new socket be a
    // child of the server.
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        // The headers may arrive in several pieces, so they are gathered in a buffer that belongs
        // to this connection. The lambda's shared pointer keeps it alive for as long as the
        // socket's connection to that lambda exists.
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            // A blank line ends the request headers. Until it has come the handler returns and
            // waits for the next readyRead.
            if (!request->contains("\r\n\r\n"))
                return;
            const QByteArray line = request->left(request->indexOf("\r\n"));
            // The second word of the request line is the target, and the query is cut off before
            // the lookup: "GET /getExpiredInventory/?a=1 HTTP/1.1" gives "/getExpiredInventory/".
            // A line without a second word gives an empty path instead of an index error.
            const QString path = QString::fromLatin1(line.split(' ').value(1)).section(QLatin1Char('?'), 0, 0);
            // A path with no scripted reply still gets a 200 with an empty object, so other
            // requests made by the app get an answer too.
            const QByteArray body = m_replies.value(path, "{}");
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n");
            socket->write(body);
            // Closing this way first sends what is still waiting to be written, so a body of many
            // megabytes leaves in full.
            socket->disconnectFromHost();
        });
        // The signal comes from the socket itself, so deletion is put off until control is back in
        // the event loop.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    // Filled in the constructor and just read afterwards, so the server thread needs no lock for
    // it.
    QHash<QString, QByteArray> m_replies;
};

struct ServerThread {
    QThread thread;
    ScriptedReplies *server = nullptr;
    quint16 port = 0;

    ServerThread()
    {
        // Forces the replies to be built before the server starts to listen.
        const Store &s = store();
        server = new ScriptedReplies({{"/getTotalInventoryDetails/", s.total},
                                      {"/getExpiredInventory/", s.expired},
                                      {"/getSlowMovingInventory/", s.slow},
                                      {"/getInventoryByExpiry/", s.months}});
        // Port 0 lets the system choose a free one, so the real number can be read only after
        // listen. It is copied into a plain field while the server still belongs to this thread,
        // and the fixture reads that field rather than the server.
        server->listen(QHostAddress::LocalHost, 0);
        port = server->serverPort();
        // An object can be pushed to another thread only from the one it lives in, and only
        // without a parent. The move comes before start, so connections are handled on the new
        // thread from the outset.
        server->moveToThread(&thread);
        // Deletes the server, and the sockets that are its children, as the thread finishes, on
        // the thread they belong to.
        QObject::connect(&thread, &QThread::finished, server, &QObject::deleteLater);
        thread.start();
    }
    // Destroying a QThread that is still running aborts the program, so the loop is told to quit
    // and the destructor waits for the thread to end.
    ~ServerThread()
    {
        thread.quit();
        thread.wait();
    }
};

// A card's summary from its reply: decoded, then every batch a sorted row.
void BM_ParseSummary(benchmark::State &state)
{
    const QByteArray reply = store().total;
    for (auto _ : state) {
        // A reply that fails to decode turns into an empty object here, which then shows up as a
        // wrong row count and marks the run as failed.
        const QJsonObject decoded = decodeJsonValue(reply).value_or(QJsonValue()).toObject();
        const InventoryHome::InventoryExpiry entry = InventoryHome::InventoryExpiry::fromSummary(
            InventoryHome::cardSummary("all", "0", decoded.value("inventory_details").toArray()));
        benchmark::DoNotOptimize(entry.inventoryList.constData());
        if (entry.inventoryList.size() != kBatches)
            state.SkipWithError("rows lost");
    }
    // Makes the report give batches per second next to the time of one pass.
    state.SetItemsProcessed(state.iterations() * kBatches);
}
BENCHMARK(BM_ParseSummary)->Unit(benchmark::kMillisecond);

// The two halves: the reply's text decoded as the app decodes a reply, and its decoded
// batches turned into rows.
void BM_DecodeSummary(benchmark::State &state)
{
    const QByteArray reply = store().total;
    for (auto _ : state) {
        const QJsonObject decoded = decodeJsonValue(reply).value_or(QJsonValue()).toObject();
        benchmark::DoNotOptimize(decoded.size());
        if (decoded.value("inventory_details").toArray().size() != kBatches)
            state.SkipWithError("rows lost");
    }
}
BENCHMARK(BM_DecodeSummary)->Unit(benchmark::kMillisecond);

// The same text through QJsonDocument alone, on one thread: the floor the decoding is measured against.
void BM_DecodeSummaryOneThread(benchmark::State &state)
{
    const QByteArray reply = store().total;
    for (auto _ : state) {
        // Reads the same bytes as BM_DecodeSummary, so the two times can be set side by side to
        // see what decodeJsonValue gains or costs.
        const QJsonObject decoded = QJsonDocument::fromJson(reply).object();
        benchmark::DoNotOptimize(decoded.size());
    }
}
BENCHMARK(BM_DecodeSummaryOneThread)->Unit(benchmark::kMillisecond);

void BM_RowsOfSummary(benchmark::State &state)
{
    // Decoded once before the loop, so the time is that of rowsOf plus freeing the rows, which go
    // out of scope inside each iteration.
    const QJsonArray details = QJsonDocument::fromJson(store().total).object().value("inventory_details").toArray();
    for (auto _ : state) {
        const QList<InventoryHome::InventoryModel> rows = InventoryHome::rowsOf(details);
        benchmark::DoNotOptimize(rows.constData());
    }
}
BENCHMARK(BM_RowsOfSummary)->Unit(benchmark::kMillisecond);

// Members are destroyed in reverse order: the window and the view inside it go first, then the
// server thread, then the states. Keep the states declared first so that they outlive the widgets.
struct HomeFixture {
    AppStates states;
    ServerThread server;
    std::unique_ptr<QWidget> window;
    InventoryHome::InventoryHomeView *view = nullptr;

    HomeFixture()
    {
        // The server member is built before this body runs, so the port is known. The base URL is
        // set before the view exists, so a request the view makes goes to the scripted server.
        ApiConstants::setBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port));
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        view = new InventoryHome::InventoryHomeView(window.get());
        view->resize(window->size());
        window->show();
    }
};

// Returned by reference so that BM_HomeLoad can fill it and the callback given in main can empty
// it. The home then stays up between calls of the benchmark without being left to static
// destruction, after the application object.
std::unique_ptr<HomeFixture> &homeFixture()
{
    static std::unique_ptr<HomeFixture> fixture;
    return fixture;
}

// A whole load with the home on screen. Two counters: the longest single event the UI
// thread handled (the longest it was blocked), and the longest a timer turning every
// millisecond waited, which also counts the turns the event loop gave to a run of other
// queued work before it came to timers.
void BM_HomeLoad(benchmark::State &state)
{
    if (!homeFixture())
        homeFixture() = std::make_unique<HomeFixture>();
    HomeFixture &f = *homeFixture();
    auto *ctrl = SharedStates::get<InventoryHomeController>();
    double longest = 0;
    double longestEvent = 0;
    for (auto _ : state) {
        OffscreenBench::timedApp()->resetLongestEvent();
        QEventLoop loop;
        QElapsedTimer clock;
        qint64 last = 0;
        double gap = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        // Measures the time between two ticks. An idle thread gives about 1 ms; if some work holds
        // it from 11 ms to 61 ms, the next tick records a gap of about 50. The timer is declared
        // after the variables the lambda refers to, so it is destroyed before them.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            gap = std::max(gap, double(now - last) / 1e6);
            last = now;
        });
        // Connected before the refresh, so a load that ends quickly cannot be missed and leave the
        // loop waiting for the timeout.
        const auto done = QObject::connect(ctrl, &InventoryHomeController::loadFinished, &loop, &QEventLoop::quit);
        // The clock starts before the refresh while last is still 0, so work done inside that call
        // counts towards the first gap.
        clock.start();
        tick.start();
        f.view->refreshInventoryData();
        // Gives up after two minutes if loadFinished never comes. The checks below then see
        // incomplete data and mark the run as failed.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        // The notifications after the last reply, drawn.
        QCoreApplication::processEvents();
        // No tick may have fired since the loop ended, so the stretch up to now, with the drawing
        // above, is added by hand.
        gap = std::max(gap, double(clock.nsecsElapsed() - last) / 1e6);
        QObject::disconnect(done);
        tick.stop();
        longest = std::max(longest, gap);
        // Label and counter change together, so the label names the event that set the reported
        // maximum.
        if (OffscreenBench::timedApp()->longestEventMs() > longestEvent) {
            longestEvent = OffscreenBench::timedApp()->longestEventMs();
            state.SetLabel(OffscreenBench::timedApp()->longestEventWhat().toStdString());
        }
        // The model must hold four cards, the first of them with the full list, and eight expiry
        // entries. Otherwise the time would describe a partial load.
        if (ctrl->inventoryHomeModel.inventoryData.size() != 4
            || ctrl->inventoryHomeModel.inventoryData.at(0).inventoryList.size() != kBatches
            || ctrl->inventoryHomeModel.inventoryExpiryList.size() != 8)
            state.SkipWithError("the load did not finish with every batch");
    }
    state.counters["longest_ui_gap_ms"] = longest;
    state.counters["longest_event_ms"] = longestEvent;
}
// Three loads are run whatever they take, instead of the library choosing a count from the running
// time.
BENCHMARK(BM_HomeLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // The callback drops the home's window and server thread. It does nothing if the run was
    // filtered to other benchmarks and the fixture was never built.
    return OffscreenBench::run(argc, argv, [] { homeFixture().reset(); });
}
