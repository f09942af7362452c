/*
 * Drives the real ManageSKU screen inside the fixture's window against a scripted HTTP server and
 * checks what it asks for, shows and opens. A typical test sets how many records a letter's pages
 * hold, opens the screen, lets the event loop run, then compares the server's recorded requests
 * with the card model, the grid and the navigator. Requests, replies and layout happen in the
 * event loop, so results are awaited and not read straight after a click. Some tests skip the
 * screen and check the model, the card lines, the card sizes or the address building directly.
 */
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "sku/models/sku_card_model.h"
#include "sku/views/grid_item_widget.h"
#include "sku/views/manage_sku.h"
#include "sku/views/sku_card_grid.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "widgets/frame/common_structure_view.h"

#include "held_reply_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QtTest>

namespace {

// Compared for exact equality, trailing slash included, both when the server picks a reply and
// when the tests count requests. The query is kept apart from the path.
const QString kPagePath = QStringLiteral("/getProductStartingWith/");

// Letter, page and index all go into the ID, so a test can tell from a shown card which request
// brought it: record("C", 0, 7) has the ID SKU-C-0-7.
QJsonObject record(const QString &letter, int page, int i)
{
    return QJsonObject{{QStringLiteral("skuID"), QStringLiteral("SKU-%1-%2-%3").arg(letter).arg(page).arg(i)},
                       {QStringLiteral("medicine_name"), QStringLiteral("%1 medicine %2.%3").arg(letter).arg(page).arg(i)},
                       {QStringLiteral("marketed_by"), QStringLiteral("Halvestra Labs")},
                       {QStringLiteral("category"), QStringLiteral("Medicine")},
                       {QStringLiteral("salt_composition"), QStringLiteral("Paracetamol (650mg)")},
                       {QStringLiteral("packagingType"), QStringLiteral("Strip")}};
}

// A page of `count` records for the request's letter and page, with its code sent back.
ScriptedReply pageReply(const RecordedRequest &request, int count)
{
    // This is the letter as sent in the query, so records for the "#" button carry "hash" in their
    // IDs and names.
    const QString letter = HeldReplyServer::queryValue(request, QStringLiteral("letter"));
    const int page = HeldReplyServer::queryValue(request, QStringLiteral("page")).toInt();
    QJsonArray data;
    for (int i = 0; i < count; ++i)
        data.append(record(letter, page, i));
    // The code goes back as text, exactly as received. A late reply therefore still carries the
    // code of its own request, not that of the letter selected since.
    const QJsonObject body{{QStringLiteral("code"), HeldReplyServer::queryValue(request, QStringLiteral("code"))},
                           {QStringLiteral("data"), data}};
    return ScriptedReply{200, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

} // namespace

// The SKU list: its requests by letter and page, stale replies, paging in
// the grid, the cards and what they open.
class TestManageSku : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<HeldReplyServer> m_server;
    // How many records a page holds, by letter; -1 holds the reply back.
    QHash<QString, int> m_counts;
    // Equal to the pageSize the screen sends, so a letter without an entry in m_counts answers
    // with full pages and the list goes on.
    int m_defaultCount = 20;
    // Set by open() and null again once the screen is deleted. centreOf() dereferences it
    // unchecked, so it may be called only while an opened screen lives.
    QPointer<ManageSKU> m_screen;

    void startServer()
    {
        // The counts are read when a request arrives, not when the server is built. A test can
        // thus change a letter's count halfway, and the change affects later requests only; a
        // reply already held stays held until release() is called.
        m_server = std::make_unique<HeldReplyServer>([this](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            if (request.path != kPagePath)
                return ScriptedReply{404, "{}"};
            const int count = m_counts.value(HeldReplyServer::queryValue(request, QStringLiteral("letter")), m_defaultCount);
            if (count < 0)
                return std::nullopt;
            return pageReply(request, count);
        });
        // The server has its own address, so the base URL must be set before a screen opens and
        // sends its first request.
        ApiConstants::setBaseUrl(m_server->baseUrl());
    }

    // Returns before the first page has arrived; callers wait for a request or a record count
    // before they look at the contents.
    ManageSKU *open()
    {
        auto *screen = new ManageSKU;
        m_fixture->navigator()->push(screen);
        m_screen = screen;
        return screen;
    }

    // Counts from the creation of the current server or its last clearRequests(), so a test that
    // replaces m_server starts again from zero.
    int pageRequests() const
    {
        int n = 0;
        for (const RecordedRequest &r : m_server->requests())
            n += r.path == kPagePath ? 1 : 0;
        return n;
    }

    QList<RecordedRequest> pageRequestList() const
    {
        QList<RecordedRequest> list;
        for (const RecordedRequest &r : m_server->requests())
            if (r.path == kPagePath)
                list.append(r);
        return list;
    }

    // Walks backwards to the newest page request and gives a default-constructed one if there is
    // none, whose empty fields then fail the caller's comparison. crbegin() and crend() come from
    // separate calls, so requests() must refer to the same container both times.
    RecordedRequest lastPageRequest() const
    {
        for (auto it = m_server->requests().crbegin(); it != m_server->requests().crend(); ++it)
            if (it->path == kPagePath)
                return *it;
        return {};
    }

    // Lets the replies in and the grid lay out its frames.
    void settle(int ms = 150)
    {
        // A fixed wait is needed to check that something does not happen. A QTRY macro returns as
        // soon as its condition holds, so it would pass before an unwanted second request had time
        // to go out.
        QTest::qWait(ms);
        QCoreApplication::processEvents();
    }

    // In viewport coordinates, as the mouse events in these tests are sent to the grid's viewport.
    QPoint centreOf(int row) const
    {
        return m_screen->grid()->cardRect(row).center();
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and, for those with data, before each row, so
    // counts changed by one row do not reach the next.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_counts.clear();
        m_defaultCount = 20;
        startServer();
    }
    void cleanup()
    {
        // The fixture goes first, so the server is still there while the window and its pages are
        // torn down.
        m_fixture.reset();
        m_server.reset();
    }

    void openingAsksForTheFirstPageOfAOnce()
    {
        ManageSKU *screen = open();
        QTRY_COMPARE(pageRequests(), 1);
        settle();
        // Takes the first request, not the newest, so a follow-up page could not be mistaken for
        // the opening one. The code is "0" until a letter is clicked.
        const RecordedRequest first = pageRequestList().first();
        QCOMPARE(first.query, QStringLiteral("letter=A&page=0&pageSize=20&code=0"));
        QCOMPARE(first.method, QByteArray("GET"));
        // Buttons count from "#" at 0, so A is 1 and Z is 26. The tests click letters by these
        // positions.
        QCOMPARE(screen->selectedIndex(), 1);
        QVERIFY(screen->letterButton(1)->styleSheet().contains(QStringLiteral("#b5d99f"), Qt::CaseInsensitive));
        QVERIFY(!screen->letterButton(2)->styleSheet().contains(QStringLiteral("#b5d99f"), Qt::CaseInsensitive));
        QCOMPARE(screen->letterButton(0)->text(), QStringLiteral("#"));
        QCOMPARE(screen->letterButton(26)->text(), QStringLiteral("Z"));
        // Exactly one page has landed: a second full one would make it 40.
        QCOMPARE(screen->cardModel()->recordCount(), 20);
    }

    void theHashButtonSendsHash()
    {
        ManageSKU *screen = open();
        QTRY_COMPARE(pageRequests(), 1);
        QTest::mouseClick(screen->letterButton(0), Qt::LeftButton);
        // The request for A is already recorded, so the wait is for the newest one to carry the
        // new letter. The button's "#" goes out as the word "hash", since a bare "#" in an address
        // begins the fragment and would cut off the rest of the query.
        QTRY_COMPARE(HeldReplyServer::queryValue(lastPageRequest(), QStringLiteral("letter")), QStringLiteral("hash"));
        QCOMPARE(screen->currentLetter(), QStringLiteral("#"));
        QCOMPARE(HeldReplyServer::queryValue(lastPageRequest(), QStringLiteral("page")), QStringLiteral("0"));
        QCOMPARE(HeldReplyServer::queryValue(lastPageRequest(), QStringLiteral("code")), screen->requestCode());
    }

    // The rows pin the limit between 9 and 10 records, half of the 20 asked for: a page of 10 or
    // more means another may follow, a shorter one ends the list.
    void aFullEnoughPageAsksForTheNext_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("another");
        QTest::newRow("20 records") << 20 << true;
        QTest::newRow("10 records") << 10 << true;
        QTest::newRow("19 records") << 19 << true;
        QTest::newRow("9 records end the list") << 9 << false;
        QTest::newRow("1 record ends the list") << 1 << false;
    }
    void aFullEnoughPageAsksForTheNext()
    {
        QFETCH(int, count);
        QFETCH(bool, another);
        // Two cards a row: the whole first page fits the window.
        m_fixture->window()->resize(1200, 800);
        m_counts.insert(QStringLiteral("A"), count);
        ManageSKU *screen = open();
        // At least `count`, not exactly: all pages of A hold `count` records here, so with 20 a
        // second page that is already in makes it 40.
        QTRY_COMPARE(screen->cardModel()->recordCount() >= count, true);
        settle();
        // Scroll to the end: the third card from the end is laid out there.
        screen->grid()->verticalScrollBar()->setValue(screen->grid()->verticalScrollBar()->maximum());
        settle();
        if (another) {
            // Page 1 is as full as page 0 and may in turn have asked for page 2, hence "at least
            // two" and the look at position 1 instead of the last request. The code is still 0
            // because paging keeps the code of the letter.
            QTRY_VERIFY(pageRequests() >= 2);
            const RecordedRequest second = pageRequestList().at(1);
            QCOMPARE(HeldReplyServer::queryValue(second, QStringLiteral("page")), QStringLiteral("1"));
            QCOMPARE(HeldReplyServer::queryValue(second, QStringLiteral("code")), QStringLiteral("0"));
        } else {
            QCOMPARE(pageRequests(), 1);
            QVERIFY(!screen->cardModel()->hasNextPage());
            // Nothing follows the last card.
            QCOMPARE(screen->cardModel()->rowCount(), count);
        }
    }

