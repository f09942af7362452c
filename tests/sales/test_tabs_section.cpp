// The row of open bill tabs and the terminal's compact-sales switch it follows.
#include "core/session/session_context.h"
#include "core/state/shared_states.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/view/tabs_section.h"
#include "setup/controllers/setup_module_provider.h"
#include "setup/models/admin_data.h"
#include "support/app_fixture.h"
#include "widgets/responsive.h"
#include "widgets/text/elided_label.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Checks the row of bill tabs against the one sales session that all cases share. Each case seeds
// that session with openTabs, builds a row on a fresh page with newRow, and then reads the row's
// widgets or spies on its signals. The session has to be filled before the row is built, because
// the row takes its cells from it. The terminal switch cases go through the setup provider and
// wait for its task to end, so row, session and terminal list can be read right after. The last
// case connects the row's signals to the real tab operations.
class TestTabsSection : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    // The open tabs: the compact-sales tab first when asked for, then bill tabs.
    static void openTabs(bool compact, int billTabs, int current = 0)
    {
        // A reference to the session's own list, so clearing and appending here change the live
        // tabs.
        SalesTabList &tabs = SalesModel::session().tabs();
        tabs.clear();
        SalesModel::session().smallSalesEnabled = compact;
        if (compact)
            tabs.append(SalesTab{nullptr, std::make_shared<SmallSalesModel>()});
        // Bill tabs start at index 1 behind a compact tab and at 0 without one: openTabs(true, 3,
        // 2) puts bills at 1 to 3 and makes the second bill current.
        for (int i = 0; i < billTabs; ++i)
            tabs.append(SalesTab{std::make_shared<SalesTabModel>(), nullptr});
        // The index counts the compact tab too and is not checked here, so callers must pass one
        // that lies inside the list.
        SalesModel::session().currentSalesTabIndex = current;
    }

    TabsSection *newRow()
    {
        // Height comes before width. Cell sizes are worked out from these two numbers, not from
        // the parent's real size.
        auto *row = new TabsSection(800, 1200, m_fixture->pushPage());
        row->parentWidget()->resize(1200, 100);
        return row;
    }

    SetupModuleProvider *setup() { return SharedStates::get<SetupModuleProvider>(); }

