// The purchase list screen as the purchase home opens it, against the stand-in:
// a row put aside for later by its button, a row's quantity typed and saved by the
// timers, and a supplier group turned into a draft from the purchase order tab.
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "purchase/list/controllers/purchase_list_controller.h"
#include "purchase/list/views/manage_purchase_order.h"
#include "purchase/list/views/purchase_list_rows.h"
#include "purchase/list/views/supplier_content.h"
#include "purchase/models/purchase_order_model.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/services/purchase_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/fake_platform_services.h"
#include "support/purchase_stand_in.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

// Upper limit in milliseconds for the polling checks. They go on as soon as their condition holds,
// so a larger value costs time only in a failing run.
constexpr int kWait = 8000;

// Fetches the list again on every call and blocks until the reply is in, so the answer is what the
// backend holds and not what the model believes. A failed fetch and an unknown SKU both give an
// empty object; its fields read as empty text, so a polling check simply tries again.
QJsonObject storedEntry(QWidget *page, const QString &skuID)
{
    const std::optional<QJsonValue> reply = QCoro::waitFor(getPurchaseListService(page));
    if (reply)
        for (const QJsonValue &row : reply->toObject().value("purchase_list").toArray())
            if (row.toObject().value("skuID").toString() == skuID)
                return row.toObject();
    return {};
}

// Uses the same fresh fetch as storedEntry. A failed one gives an empty list, which a polling
// caller takes as not drafted yet.
QStringList draftedSkus(QWidget *page)
{
    QStringList drafted;
    const std::optional<QJsonValue> reply = QCoro::waitFor(getPurchaseListService(page));
    if (reply)
        for (const QJsonValue &id : reply->toObject().value("draft_sku_ids").toArray())
            drafted << id.toString();
    return drafted;
}

// Looks rows up by the position they report, because the order of child widgets need not be the
// order on screen. Hidden rows are passed over, and isVisible() is true only once the window is
// shown, so this must not be called earlier. Null when no visible row has the position.
PurchaseListRow *rowShowing(PurchaseListRows *list, int position)
{
    for (PurchaseListRow *row : list->findChildren<PurchaseListRow *>())
        if (row->position() == position && row->isVisible())
            return row;
    return nullptr;
}

} // namespace

