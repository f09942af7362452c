/*
 * Drives three dropdown widgets with synthetic clicks and keys in a real window: a single-choice
 * combo box, a multi-choice checkbox list and a profile search field. A test typically puts one
 * widget into a Host, waits until the window is active, sends input, and compares what the
 * widget's accessors report. Callbacks append to lists or counters owned by the test, which shows
 * both what was reported and that nothing extra was. Expected sizes depend on the Host's fixed
 * 1000 by 800 and on the Responsive state that init() restores before each test.
 */
#include "core/logging/logger.h"
#include "sku/models/sku_profile1.h"
#include "widgets/dropdowns/common_multi_select_checkbox_dropdown.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/dropdowns/dropdown_layer.h"
#include "widgets/dropdowns/search_field_drop_down.h"
#include "widgets/responsive.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// A window of known size whose key presses that nobody handled are recorded.
class Host : public QWidget {
public:
    // The size is the base for the expected numbers: a title is 8% of 1000, so 80 wide, and 5% of
    // 800, so 40 high. The margins leave 1000 - 20 = 980 for a widget that takes the full width.
    Host()
    {
        resize(1000, 800);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        // A second widget that can take focus, so that tests can move focus away from the dropdown
        // with Tab or a click.
        other = new QLineEdit(this);
        other->setObjectName(QStringLiteral("other"));
        column->addWidget(other);
    }
    // Adding to the layout reparents the widget to this window, which then owns and deletes it;
    // that is why tests create widgets with new and don't free them. The cast relies on the
    // constructor having installed a QVBoxLayout. The stretch takes up spare height below the
    // widget.
    void add(QWidget *w)
    {
        static_cast<QVBoxLayout *>(layout())->addWidget(w);
        static_cast<QVBoxLayout *>(layout())->addStretch(1);
        w->show();
    }
    QList<int> unhandledKeys;
    QLineEdit *other = nullptr;

protected:
    // Qt passes a key press that the focused widget ignores up to its parent, so this list holds
    // exactly the keys that the dropdown let through. The event is left accepted, so it stops
    // here.
    void keyPressEvent(QKeyEvent *event) override { unhandledKeys << event->key(); }
};

using MultiSelect = CommonMultiSelectCheckboxDropdown<QString>;

// Bundles a window, a multi-select over strings and a record of its callbacks. The callback
// captures this, so the fixture must stay where it was built; holding a QWidget by value already
// rules out copying it.
struct MultiFixture {
    Host host;
    // One entry per callback, each holding the whole selection after the change and not just the
    // item that was toggled.
    QList<QList<QString>> changes;
    MultiSelect *dropdown = nullptr;

    explicit MultiFixture(QStringList items, QStringList selected = {}, MultiSelectOptions options = {})
    {
        // The two numbers are height, then width: the field comes out 300 wide and 40 high, as
        // multiTitleDefaultsToEightPercent checks. Each string is its own label.
        dropdown = new MultiSelect(
            QStringLiteral("select role(s)"), [](const QString &s) { return s; }, items,
            [this](const QList<QString> &list) { changes << list; }, selected, 40, 300, options);
        host.add(dropdown);
        host.show();
    }
    // Keyboard focus takes effect only in an active window, so tests call this, and verify it,
    // before they set focus or send keys.
    bool activate() { return QTest::qWaitForWindowActive(&host); }
    QWidget *field() const { return dropdown->field(); }
    // Keys go to the field even while the list is open, because the field keeps the focus and
    // steers the list from there. Each call sends a press and a release.
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(field(), Qt::Key(key), mods); }
};
} // namespace

