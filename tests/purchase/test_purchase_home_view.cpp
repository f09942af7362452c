// The purchase home offscreen: its cards by width and height, what each card shows, its
// loads and their failures, and every action opened by name and by keys.
#include "core/navigation/navigator.h"
#include "core/navigation/views_transition_controller.h"
#include "core/network/api_constants.h"
#include "core/session/store_details.h"
#include "core/state/shared_states.h"
#include "purchase/controllers/purchase_home_controller.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/views/purchase_home_view.h"
#include "purchase/views/purchase_overview_card.h"
#include "support/app_fixture.h"
#include "support/flash_text.h"
#include "support/purchase_stand_in.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/menus/options_menu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMovie>
#include <QScrollArea>
#include <QSet>
#include <QtTest>
#include <memory>

namespace {

// These paths key the scripted replies, the holds and the request counts, one for each card of the
// home.
const QString kList = QStringLiteral("/get_purchase_list/");
const QString kRecent = QStringLiteral("/getRecentPurchases/");
const QString kTop = QStringLiteral("/getTopSuppliers/");
const QString kOutstanding = QStringLiteral("/get_outstanding_suppliers_list/");

// QJsonDocument takes an array or an object, so the value has to be sorted into one of the two. A
// value that is neither would be sent as an empty object.
QByteArray json(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// The amounts rise with the position: 100.5, 201, 301.5. A list sorted by amount from the largest
// down would therefore come out reversed and be noticed. The key is a parameter because the two
// supplier cards read different fields.
QJsonArray suppliers(const QStringList &names, const char *key)
{
    QJsonArray rows;
    for (int i = 0; i < names.size(); ++i)
        rows.append(QJsonObject{{"supplierName", names.at(i)}, {QLatin1String(key), (i + 1) * 100.5}});
    return rows;
}

// Reads what the card shows, in its order, without the figures in the second column.
QStringList firstCells(const PurchaseOverviewCard *card)
{
    QStringList out;
    for (const auto &row : card->shownRows())
        out << row.first;
    return out;
}

// Reads the names from the model's records and not from a card, so stored order and shown order
// can be compared separately.
QStringList names(const QList<QJsonObject> &rows)
{
    QStringList out;
    for (const QJsonObject &row : rows)
        out << row.value("supplierName").toString();
    return out;
}

} // namespace

// A scripted server answers the four loads, the home is pushed onto the fixture's navigator, and
// the tests read both the cards and the session's model. That model outlives a single home, which
// is why a second visit can show rows of the first.
class TestPurchaseHomeView : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Answers for the home in all tests but the one that starts a real backend. A test can hold
    // back a reply and release it later to look at the state in between.
    std::unique_ptr<ScriptedServer> m_server;

    // The session's shared model, the same object for each home opened in a test.
    PurchaseViewModel &model() { return PurchaseViewModel::session(); }

