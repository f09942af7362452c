/*
 * Tests a search field with a list of options under or over it, from the arithmetic of placing the
 * list to typing, choosing and focus. Typing leads to calls of the options function, a coroutine;
 * Options stands in for it and can hold an answer back through a Gate. textBox builds the window,
 * the box and a second field that should get the focus after a choice, and m_chosen records what
 * was chosen. The placement arithmetic is tested on AdaptiveOptionsView alone, without a search
 * box. init and cleanup give each test fresh answers and remove the widgets of the last one.
 */
#include "core/logging/logger.h"
#include "root/app_states.h"
#include "support/open_dialog.h"
#include "widgets/responsive.h"
#include "widgets/dropdowns/dropdown_layer.h"
#include "widgets/search/common_search.h"
#include "widgets/search/create_new_sku_dialog.h"

#include <QApplication>
#include <QCoroSignal>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

// Lets the optional rectangle be stored in the QVariant-based test table of placement_data.
Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {

// Holds back the options of a text until the test releases them.
class Gate : public QObject {
    Q_OBJECT
public:
    // Resumes the coroutine in Options::fn that waits on this gate; the answer for its old text
    // then follows.
    void release() { Q_EMIT released(); }
Q_SIGNALS:
    void released();
};

// An options function the test steers: immediate answers per text, or held ones.
struct Options {
    // Keyed by the exact text of the field. A text without an entry gets an empty list, not an
    // error.
    QMap<QString, QStringList> answers;
    QMap<QString, Gate *> held;
    QStringList calls;

    CommonSearch<QString>::OptionsFn fn()
    {
        // The text is taken by value, as the coroutine still needs it after the wait. The call is
        // noted before the wait, so calls also shows questions whose answer is still held. The
        // lambda captures this, so the Options object must stay where it is while a box uses it.
        return [this](QString text) -> QCoro::Task<QList<QString>> {
            calls << text;
            if (Gate *gate = held.value(text))
                co_await qCoro(gate, &Gate::released);
            co_return answers.value(text);
        };
    }
};

// Held through shared_ptr, whose equality compares addresses: two records with equal names are
// still different options.
struct Rec {
    QString name;
};
using RecPtr = std::shared_ptr<Rec>;

QStringList shownLabels(const CommonSearchBase *box)
{
    QStringList labels;
    for (int i = 0; i < box->optionCount(); ++i)
        labels << box->optionLabelAt(i);
    return labels;
}

} // namespace

class TestCommonSearch : public QObject {
    Q_OBJECT

    // The create-SKU dialog reads the choice lists of the running app.
    AppStates m_states;
    std::unique_ptr<QWidget> m_window;
    Options m_options;
    QStringList m_chosen;
    QLineEdit *m_after = nullptr;

    // A window with the box at the given height and a field after it in the focus order.
    CommonSearch<QString> *textBox(const QString &createNew, int top = 100, int windowHeight = 800)
    {
        // The window owns the box and the field after it, so the returned pointer is good only
        // until m_window is reset or replaced.
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, windowHeight);
        auto *box = new CommonSearch<QString>(
            m_options.fn(), [](const QString &s) { return QStringLiteral("label of ") + s; },
            [this](const QString &s) { m_chosen << s; }, createNew, {}, {}, m_window.get());
        box->setGeometry(40, top, 300, 50);
        // Created after the box, so it follows it in the tab order, where the focus should go
        // after a choice.
        m_after = new QLineEdit(m_window.get());
        m_after->setObjectName(QStringLiteral("after"));
        m_after->setGeometry(400, top, 100, 30);
        m_window->show();
        m_window->activateWindow();
        // QVERIFY is of no use here: it leaves the function with a bare return, which does not
        // compile where a pointer is returned.
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("window not active");
        box->field()->setFocus();
        return box;
    }

    void type(CommonSearchBase *box, const QString &text)
    {
        // Adds to the text already there: "dol" followed by "zz" asks for "dolzz".
        QTest::keyClicks(box->field(), text);
    }

