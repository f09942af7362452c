// The inventory home screen offscreen: the value cards and their role, the
// spinner rule, the sizes by window width, the strip of months, the figures'
// grouping, and the load after the first frame and after a table closes.
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/session/session_providers.h"
#include "core/session/store_details.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "inventory/by_expiry/views/view_inventory_screen_adapter.h"
#include "inventory/controllers/inventory_home_controller.h"
#include "inventory/home/views/expiry_widget.h"
#include "inventory/home/views/inventory_home_view.h"
#include "inventory/home/views/triangle_painter.h"
#include "support/app_fixture.h"
#include "support/scripted_server.h"
#include "widgets/busy_spinner.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QtTest>
#include <memory>

using namespace InventoryHome;

namespace {

// The name and the batch are both built from the id: "all0" gives the name "all0 name" and the
// batch "B-all0".
InventoryModel row(const QString &skuID)
{
    InventoryModel r;
    r.sku = Sku{skuID + " name", skuID, {}};
    r.batch = "B-" + skuID;
    r.quantityBulk = 2;
    return r;
}

// Value and count are texts, so a test can also pass something that is not a number. With rows at
// 0 the entry keeps its name and figures but has an empty inventoryList, which the spinner test
// needs.
InventoryExpiry month(const QString &name, const QString &value, const QString &skus, int rows = 1)
{
    InventoryExpiry e;
    e.month = name;
    e.totalValue = value;
    e.totalSkus = skus;
    for (int i = 0; i < rows; ++i)
        e.inventoryList.append(row(name + QString::number(i)));
    return e;
}

// Entry i is named after its index, with the value i * 1000 and the count i: the fourth is "Month
// 3", "3000" and "3". Each has one row, and a count of 0 gives an empty list.
QList<InventoryExpiry> months(int count)
{
    QList<InventoryExpiry> list;
    for (int i = 0; i < count; ++i)
        list.append(month(QStringLiteral("Month %1").arg(i), QString::number(i * 1000), QString::number(i)));
    return list;
}

} // namespace

