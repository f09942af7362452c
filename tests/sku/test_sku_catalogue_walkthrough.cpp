// The SKU catalogue against the stand-in, as a clerk goes through it: a letter
// and "#", a SKU's view with its stock, store details and pictures, its
// statement, a delete and a duplicate.
#include "core/navigation/navigator.h"
#include "core/views/flash_bar.h"
#include "inventory/services/inventory_services.h"
#include "sku/models/sku_card_model.h"
#include "sku/models/sku_statement_model.h"
#include "sku/services/sku_services.h"
#include "sku/views/manage_sku.h"
#include "sku/views/sku_card_grid.h"
#include "sku/views/sku_duplicate_popup.h"
#include "sku/views/sku_statement.h"
#include "sku/views/view_sku.h"
#include "support/app_fixture.h"
#include "support/rest_targets.h"
#include "support/wait_for.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/search/common_search.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Ids in the model's record order, so a position in the list is also the row in the model;
// openCard() depends on that. A record without "skuID" gives an empty text rather than being left
// out, which keeps the two in step.
QStringList idsOf(const SkuCardModel *model)
{
    QStringList ids;
    for (const QJsonObject &record : model->records())
        ids << record.value(QStringLiteral("skuID")).toString();
    return ids;
}

} // namespace

class TestSkuCatalogueWalkthrough : public QObject {
    Q_OBJECT
private:
    // Holds the window and the navigator that the pages of the running test are pushed on; init()
    // makes a new one for each test.
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<BackendProcess> m_backend;

    // The list page asks for its first records by itself. The tests keep the returned pointer
    // while other pages lie on top of it.
    ManageSKU *openList()
    {
        auto *list = new ManageSKU;
        m_fixture->navigator()->push(list);
        return list;
    }

    // Chooses the letter and waits for its first page.
    bool showLetter(ManageSKU *list, int index)
    {
        QTest::mouseClick(list->letterButton(index), Qt::LeftButton);
        // Both conditions count: records of the letter shown before may still be there while the
        // new page is pending. A letter without records runs into the ten seconds and gives false,
        // so this serves only letters that have some.
        return QTest::qWaitFor([list] { return !list->cardModel()->pendingPage() && list->cardModel()->recordCount() > 0; },
                               10000);
    }

    // Goes the clerk's way, by a click on the card, instead of building the view. Gives null when
    // the SKU is not among the loaded records, when the click did not lead to a view, or when the
    // view's loads do not finish.
    ViewSKU *openCard(ManageSKU *list, const QString &skuID)
    {
        const int row = int(idsOf(list->cardModel()).indexOf(skuID));
        if (row < 0)
            return nullptr;
        // The card has to be in the viewport before its rectangle is asked for, or the click below
        // would miss it.
        list->grid()->scrollTo(list->cardModel()->index(row));
        QCoreApplication::processEvents();
        // A point 40 pixels left of the card's middle, at the same height: a centre of (150, 60)
        // gives (110, 60).
        const QPoint at = list->grid()->cardRect(row).center() - QPoint(40, 0);
        QTest::mouseClick(list->grid()->viewport(), Qt::LeftButton, {}, at);
        // Read straight after the click, so the view must be pushed while the click is handled;
        // the cast gives null for another kind of page.
        auto *view = qobject_cast<ViewSKU *>(m_fixture->navigator()->currentPage());
        if (!view || !QTest::qWaitFor([view] { return view->loadsFinished(); }, 10000))
            return nullptr;
        return view;
    }

    // Presses the view's delete button and waits for the popup, which does not have to exist yet
    // when click() returns; hence the null check before isVisible().
    SkuDuplicatePopup *openPopup(ViewSKU *view)
    {
        view->deleteButton()->click();
        if (!QTest::qWaitFor([view] { return view->popup() && view->popup()->isVisible(); }, 10000))
            return nullptr;
        return view->popup();
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_backend = std::make_unique<BackendProcess>();
        // The process's own output becomes the failure text, since a start that fails says little
        // by itself.
        QVERIFY2(m_backend->start(), m_backend->output().constData());
        QVERIFY(useStandInSession(*m_backend));
    }
    void cleanup()
    {
        // The pages go first, while the service they may still be asking is running.
        m_fixture.reset();
        m_backend.reset();
    }