    // Checks when the next page is asked for. Of 20 cards, row 17 is the third from the end, and
    // laying it out triggers the request; while it is below the viewport, page 0 stays the only
    // one asked for.
    void theNextPageWaitsUntilItsCardIsLaidOut()
    {
        // A low window: the first rows of cards only.
        m_fixture->window()->resize(1200, 520);
        m_counts.insert(QStringLiteral("A"), 20);
        m_counts.insert(QStringLiteral("later"), -1);
        ManageSKU *screen = open();
        QTRY_COMPARE(screen->cardModel()->recordCount(), 20);
        settle();
        SkuCardGrid *grid = screen->grid();
        QVERIFY(!grid->visualRect(screen->cardModel()->index(17)).intersects(grid->viewport()->rect()));
        QCOMPARE(pageRequests(), 1);
        // Page 1 is held back: scrolling on asks for it once only.
        m_counts.insert(QStringLiteral("A"), -1);
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        QTRY_COMPARE(pageRequests(), 2);
        // Moving five pixels off the end and back lays out the trigger card again while page 1 is
        // still awaited. The count must stay at 2, or each small scroll would fetch the same page
        // again.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() - 5);
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        settle();
        QCOMPARE(pageRequests(), 2);
        QCOMPARE(HeldReplyServer::queryValue(lastPageRequest(), QStringLiteral("page")), QStringLiteral("1"));
        // The spinner is the grid's last cell meanwhile.
        QVERIFY(screen->cardModel()->isSpinnerRow(20));
        // Releases whatever is held, here page 1 alone, with 5 records. That is below 10, so the
        // list ends: 20 + 5 gives 25 records and 25 rows, without a spinner row.
        m_server->release([](const RecordedRequest &) { return true; },
                          [](const RecordedRequest &r) { return std::optional<ScriptedReply>(pageReply(r, 5)); });
        QTRY_COMPARE(screen->cardModel()->recordCount(), 25);
        QVERIFY(!screen->cardModel()->hasNextPage());
        QCOMPARE(screen->cardModel()->rowCount(), 25);
    }

