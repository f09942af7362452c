/*
 * Exercises the static focus service with real line edits in an active window, checking both where
 * the widget focus lands and which lines the service logs. The registered node, the bypass flag
 * and the log live outside the test object, so they are reset around the tests to keep one from
 * leaking into the next. A typical test registers a field, calls focusOnSearchBar() and follows
 * the sequence: a check at the call, a wait, a second check with the focus, a short hold, then the
 * end of the bypass. The last test swaps the plain fields for a TopBar that drops the focus by
 * itself.
 */
#include "core/logging/logger.h"
#include "core/navigation/screen_factory.h"
#include "shortcuts/services/global_search_focus_service.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "widgets/frame/top_bar.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

// Which search field the focus shortcut reaches, and the short bypass while it moves there.
class TestGlobalSearchFocusService : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Holds the focus when a test starts, so that a move, or the lack of one, can be seen. The
    // window owns it, so the pointer must not be used after m_window is reset.
    QLineEdit *m_other = nullptr;

    // The window owns the new field, but a test may delete it earlier, since a destroyed child
    // detaches from its parent. The explicit show() matters because a child added to a window
    // already on screen stays hidden until it is shown.
    QLineEdit *addField()
    {
        auto *field = new QLineEdit(m_window.get());
        m_window->layout()->addWidget(field);
        field->show();
        return field;
    }

