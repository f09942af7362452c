/*
 * Checks the alternates panel through its accessors, its painted pixels and simulated clicks and
 * key presses, on rows built by hand with no backend. Data runs one way: alternate() fills one
 * alternate, rowWith() puts a list of them into a sales row, and make() builds a fresh panel from
 * that row. What the user does comes back through callbacks and a signal, which the tests record
 * in local lists and counters. Tiles are made lazily, so tests that count or click several of them
 * first size and show the panel. The key tests also need its window to be active, because they
 * work on the application's focus widget.
 */
#include "sales/model/sales_grid_data.h"
#include "sales/view/alternate_view.h"
#include "sales/view/circle_with_text.h"
#include "widgets/responsive.h"
#include "widgets/text/elided_label.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

namespace {

// The nominal screen size. make() hands the panel 63% of the height, 800 * 0.63 = 504, and the
// full width; tests that resize the panel take 30% of the width, 384.
constexpr double kHeight = 800;
constexpr double kWidth = 1280;

// The three prices differ in their decimals on purpose: 45 is whole, 40.5 has one and 38.25 has
// two, so one tile shows each way a price is written. Stock, profit and expiry keep the type's
// defaults until a test sets them.
AlternativeMedicineData alternate(const QString &skuID, const QString &name)
{
    AlternativeMedicineData a;
    a.skuID = skuID;
    a.medicineName = name;
    a.marketedBy = QStringLiteral("Sarvik Drugs");
    a.saltComposition = QStringLiteral("Paracetamol");
    a.mrp = 45;
    a.regularBulk = 40.5;
    a.premiumBulk = 38.25;
    return a;
}

// The SKU given here is the focused row's, not an alternate's, and goes into both the row and its
// selected item. Callers often pass the result straight to make(), so the row is gone at the end
// of that statement while the panel lives on.
SalesGridData rowWith(const QList<AlternativeMedicineData> &alternates, const QString &skuID = QStringLiteral("SKU-1"))
{
    SalesGridData row;
    row.skuID = skuID;
    row.selectedItem.skuID = skuID;
    row.selectedItem.medicineName = QStringLiteral("Parsanvo 500");
    row.selectedItem.salt = QStringLiteral("Paracetamol");
    row.alternativeMedicines = alternates;
    return row;
}

// Written as alpha, red, green, blue. The alpha of FF matters, because QColor::rgba() includes it
// in the comparisons below.
const QRgb kGreen = 0xFF769B64;
const QRgb kGrey = 0xFFBFBFBF;

} // namespace

// The alternates panel: its title, its tiles' prices and indicators, and
// the buttons that hand an alternate or the minimise back to the side view.
class TestAlternateView : public QObject {
    Q_OBJECT

    std::unique_ptr<AlternateView> make(const SalesGridData &row, bool alternatesOnly = false,
                                        std::function<void(int)> onReplace = {}, std::function<void()> onMinimise = {})
    {
        // The callbacks default to empty functions, for tests that press neither button. The
        // caller owns the panel, which goes at the end of the test, so no panel carries over to
        // the next one.
        return std::make_unique<AlternateView>(kHeight * 0.63, kWidth, row, alternatesOnly, std::move(onReplace),
                                               std::move(onMinimise));
    }

private Q_SLOTS:
    // Qt Test calls this once before the other slots, so Responsive has its width before the first
    // panel is built.
    void initTestCase() { Responsive::init(kWidth); }