// QTest runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row.
class TestDropdowns : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Responsive::init(1000.0); }
    // Runs before each test function and each data row. The Responsive values are static and
    // outlive a test, so they are set again here; the scale factor comes after init() so that 1.0
    // is what the test sees.
    void init()
    {
        Responsive::init(1000.0);
        Responsive::widthScaleFactor = 1.0;
    }

    // ---- single select ----

    void singleShowsValueOrHintAndReportsPick()
    {
        Host host;
        // Collects what the callback reports. The values are the raw items, while the labels are
        // upper-cased, so the test can tell a value from its label.
        QList<std::optional<QString>> picks;
        SingleSelectOptions options;
        options.hintText = QStringLiteral("Select status");
        auto *dropdown = new CommonSingleSelectDropdown<QString>(
            {QStringLiteral("Active"), QStringLiteral("Inactive"), QStringLiteral("Blocked")}, std::nullopt,
            [](const QString &s) { return s.toUpper(); }, [&](const std::optional<QString> &v) { picks << v; },
            options);
        host.add(dropdown);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));

        QCOMPARE(dropdown->comboBox()->shownText(), QStringLiteral("Select status"));
        QCOMPARE(dropdown->comboBox()->count(), 3);
        QCOMPARE(dropdown->comboBox()->itemText(1), QStringLiteral("INACTIVE"));

        // The user picks the third entry from the opened menu.
        dropdown->comboBox()->setFocus();
        dropdown->comboBox()->showPopup();
        QAbstractItemView *view = dropdown->comboBox()->view();
        QTRY_VERIFY(view->isVisible());
        // Setting the current index only highlights the row; the Return key that follows commits
        // it, as it would for a user.
        view->setCurrentIndex(view->model()->index(2, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(picks.size(), 1);
        QCOMPARE(picks.first(), std::optional<QString>(QStringLiteral("Blocked")));
        QCOMPARE(dropdown->comboBox()->shownText(), QStringLiteral("BLOCKED"));

        // The owner's rebuild with another value shows that value.
        dropdown->setValue(QStringLiteral("Active"));
        QCOMPARE(dropdown->comboBox()->shownText(), QStringLiteral("ACTIVE"));
        // No value is a valid state, and it brings the hint back.
        dropdown->setValue(std::nullopt);
        QCOMPARE(dropdown->comboBox()->shownText(), QStringLiteral("Select status"));
        QCOMPARE(picks.size(), 1); // programmatic changes are not picks
    }

    void singleReadOnlyCannotBeOpened()
    {
        // The initial argument 2 is a value and not an index: it shows "Status 2", where index 2
        // would show "Status 3".
        Host host;
        int picks = 0;
        SingleSelectOptions options;
        options.readOnly = true;
        auto *dropdown = new CommonSingleSelectDropdown<int>(
            {1, 2, 3}, 2, [](int v) { return QStringLiteral("Status %1").arg(v); },
            [&](const std::optional<int> &) { ++picks; }, options);
        host.add(dropdown);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));

        QCOMPARE(dropdown->comboBox()->shownText(), QStringLiteral("Status 2"));
        QCOMPARE(dropdown->comboBox()->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(dropdown->comboBox(), Qt::LeftButton);
        QVERIFY(!dropdown->comboBox()->view()->isVisible());
        // Calling showPopup() directly bypasses mouse handling, so the refusal has to sit in the
        // opening itself and not only in the click.
        dropdown->comboBox()->showPopup();
        QVERIFY(!dropdown->comboBox()->view()->isVisible());
        // Keys that would open or move a combo box change nothing.
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Up, Qt::Key_F4})
            QTest::keyClick(dropdown->comboBox(), key);
        QVERIFY(!dropdown->comboBox()->view()->isVisible());
        QCOMPARE(dropdown->comboBox()->shownText(), QStringLiteral("Status 2"));
        QCOMPARE(picks, 0);
    }

    void singleSizesFollowTheWindow()
    {
        // Compares a titled dropdown, sized as shares of the window, with one built from default
        // options. Neither gets a callback, as nothing is picked here.
        Host host;
        SingleSelectOptions titled;
        titled.title = QStringLiteral("Payment terms");
        auto *withTitle = new CommonSingleSelectDropdown<QString>(
            {QStringLiteral("Cash")}, std::nullopt, [](const QString &s) { return s; }, {}, titled);
        auto *plain = new CommonSingleSelectDropdown<QString>(
            {QStringLiteral("Cash")}, std::nullopt, [](const QString &s) { return s; }, {});
        host.add(withTitle);
        host.add(plain);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));

        QCOMPARE(withTitle->titleLabel()->text(), QStringLiteral("Payment terms"));
        QCOMPARE(withTitle->titleLabel()->width(), 80);  // 8% of 1000
        QCOMPARE(withTitle->titleLabel()->height(), 40); // 5% of 800
        QCOMPARE(withTitle->box()->width(), 120);        // 12% of 1000
        QCOMPARE(withTitle->box()->height(), 40);
        QCOMPARE(withTitle->titleLabel()->palette().color(QPalette::WindowText), QColor(0xFF7F7F7F));
        // Without a title or width it takes the whole width it is given.
        QCOMPARE(plain->box()->width(), host.width() - 20);
        // Without a title no label is created at all, so callers must expect a null pointer here.
        QVERIFY(!plain->titleLabel());
        QCOMPARE(plain->comboBox()->entryStyle().size, Responsive::f(3.5));
    }

    // The rows fix two separate precedences. For colour, error beats focus, which beats the plain
    // border colour. For width, focus gives 2.0, error without focus 1.5 and idle 1.0. A focused
    // field with an error is therefore red and 2.0 wide.
    void singleBorders_data()
    {
        QTest::addColumn<bool>("boxed");
        QTest::addColumn<bool>("underlined");
        QTest::addColumn<bool>("hasError");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("width");
        const QColor border(Qt::darkGreen), focusColor(Qt::blue), red(0xFFF44336);
        QTest::newRow("boxed idle") << true << false << false << false << border << 1.0;
        QTest::newRow("boxed focused") << true << false << false << true << focusColor << 2.0;
        QTest::newRow("error idle thicker") << true << false << true << false << red << 1.5;
        QTest::newRow("error ignores focused colour") << true << false << true << true << red << 2.0;
        QTest::newRow("underline idle") << false << true << false << false << border << 1.0;
        QTest::newRow("underline error") << false << true << true << false << red << 1.5;
        // With neither box nor underline the width is 0. The colour in this row is a filler, since
        // the test skips the colour check when there is no border.
        QTest::newRow("no border") << false << false << false << false << border << 0.0;
    }
    void singleBorders()
    {
        QFETCH(bool, boxed);
        QFETCH(bool, underlined);
        QFETCH(bool, hasError);
        QFETCH(bool, focused);
        QFETCH(QColor, color);
        QFETCH(double, width);
        Host host;
        SingleSelectOptions options;
        options.isBoxed = boxed;
        options.isUnderlined = underlined;
        options.hasError = hasError;
        options.borderColor = Qt::darkGreen;
        options.focusedBorderColor = QColor(Qt::blue);
        auto *dropdown = new CommonSingleSelectDropdown<QString>(
            {QStringLiteral("A")}, std::nullopt, [](const QString &s) { return s; }, {}, options);
        host.add(dropdown);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        // Focus may arrive only after events have been processed, so the test polls for it before
        // it reads the border.
        if (focused) {
            dropdown->comboBox()->setFocus();
            QTRY_VERIFY(dropdown->comboBox()->hasFocus());
        }
        QCOMPARE(dropdown->currentBorderWidth(), width);
        if (width > 0)
            QCOMPARE(dropdown->currentBorderColor(), color);
    }

    void singleFocusedWithoutFocusedColourUsesBorderColour()
    {
        // Only borderColor is set. Focus still widens the border to 2.0, but the colour falls back
        // to borderColor because no focused colour was given.
        Host host;
        SingleSelectOptions options;
        options.borderColor = QColor(0xFFA67B5B);
        auto *dropdown = new CommonSingleSelectDropdown<QString>(
            {QStringLiteral("A")}, std::nullopt, [](const QString &s) { return s; }, {}, options);
        host.add(dropdown);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        dropdown->comboBox()->setFocus();
        QTRY_VERIFY(dropdown->comboBox()->hasFocus());
        QCOMPARE(dropdown->currentBorderColor(), QColor(0xFFA67B5B));
        QCOMPARE(dropdown->currentBorderWidth(), 2.0);
    }

    // ---- multi select ----

    void multiFieldText_data()
    {
        // The text depends only on the number of selected values: 0 gives the hint, 1 the singular
        // and 2 the plural.
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("text");
        QTest::newRow("none shows the hint") << QStringList{} << QStringLiteral("select role(s)");
        QTest::newRow("one") << QStringList{QStringLiteral("Admin")} << QStringLiteral("1 item selected");
        QTest::newRow("two") << QStringList{QStringLiteral("Admin"), QStringLiteral("Clerk")}
                             << QStringLiteral("2 items selected");
        // The count is taken from the selection list without matching it against the items, so a
        // stale value is neither dropped nor hidden.
        QTest::newRow("a value not among the items still counts")
            << QStringList{QStringLiteral("Gone")} << QStringLiteral("1 item selected");
    }
    void multiFieldText()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, text);
        // The window needn't be active here, since the text follows from the selection passed to
        // the constructor and no input is sent.
        MultiFixture f({QStringLiteral("Admin"), QStringLiteral("Clerk"), QStringLiteral("Owner")}, selected);
        QCOMPARE(f.dropdown->fieldText(), text);
    }

    void multiClosedKeys()
    {
        // While closed, the field acts only on Space and the main Enter, and leaves other keys
        // such as the arrows and Escape to the window around it.
        MultiFixture f({QStringLiteral("A"), QStringLiteral("B")});
        QVERIFY(f.activate());
        f.field()->setFocus();
        QTRY_VERIFY(f.field()->hasFocus());

        // Other keys pass on to the screen.
        f.key(Qt::Key_Down);
        f.key(Qt::Key_Escape);
        f.key(Qt::Key_Enter, Qt::KeypadModifier); // the keypad's Enter is not the main Enter
        QVERIFY(!f.dropdown->isOpen());
        QCOMPARE(f.host.unhandledKeys, (QList<int>{Qt::Key_Down, Qt::Key_Escape, Qt::Key_Enter}));

        f.key(Qt::Key_Space);
        QVERIFY(f.dropdown->isOpen());
        // Escape passed through while the list was closed; now that it is open, the same key is
        // consumed and closes it.
        f.key(Qt::Key_Escape);
        QVERIFY(!f.dropdown->isOpen());
        QVERIFY(f.field()->hasFocus());
        f.key(Qt::Key_Return);
        QVERIFY(f.dropdown->isOpen());
        // Still the three keys from before, so Space, Escape and Return were consumed. Had the
        // opening Space leaked out, this would be 4.
        QCOMPARE(f.host.unhandledKeys.size(), 3);
        QVERIFY(f.changes.isEmpty());
    }

    void multiArrowsWrapAround()
    {
        // With three rows the highlight runs 0, 1, 2 and back to 0 on Down, then from 0 to 2 and
        // on to 1 on Up.
        MultiFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        QVERIFY(f.activate());
        f.field()->setFocus();
        f.key(Qt::Key_Return);
        QCOMPARE(f.dropdown->highlightedIndex(), 0);
        f.key(Qt::Key_Down);
        f.key(Qt::Key_Down);
        QCOMPARE(f.dropdown->highlightedIndex(), 2);
        f.key(Qt::Key_Down);
        QCOMPARE(f.dropdown->highlightedIndex(), 0);
        f.key(Qt::Key_Up);
        QCOMPARE(f.dropdown->highlightedIndex(), 2);
        f.key(Qt::Key_Up);
        QCOMPARE(f.dropdown->highlightedIndex(), 1);
        // Other keys in the open list pass on.
        f.key(Qt::Key_A);
        // Only A is recorded, which also shows that Return and the arrows didn't reach the window.
        QCOMPARE(f.host.unhandledKeys, QList<int>{Qt::Key_A});
        QVERIFY(f.dropdown->isOpen());
    }

    void multiAutoRepeatIsIgnored()
    {
        MultiFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        QVERIFY(f.activate());
        f.field()->setFocus();
        f.key(Qt::Key_Space);
        // keyClick() can't mark a press as auto-repeat, so the event is built by hand. sendEvent()
        // delivers it before returning, so the highlight can be checked at once.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), /*autorep=*/true);
        QApplication::sendEvent(f.field(), &repeat);
        QCOMPARE(f.dropdown->highlightedIndex(), 0);
        // A release must not move the highlight either; otherwise each keyClick(), a press plus a
        // release, would move it two rows.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(f.field(), &release);
        QCOMPARE(f.dropdown->highlightedIndex(), 0);
    }

    void multiSpaceTogglesEnterTogglesAndCloses()
    {
        // The selection starts as [B]. Space on A makes it [B, A], Space on B leaves [A], and
        // Return on A leaves [], which makes three callbacks in all.
        MultiFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, {QStringLiteral("B")});
        QVERIFY(f.activate());
        f.field()->setFocus();
        f.key(Qt::Key_Return);
        f.key(Qt::Key_Space); // chooses A
        QVERIFY(f.dropdown->isOpen());
        // A new choice is appended, so the list follows the order of choosing and not the order of
        // the items.
        QCOMPARE(f.changes.last(), (QList<QString>{QStringLiteral("B"), QStringLiteral("A")}));
        f.key(Qt::Key_Down);
        f.key(Qt::Key_Space); // un-chooses B, list stays open
        QVERIFY(f.dropdown->isOpen());
        QCOMPARE(f.changes.last(), QList<QString>{QStringLiteral("A")});
        QCOMPARE(f.dropdown->fieldText(), QStringLiteral("1 item selected"));
        f.key(Qt::Key_Up);
        f.key(Qt::Key_Return); // un-chooses A, closes
        QVERIFY(!f.dropdown->isOpen());
        QVERIFY(f.field()->hasFocus());
        QCOMPARE(f.changes.size(), 3);
        QVERIFY(f.changes.last().isEmpty());
        QCOMPARE(f.dropdown->fieldText(), QStringLiteral("select role(s)"));
        // Closing by key clears the layer pointer at once, so code that holds listLayer() across a
        // close must fetch it again.
        QVERIFY(!f.dropdown->listLayer());
    }

    void multiEmptyItemsOnlyOpenAndClose()
    {
        // With no rows there is nothing to toggle: Space does nothing, and Return only closes the
        // list without a callback.
        MultiFixture f({});
        QVERIFY(f.activate());
        f.field()->setFocus();
        f.key(Qt::Key_Return);
        QVERIFY(f.dropdown->isOpen());
        QCOMPARE(f.dropdown->listView()->height(), 300); // the list box keeps its height
        f.key(Qt::Key_Down);
        f.key(Qt::Key_Up);
        f.key(Qt::Key_Space);
        // The highlight stays 0 although no row 0 exists, so the index must be checked against the
        // item count before it is used.
        QCOMPARE(f.dropdown->highlightedIndex(), 0);
        QVERIFY(f.dropdown->isOpen());
        f.key(Qt::Key_Return);
        QVERIFY(!f.dropdown->isOpen());
        QVERIFY(f.changes.isEmpty());
    }

    void multiListIsALayerUnderTheField()
    {
        MultiSelectOptions options;
        options.dropdownHeight = 200;
        MultiFixture f({QStringLiteral("A"), QStringLiteral("B")}, {}, options);
        QVERIFY(f.activate());
        QTest::mouseClick(f.field(), Qt::LeftButton);
        QVERIFY(f.dropdown->isOpen());
        // The click also gives the field the focus. Key handling and closing on focus loss both
        // depend on that.
        QVERIFY(f.field()->hasFocus());
        DropdownLayer *layer = f.dropdown->listLayer();
        QVERIFY(layer);
        QCOMPARE(layer->parentWidget(), &f.host); // over the whole window, not inside the control
        QVERIFY(layer->isVisible());
        // The layer is a child of the host, so its geometry is in host coordinates and the field's
        // corner has to be mapped to them. The list starts 5 pixels below the field and is as wide
        // as the field.
        const QPoint fieldBottomLeft = f.field()->mapTo(&f.host, QPoint(0, f.field()->height()));
        QCOMPARE(layer->geometry().topLeft(), fieldBottomLeft + QPoint(0, 5));
        QCOMPARE(layer->width(), 300);
        QCOMPARE(f.dropdown->listView()->height(), 200);
        // A second click on the field closes it.
        QTest::mouseClick(f.field(), Qt::LeftButton);
        QVERIFY(!f.dropdown->isOpen());
    }

    void multiClickOnRowTogglesAndKeepsListOpen()
    {
        MultiFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        QVERIFY(f.activate());
        QTest::mouseClick(f.field(), Qt::LeftButton);
        QListView *list = f.dropdown->listView();
        QVERIFY(list);
        // Item views take mouse input on their viewport, and visualRect() is in viewport
        // coordinates, so the click below goes there. Three rows of 48 make 144, which fits the
        // list, so row 2 is visible without scrolling.
        const QRect row2 = list->visualRect(list->model()->index(2, 0));
        QCOMPARE(row2.height(), 48);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row2.center());
        QCOMPARE(f.changes.size(), 1);
        QCOMPARE(f.changes.last(), QList<QString>{QStringLiteral("C")});
        // A click moves the highlight to the row as well as toggling it, so later arrow keys go on
        // from there.
        QCOMPARE(f.dropdown->highlightedIndex(), 2);
        QVERIFY(list->model()->index(2, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked);
        QTest::qWait(20); // the deferred focus-loss check has run
        QVERIFY(f.dropdown->isOpen());
        QVERIFY(f.field()->hasFocus());
        // Again: un-chosen.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row2.center());
        QVERIFY(f.changes.last().isEmpty());
        QVERIFY(f.dropdown->isOpen());
    }

    void multiFocusLossCloses()
    {
        // Tab takes the focus off the field, and that alone has to close the list.
        MultiFixture f({QStringLiteral("A"), QStringLiteral("B")});
        QVERIFY(f.activate());
        f.field()->setFocus();
        f.key(Qt::Key_Return);
        QVERIFY(f.dropdown->isOpen());
        QTest::keyClick(f.field(), Qt::Key_Tab);
        QVERIFY(!f.field()->hasFocus());
        // The check on focus loss is deferred, so the list may still be open right after Tab. The
        // test polls for the closed state and then for the removal of the layer.
        QTRY_VERIFY(!f.dropdown->isOpen());
        QTRY_VERIFY(!f.dropdown->listLayer());
    }

    void multiClickElsewhereCloses()
    {
        MultiFixture f({QStringLiteral("A"), QStringLiteral("B")});
        QVERIFY(f.activate());
        QTest::mouseClick(f.field(), Qt::LeftButton);
        QVERIFY(f.dropdown->isOpen());
        // The line edit takes focus when clicked, so this closes the list through focus loss too.
        // It must not count as a choice.
        QTest::mouseClick(f.host.other, Qt::LeftButton);
        QTRY_VERIFY(!f.dropdown->isOpen());
        QVERIFY(f.changes.isEmpty());
    }

    void multiOpeningStartsAtTheTop()
    {
        // Twenty rows of 48 are 960 pixels, far more than the list's height, so the highlight can
        // leave the visible part and scrolling can be observed.
        QStringList items;
        for (int i = 0; i < 20; ++i)
            items << QStringLiteral("Item %1").arg(i);
        MultiFixture f(items);
        QVERIFY(f.activate());
        f.field()->setFocus();
        f.key(Qt::Key_Return);
        for (int i = 0; i < 9; ++i)
            f.key(Qt::Key_Down);
        QCOMPARE(f.dropdown->highlightedIndex(), 9);
        QScrollBar *bar = f.dropdown->listView()->verticalScrollBar();
        // The viewport height is read and not assumed. Row 9 ends at 10 * 48 = 480, so with a
        // viewport of 300, for example, the offset would be 180: just enough to show the whole
        // row.
        const int viewport = f.dropdown->listView()->viewport()->height();
        // The highlighted row's bottom is the bottom of the visible part.
        QCOMPARE(bar->value(), 10 * 48 - viewport);
        // Closing and opening again must forget the old position: the highlight goes back to 0 and
        // the scroll offset to 0.
        f.key(Qt::Key_Escape);
        f.key(Qt::Key_Return);
        QCOMPARE(f.dropdown->highlightedIndex(), 0);
        QTRY_COMPARE(f.dropdown->listView()->verticalScrollBar()->value(), 0);
        // Up from the first row wraps to the last and shows it at the bottom.
        f.key(Qt::Key_Up);
        QCOMPARE(f.dropdown->highlightedIndex(), 19);
        // Fetched again because the earlier pointer came from the list as it was before the close.
        bar = f.dropdown->listView()->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(bar->value(), 20 * 48 - f.dropdown->listView()->viewport()->height());
        // Down wraps to the first and jumps so that its top is the top.
        f.key(Qt::Key_Down);
        QCOMPARE(f.dropdown->highlightedIndex(), 0);
        QCOMPARE(bar->value(), 0);
    }

    void multiOwnerRebuildRestoresItsSelection()
    {
        // The dropdown applies a toggle to its own selection at once, without waiting for the
        // owner to confirm it.
        MultiFixture f({QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("A")});
        QVERIFY(f.activate());
        f.field()->setFocus();
        f.key(Qt::Key_Return);
        f.key(Qt::Key_Down);
        f.key(Qt::Key_Space);
        QCOMPARE(f.dropdown->selectedItems(), (QList<QString>{QStringLiteral("A"), QStringLiteral("B")}));
        // An owner that did not keep the change passes its own list again.
        f.dropdown->setSelectedItems({QStringLiteral("A")});
        QCOMPARE(f.dropdown->selectedItems(), QList<QString>{QStringLiteral("A")});
        QCOMPARE(f.dropdown->fieldText(), QStringLiteral("1 item selected"));
        // The list is still open here, so setSelectedItems() has to refresh the visible check
        // marks as well as the field text.
        QVERIFY(f.dropdown->listView()->model()->index(1, 0).data(Qt::CheckStateRole).toInt() == Qt::Unchecked);
    }

    void multiDuplicatesRemoveFirstOccurrence()
    {
        // Space on A turns [A, B, A] into [B, A]. Removing the last A would give [A, B], and
        // removing both would give [B]. A therefore still counts as selected after one toggle.
        MultiFixture f({QStringLiteral("A"), QStringLiteral("B")},
                       {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")});
        QVERIFY(f.activate());
        f.field()->setFocus();
        f.key(Qt::Key_Return);
        f.key(Qt::Key_Space);
        QCOMPARE(f.changes.last(), (QList<QString>{QStringLiteral("B"), QStringLiteral("A")}));
    }

    void multiDestroyedWhileOpenRemovesTheList()
    {
        MultiFixture f({QStringLiteral("A")});
        QVERIFY(f.activate());
        QTest::mouseClick(f.field(), Qt::LeftButton);
        // QPointer turns null when the layer is destroyed, so it can be tested safely after the
        // delete.
        QPointer<DropdownLayer> layer = f.dropdown->listLayer();
        QVERIFY(layer);
        // The layer is a child of the host and not of the dropdown, so Qt's ownership doesn't
        // remove it here; the dropdown has to do so itself. f.dropdown dangles from this point and
        // must not be used again.
        delete f.dropdown;
        QTRY_VERIFY(!layer);
    }

    void multiTitleDefaultsToEightPercent()
    {
        // The title gets 8% of the window's 1000, so 80. An error border is 1.5 wide and grows to
        // 2.0 with focus, the same rule as in the single select.
        MultiSelectOptions options;
        options.title = QStringLiteral("Role*");
        options.hasError = true;
        MultiFixture f({QStringLiteral("A")}, {}, options);
        QVERIFY(f.activate());
        QCOMPARE(f.dropdown->titleLabel()->width(), 80);
        QCOMPARE(f.field()->size(), QSize(300, 40));
        QCOMPARE(f.dropdown->currentBorderColor(), QColor(0xFFF44336));
        QCOMPARE(f.dropdown->currentBorderWidth(), 1.5);
        f.field()->setFocus();
        QTRY_VERIFY(f.field()->hasFocus());
        QCOMPARE(f.dropdown->currentBorderWidth(), 2.0);
    }

    // ---- profile picker ----

    void profileFilter_data()
    {
        // A profile is offered when the typed text occurs anywhere in its name, ignoring case.
        // Matches keep the order of the profile list and are not ranked.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        const QStringList all{QStringLiteral("Migration Format"), QStringLiteral("+ Create New Format"),
                              QStringLiteral("Apollo"), QStringLiteral("apollo wholesale")};
        QTest::newRow("empty offers all") << QString() << all;
        QTest::newRow("mixed case") << QStringLiteral("aPOl")
                                    << QStringList{QStringLiteral("Apollo"), QStringLiteral("apollo wholesale")};
        QTest::newRow("inside the name") << QStringLiteral("format")
                                         << QStringList{QStringLiteral("Migration Format"),
                                                        QStringLiteral("+ Create New Format")};
        QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList{};
    }
    void profileFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        Host host;
        QList<SkuProfile1> profiles;
        for (const QString &name : {QStringLiteral("Migration Format"), QStringLiteral("+ Create New Format"),
                                    QStringLiteral("Apollo"), QStringLiteral("apollo wholesale")}) {
            SkuProfile1 p;
            p.profileName = name;
            profiles << p;
        }
        auto *picker = new SearchFieldDropDown<SkuProfile1>(800, 800, profiles, {});
        host.add(picker);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        picker->lineEdit()->setFocus();
        // For the empty row no key is sent, so the full list must be on offer before any typing.
        QTest::keyClicks(picker->lineEdit(), typed);
        QCOMPARE(picker->offeredNames(), offered);
        if (!typed.isEmpty()) {
            // What the completer's list offers is the same.
            QStringList shown;
            // completionModel() holds only the rows that match at the moment, so reading it shows
            // what the popup lists. It must agree with offeredNames().
            QAbstractItemModel *model = picker->completer()->completionModel();
            for (int r = 0; r < model->rowCount(); ++r)
                shown << model->index(r, 0).data().toString();
            QCOMPARE(shown, offered);
        }
    }

    void profileChoiceLogsAndDropsFocus()
    {
        // The logger's buffer is shared by the whole process, so it is emptied first to keep lines
        // from other tests out of the checks below.
        Logger::resetForTesting();
        Host host;
        SkuProfile1 a, b, c;
        a.profileName = QStringLiteral("Apollo");
        a.skuName = QStringLiteral("A");
        b.profileName = QStringLiteral("Medplus");
        b.skuName = QStringLiteral("B");
        c.profileName = QStringLiteral("Medplus");
        c.skuName = QStringLiteral("C");
        QList<SkuProfile1> chosen;
        auto *picker = new SearchFieldDropDown<SkuProfile1>(800, 800, {a, b, c}, [&](const SkuProfile1 &p) { chosen << p; });
        host.add(picker);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        picker->lineEdit()->setFocus();
        // "med" matches both profiles named Medplus, so the popup has two rows with the same text,
        // and row 0 is picked below. The differing skuName shows which profile was reported.
        QTest::keyClicks(picker->lineEdit(), QStringLiteral("med"));
        QAbstractItemView *popup = picker->completer()->popup();
        QTRY_VERIFY(popup->isVisible());
        popup->setCurrentIndex(picker->completer()->completionModel()->index(0, 0));
        QTest::keyClick(popup, Qt::Key_Return);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().skuName, QStringLiteral("B")); // the first profile of that name
        // Dropping the focus may happen after the pick has been reported, so it is polled for.
        QTRY_VERIFY(!picker->lineEdit()->hasFocus());
        const QStringList lines = Logger::bufferedLines();
        // Guards the index size - 2 below. Only the last two lines are compared, and only their
        // endings, so earlier log output or a prefix on a line doesn't matter.
        QVERIFY(lines.size() >= 2);
        QVERIFY(lines.at(lines.size() - 2).endsWith(QStringLiteral("The suggestion item is ")));
        QVERIFY(lines.last().endsWith(QStringLiteral(" Medplus")));
    }
};

// Supplies main(), with a QApplication for the widgets. The .moc include that follows is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDropdowns)
#include "test_dropdowns.moc"
