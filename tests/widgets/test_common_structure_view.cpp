// The page scaffold: where its layers lie, the collapse cycle, the click on
// an empty spot, the keys on its own node and the page's Tab chain.
#include "core/navigation/navigator.h"
#include "core/session/session_context.h"
#include "core/session/session_providers.h"
#include "core/session/store_details.h"
#include "root/app_states.h"
#include "support/app_fixture.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/frame/settings_widget.h"
#include "widgets/frame/side_icons.h"
#include "widgets/frame/top_bar.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Checks the page scaffold by building it around throwaway content, showing it at a fixed window
// size and comparing widget rectangles, visibility, focus and shared state with expected values.
// The layout arithmetic is tested on its own through a static geometry function, then again on
// real widgets, where fractions appear as whole pixels. Tests drive the scaffold either by
// simulated clicks and keys or by changing the shared providers and static flags it listens to.
// Because that state is not owned by a scaffold, it is put back to a known start before each test
// or data row, and the order of calls inside a test matters.
bool near(double a, double b)
{
    // The tolerance is absolute, so an expected value of 0, such as the width of a closed panel,
    // is compared as sensibly as 726.4.
    return std::abs(a - b) < 1e-6;
}

// Prints both numbers on failure, which a bare QVERIFY would not. The macro uses its arguments in
// the condition and again in the message, so pass expressions without side effects. QVERIFY2
// returns from the enclosing function when it fails, so this belongs directly in a test function
// that returns void.
#define QCOMPARE_NEAR(actual, expected)                                                                               \
    QVERIFY2(near((actual), (expected)),                                                                              \
             qPrintable(QStringLiteral(#actual " is %1, expected %2").arg(actual).arg(expected)))

// A screen's content: a blank area with a button and a field.
struct Content {
    // Has no parent until a scaffold takes it in; from then on it goes when the scaffold does. The
    // other pointers are its children and must not be deleted separately.
    QWidget *root = nullptr;
    QPushButton *button = nullptr;
    QLineEdit *first = nullptr;
    QLineEdit *second = nullptr;
};

// The order of creation and layout (first, second, save) is the order the Tab tests expect, and
// those tests identify widgets by the object names set here. Renaming or reordering a control
// changes their expected lists.
Content makeContent()
{
    Content c;
    c.root = new QWidget;
    c.root->setObjectName(QStringLiteral("content"));
    auto *column = new QVBoxLayout(c.root);
    c.first = new QLineEdit;
    c.first->setObjectName(QStringLiteral("first"));
    c.second = new QLineEdit;
    c.second->setObjectName(QStringLiteral("second"));
    c.button = new QPushButton(QStringLiteral("Save"));
    c.button->setObjectName(QStringLiteral("save"));
    column->addWidget(c.first);
    column->addWidget(c.second);
    column->addWidget(c.button);
    // The stretch pushes the controls to the top and leaves the lower part of the content empty.
    // The click test relies on that empty area for its blank spot.
    column->addStretch(1);
    return c;
}

// Records the keys that reach the screen around the scaffold.
class ScreenHost : public QWidget {
public:
    // In order of arrival. A key gets here when the focused widget and the parents between it and
    // this host have left the event unaccepted.
    QList<int> keys;

protected:
    // Does not call the base class, and a key event starts out accepted, so a recorded key goes no
    // further up.
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data, calling it once per row. The helpers stand above the slots section so that they are
// not taken for tests.
class TestCommonStructureView : public QObject {
    Q_OBJECT
    std::unique_ptr<AppFixture> m_fixture;
    // Looked up at each use instead of being kept in a member, so no pointer is carried over from
    // one test's fixture to the next.
    CollapseProvider *collapse() { return SharedStates::get<CollapseProvider>(); }
    SettingProvider *settings() { return SharedStates::get<SettingProvider>(); }

    // The unique_ptr owns the scaffold, and through it the child and the widgets in the options.
    // Being a local of the test, the scaffold is destroyed before cleanup() drops the fixture.
    // Anything the onOptions lambda captures by reference has to be declared before the scaffold
    // so that it outlives it.
    static std::unique_ptr<CommonStructureView> scaffold(QWidget *child, CommonStructureView::Options options = {},
                                                         std::function<void()> onOptions = {},
                                                         bool showOptionsIcon = true)
    {
        return std::make_unique<CommonStructureView>(child, [](QJsonObject) {}, std::move(onOptions),
                                                     QStringLiteral("Inventory"), showOptionsIcon, options);
    }
    static void showAt(QWidget *w, int width, int height)
    {
        // Sized before it is shown, so the first visible layout is already made for the wanted
        // size. Waiting for exposure lets the checks that follow read settled geometry and real
        // visibility.
        w->resize(width, height);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

private Q_SLOTS:
    // Runs before every test function and, for data-driven tests, before every row, so no row sees
    // what an earlier one left behind.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        Responsive::resetForTesting();
        // A static flag shared by all scaffolds: left true by one test, it would have the popup
        // open at the start of the next.
        CommonStructureView::showOptionWidget = false;
        SessionContext::currentMigrationStatus = QStringLiteral("completed");
        // Inserting a key again replaces its value, so repeating this for each row leaves the same
        // three entries.
        for (const char *key : {"sales", "inventory", "promotions"})
            StoreDetails::uiComponentRoleControl.insert(QString::fromLatin1(key), QJsonValue(1));
    }
    // Qt Test calls this after a failed test too. The fixture goes first and the shared sizing is
    // reset last, so nothing done while the fixture is torn down can leave a value behind.
    void cleanup()
    {
        m_fixture.reset();
        Responsive::resetForTesting();
    }

    // The layout as a function of the window and the panel state.
    void geometry_data()
    {
        QTest::addColumn<bool>("collapsible");
        QTest::addColumn<bool>("showSideWidget");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<double>("contentWidth");
        QTest::addColumn<double>("panelWidth");
        QTest::addColumn<double>("factor");
        QTest::addColumn<bool>("tab");
        QTest::addColumn<double>("buttonRight");
        QTest::addColumn<double>("popupRight");
        // With the panel open, the button ends 290 px and the popup 160 px before the window's
        // right edge (710 and 840 of 1000). With it closed, both end 20 px before that edge, at
        // 980.
        QTest::newRow("open") << true << true << false << true << 685.0 << 270.0 << 1.0 << true << 710.0 << 840.0;
        QTest::newRow("collapsed") << true << true << true << true << 937.0 << 0.0 << 1.3 << true << 980.0 << 980.0;
        // The panel is closed here for want of a side widget, not because of the collapsed flag,
        // yet the factor is still 1.3 and the tab still shows.
        QTest::newRow("no side widget, collapsible")
            << true << false << false << true << 937.0 << 0.0 << 1.3 << true << 980.0 << 980.0;
        QTest::newRow("no side widget, fixed") << false << false << false << true << 937.0 << 0.0 << 1.0 << false
                                               << 980.0 << 980.0;
        QTest::newRow("fixed, open") << false << true << false << true << 685.0 << 270.0 << 1.0 << false << 710.0
                                     << 840.0;
        // The collapsed state is shared, so a fixed page can find it already set by another page.
        // It then closes its panel as well but keeps the factor at 1.0 and offers no tab.
        QTest::newRow("fixed, collapsed elsewhere") << false << true << true << true << 937.0 << 0.0 << 1.0 << false
                                                    << 980.0 << 980.0;
        // Without the toggle there is no tab, but the factor still follows the closed panel:
        // hiding the tab does not make the page a fixed one.
        QTest::newRow("toggle off, collapsed") << true << true << true << false << 937.0 << 0.0 << 1.3 << false
                                               << 980.0 << 980.0;
        QTest::newRow("toggle off, open") << true << true << false << false << 685.0 << 270.0 << 1.0 << false << 710.0
                                          << 840.0;
    }
    void geometry()
    {
        QFETCH(bool, collapsible);
        QFETCH(bool, showSideWidget);
        QFETCH(bool, collapsed);
        QFETCH(bool, toggle);
        QFETCH(double, contentWidth);
        QFETCH(double, panelWidth);
        QFETCH(double, factor);
        QFETCH(bool, tab);
        QFETCH(double, buttonRight);
        QFETCH(double, popupRight);
        // The braces fill the state in declaration order, so the four flags must stay in this
        // sequence; swapping two of them would still compile. The last member is the popup's size.
        const ScaffoldGeometry g = CommonStructureView::geometryFor(
            QSizeF(1000, 800), {collapsible, showSideWidget, collapsed, toggle, QSizeF(200, 100)});
        // An open panel starts at 1000 - 270 = 730, while the content runs from 57 to 57 + 685 =
        // 742, so the two overlap by 12 px. With the panel closed, the content ends at 57 + 937 =
        // 994, 6 px before the window's edge.
        QCOMPARE_NEAR(g.content.width(), contentWidth);
        QCOMPARE_NEAR(g.content.height(), 726.4);
        QCOMPARE_NEAR(g.content.top(), 73.6);
        QCOMPARE_NEAR(g.content.left(), 3 + SideIcons::kWidth + 6.0);
        QCOMPARE_NEAR(g.sidePanel.width(), panelWidth);
        // Holds for a closed panel too: at zero width it still sits on the window's right edge.
        QCOMPARE_NEAR(g.sidePanel.right(), 1000.0);
        QCOMPARE_NEAR(g.sidePanel.top(), 73.6);
        QCOMPARE_NEAR(g.sidePanel.height(), 726.4);
        // The panel's line depends on the toggle and not on collapsible, so the fixed, open row
        // has a line although it has no tab.
        QCOMPARE(g.panelLine, panelWidth > 0 && toggle);
        QCOMPARE_NEAR(g.widthScaleFactor, factor);
        QCOMPARE(g.showsCollapseTab, tab);
        if (tab) {
            // The tab's top edge, not its centre, lies halfway down the panel: 73.6 + 726.4 / 2 =
            // 436.8.
            QCOMPARE_NEAR(g.collapseTab.top(), 436.8);
            QCOMPARE_NEAR(g.collapseTab.height(), 38.0);
            // The arrow follows the collapsed flag and not the panel's width: with no side widget
            // and collapsed false, the panel is closed but the arrow does not point left.
            QCOMPARE(g.collapseTabPointsLeft, collapsed);
            if (collapsed) {
                QCOMPARE_NEAR(g.collapseTab.width(), 24.0);
                QCOMPARE_NEAR(g.collapseTab.right(), 995.0);
            } else {
                QCOMPARE_NEAR(g.collapseTab.width(), 22.0);
                // 730 is the left edge of an open 270 px panel. The row without a side widget
                // expects the tab here too, since its place also follows the collapsed flag.
                QCOMPARE_NEAR(g.collapseTab.left(), 730.0);
            }
        }
        QCOMPARE_NEAR(g.optionsButton.right(), buttonRight);
        QCOMPARE_NEAR(g.optionsButton.bottom(), 800 - 13.6);
        QCOMPARE_NEAR(g.optionsButton.width(), 48.0);
        QCOMPARE_NEAR(g.optionsPopup.right(), popupRight);
        QCOMPARE_NEAR(g.optionsPopup.bottom(), 800 - 32.0);
        QCOMPARE(g.optionsPopup.size(), QSizeF(200, 100));
        QCOMPARE(g.settings, QRectF(SettingsWidget::panelGeometry(QSizeF(1000, 800))));
        QCOMPARE_NEAR(g.page.height(), 800.0);
    }

    // The widgets lie where the layout says, and the scaffold writes the shared sizing.
    void placedAt1000x800()
    {
        Content c = makeContent();
        auto *side = new QLabel(QStringLiteral("History"));
        CommonStructureView::Options options;
        options.isCollapsible = true;
        options.sideWidget = side;
        options.optionWidget = new QLabel(QStringLiteral("Add stock"));
        options.optionsWidth = 200;
        options.optionsHeight = 100;
        auto view = scaffold(c.root, options);
        showAt(view.get(), 1000, 800);
        QCOMPARE(view->contentArea()->geometry(), QRect(57, 74, 685, 726));
        QCOMPARE(view->sidePanel()->geometry(), QRect(730, 74, 270, 726));
        QVERIFY(view->sidePanel()->isVisible());
        QVERIFY(side->isVisible());
        QVERIFY(view->collapseTab());
        QCOMPARE(view->collapseTab()->geometry(), QRect(730, 437, 22, 38));
        // From the layout: right edge 710 less 48 gives x = 662, and bottom edge 786.4 less 48
        // gives 738.4, shown as 738.
        QCOMPARE(view->optionsButton()->geometry(), QRect(662, 738, 48, 48));
        QCOMPARE(view->sideIcons()->geometry().topLeft(), QPoint(3, 64));
        QCOMPARE(view->topBar()->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(view->topBar()->width(), 1000);
        QCOMPARE(view->settingsLayer()->geometry(), SettingsWidget::panelGeometry(QSizeF(1000, 800)));
        // Both layers exist from the start and are merely hidden, which is why their geometry can
        // be read while they are closed.
        QVERIFY(!view->settingsLayer()->isVisible());
        QVERIFY(!view->optionsPopup()->isVisible());
        QCOMPARE(view->child(), c.root);
        QVERIFY(view->contentArea()->isAncestorOf(c.root));
        // The content fills its area without a margin, so the child has exactly the area's size.
        QCOMPARE(c.root->size(), QSize(685, 726));
        QCOMPARE(Responsive::widthScaleFactor, 1.0);
        QCOMPARE(Responsive::screenWidth(), 1000.0);
        QCOMPARE(view->sideIcons()->currentScreen(), QStringLiteral("Inventory"));
        QCOMPARE(view->topBar()->screenName(), QStringLiteral("Inventory"));
        // The window fits the layout: nothing to scroll.
        QCOMPARE(view->scrollArea()->verticalScrollBar()->maximum(), 0);

        // The setter, unlike a bare write to the static flag, also brings scaffolds already on
        // screen up to date. The popup then lies at 840 - 200 = 640 and 768 - 100 = 668.
        CommonStructureView::setShowOptionWidget(true);
        QVERIFY(view->optionsPopup()->isVisible());
        QCOMPARE(view->optionsPopup()->geometry(), QRect(640, 668, 200, 100));
    }

    // Tab pressed twice: collapsed and back; the top bar is told, not rebuilt.
    void collapseCycle()
    {
        Content c = makeContent();
        CommonStructureView::Options options;
        options.isCollapsible = true;
        options.sideWidget = new QLabel(QStringLiteral("History"));
        auto view = scaffold(c.root, options);
        showAt(view.get(), 1000, 800);
        // Kept so that the later comparisons can show that the same top bar object survives both
        // relayouts; a rebuilt bar would lose its search text and focus.
        TopBar *bar = view->topBar();
        QVERIFY(!bar->isSidePanelCollapsed());
        QVERIFY(!view->layoutGeometry().collapseTabPointsLeft);

        QTest::mouseClick(view->collapseTab(), Qt::LeftButton);
        QVERIFY(collapse()->isCollapsed);
        QCOMPARE(view->topBar(), bar);
        QVERIFY(bar->isSidePanelCollapsed());
        QVERIFY(!view->sidePanel()->isVisible());
        QCOMPARE(view->contentArea()->width(), 937);
        QCOMPARE(Responsive::widthScaleFactor, 1.3);
        QVERIFY(view->layoutGeometry().collapseTabPointsLeft);
        // Collapsed, the tab is 24 px wide and ends at 995, hence x = 971. Open, it is 22 px wide
        // and starts at 730.
        QCOMPARE(view->collapseTab()->geometry(), QRect(971, 437, 24, 38));
        // QRect::right() is left + width - 1 for integer rectangles, so 1 is added to get the true
        // edge.
        QCOMPARE(view->optionsButton()->geometry().right() + 1, 980);

        QTest::mouseClick(view->collapseTab(), Qt::LeftButton);
        QVERIFY(!collapse()->isCollapsed);
        QCOMPARE(view->topBar(), bar);
        QVERIFY(!bar->isSidePanelCollapsed());
        QVERIFY(view->sidePanel()->isVisible());
        QCOMPARE(view->contentArea()->width(), 685);
        QCOMPARE(Responsive::widthScaleFactor, 1.0);
        QVERIFY(!view->layoutGeometry().collapseTabPointsLeft);
        QCOMPARE(view->collapseTab()->geometry(), QRect(730, 437, 22, 38));
    }

    // From the keyboard: Enter on the focused collapse tab and options button presses them.
    void enterPressesTheTabAndTheOptionsButton()
    {
        Content c = makeContent();
        CommonStructureView::Options options;
        options.isCollapsible = true;
        // Declared before the scaffold because the lambda handed to it keeps a reference to this
        // counter.
        int pressed = 0;
        auto view = scaffold(c.root, options, [&pressed] { ++pressed; });
        showAt(view.get(), 1000, 800);
        view->activateWindow();
        // A widget can hold the keyboard focus only in an active window, so activation has to
        // finish before setFocus() is checked.
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->collapseTab()->setFocus();
        QTRY_VERIFY(view->collapseTab()->hasFocus());
        QTest::keyClick(view->collapseTab(), Qt::Key_Return);
        QVERIFY(collapse()->isCollapsed);
        // The Enter key of the number pad is a different key code and carries the keypad modifier.
        // It must press the tab as well, so the modifier check has to let this one through while
        // refusing Ctrl.
        QTest::keyClick(view->collapseTab(), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(!collapse()->isCollapsed);
        view->optionsButton()->setFocus();
        QTRY_VERIFY(view->optionsButton()->hasFocus());
        QTest::keyClick(view->optionsButton(), Qt::Key_Return);
        QCOMPARE(pressed, 1);
        // A modified Enter is left to the screen's shortcuts.
        QTest::keyClick(view->optionsButton(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(pressed, 1);
    }

    // A screen that closes the panel without its set-up option removes the tab.
    void toggleOffShowsNoTab()
    {
        CommonStructureView::Options options;
        options.isCollapsible = true;
        auto view = scaffold(new QWidget, options);
        showAt(view.get(), 1000, 800);
        // setCollapse() closes the panel and withdraws the toggle along with it, whereas a press
        // on the tab goes through a toggle that leaves the tab in place.
        collapse()->setCollapse(true);
        QVERIFY(!collapse()->showCollapseToggle);
        QVERIFY(!view->collapseTab());
        QVERIFY(!view->sidePanel()->isVisible());
        // Whatever isCollapsed says.
        collapse()->isCollapsed = false;
        // Writing the field directly tells nobody; the scaffold lays itself out again on this
        // notification. The panel reopens, but tab and line stay away because the toggle is still
        // off.
        collapse()->notifyListeners();
        QVERIFY(!view->collapseTab());
        QVERIFY(view->sidePanel()->isVisible());
        QVERIFY(!view->layoutGeometry().panelLine);
        // Brings the toggle back, and with it both the tab and the panel's line.
        collapse()->openSidebar();
        QVERIFY(view->collapseTab());
        QVERIFY(view->layoutGeometry().panelLine);
    }

    void showSideWidgetFalse_data()
    {
        QTest::addColumn<bool>("collapsible");
        QTest::addColumn<double>("factor");
        QTest::newRow("fixed") << false << 1.0;
        QTest::newRow("collapsible") << true << 1.3;
    }
    void showSideWidgetFalse()
    {
        QFETCH(bool, collapsible);
        QFETCH(double, factor);
        CommonStructureView::Options options;
        options.isCollapsible = collapsible;
        options.showSideWidget = false;
        // A side widget is supplied on purpose: showSideWidget has to win over its presence.
        options.sideWidget = new QLabel(QStringLiteral("never shown"));
        auto view = scaffold(new QWidget, options);
        showAt(view.get(), 1000, 800);
        QCOMPARE(view->contentArea()->width(), 937);
        QVERIFY(!view->sidePanel()->isVisible());
        QCOMPARE(view->optionsButton()->geometry().right() + 1, 980);
        // The collapsed flag is false in both rows, so the difference between 1.0 and 1.3 comes
        // from isCollapsible alone.
        QCOMPARE(Responsive::widthScaleFactor, factor);
    }

    // Content that asks for less than the room gets what it asks while the panel is closed.
    void contentAsWideAsItNeeds()
    {
        auto *child = new QWidget;
        // The fixed policy and width make 400 px the most this child asks for, well below either
        // content width.
        child->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        child->setFixedWidth(400);
        CommonStructureView::Options options;
        options.isCollapsible = true;
        auto view = scaffold(child, options);
        showAt(view.get(), 1000, 800);
        // While the panel is open the area keeps its 685 px whatever the child asks for. Closed,
        // the 937 px are an upper limit, and the area shrinks to the child's 400.
        QCOMPARE(view->contentArea()->width(), 685);
        collapse()->toggleCollapse();
        QCOMPARE(view->contentArea()->width(), 400);
    }

    // New-design pages have a white content area; the others the page's light green.
    void contentBackground_data()
    {
        QTest::addColumn<bool>("newDesign");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("light green") << false << AppColors::pageGreen;
        QTest::newRow("new design") << true << QRgb(0xFFFFFFFF);
    }
    void contentBackground()
    {
        QFETCH(bool, newDesign);
        QFETCH(QRgb, colour);
        CommonStructureView::Options options;
        options.isNewTempDesign = newDesign;
        options.showSideWidget = false;
        // The child is a plain QWidget, which paints no background of its own here, so the pixel
        // read below shows the content area's colour.
        auto view = scaffold(new QWidget, options, {}, false);
        showAt(view.get(), 1000, 800);
        const QImage image = view->grab().toImage();
        // Sets the alpha byte to opaque, so the comparison is about the colour and not about how
        // the grabbed image stores alpha. The point (500, 400) lies well inside the content, which
        // spans x 57 to 994.
        QCOMPARE(image.pixel(500, 400) | 0xFF000000, colour);
        // The page around it is light green either way.
        QCOMPARE(image.pixel(1, 400) | 0xFF000000, AppColors::pageGreen);
    }

    // A click that no control takes closes the settings page and the popup;
    // a click on a control, the popup or the settings page does not.
    void clickOnThePage_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("closes");
        QTest::newRow("blank part of the content") << "content" << true;
        QTest::newRow("gap beside the side icons") << "page" << true;
        QTest::newRow("side panel") << "panel" << true;
        QTest::newRow("a button") << "button" << false;
        QTest::newRow("a field") << "field" << false;
        QTest::newRow("inside the popup") << "popup" << false;
        QTest::newRow("inside the settings page") << "settings" << false;
    }
    void clickOnThePage()
    {
        QFETCH(QString, target);
        QFETCH(bool, closes);
        Content c = makeContent();
        int saves = 0;
        // Counts real presses, to show that the button still gets its click while the scaffold
        // watches for clicks on empty spots.
        QObject::connect(c.button, &QPushButton::clicked, c.button, [&saves] { ++saves; });
        CommonStructureView::Options options;
        options.sideWidget = new QLabel(QStringLiteral("History"));
        options.optionWidget = new QLabel(QStringLiteral("Add stock"));
        options.optionsWidth = 200;
        options.optionsHeight = 100;
        auto view = scaffold(c.root, options);
        showAt(view.get(), 1000, 800);
        // Both layers are opened before each click, so every row checks the settings page and the
        // popup together.
        settings()->updateLoading(true);
        CommonStructureView::setShowOptionWidget(true);
        QVERIFY(view->settingsLayer()->isVisible());
        QVERIFY(view->optionsPopup()->isVisible());

        QWidget *widget = nullptr;
        QPoint at;
        if (target == QLatin1String("content")) {
            widget = c.root;
            // 80 px above the foot of the content, within the empty stretch below the three
            // controls.
            at = QPoint(c.root->width() / 2, c.root->height() - 80);
        } else if (target == QLatin1String("page")) {
            widget = view->page();
            at = QPoint(1, 400);
        } else if (target == QLatin1String("panel")) {
            widget = view->sidePanel();
            at = QPoint(100, 300);
        } else if (target == QLatin1String("button")) {
            widget = c.button;
            at = c.button->rect().center();
        } else if (target == QLatin1String("field")) {
            widget = c.first;
            at = c.first->rect().center();
        } else if (target == QLatin1String("popup")) {
            widget = view->optionsPopup();
            at = QPoint(5, 50);
        } else {
            widget = view->settingsLayer();
            at = QPoint(5, 5);
        }
        // Blank spots: no child of the widget there (the layers hold one child each).
        if (target != QLatin1String("panel") && target != QLatin1String("popup") && target != QLatin1String("settings"))
            QVERIFY(widget->childAt(at) == nullptr);
        // Sent to the chosen widget itself. If that widget leaves the press unaccepted, Qt passes
        // it on to the parents, and that is how a click on blank content can reach the page.
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        QCOMPARE(settings()->showSettingsPage, !closes);
        QCOMPARE(CommonStructureView::showOptionWidget, !closes);
        QCOMPARE(view->settingsLayer()->isVisible(), !closes);
        QCOMPARE(view->optionsPopup()->isVisible(), !closes);
        // The click on the button must do its own work exactly once, and no other target may set
        // it off.
        QCOMPARE(saves, target == QLatin1String("button") ? 1 : 0);
    }

    // The settings page fills its layer whenever the flag opens it, on a
    // scaffold made while it was closed as on one made while it was open.
    void theSettingsPageFillsItsLayerWhenOpened_data()
    {
        QTest::addColumn<bool>("openBeforeShown");
        QTest::newRow("opened later") << false;
        QTest::newRow("open from the start") << true;
    }
    void theSettingsPageFillsItsLayerWhenOpened()
    {
        QFETCH(bool, openBeforeShown);
        Content c = makeContent();
        // Raised before the scaffold is built, so in this row the constructor meets a flag that is
        // already true and no later change announces it.
        if (openBeforeShown)
            settings()->updateLoading(true);
        auto view = scaffold(c.root, {});
        showAt(view.get(), 1000, 800);
        // Opens the page in the "opened later" row. In the other row it repeats a value already
        // set, which must not add a second page.
        settings()->updateLoading(true);
        QVERIFY(view->settingsLayer()->isVisible());
        const QList<SettingsWidget *> pages = view->settingsLayer()->findChildren<SettingsWidget *>();
        QCOMPARE(pages.size(), 1);
        QCOMPARE(view->settingsWidget(), pages.first());
        // Retried because the page may become visible only after events have been processed, later
        // than the layer that holds it.
        QTRY_VERIFY(pages.first()->isVisible());
        QCOMPARE(pages.first()->geometry(), view->settingsLayer()->rect());
        settings()->updateLoading(false);
        QVERIFY(!view->settingsLayer()->isVisible());
        settings()->updateLoading(true);
        // Closing and reopening uses the same page again; a count of 2 would mean one is added per
        // opening.
        QCOMPARE(view->settingsLayer()->findChildren<SettingsWidget *>().size(), 1);
        settings()->updateLoading(false);
    }

    // The options button runs the screen's action; a screen that flips the
    // shared flag shows its popup in every scaffold.
    void optionsButtonShowsThePopup()
    {
        int presses = 0;
        CommonStructureView::Options options;
        options.optionWidget = new QLabel(QStringLiteral("Add stock"));
        options.optionsWidth = 200;
        options.optionsHeight = 100;
        // The action flips the static flag directly and does not call setShowOptionWidget(), so
        // the scaffold has to look at the flag again by itself once the action has run.
        auto view = scaffold(new QWidget, options, [&presses] {
            ++presses;
            CommonStructureView::showOptionWidget = !CommonStructureView::showOptionWidget;
        });
        CommonStructureView::Options otherOptions;
        otherOptions.optionWidget = new QLabel(QStringLiteral("Other"));
        auto other = scaffold(new QWidget, otherOptions);
        showAt(view.get(), 1000, 800);
        // (24, 24) is the centre of the 48 px button.
        QTest::mouseClick(view->optionsButton(), Qt::LeftButton, {}, QPoint(24, 24));
        QCOMPARE(presses, 1);
        QVERIFY(view->optionsPopup()->isVisible());
        // A click on the empty page hides it again, here and in the other scaffold.
        CommonStructureView::setShowOptionWidget(true);
        // The second scaffold is never shown, so isVisible() would be false whatever the popup's
        // state. isVisibleTo() asks whether the popup would appear if its scaffold did.
        QVERIFY(other->optionsPopup()->isVisibleTo(other.get()));
        QTest::mouseClick(view->page(), Qt::LeftButton, {}, QPoint(1, 400));
        QVERIFY(!view->optionsPopup()->isVisible());
        QVERIFY(!other->optionsPopup()->isVisibleTo(other.get()));
        // Only the round face presses the button.
        QTest::mouseClick(view->optionsButton(), Qt::LeftButton, {}, QPoint(2, 2));
        // The corner point (2, 2) is about 31 px from the centre, outside the circle of radius 24
        // that fits the button, so the count must not rise.
        QCOMPARE(presses, 1);
    }

    // The scaffold's node binds no keys: they change nothing and go on to the screen.
    void keysOnTheNodeChangeNothing()
    {
        ScreenHost host;
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        Content c = makeContent();
        c.first->setText(QStringLiteral("typed"));
        CommonStructureView::Options options;
        options.isCollapsible = true;
        options.optionWidget = new QLabel(QStringLiteral("Add stock"));
        // Built directly, with empty callbacks, because the layout gives it to the host, which
        // then owns it. A unique_ptr from scaffold() would be a second owner.
        auto *view = new CommonStructureView(c.root, {}, {}, QStringLiteral("Inventory"), true, options);
        layout->addWidget(view);
        // Low enough that the page scrolls, so a scrolling key would show.
        showAt(&host, 1000, 300);
        QTRY_VERIFY(view->focusNode()->hasFocus()); // it takes the focus at first appearance
        QScrollBar *bar = view->scrollArea()->verticalScrollBar();
        // Makes sure there is something to scroll; otherwise the later check that the bar stays at
        // 0 would prove nothing.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        // A mix of keys that would scroll (Down, PageDown, End, Space), press or close something
        // (Return, Escape) or edit the text (A, Delete) if anything in the scaffold acted on them.
        const QList<int> keys{Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Space, Qt::Key_Return,
                              Qt::Key_Escape, Qt::Key_A, Qt::Key_Delete, Qt::Key_F1};
        for (int key : keys)
            QTest::keyClick(view->focusNode(), Qt::Key(key));
        QTest::keyClick(view->focusNode(), Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(bar->value(), 0);
        QVERIFY(view->focusNode()->hasFocus());
        QVERIFY(!settings()->showSettingsPage);
        QVERIFY(!CommonStructureView::showOptionWidget);
        QVERIFY(!collapse()->isCollapsed);
        QCOMPARE(c.first->text(), QStringLiteral("typed"));
        // Only the leading entries are compared, one for each plain key. Ctrl+B is sent after them
        // and may add entries of its own, for the modifier as well as the letter.
        QCOMPARE(host.keys.mid(0, keys.size()), keys);
    }

    // A pushed page hands the focus to the scaffold's node, which binds no keys,
    // so the top bar's search field takes it when it first shows; Tab then walks
    // the bar and enters the content.
    void pushedPageFocusesTheSearchField()
    {
        Content c = makeContent();
        auto *view = new CommonStructureView(c.root, {}, {}, QStringLiteral("Inventory"), false);
        // The window is activated before the push, so the page appears in a window that can give
        // it the focus straight away.
        m_fixture->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        m_fixture->navigator()->push(view);
        QTRY_COMPARE(QApplication::focusWidget(), view->topBar()->searchField());
        int steps = 0;
        // Presses Tab at most ten times. Every stop before the content must lie in the top bar; if
        // the limit runs out first, the comparison after the loop fails rather than the test
        // running on.
        do {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            QVERIFY(now);
            if (now == c.first)
                break;
            QVERIFY2(view->topBar()->isAncestorOf(now), qPrintable(now->objectName()));
        } while (++steps < 10);
        QCOMPARE(QApplication::focusWidget(), c.first);
    }

    // A content control that takes the focus by itself keeps it.
    void contentFocusWinsOverTheSearchField()
    {
        Content c = makeContent();
        auto *view = new CommonStructureView(c.root, {}, {}, QStringLiteral("Inventory"), false);
        m_fixture->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        m_fixture->navigator()->push(view);
        // Called straight after the push, before the event loop has run again, so it competes with
        // any focus the page sets on first appearance.
        c.second->setFocus();
        // Gives a late focus change time to happen; without the wait the test could pass before
        // the search field had its chance.
        QTest::qWait(50);
        // Compares names so that a failure says which widget took the focus, and guards against
        // there being no focused widget at all.
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), c.second->objectName());
    }

    // One Tab chain per page, in reading order; the side icons and the settings page are never in it.
    void tabChain()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *outside = new QLineEdit;
        // A control outside the page. Its name is missing from both expected lists, so Tab must
        // circle within the page and not reach it.
        outside->setObjectName(QStringLiteral("outside"));
        layout->addWidget(outside);
        Content c = makeContent();
        auto *side = new QWidget;
        auto *sideLayout = new QVBoxLayout(side);
        auto *sideField = new QLineEdit;
        sideField->setObjectName(QStringLiteral("sideField"));
        sideLayout->addWidget(sideField);
        CommonStructureView::Options options;
        options.isCollapsible = true;
        options.sideWidget = side;
        auto *view = new CommonStructureView(c.root, {}, {}, QStringLiteral("Inventory"), true, options);
        layout->addWidget(view);
        // Controls on the settings page stay out of Tab.
        auto *settingsButton = new QPushButton(QStringLiteral("Logout"), view->settingsWidget());
        settingsButton->setObjectName(QStringLiteral("settingsButton"));
        // The settings page is opened so that its button is visible during the walk; a hidden one
        // would be skipped by Tab anyway and prove nothing.
        settings()->updateLoading(true);
        showAt(&window, 1000, 800);
        // A field the side panel gains later still belongs to the panel's part of the chain.
        auto *lateField = new QLineEdit;
        lateField->setObjectName(QStringLiteral("lateField"));
        sideLayout->addWidget(lateField);
        // A widget added to a parent that is already visible starts out hidden, and Tab passes
        // over hidden widgets.
        lateField->show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        c.first->setFocus();
        QTRY_VERIFY(c.first->hasFocus());

        // The top bar's own controls, in its order, close the page's ring.
        QStringList barControls;
        // The focus chain is a ring, so the walk ends on returning to the bar. The filter keeps
        // what Tab can stop at: visible, enabled children that accept Tab focus. Reading them from
        // the bar spares this test a fixed list of its controls.
        for (QWidget *w = view->topBar()->nextInFocusChain(); w && w != view->topBar(); w = w->nextInFocusChain())
            if (view->topBar()->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                barControls << w->objectName();
        QVERIFY(!barControls.isEmpty());
        // Starts with the stop after "first", which has the focus already, and ends back on it, so
        // one full round is checked.
        QStringList forward{"second", "save", "sideField", "lateField", "scaffoldCollapseTab",
                            "scaffoldOptionsButton"};
        forward << barControls << "first";
        for (const QString &name : forward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
        }
        // The reversed list begins with "first", where the focus now is, so that entry moves from
        // the front to the end. Forward A, B, first becomes first, B, A when reversed, and B, A,
        // first after the move.
        QStringList backward = forward;
        std::reverse(backward.begin(), backward.end());
        backward.removeFirst();
        backward << "first";
        for (const QString &name : backward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
        }
        // The button was made with an ordinary focus policy; the scaffold must have taken it away.
        QCOMPARE(settingsButton->focusPolicy(), Qt::NoFocus);
    }

    // A window lower than the layout scrolls to the page's foot.
    void lowWindowScrolls()
    {
        auto view = scaffold(new QWidget);
        showAt(view.get(), 1000, 300);
        QScrollBar *bar = view->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QVERIFY(view->layoutGeometry().page.height() > 300);
        bar->setValue(bar->maximum());
        // Mapped into the scaffold's own coordinates, so the position includes the scrolling. At
        // the end of the scroll range the foot of the side icons must lie inside the 300 px
        // window.
        const QRect iconsOnScreen(view->sideIcons()->mapTo(view.get(), QPoint(0, 0)), view->sideIcons()->size());
        QVERIFY(iconsOnScreen.bottom() < 300);
        view->resize(1000, 800);
        // Retried because the scroll range may be updated only after the resize has been
        // processed.
        QTRY_COMPARE(bar->maximum(), 0);
    }

    // Only the scaffold on screen writes the shared width factor.
    void hiddenScaffoldLeavesTheFactor()
    {
        CommonStructureView::Options collapsible;
        collapsible.isCollapsible = true;
        auto front = scaffold(new QWidget, collapsible);
        // Fixed, so if it wrote the factor while hidden it would write 1.0 over the 1.3 set by the
        // collapsible scaffold in front. The two differ so that a wrong write can be seen.
        auto below = scaffold(new QWidget);
        showAt(front.get(), 1000, 800);
        collapse()->toggleCollapse();
        QCOMPARE(Responsive::widthScaleFactor, 1.3);
        collapse()->notifyListeners(); // the hidden one hears it too
        QCOMPARE(Responsive::widthScaleFactor, 1.3);
        front->hide();
        showAt(below.get(), 900, 800);
        // The shared state is still collapsed, but the fixed scaffold now on screen has the factor
        // 1.0, and showing it is enough to write both values.
        QCOMPARE(Responsive::widthScaleFactor, 1.0);
        QCOMPARE(Responsive::screenWidth(), 900.0);
    }

    // The promotions frame: fixed geometry, no collapse, no shared sizing.
    void promotionsFrame()
    {
        // Sets a value this frame would not produce by default, so an unwanted write to the shared
        // factor would show up at the end.
        Responsive::updateWidthScaleFactor(1.3);
        int presses = 0;
        auto *child = new QLabel(QStringLiteral("Campaigns"));
        CommonStructureViewNew view(child, {}, [&presses] { ++presses; }, QStringLiteral("Manage Promotions"), true);
        showAt(&view, 1000, 800);
        const ScaffoldGeometry g = CommonStructureViewNew::geometryFor(QSizeF(1000, 800));
        QCOMPARE_NEAR(g.content.left(), 57.0);
        QCOMPARE_NEAR(g.content.top(), 73.6);
        QCOMPARE_NEAR(g.content.width(), 683.0);
        QCOMPARE_NEAR(g.content.height(), 720.0);
        QCOMPARE_NEAR(g.sidePanel.left(), 708.0);
        QCOMPARE_NEAR(g.sidePanel.width(), 282.0);
        QCOMPARE_NEAR(g.sidePanel.top(), 73.6);
        QCOMPARE_NEAR(g.sidePanel.height(), 720.0);
        // The same numbers in whole pixels. The box ends at 57 + 683 = 740, past the panel's left
        // edge at 708, so the two overlap by 32 px.
        QCOMPARE(view.contentBox()->geometry(), QRect(57, 74, 683, 720));
        QCOMPARE(view.headingLabel()->text(), QStringLiteral("Manage Promotions"));
        QCOMPARE(view.headingLabel()->geometry(), QRect(10, 8, 673, 40));
        QVERIFY(view.headingLabel()->font().bold());
        // Relative to the content box: the frame starts where the heading ends (8 + 40 = 48) and
        // reaches the box's foot (48 + 672 = 720).
        QCOMPARE(view.childFrame()->geometry(), QRect(20, 48, 650, 672));
        QVERIFY(view.childFrame()->isAncestorOf(child));
        // A 10 px margin on each side of the 650 x 672 frame leaves 630 x 652.
        QCOMPARE(child->geometry(), QRect(10, 10, 630, 652));
        QCOMPARE(view.decorativePanel()->geometry(), QRect(708, 74, 282, 720));
        QCOMPARE(view.optionsButton()->geometry(), QRect(662, 738, 48, 48));
        // The heading shows the title passed in, while the side icons and the top bar are given
        // the name "Promotions", which is what selects the icon.
        QCOMPARE(view.sideIcons()->currentScreen(), QStringLiteral("Promotions"));
        QVERIFY(view.sideIcons()->iconButton(QStringLiteral("Promotions"))->property("selected").toBool());
        QCOMPARE(view.topBar()->screenName(), QStringLiteral("Promotions"));
        QVERIFY(!view.topBar()->isSidePanelCollapsed());
        QTest::mouseClick(view.optionsButton(), Qt::LeftButton, {}, QPoint(24, 24));
        QCOMPARE(presses, 1);
        // Collapse does nothing here, and the shared sizing is left alone.
        collapse()->toggleCollapse();
        QVERIFY(!view.topBar()->isSidePanelCollapsed());
        QCOMPARE(view.decorativePanel()->geometry(), QRect(708, 74, 282, 720));
        QCOMPARE(Responsive::widthScaleFactor, 1.3);
        // init() reset the sizing and this frame must not set it up, so it still counts as
        // uninitialised although the factor was written above.
        QVERIFY(!Responsive::isInitialized());
        // The same click handling as the full scaffold.
        settings()->updateLoading(true);
        QVERIFY(view.settingsLayer()->isVisible());
        QTest::mouseClick(view.page(), Qt::LeftButton, {}, QPoint(1, 400));
        QVERIFY(!settings()->showSettingsPage);
        QVERIFY(!view.settingsLayer()->isVisible());
    }
};

// Supplies main() with an application object and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCommonStructureView)
#include "test_common_structure_view.moc"
