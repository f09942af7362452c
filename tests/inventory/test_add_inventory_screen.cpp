// The add-inventory screen offscreen against a scripted server: it opens by its name,
// loads the store's draft and the suppliers once, submits through its provider, and
// its top icons (Refresh, the shortcuts tooltip, Save Draft / Edit Draft), the
// first-row key, the grid-focus key and the return to the application.
#include "core/calculations/calculation_clock.h"
#include "core/navigation/navigator.h"
#include "core/platform/held_keys.h"
#include "core/navigation/screen_factory.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/views/add_inventory_view.h"
#include "inventory/add/views/inventory_grid_model.h"
#include "inventory/add/views/inventory_grid_section.h"
#include "inventory/controllers/add_inventory_provider.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "widgets/buttons/top_action_button.h"
#include "support/log_lines.h"
#include "support/scripted_rest.h"
#include "support/machine_skip.h"
#include "inventory/add/views/bulk_upload_view_add_inventory.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/search/common_search.h"
#include "core/state/search_request_counter.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace InventoryAdd;
using C = InventoryGridCol;

namespace {

const QString kDrafts = QStringLiteral("/getInventoryDrafts/");
const QString kSuppliers = QStringLiteral("/get_suppliers/");

QByteArray draftReply(const QJsonArray &rows)
{
    return QJsonDocument(QJsonObject{{"drafts", QJsonArray{QJsonObject{{"draftID", "DR-3"}, {"inventoryData", rows}}}}})
        .toJson();
}

QJsonObject draftRow(const QString &skuID)
{
    return QJsonObject{{"skuID", skuID},      {"skuName", "Parsanvo 500"}, {"pack", "10 Tablets"},
                       {"batch", "NB-1"},     {"expDate", "2028-03-25"},   {"quantity", "4"},
                       {"mrp", "100"},        {"effectivePurchasePrice", "60"}, {"inventoryStatus", "1"},
                       {"sellLoose", true}};
}

} // namespace

class TestAddInventoryScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;

    ScriptedServer &server() { return *m_rest->server; }
    Navigator *navigator() { return m_rest->fixture->navigator(); }

    int requestsTo(const QString &path) const
    {
        int n = 0;
        for (const RecordedRequest &r : m_rest->server->requests())
            n += r.path == path ? 1 : 0;
        return n;
    }

    AddInventoryView *open()
    {
        QWidget *screen = ScreenFactory::create(QStringLiteral("AddInventoryView"));
        auto *view = qobject_cast<AddInventoryView *>(screen);
        if (!view)
            return nullptr;
        navigator()->push(view);
        return view;
    }

    std::optional<InventoryGridCellRef> cellOf(AddInventoryView *view)
    {
        return view->grid()->currentCell();
    }

