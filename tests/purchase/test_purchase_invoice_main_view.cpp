// The purchase invoice screen over the stand-in: its four modes and their
// buttons, the store's "purchase" keys and the grid-focus key, the shortcut
// tooltip, Print's warnings and its PDF, the total with extra costs, the
// chips' arrows, "Go To", a draft given at opening and one chosen from the
// list, the submit key's guards, delete_row, and a whole invoice typed with
// the keys, submitted, opened again, updated and deleted.
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/session/session_utils.h"
#include "core/utils/app_paths.h"
#include "core/navigation/navigator.h"
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/controllers/purchase_supplier_provider.h"
#include "purchase/services/purchase_invoice_services.h"
#include "purchase/services/purchase_services.h"
#include "purchase/views/additional_cost_chips.h"
#include "purchase/views/additional_cost_dialog.h"
#include "purchase/views/purchase_grid_cells.h"
#include "purchase/views/purchase_invoice_items_table.h"
#include "purchase/views/purchase_invoice_main_view.h"
#include "purchase/views/purchase_invoice_side_panel.h"
#include "purchase/views/purchase_invoice_supplier_section.h"
#include "widgets/buttons/common_button.h"
#include "shortcuts/services/global_keyboard_service.h"
#include "shortcuts/services/shortcut_manager.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/fake_platform_services.h"
#include "support/flash_text.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "support/purchase_stand_in.h"
#include "support/rest_targets.h"
#include "support/role_controls.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/buttons/top_action_button.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/drafts/drafts_drop_down_widget.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/dropdowns/screen_switching_dropdown.h"
#include "widgets/search/common_search.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(PurchaseGridCol)

namespace {

using C = PurchaseGridCol;
constexpr int kWait = 10000;

// A row of a seeded SKU as a clerk leaves it: item, batch, expiry and numbers.
PurchaseInvoiceRowData filledRow(const QString &skuID, const QString &name, const QString &batch,
                                 const QString &quantity = QStringLiteral("10"))
{
    // At rate 100 and the default quantity of 10, with no GST, the line comes to 1000.00. The
    // totals test starts from that figure, and the submit key test compares the stored quantity
    // with this 10.
    PurchaseInvoiceRowData row = typedPurchaseRow(skuID, QStringLiteral("100"), quantity, QStringLiteral("0"),
                                                  QStringLiteral("150"));
    row.itemSearchText = name;
    row.batch = batch;
    row.expiry = QStringLiteral("06/29");
    row.pack = QStringLiteral("6 Tablets");
    row.hsn = QStringLiteral("30049099");
    row.skuHsn = row.hsn;
    row.gst = QStringLiteral("0");
    return row;
}

// The ID and GSTIN are the same as those used in store(), so both ways of making an invoice refer
// to one seeded supplier.
SupplierSearchModel vydra()
{
    SupplierSearchModel supplier;
    supplier.supplierID = QStringLiteral("SUP-0008");
    supplier.entityName = QStringLiteral("Vydra Medicals Wholesale");
    supplier.gstin = QStringLiteral("29AAAAA0000A1Z5");
    return supplier;
}

// The picker's form of a date: day, month and year without leading zeros.
QString pickerDate(const QDate &date)
{
    // 5 March 2026 becomes "5-3-2026". Tests type this form into the date field, whereas queries
    // to the server use yyyy-MM-dd.
    return QString::number(date.day()) + QLatin1Char('-') + QString::number(date.month()) + QLatin1Char('-')
           + QString::number(date.year());
}

// The seeded template's "purchase" keys, as the stand-in's seed holds them.
const QString kSeedTooltip = QStringLiteral("Keyboard Shortcuts:\n"
                                            "• Ctrl+D: Save as draft\n"
                                            "• Ctrl+Enter: Submit purchase\n"
                                            "• F5: Refresh\n"
                                            "• F4: Supplier section\n"
                                            "• Ctrl+Delete: Delete row\n"
                                            "• Ctrl+P: Print bill\n"
                                            "• Ctrl+Home: First row\n");

} // namespace