private Q_SLOTS:
    void init()
    {
        // Without this, a line logged by an earlier test could satisfy logContains() in the next
        // one.
        Logger::resetForTesting();
        GlobalSearchFocusService::setSearchFocusNode(nullptr);
        GlobalSearchFocusService::focusBypassActive = false;
        m_window = std::make_unique<QWidget>();
        new QVBoxLayout(m_window.get());
        m_other = addField();
        m_window->show();
        m_window->activateWindow();
        // A widget reports hasFocus() only while its window is the active one, so setFocus() and
        // every later focus check depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_other->setFocus();
    }
    void cleanup()
    {
        m_window.reset();
        // A test can end while the bypass still holds: lastRegistrationWins() returns as soon as
        // the focus has arrived.
        GlobalSearchFocusService::focusBypassActive = false;
    }

    void lastRegistrationWins()
    {
        QLineEdit *first = addField();
        QLineEdit *second = addField();
        GlobalSearchFocusService::setSearchFocusNode(first);
        GlobalSearchFocusService::setSearchFocusNode(second);
        QCOMPARE(GlobalSearchFocusService::searchFocusNode(), second);
        QVERIFY(logContains(QStringLiteral("GLOBAL_SEARCH_FOCUS: Search focus node set")));

        // The getter shows which node is stored; the press shows that the same node is the one
        // used. The focus moves only after a delay, so it is polled for up to 2000 ms.
        GlobalSearchFocusService::focusOnSearchBar();
        QVERIFY(QTest::qWaitFor([&] { return second->hasFocus(); }, 2000));
        QVERIFY(!first->hasFocus());
    }

    void clearForgetsOnlyTheRegisteredNode()
    {
        QLineEdit *older = addField();
        QLineEdit *newer = addField();
        GlobalSearchFocusService::setSearchFocusNode(older);
        GlobalSearchFocusService::setSearchFocusNode(newer);
        // Raised by hand, with no sequence running, so that only clear() can be what lowers it
        // below.
        GlobalSearchFocusService::focusBypassActive = true;

        // The bar of the page beneath goes: the newer registration stays.
        GlobalSearchFocusService::clear(older);
        QCOMPARE(GlobalSearchFocusService::searchFocusNode(), newer);
        // The two effects of clear() are separate: the bypass ends even when the argument is not
        // the registered node, while the node is dropped only on a match.
        QVERIFY(!GlobalSearchFocusService::focusBypassActive);
        QVERIFY(logContains(QStringLiteral("GLOBAL_SEARCH_FOCUS: clear() called")));

        GlobalSearchFocusService::clear(newer);
        QCOMPARE(GlobalSearchFocusService::searchFocusNode(), nullptr);
    }

    void disposedFieldIsForgotten()
    {
        QLineEdit *beneath = addField();
        GlobalSearchFocusService::setSearchFocusNode(beneath);
        QLineEdit *front = addField();
        GlobalSearchFocusService::setSearchFocusNode(front);
        // No clear() is called here: the service has to notice the destruction by itself and must
        // not keep a dangling pointer.
        delete front;

        // The field beneath does not come back by itself: the shortcut reaches nothing.
        QCOMPARE(GlobalSearchFocusService::searchFocusNode(), nullptr);
        GlobalSearchFocusService::focusOnSearchBar();
        QVERIFY(!GlobalSearchFocusService::focusBypassActive);
        // Waits 50 ms past the focus delay, so that a sequence started by mistake would have had
        // time to move the focus before the checks.
        QTest::qWait(GlobalSearchFocusService::kFocusDelayMs + 50);
        QVERIFY(m_other->hasFocus());
        QVERIFY(!beneath->hasFocus());
    }

    void bypassHoldsUntilShortlyAfterTheFocus()
    {
        QLineEdit *field = addField();
        GlobalSearchFocusService::setSearchFocusNode(field);
        bool bypassWhenFocused = false;
        connect(qApp, &QApplication::focusChanged, this, [&](QWidget *, QWidget *now) {
            if (now == field)
                bypassWhenFocused = GlobalSearchFocusService::focusBypassActive;
        });

        GlobalSearchFocusService::focusOnSearchBar();
        // The flag goes up inside the call itself, while the focus is still to come. Whoever
        // blocks the focus therefore already sees the bypass when the field receives it.
        QVERIFY(GlobalSearchFocusService::focusBypassActive);
        QVERIFY(!field->hasFocus());
        QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
        // This value was taken during the focus change itself. Polling the flag afterwards could
        // not tell whether it was up at that moment.
        QVERIFY(bypassWhenFocused);
        QVERIFY(QTest::qWaitFor([] { return !GlobalSearchFocusService::focusBypassActive; }, 2000));
        QVERIFY(field->hasFocus());
    }

    void fieldGoneDuringTheDelayEndsTheBypass()
    {
        auto *field = addField();
        GlobalSearchFocusService::setSearchFocusNode(field);
        GlobalSearchFocusService::focusOnSearchBar();
        QVERIFY(GlobalSearchFocusService::focusBypassActive);
        // The field is still alive and registered but can no longer take the focus, so it passes
        // the check at the call and fails the one after the delay.
        field->hide();
        QVERIFY(QTest::qWaitFor([] { return !GlobalSearchFocusService::focusBypassActive; }, 2000));
        QVERIFY(!field->hasFocus());
        // A field that could not take the focus is forgotten.
        QCOMPARE(GlobalSearchFocusService::searchFocusNode(), nullptr);

        auto *gone = addField();
        GlobalSearchFocusService::setSearchFocusNode(gone);
        GlobalSearchFocusService::focusOnSearchBar();
        // The second way to lose the field: it is destroyed, not just hidden. The pending sequence
        // must still run to its end, or the bypass would stay up for good.
        delete gone;
        QVERIFY(QTest::qWaitFor([] { return !GlobalSearchFocusService::focusBypassActive; }, 2000));
    }

    void hiddenFieldStartsNoBypass()
    {
        auto *field = addField();
        field->hide();
        // Registering accepts a hidden field; it is the press that checks it. Since that check
        // comes before the sequence starts, the flag is expected to be down right after the call.
        GlobalSearchFocusService::setSearchFocusNode(field);
        GlobalSearchFocusService::focusOnSearchBar();
        QVERIFY(!GlobalSearchFocusService::focusBypassActive);
    }

    // Both waits in order, each with its line; the focus comes only after the first.
    void sequenceWithItsTwoWaits()
    {
        QLineEdit *field = addField();
        GlobalSearchFocusService::setSearchFocusNode(field);
        GlobalSearchFocusService::focusOnSearchBar();
        QVERIFY(logContains(QStringLiteral(
            "GLOBAL_SEARCH_FOCUS: focusOnSearchBar called - nodeNull=false, canRequest=true, bypass=false")));
        QVERIFY(logContains(QStringLiteral("GLOBAL_SEARCH_FOCUS: Starting focus bypass sequence with 200ms delay")));
        QVERIFY(!logContains(QStringLiteral("GLOBAL_SEARCH_FOCUS: After delay")));
        // One pass over the events already due: a focus that was merely queued, without the real
        // delay, would land here and fail the next check.
        QCoreApplication::processEvents();
        QVERIFY(!field->hasFocus());

        QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
        // The state is logged again after the wait, and bypass=true shows that the flag was still
        // up just before the focus was requested.
        QVERIFY(logContains(
            QStringLiteral("GLOBAL_SEARCH_FOCUS: After delay - nodeNull=false, canRequest=true, bypass=true")));
        QVERIFY(logContains(QStringLiteral("GLOBAL_SEARCH_FOCUS: Focusing on search bar (bypass active)")));
        QVERIFY(QTest::qWaitFor(
            [] { return logContains(QStringLiteral("GLOBAL_SEARCH_FOCUS: Bypass disabled, focus block restored")); },
            2000));
        QVERIFY(!GlobalSearchFocusService::focusBypassActive);
        QCOMPARE(GlobalSearchFocusService::searchFocusNode(), field);
    }

    void unusableFieldAborts_data()
    {
        // "called" and "aborted" are the tails of two log lines; the test puts the fixed
        // beginnings in front of them.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("called");
        QTest::addColumn<QString>("aborted");
        // With no node there is nothing to ask, so the other values are logged as null and not as
        // false.
        QTest::newRow("none registered") << "none" << "nodeNull=true, canRequest=null, bypass=false"
                                         << "null: true, mounted: null, canRequest: null";
        QTest::newRow("hidden") << "hidden" << "nodeNull=false, canRequest=false, bypass=false"
                                << "null: false, mounted: true, canRequest: false";
        QTest::newRow("refuses focus") << "noFocus" << "nodeNull=false, canRequest=false, bypass=false"
                                       << "null: false, mounted: true, canRequest: false";
        // "mounted" and "canRequest" differ: a hidden field in a shown window is mounted yet
        // cannot take the focus, while this one, never shown and without a parent, is neither.
        QTest::newRow("window not shown") << "unshown" << "nodeNull=false, canRequest=false, bypass=false"
                                          << "null: false, mounted: false, canRequest: false";
    }
    void unusableFieldAborts()
    {
        QFETCH(QString, field);
        QFETCH(QString, called);
        QFETCH(QString, aborted);
        // Owned here because this field has no parent window that would delete it.
        std::unique_ptr<QLineEdit> unshown;
        QLineEdit *node = nullptr;
        if (field == QLatin1String("unshown")) {
            unshown = std::make_unique<QLineEdit>();
            node = unshown.get();
        } else if (field != QLatin1String("none")) {
            node = addField();
            if (field == QLatin1String("hidden"))
                node->hide();
            else
                node->setFocusPolicy(Qt::NoFocus);
        }
        GlobalSearchFocusService::setSearchFocusNode(node);
        QVERIFY(!GlobalSearchFocusService::_isUsableFocusNode(node));
        GlobalSearchFocusService::focusOnSearchBar();
        QVERIFY(logContains(QStringLiteral("GLOBAL_SEARCH_FOCUS: focusOnSearchBar called - ") + called));
        QVERIFY(logContains(QStringLiteral("GLOBAL_SEARCH_FOCUS: ABORTING - Invalid focus node - ") + aborted));
        QVERIFY(!logContains(QStringLiteral("Starting focus bypass sequence")));
        QVERIFY(!GlobalSearchFocusService::focusBypassActive);
        // Forgotten: the next press aborts too, even once the field could take the focus.
        QCOMPARE(GlobalSearchFocusService::searchFocusNode(), nullptr);
        // Makes the hidden field usable again, so a second abort there can only mean that it was
        // forgotten. The field that refuses focus keeps its policy, but "null: true" below proves
        // the same for it.
        if (node)
            node->show();
        // In the "none registered" row the first press already logged "null: true"; that line must
        // not count for the second press.
        Logger::resetForTesting();
        GlobalSearchFocusService::focusOnSearchBar();
        QVERIFY(logContains(QStringLiteral("GLOBAL_SEARCH_FOCUS: ABORTING - Invalid focus node - null: true")));
    }

    void fieldDestroyedDuringTheWait()
    {
        auto *field = addField();
        GlobalSearchFocusService::setSearchFocusNode(field);
        GlobalSearchFocusService::focusOnSearchBar();
        delete field;
        QVERIFY(QTest::qWaitFor(
            [] { return logContains(QStringLiteral("GLOBAL_SEARCH_FOCUS: Focus node INVALID after delay - this is the problem!")); },
            2000));
        QVERIFY(logContains(
            QStringLiteral("GLOBAL_SEARCH_FOCUS: After delay - nodeNull=true, canRequest=null, bypass=true")));
        QVERIFY(!logContains(QStringLiteral("Focusing on search bar")));
        // Checked without another wait: when the node is gone, the flag is lowered without the
        // hold that follows a successful focus.
        QVERIFY(!GlobalSearchFocusService::focusBypassActive);
        QVERIFY(m_other->hasFocus());
    }

    // One flag for both sequences: the first one's end ends the bypass for the second as well.
    void secondPressSharesTheBypass()
    {
        QLineEdit *field = addField();
        GlobalSearchFocusService::setSearchFocusNode(field);
        GlobalSearchFocusService::focusOnSearchBar();
        QVERIFY(QTest::qWaitFor(
            [] { return logContains(QStringLiteral("GLOBAL_SEARCH_FOCUS: Focusing on search bar (bypass active)")); },
            2000));
        QVERIFY(GlobalSearchFocusService::focusBypassActive);
        // Within the first sequence's hold.
        QVERIFY(!logContains(QStringLiteral("Bypass disabled")));
        // The second press falls into the hold after the first focus. If the first press is at 0
        // ms, the focus comes at about 200 ms and the second delay runs until about 400 ms; the
        // first hold ends in between.
        GlobalSearchFocusService::focusOnSearchBar();
        QVERIFY(logContains(QStringLiteral(
            "GLOBAL_SEARCH_FOCUS: focusOnSearchBar called - nodeNull=false, canRequest=true, bypass=true")));
        // A press during a running bypass is neither dropped nor merged: it starts a full sequence
        // of its own.
        QCOMPARE(logCount(QStringLiteral("Starting focus bypass sequence")), 2);

        QVERIFY(QTest::qWaitFor([] { return logCount(QStringLiteral("Bypass disabled")) == 1; }, 2000));
        QVERIFY(!GlobalSearchFocusService::focusBypassActive);
        // Still one, so the first hold ended before the second delay did. The second sequence
        // therefore finds the flag already down and logs bypass=false.
        QCOMPARE(logCount(QStringLiteral("After delay")), 1);
        QVERIFY(QTest::qWaitFor([] { return logCount(QStringLiteral("After delay")) == 2; }, 2000));
        QVERIFY(logContains(
            QStringLiteral("GLOBAL_SEARCH_FOCUS: After delay - nodeNull=false, canRequest=true, bypass=false")));
        QVERIFY(QTest::qWaitFor([] { return logCount(QStringLiteral("Bypass disabled")) == 2; }, 2000));
        QVERIFY(field->hasFocus());
    }

    // While the search page is open the bar drops the focus; the key's focus stays.
    void topBarKeepsTheFocusWhileSearchIsOpen()
    {
        // The plain window goes first, leaving the activation to the bar's window. From here on
        // m_other is gone too.
        m_window.reset();
        AppFixture fixture;
        // An empty widget is enough for the search page: only the bar's open state matters here.
        ScreenFactory::registerScreen(QStringLiteral("GlobalSearchViewWrapper"),
                                      [](const QVariantList &) { return new QWidget; });
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *bar = new TopBar(QStringLiteral("Sell"), false);
        column->addWidget(bar);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        bar->_triggerGlobalSearch(QStringLiteral("dolo"));
        QVERIFY(bar->isSearchOpen());
        // The baseline: a focus set directly, without the bypass, is dropped by the bar while the
        // search is open.
        bar->searchField()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return !bar->searchField()->hasFocus(); }, 2000));

        // The test registers no node itself, so this reaches the field only if the bar's field has
        // been registered along the way.
        GlobalSearchFocusService::focusOnSearchBar();
        QVERIFY(QTest::qWaitFor([&] { return bar->searchField()->hasFocus(); }, 2000));
        QVERIFY(QTest::qWaitFor([] { return !GlobalSearchFocusService::focusBypassActive; }, 2000));
        // Leaves time for a late drop: the bar must not take the focus away once the bypass has
        // ended.
        QTest::qWait(30);
        QVERIFY(bar->searchField()->hasFocus());
        QVERIFY(bar->isSearchOpen());
    }
};

QTEST_MAIN(TestGlobalSearchFocusService)
#include "test_global_search_focus_service.moc"