private Q_SLOTS:
    void init()
    {
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); });
        m_rest = std::make_unique<ScriptedRest>();
        m_rest->page(); // the inventory home under the screen
        server().setReply(kDrafts, {200, draftReply({draftRow("SKU-1")})});
        server().setReply(kSuppliers, {200, R"([{"supplierID": "SUP-1", "entityName": "Apex Pharma", "gst": "29AB"}])"});
        QWidget *window = m_rest->fixture->window();
        window->resize(1600, 900);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    void cleanup()
    {
        m_rest.reset();
        CalculationClock::reset();
    }

    // On the screen, as in the demo: an item chosen by Enter leaves the keys in the row's
    // purchase date, never elsewhere in the window (the store switcher is a Tab away).
    void anItemChosenByEnterKeepsTheKeysInTheGrid()
    {
        AddInventoryView *view = open();
        QVERIFY(view);
        QTRY_COMPARE(cellOf(view), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::itemName}));
        const qint64 number = SearchRequestCounter::current() + 1;
        const QJsonObject hit{{"skuID", "SKU-9"}, {"medicine_name", "Parsanvo 250 60 ml"}, {"pack", "60 ml"},
                              {"sellLoose", false}, {"category", "Syrup"}};
        server().setReply(QStringLiteral("/searchProductForSales/"),
                          {200, QJsonDocument(QJsonObject{{"result", QJsonArray{hit}}, {"requestID", number}}).toJson()});
        view->grid()->model()->follow();
        const int last = view->page()->rowCount() - 1;
        QWidget *field = view->grid()->bindCell({last, C::itemName});
        QVERIFY(field);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("Pars"));
        CommonSearchBase *box = nullptr;
        QTRY_VERIFY((box = view->grid()->openSearch()) && box->isListShown());
        QTest::keyClick(box->field(), Qt::Key_Return);
        QTRY_COMPARE(view->page()->row(last)->skuID, QStringLiteral("SKU-9"));
        QTest::qWait(600);
        QTRY_COMPARE(cellOf(view), std::optional<InventoryGridCellRef>(InventoryGridCellRef{last, C::purchaseDate}));
        QTest::qWait(600);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && view->grid()->isAncestorOf(focus), focus ? focus->metaObject()->className() : "no focus");
        navigator()->pop();
    }

    // The bulk-upload panel sits on the screen with the store's saved formats, fetched at
    // opening; rows a file put into the page reach the grid and the keys its first item.
    void theBulkUploadPanelIsOnTheScreen()
    {
        QJsonObject format{{"inventoryExcelFormatID", "IXF-0001"}, {"formatName", "Demo stock file"},
                           {"rowStartIndex", "2"}, {"skuNameIndex", "A"}};
        server().setReply(QStringLiteral("/getExcelFormat/"),
                          {200, QJsonDocument(QJsonObject{{"excelFormats", QJsonArray{format}}}).toJson()});
        AddInventoryView *view = open();
        QVERIFY(view);
        auto *panel = view->findChild<BulkUploadViewAddInventory *>();
        QVERIFY(panel);
        QCOMPARE(view->bulkUploadPanel(), panel);
        QTRY_COMPARE(requestsTo(QStringLiteral("/getExcelFormat/")), 1);
        // The blank "Create New Format" entry, then the store's own.
        QTRY_COMPARE(view->page()->availableExcelFormats.size(), 2);
        QCOMPARE(view->page()->availableExcelFormats.constLast().formatName, QStringLiteral("Demo stock file"));
        QCOMPARE(panel->formatDropdown()->count(), 2);
        QTRY_COMPARE(view->grid()->model()->rowCount(), view->page()->rowCount());

        // As a processed file leaves the page: three rows, the grid follows.
        QList<InventoryRowData> rows(3);
        for (int i = 0; i < 3; ++i)
            rows[i].itemName = QStringLiteral("Imported %1").arg(i);
        view->page()->setItemsList(rows);
        Q_EMIT panel->rowsImported();
        QTRY_COMPARE(view->grid()->model()->rowCount(), 3);
        QTRY_COMPARE(cellOf(view), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::itemName}));
        navigator()->pop();
    }

    // By name, not the pending page; the draft fills the grid and the keys land in the
    // first row's item cell; a second opening fetches no suppliers again.
    void opensByNameAndLoadsTheDraft()
    {
        AddInventoryView *view = open();
        QVERIFY(view);
        QCOMPARE(ScreenTrackingService::currentScreen(), std::optional<QString>(QStringLiteral("AddInventory")));
        QTRY_COMPARE(view->page()->rowCount(), 2);
        QCOMPARE(view->page()->row(0)->skuID, QStringLiteral("SKU-1"));
        QCOMPARE(view->page()->currentInventoryDraftID, QStringLiteral("DR-3"));
        QTRY_COMPARE(cellOf(view), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::itemName}));
        QTRY_COMPARE(view->page()->availableSuppliersList.size(), 1);
        QCOMPARE(requestsTo(kSuppliers), 1);
        QCOMPARE(view->pathLabel()->text(), QStringLiteral("Manage Inventory > Add Inventory"));

        navigator()->pop();
        AddInventoryView *again = open();
        QVERIFY(again);
        QTRY_COMPARE(requestsTo(kDrafts), 2);
        QTest::qWait(50);
        QCOMPARE(requestsTo(kSuppliers), 1);
    }

    // Shift+Enter submits the rows through the screen's provider and clears the page.
    void submitsThroughTheProvider()
    {
        server().setReply(QStringLiteral("/getCurrentNegativeInventory/"), {200, R"({"inventory_details": []})"});
        server().setReply(QStringLiteral("/addInventory/"), {200, R"({"message": "ok"})"});
        AddInventoryView *view = open();
        QTRY_COMPARE(cellOf(view), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::itemName}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_COMPARE(requestsTo(QStringLiteral("/addInventory/")), 1);
        const RecordedRequest &upload = server().requests().last();
        QVERIFY(upload.body.contains("SKU-1"));
        QVERIFY(upload.body.contains("DR-3"));
        QTRY_COMPARE(view->page()->rowCount(), 1);
        QVERIFY(!view->provider()->isSubmitLoading());
    }

    void topIcons()
    {
        server().setReply(QStringLiteral("/saveInventoryDraft/"), {200, R"({"draftID": "DR-3"})"});
        AddInventoryView *view = open();
        QTRY_COMPARE(view->page()->rowCount(), 2);
        TopIconsRowAddInventory *icons = view->topIcons();
        QCOMPARE(icons->refreshButton()->toolTip(), QStringLiteral("Refresh"));
        // No template is loaded: both the tooltip and the dialog say so.
        QCOMPARE(icons->keyboardButton()->toolTip(), QStringLiteral("No shortcuts configured"));
        QCOMPARE(icons->draftButton()->label(), QStringLiteral("Save Draft"));
        QTest::mouseClick(icons->draftButton(), Qt::LeftButton);
        QTRY_COMPARE(icons->draftButton()->label(), QStringLiteral("Edit Draft"));
        QTRY_VERIFY(icons->draftButton()->hasFocus());
        QVERIFY(!view->grid()->submitButton()->isVisible());
        QVERIFY(!view->busyIndicator()->isVisible());
        // Edit Draft: editable again, the keys to the first row's Aux box.
        QTest::keyClick(icons->draftButton(), Qt::Key_Return);
        QCOMPARE(icons->draftButton()->label(), QStringLiteral("Save Draft"));
        QTRY_COMPARE(cellOf(view), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::aux}));
        QCOMPARE(view->page()->currentInventoryDraftID, QStringLiteral("DR-3"));
        // Refresh on a saved draft: one empty editable row and "Save Draft".
        QTest::mouseClick(icons->draftButton(), Qt::LeftButton);
        QTRY_COMPARE(icons->draftButton()->label(), QStringLiteral("Edit Draft"));
        view->page()->isExcelUploaded = true; // the top row's Refresh acts even then
        icons->refreshButton()->click();
        QCOMPARE(icons->draftButton()->label(), QStringLiteral("Save Draft"));
        QCOMPARE(view->page()->rowCount(), 1);
        QCOMPARE(view->page()->currentInventoryDraftID, QString());
        view->page()->isExcelUploaded = false;
        view->grid()->model()->follow();
        QVERIFY(view->grid()->model()->flags(view->grid()->model()->index(0, InventoryGridModel::Batch))
                & Qt::ItemIsEditable);
    }

    // The first open row takes the keys; every row with a SKU: row 0; blanks are no SKU.
    void moveToFirstRow_data()
    {
        QTest::addColumn<QStringList>("skus");
        QTest::addColumn<int>("expected");
        QTest::newRow("the trailing empty row") << QStringList{"S1", "S2", ""} << 2;
        QTest::newRow("every row has a SKU") << QStringList{"S1", "S2"} << 0;
        QTest::newRow("a SKU of blanks is none") << QStringList{"S1", "  ", ""} << 1;
    }
    void moveToFirstRow()
    {
        QFETCH(QStringList, skus);
        QFETCH(int, expected);
        AddInventoryView *view = open();
        QTRY_COMPARE(view->page()->rowCount(), 2);
        QList<InventoryRowData> rows;
        for (const QString &sku : skus) {
            InventoryRowData row;
            row.skuID = sku;
            rows.append(row);
        }
        view->page()->setItemsList(rows);
        view->page()->notifyListeners();
        view->moveToFirstRow();
        QTRY_COMPARE(cellOf(view), std::optional<InventoryGridCellRef>(InventoryGridCellRef{expected, C::itemName}));
        QVERIFY(logContains(QStringLiteral("ADD_INVENTORY: Focus moved to first empty row (index: ")
                            + QString::number(expected) + QLatin1Char(')')));
        // The grid-focus key reads the same rows, when one has no SKU.
        if (skus.last().isEmpty()) {
            view->grid()->submitButton()->setFocus();
            QTRY_VERIFY(view->grid()->submitButton()->hasFocus());
            GlobalGridFocusService::focusOnGrid(view);
            QTRY_COMPARE(cellOf(view), std::optional<InventoryGridCellRef>(InventoryGridCellRef{expected, C::itemName}));
        }
    }

    // Back in the application after the remembered cell went: the first open row.
    void returnToTheApplication()
    {
        AddInventoryView *view = open();
        QTRY_COMPARE(cellOf(view), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::itemName}));
        view->grid()->bindCell({0, C::batch})->setFocus();
        QTRY_COMPARE(cellOf(view), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::batch}));
        view->applicationStateChanged(Qt::ApplicationInactive);
        // The grid is filled anew: the batch editor is gone.
        view->page()->setItemsList({view->page()->itemsList().first(), InventoryRowData()});
        view->page()->notifyListeners();
        QTest::qWait(20);
        view->applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(cellOf(view), std::optional<InventoryGridCellRef>(InventoryGridCellRef{1, C::itemName}));
    }

    // Left Control and B, held as the platform tells them, toggle the panel from the
    // grid; the right Control does not.
    void leftControlB_data()
    {
        QTest::addColumn<quint32>("control");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("left Control") << quint32(HeldKeys::kXkbControlL) << true;
        QTest::newRow("right Control") << quint32(HeldKeys::kXkbControlR) << false;
    }
    void leftControlB()
    {
#ifdef Q_OS_WIN
        SKIP_MACHINE_LACKS(QStringLiteral("X11's native key codes, which this test sends"));
#endif
        QFETCH(quint32, control);
        QFETCH(bool, toggles);
        AddInventoryView *view = open();
        QTRY_COMPARE(cellOf(view), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::itemName}));
        HeldKeys::releaseAll();
        QWidget *field = QApplication::focusWidget();
        QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 37, control, 0);
        QApplication::sendEvent(field, &ctrl);
        QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, 56, 0x62, 0);
        QApplication::sendEvent(field, &b);
        QCOMPARE(view->provider()->isBulkUploadView(), toggles);
        HeldKeys::releaseAll();
    }

    void ctrlBTogglesTheBulkUploadState()
    {
        AddInventoryView *view = open();
        QTRY_COMPARE(view->page()->rowCount(), 2);
        QVERIFY(!view->provider()->isBulkUploadView());
        view->toggleBulkUpload();
        QVERIFY(view->provider()->isBulkUploadView());
        QVERIFY(view->page()->isBulkUploadView);
        // Opened, the panel has the keys on its format choice.
        auto *bulk = qobject_cast<BulkUploadViewAddInventory *>(view->bulkUploadPanel());
        QVERIFY(bulk);
        QTRY_VERIFY(bulk->formatDropdown()->hasFocus());
        view->toggleBulkUpload();
        QVERIFY(!view->provider()->isBulkUploadView());
        QTRY_COMPARE(cellOf(view), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::itemName}));
    }
};

QTEST_MAIN(TestAddInventoryScreen)
#include "test_add_inventory_screen.moc"