    void aLetterAViewAndItsStatement()
    {
        ManageSKU *list = openList();
        // No letter has been pressed yet: this waits for the page the list loads on opening, which
        // the loop below expects to be the names in "A".
        QTRY_VERIFY_WITH_TIMEOUT(list->cardModel()->recordCount() > 0, 10000);
        for (const QJsonObject &record : list->cardModel()->records())
            QVERIFY2(record.value(QStringLiteral("medicine_name")).toString().startsWith(QLatin1Char('A'), Qt::CaseInsensitive),
                     qPrintable(record.value(QStringLiteral("medicine_name")).toString()));
        // A first page is 20 records, and the letter has more than that, so a next page must be on
        // offer.
        QCOMPARE(list->cardModel()->recordCount(), 20);
        QVERIFY(list->cardModel()->hasNextPage());

        // "#": the names that begin with a digit.
        QVERIFY(showLetter(list, 0));
        // at(0) needs a name that is not empty.
        for (const QJsonObject &record : list->cardModel()->records())
            QVERIFY(record.value(QStringLiteral("medicine_name")).toString().at(0).isDigit());
        QVERIFY(idsOf(list->cardModel()).contains(QStringLiteral("SKU-000310")));

        QVERIFY(showLetter(list, 1));
        const QString skuID = list->cardModel()->record(0).value(QStringLiteral("skuID")).toString();
        ViewSKU *view = openCard(list, skuID);
        QVERIFY(view);
        // What the view shows is what the services answer for this store.
        const InventoryItem stock = waitForTask(InventoryServices::getInventoryByskuID(skuID, m_fixture->pushPage()));
        // Takes off the page that was pushed only as the service's context. Left there, it would
        // upset the two pops at the end of the test.
        m_fixture->navigator()->pop();
        // Strips and loose tablets joined by a bar: totals of "12" and "3" must show as "12|3".
        QCOMPARE(view->stockText(), stock.totalQuantity + QStringLiteral("|") + stock.totalTablets);
        const auto store = waitForTask(getStoreSpecificDetailsService(skuID, m_fixture->pushPage()));
        m_fixture->navigator()->pop();
        QVERIFY(store);
        QCOMPARE(view->shownValue(QStringLiteral("Rack Number")), store->value(QStringLiteral("rackNo")).toString());
        QCOMPARE(view->shownValue(QStringLiteral("Box Number")), store->value(QStringLiteral("boxNo")).toString());

        // Its statement over the whole catalogue's time: the seeded stock is its first movement.
        view->statementButton()->click();
        auto *statement = qobject_cast<SKUStatementScreen *>(m_fixture->navigator()->currentPage());
        QVERIFY(statement);
        // Sets the start of the range without the picker; the request goes out with the click on
        // "View" below.
        QVERIFY(statement->takeFromDate(SKUStatementScreen::firstPickableDate()));
        statement->viewButton()->click();
        // A SKU without stock need not have a movement, so there is nothing certain to compare.
        if (stock.totalQuantity.toDouble() > 0 || stock.totalTablets.toDouble() > 0) {
            // Two rows are the least: the opening line, which is not among records(), and one
            // movement.
            QTRY_VERIFY_WITH_TIMEOUT(statement->model()->rowCount() >= 2, 10000);
            const QList<QJsonObject> &records = statement->model()->records();
            QCOMPARE(records.first().value(QStringLiteral("transactionType")).toString(),
                     QStringLiteral("manualInventoryUpload"));
            QCOMPARE(statement->total(), SkuStatementModel::closingTotal(records.last()));
        }
        // Back to the list as it was.
        m_fixture->navigator()->pop();
        // The first pop leaves the statement, the second the view.
        m_fixture->navigator()->pop();
        QCOMPARE(m_fixture->navigator()->currentPage(), static_cast<QWidget *>(list));
        QCOMPARE(idsOf(list->cardModel()).first(), skuID);
    }

    void aSkuWithoutStockIsDeleted()
    {
        ManageSKU *list = openList();
        QVERIFY(showLetter(list, 0));
        ViewSKU *view = openCard(list, QStringLiteral("SKU-000310"));
        QVERIFY(view);
        // Turns null once the view is deleted, which is how the test sees it close; the plain
        // pointer must not be used after that.
        QPointer<ViewSKU> alive(view);
        SkuDuplicatePopup *popup = openPopup(view);
        QVERIFY(popup);
        // The link is there only for a SKU without stock; the next test checks that it is missing
        // otherwise.
        QVERIFY(popup->skipLink());
        popup->skipLink()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!alive, 10000);
        QCOMPARE(FlashBar::current(m_fixture->window())->text(), QStringLiteral("Sku deleted successfully."));
        // Choosing the letter again loads its page anew, so the check does not read the old
        // records.
        QVERIFY(showLetter(list, 0));
        QVERIFY(!idsOf(list->cardModel()).contains(QStringLiteral("SKU-000310")));
    }

    void aSkuWithStockIsMarkedADuplicate()
    {
        ManageSKU *list = openList();
        QVERIFY(showLetter(list, 1));
        // The first two records of the letter are the pair, so the letter needs at least two. Ids
        // and name are copied now, before the list is loaded again.
        const QString kept = list->cardModel()->record(0).value(QStringLiteral("skuID")).toString();
        const QString keptName = list->cardModel()->record(0).value(QStringLiteral("medicine_name")).toString();
        const QString duplicate = list->cardModel()->record(1).value(QStringLiteral("skuID")).toString();
        ViewSKU *view = openCard(list, duplicate);
        QVERIFY(view);
        QPointer<ViewSKU> alive(view);
        SkuDuplicatePopup *popup = openPopup(view);
        QVERIFY(popup);
        // Stock keeps it: no "Skip".
        QVERIFY(!popup->skipLink());
        // Six characters are typed, not the whole name: "Pyrexol 650" would give "Pyrexo".
        QTest::keyClicks(popup->field(), keptName.left(6));
        QTRY_VERIFY_WITH_TIMEOUT(popup->search()->optionCount() > 0, 10000);
        const QList<QJsonObject> options = popup->search()->options();
        // Stays -1 when the kept SKU is not offered. Otherwise it is the position in the options,
        // which is what choose() takes.
        int row = -1;
        for (int i = 0; i < options.size(); ++i)
            if (options.at(i).value(QStringLiteral("skuID")).toString() == kept)
                row = i;
        QVERIFY2(row >= 0, qPrintable(keptName));
        popup->search()->choose(row);
        QVERIFY(popup->submitButton()->isEnabled());
        popup->submitButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!alive, 10000);
        QCOMPARE(FlashBar::current(m_fixture->window())->text(), QStringLiteral("Sku marked duplicate."));
        // A duplicate leaves the list; the kept SKU stays.
        QVERIFY(showLetter(list, 1));
        QVERIFY(!idsOf(list->cardModel()).contains(duplicate));
        QVERIFY(idsOf(list->cardModel()).contains(kept));
    }
};

QTEST_MAIN(TestSkuCatalogueWalkthrough)
#include "test_sku_catalogue_walkthrough.moc"