class TestPurchaseListScreenStandIn : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    // The three steps build on one another in a single session: the saved quantity, the row put
    // aside and the drafted group are each checked against the backend by SKU, since list
    // positions shift as rows leave.
    void workedThroughTheScreen()
    {
        BackendProcess backend;
        QVERIFY2(startSignedIn(backend), backend.output().constData());
        QWidget *page = m_fixture->pushPage();
        // What the purchase home does before it opens the list.
        PurchaseViewModel &model = PurchaseViewModel::session();
        const std::optional<QJsonValue> loaded = QCoro::waitFor(getPurchaseListService(page));
        QVERIFY(loaded);
        // The model is filled before the screen is created. The checks below read this same
        // session model to learn which item stands at which position, and expect the button
        // presses to change it.
        model.takePurchaseListReply(loaded->toObject());
        model.setPurchaseListLoading(false);

        auto *screen = qobject_cast<ManagePurchaseOrder *>(ScreenFactory::create(QStringLiteral("managePurchaseOrder")));
        QVERIFY(screen);
        m_fixture->navigator()->push(screen);
        // The window has to be shown and active before the input: rowShowing() skips rows that are
        // not visible, and the quantity field needs the focus. The short wait lets the pending
        // layout and show events run.
        m_fixture->window()->resize(1366, 768);
        m_fixture->window()->show();
        m_fixture->window()->activateWindow();
        QTest::qWait(100);
        PurchaseListRows *rows = screen->listPanel()->rows();
        // Position 1 is pressed further down, so two rows are the least the seed must give.
        QVERIFY(rows->count() >= 2);

        // A quantity typed in a row with a supplier is saved by the timers.
        int withSupplier = -1;
        // A position is first turned into an item index: with purchaseOrderList1() as {4, 2},
        // position 1 stands for allPurchaseItems() entry 2. The loop ends at the first row whose
        // supplier is not blank.
        for (int p = 0; p < rows->count() && withSupplier < 0; ++p)
            if (!model.allPurchaseItems().at(model.purchaseOrderList1().at(p)).supplierID.trimmed().isEmpty())
                withSupplier = p;
        QVERIFY2(withSupplier >= 0, "the seed lists no row with a supplier");
        const QString typedSku = model.allPurchaseItems().at(model.purchaseOrderList1().at(withSupplier)).skuID;
        auto *quantity = qobject_cast<QLineEdit *>(rows->cellWidget(withSupplier, PurchaseListRows::BuyingQty));
        QVERIFY(quantity);
        quantity->setFocus();
        // Typing then replaces the old quantity. Without the selection the digits would join it,
        // and a 5 could become 517.
        quantity->selectAll();
        // The keys arrive one at a time, so the field holds 1 before it holds 17. The check that
        // follows polls for the final value and therefore tolerates an early save of the 1.
        QTest::keyClicks(quantity, QStringLiteral("17"));
        QTRY_COMPARE_WITH_TIMEOUT(storedEntry(page, typedSku).value("buyingQuantity").toString(), QStringLiteral("17"),
                                  kWait);

        // "Buy Later" of the second row: listed below, and stored so.
        const QString laterSku = model.allPurchaseItems().at(model.purchaseOrderList1().at(1)).skuID;
        // Counted before the press, so the check holds however many rows the seed has already put
        // aside.
        const int laterBefore = int(model.buyLaterList().size());
        // The row found is used without a null check, so position 1 must be on screen at this
        // point.
        QTest::mouseClick(qobject_cast<QAbstractButton *>(rowShowing(rows, 1)->stop(PurchaseListRows::BuyLaterOrNow)),
                          Qt::LeftButton);
        // Compared without waiting: the model has to change within the click itself, while the
        // backend may follow later and is polled below.
        QCOMPARE(int(model.buyLaterList().size()), laterBefore + 1);
        // The label must follow the model at once: with 2 items saved before, it reads "Saved for
        // later (3 items)".
        QCOMPARE(screen->listPanel()->buyLaterLabel()->text(),
                 QStringLiteral("Saved for later (%1 items)").arg(laterBefore + 1));
        QTRY_COMPARE_WITH_TIMEOUT(storedEntry(page, laterSku).value("status").toString(), QStringLiteral("BuyLater"),
                                  kWait);

        // A group of the purchase order becomes a draft.
        screen->setCurrentTab(1);
        SupplierContent *group = screen->orderPanel()->currentContent();
        QVERIFY(group);
        QStringList groupSkus;
        // Each group pairs a supplier name with item indexes. The SKUs are collected before the
        // press, because drafting changes the status of these rows and the indexes may no longer
        // lead to them.
        for (const PurchaseViewModel::SupplierGroup &g : model.supplierItemMapPurchaseOrder())
            if (g.first == group->groupName())
                for (int i : g.second)
                    groupSkus << model.allPurchaseItems().at(i).skuID;
        QVERIFY(!groupSkus.isEmpty());
        QTest::mouseClick(group->createPurchaseButton(), Qt::LeftButton);
        // Waiting for the first SKU shows that the draft has reached the backend. The loop after
        // it then gives each SKU of the group its own time to turn to PO.
        QTRY_VERIFY_WITH_TIMEOUT(draftedSkus(page).contains(groupSkus.first()), kWait);
        for (const QString &sku : groupSkus)
            QTRY_COMPARE_WITH_TIMEOUT(storedEntry(page, sku).value("status").toString(), QStringLiteral("PO"), kWait);
    }

    // "Export Report" writes the store's list into the chosen folder; the list shows as
    // loading while it runs and as before once it is done.
    void exportReportWritesTheList()
    {
        BackendProcess backend;
        QVERIFY2(startSignedIn(backend), backend.output().constData());
        FakePlatform platform = FakePlatform::install();
        QTemporaryDir folder;
        // The folder is set before the button is pressed, so the export finds its answer without a
        // dialog waiting for a user.
        platform.fileDialogs->folderAnswer = folder.path();
        QWidget *page = m_fixture->pushPage();
        PurchaseViewModel &model = PurchaseViewModel::session();
        const std::optional<QJsonValue> loaded = QCoro::waitFor(getPurchaseListService(page));
        QVERIFY(loaded);
        model.takePurchaseListReply(loaded->toObject());
        model.setPurchaseListLoading(false);
        auto *screen = qobject_cast<ManagePurchaseOrder *>(ScreenFactory::create(QStringLiteral("managePurchaseOrder")));
        QVERIFY(screen);
        m_fixture->navigator()->push(screen);

        // Holds the model's loading flag as it stood at each notice of the controller, which makes
        // a loading phase visible even when it has ended before the test looks.
        QList<bool> loadingSeen;
        QObject::connect(screen->controller(), &ChangeNotifier::changed, screen,
                         [&] { loadingSeen << model.purchaseListLoading(); });
        // A click() on a disabled button does nothing, so without this check the failure would
        // show up only as a timeout further down.
        QVERIFY(screen->exportButton()->isEnabled());
        screen->exportButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(QDir(folder.path()).entryList(QDir::Files).size(), 1, kWait);
        // The file can appear before the flag is cleared, hence a second wait. It also makes sure
        // something was recorded, which first() and last() need.
        QTRY_VERIFY_WITH_TIMEOUT(!model.purchaseListLoading() && !loadingSeen.isEmpty(), kWait);
        // Only the two ends are fixed; repeated notices in between are allowed.
        QCOMPARE(loadingSeen.first(), true);
        QCOMPARE(loadingSeen.last(), false);

        // The test knows no file name in advance and takes the single file the wait above has
        // found.
        QFile file(folder.filePath(QDir(folder.path()).entryList(QDir::Files).first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("Item,Pack,Supplier,Quantity,Current Stock,Status"));
        // Every listed row of the store, then the final empty line.
        QCOMPARE(lines.size(), 1 + int(model.allPurchaseItems().size()) + 2);
        QCOMPARE(platform.urls->opened.size(), 1);
    }
};

// The Q_OBJECT class is defined in a source file and not in a header, so its moc output has to be
// included below; without it the program does not link.
QTEST_MAIN(TestPurchaseListScreenStandIn)
#include "test_purchase_list_screen_stand_in.moc"