    // Two inputs act separately. The stock value picks the colour and tooltip; the pack count
    // picks the badge when above zero and the tray otherwise. With stock value 3 and 4 packs the
    // tooltip is "No Inventory" and the badge is grey, yet it still shows the 4.
    void stockIndicator_data()
    {
        QTest::addColumn<qint64>("hasInventory");
        QTest::addColumn<qint64>("packs");
        QTest::addColumn<QString>("focusedSku");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<bool>("trayShown");
        QTest::addColumn<bool>("badgeShown");
        QTest::addColumn<QRgb>("badgeColour");
        // The casts are needed: Qt Test matches a cell to its column by exact type, and a plain 2
        // would be an int in a qint64 column.
        QTest::newRow("packs in stock: a green badge, no tray")
            << qint64(2) << qint64(5) << "SKU-1" << "Has 5 Inventory" << kGreen << false << true << kGreen;
        QTest::newRow("loose units only: the green tray, no badge")
            << qint64(2) << qint64(0) << "SKU-1" << "Has Loose Inventory" << kGreen << true << false << kGreen;
        QTest::newRow("no stock: the grey tray")
            << qint64(0) << qint64(0) << "SKU-1" << "No Inventory" << kGrey << true << false << kGrey;
        QTest::newRow("an unknown stock value counts as none, its packs in a grey badge")
            << qint64(3) << qint64(4) << "SKU-1" << "No Inventory" << kGrey << false << true << kGrey;
        QTest::newRow("a negative pack count shows the tray and no badge")
            << qint64(2) << qint64(-2) << "SKU-1" << "Has Loose Inventory" << kGreen << true << false << kGreen;
    }
    void stockIndicator()
    {
        QFETCH(qint64, hasInventory);
        QFETCH(qint64, packs);
        QFETCH(QString, focusedSku);
        QFETCH(QString, toolTip);
        QFETCH(QRgb, colour);
        QFETCH(bool, trayShown);
        QFETCH(bool, badgeShown);
        QFETCH(QRgb, badgeColour);
        AlternativeMedicineData a = alternate("ALT-1", "Alt One");
        a.hasInventory = hasInventory;
        a.availableInventoryBulk = packs;
        auto view = make(rowWith({a}, focusedSku));
        // isVisible() is true only when the parents are shown too, so without this the tray and
        // badge checks would fail for rows that expect them.
        view->show();
        QCOMPARE(view->tiles().size(), 1);
        AlternateTile *tile = view->tiles().first();
        QCOMPARE(tile->stockIndicator()->toolTip(), toolTip);
        QCOMPARE(tile->stockIcon()->kind(), AppIcons::Kind::Tray);
        QCOMPARE(tile->stockIcon()->color().rgba(), colour);
        QCOMPARE(tile->stockIcon()->isVisible(), trayShown);
        // In these states the badge object exists even when it is not shown; for stock within a
        // day there is none at all.
        QVERIFY(tile->stockBadge());
        QCOMPARE(tile->stockBadge()->isVisible(), badgeShown);
        // A hidden badge takes no room.
        QCOMPARE(tile->stockBadge()->isHidden(), !badgeShown);
        // Checked for hidden badges too: the row with -2 packs expects the text "-2" behind the
        // tray.
        QCOMPARE(tile->stockBadge()->text(), QString::number(packs));
        QCOMPARE(tile->stockBadge()->fillColor().rgba(), badgeColour);
        QCOMPARE(tile->stockBadge()->borderColor().rgba(), badgeColour);
        if (badgeShown) {
            QCOMPARE(tile->stockBadge()->size(), QSize(22, 22));
            // White figures on the badge's colour.
            const QImage badge = tile->stockBadge()->grab().toImage();
            // Column 11 is the middle of the 22 pixel badge and row 2 lies near its top, above the
            // figures, so this reads the fill. The mask leaves out alpha and compares colour
            // alone.
            QCOMPARE(QColor(badge.pixel(11, 2)).rgb() & 0xFFFFFF, badgeColour & 0xFFFFFF);
            // One bright pixel in the middle 10 by 10 is enough, as the exact shape of the figures
            // depends on the font. The fill cannot pass for white: its lightness is 127 for the
            // green and 191 for the grey, both under 230.
            bool white = false;
            for (int y = 6; y < 16 && !white; ++y)
                for (int x = 6; x < 16 && !white; ++x)
                    white = QColor(badge.pixel(x, y)).lightness() > 230;
            QVERIFY(white);
        }
    }

