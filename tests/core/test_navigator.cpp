#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"

#include <QPointer>
#include <QtTest>

namespace {

// A page that counts the times it was drawn.
class CountingPage : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

// Pages leaving the stack: gone from sight and unmounted at once, deleted
// without outliving their turn (a removed page) or the drawing of the page
// that replaced them.
class TestNavigator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aReplacedPageGoesAfterItsSuccessorIsDrawn()
    {
        Navigator navigator;
        navigator.resize(400, 300);
        auto *first = new QWidget;
        navigator.push(first);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));

        QPointer<QWidget> old(first);
        auto *next = new CountingPage;
        int paintsWhenDeleted = -1;
        connect(first, &QObject::destroyed, this, [&paintsWhenDeleted, next] { paintsWhenDeleted = next->paints; });
        navigator.replaceCurrent(next);

        // At once: out of the stack, hidden, unmounted; the new page current.
        QCOMPARE(navigator.currentPage(), next);
        QCOMPARE(navigator.depth(), 1);
        QVERIFY(!navigator.pages().contains(old.data()));
        QVERIFY(old);
        QVERIFY(!old->isVisible());
        QVERIFY(!GlobalKeyService::isMounted(old));
        QVERIFY(next->isVisible());

        // As in the running application: the main loop, with work posted
        // after the replace as a new screen's opening steps post it.
        QTimer::singleShot(0, next, [] {});
        QEventLoop loop;
        connect(first, &QObject::destroyed, &loop, &QEventLoop::quit);
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        QVERIFY(old.isNull());
        QVERIFY2(paintsWhenDeleted > 0, "the old page went before its successor was drawn");
    }

    void aPoppedPageGoesInTheSameTurn()
    {
        Navigator navigator;
        navigator.push(new QWidget);
        QPointer<QWidget> top(new QWidget);
        navigator.push(top);
        navigator.show();
        navigator.pop();
        QVERIFY(!GlobalKeyService::isMounted(top));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(top.isNull());
        QCOMPARE(navigator.depth(), 1);
    }

    void aReplacedPageNeverOutlivesTheStack()
    {
        QPointer<QWidget> old(new QWidget);
        {
            Navigator navigator;
            navigator.push(old);
            navigator.replaceCurrent(new QWidget);
            QVERIFY(old);
        }
        QVERIFY(old.isNull());
    }
};

QTEST_MAIN(TestNavigator)
#include "test_navigator.moc"
