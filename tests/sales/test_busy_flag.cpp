// A tab's busy flag held by a coroutine is cleared on every way out.
#include "sales/model/busy_flag.h"
#include "sales/model/sales_tab_model.h"
#include "support/wait_for.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <stdexcept>

namespace {

// Holds the flag across a wait, then leaves by the way asked.
QCoro::Task<void> busyWhileWaiting(std::shared_ptr<SalesTabModel> tab, QString way, bool *sawBusy)
{
    BusyFlag busy(tab, &SalesTabBase::isLoading);
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(10);
    co_await timer;
    *sawBusy = tab->isLoading;
    if (way == QLatin1String("throw"))
        throw std::runtime_error("request failed");
    if (way == QLatin1String("early"))
        co_return;
    busy.release();
    tab->isLoading = true; // set again by someone else after the release
}

} // namespace

class TestBusyFlag : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clearedOnEveryWayOut_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("afterwards");
        QTest::newRow("early return") << "early" << false;
        QTest::newRow("exception") << "throw" << false;
        // A release is once only: the end of the scope clears nothing more.
        QTest::newRow("released, then set by another") << "release" << true;
    }
    void clearedOnEveryWayOut()
    {
        QFETCH(QString, way);
        QFETCH(bool, afterwards);
        auto tab = std::make_shared<SalesTabModel>();
        bool sawBusy = false;
        QCoro::Task<void> task = busyWhileWaiting(tab, way, &sawBusy);
        QVERIFY(tab->isLoading);
        bool threw = false;
        try {
            waitForTask(std::move(task));
        } catch (const std::runtime_error &) {
            threw = true;
        }
        QCOMPARE(threw, way == "throw");
        QVERIFY(sawBusy);
        QCOMPARE(tab->isLoading, afterwards);
    }

    void aClosedTabIsNotTouchedNorKept()
    {
        auto tab = std::make_shared<SalesTabModel>();
        std::weak_ptr<SalesTabModel> weak = tab;
        BusyFlag busy(tab, &SalesTabModel::isSubmitting);
        QVERIFY(tab->isSubmitting && busy.held());
        tab.reset();
        QVERIFY(weak.expired()); // the flag keeps no tab alive
        busy.release();
        QVERIFY(!busy.held());
    }

    void aMovedFlagIsClearedOnce()
    {
        auto tab = std::make_shared<SalesTabModel>();
        std::optional<BusyFlag> later;
        {
            BusyFlag busy(tab, &SalesTabBase::isLoading);
            later.emplace(std::move(busy));
        }
        QVERIFY(tab->isLoading); // the moved-from flag cleared nothing
        later.reset();
        QVERIFY(!tab->isLoading);
    }
};

QTEST_MAIN(TestBusyFlag)
#include "test_busy_flag.moc"