private Q_SLOTS:
    void init()
    {
        Responsive::init(900);
        Logger::resetForTesting();
        m_options = Options();
        m_chosen.clear();
        // Called on the class, not on a dialog: what it clears would otherwise carry over into the
        // next test.
        NewSkuCreationPopupModel::clearModel();
    }
    void cleanup()
    {
        m_window.reset();
        // Objects given to deleteLater, which otherwise wait for the event loop, go now, so they
        // are not left over when the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Comes last, so a gate outlives the box that may have asked through it. as_const keeps
        // the loop from detaching the map.
        for (Gate *gate : std::as_const(m_options.held))
            delete gate;
    }

    void placement_data()
    {
        QTest::addColumn<std::optional<QRect>>("field");
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("maxHeight");
        QTest::addColumn<bool>("above");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QRect>("geometry");
        // A field 50 high whose bottom edge is 250 above the window's bottom: 250 - 20 < 300.
        const QRect room250(100, 500, 320, 50);
        // Rows count 50 each: 3 * 50 = 150, and the list ends at the field's top edge, so it
        // starts at 500 - 150 = 350.
        QTest::newRow("250 below, 3 options: above") << std::optional(room250) << 800 << 3 << 0 << 300 << true << 300
                                                     << QRect(100, 350, 320, 150);
        // A height of 50 would fit in the 250 below, yet the list goes above: the side is chosen
        // by the maximum height, not by what the options need.
        QTest::newRow("250 below, 1 option: above") << std::optional(room250) << 800 << 1 << 0 << 300 << true << 300
                                                    << QRect(100, 450, 320, 50);
        QTest::newRow("250 below, many: at most 300") << std::optional(room250) << 800 << 12 << 0 << 300 << true << 300
                                                      << QRect(100, 200, 320, 300);
        // The offset is a gap to the field: 500 - 6 - 2 * 50 = 394.
        QTest::newRow("above with an offset") << std::optional(room250) << 800 << 2 << 6 << 300 << true << 300
                                              << QRect(100, 394, 320, 100);
        // 330 below: 330 - 20 >= 300, so below, starting at the bottom edge.
        const QRect room330(100, 420, 320, 50);
        QTest::newRow("330 below, 3 options: below") << std::optional(room330) << 800 << 3 << 0 << 300 << false << 300
                                                     << QRect(100, 470, 320, 150);
        QTest::newRow("330 below, 1 option") << std::optional(room330) << 800 << 1 << 0 << 300 << false << 300
                                             << QRect(100, 470, 320, 50);
        QTest::newRow("330 below, many: at most 300") << std::optional(room330) << 800 << 9 << 0 << 300 << false << 300
                                                      << QRect(100, 470, 320, 300);
        QTest::newRow("330 below, no option: one row") << std::optional(room330) << 800 << 0 << 0 << 300 << false
                                                       << 300 << QRect(100, 470, 320, 50);
        // The field ends at 480, which leaves 320; 320 - 20 = 300 just reaches the maximum.
        QTest::newRow("exactly the margin: below") << std::optional(QRect(0, 430, 200, 50)) << 800 << 2 << 0 << 300
                                                   << false << 300 << QRect(0, 480, 200, 100);
        // One lower leaves 319, and 299 is under 300: the list ends at 431 and starts at 431 - 100
        // = 331.
        QTest::newRow("one short of the margin: above") << std::optional(QRect(0, 431, 200, 50)) << 800 << 2 << 0
                                                        << 300 << true << 300 << QRect(0, 331, 200, 100);
        // A smaller maximum: the room below caps the limit, never under 80.
        QTest::newRow("max 200, room 250") << std::optional(QRect(10, 500, 200, 50)) << 800 << 6 << 0 << 200 << false
                                           << 200 << QRect(10, 550, 200, 200);
        QTest::newRow("max 80, room 120") << std::optional(QRect(10, 630, 200, 50)) << 800 << 6 << 0 << 80 << false
                                          << 80 << QRect(10, 680, 200, 80);
        // With no rectangle the window height of 0 does not push the list above: it goes below
        // with fixed values, 200 wide at y 40, and 3 * 50 high.
        QTest::newRow("not laid out: 200 wide, below") << std::optional<QRect>() << 0 << 3 << 0 << 300 << false << 300
                                                       << QRect(0, 40, 200, 150);
        // A rectangle without size is treated the same way: its position is ignored too, so the
        // list starts at y 40 and not near 700.
        QTest::newRow("no size: as not laid out") << std::optional(QRect(50, 700, 0, 0)) << 800 << 1 << 0 << 300
                                                  << false << 300 << QRect(0, 40, 200, 50);
    }
    void placement()
    {
        QFETCH(std::optional<QRect>, field);
        QFETCH(int, windowHeight);
        QFETCH(int, options);
        QFETCH(int, offset);
        QFETCH(int, maxHeight);
        QFETCH(bool, above);
        QFETCH(int, limit);
        QFETCH(QRect, geometry);
        const OptionsListPlacement p = AdaptiveOptionsView::place(field, windowHeight, options, offset, maxHeight);
        QCOMPARE(p.above, above);
        QCOMPARE(p.limit, limit);
        QCOMPARE(p.geometry, geometry);
        QCOMPARE(p.listHeight, geometry.height());
    }

    // The list as laid over a window: as wide as the box, on the side the room allows.
    void listIsPlacedBesideTheBox_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<bool>("above");
        // The box is 50 high in a window of 800: 800 - 550 = 250 here and 800 - 470 = 330 in the
        // next row. These repeat two cases of the placement table with real widgets.
        QTest::newRow("250 below the box") << 500 << true;
        QTest::newRow("330 below the box") << 420 << false;
    }
    void listIsPlacedBesideTheBox()
    {
        QFETCH(int, top);
        QFETCH(bool, above);
        m_options.answers.insert(QStringLiteral("p"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        auto *box = textBox(QStringLiteral("unused"), top);
        type(box, QStringLiteral("p"));
        QTRY_VERIFY(box->isListShown());
        auto *view = qobject_cast<AdaptiveOptionsView *>(box->optionsList());
        QVERIFY(view);
        QCOMPARE(view->placement().above, above);
        QCOMPARE(view->placement().listHeight, 150);
        QTRY_VERIFY(view->isVisible());
        const QRect listRect(view->mapTo(m_window.get(), QPoint(0, 0)), view->size());
        QCOMPARE(listRect.width(), box->width());
        QCOMPARE(listRect.left(), box->x());
        // 150 is reckoned at 50 a row; the real rows may be lower, so only the upper limit is
        // checked.
        QVERIFY(listRect.height() <= 150);
        // QRect::bottom() is top + height - 1, so one is added to get the edge where the box
        // begins.
        if (above)
            QCOMPARE(listRect.bottom() + 1, box->y());
        else
            QCOMPARE(listRect.top(), box->y() + box->height());
    }

    void unlaidOutFieldGetsTheDefaultWidthBelow()
    {
        QWidget window;
        window.resize(900, 300);
        auto *field = new QLineEdit(&window); // never shown
        // Two options with the first highlighted. A field never laid out gives no usable
        // rectangle, so the fallback applies: the default width and 2 * 50 = 100.
        auto *view = AdaptiveOptionsView::create(field, 2, 0, [](int i, bool) { return new QLabel(QString::number(i)); });
        QVERIFY(view);
        QVERIFY(!view->placement().above);
        QCOMPARE(view->width(), AdaptiveOptionsView::kUnplacedWidth);
        QCOMPARE(view->placement().listHeight, 100);
        view->dismiss();
    }

    void highlightedRowIsScrolledToTheMiddle()
    {
        QWidget window;
        window.resize(900, 800);
        auto *field = new QLineEdit(&window);
        field->setGeometry(10, 10, 300, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto rows = [](int i, bool highlighted) {
            auto *row = new QLabel(QString::number(i));
            row->setFixedHeight(40);
            row->setProperty("highlighted", highlighted);
            return row;
        };
        // 30 options with row 20 highlighted; 30 * 40 = 1200 against a height of 300 leaves the
        // bar a range up to about 900.
        auto *view = AdaptiveOptionsView::create(field, 30, 20, rows);
        QCOMPARE(view->height(), 300); // 30 rows of 40 need more than the limit
        QScrollBar *bar = view->verticalScrollBar();
        // Row 20 spans 800..840: its middle, 820, stands in the middle of the 300 shown.
        QTRY_COMPARE(bar->value(), 820 - 150);
        // Row 2 spans 80..120, middle 100; 100 - 150 = -50 is cut to 0.
        view->setHighlightedIndex(2); // near the top: as far as the list goes
        QTRY_COMPARE(bar->value(), 0);
        QVERIFY(view->rowAt(2)->property("highlighted").toBool());
        QVERIFY(!view->rowAt(20)->property("highlighted").toBool());
        view->dismiss();
    }

    void scrollPositionOutlivesTheList()
    {
        QWidget window;
        window.resize(900, 800);
        auto *field = new QLineEdit(&window);
        field->setGeometry(10, 10, 300, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto rows = [](int i, bool) {
            auto *row = new QLabel(QString::number(i));
            row->setFixedHeight(40);
            return row;
        };
        // Shared by both lists: the first writes its offset here and the second starts from it, so
        // the position outlasts the widget that had it.
        auto scroll = std::make_shared<OptionsListScroll>();
        // -1 highlights no row; a highlighted one would be scrolled to the middle and compete with
        // the restored offset.
        auto *first = AdaptiveOptionsView::create(field, 30, -1, rows, 0, nullptr, 300, scroll);
        first->verticalScrollBar()->setValue(240);
        QCOMPARE(scroll->offset, 240);
        first->dismiss();
        auto *second = AdaptiveOptionsView::create(field, 30, -1, rows, 0, nullptr, 300, scroll);
        QTRY_COMPARE(second->verticalScrollBar()->value(), 240);
        second->dismiss();
    }

    void emptyTextAsksNothing()
    {
        m_options.answers.insert(QStringLiteral("x"), {QStringLiteral("x1")});
        auto *box = textBox(QStringLiteral("unused"));
        QTest::keyClick(box->field(), Qt::Key_Backspace); // still empty
        QTest::keyClick(box->field(), Qt::Key_Left);
        // Nothing can signal that no call was made, so the event loop runs for 20 ms to give a
        // wrong call time to show.
        QTest::qWait(20);
        QVERIFY(m_options.calls.isEmpty());
        type(box, QStringLiteral("x"));
        QTRY_VERIFY(box->isListShown());
        QCOMPARE(m_options.calls, QStringList{QStringLiteral("x")});
        // Deleting the last character hides the list without asking.
        QTest::keyClick(box->field(), Qt::Key_Backspace);
        QTRY_VERIFY(!box->isListShown());
        QTest::qWait(20);
        QCOMPARE(m_options.calls, QStringList{QStringLiteral("x")});
        QCOMPARE(box->optionCount(), 0);
    }

    void staleAnswerIsDropped()
    {
        auto *slow = new Gate;
        m_options.held.insert(QStringLiteral("a"), slow);
        m_options.answers.insert(QStringLiteral("a"), {QStringLiteral("from a")});
        m_options.answers.insert(QStringLiteral("ab"), {QStringLiteral("from ab")});
        auto *box = textBox(QStringLiteral("unused"));
        type(box, QStringLiteral("a"));
        // The question for "a" must be under way before the next key, or there would be no late
        // answer to drop.
        QTRY_COMPARE(m_options.calls, QStringList{QStringLiteral("a")});
        type(box, QStringLiteral("b"));
        QTRY_VERIFY(box->isListShown());
        QCOMPARE(shownLabels(box), QStringList{QStringLiteral("label of from ab")});
        slow->release(); // the answer for "a" comes after the text changed
        QTest::qWait(20);
        QCOMPARE(shownLabels(box), QStringList{QStringLiteral("label of from ab")});
    }

    void textOptionsGetCreateNewAppended()
    {
        m_options.answers.insert(QStringLiteral("dol"), {QStringLiteral("Dolo 650"), QStringLiteral("Dolo 500")});
        // Passing the create-new label itself as createNew makes the box add the entry after the
        // answers: two found, three shown.
        auto *box = textBox(CommonSearchBase::createNewSkuLabel());
        type(box, QStringLiteral("dol"));
        QTRY_COMPARE(box->optionCount(), 3);
        // The entry's text comes without the "label of " prefix, so it does not go through the
        // label function.
        QCOMPARE(shownLabels(box), (QStringList{QStringLiteral("label of Dolo 650"), QStringLiteral("label of Dolo 500"),
                                               QStringLiteral("+ Create New Sku")}));
        // Also when nothing is found.
        type(box, QStringLiteral("zz"));
        QTRY_COMPARE(shownLabels(box), QStringList{QStringLiteral("+ Create New Sku")});
        QVERIFY(box->isListShown());
    }

    void emptyTextOptionStandsForCreateNew()
    {
        // The second answer equals the createNew value given to the box below, so it is itself the
        // create-new entry: it gets that label and no further row is added.
        m_options.answers.insert(QStringLiteral("q"), {QStringLiteral("Quinine"), QString()});
        auto *box = textBox(QString());
        type(box, QStringLiteral("q"));
        QTRY_COMPARE(box->optionCount(), 2); // nothing appended
        QCOMPARE(shownLabels(box), (QStringList{QStringLiteral("label of Quinine"), QStringLiteral("+ Create New Sku")}));
        QTest::keyClick(box->field(), Qt::Key_Down);
        QCOMPARE(box->highlightedIndex(), 1);
        QTest::keyClick(box->field(), Qt::Key_Return);
        // The create-SKU dialog opens instead of the choice.
        CreateNewSkuDialog *dialog = nullptr;
        // The assignment is tried again until the dialog is found, as it may open only after the
        // key press has returned.
        QTRY_VERIFY((dialog = openDialog<CreateNewSkuDialog>(m_window.get())));
        QVERIFY(m_chosen.isEmpty());
        // Set up before reject, so that a signal sent during the call is counted too.
        QSignalSpy finished(box, &CommonSearchBase::choiceFinished);
        dialog->reject();
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(m_chosen.isEmpty());
        // The focus moves on after it closed: the window gives it to the next control when active again.
        QTRY_COMPARE(m_window->focusWidget(), m_after);
        // focusWidget remembers the control even in an inactive window, but hasFocus is true only
        // in the active one, so the window is activated first.
        m_window->activateWindow();
        QTRY_VERIFY(m_after->hasFocus());
    }

    void recordsAreCreateNewOnlyByIdentity()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 800);
        // Passed as createNew below, so only this very object counts as the create-new entry.
        const RecPtr blank = std::make_shared<Rec>();
        const RecPtr aspirin = std::make_shared<Rec>(Rec{QStringLiteral("Aspirin")});
        const RecPtr lookalike = std::make_shared<Rec>(); // blank too, but another record
        QList<RecPtr> chosen;
        auto *box = new CommonSearch<RecPtr>(
            [=](QString) -> QCoro::Task<QList<RecPtr>> { co_return QList<RecPtr>{aspirin, lookalike, blank}; },
            [](const RecPtr &r) { return r->name.isEmpty() ? QStringLiteral("(blank)") : r->name; },
            [&chosen](const RecPtr &r) { chosen << r; }, blank, {}, {}, m_window.get());
        box->setGeometry(10, 10, 300, 40);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        box->field()->setFocus();
        type(box, QStringLiteral("a"));
        QTRY_COMPARE(box->optionCount(), 3);
        // lookalike has the same contents as blank but keeps its own label; only blank, matched by
        // address, becomes the entry.
        QCOMPARE(shownLabels(box),
                 (QStringList{QStringLiteral("Aspirin"), QStringLiteral("(blank)"), QStringLiteral("+ Create New Sku")}));
        QTest::keyClick(box->field(), Qt::Key_Down);
        QTest::keyClick(box->field(), Qt::Key_Return);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first(), lookalike);
        QCOMPARE(box->field()->text(), QStringLiteral("(blank)"));
    }

    void arrowsMoveTheHighlightAndEnterChooses()
    {
        m_options.answers.insert(QStringLiteral("c"), {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")});
        auto *box = textBox(QStringLiteral("unused"));
        type(box, QStringLiteral("c"));
        QTRY_VERIFY(box->isListShown());
        QCOMPARE(box->highlightedIndex(), 0);
        QTest::keyClick(box->field(), Qt::Key_Up); // stays on the first
        QCOMPARE(box->highlightedIndex(), 0);
        // Five presses from row 0 would pass the end: the highlight stops at row 2 and does not
        // wrap. "unused" as createNew adds no row here.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(box->field(), Qt::Key_Down); // stops at the last
        QCOMPARE(box->highlightedIndex(), 2);
        QTest::keyClick(box->field(), Qt::Key_Up);
        QCOMPARE(box->highlightedIndex(), 1);
        auto *view = qobject_cast<AdaptiveOptionsView *>(box->optionsList());
        QVERIFY(view);
        QCOMPARE(view->highlightedIndex(), 1);
        QVERIFY(view->rowAt(1)->property("highlighted").toBool());
        QVERIFY(!view->rowAt(0)->property("highlighted").toBool());
        // The keys stayed with the field.
        QVERIFY(box->field()->hasFocus());
        QCOMPARE(box->field()->text(), QStringLiteral("c"));

        QTest::keyClick(box->field(), Qt::Key_Return);
        QCOMPARE(m_chosen, QStringList{QStringLiteral("c2")});
        QCOMPARE(box->field()->text(), QStringLiteral("label of c2"));
        // The list is hidden at once, while the focus may move on later and is waited for.
        QVERIFY(!box->isListShown());
        QTRY_VERIFY(m_after->hasFocus());
        // Putting the label in asks for nothing.
        QTest::qWait(20);
        QCOMPARE(m_options.calls, QStringList{QStringLiteral("c")});
    }

    void pressOnARowChooses()
    {
        m_options.answers.insert(QStringLiteral("m"), {QStringLiteral("m1"), QStringLiteral("m2")});
        auto *box = textBox(QStringLiteral("unused"));
        type(box, QStringLiteral("m"));
        QTRY_VERIFY(box->isListShown());
        auto *view = qobject_cast<AdaptiveOptionsView *>(box->optionsList());
        QTRY_VERIFY(view->rowAt(1)->isVisible());
        QTest::mousePress(view->rowAt(1), Qt::LeftButton); // on press, not on release
        QCOMPARE(m_chosen, QStringList{QStringLiteral("m2")});
        QTRY_VERIFY(m_after->hasFocus());
    }

    void listNeverTakesFocus()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 800);
        QStringList chosen;
        // The owner's rows hold a button, which would take focus on a click.
        auto builder = [](QWidget *context, CommonSearch<QString>::ChooseFn choose, QList<QString> options) -> QWidget * {
            // The cast relies on the context handed to a builder being the box itself.
            auto *box = static_cast<CommonSearchBase *>(context);
            // The highlight is read while building, so the list has to be built again after each
            // move, which the Down key below checks.
            return CommonSearch<QString>::buildAdaptiveOptionsView(
                box->field(), box->highlightedIndex(),
                [](int, const QString &option, bool highlighted, CommonSearch<QString>::ChooseFn pick) -> QWidget * {
                    auto *button = new QPushButton(highlighted ? QStringLiteral("> ") + option : option);
                    // The button is also the connection's context, so the connection ends with it.
                    // pressed fires before the release, as with the box's own rows.
                    QObject::connect(button, &QPushButton::pressed, button, [pick, option] { pick(option); });
                    return button;
                },
                std::move(choose), std::move(options), 0, box);
        };
        auto *box = new CommonSearch<QString>(
            [](QString text) -> QCoro::Task<QList<QString>> { co_return QList<QString>{text + "1", text + "2"}; },
            [](const QString &s) { return s; }, [&chosen](const QString &s) { chosen << s; }, QStringLiteral("unused"),
            {}, builder, m_window.get());
        box->setGeometry(10, 10, 300, 40);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        box->field()->setFocus();
        type(box, QStringLiteral("k"));
        QTRY_VERIFY(box->isListShown());
        auto *view = qobject_cast<AdaptiveOptionsView *>(box->optionsList());
        QVERIFY(view);
        QCOMPARE(view->focusPolicy(), Qt::NoFocus);
        // findChildren searches the whole tree, so the owner's buttons are included; a QPushButton
        // accepts focus by default, so the list has to take that away.
        const QList<QWidget *> inside = view->layer()->findChildren<QWidget *>();
        for (QWidget *w : inside)
            QVERIFY2(w->focusPolicy() == Qt::NoFocus, qPrintable(w->metaObject()->className()));
        QCOMPARE(view->layer()->focusPolicy(), Qt::NoFocus);
        QTest::keyClick(box->field(), Qt::Key_Down);
        QVERIFY(box->field()->hasFocus());
        // The owner's list is rebuilt with the new highlight.
        view = qobject_cast<AdaptiveOptionsView *>(box->optionsList());
        QTRY_VERIFY(view && view->rowAt(1) && view->rowAt(1)->isVisible());
        QCOMPARE(qobject_cast<QPushButton *>(view->rowAt(1))->text(), QStringLiteral("> k2"));
        QTest::mouseClick(view->rowAt(1), Qt::LeftButton);
        QCOMPARE(chosen, QStringList{QStringLiteral("k2")});
        QVERIFY(!box->isListShown());
    }

    void losingFocusHidesTheList()
    {
        m_options.answers.insert(QStringLiteral("h"), {QStringLiteral("h1")});
        auto *box = textBox(QStringLiteral("unused"));
        type(box, QStringLiteral("h"));
        QTRY_VERIFY(box->isListShown());
        // Leaving the field hides the list without choosing the highlighted row.
        m_after->setFocus();
        QTRY_VERIFY(!box->isListShown());
        QVERIFY(m_chosen.isEmpty());
        // Back in the field, the options of its text show again.
        box->field()->setFocus();
        QTRY_VERIFY(box->isListShown());
    }
};

// The moc file is included after it because Gate and the test class, both with Q_OBJECT, are
// defined in this .cpp.
QTEST_MAIN(TestCommonSearch)
#include "test_common_search.moc"