    void stockWithinADayDependsOnTheFocusedRow_data()
    {
        QTest::addColumn<QString>("focusedSku");
        QTest::addColumn<QRgb>("colour");
        // The rows come from the panel's own list, so a SKU added there is tested without a change
        // here. The SKU used below as the outsider must stay off that list.
        for (const QString &sku : AlternateView::inventoryIn24HoursSkus())
            QTest::newRow(qPrintable(sku)) << sku << kGreen;
        QTest::newRow("a SKU outside the six") << "NE000000001" << kGrey;
        QTest::newRow("an empty row") << "" << kGrey;
    }
    void stockWithinADayDependsOnTheFocusedRow()
    {
        QFETCH(QString, focusedSku);
        QFETCH(QRgb, colour);
        QList<AlternativeMedicineData> alternates;
        // The alternates' own SKUs do not matter: one of them is in the six.
        for (const QString &sku : {QStringLiteral("NE000465812"), QStringLiteral("ALT-2")}) {
            AlternativeMedicineData a = alternate(sku, "Alt " + sku);
            // A stock value of 1 selects the state under test. The seven packs are there to show
            // that this state ignores them: no badge is expected, though a count above zero brings
            // one up in the other states.
            a.hasInventory = 1;
            a.availableInventoryBulk = 7;
            alternates.append(a);
        }
        auto view = make(rowWith(alternates, focusedSku));
        view->show();
        QCOMPARE(view->tiles().size(), 2);
        for (AlternateTile *tile : view->tiles()) {
            QCOMPARE(tile->stockIndicator()->toolTip(), QStringLiteral("Inventory in 24 Hours"));
            QCOMPARE(tile->stockIcon()->kind(), AppIcons::Kind::StockClock);
            QVERIFY(tile->stockIcon()->isVisible());
            QCOMPARE(tile->stockIcon()->color().rgba(), colour);
            QVERIFY(!tile->stockBadge());
        }
    }

    // The two mixed rows matter most: they would catch the indicators being swapped or both
    // following one flag, which "both" and "neither" cannot.
    void profitAndEaseOfUse_data()
    {
        QTest::addColumn<bool>("profitable");
        QTest::addColumn<bool>("userFriendly");
        QTest::newRow("both") << true << true;
        QTest::newRow("neither") << false << false;
        QTest::newRow("profitable only") << true << false;
        QTest::newRow("user friendly only") << false << true;
    }
    void profitAndEaseOfUse()
    {
        QFETCH(bool, profitable);
        QFETCH(bool, userFriendly);
        AlternativeMedicineData a = alternate("ALT-1", "Alt One");
        a.isProfitable = profitable;
        a.isUserFriendly = userFriendly;
        auto view = make(rowWith({a}));
        // The panel has not been shown here, so this relies on the first tile being made during
        // construction. first() must not be called on an empty list.
        AlternateTile *tile = view->tiles().first();
        QCOMPARE(tile->profitIndicator()->toolTip(),
                 profitable ? QStringLiteral("Profitable") : QStringLiteral("Non Profitable"));
        QCOMPARE(tile->profitIndicator()->color().rgba(), profitable ? kGreen : kGrey);
        QCOMPARE(tile->userFriendlyIndicator()->toolTip(),
                 userFriendly ? QStringLiteral("User Friendly") : QStringLiteral("Not User Friendly"));
        QCOMPARE(tile->userFriendlyIndicator()->color().rgba(), userFriendly ? kGreen : kGrey);
    }

