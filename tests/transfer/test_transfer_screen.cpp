// The transfer order screen: its registration and tracking, the key map between the store
// field and the grid's cells, the fixed keys, view mode, the grid-focus key, and what the
// rows, the store picker and the footer show.
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/state/shared_states.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "shortcuts/services/shortcut_manager.h"
#include "support/app_fixture.h"
#include "support/scripted_server.h"
#include "transfer/controllers/transfer_inventory_provider.h"
#include "transfer/views/create_transfer_inventory_screen.h"
#include "transfer/views/table_header.h"
#include "transfer/views/table_row_widget.h"
#include "transfer/views/total_footer.h"
#include "transfer/views/transfer_controls.h"
#include "transfer/views/transfer_to_header.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/search/common_search.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace Transfer;

namespace {

constexpr int kSettle = 150; // longer than the screen's 50 ms hops

// The SKU is also the tail of the product name, so "SKU-1" becomes "Item SKU-1". Fields not set
// here keep their defaults.
Product productOf(const QString &skuID, const QString &pack, bool sellLoose)
{
    Product product;
    product.skuID = skuID;
    product.productName = QStringLiteral("Item ") + skuID;
    product.pack = pack;
    product.sellLoose = sellLoose;
    return product;
}

// The id serves twice, bare and as the batch name with "B-" in front, so batchOf("AB1", ...) shows
// as "B-AB1". Packs and loose units are separate counts, and price is what one full pack adds to a
// row's amount.
BatchInventory batchOf(const QString &id, qint64 packs, qint64 loose, const QString &expiry, double price = 20)
{
    return BatchInventory(QStringLiteral("B-") + id, expiry, id, false, packs, price, 30.0, loose);
}

// City is the only part of the address that is set, which is why the store panel shows just "Pune"
// once such a store is taken.
Store storeOf(const QString &id, const QString &name)
{
    Store store;
    store.storeID = id;
    store.storeName = name;
    store.city = QStringLiteral("Pune");
    return store;
}

} // namespace