    void aReplyOfAReplacedLetterIsDropped_data()
    {
        QTest::addColumn<bool>("oldFirst");
        QTest::newRow("B answers before C") << true;
        QTest::newRow("B answers after C") << false;
    }
    // Clicks B and then C while both replies are held, then releases them in either order. B must
    // be dropped both while C is still awaited and after C is already on show.
    void aReplyOfAReplacedLetterIsDropped()
    {
        QFETCH(bool, oldFirst);
        ManageSKU *screen = open();
        QTRY_COMPARE(screen->cardModel()->recordCount(), 20);
        m_counts.insert(QStringLiteral("B"), -1);
        m_counts.insert(QStringLiteral("C"), -1);
        QTest::mouseClick(screen->letterButton(2), Qt::LeftButton);
        QTest::mouseClick(screen->letterButton(3), Qt::LeftButton);
        // Both requests must have reached the server before either is released, as release() can
        // answer only what is held by then.
        QTRY_COMPARE(m_server->heldCount(), 2);
        const auto letterIs = [](const QString &letter) {
            // The inner lambda takes the letter by value because it is used after letterIs() has
            // returned.
            return [letter](const RecordedRequest &r) {
                return HeldReplyServer::queryValue(r, QStringLiteral("letter")) == letter;
            };
        };
        const auto twenty = [](const RecordedRequest &r) { return std::optional<ScriptedReply>(pageReply(r, 20)); };
        m_server->release(letterIs(oldFirst ? QStringLiteral("B") : QStringLiteral("C")), twenty);
        settle();
        m_server->release(letterIs(oldFirst ? QStringLiteral("C") : QStringLiteral("B")), twenty);
        settle(300);
        // The count alone would also fit A's old page or B's, and only rules out two pages added
        // together as 40. The ID prefix checked below shows that the 20 records are C's.
        QCOMPARE(screen->cardModel()->recordCount(), 20);
        for (const QJsonObject &shown : screen->cardModel()->records())
            QVERIFY2(shown.value(QStringLiteral("skuID")).toString().startsWith(QStringLiteral("SKU-C-")),
                     qPrintable(shown.value(QStringLiteral("skuID")).toString()));
    }