private Q_SLOTS:
    void init()
    {
        // cleanup has already released the last fixture, so two are never alive at once, although
        // make_unique builds the new one before the assignment.
        m_fixture = std::make_unique<AppFixture>();
        Responsive::init(1200);
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().smallSalesEnabled = false;
        SalesModel::session().currentSalesTabIndex = 0;
        // The terminal list is static and two cases fill it, so it is emptied both before and
        // after each case.
        AdminData::posList.clear();
    }
    void cleanup()
    {
        m_fixture.reset();
        AdminData::posList.clear();
    }

    void newTabButtonUpToTheLimit_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("billTabs");
        // The limit counts bill tabs alone: a compact tab with 8 bills makes 9 tabs and still
        // offers the button, while 9 bills without a compact tab do not.
        QTest::addColumn<bool>("offered");
        QTest::newRow("one bill tab") << false << 1 << true;
        QTest::newRow("8 bill tabs") << false << 8 << true;
        QTest::newRow("9 bill tabs: the limit") << false << 9 << false;
        QTest::newRow("compact and 8 bill tabs") << true << 8 << true;
        QTest::newRow("compact and 9 bill tabs: 10 open") << true << 9 << false;
    }
    void newTabButtonUpToTheLimit()
    {
        QFETCH(bool, compact);
        QFETCH(int, billTabs);
        QFETCH(bool, offered);
        // Makes the first bill tab current in either layout.
        openTabs(compact, billTabs, compact ? 1 : 0);
        TabsSection *row = newRow();
        QCOMPARE(row->tabCount(), billTabs + (compact ? 1 : 0));
        // The button is null when no tab may be added, which is why the click below is guarded.
        QCOMPARE(row->newTabButton() != nullptr, offered);
        if (offered) {
            QSignalSpy pressed(row, &TabsSection::newTabPressed);
            row->newTabButton()->click();
            QCOMPARE(pressed.size(), 1);
        }
    }

    // The compact-sales tab has no close control; every bill tab has one, the only one too.
    void closeControls_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("billTabs");
        QTest::newRow("only bill tab") << false << 1;
        QTest::newRow("three bill tabs") << false << 3;
        QTest::newRow("compact and one bill tab") << true << 1;
        QTest::newRow("compact and four bill tabs") << true << 4;
    }
    void closeControls()
    {
        QFETCH(bool, compact);
        QFETCH(int, billTabs);
        openTabs(compact, billTabs);
        TabsSection *row = newRow();
        // Nothing is connected to close a tab here, so the indices stay put while the loop clicks.
        // With a compact tab and four bills the signals carry 1, 2, 3 and 4.
        QSignalSpy closed(row, &TabsSection::closeTabPressed);
        for (int i = 0; i < row->tabCount(); ++i) {
            const bool isCompact = compact && i == 0;
            QCOMPARE(row->closeButton(i) == nullptr, isCompact);
            if (!isCompact)
                row->closeButton(i)->click();
        }
        QCOMPARE(closed.size(), billTabs);
        for (int i = 0; i < billTabs; ++i)
            QCOMPARE(closed.at(i).at(0).toInt(), i + (compact ? 1 : 0));
    }

    void clickSelectsAndCurrentTabStandsOut()
    {
        openTabs(true, 3, 2);
        // Index 0 is the compact tab, whose sales pointer is null, so the first bill is at 1. The
        // label is set before the row is built.
        SalesModel::session().salesViewModel()[1].sales->tabLabel = QStringLiteral("Asha Rao");
        TabsSection *row = newRow();
        QCOMPARE(row->tabLabel(0)->fullText(), QStringLiteral("Small Sales"));
        QCOMPARE(row->tabLabel(1)->fullText(), QStringLiteral("Asha Rao"));
        // A bill without a label of its own falls back to this text.
        QCOMPARE(row->tabLabel(2)->fullText(), QStringLiteral("New Sell"));
        for (int i = 0; i < row->tabCount(); ++i) {
            const QColor expected = i == 2 ? QColor(Qt::black) : QColor(Qt::white);
            QCOMPARE(row->tabLabel(i)->palette().color(QPalette::WindowText), expected);
            QVERIFY(row->tabLabel(i)->font().bold());
        }
        QSignalSpy selected(row, &TabsSection::tabPressed);
        // One click lands near the cell's corner and the next on the label itself. Both have to
        // report the tab's index, so the label must not swallow the press.
        QTest::mouseClick(row->tabCell(3), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseClick(row->tabLabel(1), Qt::LeftButton);
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.at(0).at(0).toInt(), 3);
        QCOMPARE(selected.at(1).at(0).toInt(), 1);
        // A press on the close control closes, never selects.
        row->closeButton(1)->click();
        QCOMPARE(selected.size(), 2);
    }

    // White labels stand on the bar's grey, not on the window colour.
    void theBarIsGreyUnderTheCells()
    {
        openTabs(false, 2, 0);
        TabsSection *row = newRow();
        // Stretched to the full 1200 so that bare bar is left to the right of the two 95 wide
        // cells.
        row->resize(1200, row->height());
        row->parentWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(row->window()));
        const QImage picture = row->grab().toImage();
        // The reference colour is taken 3 pixels from the right edge, well clear of the cells.
        const QColor grey = picture.pixelColor(picture.width() - 3, picture.height() / 2);
        // Behind the other tab's cell too.
        const QRect other = row->tabCell(1)->geometry();
        // The point is given in the cell's coordinates and has to be mapped to the row's, since
        // the picture was taken of the row.
        const QPoint inside = row->tabCell(1)->mapTo(row, QPoint(6, other.height() / 2));
        QCOMPARE(picture.pixelColor(inside), grey);
        // White has a grey value of 255, so this bound also rules out a light window colour behind
        // the white labels.
        QVERIFY(qGray(grey.rgb()) < 160);
    }

    void cellSizesFollowTheWindow()
    {
        openTabs(false, 2);
        TabsSection *row = newRow();
        QCOMPARE(row->height(), 40); // 0.05 of 800
        // 0.079 of 1200 is 94.8, which becomes 95.
        QCOMPARE(row->tabCell(0)->size(), QSize(95, 40)); // 0.079 of 1200
    }

    void longLabelIsCutOnOneLine()
    {
        openTabs(false, 1);
        SalesModel::session().salesViewModel()[0].sales->tabLabel =
            QStringLiteral("Venkataraghavan Subramaniam Iyer of Mylapore");
        TabsSection *row = newRow();
        // Whether the text is cut depends on the width the label is given, so the window is shown
        // before the label is asked.
        row->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(row->window()));
        ElidedLabel *label = row->tabLabel(0);
        QVERIFY(label->isElided());
        // 0x2026 is the single ellipsis character, not three dots.
        QVERIFY(label->shownText().endsWith(QChar(0x2026)));
        QVERIFY(!label->shownText().contains(QLatin1Char('\n')));
    }

    // The switch for this terminal shows at once: compact tab first, no close, ten allowed.
    void compactSalesSwitchedOnShowsAtOnce()
    {
        openTabs(false, 9, 3);
        SessionContext::currentPosID = QStringLiteral("POS-1");
        // This terminal is second in the list, so its position and its ID are both put to the
        // test: the switch is called with the position.
        AdminData::posList = {PosAdminData{QStringLiteral("POS-9"), QStringLiteral("Back"), false},
                              PosAdminData{QStringLiteral("POS-1"), QStringLiteral("Counter"), false}};
        // Holding the bill's pointer lets the case find it again after the compact tab moves it
        // from index 3 to 4.
        const std::shared_ptr<SalesTabModel> shown = SalesModel::session().salesViewModel().at(3).sales;
        TabsSection *row = newRow();
        QCOMPARE(row->tabCount(), 9);
        QVERIFY(!row->newTabButton());

        QCoro::waitFor(setup()->toggleSystemStatus(1, true, row));
        QVERIFY(SalesModel::session().smallSalesEnabled);
        QVERIFY(AdminData::posList.at(1).allowSmallSales);
        QVERIFY(SalesModel::session().salesViewModel().first().isSmallSales());
        // The same bill stays in front.
        QCOMPARE(SalesModel::session().salesViewModel().at(SalesModel::session().currentSalesTabIndex).sales, shown);
        // The row is not rebuilt by the test here, so the tenth tab shows that the switch itself
        // refreshes it.
        QCOMPARE(row->tabCount(), 10);
        QVERIFY(!row->closeButton(0));
        QVERIFY(row->closeButton(1));
        QCOMPARE(row->tabLabel(0)->fullText(), QStringLiteral("Small Sales"));
        QCOMPARE(row->tabLabel(0)->toolTip(), QStringLiteral("Small Sales\n(1 Pay Mode)"));
        QVERIFY(!row->newTabButton());

        // Switched on again: no second compact tab.
        QCoro::waitFor(setup()->toggleSystemStatus(1, true, row));
        QCOMPARE(SalesModel::session().salesViewModel().size(), 10);

        // Closing a bill tab opens room for one more.
        SalesModel::session().tabs().removeAt(SalesModel::session().tabs().size() - 1);
        row->buildView();
        QVERIFY(row->newTabButton());
    }

    void otherTerminalOrSwitchedOff()
    {
        openTabs(true, 2, 1);
        SessionContext::currentPosID = QStringLiteral("POS-1");
        AdminData::posList = {PosAdminData{QStringLiteral("POS-9"), QStringLiteral("Back"), false},
                              PosAdminData{QStringLiteral("POS-1"), QStringLiteral("Counter"), true}};
        TabsSection *row = newRow();
        QSignalSpy changed(setup(), &SetupModuleProvider::changed);

        // Another terminal's switch changes nothing of this one's tabs.
        QCoro::waitFor(setup()->toggleSystemStatus(0, true, row));
        QVERIFY(AdminData::posList.at(0).allowSmallSales);
        QCOMPARE(SalesModel::session().salesViewModel().size(), 3);
        QVERIFY(SalesModel::session().smallSalesEnabled);
        // The other terminal's entry did change, so the signal is sent once even though these tabs
        // stay as they are.
        QCOMPARE(changed.size(), 1);

        // Off: compact sales stops; the tab goes when the sales screen next opens.
        QCoro::waitFor(setup()->toggleSystemStatus(1, false, row));
        QVERIFY(!SalesModel::session().smallSalesEnabled);
        QCOMPARE(SalesModel::session().salesViewModel().size(), 3);
        QCOMPARE(changed.size(), 2);
        // Now a plain tab, it shows a close control and the limit is 9 again.
        QVERIFY(row->closeButton(0));

        // A row that is not there changes nothing.
        QCoro::waitFor(setup()->toggleSystemStatus(5, true, row));
        QVERIFY(!SalesModel::session().smallSalesEnabled);
        // Position 5 lies past the two entries, so no further signal is sent.
        QCOMPARE(changed.size(), 2);
    }

    // Wired as the billing screens wire it: the only bill tab is not closed, "+" adds one.
    void wiredToTheTabOperations()
    {
        openTabs(false, 1);
        TabsSection *row = newRow();
        QWidget *screen = row->parentWidget();
        // The page is the context object, so Qt drops the connection when the page is destroyed
        // and the captured pointer is not used after that.
        connect(row, &TabsSection::newTabPressed, screen, [screen] { CommonSalesController::newTab(screen); });
        connect(row, &TabsSection::closeTabPressed, screen, [screen](int index) {
            QCoro::waitFor(CommonSalesController::closeTab(index, screen, 800, 1200));
        });
        row->closeButton(0)->click();
        // The wait inside the connected lambda means closeTab has finished by the time click
        // returns, so the count can be checked at once.
        QCOMPARE(SalesModel::session().salesViewModel().size(), 1);
        row->newTabButton()->click();
        QCOMPARE(SalesModel::session().salesViewModel().size(), 2);
        // The added tab also becomes the current one.
        QCOMPARE(SalesModel::session().currentSalesTabIndex, 1);
    }
};

QTEST_MAIN(TestTabsSection)
#include "test_tabs_section.moc"
