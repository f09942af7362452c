#include "core/logging/logger.h"
#include "shortcuts/services/global_search_focus_service.h"
#include "support/log_lines.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

// Which search field the focus shortcut reaches, and the short bypass while it moves there.
class TestGlobalSearchFocusService : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_other = nullptr;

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
        Logger::resetForTesting();
        GlobalSearchFocusService::setSearchFocusNode(nullptr);
        GlobalSearchFocusService::focusBypassActive = false;
        m_window = std::make_unique<QWidget>();
        new QVBoxLayout(m_window.get());
        m_other = addField();
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_other->setFocus();
    }
    void cleanup()
    {
        m_window.reset();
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
        GlobalSearchFocusService::focusBypassActive = true;

        // The bar of the page beneath goes: the newer registration stays.
        GlobalSearchFocusService::clear(older);
        QCOMPARE(GlobalSearchFocusService::searchFocusNode(), newer);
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
        delete front;

        // The field beneath does not come back by itself: the shortcut reaches nothing.
        QCOMPARE(GlobalSearchFocusService::searchFocusNode(), nullptr);
        GlobalSearchFocusService::focusOnSearchBar();
        QVERIFY(!GlobalSearchFocusService::focusBypassActive);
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
        QVERIFY(GlobalSearchFocusService::focusBypassActive);
        QVERIFY(!field->hasFocus());
        QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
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
        field->hide();
        QVERIFY(QTest::qWaitFor([] { return !GlobalSearchFocusService::focusBypassActive; }, 2000));
        QVERIFY(!field->hasFocus());
        // A field that could not take the focus is forgotten.
        QCOMPARE(GlobalSearchFocusService::searchFocusNode(), nullptr);

        auto *gone = addField();
        GlobalSearchFocusService::setSearchFocusNode(gone);
        GlobalSearchFocusService::focusOnSearchBar();
        delete gone;
        QVERIFY(QTest::qWaitFor([] { return !GlobalSearchFocusService::focusBypassActive; }, 2000));
    }

    void hiddenFieldStartsNoBypass()
    {
        auto *field = addField();
        field->hide();
        GlobalSearchFocusService::setSearchFocusNode(field);
        GlobalSearchFocusService::focusOnSearchBar();
        QVERIFY(!GlobalSearchFocusService::focusBypassActive);
    }
};

QTEST_MAIN(TestGlobalSearchFocusService)
#include "test_global_search_focus_service.moc"