    // A click on the letter already selected is not ignored: each one starts again at page 0 and
    // sends a request.
    void theSelectedLetterReloadsUnderANewCode()
    {
        ManageSKU *screen = open();
        QTRY_COMPARE(screen->cardModel()->recordCount(), 20);
        settle();
        const int before = pageRequests();
        // Starts with the code from opening, so the size check further down fails only if all
        // three clicks draw that same code again.
        QSet<QString> codes{screen->requestCode()};
        // The code is random: a few clicks give at least one new one.
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(screen->letterButton(1), Qt::LeftButton);
            codes.insert(screen->requestCode());
        }
        QTRY_VERIFY(pageRequests() >= before + 3);
        QVERIFY(codes.size() >= 2);
        QCOMPARE(HeldReplyServer::queryValue(lastPageRequest(), QStringLiteral("page")), QStringLiteral("0"));
        QCOMPARE(HeldReplyServer::queryValue(lastPageRequest(), QStringLiteral("letter")), QStringLiteral("A"));
    }

    // After a refresh a late reply for a page of the dropped state must not
    // land as the new first page.
    void onlyTheAwaitedPageIsAdded()
    {
        // The model is used alone, so each step is immediate. It takes a page only if that page
        // was marked as requested and is still awaited.
        SkuCardModel model;
        const auto page = [](int n) {
            QList<QJsonObject> records;
            for (int i = 0; i < n; ++i)
                records.append(record(QStringLiteral("A"), 0, i));
            return records;
        };
        QVERIFY(!model.addPage(0, page(20))); // nothing asked yet
        model.markRequested(0);
        // A refused page leaves the wait for page 0 in place, which is why the next call succeeds.
        QVERIFY(!model.addPage(1, page(20)));
        QVERIFY(model.addPage(0, page(20)));
        // 20 records reach the limit of 10, so key 1 follows and the spinner takes row 20, after
        // the cards in rows 0 to 19.
        QCOMPARE(model.nextPageKey(), std::optional<int>(1));
        QCOMPARE(model.rowCount(), 21); // the spinner cell last
        QVERIFY(model.isSpinnerRow(20));
        model.markRequested(1);
        // Clears the records and the wait for page 1 together, so the late page 1 is refused even
        // though it was once asked for.
        model.reset();
        QVERIFY(!model.addPage(1, page(20)));
        QCOMPARE(model.recordCount(), 0);
        model.markRequested(0);
        // Three records end the list, so no next page is left and the row count equals the record
        // count.
        QVERIFY(model.addPage(0, page(3)));
        QVERIFY(!model.hasNextPage());
        QCOMPARE(model.rowCount(), 3);
        QVERIFY(!model.addPage(0, page(3))); // the same page twice
    }

    void generatedCodesStayInRange()
    {
        ManageSKU screen;
        for (int i = 0; i < 500; ++i) {
            const QString code = screen.generateUniqueCode();
            bool ok = false;
            const int value = code.toInt(&ok);
            QVERIFY(ok);
            QVERIFY(value >= 0 && value <= 99999);
            // Turning the number back into text catches padding: "00042" parses as 42 and passes
            // the range check, but does not equal "42".
            QCOMPARE(QString::number(value), code); // no leading zeros
        }
    }

    // A usable reply is an object with a text code and a list as data. Each row breaks one thing:
    // in the last one the code "0" matches the request and only the data has the wrong type, while
    // the row before sends the number 0 in place of the text.
    void failuresLeaveTheGridAsItWas_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"down"})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        QTest::newRow("a list") << 200 << QByteArray("[]");
        QTest::newRow("code not a text") << 200 << QByteArray(R"({"code":0,"data":[]})");
        QTest::newRow("data not a list") << 200 << QByteArray(R"({"code":"0","data":{}})");
    }
    void failuresLeaveTheGridAsItWas()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Replaces the server from init() with one that gives the same reply to everything. The
        // new address has to be set again before open(), or the screen would ask the server that
        // was just destroyed.
        m_server = std::make_unique<HeldReplyServer>(
            [status, body](const RecordedRequest &) { return std::optional<ScriptedReply>(ScriptedReply{status, body}); });
        ApiConstants::setBaseUrl(m_server->baseUrl());
        ManageSKU *screen = open();
        QTRY_COMPARE(pageRequests(), 1);
        settle(300);
        // The first page's spinner keeps turning and nothing is asked again.
        QCOMPARE(screen->cardModel()->recordCount(), 0);
        QCOMPARE(screen->cardModel()->rowCount(), 1);
        QVERIFY(screen->cardModel()->isSpinnerRow(0));
        QVERIFY(!screen->emptyState()->isVisible());
        QCOMPARE(pageRequests(), 1);
    }

    void anEmptyFirstPageShowsTheEmptyState()
    {
        m_counts.insert(QStringLiteral("A"), 0);
        ManageSKU *screen = open();
        QTRY_VERIFY(screen->emptyState()->isVisible());
        // The labels are compared in the order findChildren() gives them, so the title has to come
        // before the explanation among the empty state's children.
        const QList<QLabel *> labels = screen->emptyState()->findChildren<QLabel *>();
        QStringList texts;
        for (QLabel *label : labels)
            texts << label->text();
        QCOMPARE(texts, QStringList({QStringLiteral("No items found"), QStringLiteral("The list is currently empty.")}));
        // A letter with SKUs shows the grid again.
        QTest::mouseClick(screen->letterButton(2), Qt::LeftButton);
        // B has no entry in m_counts and so gets the default 20 records.
        QTRY_COMPARE(screen->cardModel()->recordCount(), 20);
        QVERIFY(screen->grid()->isVisible());
    }

    void pullingDownFromTheTopReloadsPageZero()
    {
        ManageSKU *screen = open();
        QTRY_COMPARE(screen->cardModel()->recordCount(), 20);
        settle();
        // Forgets the opening request, so the first one recorded afterwards is the reload.
        m_server->clearRequests();
        QWidget *viewport = screen->grid()->viewport();
        const QPoint from(viewport->width() / 2, 20);
        // Ends 20 pixels past the pull distance, so the drag is long enough whatever the constant
        // is. The pointer gets there in two moves with the button down, as a drag would.
        const QPoint to = from + QPoint(0, SkuCardGrid::kPullDistance + 20);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + QPoint(0, 30));
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        QTRY_VERIFY(pageRequests() >= 1);
        const RecordedRequest first = pageRequestList().first();
        // The code is still 0: pulling down reloads under the current code, unlike a click on a
        // letter, which draws a new one.
        QCOMPARE(first.query, QStringLiteral("letter=A&page=0&pageSize=20&code=0"));
        // The drag opened no SKU.
        QCOMPARE(m_fixture->navigator()->currentPage(), static_cast<QWidget *>(screen));
    }

    // Expected lines run in the order name, marketer, category, salt, packaging. Category and
    // packaging have no tooltip, with or without a value, and the tooltip of a missing value is
    // worded differently from its text on the card.
    void cardLines_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<bool>>("missing");
        QTest::addColumn<QStringList>("tips");
        const QJsonObject full = record(QStringLiteral("A"), 0, 1);
        QTest::newRow("every value")
            << full
            << QStringList{full.value(QStringLiteral("medicine_name")).toString(), QStringLiteral("Halvestra Labs"),
                           QStringLiteral("Medicine"), QStringLiteral("Paracetamol (650mg)"), QStringLiteral("Strip")}
            << QList<bool>{false, false, false, false, false}
            << QStringList{full.value(QStringLiteral("medicine_name")).toString(), QStringLiteral("Halvestra Labs"),
                           QString(), QStringLiteral("Paracetamol (650mg)"), QString()};
        QTest::newRow("no keys")
            << QJsonObject()
            << QStringList{QStringLiteral("Product name is missing"), QStringLiteral("marketed by is missing"),
                           QStringLiteral("category is missing"), QStringLiteral("Salt missing"),
                           QStringLiteral("packagingType is missing")}
            << QList<bool>{true, true, true, true, true}
            << QStringList{QStringLiteral("medicine name is missing"), QStringLiteral("Market by is missing"), QString(),
                           QStringLiteral("Salt is missing"), QString()};
        // An empty text and a null count as missing just like an absent key, while the other lines
        // keep their values.
        QJsonObject empty = full;
        empty.insert(QStringLiteral("medicine_name"), QString());
        empty.insert(QStringLiteral("category"), QJsonValue::Null);
        QTest::newRow("empty name, null category")
            << empty
            << QStringList{QStringLiteral("Product name is missing"), QStringLiteral("Halvestra Labs"),
                           QStringLiteral("category is missing"), QStringLiteral("Paracetamol (650mg)"),
                           QStringLiteral("Strip")}
            << QList<bool>{true, false, true, false, false}
            << QStringList{QStringLiteral("medicine name is missing"), QStringLiteral("Halvestra Labs"), QString(),
                           QStringLiteral("Paracetamol (650mg)"), QString()};
    }
    void cardLines()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, missing);
        QFETCH(QStringList, tips);
        const QList<GridItemWidget::Line> lines = GridItemWidget::lines(record);
        // Checked before the loop, since at(i) on a shorter list would stop the whole run instead
        // of failing this row.
        QCOMPARE(lines.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(lines.at(i).text, texts.at(i));
            QCOMPARE(lines.at(i).missing, missing.at(i));
            QCOMPARE(lines.at(i).toolTip, tips.at(i));
        }
        QVERIFY(lines.first().bold);
    }

    // The largest width is the window's divided by how many whole 200s fit in it, at least one:
    // 1399 holds six, so 1399 / 6 is about 233.2, and 150 holds none, so a single column takes all
    // 150.
    void cardSizesFollowTheWindow_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("largest");
        QTest::newRow("1200 wide: six columns") << 1200.0 << 200.0;
        QTest::newRow("1000 wide: five columns") << 1000.0 << 200.0;
        QTest::newRow("1399 wide: six columns") << 1399.0 << 1399.0 / 6;
        QTest::newRow("150 wide: one column") << 150.0 << 150.0;
    }
    void cardSizesFollowTheWindow()
    {
        QFETCH(double, window);
        QFETCH(double, largest);
        QCOMPARE(SkuCardGrid::maxCardWidth(window), largest);
        // The grid gets 70% of the window here, 840 of 1200. The card must not be wider than the
        // largest width, and its height follows from the rounded width so that the aspect ratio
        // holds.
        const QSize card = SkuCardGrid::cardSizeFor(window, int(window * 0.7));
        QVERIFY(card.width() <= largest);
        QCOMPARE(card.height(), int(std::lround(card.width() / SkuCardGrid::kAspectRatio)));
    }

    void aCardOpensTheViewAndItsButtonsTheirScreens()
    {
        QJsonObject bare{{QStringLiteral("skuID"), QStringLiteral("SKU-BARE")}};
        // Starts from an ordinary page of three records and swaps the first for one with nothing
        // but an ID. Three is under the limit of 10, so no second page is asked for and the
        // request count stays at 1 to the end.
        m_server = std::make_unique<HeldReplyServer>([bare](const RecordedRequest &request) {
            ScriptedReply reply = pageReply(request, 3);
            QJsonObject body = QJsonDocument::fromJson(reply.body).object();
            QJsonArray data = body.value(QStringLiteral("data")).toArray();
            data.replace(0, bare);
            body.insert(QStringLiteral("data"), data);
            reply.body = QJsonDocument(body).toJson();
            return std::optional<ScriptedReply>(reply);
        });
        ApiConstants::setBaseUrl(m_server->baseUrl());
        ManageSKU *screen = open();
        QTRY_COMPARE(screen->cardModel()->recordCount(), 3);
        settle();
        Navigator *navigator = m_fixture->navigator();
        QWidget *viewport = screen->grid()->viewport();

        // A card without a name still opens the view with its record.
        QTest::mouseMove(viewport, centreOf(0) - QPoint(40, 0));
        // 40 pixels left of the centre is on the card but on neither button, so the click counts
        // as one on the card itself.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, centreOf(0) - QPoint(40, 0));
        QTRY_COMPARE(Navigator::routeName(navigator->currentPage()), QStringLiteral("ViewSKU"));
        QCOMPARE(Navigator::routeArguments(navigator->currentPage()).value(0).toJsonObject(), bare);
        navigator->pop();
        // The list must be the current page again before the next click is sent to its viewport.
        QTRY_COMPARE(navigator->currentPage(), static_cast<QWidget *>(screen));

        // The statement button with an absent name passes an empty one.
        const QRect card = screen->grid()->cardRect(0);
        QTest::mouseMove(viewport, GridItemWidget::statementButtonRect(card).center());
        QCOMPARE(screen->grid()->cards()->hoverPart(), GridItemWidget::Part::Statement);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, GridItemWidget::statementButtonRect(card).center());
        QTRY_COMPARE(Navigator::routeName(navigator->currentPage()), QStringLiteral("SKUStatementScreen"));
        QCOMPARE(Navigator::routeArguments(navigator->currentPage()),
                 QVariantList({QStringLiteral("SKU-BARE"), QString()}));
        // The list and one screen above it: the click on the button must not also count as a click
        // on the card and open the view.
        QCOMPARE(navigator->depth(), 2);
        navigator->pop();

        const QRect second = screen->grid()->cardRect(1);
        QTest::mouseMove(viewport, GridItemWidget::editButtonRect(second).center());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, GridItemWidget::editButtonRect(second).center());
        QTRY_COMPARE(Navigator::routeName(navigator->currentPage()), QStringLiteral("EditSKU"));
        const QVariantList edit = Navigator::routeArguments(navigator->currentPage());
        // The edit button passes the record with true and an empty list. The link for adding one
        // SKU opens the same route with an empty record and false.
        QCOMPARE(edit.value(0).toJsonObject(), screen->cardModel()->record(1));
        QCOMPARE(edit.value(1).toBool(), true);
        QCOMPARE(edit.value(2).toStringList(), QStringList());
        QCOMPARE(navigator->depth(), 2);
        navigator->pop();

        // Coming back asks for nothing.
        settle(200);
        QCOMPARE(pageRequests(), 1);
        QCOMPARE(screen->cardModel()->recordCount(), 3);
    }

    void theButtonsExistOnlyUnderThePointer()
    {
        m_defaultCount = 3;
        ManageSKU *screen = open();
        QTRY_COMPARE(screen->cardModel()->recordCount(), 3);
        settle();
        QWidget *viewport = screen->grid()->viewport();
        const QRect card = screen->grid()->cardRect(0);
        // The pointer over the second card: a click on the first card's edit place opens its view.
        QTest::mouseMove(viewport, centreOf(1));
        QCOMPARE(screen->grid()->cards()->hoverRow(), 1);
        // partAt() goes by position alone: it answers Edit for the first card's spot although
        // hoverRow() is 1. Which card the pointer is over is kept separately.
        QCOMPARE(screen->grid()->partAt(GridItemWidget::editButtonRect(card).center()), GridItemWidget::Part::Edit);
        // The bottom right corner lies beyond the three cards, so the hover row goes back to -1,
        // meaning none.
        QTest::mouseMove(viewport, QPoint(viewport->width() - 2, viewport->height() - 2));
        QCOMPARE(screen->grid()->cards()->hoverRow(), -1);
    }

    void theOptionsOpenTheFormAndTheUpload()
    {
        m_defaultCount = 3;
        ManageSKU *screen = open();
        QTRY_COMPARE(screen->cardModel()->recordCount(), 3);
        Navigator *navigator = m_fixture->navigator();
        // A static flag shared by all views in the process, so it has to be down before the
        // options are opened here.
        QVERIFY(!CommonStructureView::showOptionWidget);
        // The "+" shows the two links, and a click on one of them is not a click elsewhere.
        QAbstractButton *plus = screen->scaffold()->optionsButton();
        // Nothing of the page lies over it.
        QWidget *window = plus->window();
        // childAt() gives the topmost visible child at a point in window coordinates, so anything
        // covering the button's centre would be found in its place.
        QWidget *top = window->childAt(plus->mapTo(window, plus->rect().center()));
        QVERIFY2(top == plus, top ? qPrintable(top->objectName() + QLatin1Char(' ') + top->metaObject()->className()) : "none");
        QTest::mouseClick(plus, Qt::LeftButton, {}, plus->rect().center());
        QTRY_VERIFY(screen->scaffold()->optionsPopup()->isVisible());
        // A share of the window, as big as its two links need.
        QCOMPARE(screen->scaffold()->optionsPopup()->width(), qRound(window->width() * 0.14));
        QVERIFY(screen->addOneLink()->isVisible());
        QVERIFY(screen->addOneLink()->height() > 10 && screen->addMultipleLink()->height() > 10);
        // click() runs the handlers before it returns, so the new page can be compared at once.
        // The cast is unchecked and needs the link to be a QPushButton.
        static_cast<QPushButton *>(screen->addOneLink())->click();
        QCOMPARE(Navigator::routeName(navigator->currentPage()), QStringLiteral("EditSKU"));
        QCOMPARE(Navigator::routeArguments(navigator->currentPage()),
                 QVariantList({QJsonObject(), false, QStringList()}));
        navigator->pop();
        static_cast<QPushButton *>(screen->addMultipleLink())->click();
        QCOMPARE(Navigator::routeName(navigator->currentPage()), QStringLiteral("SKUUpload"));
        QCOMPARE(Navigator::routeArguments(navigator->currentPage()), QVariantList({false}));
        navigator->pop();
        // The top bar's pick opens the view over the list.
        const QJsonObject picked = record(QStringLiteral("Z"), 0, 0);
        screen->onRecordPicked(picked);
        QCOMPARE(Navigator::routeName(navigator->currentPage()), QStringLiteral("ViewSKU"));
        QCOMPARE(Navigator::routeArguments(navigator->currentPage()).value(0).toJsonObject(), picked);
        QCOMPARE(navigator->depth(), 2);
    }

    void queryValuesArePercentEncoded_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("query");
        QTest::newRow("plain") << QStringLiteral("B") << QStringLiteral("42")
                               << QStringLiteral("letter=B&page=3&pageSize=20&code=42");
        QTest::newRow("hash") << QStringLiteral("#") << QStringLiteral("7")
                              << QStringLiteral("letter=hash&page=3&pageSize=20&code=7");
        // Unencoded, the "&" and "=" would add a second pageSize to the query. They become %26 and
        // %3D; "+" becomes %2B and "%" becomes %25, so "1+2%41" goes out as 1%2B2%2541 and decodes
        // back to the same text.
        QTest::newRow("a key smuggled in") << QStringLiteral("A&pageSize=5000") << QStringLiteral("1+2%41")
                                           << QStringLiteral("letter=A%26pageSize%3D5000&page=3&pageSize=20&code=1%2B2%2541");
    }
    void queryValuesArePercentEncoded()
    {
        QFETCH(QString, letter);
        QFETCH(QString, code);
        QFETCH(QString, query);
        // Only builds an address, nothing is sent. The base ends with a slash and the path starts
        // with one, yet the result must have a single slash between them. init() sets the base URL
        // anew for the next row.
        ApiConstants::setBaseUrl(QStringLiteral("http://127.0.0.1:9/"));
        QCOMPARE(ManageSKU::pageAddress(letter, 3, code),
                 QStringLiteral("http://127.0.0.1:9/getProductStartingWith/?") + query);
    }
};

// Supplies main() and runs the private slots as tests. The class has Q_OBJECT in a .cpp, so its
// moc file must be included after it, under a name that follows this source's name.
QTEST_MAIN(TestManageSku)
#include "test_manage_sku.moc"