    // Returns right after the push, with the loads possibly still open. Tests that look at loading
    // states use it directly; the others go through openLoadedHome().
    PurchaseHomeView *openHome()
    {
        auto *view = new PurchaseHomeView;
        m_fixture->navigator()->push(view);
        return view;
    }
    // Opens the home and waits until its loads have answered.
    PurchaseHomeView *openLoadedHome(int requests = 4)
    {
        // Counting from here and not from 0 lets a test call this again after an earlier visit.
        const int before = int(m_server->requests().size());
        PurchaseHomeView *view = openHome();
        // Four lists are loaded by default; a role without the outstanding card passes 3, as
        // waiting for a fourth request would time out. Callers check for the null returned on a
        // timeout.
        if (!QTest::qWaitFor([&] { return m_server->requests().size() >= before + requests; }))
            return nullptr;
        // A request that has reached the server says nothing about its reply, so this pause lets
        // the replies be read and stored.
        QTest::qWait(50);
        return view;
    }
    // Finds a card by its exact title. The null for a title not on the page is itself used as a
    // check when a role hides a card.
    static PurchaseOverviewCard *card(PurchaseHomeView *view, const QString &title)
    {
        for (PurchaseOverviewCard *c : view->cards())
            if (c->title() == title)
                return c;
        return nullptr;
    }
    // Tab from wherever the keys are until the target has them; the controls passed on the way.
    static bool tabTo(QWidget *target, QSet<QWidget *> *passed = nullptr)
    {
        // The limit of 60 steps ends the walk when the target is not in the tab order, since Tab
        // goes round in a circle and would otherwise not stop.
        for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i) {
            QWidget *from = QApplication::focusWidget();
            // Without a focused widget there is nothing to send the key to, so the walk fails here
            // instead of passing a null pointer to keyClick().
            if (!from)
                return false;
            QTest::keyClick(from, Qt::Key_Tab);
            if (passed)
                passed->insert(QApplication::focusWidget());
        }
        return QApplication::focusWidget() == target;
    }
    // Replaces the reply for one path. Tests call it again after init() to change a single list
    // and keep the other three.
    void reply(const QString &path, const QJsonValue &body, int status = 200)
    {
        m_server->setReply(path, ScriptedReply{status, json(body), "application/json"});
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        // A page under the home, so leaving it takes it off the stack.
        m_fixture->pushPage();
        m_server = std::make_unique<ScriptedServer>();
        // Has to happen before a home is opened, because the home sends its loads as it comes up.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // Grants the fourth card. The test for a role without it sets the same entry to 0 before
        // opening the home.
        StoreDetails::uiComponentRoleControl.insert("outstanding_supplier_view", 1);
        // The draft IDs mix a text, an empty text and a number, so reading them has to drop the
        // empty one and turn 7 into "7".
        reply(kList, QJsonObject{{"purchase_list", QJsonArray{QJsonObject{{"medicine_name", "Parsanvo 500"},
                                                                          {"buyingQuantity", 3}}}},
                                 {"draft_sku_ids", QJsonArray{"SKU-1", "", 7}}});
        // The quantity is sent as text here, while another test sends numbers for the same field.
        reply(kRecent, QJsonArray{QJsonObject{{"skuName", "Parlumo 500"}, {"quantity", "12"}}});
        reply(kTop, suppliers({"Zorvik", "Medorra"}, "purchaseValue"));
        // Deliberately not in alphabetical order, so the sorted copy in the model differs from the
        // order the card has to keep.
        reply(kOutstanding, suppliers({"Quenvi", "Anvira", "Jivara"}, "totalOutstandingValue"));
    }
    void cleanup()
    {
        // The fixture goes before the server, so the pages are taken down while the address they
        // were given is still served.
        m_fixture.reset();
        m_server.reset();
        // The flag is static and would carry an open options box into the next test if this one
        // stopped halfway.
        CommonStructureView::setShowOptionWidget(false);
    }

    // The screen switch's "Purchase" opens the home, whose cards read the stand-in's
    // replies from the seeded purchases.
    void theSwitchOpensTheHomeOverTheStandIn()
    {
        BackendProcess backend;
        QVERIFY2(startSignedIn(backend), backend.output().constData());
        ViewsTransitionController::switchScreen(QStringLiteral("Purchase"), m_fixture->navigator()->currentPage());
        // The cast gives null for a page of another type, so the check below also proves which
        // screen the switch opened.
        auto *view = qobject_cast<PurchaseHomeView *>(m_fixture->navigator()->currentPage());
        QVERIFY(view);
        // The loads run side by side, so each card is waited for by itself before the rows are
        // compared.
        QTRY_VERIFY(!model().purchaseListLoading());
        QTRY_VERIFY(!card(view, "Recent 5 Purchases")->shownRows().isEmpty());
        QTRY_VERIFY(!card(view, "Top 5 Suppliers by Pur. Value")->shownRows().isEmpty());
        QTRY_VERIFY(!card(view, "Top 5 Suppliers by Outstanding")->shownRows().isEmpty());
        for (PurchaseOverviewCard *c : view->cards()) {
            QVERIFY2(c->bodyMessage() != PurchaseOverviewCard::kLoadFailed, qPrintable(c->title()));
            for (const auto &row : c->shownRows()) {
                QVERIFY2(!row.first.isEmpty() || c->title() == "Purchase List", qPrintable(c->title()));
                // A figure that cannot be read is shown as "0.00", so that text here would mean
                // the card looked for a field the backend does not send.
                QVERIFY2(row.second != "0.00", qPrintable(c->title() + ": " + row.first));
            }
        }
        // The seeded store's largest supplier by value, and only unpaid purchases owed.
        QCOMPARE(card(view, "Top 5 Suppliers by Pur. Value")->shownRows().first(),
                 (QPair<QString, QString>{"Jivara Surgical Suppliers", "25655.73"}));
        // Two suppliers are expected although the card has room for five: the card shows what
        // there is and does not fill up.
        QCOMPARE(firstCells(card(view, "Top 5 Suppliers by Outstanding")),
                 (QStringList{"Jivara Surgical Suppliers", "Quenvi Drug House"}));
    }

    // A reply that comes after the home was left changes nothing.
    void aReplyAfterLeavingIsDropped()
    {
        // With the reply held back, the home can be left while its request is still open.
        m_server->hold(kTop);
        PurchaseHomeView *view = openHome();
        QVERIFY(QTest::qWaitFor([&] { return m_server->heldCount(kTop) == 1; }));
        // QPointer turns null when the view is destroyed, which lets the test wait for the real
        // deletion and not just for the pop.
        const QPointer<PurchaseHomeView> gone(view);
        m_fixture->navigator()->pop();
        QTRY_VERIFY(!gone);
        // The spy starts after the view is gone, so notifications from opening and closing the
        // home are not counted.
        QSignalSpy notified(SharedStates::get<PurchaseHomeController>(), &PurchaseHomeController::changed);
        QVERIFY(m_server->release(kTop));
        // Leaves the released reply time to do harm; an immediate check would pass before it had
        // arrived.
        QTest::qWait(200);
        QVERIFY(model().topSuppliersListData().isEmpty());
        QCOMPARE(notified.count(), 0);
    }

    // The share of the window height falls in steps: 0.35 below 600, 0.28 from 600 and 0.22 from
    // 800, with 200 as the least height. At 799 the card gets 223.72, but at 800 the share gives
    // 176, which is raised to 200, so a slightly taller window can have lower cards.
    void cardHeightByWindowHeight_data()
    {
        QTest::addColumn<double>("windowHeight");
        QTest::addColumn<double>("height");
        QTest::newRow("500: 0.35 h raised to 200") << 500.0 << 200.0;
        QTest::newRow("590: 0.35 h") << 590.0 << 206.5;
        QTest::newRow("600: 0.28 h") << 600.0 << 200.0;
        QTest::newRow("700: 196 raised to 200") << 700.0 << 200.0;
        QTest::newRow("799: 0.28 h") << 799.0 << 223.72;
        QTest::newRow("800: 0.22 h raised to 200") << 800.0 << 200.0;
        QTest::newRow("1000: 0.22 h") << 1000.0 << 220.0;
        QTest::newRow("1400: 0.22 h") << 1400.0 << 308.0;
        // The least height wins over the upper bound: 0.4 of 400 is 160, yet the card stays at
        // 200.
        QTest::newRow("400: 200 above 0.4 h stays 200") << 400.0 << 200.0;
    }
    void cardHeightByWindowHeight()
    {
        QFETCH(double, windowHeight);
        QFETCH(double, height);
        // The heights are products of decimal fractions, so they are compared with a small
        // tolerance and not for equality.
        QVERIFY(qAbs(PurchaseOverviewCard::heightFor(windowHeight) - height) < 0.01);
    }

    // The cards area's width sets the arrangement; a narrow one stacks cards of the card
    // height, 16 apart.
    void cardLayoutByWidth_data()
    {
        QTest::addColumn<int>("areaWidth");
        QTest::addColumn<int>("columns");
        // The ratio is a cell's width divided by its height. One column uses no ratio, as those
        // cards take their height from the window, hence 0.0.
        QTest::addColumn<double>("ratio");
        QTest::newRow("700: one column") << 700 << 1 << 0.0;
        QTest::newRow("799: one column") << 799 << 1 << 0.0;
        QTest::newRow("800: 2 of 1.8") << 800 << 2 << 1.8;
        QTest::newRow("850: 2 of 1.8") << 850 << 2 << 1.8;
        // The pairs 799/800 and 1199/1200 pin two of the steps exactly; the change from two
        // columns to three lies above 850 and no later than 900.
        QTest::newRow("900: 3 of 1.6") << 900 << 3 << 1.6;
        QTest::newRow("1000: 3 of 1.6") << 1000 << 3 << 1.6;
        QTest::newRow("1199: 3 of 1.6") << 1199 << 3 << 1.6;
        QTest::newRow("1200: 3 of 1.4") << 1200 << 3 << 1.4;
        QTest::newRow("1300: 3 of 1.4") << 1300 << 3 << 1.4;
    }
    void cardLayoutByWidth()
    {
        QFETCH(int, areaWidth);
        QFETCH(int, columns);
        QFETCH(double, ratio);
        // The rule is checked as a plain function first, then the same numbers are measured on a
        // real page.
        const PurchaseHomeView::Arrangement arrangement = PurchaseHomeView::arrangementFor(areaWidth);
        QCOMPARE(arrangement.grid, columns > 1);
        QCOMPARE(arrangement.columns, columns);
        QCOMPARE(arrangement.ratio, ratio);

        // On screen: the window widened until the cards area is that wide.
        PurchaseHomeView *view = openLoadedHome();
        QVERIFY(view);
        const int windowHeight = 900;
        int windowWidth = areaWidth;
        // The frame around the cards takes some of the window's width, so the right window size is
        // searched for. Each step closes about half the gap: an area of 660 where 700 is wanted
        // widens the window by 20. At most 40 steps are tried, and the check below reports the
        // width reached.
        for (int step = 0; step < 40 && view->cardsArea()->width() != areaWidth; ++step) {
            m_fixture->window()->resize(windowWidth, windowHeight);
            QTest::qWait(20);
            const int missing = areaWidth - view->cardsArea()->width();
            // A step is at least one pixel either way; halving a gap of 1 would otherwise give 0
            // and the search would stand still.
            windowWidth += missing > 0 ? std::max(1, missing / 2) : std::min(-1, missing / 2);
        }
        QVERIFY2(view->cardsArea()->width() == areaWidth, qPrintable(QString::number(view->cardsArea()->width())));
        const int w = view->cardsArea()->width();
        const QList<PurchaseOverviewCard *> cards = view->cards();
        QCOMPARE(cards.size(), 4);
        // Cards in the same column share a left edge, so the number of different edges is the
        // number of columns.
        QSet<int> lefts;
        for (PurchaseOverviewCard *c : cards)
            lefts.insert(c->x());
        QCOMPARE(int(lefts.size()), columns);
        if (columns == 1) {
            // Uses the height the window really has, which need not be the one that was asked for.
            const double h = PurchaseOverviewCard::heightFor(m_fixture->window()->height());
            for (int i = 0; i < cards.size(); ++i) {
                QCOMPARE(cards.at(i)->width(), w);
                QVERIFY(qAbs(cards.at(i)->height() - h) <= 1);
                // Each card starts one card height and a gap of 16 below the one before: with a
                // height of 200 the tops lie at 0, 216, 432 and 648. One pixel is allowed for
                // rounding.
                QVERIFY(qAbs(cards.at(i)->y() - i * (h + 16)) <= 1);
            }
            // The area has to be tall enough for four cards with a gap after each, 864 for a
            // height of 200, or the last card would be cut off.
            QVERIFY(view->cardsArea()->height() >= int(4 * (h + 16)) - 1);
        } else {
            // The gaps lie between the columns, so there is one fewer than columns. For 1000 and
            // three columns this gives (1000 - 32) / 3 = 322.67, and a ratio of 1.6 makes the
            // cells 201.67 high.
            const double cellWidth = (w - 16.0 * (columns - 1)) / columns;
            for (int i = 0; i < cards.size(); ++i) {
                PurchaseOverviewCard *c = cards.at(i);
                QVERIFY(qAbs(c->width() - cellWidth) <= 1);
                QVERIFY(qAbs(c->height() - cellWidth / ratio) <= 1);
                // Cards fill the grid row by row: with three columns the fourth card (i = 3) falls
                // into column 0 of row 1, directly under the first.
                QVERIFY(qAbs(c->x() - (i % columns) * (cellWidth + 16)) <= 1);
                QVERIFY(qAbs(c->y() - (i / columns) * (cellWidth / ratio + 16)) <= 1);
            }
            // The grid takes the height of its rows: the area ends with the last card.
            QVERIFY(qAbs(view->cardsArea()->height() - (cards.last()->y() + cards.last()->height())) <= 1);
        }
    }

    void cardsAndRowsAsTheRepliesGiveThem()
    {
        QJsonArray twelve;
        for (int i = 0; i < 12; ++i)
            twelve.append(QJsonObject{{"skuName", QStringLiteral("Item %1").arg(i)}, {"quantity", i}});
        reply(kRecent, twelve);
        // Four kinds of row: a number, a text that is no number, no figure at all, and a numeric
        // text without a name.
        reply(kList, QJsonObject{{"purchase_list", QJsonArray{QJsonObject{{"medicine_name", "Parsanvo 500"}, {"buyingQuantity", 3}},
                                                              QJsonObject{{"medicine_name", "Text figure"}, {"buyingQuantity", "abc"}},
                                                              QJsonObject{{"medicine_name", "No figure"}},
                                                              QJsonObject{{"buyingQuantity", "2.5"}}}},
                                 {"draft_sku_ids", QJsonArray{"SKU-1", "", 7}}});
        PurchaseHomeView *view = openLoadedHome();
        QVERIFY(view);
        QStringList titles;
        for (PurchaseOverviewCard *c : view->cards())
            titles << c->title();
        QCOMPARE(titles, (QStringList{"Purchase List", "Recent 5 Purchases", "Top 5 Suppliers by Pur. Value",
                                      "Top 5 Suppliers by Outstanding"}));
        const PurchaseOverviewCard *list = card(view, "Purchase List");
        QVERIFY(!list->showsLoading());
        // Each record gives a row. Unreadable and absent figures show as 0.00, "2.5" is read as a
        // number, and an absent name leaves the first cell empty without dropping the row.
        QCOMPARE(list->shownRows(), (QList<QPair<QString, QString>>{{"Parsanvo 500", "3.00"}, {"Text figure", "0.00"},
                                                                    {"No figure", "0.00"}, {"", "2.50"}}));
        QCOMPARE(list->firstCellToolTip(0), QStringLiteral("Parsanvo 500"));
        // The empty ID is dropped and the number 7 is kept as text.
        QCOMPARE(model().draftSkuIds(), (QStringList{"SKU-1", "7"}));
        // Twelve rows, five shown, in order.
        QCOMPARE(firstCells(card(view, "Recent 5 Purchases")),
                 (QStringList{"Item 0", "Item 1", "Item 2", "Item 3", "Item 4"}));
        // The model keeps the whole reply of twelve; the cut to five happens on the card.
        QCOMPARE(model().recentPurchaseListData().size(), 12);
        // The outstanding card keeps the service's order; the sorted copy is by name.
        QCOMPARE(firstCells(card(view, "Top 5 Suppliers by Outstanding")), (QStringList{"Quenvi", "Anvira", "Jivara"}));
        QCOMPARE(card(view, "Top 5 Suppliers by Outstanding")->shownRows().first().second, QStringLiteral("100.50"));
        // The model holds two copies of this list. The card must draw from the unsorted one, or
        // the service's ranking would be lost.
        QCOMPARE(names(model().topOutStandingListData()), (QStringList{"Anvira", "Jivara", "Quenvi"}));
        QCOMPARE(names(model().topOutStandingListDataWithoutSorting()), (QStringList{"Quenvi", "Anvira", "Jivara"}));
        QCOMPARE(firstCells(card(view, "Top 5 Suppliers by Pur. Value")), (QStringList{"Zorvik", "Medorra"}));
    }

    void aRoleWithoutOutstandingSeesThreeCards()
    {
        StoreDetails::uiComponentRoleControl.insert("outstanding_supplier_view", 0);
        // Three requests are expected because the outstanding list is not asked for without its
        // right.
        PurchaseHomeView *view = openLoadedHome(3);
        QVERIFY(view);
        QCOMPARE(view->cards().size(), 3);
        QVERIFY(!card(view, "Top 5 Suppliers by Outstanding"));
        // Waits a little longer, so a fourth request that came late would still be counted.
        QTest::qWait(100);
        QCOMPARE(m_server->countFor(kOutstanding), 0);
        // The flag belongs to a load that does not happen for this role, so it must not be left
        // waiting for a reply.
        QVERIFY(!model().outstandingListLoading());
    }

    void aSecondVisitFetchesNoLoadedList()
    {
        PurchaseHomeView *first = openLoadedHome();
        QVERIFY(first);
        QCOMPARE(m_server->countFor(kList), 1);
        m_fixture->navigator()->pop();
        // Holding the recent purchases keeps the second visit between old and new rows long enough
        // to be looked at.
        m_server->hold(kRecent);
        PurchaseHomeView *second = openHome();
        QVERIFY(QTest::qWaitFor([&] { return m_server->heldCount(kRecent) == 1; }));
        QTest::qWait(100);
        // The purchase list is fetched once and then taken from the model, while the supplier
        // lists are fetched on each visit, so their counts rise to 2.
        QCOMPARE(m_server->countFor(kList), 1);
        QCOMPARE(m_server->countFor(kTop), 2);
        QCOMPARE(m_server->countFor(kOutstanding), 2);
        // The list shows at once, the previous visit's recent rows until the new ones come.
        QCOMPARE(firstCells(card(second, "Purchase List")), QStringList{"Parsanvo 500"});
        QCOMPARE(firstCells(card(second, "Recent 5 Purchases")), QStringList{"Parlumo 500"});
        // The new reply is set before the held request is released, so that the request is
        // answered with the new row.
        reply(kRecent, QJsonArray{QJsonObject{{"skuName", "Newer"}, {"quantity", 1}}});
        QVERIFY(m_server->release(kRecent));
        QTRY_COMPARE(firstCells(card(second, "Recent 5 Purchases")), QStringList{"Newer"});
    }

    // The loading picture from the start of a load until its reply is stored.
    void loadingPictures()
    {
        // Two loads are held, so their pictures can be seen ending one after the other.
        m_server->hold(kList);
        m_server->hold(kOutstanding);
        PurchaseHomeView *view = openHome();
        QVERIFY(QTest::qWaitFor([&] { return m_server->heldCount(kList) == 1 && m_server->heldCount(kOutstanding) == 1; }));
        PurchaseOverviewCard *list = card(view, "Purchase List");
        PurchaseOverviewCard *owed = card(view, "Top 5 Suppliers by Outstanding");
        QVERIFY(list->showsLoading());
        QVERIFY(owed->showsLoading());
        // The movie would be invalid if its picture could not be found or read; the frame count
        // and the running state then show that it really moves.
        QVERIFY(list->loadingMovie()->isValid());
        QCOMPARE(list->loadingMovie()->frameCount(), 12);
        QCOMPARE(list->loadingMovie()->state(), QMovie::Running);
        QVERIFY(!card(view, "Recent 5 Purchases")->showsLoading());
        // "View More" of either card only warns while the list is fetched.
        QTRY_VERIFY(QApplication::focusWidget());
        // Tab needs a starting point, which the line before waits for.
        QVERIFY(tabTo(owed->viewMoreButton()));
        QTest::keyClick(owed->viewMoreButton(), Qt::Key_Return);
        // The outstanding card's button depends on the purchase list too: while that list is open,
        // Enter shows a message and the home stays the current page.
        QCOMPARE(flashText(m_fixture->window()), PurchaseHomeView::kListFetching);
        QCOMPARE(m_fixture->navigator()->currentPage(), view);
        // The replies are released one at a time, to show that each picture follows its own load
        // and that the end of one does not end the other.
        QVERIFY(m_server->release(kOutstanding));
        QTRY_VERIFY(!owed->showsLoading());
        QVERIFY(list->showsLoading());
        QVERIFY(m_server->release(kList));
        QTRY_VERIFY(!list->showsLoading());
        QCOMPARE(firstCells(list), QStringList{"Parsanvo 500"});
    }

    // The service down, or answering what is no JSON or no list: each card says so, and
    // rows of an earlier visit stay with a note that they are not refreshed.
    void failedLoads_data()
    {
        // When this is set the server is not asked at all, and the body and status of that case go
        // unused.
        QTest::addColumn<bool>("down");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("down") << true << QByteArray() << 200;
        QTest::newRow("not JSON") << false << QByteArray("<html>busy</html>") << 200;
        // The text starts like a good list and breaks off, so it must count as a failure and not
        // as one row.
        QTest::newRow("cut JSON") << false << QByteArray("[{\"skuName\": \"x\"") << 200;
        // The one case with a JSON object as the reply, which the purchase list and the supplier
        // cards read differently.
        QTest::newRow("500 with a map") << false << QByteArray("{\"error\": \"boom\"}") << 500;
        QTest::newRow("a number") << false << QByteArray("42") << 200;
    }
    void failedLoads()
    {
        QFETCH(bool, down);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // A first visit with rows.
        PurchaseHomeView *first = openLoadedHome();
        QVERIFY(first);
        m_fixture->navigator()->pop();
        // These two lists are emptied and the other two keep their rows, so one pass covers both
        // outcomes: a message in an empty card, and old rows with a note. Emptying the purchase
        // list also makes the next visit fetch it again, which the wait for four requests relies
        // on.
        model().setPurchaseListData({});
        model().setTopSuppliersListData({});
        if (down) {
            // Only the address changes; the scripted server keeps running, so the test can go back
            // to it at the end.
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        } else {
            for (const QString &path : {kList, kRecent, kTop, kOutstanding})
                m_server->setReply(path, ScriptedReply{status, body, "application/json"});
        }
        const int before = int(m_server->requests().size());
        PurchaseHomeView *view = openHome();
        // Nothing reaches the server in this case, so there is no request count to wait for and a
        // fixed pause takes its place.
        if (down)
            QTest::qWait(300);
        else
            QVERIFY(QTest::qWaitFor([&] { return m_server->requests().size() >= before + 4; }));
        PurchaseOverviewCard *list = card(view, "Purchase List");
        // A map without "purchase_list" is an empty list, as the service means it.
        const bool mapReply = status == 500;
        QTRY_VERIFY(!list->showsLoading());
        QTRY_VERIFY(!card(view, "Top 5 Suppliers by Outstanding")->showsLoading());
        // The object reply reads as an empty list here, while the supplier card below reports the
        // same reply as a failed load.
        QTRY_COMPARE(list->bodyMessage(), mapReply ? PurchaseOverviewCard::kNoData : PurchaseOverviewCard::kLoadFailed);
        QTRY_COMPARE(card(view, "Top 5 Suppliers by Pur. Value")->bodyMessage(), PurchaseOverviewCard::kLoadFailed);
        // Rows of the earlier visit stay, marked.
        PurchaseOverviewCard *recent = card(view, "Recent 5 Purchases");
        QCOMPARE(firstCells(recent), QStringList{"Parlumo 500"});
        // The note stands beside the old rows, so stale figures are not taken for fresh ones.
        QVERIFY(recent->findChild<QLabel *>("cardNotice")->isVisible());
        QCOMPARE(firstCells(card(view, "Top 5 Suppliers by Outstanding")), (QStringList{"Quenvi", "Anvira", "Jivara"}));
        // Both flags have to fall after a failure as well, or the cards would go on showing the
        // loading picture.
        QVERIFY(!model().outstandingListLoading());
        QVERIFY(!model().purchaseListLoading());
        // The next good answer clears the message.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // Only this path gets a good reply, as this is the card whose message and note are checked
        // next.
        reply(kTop, suppliers({"Back again"}, "purchaseValue"));
        m_fixture->navigator()->pop();
        PurchaseHomeView *again = openHome();
        QTRY_COMPARE(firstCells(card(again, "Top 5 Suppliers by Pur. Value")), QStringList{"Back again"});
        QVERIFY(!card(again, "Top 5 Suppliers by Pur. Value")->findChild<QLabel *>("cardNotice")->isVisible());
    }

    // The options box by keys: Tab reaches the options button, Enter opens the box on its
    // first entry, Down walks it, Enter opens the screen by name.
    void actionsByKeys_data()
    {
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("screen");
        // The invoice screen is opened with one argument, an empty string, which is not the same
        // as an empty argument list.
        QTest::addColumn<QVariantList>("args");
        QTest::newRow("Create Purchase Invoice") << 0 << "PurchaseInvoiceMainView" << QVariantList{QString()};
        QTest::newRow("Create Purchase Return") << 1 << "PurchaseReturnViewWrapper" << QVariantList{false};
        // Both kinds of return open the same screen; the argument alone tells them apart, true for
        // an expiry return.
        QTest::newRow("Create Expiry Return") << 2 << "PurchaseReturnViewWrapper" << QVariantList{true};
        // There are three entries, so the third Down leaves the last one and lands on the first
        // again.
        QTest::newRow("round to the first") << 3 << "PurchaseInvoiceMainView" << QVariantList{QString()};
    }
    void actionsByKeys()
    {
        QFETCH(int, downs);
        QFETCH(QString, screen);
        QFETCH(QVariantList, args);
        PurchaseHomeView *view = openLoadedHome();
        QVERIFY(view);
        QAbstractButton *options = view->scaffold()->optionsButton();
        QVERIFY(options);
        QTRY_VERIFY(QApplication::focusWidget());
        QVERIFY(tabTo(options));
        // Checked before the key press, so the flag read afterwards shows that Enter opened the
        // box and that it was not open already.
        QVERIFY(!CommonStructureView::showOptionWidget);
        QTest::keyClick(options, Qt::Key_Return);
        QVERIFY(CommonStructureView::showOptionWidget);
        // The focus may move to the first entry a moment after the box opens, and the keys below
        // go to whatever has the focus.
        QTRY_COMPARE(QApplication::focusWidget(), view->optionsMenu()->entries().first());
        QCOMPARE(view->optionsMenu()->entries().first()->text(), QStringLiteral("Create Purchase Invoice"));
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QWidget *page = m_fixture->navigator()->currentPage();
        QVERIFY(page != view);
        QCOMPARE(Navigator::routeName(page), screen);
        QCOMPARE(Navigator::routeArguments(page), args);
        // Choosing an entry has to close the box too; the flag is static and would otherwise still
        // be set on the new page.
        QVERIFY(!CommonStructureView::showOptionWidget);
        // Inside the purchase frame: the invoice screen holds its own, the pages not built yet are pending pages in it.
        auto *frame = qobject_cast<CommonStructureView *>(page);
        // The page is either the frame itself or has it somewhere inside, so the children are
        // searched when the cast fails.
        if (!frame)
            frame = page->findChild<CommonStructureView *>();
        QVERIFY(frame);
        QCOMPARE(frame->screenName(), QStringLiteral("Purchase"));
    }

    void escapeClosesTheOptionsBox()
    {
        PurchaseHomeView *view = openLoadedHome();
        QVERIFY(view);
        QAbstractButton *options = view->scaffold()->optionsButton();
        QTRY_VERIFY(QApplication::focusWidget());
        QVERIFY(tabTo(options));
        // Space is used here and Enter in the test above, so both ways of pressing the button are
        // covered.
        QTest::keyClick(options, Qt::Key_Space);
        QVERIFY(CommonStructureView::showOptionWidget);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!CommonStructureView::showOptionWidget);
        // The keys go back to the button that opened the box, so Tab carries on from there.
        QCOMPARE(QApplication::focusWidget(), options);
        // Escape must end at the box and not also leave the home.
        QCOMPARE(m_fixture->navigator()->currentPage(), view);
    }

    // Tab reaches both "View More" pills and the options button; each pill opens its list.
    void viewMoreByTab_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("screen");
        QTest::newRow("purchase list") << "Purchase List" << "managePurchaseOrder";
        QTest::newRow("outstanding") << "Top 5 Suppliers by Outstanding" << "SuppliersListView";
    }
    void viewMoreByTab()
    {
        QFETCH(QString, title);
        QFETCH(QString, screen);
        // A window only 600 high leaves little room for a second row of cards, which gives the
        // scroll check below something to prove.
        m_fixture->window()->resize(1200, 600);
        PurchaseHomeView *view = openLoadedHome();
        QVERIFY(view);
        QTRY_VERIFY(QApplication::focusWidget());
        // While the list is being fetched the button only shows a message, so pressing it too
        // early would not open a page.
        QTRY_VERIFY(!model().purchaseListLoading());
        RaisedButton *pill = card(view, title)->viewMoreButton();
        QVERIFY(tabTo(pill));
        // A pill reached by Tab is scrolled into view.
        const QRect inViewport(pill->mapTo(view->scrollArea()->viewport(), QPoint(0, 0)), pill->size());
        // The button's rectangle is converted to the viewport's coordinates and must lie fully
        // inside; a partly hidden button fails.
        QVERIFY(view->scrollArea()->viewport()->rect().contains(inViewport));
        QTest::keyClick(pill, Qt::Key_Return);
        QWidget *page = m_fixture->navigator()->currentPage();
        QCOMPARE(Navigator::routeName(page), screen);
        // A built screen holds its frame; a module not built yet is its frame.
        auto *frame = qobject_cast<CommonStructureView *>(page);
        // Falls back to a search among the children for a page that is not a frame itself.
        if (!frame)
            frame = page->findChild<CommonStructureView *>();
        QVERIFY(frame);
        QCOMPARE(frame->screenName(), QStringLiteral("Purchase"));
    }
};

// Provides main() with the application object the widgets need. The class is declared in a source
// file and uses Q_OBJECT, so the moc file has to be included after it.
QTEST_MAIN(TestPurchaseHomeView)
#include "test_purchase_home_view.moc"