// Tests open the screen, put the order straight into the shared provider, send keys to the focused
// widget and compare focus by name. The order lives in the provider and not in the page, so a test
// may change it with the page open, but after writing fields directly it has to call
// notifyListeners() for the page to follow.
class TestTransferScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<AppFixture> m_app;
    // A QPointer turns null when the page is destroyed, so cleanup() can delete through it whether
    // or not a test opened a page or already deleted it.
    QPointer<CreateTransferInventoryScreen> m_screen;
    // Counts how often the provider asked for confirmation, which is how the tests see that a
    // submit was attempted without sending an order.
    int m_confirmations = 0;

    TransferInventoryProvider &provider() const { return *SharedStates::get<TransferInventoryProvider>(); }

    // Builds the page through the factory by its registered name, as the application would, so a
    // missing registration fails at the cast. The page is then pushed on the navigator, which
    // makes it the current page that gridFocusKey() hands to the focus service.
    void open()
    {
        QWidget *page = ScreenFactory::create(CreateTransferInventoryScreen::kScreenName, {});
        m_screen = qobject_cast<CreateTransferInventoryScreen *>(page);
        QVERIFY(m_screen);
        m_app->navigator()->push(page);
        m_app->window()->show();
        m_app->window()->activateWindow();
        // QApplication::focusWidget() gives a widget only while a window of the application is
        // active, so the focus checks mean nothing before this point.
        QVERIFY(QTest::qWaitForWindowActive(m_app->window()));
        // The store field gets the keys a moment after opening. Without this wait that late move
        // could take the focus away from a cell a test has just chosen.
        QTest::qWait(kSettle);
    }

    // Row 0 sells loose units and takes one batch, row 1 takes two batches and sells packs
    // only, row 2 is the empty row.
    void fillThreeRows()
    {
        TransferInventoryProvider &p = provider();
        // A new order already holds one empty row. Clearing it first makes the three addItem()
        // calls give exactly rows 0, 1 and 2.
        p.orderItems.clear();
        for (int i = 0; i < 3; ++i)
            p.addItem();
        p.orderItems[0].product = productOf(QStringLiteral("SKU-1"), QStringLiteral("10 Tablets"), true);
        p.orderItems[0].itemName = QStringLiteral("Item SKU-1");
        // The stock goes into the provider's map by SKU before the quantities are set, because a
        // quantity is accepted only when there is stock to cover it.
        p.batchesBySku.insert(QStringLiteral("SKU-1"), {batchOf(QStringLiteral("A"), 5, 0, QStringLiteral("2030-01-01"))});
        p.orderItems[1].product = productOf(QStringLiteral("SKU-2"), QStringLiteral("10 Tablets"), false);
        p.orderItems[1].itemName = QStringLiteral("Item SKU-2");
        p.batchesBySku.insert(QStringLiteral("SKU-2"), {batchOf(QStringLiteral("C"), 1, 0, QStringLiteral("2030-01-01")),
                                                        batchOf(QStringLiteral("D"), 5, 0, QStringLiteral("2031-01-01"))});
        QVERIFY(p.updateItemQuantity(0, QStringLiteral("1"), QStringLiteral("0")));
        // Three packs exceed the single pack of batch C, so the row takes 1 from C and 2 from D.
        // Had D, with 5 packs, been used first, one batch would have been enough and the next
        // check would fail.
        QVERIFY(p.updateItemQuantity(1, QStringLiteral("3"), QStringLiteral("0")));
        QCOMPARE(p.orderItems[1].selectedBatches.size(), 2);
        // Lets queued updates reach the grid, so that the row widgets match the three items before
        // a test asks for them.
        QCoreApplication::processEvents();
    }

    // The stock alert shown over the window, if any.
    QPointer<WarningDialog> stockPopup() const
    {
        // A closed dialog can remain a child of the window until it is deleted, so the name alone
        // is not enough and only a visible one counts.
        for (WarningDialog *dialog : m_app->window()->findChildren<WarningDialog *>(QStringLiteral("transferStockPopup")))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // "store", "submit", or "row.cell" for the control that has the keys.
    QString focusName() const
    {
        // Null here means that no widget of the application has the keys; it becomes "none" so
        // that a comparison fails with a readable word.
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("none");
        if (focus == m_screen->storeHeader()->storeField())
            return QStringLiteral("store");
        if (focus == m_screen->footer()->submitButton())
            return QStringLiteral("submit");
        // The rows are fetched anew on each call, since the grid may have replaced its widgets
        // after a change to the order.
        const QList<TableRowWidget *> rows = m_screen->rows();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString row = QString::number(i) + QLatin1Char('.');
            if (focus == rows[i]->itemField())
                return row + QStringLiteral("item");
            if (focus == rows[i]->batchField())
                return row + QStringLiteral("batch");
            if (focus == rows[i]->bulkField())
                return row + QStringLiteral("bulk");
            if (focus == rows[i]->looseField())
                return row + QStringLiteral("loose");
        }
        // Any other widget is reported by its object name, so a failed comparison tells where the
        // keys went instead.
        return focus->objectName();
    }

    // The reverse of focusName(): "1.bulk" splits into row 1 and cell "bulk". A row that is not
    // there gives null, which focusOn() reports with the name asked for.
    QWidget *widgetNamed(const QString &name) const
    {
        if (name == QLatin1String("store"))
            return m_screen->storeHeader()->storeField();
        if (name == QLatin1String("submit"))
            return m_screen->footer()->submitButton();
        const QStringList parts = name.split(QLatin1Char('.'));
        TableRowWidget *row = m_screen->rowAt(parts.value(0).toInt());
        if (!row)
            return nullptr;
        const QString cell = parts.value(1);
        // The cast gives the whole conditional the type QWidget *, whatever the classes of the
        // cells. A cell name other than item, batch or bulk ends at the loose field.
        return cell == QLatin1String("item")    ? static_cast<QWidget *>(row->itemField())
               : cell == QLatin1String("batch") ? row->batchField()
               : cell == QLatin1String("bulk")  ? row->bulkField()
                                                : row->looseField();
    }

    // Checks that the focus really arrived, so that a cell which cannot take it fails here and is
    // not mistaken for a wrong key move later.
    void focusOn(const QString &name)
    {
        QWidget *target = widgetNamed(name);
        QVERIFY2(target, qPrintable(name));
        target->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        QCOMPARE(focusName(), name);
    }

    // Sends the key to whichever widget has the focus, as a keyboard would, and not to a widget
    // named by the test. The wait afterwards lets delayed focus moves finish, so callers can
    // compare focusName() at once.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget();
        QVERIFY2(target, "no widget has the keys");
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
        QTest::qWait(kSettle);
    }