// The server process is started once for the whole class, while the application, the platform
// fakes and the keyboard services are set up anew for each test. Tests therefore find their
// records by an invoice number of their own and do not count on an empty store.
class TestPurchaseInvoiceMainView : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendProcess> m_backend;
    // Holds the window and the navigator that the screen is pushed to, so the screen must not be
    // used after this is reset.
    std::unique_ptr<AppFixture> m_app;
    FakePlatform m_platform;
    // Becomes null if the screen is destroyed, which the wait in open() checks on each round
    // before it touches the invoice.
    QPointer<PurchaseInvoiceMainView> m_view;

    // This and the two accessors below reach through m_view, so they may be called only after
    // open().
    PurchaseInvoiceProvider *invoice() const { return m_view->invoice(); }
    PurchaseInvoiceItemsTable *grid() const { return m_view->grid(); }
    QList<PurchaseInvoiceRowData> &rows() const { return m_view->invoice()->itemsList(); }

    // Opens a new screen as a page and waits for its first load.
    bool open(const QString &draftID = {})
    {
        m_view = new PurchaseInvoiceMainView(draftID);
        m_app->navigator()->push(m_view);
        // Only an active window has a focus widget, and nearly all later steps depend on one.
        m_app->window()->activateWindow();
        // Both flags are needed: a load that is running must have ended, and one must have taken
        // place. The result is false when the time runs out, which callers check.
        return QTest::qWaitFor(
            [this] { return m_view && invoice()->isInitialized() && !invoice()->isInitializing(); }, kWait);
    }

    // Loads the shortcuts from the server and confirms that all seven purchase keys arrived.
    // Otherwise a key test would fail later for a reason that is hard to see.
    bool loadSeedTemplate()
    {
        QCoro::waitFor(ShortcutManager::initialize(m_app->window()));
        return ShortcutManager::getShortcutsForModule(QStringLiteral("purchase")).size() == 7;
    }

    // The invoice as typed: supplier, number, date and rows (an empty row last).
    void fill(const QList<PurchaseInvoiceRowData> &list, const QString &invoiceNo = QStringLiteral("T-1"))
    {
        // The fields are set directly on the provider, which is much faster than typing. The
        // invoice number should be unique to the test when the invoice is going to be stored.
        invoice()->setSelectedSupplier(vydra());
        invoice()->setSupplierSearchText(vydra().entityName);
        invoice()->setInvoiceNoText(invoiceNo);
        invoice()->setInvoiceDateText(pickerDate(QDate::currentDate()));
        rows() = list;
        // The rows were assigned without their setters, so amounts and totals have to be
        // calculated and the widgets notified by hand before the screen matches the data.
        PurchaseInvoiceMainController(invoice()).completeCalculationFunction();
        invoice()->safeNotify();
        QCoreApplication::processEvents();
    }

    // Returns the cell's editor once it has the keys, or null if the cell has no editor or does
    // not get the focus within a second. Callers must check the result before they press a key.
    QWidget *focusCell(int row, C col)
    {
        QWidget *cell = grid()->bindCell({row, col});
        if (!cell)
            return nullptr;
        cell->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([cell] { return cell->hasFocus(); }, 1000) ? cell : nullptr;
    }

    // A key to the widget with the keys (as typed, or as the repeat of a held key).
    static void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
    {
        // Keys go to whichever widget has the focus, so a test also proves that the focus was in
        // the right place and that the screen picks the key up from there.
        QWidget *target = QApplication::focusWidget();
        QVERIFY2(target, "no widget has the keys");
        if (repeat) {
            // QTest::keyClick() cannot mark a press as a repeat, so the event is made by hand. No
            // release follows it, as is the case while a key is held.
            QKeyEvent press(QEvent::KeyPress, k, modifiers, QString(), true);
            QApplication::sendEvent(target, &press);
        } else {
            QTest::keyClick(target, static_cast<Qt::Key>(k), modifiers);
        }
        QCoreApplication::processEvents();
    }
    // Types at the focus and not into a given field, so text that lands in the wrong cell is
    // noticed by the later checks.
    static void typeText(const QString &text)
    {
        QWidget *target = QApplication::focusWidget();
        QVERIFY2(target, "no widget has the keys");
        QTest::keyClicks(target, text);
        QCoreApplication::processEvents();
    }

    std::optional<PurchaseGridCellRef> focusedCell() const { return grid()->currentCell(); }

    static void click(QWidget *widget)
    {
        // A click on a hidden button would still be delivered by QTest, so visibility is checked
        // first, as a user could not click it.
        QVERIFY(widget && widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        QCoreApplication::processEvents();
    }

    // The stored purchases of the day by invoice date, from the stand-in.
    QList<QJsonObject> storedOn(const QDate &day) const
    {
        const std::optional<QJsonValue> reply = QCoro::waitFor(PurchaseInvoiceServices().getPurchaseHistoryDateWiseService(
            day.toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("Invoice Date"), m_app->window()));
        QList<QJsonObject> list;
        if (reply)
            for (const QJsonValue &entry : reply->toArray())
                list.append(entry.toObject());
        return list;
    }
    QJsonObject storedNumbered(const QString &invoiceNo) const
    {
        // The first record of today with that number wins, and an empty object means there is
        // none. Tests use isEmpty() on it to show that nothing was stored or that a purchase is
        // gone.
        for (const QJsonObject &record : storedOn(QDate::currentDate()))
            if (record.value("invoiceNo").toString() == invoiceNo)
                return record;
        return {};
    }

    // A purchase of today stored through the screen's own submission document.
    QString store(const QString &invoiceNo)
    {
        // A provider of its own, apart from the screen, so that storing a purchase leaves the
        // invoice under test as it is.
        PurchaseInvoiceProvider scratch;
        typePurchaseInvoice(scratch, "SUP-0008", "29AAAAA0000A1Z5", invoiceNo, pickerDate(QDate::currentDate()),
                            filledRow("SKU-000040", "Azipexa 250 6 Tablets", "ST-" + invoiceNo));
        // The submission document is made from calculated amounts, so the calculation has to come
        // before arrangeDataToSubmit().
        PurchaseInvoiceMainController(&scratch).completeCalculationFunction();
        const QJsonObject data = PurchaseInvoiceMainController(&scratch).arrangeDataToSubmit().purchaseData.toObject();
        // Posts the document directly, without the screen's question and messages. The ID returned
        // is empty if the reply has none, which the caller notices by the missing "PUR-" start.
        const HttpResponse stored = QCoro::waitFor(CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("upsert_purchase/"), RequestBody(QJsonDocument(data).toJson()),
            m_app->window()));
        return QJsonDocument::fromJson(stored.body).object().value("purchaseID").toString();
    }

    // Lists today's purchases in the side panel and opens the one of that number.
    bool openFromSidePanel(const QString &invoiceNo)
    {
        // The panel opens an entry by its position in the loaded history, so the history has to be
        // fresh before the position is looked up.
        QCoro::waitFor(invoice()->loadPurchaseHistoryWithContext(invoice()->purchaseHistoryDateController(), m_view));
        const QList<QJsonObject> listed = invoice()->purchaseHistoryData();
        for (int i = 0; i < listed.size(); ++i) {
            if (listed.at(i).value("invoiceNo").toString() != invoiceNo)
                continue;
            // The index belongs to the list just read. Nothing may reload the history between the
            // search and this call.
            QCoro::waitFor(m_view->sidePanel()->_onSelectedPurchase(i));
            // The number alone could appear while the rest of the purchase is still being filled
            // in, so the loading flag must be off as well. The result is false if no entry has the
            // number or the time runs out.
            return QTest::qWaitFor([this, invoiceNo] {
                return invoice()->invoiceNoController() == invoiceNo && !invoice()->isLoadingFromSidePanel();
            }, kWait);
        }
        return false;
    }

    // Read from the server, so it shows which drafts are really saved and not what the screen
    // believes.
    QStringList savedDraftIDs() const
    {
        QStringList ids;
        const std::optional<QJsonValue> reply = QCoro::waitFor(getPurchaseDraftsService(m_app->window()));
        if (reply)
            for (const QJsonValue &draft : reply->toObject().value("drafts").toArray())
                ids << draft.toObject().value("draftID").toString();
        return ids;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Started once because launching a process for each test would be slow. If the start
        // fails, the output of the process becomes the failure text.
        m_backend = std::make_unique<BackendProcess>();
        QVERIFY2(m_backend->start(), m_backend->output().constData());
    }
    void cleanupTestCase() { m_backend.reset(); }

    void init()
    {
        m_app = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        QVERIFY(useStandInSession(*m_backend));
        SessionUtils::markSignedIn();
        // Both roles are the default for each test. Tests about missing rights narrow them
        // afterwards, before they open the screen.
        allowOnlyRoles({"purchase", "purchase_edit"});
        // Shortcuts and the keyboard service are kept in static state. Both are reset before the
        // service is given the navigator of the new fixture, so no key map or old navigator is
        // left in place.
        ShortcutManager::resetForTesting();
        GlobalKeyboardService::resetForTesting();
        GlobalKeyboardService::initialize(m_app->navigator());
    }
    void cleanup()
    {
        m_view = nullptr;
        // Destroying the application takes the screen with it, so the static services are reset
        // only after nothing on the screen can use them any more.
        m_app.reset();
        ShortcutManager::resetForTesting();
        GlobalKeyboardService::resetForTesting();
        SessionUtils::resetSignedInForTesting();
    }

    // ---- Modes and their buttons ------------------------------------------------

    void modesAndTheirButtons_data()
    {
        QTest::addColumn<bool>("viewMode");
        QTest::addColumn<bool>("purchaseEdit");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("modeShown");
        QTest::addColumn<bool>("submitShown");
        QTest::addColumn<bool>("costDialogOpens");
        QTest::addColumn<bool>("removeIcons");
        const QStringList all{"purchase", "purchase_edit"};
        // Neither flag is set for a new invoice. It is the only case in which the submit button
        // shows, because the other modes work on a purchase that has been saved.
        QTest::newRow("new invoice") << false << false << all << "Save" << true << true << true << true;
        QTest::newRow("saved, read-only") << true << true << all << "Edit" << true << false << false << false;
        QTest::newRow("saved, being edited") << false << true << all << "Update" << true << false << true << true;
        // View mode alone decides on "Edit"; the second flag changes the label only when view mode
        // is off.
        QTest::newRow("read-only without update") << true << false << all << "Edit" << true << false << false << false;
        // Without the purchase_edit role the mode button is hidden, although its label still
        // follows the mode. Costs can still be changed, since they depend on view mode and not on
        // the role.
        QTest::newRow("edited without purchase_edit")
            << false << true << QStringList{"purchase"} << "Update" << false << false << true << true;
    }
    void modesAndTheirButtons()
    {
        QFETCH(bool, viewMode);
        QFETCH(bool, purchaseEdit);
        QFETCH(QStringList, roles);
        QFETCH(QString, label);
        QFETCH(bool, modeShown);
        QFETCH(bool, submitShown);
        QFETCH(bool, costDialogOpens);
        QFETCH(bool, removeIcons);
        allowOnlyRoles(roles);
        QVERIFY(open());
        // One cost is added so that there is a chip whose remove icon can be checked.
        invoice()->pushAdditionalCost({QStringLiteral("Freight"), QStringLiteral("40"), AdditionalCost::ByQuantity});
        invoice()->setIsViewMode(viewMode);
        invoice()->setIsPurchaseEdit(purchaseEdit);
        invoice()->safeNotify();
        QCoreApplication::processEvents();

        QCOMPARE(m_view->modeButton()->label(), label);
        QCOMPARE(m_view->modeButton()->isVisible(), modeShown);
        QCOMPARE(m_view->submitButton()->isVisible(), submitShown);
        const QList<AdditionalCostChip *> chips = m_view->findChild<AdditionalCostChips *>()->chips();
        QCOMPARE(chips.size(), 1);
        // A chip may have no remove button at all or only a hidden one. Both count as no icon.
        QCOMPARE(chips.first()->closeButton() && chips.first()->closeButton()->isVisible(), removeIcons);

        // "Add Additional Cost" opens the dialog, or does nothing at all.
        QTest::mouseClick(m_view->additionalCostButton(), Qt::LeftButton, Qt::NoModifier,
                          m_view->additionalCostButton()->rect().center());
        if (costDialogOpens) {
            QTRY_VERIFY(openDialog<AdditionalCostDialog>(m_app->window()));
        } else {
            // A dialog that must not open cannot be waited for, so it gets a fixed time in which
            // it could have appeared.
            QTest::qWait(100);
            QVERIFY(!openDialog<AdditionalCostDialog>(m_app->window()));
        }
    }

    // "Edit" leaves view mode and puts the keys into the supplier field.
    void editTurnsToUpdateAndFocusesTheSupplier()
    {
        QVERIFY(open());
        invoice()->setIsViewMode(true);
        invoice()->setIsPurchaseEdit(true);
        invoice()->safeNotify();
        QCoreApplication::processEvents();
        click(m_view->modeButton());
        // The mode changes within the click, while the focus reaches the supplier field later.
        // That is why only the last check polls.
        QVERIFY(!invoice()->isViewMode());
        QCOMPARE(m_view->modeButton()->label(), QStringLiteral("Update"));
        QTRY_VERIFY(m_view->supplierSection()->supplierField()->hasFocus());
    }

    // ---- Keys ------------------------------------------------------------------

    void tooltipListsTheTemplatesKeys()
    {
        // The template has to be loaded before the screen is opened for its keys to be in the
        // tooltip from the start.
        QVERIFY(loadSeedTemplate());
        QVERIFY(open());
        QCOMPARE(m_view->keyboardButton()->toolTip(), kSeedTooltip);
        // Keys changed while the screen was hidden are listed when it shows again.
        ShortcutManager::setTemplate(QStringLiteral("bare"), ShortcutTemplate{});
        // Hiding and showing stands for leaving the screen and coming back. The replaced template
        // has no purchase keys, so the tooltip must switch to its fallback text.
        m_view->hide();
        m_view->show();
        QCOMPARE(m_view->keyboardButton()->toolTip(), QStringLiteral("No keyboard shortcuts configured"));
    }

    void withoutPurchaseKeysNothingIsTriggered()
    {
        // An empty template takes the place of the seeded one, so none of the combinations below
        // has an action to trigger.
        ShortcutManager::setTemplate(QStringLiteral("bare"), ShortcutTemplate{});
        QVERIFY(open());
        QCOMPARE(m_view->keyboardButton()->toolTip(), QStringLiteral("No keyboard shortcuts configured"));
        fill({filledRow("SKU-000040", "Azipexa 250 6 Tablets", "NK-1"), filledRow("SKU-000041", "Second", "NK-2"),
              PurchaseInvoiceRowData()},
             QStringLiteral("NK-1"));
        QVERIFY(focusCell(1, C::qty));
        // The seven combinations that the seeded template binds, pressed here one after another
        // with a grid cell focused.
        const QList<QPair<int, Qt::KeyboardModifiers>> keys{
            {Qt::Key_D, Qt::ControlModifier},      {Qt::Key_Return, Qt::ControlModifier}, {Qt::Key_F5, {}},
            {Qt::Key_F4, {}},                      {Qt::Key_Delete, Qt::ControlModifier}, {Qt::Key_P, Qt::ControlModifier},
            {Qt::Key_Home, Qt::ControlModifier}};
        for (const auto &[k, modifiers] : keys)
            key(k, modifiers);
        // Saving, submitting and refreshing would finish later, so the checks wait for any of them
        // to leave a trace.
        QTest::qWait(300);
        // Each check stands for an action that must not have run. Three rows mean no deletion, the
        // number no refresh, the empty draft ID no save, no errors no submit check, the open
        // section no toggle, no opened file no print, and the same cell no jump.
        QCOMPARE(rows().size(), 3);
        QCOMPARE(invoice()->invoiceNoController(), QStringLiteral("NK-1"));
        QVERIFY(invoice()->draftID().isEmpty());
        QVERIFY(!invoice()->hasErrors());
        QVERIFY(m_view->bundle()->supplier()->isSupplierSectionExpanded());
        QVERIFY(m_platform.urls->opened.isEmpty());
        QCOMPARE(focusedCell(), std::optional<PurchaseGridCellRef>(PurchaseGridCellRef{1, C::qty}));
    }

    void aKeyToTheWindowItselfStillReachesTheScreen()
    {
        // A saved draft greys the cells and leaves no widget of the screen with the keys.
        QVERIFY(loadSeedTemplate());
        QVERIFY(open());
        fill({filledRow("SKU-000040", "Azipexa 250 6 Tablets", "W-1"), PurchaseInvoiceRowData()},
             QStringLiteral("WIN-1"));
        QWidget *window = m_view->window();
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        // Confirms the starting point: the focus is nowhere inside the screen, so the key below
        // can reach it only by way of the window.
        QVERIFY(!QApplication::focusWidget() || !m_view->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(window, Qt::Key_F5);
        // An empty number shows that the refresh has cleared the old invoice, and the two flags
        // that the new load has ended. Reading the rows earlier could catch a half-finished state.
        QTRY_VERIFY_WITH_TIMEOUT(invoice()->invoiceNoController().isEmpty() && invoice()->isInitialized()
                                     && !invoice()->isInitializing(),
                                 kWait);
        QCOMPARE(rows().size(), 1);
    }

    void eachKeyOfTheTemplate_data()
    {
        // The seven actions of the template and focus_grid, which is not a key of the purchase
        // module and is tested through the global keyboard service.
        QTest::addColumn<QString>("action");
        for (const char *action : {"save_draft", "submit_purchase", "refresh_data", "toggle_supplier", "delete_row",
                                   "print_bill", "move_to_first_row", "focus_grid"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void eachKeyOfTheTemplate()
    {
        QFETCH(QString, action);
        QVERIFY(loadSeedTemplate());
        QVERIFY(open());
        // The number carries the action's name, so a purchase stored by mistake could be traced to
        // its case.
        const QString number = QStringLiteral("KEY-") + action;
        // Two filled rows and an empty one at index 2. The jumps tested below go to the first row
        // without an item, so they must all end at index 2.
        fill({filledRow("SKU-000040", "Azipexa 250 6 Tablets", "K-1"), filledRow("SKU-000041", "Second", "K-2"),
              PurchaseInvoiceRowData()},
             number);

        if (action == "save_draft") {
            QVERIFY(focusCell(0, C::batch));
            key(Qt::Key_D, Qt::ControlModifier);
            // The draft ID is set only once the server has accepted the draft, so it marks the end
            // of the save. View mode then shows that the draft is locked against further changes.
            QTRY_VERIFY_WITH_TIMEOUT(!invoice()->draftID().isEmpty(), kWait);
            QVERIFY(invoice()->isViewMode());
            QVERIFY(savedDraftIDs().contains(invoice()->draftID()));
            QTRY_VERIFY(logContains(QStringLiteral("PURCHASE   |  Draft saved successfully via shortcut")));
        } else if (action == "submit_purchase") {
            // No item numbers: the check fails, nothing is asked, the keys come back.
            rows()[0].quantity.clear();
            // With quantity and rate both missing, the check must stop the submission before the
            // question is asked and before anything is sent.
            rows()[0].pRate.clear();
            QWidget *cell = focusCell(0, C::batch);
            QVERIFY(cell);
            key(Qt::Key_Return, Qt::ControlModifier);
            QTRY_VERIFY(invoice()->hasErrors());
            QTest::qWait(150);
            QVERIFY(!openDialog<WarningDialog>(m_app->window()));
            // The focus has to return to the cell the clerk was in, so that the missing value can
            // be typed without the mouse.
            QTRY_VERIFY(cell->hasFocus());
            QVERIFY(storedNumbered(number).isEmpty());
        } else if (action == "refresh_data") {
            // An extra cost is added so that the refresh has to clear more than the typed fields
            // and the rows.
            invoice()->pushAdditionalCost({QStringLiteral("Freight"), QStringLiteral("40"), AdditionalCost::ByQuantity});
            QVERIFY(focusCell(0, C::batch));
            key(Qt::Key_F5);
            QTRY_VERIFY_WITH_TIMEOUT(invoice()->invoiceNoController().isEmpty() && invoice()->isInitialized()
                                         && !invoice()->isInitializing(),
                                     kWait);
            QCOMPARE(rows().size(), 1);
            QVERIFY(invoice()->additionalCosts().isEmpty());
            QVERIFY(invoice()->selectedSupplier().supplierID.isEmpty());
        } else if (action == "toggle_supplier") {
            QVERIFY(focusCell(0, C::batch));
            key(Qt::Key_F4);
            QVERIFY(!m_view->bundle()->supplier()->isSupplierSectionExpanded());
            // Closing the supplier section sends the keys to the grid, to the first row without an
            // item. The second press only has to open the section again.
            QTRY_COMPARE(focusedCell(), std::optional<PurchaseGridCellRef>(PurchaseGridCellRef{2, C::itemName}));
            key(Qt::Key_F4);
            QVERIFY(m_view->bundle()->supplier()->isSupplierSectionExpanded());
        } else if (action == "delete_row") {
            QVERIFY(focusCell(1, C::mrp));
            key(Qt::Key_Delete, Qt::ControlModifier);
            // The focused row at index 1 goes, leaving the first item and the empty row.
            QCOMPARE(rows().size(), 2);
            QCOMPARE(rows().first().skuID, QStringLiteral("SKU-000040"));
        } else if (action == "print_bill") {
            QVERIFY(focusCell(0, C::batch));
            key(Qt::Key_P, Qt::ControlModifier);
            // Exactly one file is opened, and the next check makes sure that it exists on disk and
            // is not just a path handed to the system.
            QTRY_COMPARE(m_platform.urls->opened.size(), 1);
            QVERIFY(QFileInfo::exists(m_platform.urls->opened.first().toLocalFile()));
        } else if (action == "move_to_first_row") {
            QVERIFY(focusCell(0, C::batch));
            key(Qt::Key_Home, Qt::ControlModifier);
            // In spite of the action's name, the target is the first row without an item, at index
            // 2, and not the row at index 0.
            QTRY_COMPARE(focusedCell(), std::optional<PurchaseGridCellRef>(PurchaseGridCellRef{2, C::itemName}));
        } else if (action == "focus_grid") {
            // Starts outside the grid, so that the move into it is visible.
            m_view->supplierSection()->invoiceNoField()->setFocus();
            QTRY_VERIFY(m_view->supplierSection()->invoiceNoField()->hasFocus());
            QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
            // The event is given to the global handler directly. "handled" means that it was
            // consumed and must not go on to the focused field.
            QCOMPARE(GlobalKeyboardService::handleGlobalKeyboardEvent(&f3), KeyEventResult::handled);
            QTRY_COMPARE(focusedCell(), std::optional<PurchaseGridCellRef>(PurchaseGridCellRef{2, C::itemName}));
        } else {
            QFAIL("no such action");
        }
    }

    // save_draft without a supplier saves nothing and says so; its log does not
    // claim a saved draft.
    void saveDraftKeyWithoutSupplierWarns()
    {
        QVERIFY(loadSeedTemplate());
        QVERIFY(open());
        // Taken before the key is pressed, so that the list at the end can show that no draft was
        // added on the server.
        const QStringList before = savedDraftIDs();
        // The supplier is left out on purpose while a complete row is present, so the missing
        // supplier is the only reason for the refusal.
        rows() = {filledRow("SKU-000040", "Azipexa 250 6 Tablets", "ND-1"), PurchaseInvoiceRowData()};
        invoice()->setInvoiceNoText(QStringLiteral("ND-1"));
        invoice()->safeNotify();
        QCoreApplication::processEvents();
        QVERIFY(focusCell(0, C::batch));
        key(Qt::Key_D, Qt::ControlModifier);
        QTRY_COMPARE(flashText(m_app->window()), QStringLiteral("Failed to save draft. Please try again."));
        QVERIFY(logContains(QStringLiteral("PURCHASE   |  Error saving draft: Please select supplier to save draft.")));
        QVERIFY(!logContains(QStringLiteral("Draft saved successfully via shortcut")));
        QVERIFY(invoice()->draftID().isEmpty());
        QVERIFY(!invoice()->isViewMode());
        QCOMPARE(savedDraftIDs(), before);
    }

    // delete_row takes the row of whichever of its cells has the keys.
    void deleteRowTakesTheFocusedRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<PurchaseGridCol>("col");
        QTest::addColumn<QString>("left");
        // The last column names the SKU that must be first after the deletion: deleting index 1
        // leaves the first item, and deleting index 0 brings the second one up.
        QTest::newRow("item cell of the second row") << 1 << C::itemName << "SKU-000040";
        QTest::newRow("batch of the second row") << 1 << C::batch << "SKU-000040";
        QTest::newRow("rate of the second row") << 1 << C::pRate << "SKU-000040";
        QTest::newRow("quantity of the first row") << 0 << C::qty << "SKU-000041";
    }
    void deleteRowTakesTheFocusedRow()
    {
        QFETCH(int, row);
        QFETCH(PurchaseGridCol, col);
        QFETCH(QString, left);
        QVERIFY(loadSeedTemplate());
        QVERIFY(open());
        fill({filledRow("SKU-000040", "Azipexa 250 6 Tablets", "D-1"), filledRow("SKU-000041", "Second", "D-2"),
              PurchaseInvoiceRowData()});
        QVERIFY(focusCell(row, col));
        key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(rows().size(), 2);
        QCOMPARE(rows().first().skuID, left);
        // The empty row at the end has to survive, as the grid needs a place for the next item.
        QVERIFY(rows().last().skuID.isEmpty());
    }

    // The submit key does what the visible button would, once per press.
    void submitKeyFollowsTheButtons_data()
    {
        QTest::addColumn<bool>("viewMode");
        QTest::addColumn<bool>("purchaseEdit");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("updates");
        QTest::addColumn<QString>("number");
        const QStringList all{"purchase", "purchase_edit"};
        // Each case has its own number because each stores its own purchase. Only an invoice being
        // edited by a user with the purchase_edit role may be changed by the key.
        QTest::newRow("saved, read-only") << true << true << all << false << "SK-1";
        QTest::newRow("read-only without update") << true << false << QStringList{"purchase"} << false << "SK-2";
        QTest::newRow("being edited") << false << true << all << true << "SK-3";
        QTest::newRow("being edited without purchase_edit") << false << true << QStringList{"purchase"} << false
                                                            << "SK-4";
    }
    void submitKeyFollowsTheButtons()
    {
        QFETCH(bool, viewMode);
        QFETCH(bool, purchaseEdit);
        QFETCH(QStringList, roles);
        QFETCH(bool, updates);
        QFETCH(QString, number);
        QVERIFY(loadSeedTemplate());
        // Stored before the screen opens and loaded through the side panel, so that the screen
        // holds a real purchase ID, which an update needs.
        const QString purchaseID = store(number);
        QVERIFY(purchaseID.startsWith("PUR-"));
        allowOnlyRoles(roles);
        QVERIFY(open());
        QVERIFY(openFromSidePanel(number));
        QCOMPARE(invoice()->purchaseID(), purchaseID);
        // Loading a purchase sets both flags itself, so the wanted mode has to be set after the
        // load.
        invoice()->setIsViewMode(viewMode);
        invoice()->setIsPurchaseEdit(purchaseEdit);
        invoice()->safeNotify();
        // The stored quantity is 10 and the screen now has 7. Whichever value the server returns
        // at the end tells whether an update was sent.
        rows()[0].quantity = QStringLiteral("7");
        // The keys on a cell of the screen (a read-only grid takes none: the invoice number then).
        QWidget *target = viewMode ? static_cast<QWidget *>(m_view->supplierSection()->invoiceNoField())
                                   : focusCell(0, C::qty);
        QVERIFY(target);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        key(Qt::Key_Return, Qt::ControlModifier);
        if (updates) {
            // A successful update clears the screen, so the empty purchase ID marks its end. The
            // same ID on the server shows that the purchase was changed and not stored a second
            // time.
            QTRY_VERIFY_WITH_TIMEOUT(invoice()->purchaseID().isEmpty(), kWait);
            const QJsonObject stored = storedNumbered(number);
            QCOMPARE(stored.value("purchaseID").toString(), purchaseID);
            // Going through a variant makes the comparison work whether the server returns the
            // quantity as a number or as text.
            QCOMPARE(stored.value("itemizedItems").toArray().first().toObject().value("purchasedQuantity").toVariant().toString(),
                     QStringLiteral("7"));
        } else {
            // A full second, because an update sent by mistake would first have to travel to the
            // server before the stored quantity could change.
            QTest::qWait(1000);
            QCOMPARE(invoice()->purchaseID(), purchaseID);
            QVERIFY(!invoice()->hasErrors());
            const QJsonObject stored = storedNumbered(number);
            QCOMPARE(stored.value("itemizedItems").toArray().first().toObject().value("purchasedQuantity").toVariant().toString(),
                     QStringLiteral("10"));
        }
    }

    // A held submit key submits once: its repeats, and presses while a
    // submission runs, start nothing.
    void submitKeyIgnoresRepeatsAndARunningSubmission()
    {
        QVERIFY(loadSeedTemplate());
        QVERIFY(open());
        // An empty invoice: a press checks it and shows the messages; a repeat does not.
        QVERIFY(focusCell(0, C::itemName));
        // The repeat is sent on its own first. An accepted press would check the empty invoice and
        // leave errors, so their absence shows that the repeat was ignored.
        key(Qt::Key_Return, Qt::ControlModifier, true);
        QTest::qWait(150);
        QVERIFY(!invoice()->hasErrors());

        const QString number = QStringLiteral("ONCE-1");
        fill({filledRow("SKU-000040", "Azipexa 250 6 Tablets", "ONCE-B"), PurchaseInvoiceRowData()}, number);
        QWidget *cell = focusCell(0, C::qty);
        QVERIFY(cell);
        key(Qt::Key_Return, Qt::ControlModifier);
        WarningDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = openDialog<WarningDialog>(m_app->window())));
        // The submission waits on its question; more presses (and repeats) on the grid start nothing.
        for (bool repeat : {false, true, false}) {
            // Sent to the cell itself and not to the focused widget, so that the presses reach the
            // grid even while the question is open.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier, QString(), repeat);
            QApplication::sendEvent(cell, &press);
        }
        QTest::qWait(150);
        int open = 0;
        // Closed dialogs may still exist as children of the window, so only the visible ones are
        // counted.
        for (WarningDialog *d : m_app->window()->findChildren<WarningDialog *>())
            open += d->isVisible() ? 1 : 0;
        QCOMPARE(open, 1);
        confirm->proceedButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(invoice()->invoiceNoController().isEmpty() && !invoice()->isSubmitLoading(), kWait);
        // The final proof is on the server: counting the records with this number would reveal a
        // second submission that the screen did not show.
        int stored = 0;
        for (const QJsonObject &record : storedOn(QDate::currentDate()))
            stored += record.value("invoiceNo").toString() == number ? 1 : 0;
        QCOMPARE(stored, 1);
    }

    // ---- Print -----------------------------------------------------------------

    void printWarnsWithoutSupplierOrFirstItem_data()
    {
        QTest::addColumn<bool>("supplier");
        QTest::addColumn<bool>("viaKey");
        QTest::addColumn<QString>("warning");
        // Each warning is tested with the button and with the key, since both must pass the same
        // checks. Without a supplier its warning comes first, although the first row is empty as
        // well.
        QTest::newRow("no supplier") << false << false << "Please add supplier to print invoice.";
        QTest::newRow("no supplier, by key") << false << true << "Please add supplier to print invoice.";
        QTest::newRow("empty first row") << true << false << "Please add item to print invoice.";
        QTest::newRow("empty first row, by key") << true << true << "Please add item to print invoice.";
    }
    void printWarnsWithoutSupplierOrFirstItem()
    {
        QFETCH(bool, supplier);
        QFETCH(bool, viaKey);
        QFETCH(QString, warning);
        QVERIFY(loadSeedTemplate());
        QVERIFY(open());
        // Items in later rows only.
        rows() = {PurchaseInvoiceRowData(), filledRow("SKU-000040", "Azipexa 250 6 Tablets", "P-1"),
                  PurchaseInvoiceRowData()};
        if (supplier) {
            invoice()->setSelectedSupplier(vydra());
            invoice()->setSupplierSearchText(vydra().entityName);
        }
        invoice()->safeNotify();
        QCoreApplication::processEvents();
        if (viaKey) {
            // The focus goes to the filled row, as it would for a clerk who is typing. Print still
            // looks at the first row and must refuse.
            QVERIFY(focusCell(1, C::batch));
            key(Qt::Key_P, Qt::ControlModifier);
        } else {
            click(m_view->printButton());
        }
        QTRY_COMPARE(flashText(m_app->window()), warning);
        QTest::qWait(200);
        // Read again after a pause, so that a later message, such as one reporting success, would
        // be noticed if it replaced the warning.
        QCOMPARE(flashText(m_app->window()), warning);
        QVERIFY(m_platform.urls->opened.isEmpty());
        QVERIFY(QDir(AppPaths::documentsDir()).entryList({"*.pdf"}, QDir::Files).isEmpty());
        // The busy state must be off after a refused print, or the screen would stay blocked.
        QVERIFY(!invoice()->isSearchLoading());
    }

    // The bill's file takes the typed supplier name, made safe, inside Documents.
    void printMakesThePdfAndOpensIt()
    {
        QVERIFY(open());
        fill({filledRow("SKU-000040", "Azipexa 250 6 Tablets", "PR-1"), PurchaseInvoiceRowData()});
        // The slashes and the double dots would lead out of the folder if the name were used as
        // typed. The text parts must survive in the file name, while the dots must not.
        invoice()->setSupplierSearchText(QStringLiteral("../Vydra/..Medicals"));
        click(m_view->printButton());
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.urls->opened.size(), 1, kWait);
        QVERIFY(!invoice()->isSearchLoading());
        const QFileInfo file(m_platform.urls->opened.first().toLocalFile());
        // Both sides are made absolute, so the comparison does not depend on how the documents
        // folder was written.
        QCOMPARE(file.absolutePath(), QFileInfo(AppPaths::documentsDir()).absoluteFilePath());
        QVERIFY2(file.fileName().startsWith("bill_"), qPrintable(file.fileName()));
        QVERIFY2(file.fileName().contains("Vydra") && file.fileName().contains("Medicals"), qPrintable(file.fileName()));
        QVERIFY2(!file.fileName().contains(".."), qPrintable(file.fileName()));
        QVERIFY(file.fileName().endsWith(".pdf"));
        QFile pdf(file.absoluteFilePath());
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // A PDF file starts with these five bytes, so an empty or broken file is caught even
        // though its name is right.
        QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
        // Nothing landed outside the folder.
        QCOMPARE(QDir(AppPaths::documentsDir()).entryList({"*.pdf"}, QDir::Files).size(), 1);
    }

    // ---- Totals bar ------------------------------------------------------------

    void totalAddsTheCostsThatAreNumbers_data()
    {
        QTest::addColumn<QStringList>("costs");
        QTest::addColumn<QString>("total");
        // The base is 1000.00 from one row of 10 at 100. A cost of 50.5 gives 1050.50, and 50.5
        // with 49.5 gives 1100.00.
        QTest::newRow("no cost") << QStringList{} << "1000.00";
        QTest::newRow("one cost of 50.5") << QStringList{"50.5"} << "1050.50";
        QTest::newRow("spaces around it") << QStringList{" 50.5 "} << "1050.50";
        // Text that is no number adds nothing to the total and does not spoil the costs beside it:
        // "50.5" with "abc" still gives 1050.50.
        QTest::newRow("no number") << QStringList{"fifty"} << "1000.00";
        QTest::newRow("a number and no number") << QStringList{"50.5", "abc"} << "1050.50";
        QTest::newRow("two costs") << QStringList{"50.5", "49.5"} << "1100.00";
    }
    void totalAddsTheCostsThatAreNumbers()
    {
        QFETCH(QStringList, costs);
        QFETCH(QString, total);
        QVERIFY(open());
        fill({filledRow("SKU-000040", "Azipexa 250 6 Tablets", "TT-1"), PurchaseInvoiceRowData()});
        // Confirms the base before the costs are added, so that a wrong row calculation is not
        // mistaken for a wrong sum of costs.
        QCOMPARE(invoice()->totalAmount().toDouble(), 1000.0);
        for (const QString &amount : costs)
            invoice()->pushAdditionalCost({QStringLiteral("Cost"), amount, AdditionalCost::ByQuantity});
        invoice()->safeNotify();
        QCoreApplication::processEvents();
        QCOMPARE(m_view->totalLabel()->text(), total);
        // The label counts the entries and not the amounts used, so "fifty" counts as one cost
        // although it adds nothing. It is hidden when there are none.
        QCOMPARE(m_view->costCountLabel()->isVisible(), !costs.isEmpty());
        if (!costs.isEmpty())
            QCOMPARE(m_view->costCountLabel()->text(),
                     QString::number(costs.size()) + QStringLiteral(" additional cost(s) added"));
    }

    // At the start only the right arrow shows, at the end only the left; a step
    // nearer the end than 120 pixels stops at the end.
    void chipArrowsFollowTheScroll()
    {
        QVERIFY(open());
        // Fourteen long names make the chips much wider than their area, which is needed for the
        // arrows to appear at all.
        for (int i = 0; i < 14; ++i)
            invoice()->pushAdditionalCost({QStringLiteral("Handling and freight charge ") + QString::number(i),
                                           QStringLiteral("10"), AdditionalCost::ByQuantity});
        invoice()->safeNotify();
        QScrollBar *bar = m_view->chipsArea()->horizontalScrollBar();
        // More than two steps of 120 pixels are needed. After one step to the right, the end must
        // still be out of reach so that both arrows show.
        QTRY_VERIFY(bar->maximum() > 240);
        QCOMPARE(m_view->costCountLabel()->text(), QStringLiteral("14 additional cost(s) added"));
        QTRY_VERIFY(m_view->chipsRightButton()->isVisible());
        QVERIFY(!m_view->chipsLeftButton()->isVisible());

        click(m_view->chipsRightButton());
        QTRY_COMPARE(bar->value(), 120);
        QTRY_VERIFY(m_view->chipsLeftButton()->isVisible());
        QVERIFY(m_view->chipsRightButton()->isVisible());

        // Only 50 pixels are left, less than one step, so the click must stop at the maximum and
        // then hide the right arrow.
        bar->setValue(bar->maximum() - 50);
        click(m_view->chipsRightButton());
        QTRY_COMPARE(bar->value(), bar->maximum());
        QTRY_VERIFY(!m_view->chipsRightButton()->isVisible());
        QVERIFY(m_view->chipsLeftButton()->isVisible());

        const int end = bar->value();
        click(m_view->chipsLeftButton());
        // A full step back from the end brings the right arrow into view again, as there is now
        // something to its right.
        QTRY_COMPARE(bar->value(), end - 120);
        QTRY_VERIFY(m_view->chipsRightButton()->isVisible());
    }

    // ---- Navigation and drafts -------------------------------------------------

    void goToOffersTheTwoReturnScreens()
    {
        QVERIFY(open());
        DropdownComboBox *box = m_view->goToDropdown()->dropdown()->comboBox();
        QStringList labels;
        for (int i = 0; i < box->count(); ++i)
            labels << box->itemText(i);
        QCOMPARE(labels, (QStringList{"Purchase Return", "Expiry Return"}));
        // Choosing the first by keys puts the return screen over this one.
        const int depth = m_app->navigator()->depth();
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        // One press of Down chooses the first entry, and the choice itself opens the page without
        // Enter.
        QTest::keyClick(box, Qt::Key_Down);
        QTRY_COMPARE(m_app->navigator()->depth(), depth + 1);
        QCOMPARE(m_app->navigator()->currentPage()->objectName(), QStringLiteral("PurchaseReturnViewWrapper"));
    }

    void openingWithADraftIDLoadsThatDraft()
    {
        QVERIFY(open(QStringLiteral("DRF-0001")));
        QTRY_VERIFY_WITH_TIMEOUT(invoice()->draftID() == QStringLiteral("DRF-0001"), kWait);
        QCOMPARE(invoice()->draftType(), QStringLiteral("aiUpload"));
        // The supplier list must be loaded too, which shows that the draft came on top of the
        // normal first load and did not replace it.
        QVERIFY(!invoice()->availableSuppliersList().isEmpty());
        QCOMPARE(invoice()->selectedSupplier().supplierID, QStringLiteral("SUP-0004"));
        // The lines of the draft can arrive after its ID, so the first SKU is waited for
        // separately.
        QTRY_COMPARE_WITH_TIMEOUT(rows().first().skuID, QStringLiteral("SKU-000175"), kWait);
        QCoreApplication::processEvents();
        QCOMPARE(m_view->supplierSection()->invoiceNoField()->text(), QStringLiteral("INV/2026/4918"));
        QCOMPARE(m_view->supplierSection()->supplierField()->text(), QStringLiteral("Jivara Surgical Suppliers"));
    }

    void openingWithoutADraftShowsAnEmptyInvoice()
    {
        QVERIFY(open());
        // An empty invoice is not without rows: it has one blank row to type into.
        QCOMPARE(rows().size(), 1);
        QVERIFY(rows().first().skuID.isEmpty());
        QVERIFY(invoice()->draftID().isEmpty());
        QVERIFY(m_view->supplierSection()->invoiceNoField()->text().isEmpty());
        QCOMPARE(m_view->modeButton()->label(), QStringLiteral("Save"));
    }

    void aDraftChosenInTheListIsOpened()
    {
        QVERIFY(open());
        // The position in the provider's list is also the position in the open dropdown. It stays
        // at -1 if the draft is missing, which the check below reports.
        int at = -1;
        QTRY_VERIFY(!invoice()->savedDrafts().isEmpty());
        for (int i = 0; i < invoice()->savedDrafts().size(); ++i)
            if (invoice()->savedDrafts().at(i).draftID == QStringLiteral("DRF-0004"))
                at = i;
        QVERIFY(at >= 0);
        click(m_view->draftsDropdown());
        QTRY_VERIFY(m_view->draftsDropdown()->isOpen());
        // The dropdown must have built a row for each draft before the index is used on its rows.
        QTRY_COMPARE(m_view->draftsDropdown()->rows().size(), invoice()->savedDrafts().size());
        click(m_view->draftsDropdown()->rows().at(at));
        QTRY_VERIFY_WITH_TIMEOUT(invoice()->draftID() == QStringLiteral("DRF-0004"), kWait);
        QCOMPARE(invoice()->draftType(), QStringLiteral("purchaseCustomSave"));
        QCOMPARE(invoice()->invoiceNoController(), QStringLiteral("INV/2026/1246"));
        QCOMPARE(invoice()->selectedSupplier().supplierID, QStringLiteral("SUP-0002"));
        // The draft's lines follow on their own (their loading is not awaited).
        QTRY_COMPARE_WITH_TIMEOUT(rows().first().skuID, QStringLiteral("SKU-000108"), kWait);
        // Checked once more after the lines have come in, so that their loading is seen not to
        // clear or replace the draft's ID.
        QCOMPARE(invoice()->draftID(), QStringLiteral("DRF-0004"));
    }

    // ---- A whole invoice by keys -------------------------------------------------

    // The seeded supplier's own file, by keys: Upload, the file, Enter on Process
    // File; the rows come in, the keys wait in the first row without an item, and
    // no other cell shows its text selected.
    void theSeededSuppliersFileImportedByKeys()
    {
        QVERIFY(loadSeedTemplate());
        QVERIFY(open());
        PurchaseInvoiceSupplierSection *section = m_view->supplierSection();
        // The keys start in the first item cell. From there Up goes to the invoice date and then
        // to the supplier field, so no mouse is needed.
        QTRY_COMPARE(focusedCell(), std::optional<PurchaseGridCellRef>(PurchaseGridCellRef{0, C::itemName}));
        key(Qt::Key_Up);
        QTRY_VERIFY(section->invoiceDateField()->hasFocus());
        key(Qt::Key_Up);
        QTRY_VERIFY(section->supplierField()->hasFocus());
        typeText(QStringLiteral("Zorvik"));
        // Enter chooses from the list, so it must not be pressed before the list is shown.
        QTRY_VERIFY_WITH_TIMEOUT(section->supplierSearch()->isListShown(), kWait);
        key(Qt::Key_Return);
        QTRY_COMPARE(invoice()->selectedSupplier().supplierID, QStringLiteral("SUP-0001"));
        QTRY_VERIFY(section->invoiceNoField()->hasFocus());
        // The last five digits of the clock in milliseconds make the number differ between runs.
        typeText(QStringLiteral("FILE-") + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000));

        // Set before Upload is pressed, because the faked file dialog returns this path at once
        // instead of waiting for a user.
        m_platform.fileDialogs->openAnswer = QStringLiteral(BRIVANA_SEED_DIR "/samples/purchase_invoice_sample.xlsx");
        // The button depends on the supplier that was chosen, so it has to be both visible and
        // enabled before it is given the focus.
        QTRY_VERIFY_WITH_TIMEOUT(section->uploadButton()->isVisible() && section->uploadButton()->isEnabled(), kWait);
        section->uploadButton()->setFocus();
        QTRY_VERIFY(section->uploadButton()->hasFocus());
        key(Qt::Key_Return);
        // After a file has been chosen, the focus moves to the process button, so a second Enter
        // starts the import.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(section->processButton()));
        key(Qt::Key_Return);
        // The row count grows before the import is completely done, hence the second wait for both
        // loading flags.
        QTRY_COMPARE_WITH_TIMEOUT(rows().size(), 6, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!invoice()->isFileLoading() && !invoice()->isSearchLoading(), kWait);
        QCOMPARE(rows().first().batch, QStringLiteral("ZPS-PL601"));
        // The first line the stand-in could not map waits for its item.
        int unmapped = -1;
        // Stops at the first row without a SKU, since a found index ends the loop. It has to be at
        // least 1, because the first line of the file was mapped.
        for (int i = 0; i < rows().size() && unmapped < 0; ++i)
            if (rows().at(i).skuID.isEmpty())
                unmapped = i;
        QVERIFY(unmapped >= 1 && unmapped < rows().size());
        QTRY_COMPARE(focusedCell(), std::optional<PurchaseGridCellRef>(PurchaseGridCellRef{unmapped, C::itemName}));
        // Lets late focus changes settle, as they are what could leave text selected in a cell
        // that no longer has the keys.
        QTest::qWait(200);
        // A loaded name longer than its cell shows its start.
        auto *firstName = qobject_cast<QLineEdit *>(grid()->bindCell({0, C::itemName}));
        QVERIFY(firstName);
        QCOMPARE(firstName->text(), rows().first().itemSearchText);
        // A line edit scrolls to keep its cursor visible, so a cursor at 0 means that the start of
        // a long name is shown.
        QCOMPARE(firstName->cursorPosition(), 0);
        // Only the cell with the keys may hold its text selected, so typing replaces it.
        for (QLineEdit *cell : grid()->findChildren<QLineEdit *>())
            QVERIFY2(cell->hasFocus() || !cell->hasSelectedText(),
                     qPrintable(cell->objectName() + QStringLiteral(": ") + cell->selectedText()));
    }

    void anInvoiceTypedWithTheKeysIsStoredEditedAndDeleted()
    {
        QVERIFY(loadSeedTemplate());
        QVERIFY(open());
        const QDate today = QDate::currentDate();
        // Taken from the clock so that the number differs between runs and each lookup below finds
        // only this invoice.
        const QString number = QStringLiteral("KB-") + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000);
        PurchaseInvoiceSupplierSection *section = m_view->supplierSection();

        // The screen opens with the keys in the first row's item cell; Up goes to
        // the invoice date, Up again to the supplier field.
        QTRY_COMPARE(focusedCell(), std::optional<PurchaseGridCellRef>(PurchaseGridCellRef{0, C::itemName}));
        key(Qt::Key_Up);
        QTRY_VERIFY(section->invoiceDateField()->hasFocus());
        key(Qt::Key_Up);
        QTRY_VERIFY(section->supplierField()->hasFocus());

        // The supplier by its name's start, chosen with Enter.
        typeText(QStringLiteral("Vydra"));
        QTRY_VERIFY_WITH_TIMEOUT(section->supplierSearch()->isListShown(), kWait);
        // The first entry is checked before Enter is pressed, since Enter takes whatever is at the
        // top.
        QCOMPARE(section->supplierSearch()->optionLabelAt(0), QStringLiteral("Vydra Medicals Wholesale"));
        key(Qt::Key_Return);
        QTRY_COMPARE(invoice()->selectedSupplier().supplierID, QStringLiteral("SUP-0008"));
        QTRY_VERIFY(section->invoiceNoField()->hasFocus());

        typeText(number);
        // The number field comes before the date, so Tab also tests the order inside the supplier
        // section.
        key(Qt::Key_Tab);
        QTRY_VERIFY(section->invoiceDateField()->hasFocus());
        typeText(pickerDate(today));
        // Down from the invoice row goes to the grid.
        key(Qt::Key_Down);
        QTRY_COMPARE(focusedCell(), std::optional<PurchaseGridCellRef>(PurchaseGridCellRef{0, C::itemName}));

        // The item by its name, chosen with Enter: the keys go on to the batch.
        typeText(QStringLiteral("Azipexa 250"));
        CommonSearchBase *search = nullptr;
        // The cell is the inner line edit. The search widget around it holds the list, so the
        // parents are climbed until one of that type is found.
        for (QWidget *w = grid()->bindCell({0, C::itemName}); w && !search; w = w->parentWidget())
            search = qobject_cast<CommonSearchBase *>(w);
        QVERIFY(search);
        // More than one hit is required, so that choosing the right item depends on the order of
        // the list and not on there being just one.
        QTRY_VERIFY_WITH_TIMEOUT(search->isListShown() && search->optionCount() > 1, kWait);
        QCOMPARE(search->optionLabelAt(0), QStringLiteral("Azipexa 250 6 Tablets"));
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rows().first().skuID, QStringLiteral("SKU-000040"), kWait);
        QTRY_COMPARE(focusedCell(), std::optional<PurchaseGridCellRef>(PurchaseGridCellRef{0, C::batch}));
        // Choosing an item has added a new empty row, so the next item always has a place.
        QCOMPARE(rows().size(), 2);

        // Listed in the order in which Tab visits the cells. A change to the grid's order has to
        // be made here as well.
        const QList<QPair<C, QString>> typed{{C::batch, "KB-BATCH"}, {C::expiry, "06/29"}, {C::qty, "10"},
                                             {C::free, "2"},         {C::mrp, "150"},      {C::pRate, "100"}};
        for (const auto &[col, text] : typed) {
            // Each cell must have the focus before its text is typed. A Tab that skipped a cell is
            // thus reported at once and does not put a value in the wrong column.
            QTRY_COMPARE(focusedCell(), std::optional<PurchaseGridCellRef>(PurchaseGridCellRef{0, col}));
            typeText(text);
            key(Qt::Key_Tab);
        }
        QCOMPARE(rows().first().batch, QStringLiteral("KB-BATCH"));
        QCOMPARE(rows().first().quantity, QStringLiteral("10"));
        QCOMPARE(rows().first().pRate, QStringLiteral("100"));
        QVERIFY(invoice()->totalAmount().toDouble() > 0);

        // Submitted with its key; the question is answered with Enter.
        key(Qt::Key_Return, Qt::ControlModifier);
        WarningDialog *confirm = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((confirm = openDialog<WarningDialog>(m_app->window())), kWait);
        // The question opens with the focus on its confirming button, so Enter alone answers it.
        QTRY_VERIFY(confirm->proceedButton()->hasFocus());
        key(Qt::Key_Return);
        // The cleared number shows that the invoice was accepted, and the loading flag that the
        // submission has ended. Errors are read only after both.
        QTRY_VERIFY_WITH_TIMEOUT(invoice()->invoiceNoController().isEmpty() && !invoice()->isSubmitLoading(), kWait);
        QVERIFY2(!invoice()->hasErrors(), qPrintable(invoice()->getErrors().join(" | ")));

        const QJsonObject stored = storedNumbered(number);
        QVERIFY2(!stored.isEmpty(), "the stand-in has no purchase of that number");
        const QString purchaseID = stored.value("purchaseID").toString();
        QCOMPARE(stored.value("supplierID").toString(), QStringLiteral("SUP-0008"));
        const QJsonObject line = stored.value("itemizedItems").toArray().first().toObject();
        QCOMPARE(line.value("skuID").toString(), QStringLiteral("SKU-000040"));
        QCOMPARE(line.value("batchNo").toString(), QStringLiteral("KB-BATCH"));

        // The side panel lists it.
        QTRY_VERIFY_WITH_TIMEOUT(!invoice()->ispurchaseHistoryDataLoading(), kWait);
        int listedAt = -1;
        // The search is repeated on each poll and leaves the position in listedAt. The lambda
        // stands in extra parentheses so that the macro takes it as a single argument.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     const QList<QJsonObject> listed = invoice()->purchaseHistoryData();
                                     for (int i = 0; i < listed.size(); ++i)
                                         if (listed.at(i).value("purchaseID").toString() == purchaseID)
                                             listedAt = i;
                                     return listedAt >= 0;
                                 }()),
                                 kWait);
        // The data can be there before the panel has built its rows, so the row widget is waited
        // for as well.
        QTRY_VERIFY(m_view->sidePanel()->rows().size() > listedAt);
        QStringList shown;
        for (const QLabel *text : m_view->sidePanel()->rows().at(listedAt)->lineLabels())
            shown << text->text();
        QVERIFY2(shown.join(' ').contains(number), qPrintable(shown.join(" | ")));

        // Opened from the panel with Enter: read-only, then Edit, a new quantity, Update.
        PurchaseHistoryRow *entry = m_view->sidePanel()->rows().at(listedAt);
        entry->setFocus();
        QTRY_VERIFY(entry->hasFocus());
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(invoice()->purchaseID() == purchaseID && !invoice()->isLoadingFromSidePanel(), kWait);
        // Both flags together mean a saved purchase opened for reading, which is why the button
        // says "Edit" and the submit button is hidden.
        QVERIFY(invoice()->isViewMode() && invoice()->isPurchaseEdit());
        QCOMPARE(m_view->modeButton()->label(), QStringLiteral("Edit"));
        QVERIFY(!m_view->submitButton()->isVisible());
        click(m_view->modeButton());
        QCOMPARE(m_view->modeButton()->label(), QStringLiteral("Update"));
        QVERIFY(focusCell(0, C::qty));
        QLineEdit *qty = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(qty);
        // Selected first so that "12" replaces the 10. Otherwise the digits would be added to the
        // old quantity.
        qty->selectAll();
        typeText(QStringLiteral("12"));
        QCOMPARE(rows().first().quantity, QStringLiteral("12"));
        // The same button now works as "Update" and saves without a question. The empty purchase
        // ID marks the end of it.
        click(m_view->modeButton());
        QTRY_VERIFY_WITH_TIMEOUT(invoice()->purchaseID().isEmpty() && !invoice()->isSearchLoading(), kWait);
        QVERIFY2(!invoice()->hasErrors(), qPrintable(invoice()->getErrors().join(" | ")));
        const QJsonObject updated = storedNumbered(number);
        // The ID must be the one from the first submission, which proves that the record was
        // changed in place and not stored anew.
        QCOMPARE(updated.value("purchaseID").toString(), purchaseID);
        QCOMPARE(updated.value("itemizedItems").toArray().first().toObject().value("purchasedQuantity").toVariant().toString(),
                 QStringLiteral("12"));

        // Deleted from the panel with its key, confirmed: gone from the stand-in.
        QTRY_VERIFY_WITH_TIMEOUT(!invoice()->ispurchaseHistoryDataLoading(), kWait);
        QTRY_VERIFY(m_view->sidePanel()->rows().size() > listedAt);
        // Fetched again because the panel was reloaded after the update, and the earlier row
        // widget may be gone. The position is still the same, as today's list kept its entries.
        entry = m_view->sidePanel()->rows().at(listedAt);
        entry->setFocus();
        QTRY_VERIFY(entry->hasFocus());
        key(Qt::Key_Delete);
        WarningDialog *ask = nullptr;
        QTRY_VERIFY((ask = openDialog<WarningDialog>(m_app->window())));
        ask->proceedButton()->click();
        // Polled on the server, because the deletion runs on after the click and only the missing
        // record proves that it was done.
        QTRY_VERIFY_WITH_TIMEOUT(storedNumbered(number).isEmpty(), kWait);
    }
};

QTEST_MAIN(TestPurchaseInvoiceMainView)
#include "test_purchase_invoice_main_view.moc"