// Each test gets its own fixture and server. The server holds the replies of the four home
// requests, so figures written straight into the controller's model stay until a test releases a
// reply or a new load clears them. A test that writes figures after the first frame must first
// wait for isDataLoaded().
class TestInventoryHomeView : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    // Calls of the store fetch hook set in init(), counted from zero for each test.
    int m_storeFetches = 0;

    // Looked up on each call, so no controller pointer is carried from one test to the next.
    InventoryHomeController *controller() { return SharedStates::get<InventoryHomeController>(); }

    // The home pushed on the page stack; the first frame's load is held by the server.
    InventoryHomeView *openHome()
    {
        // The tests keep this pointer just to look at the page; none of them deletes it.
        auto *view = new InventoryHomeView;
        m_fixture->navigator()->push(view);
        return view;
    }

    // The order of the values is not the order of the data slots: expiring comes before slow here,
    // while data holds current, expired, slow moving and current month. Leaving out strip gives
    // eight months, the one count that shows the strip.
    void setModel(double total, double expired, double expiring, double slow, QList<InventoryExpiry> data,
                  QList<InventoryExpiry> strip = months(8))
    {
        InventoryHomeModel &model = controller()->inventoryHomeModel;
        model.totalInventoryValue = total;
        model.expiredInventoryValue = expired;
        model.expiringThisMonthValue = expiring;
        model.slowMovingInventoryValue = slow;
        model.inventoryData = std::move(data);
        model.inventoryExpiryList = std::move(strip);
        // Listeners are told after all six fields are set, so no card is redrawn from a
        // half-written model.
        controller()->notifyListeners();
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // Held requests stay pending, which is why a load in these tests shows four pending
        // requests and cannot overwrite what setModel() wrote.
        for (const char *path : {"/getTotalInventoryDetails/", "/getExpiredInventory/", "/getSlowMovingInventory/",
                                 "/getInventoryByExpiry/"})
            m_server->hold(QString::fromLatin1(path));
        // The role map is static, so a change made by one test would reach the next. Putting the
        // number 1 back here lets each test start with the cards allowed.
        StoreDetails::uiComponentRoleControl.insert("total_inventory_value", 1);
        m_storeFetches = 0;
        // Stands in for the real store fetch. The coroutine has no suspension point, so the count
        // has gone up by the time the call returns.
        InventoryHomeView::setHooks({[this](QWidget *) -> QCoro::Task<void> {
            ++m_storeFetches;
            co_return;
        }});
    }
    void cleanup()
    {
        // The fixture goes first, so the server still exists while the window and its pages are
        // torn down.
        m_fixture.reset();
        m_server.reset();
    }

    void roleWithoutTheControlSeesOnlyTheStrip_data()
    {
        // The column holds a QJsonValue because the type matters: the number 1 gives the four
        // cards, the text "1" gives none. The undefined value stands for a key that is not in the
        // map at all.
        QTest::addColumn<QJsonValue>("control");
        QTest::addColumn<int>("cards");
        QTest::newRow("allowed") << QJsonValue(1) << 4;
        QTest::newRow("0") << QJsonValue(0) << 0;
        QTest::newRow("text 1") << QJsonValue("1") << 0;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0;
    }
    void roleWithoutTheControlSeesOnlyTheStrip()
    {
        QFETCH(QJsonValue, control);
        QFETCH(int, cards);
        // init() has put a 1 here. It must go first, or the "missing" row would still find it and
        // show the cards.
        StoreDetails::uiComponentRoleControl.remove("total_inventory_value");
        if (!control.isUndefined())
            StoreDetails::uiComponentRoleControl.insert("total_inventory_value", control);
        // The months are set before the page opens and checked with no wait between, because the
        // load after the first frame would clear the strip.
        setModel(10, 0, 0, 0, {}, months(8));
        InventoryHomeView *view = openHome();
        QCOMPARE(view->valueCards().size(), cards);
        // Searching the child widgets as well shows that refused cards are not created, rather
        // than created and hidden.
        QCOMPARE(view->findChildren<InventoryValueCard *>().size(), cards);
        QVERIFY(view->expiryWidget()->isVisible());
        QVERIFY(view->expiryWidget()->showsStrip());
        if (cards) {
            QStringList titles;
            for (InventoryValueCard *card : view->valueCards())
                titles << card->titleLabel()->text();
            QCOMPARE(titles, (QStringList{"Current Inventory", "Expired Inventory", "Expiring This Month",
                                          "Slow Moving Inventory"}));
            // The slow moving card is last on screen, at index 3, although its data sits in slot
            // 2.
            QCOMPARE(view->valueCards().at(3)->infoIcon()->toolTip(),
                     "Total purchase value associated with SKU which didn't sell in last 90 or more days.");
        }
    }

    // On a narrow window a long title takes two lines rather than being cut.
    void cardTitlesShowWholeOnANarrowWindow()
    {
        // Set before the page opens, so the cards are laid out from the start in the sizes used
        // below 1200.
        m_fixture->window()->resize(1000, 700);
        InventoryHomeView *view = openHome();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        for (InventoryValueCard *card : view->valueCards()) {
            QLabel *title = card->titleLabel();
            // Measures the title wrapped at the label's own width. The height of 10000 leaves the
            // text room to grow downwards, so the result is the space it really needs. A single
            // word wider than the label shows up as a width that is too large.
            const QRect needed = QFontMetrics(title->font())
                                     .boundingRect(QRect(0, 0, title->width(), 10000), Qt::TextWordWrap, title->text());
            QVERIFY2(needed.width() <= title->width() && needed.height() <= title->height(), qPrintable(title->text()));
            QVERIFY(title->geometry().bottom() < card->height());
        }
    }

    // A card spins while its value is 0 and its slot has no rows; either a value or a row is
    // enough to show the figure. One call of setModel() covers the four combinations, one for each
    // card.
    void spinnerWhileZeroAndNoRows()
    {
        InventoryHomeView *view = openHome();
        const QList<InventoryValueCard *> cards = view->valueCards();
        // Before anything arrived every card spins.
        for (InventoryValueCard *card : cards)
            QVERIFY(card->showsSpinner());
        // Entries in slot order: current, expired, slow moving, current month.
        setModel(1234567.5, 0, 0, 55, {month("all", "0", "0"), InventoryExpiry(), month("all", "0", "0", 0),
                                       month("Current Month", "0", "0")});
        QVERIFY(!cards.at(0)->showsSpinner());
        // The value cards group the Indian way: the last three digits, then pairs, so 1234567.5
        // becomes 12,34,567.50. The month cards group in threes.
        QCOMPARE(cards.at(0)->valueLabel()->text(), "Rs. 12,34,567.50");
        // No expired stock: value 0 and no rows, still spinning after the load.
        QVERIFY(cards.at(1)->showsSpinner());
        // Value 0 with rows: the expiring card (slot 3) shows its figure.
        QVERIFY(!cards.at(2)->showsSpinner());
        // Card 2 reads slot 3, which has one row, so a zero is a real figure here and is written
        // out.
        QCOMPARE(cards.at(2)->valueLabel()->text(), "Rs. 0.00");
        // A value without rows shows.
        QVERIFY(!cards.at(3)->showsSpinner());
        // Card 3 reads slot 2, which has no rows, but its value of 55 is enough.
        QCOMPARE(cards.at(3)->valueLabel()->text(), "Rs. 55.00");
        QVERIFY(cards.at(1)->spinner()->isVisible());
        QVERIFY(!cards.at(0)->spinner()->isVisible());
    }

    // The two widths lie on either side of the step at 1200, which itself belongs to the wide
    // sizes. With a window 800 high the cards are 96 high at a share of 0.12 and 128 at 0.16.
    void sizesFollowTheWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("gap");
        QTest::addColumn<double>("share");
        QTest::addColumn<int>("top");
        QTest::newRow("1199") << 1199 << 10 << 0.12 << 20;
        QTest::newRow("1200") << 1200 << 20 << 0.16 << 40;
    }
    void sizesFollowTheWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(int, gap);
        QFETCH(double, share);
        QFETCH(int, top);
        m_fixture->window()->resize(width, 800);
        InventoryHomeView *view = openHome();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        // The window system may apply the resize late, so the width is polled before anything is
        // measured.
        QTRY_COMPARE(view->window()->width(), width);
        auto *row = qobject_cast<QHBoxLayout *>(view->valueCardRow()->layout());
        QVERIFY(row);
        QCOMPARE(row->spacing(), gap);
        QCOMPARE(row->contentsMargins().top(), top);
        // Read from the window rather than taken as 800, so the shares hold even if the window
        // ends up with another height.
        const int height = view->window()->height();
        for (InventoryValueCard *card : view->valueCards())
            QCOMPARE(card->height(), qRound(height * share));
        // Four equal cards over the row's width less the three gaps.
        const QList<InventoryValueCard *> cards = view->valueCards();
        // The width may not divide evenly by four, so a difference of one pixel is allowed.
        QVERIFY(qAbs(cards.at(0)->width() - cards.at(3)->width()) <= 1);
        // QRect::right() is left + width - 1, so one more pixel is taken off to get the true gap
        // between the two cards.
        QCOMPARE(cards.at(1)->x() - cards.at(0)->geometry().right() - 1, gap);
        const InventoryHomeView::CardGeometry g = InventoryHomeView::cardGeometryFor(QSizeF(width, 800));
        QCOMPARE(g.gap, double(gap));
        // The side margin changes at the same step: 1199 * 0.02 = 23.98, and 1200 * 0.022 = 26.4.
        QCOMPARE(g.sideMargin, width * (width >= 1200 ? 0.022 : 0.02));
    }

    // Eight is an exact count and not a minimum: nine months give "Data Not Found" just as seven
    // or none do.
    void stripNeedsExactlyEightMonths_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("7") << 7;
        QTest::newRow("8") << 8;
        QTest::newRow("9") << 9;
        QTest::newRow("0") << 0;
    }
    void stripNeedsExactlyEightMonths()
    {
        QFETCH(int, count);
        InventoryHomeView *view = openHome();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        // Without this wait the first frame's load could run after setModel() and clear the months
        // again.
        QTRY_VERIFY(view->isDataLoaded());
        // The months arrive after the first frame's load cleared the strip.
        setModel(0, 0, 0, 0, {}, months(count));
        ExpiryWidget *strip = view->expiryWidget();
        QCOMPARE(strip->showsStrip(), count == 8);
        QCOMPARE(strip->notFoundLabel()->isVisible(), count != 8);
        QCOMPARE(strip->notFoundLabel()->text(), "Data Not Found");
        QCOMPARE(strip->monthCards().size(), count == 8 ? 8 : 0);
        // The triangle is a child of the strip in both states and is hidden, not removed, when the
        // months are not shown; findChild() would otherwise return null here.
        QCOMPARE(strip->findChild<TrianglePainter *>()->isVisible(), count == 8);
    }

    // The months reach a strip already on screen: their labels show, and a
    // large total fits its card.
    void monthsArrivingLaterShowTheirLabels()
    {
        InventoryHomeView *view = openHome();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        QTRY_VERIFY(view->isDataLoaded());
        QList<InventoryExpiry> list = months(8);
        // The last card gets the long figure, which the width check below measures.
        list[7].totalValue = "1003372.45";
        setModel(0, 0, 0, 0, {}, list);
        ExpiryWidget *strip = view->expiryWidget();
        QVERIFY(strip->showsStrip());
        QStringList shown;
        // Labels are found by object name and the hidden ones are skipped. The month is read from
        // the "fullText" property, so the check does not depend on how the label draws it.
        for (QLabel *label : strip->findChildren<QLabel *>(QStringLiteral("monthLabel")))
            if (label->isVisible())
                shown.append(label->property("fullText").toString());
        // Sorted so that the order of the child widgets does not matter. Sorting as text works
        // because the indexes have one digit.
        shown.sort();
        QCOMPARE(shown, (QStringList{"Month 0", "Month 1", "Month 2", "Month 3", "Month 4", "Month 5", "Month 6",
                                     "Month 7"}));
        QLabel *value = strip->monthCards().at(7)->valueLabel();
        QCOMPARE(value->text(), "1,003,372.45");
        // The text's advance must not exceed the label's width, or the end of the figure would be
        // cut.
        QVERIFY2(QFontMetrics(value->font()).horizontalAdvance(value->text()) <= value->width(),
                 qPrintable(QString::number(value->width())));
    }

    // Builds the strip on its own, without the page or the controller, from a list and the page's
    // colours. It has to be shown before its cards have sizes and positions to check.
    void monthCardsShowTheirFigures()
    {
        QList<InventoryExpiry> list = months(8);
        list[0].totalValue = "1234567.5";
        list[0].totalSkus = "1234";
        list[3].totalValue = "not a number";
        ExpiryWidget strip(list, InventoryHomeView::monthColours(), {});
        strip.resize(1000, 200);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        const QList<MonthCard *> cards = strip.monthCards();
        QCOMPARE(cards.size(), 8);
        QCOMPARE(cards.at(0)->valueLabel()->text(), "1,234,567.50");
        QCOMPARE(cards.at(0)->countLabel()->text(), "1,234");
        // A value that cannot be read as a number shows as zero and leaves the other cards as they
        // are.
        QCOMPARE(cards.at(3)->valueLabel()->text(), "0.00");
        QCOMPARE(cards.at(0)->valueLabel()->toolTip(), "Total purchase rate of Inventory");
        QCOMPARE(cards.at(0)->countLabel()->toolTip(), "Count of Unique SKU's");
        // The colours mirror around the middle: card 0 matches card 7, card 1 matches card 6, and
        // so on.
        const QList<QRgb> colours{0x7F7F7F, 0xE1E1E1, 0xB4A076, 0x34A0A4, 0x34A0A4, 0xB4A076, 0xE1E1E1, 0x7F7F7F};
        for (int i = 0; i < 8; ++i) {
            // rgb() also carries the alpha byte, which the mask removes before the comparison.
            QCOMPARE(cards.at(i)->colour().rgb() & 0xFFFFFF, colours.at(i));
            // Cards 1 and 6 have the light 0xE1E1E1 ground, so their text is grey; white is used
            // on the darker ones.
            QCOMPARE(cards.at(i)->textColour(), (i == 1 || i == 6) ? QColor(0x7F7F7F) : QColor(Qt::white));
        }
        // Sizes by the strip's width: groups 0.44, centre 0.12, cards 0.22 of the group high.
        const ExpiryWidget::Geometry g = ExpiryWidget::geometryFor(1000);
        QCOMPARE(g.groupWidth, 440.0);
        QCOMPARE(g.centreWidth, 120.0);
        QCOMPARE(cards.at(0)->height(), qRound(440 * 0.22));
        QCOMPARE(cards.at(0)->x(), qRound(440 * 0.03));
        // Card 4 is the first of the right group, which starts at 440 + 120 = 560. Its place is
        // mapped to the strip because x() counts from the card's parent.
        QVERIFY(cards.at(4)->mapTo(&strip, QPoint(0, 0)).x() > 560);
        // The triangle's path: top centre, bottom left, bottom right.
        const QPainterPath path = TrianglePainter::path(QSizeF(60, 48));
        // In a box of 60 by 48 the tip is at (30, 0) and the base runs along y = 48. The middle of
        // the box lies inside, while the top left corner stays outside.
        QVERIFY(path.contains(QPointF(30, 24)));
        QVERIFY(!path.contains(QPointF(2, 2)));
        QCOMPARE(path.elementAt(0).x, 30.0);
        QCOMPARE(path.elementAt(1).y, 48.0);
    }

    void firstFrameLoadsOnceAndAsksForTheStores()
    {
        // Set before the page opens; the collapsed state checked further down is expected to
        // follow from it.
        StoreSettings::defaultSidebarUserPreference = true;
        // Loads are compared with this starting number, so the test does not rely on the counter
        // being at zero.
        const quint64 before = controller()->currentLoad();
        InventoryHomeView *view = openHome();
        QVERIFY(!view->isDataLoaded());
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        QTRY_VERIFY(view->isDataLoaded());
        QCOMPARE(controller()->currentLoad(), before + 1);
        // One pending request for each of the four paths held in init().
        QCOMPARE(controller()->inventoryHomeModel.pendingRequests, 4);
        QCOMPARE(m_storeFetches, 1);
        QVERIFY(SharedStates::get<CollapseProvider>()->isCollapsed);
        // Shown again (back from another page): no second load.
        view->hide();
        view->show();
        // A load that must not happen cannot be polled for, so the event loop gets a short time in
        // which a wrong second load would show.
        QTest::qWait(50);
        QCOMPARE(controller()->currentLoad(), before + 1);
    }

    void closingATableStartsANewLoad()
    {
        setModel(500, 0, 0, 0, {month("all", "0", "0", 3), InventoryExpiry(), InventoryExpiry(), InventoryExpiry()});
        // A finished load's figures, then the home opens: its first frame loads anew.
        InventoryHomeView *view = openHome();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        QTRY_VERIFY(view->isDataLoaded());
        const quint64 first = controller()->currentLoad();
        // The load's replies arrive.
        m_server->setReply("/getTotalInventoryDetails/",
                           {200, QJsonDocument(QJsonObject{{"inventory_value", 750},
                                                           {"inventory_details",
                                                            QJsonArray{QJsonObject{{"skuID", "S1"},
                                                                                   {"inventoryStatus", 1},
                                                                                   {"quantity", 1}}}}})
                                     .toJson()});
        for (const char *path : {"/getTotalInventoryDetails/", "/getExpiredInventory/", "/getSlowMovingInventory/",
                                 "/getInventoryByExpiry/"}) {
            // Waits until the request has reached the server, since there is nothing to release
            // before that. The count of 1 also shows that the load asked each path once.
            QTRY_COMPARE(m_server->heldCount(QString::fromLatin1(path)), 1);
            QVERIFY(m_server->release(QString::fromLatin1(path)));
        }
        // Four entries mean the slots are filled, so the first card can be checked against its
        // reply of 750.
        QTRY_COMPARE(controller()->inventoryHomeModel.inventoryData.size(), 4);
        InventoryValueCard *current = view->valueCards().at(0);
        QVERIFY(!current->showsSpinner());
        QCOMPARE(current->valueLabel()->text(), "Rs. 750.00");

        const int depth = m_fixture->navigator()->depth();
        QTest::mouseClick(current, Qt::LeftButton);
        QCOMPARE(m_fixture->navigator()->depth(), depth + 1);
        auto *table = qobject_cast<InventoryByExpiry::ViewInventoryScreenAdapter *>(m_fixture->navigator()->currentPage());
        QVERIFY(table);
        QCOMPARE(table->inventoryType(), 1);
        // Opening the table does not load anything; the new load belongs to closing it.
        QCOMPARE(controller()->currentLoad(), first);

        // The popped page is destroyed a little later. QPointer turns null at that moment, so the
        // test can wait for it without touching the dead table.
        const QPointer<QWidget> gone(table);
        m_fixture->navigator()->pop();
        QTRY_VERIFY(!gone);
        // Checked without polling: by the time the table is gone, the new load has already started
        // and emptied the model.
        QCOMPARE(controller()->currentLoad(), first + 1);
        QCOMPARE(controller()->inventoryHomeModel.pendingRequests, 4);
        QVERIFY(controller()->inventoryHomeModel.inventoryData.isEmpty());
        // The cards spin again until their values return.
        QVERIFY(current->showsSpinner());
        QVERIFY(view->expiryWidget()->notFoundLabel()->isVisible());
    }

    // The month cards take the same path as the value cards: a click pushes a table, and closing
    // it starts one new load. The table opened from a month has type 0, the one from the current
    // inventory card type 1.
    void monthCardOpensItsMonthAndReloadsOnClose()
    {
        setModel(0, 0, 0, 0, {}, months(8));
        InventoryHomeView *view = openHome();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        QTRY_VERIFY(view->isDataLoaded());
        // The load clears the strip: put the months back as if they had arrived.
        controller()->inventoryHomeModel.inventoryExpiryList = months(8);
        controller()->notifyListeners();
        // Taken after the first frame's load, so the one step expected at the end can come from
        // closing the table alone.
        const quint64 load = controller()->currentLoad();
        MonthCard *card = view->expiryWidget()->monthCards().at(2);
        QVERIFY(card->isVisible());
        QTest::mouseClick(card, Qt::LeftButton);
        auto *table = qobject_cast<InventoryByExpiry::ViewInventoryScreenAdapter *>(m_fixture->navigator()->currentPage());
        QVERIFY(table);
        QCOMPARE(table->inventoryType(), 0);
        m_fixture->navigator()->pop();
        QTRY_COMPARE(controller()->currentLoad(), load + 1);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestInventoryHomeView)
#include "test_inventory_home_view.moc"
