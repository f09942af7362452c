// Adding inventory against the stand-in service: an item found by the search, its batch
// typed with loose units folded into packs, submitted and then held by the SKU's stock;
// the store's suppliers loaded for the supplier cells.
#include "core/calculations/calculation_clock.h"
#include "inventory/add/controllers/add_inventory_dialog_runner.h"
#include "inventory/add/controllers/add_inventory_item_search.h"
#include "inventory/add/controllers/add_inventory_submission.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/controllers/add_inventory_controllers.h"
#include "inventory/controllers/add_inventory_provider.h"
#include "inventory/services/inventory_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/rest_targets.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QtTest>
#include <memory>

using namespace InventoryAdd;

// Takes the add-inventory flow through a running backend process instead of scripted replies. init
// starts the process, opens a session on it and fixes the clock; the cases then work on the shared
// session model and read the result back from the service.
class TestAddInventoryStandIn : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<BackendProcess> m_backend;

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_backend = std::make_unique<BackendProcess>();
        // The session below needs a running backend. If the start fails, its output is shown and
        // the case isn't run.
        QVERIFY2(m_backend->start(), m_backend->output().constData());
        QVERIFY(useStandInSession(*m_backend));
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); });
        // Open negative stock, if the SKU has any, is settled with nothing typed.
        AddInventoryDialogRunner runner;
        // Replaces the dialog by running its update action at once and passing on the result, so a
        // submit can't wait for a user.
        runner.negativeStock = [](QWidget *context, double,
                                  AddInventoryDialogRunner::UpdateAction onUpdate) -> QCoro::Task<std::optional<bool>> {
            co_return co_await onUpdate(context);
        };
        AddInventoryDialogRunner::set(runner);
    }
    void cleanup()
    {
        AddInventoryDialogRunner::set({});
        // The process is stopped while the application fixture still exists.
        m_backend.reset();
        m_fixture.reset();
        CalculationClock::reset();
    }

    void aTypedBatchIsBookedIn()
    {
        QWidget *page = m_fixture->pushPage();
        AddInventoryModel &model = AddInventoryModel::session();
        waitForTask(AddInventoryItemSearch::startItemSearch(&model, QStringLiteral("parsan"), page));
        // At least one real hit besides the create entry; otherwise first() below would be the
        // create entry, which has no SKU.
        QVERIFY(model.inventoryItemSearchList.size() >= 2);
        QVERIFY(model.inventoryItemSearchList.last().isCreateNewSku());
        // A copy, so the choice doesn't depend on the suggestion list staying as it is.
        const InventoryItemSearchModel chosen = model.inventoryItemSearchList.first();
        QVERIFY(!chosen.skuID.isEmpty());
        waitForTask(AddInventoryItemSearch::onSelectItemController(&model, model.itemsList().first().rowKey, chosen,
                                                                   page));
        QCOMPARE(model.rowCount(), 2);

        // Points into the model's rows, which submitting replaces, so it must not be used after
        // the submit.
        InventoryRowData &row = *model.row(0);
        // Loose units can be folded only if a pack holds more than one.
        QVERIFY(AddInventoryControllers::parsePack(row.pack) > 1);
        const qint64 perPack = AddInventoryControllers::parsePack(row.pack);
        row.batch = QStringLiteral("AI-36");
        row.expiry = QStringLiteral("03/28");
        row.mrp = QStringLiteral("120");
        row.effectivePurchasePrice = QStringLiteral("90");
        row.quantityBulk = QStringLiteral("2");
        // One full pack and 3 over. With 10 to a pack that is 13 loose: one pack moves to the bulk
        // quantity, 2 becomes 3, and 3 stay loose.
        row.quantityLoose = QString::number(perPack + 3);
        QVERIFY(AddInventoryControllers::handleLooseQuantityChange(model, row.quantityLoose, row));
        QCOMPARE(row.quantityBulk, QStringLiteral("3"));
        // The fields are set directly, so the steps that follow from an expiry and a price have to
        // be called here before submitting.
        AddInventoryControllers::onChangeExpiry(row.expiry, row);
        AddInventoryControllers::calculatePrices(row);
        // Copied now, because the stock is looked up after the row is gone.
        const QString skuID = row.skuID;

        AddInventoryProvider provider(&model);
        // Identifies the registered form check and has to live until the submit is over. The check
        // itself passes every time.
        QObject form;
        model.setFormChecks(&form, [] { return true; });
        QVERIFY(waitForTask(AddInventorySubmission::submit(&provider, page)));
        QVERIFY(!provider.hasErrors());
        // A successful submit leaves the page with a single row.
        QCOMPARE(model.rowCount(), 1);

        QJsonObject stored;
        // The SKU may have other batches in stock, so the booked one is found by its batch number.
        for (const QJsonValue &batch : waitForTask(InventoryServices::getInventoryByskuID(skuID, page)).inventoryDetails)
            if (batch.toObject().value("batchNo").toString() == QLatin1String("AI-36"))
                stored = batch.toObject();
        QVERIFY2(!stored.isEmpty(), "the batch is not in the SKU's stock");
        // The typed 03/28 is stored as a full date in March 2028, with 25 as the day.
        QVERIFY(stored.value("expDate").toString().startsWith(QStringLiteral("2028-03-25")));
        QCOMPARE(stored.value("mrp").toDouble(), 120.0);
    }

    void theStoresSuppliers()
    {
        AddInventoryModel &model = AddInventoryModel::session();
        waitForTask(AddInventoryItemSearch::getAvailableSuppliersList(&model, m_fixture->pushPage()));
        QVERIFY(!model.availableSuppliersList.isEmpty());
        QVERIFY(!model.availableSuppliersList.first().supplierID.isEmpty());
        const QString name = model.availableSuppliersList.first().entityName;
        // Takes the search text from the loaded data, so no supplier name is fixed here. A name
        // like Medline gives "MED", which must match whatever the case.
        QVERIFY(!AddInventoryItemSearch::searchSuppliers(model.availableSuppliersList, name.left(3).toUpper()).isEmpty());
    }
};

QTEST_MAIN(TestAddInventoryStandIn)
#include "test_add_inventory_stand_in.moc"