private Q_SLOTS:
    // Runs before each test and each data row. The tracking and shortcut services keep static
    // state, so they are reset here to stop one test's current screen or key bindings from
    // reaching the next.
    void init()
    {
        m_server = std::make_unique<ScriptedServer>();
        m_app = std::make_unique<AppFixture>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        ScreenTrackingService::resetForTesting();
        ShortcutManager::resetForTesting();
        m_confirmations = 0;
        // Answers no after counting, so an order is not confirmed and its rows are still there for
        // a second attempt in the same test.
        provider().setConfirmation([this](QWidget *) -> QCoro::Task<bool> {
            ++m_confirmations;
            co_return false;
        });
    }
    // Takes things down from the inside out: the page goes before the fixture that owns its
    // window, and the server goes last so that it outlives everything that was given its address.
    void cleanup()
    {
        delete m_screen.data();
        ShortcutManager::resetForTesting();
        m_app.reset();
        m_server.reset();
    }

    void registersByNameAndIsTracked()
    {
        open();
        QCOMPARE(m_screen->objectName(), CreateTransferInventoryScreen::kScreenName);
        // value_or() turns a missing current screen into an empty string, so that case shows up as
        // an ordinary mismatch.
        QCOMPARE(ScreenTrackingService::currentScreen().value_or(QString()), QStringLiteral("InventoryTransfer"));
        // The store field has the keys shortly after opening.
        QCOMPARE(focusName(), QStringLiteral("store"));
        // A new order starts with one empty row; tests that do not call fillThreeRows() work on
        // that row.
        QCOMPARE(m_screen->rows().size(), 1);
    }

    // Leaving the screen keeps the order: the next visit shows the same rows and store.
    void theOrderOutlivesItsScreen()
    {
        open();
        provider().onSelectStore(storeOf(QStringLiteral("S2"), QStringLiteral("Second Store")));
        fillThreeRows();
        // Only the page is destroyed. The provider stays in SharedStates, and the page built by
        // the second open() has to fill its rows and store field from it.
        delete m_screen.data();
        open();
        QCOMPARE(m_screen->rows().size(), 3);
        QCOMPARE(m_screen->rowAt(0)->itemField()->text(), QStringLiteral("Item SKU-1"));
        QCOMPARE(m_screen->storeHeader()->storeField()->text(), QStringLiteral("Second Store"));
    }

    // The moves start from the rows of fillThreeRows(), whose Tab stops are item, batch, bulk and
    // loose in row 0, but only item and bulk in rows 1 and 2. Keys and modifiers are cast to int
    // because QtTest requires a value to have its column's declared type.
    void keyMap_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("to");
        const int none = Qt::NoModifier;
        QTest::newRow("store Tab") << "store" << int(Qt::Key_Tab) << none << "0.item";
        QTest::newRow("store Right") << "store" << int(Qt::Key_Right) << none << "0.item";
        QTest::newRow("store Down") << "store" << int(Qt::Key_Down) << none << "0.item";
        QTest::newRow("store Up passes on") << "store" << int(Qt::Key_Up) << none << "store";
        QTest::newRow("store Left stays") << "store" << int(Qt::Key_Left) << none << "store";
        QTest::newRow("item Tab") << "0.item" << int(Qt::Key_Tab) << none << "0.batch";
        QTest::newRow("batch Tab") << "0.batch" << int(Qt::Key_Tab) << none << "0.bulk";
        QTest::newRow("bulk Tab to loose") << "0.bulk" << int(Qt::Key_Tab) << none << "0.loose";
        QTest::newRow("loose Tab to next row") << "0.loose" << int(Qt::Key_Tab) << none << "1.item";
        QTest::newRow("several batches: no batch cell") << "1.item" << int(Qt::Key_Tab) << none << "1.bulk";
        QTest::newRow("packs only: no loose cell") << "1.bulk" << int(Qt::Key_Tab) << none << "2.item";
        // Tab does not wrap or go on to Submit from the last cell. Row 2 has no product, so it has
        // no loose stop and its bulk cell is the end of the grid.
        QTest::newRow("last cell Tab stays") << "2.bulk" << int(Qt::Key_Tab) << none << "2.bulk";
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier still set, so both are given
        // here.
        QTest::newRow("first cell Shift+Tab to store") << "0.item" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                                                     << "store";
        QTest::newRow("Shift+Tab back a row") << "1.item" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                                            << "0.loose";
        QTest::newRow("item Enter is the cell's") << "0.item" << int(Qt::Key_Return) << none << "0.batch";
        QTest::newRow("bulk Enter moves on") << "0.bulk" << int(Qt::Key_Return) << none << "0.loose";
        QTest::newRow("bulk Right") << "0.bulk" << int(Qt::Key_Right) << none << "0.loose";
        QTest::newRow("loose Left") << "0.loose" << int(Qt::Key_Left) << none << "0.bulk";
        QTest::newRow("first row Up to store") << "0.bulk" << int(Qt::Key_Up) << none << "store";
        QTest::newRow("bulk Down keeps the column") << "0.bulk" << int(Qt::Key_Down) << none << "1.bulk";
        // Row 1 has no batch stop because it draws on two batches. When the column is missing in
        // the target row, Up and Down fall back on the item cell, as the loose column also shows
        // below.
        QTest::newRow("batch Down to a row of several batches") << "0.batch" << int(Qt::Key_Down) << none
                                                                << "1.item";
        QTest::newRow("loose Down to a packs-only row") << "0.loose" << int(Qt::Key_Down) << none << "1.item";
        QTest::newRow("last row Down stays") << "2.item" << int(Qt::Key_Down) << none << "2.item";
        QTest::newRow("bulk Up") << "1.bulk" << int(Qt::Key_Up) << none << "0.bulk";
        // Submit closes the circle: Enter and Tab lead back to the first cell and Shift+Tab to the
        // last one, though Tab in the last cell does not lead to Submit.
        QTest::newRow("Submit Enter to the first cell") << "submit" << int(Qt::Key_Return) << none << "0.item";
        QTest::newRow("Submit Tab to the first cell") << "submit" << int(Qt::Key_Tab) << none << "0.item";
        QTest::newRow("Submit Shift+Tab to the last cell") << "submit" << int(Qt::Key_Backtab)
                                                           << int(Qt::ShiftModifier) << "2.bulk";
        QTest::newRow("Ctrl+Tab passes on") << "0.item" << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "0.item";
    }
    void keyMap()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, to);
        open();
        fillThreeRows();
        focusOn(from);
        press(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(focusName(), to);
        QCOMPARE(provider().orderItems.size(), 3); // no key adds a row
        // Matters most for Enter on Submit, which must move the focus and not start a submit.
        QCOMPARE(m_confirmations, 0);
    }

    // Row 0 sells loose units and has a single batch, so in edit mode its batch and loose cells
    // would be stops. View mode must skip both.
    void viewModeVisitsItemAndBulkOnly()
    {
        open();
        fillThreeRows();
        provider().isViewMode = true;
        // Drops the empty row, leaving the two filled ones as a past transfer would have. The
        // fields are written directly, so the page learns of both changes only from
        // notifyListeners().
        provider().orderItems.removeLast();
        provider().notifyListeners();
        QStringList visited;
        focusOn(QStringLiteral("0.item"));
        visited << focusName();
        // Three Tabs reach 1.bulk and the fourth must stay there, which is why that name ends the
        // expected list twice.
        for (int i = 0; i < 4; ++i) {
            press(Qt::Key_Tab);
            visited << focusName();
        }
        QCOMPARE(visited, (QStringList{"0.item", "0.bulk", "1.item", "1.bulk", "1.bulk"}));
        TableRowWidget *row = m_screen->rowAt(0);
        // isVisibleTo() asks whether the widget would show if the screen did, so the answer does
        // not depend on the window's own state.
        QVERIFY(!row->checkbox()->isVisibleTo(m_screen));
        QVERIFY(!row->deleteButton()->isVisibleTo(m_screen));
        QVERIFY(row->bulkField()->isReadOnly());
        QVERIFY(!m_screen->saveButton()->isVisibleTo(m_screen));
        QVERIFY(m_screen->tableHeader()->headerCheckbox()->isVisibleTo(m_screen));
    }

    // A past transfer shown read-only is never sent again nor edited by the fixed keys.
    void viewModeRefusesSubmitAndDelete_data()
    {
        QTest::addColumn<bool>("viewMode");
        QTest::addColumn<int>("confirmations");
        QTest::addColumn<int>("rowsAfterDelete");
        // In edit mode one submit asks once, and deleting row 0 leaves 2 of the 3 rows. In view
        // mode nothing is asked and all 3 rows stay.
        QTest::newRow("edit mode") << false << 1 << 2;
        QTest::newRow("view mode") << true << 0 << 3;
    }
    void viewModeRefusesSubmitAndDelete()
    {
        QFETCH(bool, viewMode);
        QFETCH(int, confirmations);
        QFETCH(int, rowsAfterDelete);
        open();
        fillThreeRows();
        provider().isViewMode = viewMode;
        provider().notifyListeners();
        focusOn(QStringLiteral("0.item"));
        press(Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(m_confirmations, confirmations);
        // Submits a second time by the button, so both ways in are covered. The total is then 2 ×
        // 1 = 2 questions in edit mode and 2 × 0 = 0 in view mode.
        qobject_cast<QAbstractButton *>(m_screen->footer()->submitButton())->click();
        QTest::qWait(kSettle);
        QCOMPARE(m_confirmations, 2 * confirmations);
        // Shift+Delete acts on the row that has the keys, so the focus is put back into row 0
        // after the click on Submit.
        focusOn(QStringLiteral("0.item"));
        press(Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(provider().orderItems.size(), rowsAfterDelete);
    }

    // The row survives in both cases. The message appears only when the keys are in one of the
    // row's cells; on Submit there is no row to delete, so the key does nothing.
    void shiftDeleteOnTheOnlyEmptyRow_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("in its cell") << "0.bulk" << QStringList{"Cannot delete the only empty row."};
        QTest::newRow("on Submit") << "submit" << QStringList{};
    }
    void shiftDeleteOnTheOnlyEmptyRow()
    {
        QFETCH(QString, from);
        QFETCH(QStringList, errors);
        open();
        focusOn(from);
        press(Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(provider().orderItems.size(), 1);
        QCOMPARE(m_screen->shownErrors(), errors);
        // The strip exists exactly when there is something to say: errorStrip() is null for an
        // empty list.
        QCOMPARE(m_screen->errorStrip() != nullptr, !errors.isEmpty());
    }

    // Ctrl+B folds the panel into a tab, which reads "Transfer To" as long as no store is taken.
    // Ctrl+R starts over: one row, the panel unfolded again and the keys in the store field,
    // wherever they were before.
    void ctrlKeysRefreshAndFoldTheStorePanel()
    {
        open();
        fillThreeRows();
        focusOn(QStringLiteral("1.bulk"));
        press(Qt::Key_B, Qt::ControlModifier);
        QVERIFY(!provider().isHeaderExpanded);
        QVERIFY(!m_screen->storeHeader()->isExpandedShown());
        QVERIFY(m_screen->storeHeader()->expandTab()->text().contains(QStringLiteral("Transfer To")));
        press(Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(provider().orderItems.size(), 1);
        QVERIFY(provider().isHeaderExpanded);
        QCOMPARE(focusName(), QStringLiteral("store"));
    }

    // The grid-focus key reaches the first row without a SKU, or row 0 when all have one.
    void gridFocusKey_data()
    {
        QTest::addColumn<bool>("allFilled");
        QTest::addColumn<QString>("to");
        QTest::newRow("first empty row") << false << "2.item";
        QTest::newRow("every row filled") << true << "0.item";
    }
    void gridFocusKey()
    {
        QFETCH(bool, allFilled);
        QFETCH(QString, to);
        open();
        fillThreeRows();
        if (allFilled) {
            // Only the product is set and the item name stays empty, since the SKU alone decides
            // whether a row counts as filled.
            provider().orderItems[2].product = productOf(QStringLiteral("SKU-3"), QStringLiteral("1"), false);
            provider().notifyListeners();
        }
        // Starting outside the grid makes both expected cells proof of a move.
        focusOn(QStringLiteral("store"));
        GlobalGridFocusService::focusOnGrid(m_app->navigator()->currentPage());
        QTest::qWait(kSettle);
        QCOMPARE(focusName(), to);
    }

    void refusedQuantityShowsTheMessageAndThePopup()
    {
        open();
        focusOn(QStringLiteral("0.bulk"));
        // The only row has no product and therefore no stock, so even a quantity of 5 is refused.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
        QCoreApplication::processEvents();
        QLabel *error = m_screen->rowAt(0)->quantityErrorLabel();
        QCOMPARE(error->text(), QStringLiteral("Insufficient stock available."));
        QVERIFY(error->isVisibleTo(m_screen));
        QPointer<WarningDialog> popup = stockPopup();
        QVERIFY(popup);
        QCOMPARE(popup->title(), QStringLiteral("Error"));
        QCOMPARE(popup->message(), Transfer::ErrorPopup::kMessage);
        // The alert only informs, so it offers "OK" and no second choice.
        QVERIFY(popup->cancelButton()->isHidden());
        // Enter on its "OK" closes it, and the keys are back in the field typed in.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Closing may hide the dialog or delete it. The QPointer is tested first because it is
        // null in the second case and must not be followed.
        QTRY_VERIFY(!popup || !popup->isVisible());
        QTRY_COMPARE(focusName(), QStringLiteral("0.bulk"));

        // A click outside the alert closes it too.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6"));
        QCoreApplication::processEvents();
        popup = stockPopup();
        QVERIFY(popup);
        // The point lies in the dialog widget's own top left corner and still counts as outside
        // the alert, so the widget reaches beyond the box it shows.
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(2, 2));
        QTRY_VERIFY(!popup || !popup->isVisible());
        // The empty row's loose cell takes nothing.
        QVERIFY(m_screen->rowAt(0)->looseField()->isReadOnly());
        QVERIFY(!m_screen->rowAt(0)->checkbox()->isEnabled());
    }

    void rowShowsAmountsAndBatchLines()
    {
        open();
        TransferInventoryProvider &p = provider();
        p.orderItems[0].product = productOf(QStringLiteral("SKU-9"), QStringLiteral("10 Tablets"), true);
        p.orderItems[0].itemName = QStringLiteral("Item SKU-9");
        p.batchesBySku.insert(QStringLiteral("SKU-9"),
                              {batchOf(QStringLiteral("E"), 1, 0, QStringLiteral("2030-01-01"), 50),
                               batchOf(QStringLiteral("F"), 9, 0, QStringLiteral("2031-06-01"), 50)});
        // With 10 tablets to a pack, 2 packs and 5 loose make 25 tablets. Batch E covers 10 and
        // batch F the other 15, and the amount is 2.5 packs × 50 = 125.00.
        QVERIFY(p.updateItemQuantity(0, QStringLiteral("2"), QStringLiteral("5")));
        TableRowWidget *row = m_screen->rowAt(0);
        QCOMPARE(row->amountLabel()->text(), QStringLiteral("125.00"));
        // With two batches in use there is no single name, expiry or MRP to show, so the row puts
        // "*" in each of these cells and leaves the details to the batch lines.
        QCOMPARE(row->batchCellText()->text(), QStringLiteral("*"));
        QCOMPARE(row->expiryLabel()->text(), QStringLiteral("*"));
        QCOMPARE(row->mrpLabel()->text(), QStringLiteral("*"));
        QVERIFY(row->expandButton()->isVisibleTo(m_screen));
        QVERIFY(row->batchLineTexts().isEmpty()); // new rows start collapsed
        row->expandButton()->click();
        const QList<QStringList> lines = row->batchLineTexts();
        QCOMPARE(lines.size(), 2);
        // Batch lines are numbered by row and position, both from one, so the first row's two
        // batches read 1.1 and 1.2.
        QCOMPARE(lines[0].value(1), QStringLiteral("1.1"));
        QCOMPARE(lines[1].value(1), QStringLiteral("1.2"));
        // The order has a single row, so the footer total has to equal that row's amount.
        QCOMPARE(m_screen->footer()->totalLabel()->text(), QStringLiteral("Rs. 125.00"));
    }

    // Ticking all and deleting keeps the one empty row, and says why in the error strip.
    void headerDeleteKeepsTheEmptyRow()
    {
        open();
        fillThreeRows();
        m_screen->tableHeader()->headerCheckbox()->click();
        QVERIFY(provider().isHeaderChecked);
        // The header box ticks the empty row as well, so the delete below is asked to remove all
        // three rows. The two filled ones go and the empty one has to be held back.
        QVERIFY(provider().orderItems[2].isSelected);
        m_screen->tableHeader()->deleteButton()->click();
        QTest::qWait(kSettle);
        QCOMPARE(provider().orderItems.size(), 1);
        QVERIFY(provider().orderItems.first().product.skuID.isEmpty());
        QCOMPARE(m_screen->rows().size(), 1);
        QCOMPARE(m_screen->shownErrors(), QStringList{QStringLiteral("Cannot delete the only empty row.")});
    }

    // Empty text offers nothing, while text of spaces alone offers the full list. Other text may
    // match anywhere in the batch name: "XY" finds "B-xy2" behind its prefix.
    void batchOptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("spaces list all") << "  " << QStringList{"B-AB1", "B-xy2"};
        QTest::newRow("ignoring case") << "XY" << QStringList{"B-xy2"};
        QTest::newRow("no match") << "zz" << QStringList{};
    }
    void batchOptions()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, options);
        const QList<BatchInventory> batches{batchOf(QStringLiteral("AB1"), 1, 0, QStringLiteral("2030-01-01")),
                                            batchOf(QStringLiteral("xy2"), 1, 0, QStringLiteral("2030-01-01"))};
        // The function is static and takes the batches as an argument, so no screen has to be
        // opened.
        QCOMPARE(TableRowWidget::batchOptions(batches, text), options);
    }

    void storeSearchAndCollapsedTab()
    {
        open();
        TransferInventoryProvider &p = provider();
        // The stores are put into the provider directly, so the search has known names to work on.
        p.stores = {storeOf(QStringLiteral("S2"), QStringLiteral("Green Cross Pharmacy")),
                    storeOf(QStringLiteral("S3"), QStringLiteral("City Medicals"))};
        focusOn(QStringLiteral("store"));
        // "cro" occurs inside "Green Cross Pharmacy" but not in "City Medicals", so exactly one
        // option is left, found in mid-name and without regard to case.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cro"));
        // The options follow the typing with a delay, so the count is polled for up to 3 seconds.
        QVERIFY(QTest::qWaitFor([this] { return m_screen->storeHeader()->storeSearch()->optionCount() == 1; }, 3000));
        QCOMPARE(m_screen->storeHeader()->storeSearch()->optionLabelAt(0), QStringLiteral("Green Cross Pharmacy"));
        // Enter in the field takes the highlighted store, the first row's item cell next.
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QVERIFY(p.selectedStore);
        QCOMPARE(p.selectedStore->storeID, QStringLiteral("S2"));
        QCOMPARE(m_screen->storeHeader()->addressLabel()->text(), QStringLiteral("Pune"));
        QCOMPARE(focusName(), QStringLiteral("0.item"));
        // Folds the panel. With a store taken, the tab names that store so the choice can be read
        // while the panel is closed.
        p.toggleExpandedView();
        QVERIFY(m_screen->storeHeader()->expandTab()->text().contains(QStringLiteral("Green Cross Pharmacy")));
    }

    // The store's "move_to_first_row" is tested before the Ctrl rule, so a Ctrl binding works;
    // the keyboard icon lists the module's bindings.
    void moveToFirstRowShortcut_data()
    {
        QTest::addColumn<bool>("allFilled");
        QTest::addColumn<QString>("to");
        QTest::newRow("first empty row") << false << "2.item";
        QTest::newRow("every row filled") << true << "0.item";
    }
    // Unlike the fixed keys, this one comes from a shortcut template, filed under the module name
    // "inventory_transfer". It picks its target as the grid-focus key does: the first row without
    // a SKU, else row 0.
    void moveToFirstRowShortcut()
    {
        QFETCH(bool, allFilled);
        QFETCH(QString, to);
        const QJsonObject binding{{"action", "move_to_first_row"}, {"keyCombination", "Ctrl+Home"},
                                  {"description", "Move to first row"}};
        const QJsonObject root{{"templateName", "test"},
                               {"shortcuts", QJsonObject{{"inventory_transfer", QJsonArray{binding}}}}};
        // Loaded before the page is opened, so the binding is in place from the start. The reset
        // in cleanup() removes it again.
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("test"), QJsonDocument(root).toJson()));
        open();
        fillThreeRows();
        if (allFilled) {
            provider().orderItems[2].product = productOf(QStringLiteral("SKU-3"), QStringLiteral("1"), false);
            provider().notifyListeners();
        }
        focusOn(QStringLiteral("1.bulk"));
        press(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(focusName(), to);
        // The text is a heading and then one bulleted line for the binding, with a line break
        // after the last line too.
        QCOMPARE(CreateTransferInventoryScreen::shortcutsTooltipMessage(),
                 QStringLiteral("Keyboard Shortcuts:\n\u2022 Ctrl+Home: Move to first row\n"));
    }

    // Leaving the application and coming back gives the keys back to the cell that had them.
    void resumeRestoresTheFocusedCell()
    {
        open();
        fillThreeRows();
        focusOn(QStringLiteral("0.bulk"));
        // The signal is emitted by hand, so the window stays active throughout and focusOn() still
        // works between the two states.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        // Moves the keys away while the application counts as inactive. The cell must have been
        // remembered when it went inactive, or the store field would be restored instead.
        focusOn(QStringLiteral("store"));
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        QTest::qWait(kSettle + 100);
        QCOMPARE(focusName(), QStringLiteral("0.bulk"));
    }

    // The icons row stays a row: its "Save" tile is sized like the other screens' tiles, not by
    // the whole window, so the store panel and grid keep their place under it.
    void saveTileFitsTheIconsRow()
    {
        // The size is set before the page is opened, so its first layout already has the full
        // width, where a tile that stretched would go far past 200 pixels.
        m_app->window()->resize(1600, 900);
        open();
        auto *save = m_screen->findChild<QWidget *>(QStringLiteral("transferSave"));
        QVERIFY(save);
        QVERIFY(save->isVisible());
        // The measured size is passed as the failure message, so a failed run shows how far off it
        // was.
        QVERIFY2(save->height() <= 60, QByteArray::number(save->height()));
        QVERIFY2(save->width() <= 200, QByteArray::number(save->width()));
    }

    // Relies on init() having cleared the shortcut bindings.
    void noShortcutsTooltip()
    {
        open();
        QCOMPARE(m_screen->shortcutsButton()->toolTip(), QStringLiteral("No shortcuts configured"));
    }
};

// QTEST_MAIN creates the application object and runs the private slots, pairing a slot with its
// _data function by name. The moc file is included below because the Q_OBJECT class is defined in
// this source file.
QTEST_MAIN(TestTransferScreen)
#include "test_transfer_screen.moc"