    // The date decides whether there is a tooltip, the flag decides the colour. Hence the row
    // marked soon without a date: the hourglass is green but has nothing to say.
    void expiry_data()
    {
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<bool>("soon");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("no expiry date") << "" << false << "" << kGrey;
        QTest::newRow("no expiry date, marked soon") << "" << true << "" << kGreen;
        QTest::newRow("soon") << "Mar-27" << true << "Expiry Soon (Mar-27)" << kGreen;
        QTest::newRow("later") << "Mar-29" << false << "Expiring on (Mar-29)" << kGrey;
    }
    void expiry()
    {
        QFETCH(QString, expiry);
        QFETCH(bool, soon);
        QFETCH(QString, toolTip);
        QFETCH(QRgb, colour);
        AlternativeMedicineData a = alternate("ALT-1", "Alt One");
        a.expiry = expiry;
        a.isExpirySoon = soon;
        auto view = make(rowWith({a}));
        IndicatorIcon *hourglass = view->tiles().first()->expiryIndicator();
        QCOMPARE(hourglass->kind(), AppIcons::Kind::Hourglass);
        QCOMPARE(hourglass->toolTip(), toolTip);
        QCOMPARE(hourglass->color().rgba(), colour);
    }

    // A whole price keeps one decimal, and large ones get neither an exponent nor group
    // separators. QString::number() with its default six digits would turn 1234567.5 into
    // 1.23457e+06.
    void priceText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 45.0 << "45.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("one decimal") << 45.5 << "45.5";
        QTest::newRow("two decimals") << 12.25 << "12.25";
        QTest::newRow("large whole") << 123456.0 << "123456.0";
        QTest::newRow("large with decimals") << 1234567.5 << "1234567.5";
    }
    void priceText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(AlternateView::priceText(value), text);
    }

    void tileTexts()
    {
        const QString longName = QStringLiteral("Parsanvo 500 Paracetamol Tablets IP For Fever And Mild Pain Relief 10s");
        auto view = make(rowWith({alternate("ALT-1", longName)}));
        // Showing the panel lays it out, which gives the name label the width that decides whether
        // the text is cut.
        view->show();
        AlternateTile *tile = view->tiles().first();
        QCOMPARE(tile->nameLabel()->fullText(), longName);
        QVERIFY(tile->nameLabel()->isElided());
        // The whole name is in the tooltip, cut or not.
        QCOMPARE(tile->nameToolTip(), longName);
        QCOMPARE(tile->mrpLabel()->text(), QStringLiteral("MRP: \u20B945.0"));
        QCOMPARE(tile->marketerLabel()->fullText(), QStringLiteral("Sarvik Drugs"));
        QCOMPARE(tile->regularBulkLabel()->text(), QStringLiteral("\u20B940.5"));
        QCOMPARE(tile->regularBulkLabel()->toolTip(), QStringLiteral("Regular Bulk"));
        QCOMPARE(tile->premiumBulkLabel()->text(), QStringLiteral("\u20B938.25"));
        QCOMPARE(tile->premiumBulkLabel()->toolTip(), QStringLiteral("Premium Bulk"));
    }

    void theReplaceButtonNamesItsAlternate()
    {
        // Declared before the view, so that it outlives the callback that refers to it.
        QList<int> replaced;
        auto view = make(rowWith({alternate("A", "Alt A"), alternate("B", "Alt B"), alternate("C", "Alt C")}), false,
                         [&replaced](int index) { replaced.append(index); });
        // Tall enough for the three: tiles are made as they come into view.
        view->resize(int(kWidth * 0.3), int(kHeight * 0.63));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QCOMPARE(view->tiles().size(), 3);
        QTest::mouseClick(view->tiles().at(2)->replaceButton(), Qt::LeftButton);
        QTest::mouseClick(view->tiles().at(0)->replaceButton(), Qt::LeftButton);
        // The callback gets the place of the alternate in the row's list. Clicking the third tile
        // and then the first gives 2 and 0, in the order of the clicks.
        QCOMPARE(replaced, (QList<int>{2, 0}));
        // The panel only reports the choice: after two replacements its own tiles still stand as
        // they were built.
        QCOMPARE(view->tiles().at(1)->nameLabel()->fullText(), QStringLiteral("Alt B"));
    }

    // A salt search leaves the name out even though the row has one: "Paracetamol" is set, yet the
    // title ends after "of ", just as it does for a row without an item.
    void title_data()
    {
        QTest::addColumn<bool>("saltSearch");
        QTest::addColumn<QString>("itemName");
        QTest::addColumn<QString>("title");
        QTest::newRow("an item") << false << "Parsanvo 500" << "Alternatives of Parsanvo 500";
        QTest::newRow("a salt picked in the search") << true << "Paracetamol" << "Alternatives of ";
        QTest::newRow("a row without item") << false << "" << "Alternatives of ";
    }
    void title()
    {
        QFETCH(bool, saltSearch);
        QFETCH(QString, itemName);
        QFETCH(QString, title);
        SalesGridData row = rowWith({alternate("A", "Alt A")});
        row.selectedItem.isSaltSearch = saltSearch;
        row.selectedItem.medicineName = itemName;
        auto view = make(row);
        QCOMPARE(view->titleText(), title);
        // titleText() is compared whole, the label only by its start and the item name, so the
        // label may format the name in its own way.
        QVERIFY(view->titleLabel()->text().startsWith(QStringLiteral("Alternatives of ")));
        if (!saltSearch && !itemName.isEmpty())
            QVERIFY(view->titleLabel()->text().contains(itemName));
        QCOMPARE(view->saltLabel()->text(), QStringLiteral("Paracetamol"));
        QVERIFY(view->saltLabel()->wordWrap());
    }

    void withoutAlternates()
    {
        auto view = make(rowWith({}));
        QVERIFY(view->tiles().isEmpty());
        QVERIFY(view->emptyLabel());
        // The name is that of the row's selected item. The spaces on both sides of the line break
        // are part of the expected text.
        QCOMPARE(view->emptyLabel()->text(), QStringLiteral("No Alternatives available for \n Parsanvo 500"));
        auto filled = make(rowWith({alternate("A", "Alt A")}));
        QVERIFY(!filled->emptyLabel());
    }

    void theMinimiseButtonOnlyWhenAlone()
    {
        int minimised = 0;
        // A minimise callback is passed here as well, so it is the alternatesOnly flag, not the
        // presence of a callback, that decides whether the button exists.
        auto combined = make(rowWith({alternate("A", "Alt A")}), false, {}, [&minimised] { ++minimised; });
        QVERIFY(!combined->minimiseButton());
        auto alone = make(rowWith({alternate("A", "Alt A")}), true, {}, [&minimised] { ++minimised; });
        alone->show();
        QVERIFY(alone->minimiseButton());
        QTest::mouseClick(alone->minimiseButton(), Qt::LeftButton);
        QCOMPARE(minimised, 1);
    }

    void thePanelKeepsToItsHeight()
    {
        QList<AlternativeMedicineData> many;
        for (int i = 0; i < 30; ++i)
            many.append(alternate(QString::number(i), QStringLiteral("Alt %1").arg(i)));
        auto view = make(rowWith(many));
        view->show();
        // Thirty alternates need far more room than the 504 pixels given to the panel, so the list
        // has to scroll instead of growing the panel.
        QVERIFY(view->height() <= int(kHeight * 0.63));
        // This counts the alternates of the row, whether or not their tiles have been made yet.
        QCOMPARE(view->alternateCount(), 30);
    }

    // Tiles are made as the list scrolls to them; each one made is the
    // alternate of its place, and Tab goes from one tile to the next.
    void tilesComeAsTheListScrolls()
    {
        QList<AlternativeMedicineData> many;
        for (int i = 0; i < 30; ++i)
            many.append(alternate(QString::number(i), QStringLiteral("Alt %1").arg(i)));
        QList<int> replaced;
        auto view = make(rowWith(many), false, [&replaced](int index) { replaced.append(index); });
        view->resize(int(kWidth * 0.3), int(kHeight * 0.63));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QCoreApplication::processEvents();
        const int first = int(view->tiles().size());
        QVERIFY(first > 0);
        // Fewer than 30 proves that tiles are made on demand. If the panel were tall enough for
        // all of them, the rest of this test would show nothing.
        QVERIFY2(first < 30, qPrintable(QString::number(first)));
        // Those made cover the visible part of the list.
        QScrollArea *list = view->tileList();
        const AlternateTile *lastMade = view->tiles().last();
        // The lower edge of the last tile is measured in the scrolled widget. The list is still at
        // its top, so reaching the viewport's height means no gap is visible below the tiles.
        QVERIFY(lastMade->mapTo(list->widget(), QPoint(0, lastMade->height())).y() >= list->viewport()->height());

        QScrollBar *bar = list->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        QCoreApplication::processEvents();
        const int middle = int(view->tiles().size());
        QVERIFY(middle > first);
        // One jump may not reach the end, because tiles made on the way can lengthen the list and
        // raise the maximum. The guard stops the loop after ten rounds if the bar never catches
        // up.
        for (int guard = 0; guard < 10 && bar->value() < bar->maximum(); ++guard) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
        QCOMPARE(view->tiles().size(), 30);
        for (int i = 0; i < 30; ++i) {
            // Made in several batches, the tiles must still lie in the order of the alternates,
            // with no gap and no repeat.
            QCOMPARE(view->tiles().at(i)->index(), i);
            QCOMPARE(view->tiles().at(i)->nameLabel()->fullText(), QStringLiteral("Alt %1").arg(i));
            QVERIFY(view->tiles().at(i)->isVisible());
        }
        // The last one lies in view at the end of the list.
        AlternateTile *last = view->tiles().last();
        const int lastTop = last->mapTo(list->viewport(), QPoint(0, 0)).y();
        QVERIFY(lastTop >= 0 && lastTop < list->viewport()->height());
        QTest::mouseClick(last->replaceButton(), Qt::LeftButton);
        QCOMPARE(replaced, QList<int>{29});

        // Tab order runs through the tiles made late as through the first.
        for (int i = first - 1; i < first + 1; ++i) {
            // The two rounds cover the seam between the batches: with 6 tiles made at first, they
            // check the steps from tile 5 to 6 and from 6 to 7.
            QWidget *next = view->tiles().at(i)->replaceButton()->nextInFocusChain();
            // The focus chain also holds widgets that Tab passes over, such as labels, so these
            // are skipped. It is a ring, so the walk comes back round instead of running off an
            // end.
            while (next && !(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            QCOMPARE(next, view->tiles().at(i + 1)->replaceButton());
        }
    }

    // By keys: Down and Up walk the alternates (tiles not made yet are made
    // and scrolled into view), the ends keep the keys, Enter replaces with
    // the one that has them, Escape hands the keys back; modified keys are
    // left to the screen.
    void theKeysWalkTheAlternates()
    {
        QList<AlternativeMedicineData> many;
        for (int i = 0; i < 30; ++i)
            many.append(alternate(QString::number(i), QStringLiteral("Alt %1").arg(i)));
        QList<int> replaced;
        auto view = make(rowWith(many), true, [&replaced](int index) { replaced.append(index); });
        int returned = 0;
        connect(view.get(), &AlternateView::keysReturned, this, [&returned] { ++returned; });
        // Lower than in the other tests, 400 pixels, so that walking down soon leaves the visible
        // tiles.
        view->resize(int(kWidth * 0.3), int(kHeight * 0.5));
        view->show();
        view->activateWindow();
        // Without an active window QApplication::focusWidget() is null and the key presses below
        // would have no target.
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QCOMPARE(view->focusedAlternate(), -1);
        // Valid places are 0 to 29, so 30 is one past the end and is refused; -1 above stands for
        // no alternate having the keys.
        QVERIFY(!view->focusAlternate(30));
        QVERIFY(view->focusAlternate(0));
        QCOMPARE(view->focusedAlternate(), 0);
        // The target is looked up anew for each key, since the focus moves from tile to tile. A
        // failed QVERIFY in here marks the test as failed but returns from the lambda alone.
        const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QWidget *target = QApplication::focusWidget();
            QVERIFY(target);
            QTest::keyClick(target, key, modifiers);
        };
        // Up on the first keeps it.
        press(Qt::Key_Up);
        QCOMPARE(view->focusedAlternate(), 0);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QCOMPARE(view->focusedAlternate(), 2);
        press(Qt::Key_Up);
        QCOMPARE(view->focusedAlternate(), 1);
        press(Qt::Key_Return);
        // Replacing leaves the keys on alternate 1, which the loop below counts on: its 28 presses
        // lead from 1 to 29.
        QCOMPARE(replaced, QList<int>{1});
        // Far down the list: each step makes the next tile and shows it.
        QScrollArea *list = view->tileList();
        for (int i = 1; i < 29; ++i)
            press(Qt::Key_Down);
        QCOMPARE(view->focusedAlternate(), 29);
        press(Qt::Key_Down);
        QCOMPARE(view->focusedAlternate(), 29);
        QCOMPARE(view->tiles().size(), 30);
        AlternateTile *last = view->tiles().last();
        // Here the whole tile must be in view, not just its top edge, because the user has to see
        // what Enter would replace.
        const QRect inView(last->mapTo(list->viewport(), QPoint(0, 0)), last->size());
        QVERIFY2(list->viewport()->rect().contains(inView),
                 qPrintable(QStringLiteral("tile at %1..%2, view 0..%3")
                                .arg(inView.top())
                                .arg(inView.bottom())
                                .arg(list->viewport()->height())));
        // Enter on the number pad arrives with the keypad modifier set, which must not count as a
        // modified key.
        press(Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(replaced, (QList<int>{1, 29}));
        // Shift+Enter and Ctrl+Up are the screen's.
        press(Qt::Key_Return, Qt::ShiftModifier);
        press(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(replaced, (QList<int>{1, 29}));
        // Had Ctrl+Up been taken as a plain Up, the keys would now be on 28.
        QCOMPARE(view->focusedAlternate(), 29);
        QCOMPARE(returned, 0);
        press(Qt::Key_Escape);
        QCOMPARE(returned, 1);
        QCOMPARE(replaced, (QList<int>{1, 29}));
    }

    // The tile that has the keys wears a frame of the focus colour; the others do not.
    void theTileWithTheKeysShowsIt()
    {
        auto view = make(rowWith({alternate("A", "Alt A"), alternate("B", "Alt B")}));
        view->resize(int(kWidth * 0.3), int(kHeight * 0.63));
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QVERIFY(view->focusAlternate(1));
        // The focus change may take a turn of the event loop to reach the tile, so this waits for
        // it instead of checking once.
        QTRY_VERIFY(view->tiles().at(1)->hasKeys());
        const auto framed = [](AlternateTile *tile) {
            const QImage shot = tile->grab().toImage();
            // Halfway down its left edge, where nothing of the tile's own stands.
            int focusColoured = 0;
            // One matching pixel in the three leftmost columns is enough, so the frame's exact
            // width and smoothing do not matter.
            for (int x = 0; x < 3; ++x) {
                const QColor c = shot.pixelColor(x, shot.height() / 2);
                // The limits describe a bright cyan. White and the indicator grey fail on red, at
                // 255 and 191; the indicator green fails too, with a red of 118.
                focusColoured += c.red() < 90 && c.green() > 180 && c.blue() > 200 ? 1 : 0;
            }
            return focusColoured > 0;
        };
        QVERIFY(framed(view->tiles().at(1)));
        QVERIFY(!framed(view->tiles().at(0)));
        // Moving the keys back shows that the frame follows them: tile 0 gains it and tile 1 has
        // to lose it.
        QVERIFY(view->focusAlternate(0));
        QTRY_VERIFY(framed(view->tiles().at(0)));
        QVERIFY(!framed(view->tiles().at(1)));
    }
};

// Widgets need a QApplication, which this macro creates. The .moc file is included after it
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAlternateView)
#include "test_alternate_view.moc"
