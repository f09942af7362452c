// The item search pause of the billing screens: every key restarts it, the
// last search runs once after the pause, and nothing runs once its screen went.
#include "sales/view/item_search_pause.h"

#include <QTimer>
#include <QtTest>
#include <memory>

class TestItemSearchPause : public QObject {
    Q_OBJECT

    static constexpr int kPauseMs = 300;

private Q_SLOTS:
    void eachKeyRestartsThePauseAndOnlyTheLastSearchRuns()
    {
        QObject screen;
        ItemSearchPause pause(kPauseMs, &screen);
        QStringList ran;
        auto search = [&](const QString &text) { return [&, text] { ran.append(text); }; };
        pause.restart(search(QStringLiteral("dol")));
        // Blocks without running events, so the first pause cannot end here:
        // what is left of it after the next key shows whether the key restarted it.
        QTest::qSleep(kPauseMs / 2);
        pause.restart(search(QStringLiteral("dolo")));
        QVERIFY(pause.isPending());
        QVERIFY(pause.timer()->remainingTime() > kPauseMs * 3 / 4);
        QTRY_COMPARE(ran, QStringList{QStringLiteral("dolo")});
        QVERIFY(!pause.isPending());
        QTest::qWait(kPauseMs * 2);
        QCOMPARE(ran.size(), 1);
    }

    void stopDropsThePendingSearch()
    {
        QObject screen;
        ItemSearchPause pause(kPauseMs, &screen);
        int runs = 0;
        pause.restart([&runs] { ++runs; });
        pause.stop();
        QVERIFY(!pause.isPending());
        QTest::qWait(kPauseMs * 2);
        QCOMPARE(runs, 0);
    }

    void aSearchMayStartTheNextPause()
    {
        QObject screen;
        ItemSearchPause pause(kPauseMs, &screen);
        QStringList ran;
        pause.restart([&] {
            ran.append(QStringLiteral("first"));
            pause.restart([&] { ran.append(QStringLiteral("second")); });
        });
        QTRY_COMPARE(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    }

    void nothingRunsAfterTheScreenWent()
    {
        auto screen = std::make_unique<QObject>();
        auto *pause = new ItemSearchPause(kPauseMs, screen.get());
        QPointer<QObject> pauseAlive(pause);
        int runs = 0;
        pause->restart([&runs] { ++runs; });
        QVERIFY(pause->isPending());
        screen.reset();
        QVERIFY(!pauseAlive);
        QTest::qWait(kPauseMs * 2);
        QCOMPARE(runs, 0);
    }

    void theTimerIsTheScreensOwn()
    {
        QObject screen;
        ItemSearchPause pause(kPauseMs, &screen);
        QCOMPARE(pause.timer()->parent(), &screen);
        QVERIFY(pause.timer()->isSingleShot());
        QCOMPARE(pause.timer()->interval(), kPauseMs);
    }
};

QTEST_MAIN(TestItemSearchPause)
#include "test_item_search_pause.moc"
