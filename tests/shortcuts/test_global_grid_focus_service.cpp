/*
 * Checks which cell receives the keyboard focus when the grid-focus service is called, and what it
 * logs on the way. A typical test registers a row reader for a screen, names that screen as the
 * current one, calls focusOnGrid, then looks at the log and at the focused widget. The service
 * picks a row by the keys the reader returns and asks that row's focusTarget for the widget.
 * Readers, current screen and log are shared by the whole process, so init() resets them before a
 * test builds its own state. Focus starts in a field outside the grid, which makes an unwanted
 * move visible.
 */
#include "core/logging/logger.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "support/log_lines.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <stdexcept>

namespace {
// init() unregisters the readers of these screens. A screen that gets a reader in a test must be
// listed here, or that reader survives into later tests, where the locals it captured by reference
// no longer exist.
const QStringList kGridScreens{"Sell",         "SmallSales",    "Purchase",     "PurchaseReturn",
                               "InventoryTransfer", "AddInventory", "EditInventory", "EditSku"};
}

// Where the grid-focus key puts the cursor, read through the rows each grid screen offers.
class TestGlobalGridFocusService : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Has the focus when a test starts, so "focus stays" can be checked as this field still having
    // it. The window owns it, and it is valid only until cleanup().
    QLineEdit *m_elsewhere = nullptr;
    // Cells in the order rowsFor() created them. An index here equals the row number only while a
    // test calls rowsFor() once. The pointers turn null when a cell is deleted.
    QList<QPointer<QLineEdit>> m_cells;

    // One row per key, each with its own cell.
    QList<GridRow> rowsFor(const QStringList &keys)
    {
        QList<GridRow> rows;
        for (const QString &key : keys) {
            auto *cell = new QLineEdit(m_window.get());
            m_window->layout()->addWidget(cell);
            // A child created after its parent was shown starts hidden, and a hidden widget cannot
            // take focus. Showing it here makes it ready at once, without waiting for the event
            // loop.
            cell->show();
            // The row's function holds this guarded pointer, not the raw one, so a cell deleted
            // later yields null instead of a dangling address.
            const QPointer<QLineEdit> guard(cell);
            m_cells.append(guard);
            rows.append({key, [guard]() -> QWidget * { return guard.data(); }});
        }
        return rows;
    }
    void serve(const QString &screen, const QList<GridRow> &rows)
    {
        // The reader keeps its own copy of the rows, so a test has to finish editing them before
        // it calls serve(). An empty list is still returned as a present value, which differs from
        // the empty optional that stands for no instance.
        GlobalGridFocusService::registerRowReader(screen, [rows](QWidget *) { return std::optional(rows); });
    }

private Q_SLOTS:
    void init()
    {
        Logger::resetForTesting();
        ScreenTrackingService::resetForTesting();
        for (const QString &screen : kGridScreens)
            GlobalGridFocusService::unregisterRowReader(screen);
        m_cells.clear();
        m_window = std::make_unique<QWidget>();
        new QVBoxLayout(m_window.get());
        m_elsewhere = new QLineEdit(m_window.get());
        m_window->layout()->addWidget(m_elsewhere);
        m_window->show();
        m_window->activateWindow();
        // A widget reports hasFocus() only inside the active window, so without this wait the
        // focus checks would fail for reasons unrelated to the service.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_elsewhere->setFocus();
    }
    // Destroying the window deletes the cells and the outside field with it.
    void cleanup() { m_window.reset(); }

    void firstEmptyRow_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("row");
        // Expected messages without their common prefix, separated by "|" and split again in the
        // test.
        QTest::addColumn<QString>("lines");
        // Rows count from 0: keys 0 and 1 are filled and key 2 is the first empty one, so row 2 is
        // expected although row 3 follows with a value.
        QTest::newRow("sales: third row empty") << "Sell" << QStringList{"Dolo 650", "Crocin", "", "Pan 40"} << 2
                                                << "Focusing on main sales grid|Sales grid focus moved to row 2";
        // With no empty key the choice falls back to row 0.
        QTest::newRow("sales: all filled") << "Sell" << QStringList{"Dolo 650", "Crocin"} << 0
                                           << "Sales grid focus moved to row 0";
        // Both kinds of blank are present to tell the rules apart: 1 means whitespace counts as
        // empty, while 2 would mean that only a zero-length key does.
        QTest::newRow("sales: blanks are empty") << "Sell" << QStringList{"Dolo 650", "   ", ""} << 1
                                                 << "Sales grid focus moved to row 1";
        QTest::newRow("small sales: blanks are empty")
            << "SmallSales" << QStringList{"Dolo 650", " \t", ""} << 1
            << "Focusing on small sales grid|Small sales grid focus moved to row 1";
        // The purchase grid uses the stricter rule: the two spaces in row 1 count as a value, so
        // the search goes on to the zero-length key in row 2.
        QTest::newRow("purchase: blanks count as filled")
            << "Purchase" << QStringList{"SKU1", "  ", ""} << 2
            << "Focusing on purchase grid|Purchase grid focus moved to row 2";
        QTest::newRow("purchase return: blanks are empty")
            << "PurchaseReturn" << QStringList{"Crocin", " ", ""} << 1
            << "Focusing on purchase return grid|Purchase return grid focus moved to row 1";
        QTest::newRow("transfer: blanks are empty")
            << "InventoryTransfer" << QStringList{"SKU1", " ", ""} << 1
            << "Focusing on inventory transfer grid|Inventory transfer grid focus moved to row 1";
        // The whitespace key is the only candidate. If it counted as filled, the fallback would
        // give row 0 instead of 2.
        QTest::newRow("add inventory: blanks are empty")
            << "AddInventory" << QStringList{"SKU1", "SKU2", "  "} << 2
            << "Focusing on add inventory grid|Add inventory grid focus moved to row 2";
        // Here the search is for the first key other than "dummyBatch", not for an empty one: rows
        // 0 and 1 are skipped and "B-204" in row 2 wins over "B-9".
        QTest::newRow("edit inventory: first real batch")
            << "EditInventory" << QStringList{"dummyBatch", "dummyBatch", "B-204", "B-9"} << 2
            << "Focusing on edit inventory grid|Edit inventory grid focus moved to row 2";
        QTest::newRow("edit inventory: only dummy batches")
            << "EditInventory" << QStringList{"dummyBatch", "dummyBatch"} << 0
            << "Edit inventory grid focus moved to row 0";
        QTest::newRow("edit inventory: an empty batch number is a real one")
            << "EditInventory" << QStringList{"dummyBatch", ""} << 1 << "Edit inventory grid focus moved to row 1";
    }
    void firstEmptyRow()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, keys);
        QFETCH(int, row);
        QFETCH(QString, lines);
        serve(screen, rowsFor(keys));
        ScreenTrackingService::setCurrentScreen(screen);

        GlobalGridFocusService::focusOnGrid(m_window.get());
        QVERIFY(logContains(QStringLiteral("GLOBAL_GRID_FOCUS: Attempting to focus grid for screen: \"") + screen
                            + QStringLiteral("\"")));
        // The parts are looked up one by one, so their order in the log is not checked.
        for (const QString &line : lines.split(QLatin1Char('|')))
            QVERIFY2(logContains(QStringLiteral("GLOBAL_GRID_FOCUS: ") + line), qPrintable(line));
        // Polled for up to two seconds, because the focus may arrive only after focusOnGrid() has
        // returned and events have run.
        QVERIFY(QTest::qWaitFor([&] { return m_cells.at(row)->hasFocus(); }, 2000));
    }

    // No rows, no instance, no reader registered yet: only a line, the focus stays.
    void nothingToFocus_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("emptyLine");
        // Expected both when no reader is registered and when the reader returns an empty
        // optional. Some screens word this the same as the empty-list case, so their rows cannot
        // tell the two apart.
        QTest::addColumn<QString>("absentLine");
        QTest::newRow("Sell") << "Sell" << "Sales tab has no items" << "No sales tabs available";
        QTest::newRow("SmallSales") << "SmallSales" << "Small sales tab has no items" << "No sales tabs available";
        QTest::newRow("Purchase") << "Purchase" << "Purchase grid has no items" << "Purchase grid has no items";
        QTest::newRow("PurchaseReturn") << "PurchaseReturn" << "Purchase return grid has no items"
                                        << "Purchase return instance not available";
        QTest::newRow("InventoryTransfer") << "InventoryTransfer" << "Inventory transfer grid has no items"
                                           << "Inventory transfer grid has no items";
        QTest::newRow("AddInventory") << "AddInventory" << "Add inventory grid has no items"
                                      << "Add inventory grid has no items";
        QTest::newRow("EditInventory") << "EditInventory" << "Edit inventory grid has no rows"
                                       << "Edit inventory instance not available";
    }
    void nothingToFocus()
    {
        QFETCH(QString, screen);
        QFETCH(QString, emptyLine);
        QFETCH(QString, absentLine);
        ScreenTrackingService::setCurrentScreen(screen);
        const QString prefix = QStringLiteral("GLOBAL_GRID_FOCUS: ");

        // No reader: the screen's subsystem has not registered one.
        GlobalGridFocusService::focusOnGrid(m_window.get());
        QVERIFY(logContains(prefix + absentLine));

        // The log is emptied between the steps; otherwise the line from the previous call would
        // satisfy the next check.
        Logger::resetForTesting();
        GlobalGridFocusService::registerRowReader(screen, [](QWidget *) { return std::optional<QList<GridRow>>(); });
        GlobalGridFocusService::focusOnGrid(m_window.get());
        QVERIFY(logContains(prefix + absentLine));

        Logger::resetForTesting();
        // A present but empty list: the screen exists and has no rows, so the other message is
        // due.
        serve(screen, {});
        GlobalGridFocusService::focusOnGrid(m_window.get());
        QVERIFY(logContains(prefix + emptyLine));
        QVERIFY(!logContains(QStringLiteral("focus moved")));
        // Lets the event loop run, so that a focus change queued by the service would show up
        // before the check below.
        QTest::qWait(20);
        QVERIFY(m_elsewhere->hasFocus());
    }

    void theReaderGetsTheContext()
    {
        QWidget *seen = nullptr;
        GlobalGridFocusService::registerRowReader(QStringLiteral("Sell"), [&seen](QWidget *context) {
            seen = context;
            return std::optional<QList<GridRow>>();
        });
        ScreenTrackingService::setCurrentScreen(QStringLiteral("Sell"));
        // Passes the inner field instead of the window, so the comparison proves that the reader
        // gets the very widget handed in, not its top-level window.
        GlobalGridFocusService::focusOnGrid(m_elsewhere);
        QCOMPARE(seen, m_elsewhere);
    }

    void noGridScreen_data()
    {
        // An empty value means that no screen is set at all; the log then names the screen as
        // "null".
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing registered") << QString() << "null";
        QTest::newRow("screen without a grid") << "Customer" << "Customer";
        // The identifier draws a warning from the tracking service but still becomes the current
        // screen, since the focus line names "Checkout" and not "null".
        QTest::newRow("invalid identifier") << "Checkout" << "Checkout";
    }
    void noGridScreen()
    {
        QFETCH(QString, registered);
        QFETCH(QString, shown);
        // A usable Sell grid is on offer, so falling back to it for an unsupported screen would
        // log a "Focusing on" line and fail the test.
        serve(QStringLiteral("Sell"), rowsFor({""}));
        if (!registered.isEmpty())
            ScreenTrackingService::setCurrentScreen(registered);
        GlobalGridFocusService::focusOnGrid(m_window.get());
        QVERIFY(logContains(QStringLiteral("GLOBAL_GRID_FOCUS: Attempting to focus grid for screen: \"") + shown
                            + QStringLiteral("\"")));
        QVERIFY(logContains(QStringLiteral("GLOBAL_GRID_FOCUS: Screen \"") + shown
                            + QStringLiteral("\" does not support grid focus")));
        if (registered == QLatin1String("Checkout"))
            QVERIFY(logContains(QStringLiteral("SCREEN_TRACKING: Warning - Invalid screen identifier \"Checkout\"")));
        QVERIFY(!logContains(QStringLiteral("Focusing on")));
    }

    // The grid screen that registered last has closed: its rows are not addressed.
    void destroyedScreenHasNoGrid()
    {
        serve(QStringLiteral("Purchase"), rowsFor({""}));
        auto screen = std::make_unique<QWidget>();
        // Passing the widget ties the registration to its lifetime: once it is destroyed, the
        // current screen reads as "null", although the Purchase reader is still registered.
        ScreenTrackingService::setCurrentScreen(QStringLiteral("Purchase"), screen.get());
        screen.reset();
        GlobalGridFocusService::focusOnGrid(m_window.get());
        QVERIFY(logContains(QStringLiteral("GLOBAL_GRID_FOCUS: Screen \"null\" does not support grid focus")));
        QVERIFY(!logContains(QStringLiteral("Focusing on purchase grid")));
        QTest::qWait(20);
        QVERIFY(m_elsewhere->hasFocus());
    }

    void targetThatCannotTakeFocus_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("line");
        QTest::newRow("sales cell destroyed") << "Sell" << "destroyed" << "Cannot request focus on sales grid row 1";
        QTest::newRow("purchase cell hidden") << "Purchase" << "hidden" << "Cannot request focus on purchase grid row 1";
        QTest::newRow("edit inventory cell disabled")
            << "EditInventory" << "disabled" << "Cannot request focus on edit inventory row 1";
        QTest::newRow("return row without a cell")
            << "PurchaseReturn" << "none" << "Cannot request focus on purchase return grid row 1";
        QTest::newRow("transfer cell destroyed")
            << "InventoryTransfer" << "destroyed" << "Cannot request focus on inventory transfer grid row 1";
        // With the same missing function the transfer grid reports an index out of range, where
        // purchase return says it cannot request focus. A destroyed transfer cell still has its
        // function, which returns null, and so gets the "Cannot request" line.
        QTest::newRow("transfer row beyond the cells")
            << "InventoryTransfer" << "none" << "Focus index 1 out of range for inventory transfer grid";
    }
    void targetThatCannotTakeFocus()
    {
        QFETCH(QString, screen);
        QFETCH(QString, how);
        QFETCH(QString, line);
        // The keys must lead to row 1 on each screen tested, because that is the row whose target
        // is spoiled below.
        QList<GridRow> rows = rowsFor({"filled", screen == QLatin1String("EditInventory") ? "B1" : ""});
        // For edit inventory "filled" would pass as a real batch and select row 0; with the dummy
        // key there, "B1" in row 1 is the first real one.
        if (screen == QLatin1String("EditInventory"))
            rows[0].key = QStringLiteral("dummyBatch");
        QLineEdit *cell = m_cells.at(1);
        if (how == QLatin1String("destroyed"))
            delete cell;
        else if (how == QLatin1String("hidden"))
            cell->hide();
        else if (how == QLatin1String("disabled"))
            cell->setEnabled(false);
        else
            rows[1].focusTarget = nullptr;
        // Registered only now, since the reader copies the rows and would miss the changes made
        // above.
        serve(screen, rows);
        ScreenTrackingService::setCurrentScreen(screen);

        GlobalGridFocusService::focusOnGrid(m_window.get());
        QVERIFY(logContains(QStringLiteral("GLOBAL_GRID_FOCUS: ") + line));
        QVERIFY(!logContains(QStringLiteral("focus moved")));
        QTest::qWait(20);
        QVERIFY(m_elsewhere->hasFocus());
    }

    // The target is resolved for the chosen row only, when it is about to be focused.
    void targetResolvedOnDemandForTheChosenRow()
    {
        QList<GridRow> rows = rowsFor({"Dolo", "", ""});
        QStringList resolved;
        for (int i = 0; i < rows.size(); ++i) {
            // Copied before the member is overwritten; a wrapper calling the row's own focusTarget
            // would call itself without end.
            const auto inner = rows[i].focusTarget;
            rows[i].focusTarget = [&resolved, inner, i] {
                resolved << QString::number(i);
                return inner();
            };
        }
        serve(QStringLiteral("SmallSales"), rows);
        ScreenTrackingService::setCurrentScreen(QStringLiteral("SmallSales"));
        GlobalGridFocusService::focusOnGrid(m_window.get());
        // Rows 1 and 2 are both empty, yet the list holds a single "1": row 2 was never asked, and
        // row 1 was asked just once.
        QCOMPARE(resolved, QStringList{"1"});
        QVERIFY(QTest::qWaitFor([&] { return m_cells.at(1)->hasFocus(); }, 2000));
    }

    void readerErrors_data()
    {
        QTest::addColumn<QString>("screen");
        // True makes the reader itself throw; false lets it return a row whose focusTarget throws.
        // Purchase return, transfer and edit SKU word the two failures differently.
        QTest::addColumn<bool>("whileReading");
        QTest::addColumn<QString>("line");
        QTest::newRow("sales") << "Sell" << true << "Error focusing on sales grid: rows gone";
        QTest::newRow("return controller") << "PurchaseReturn" << true
                                           << "Error accessing purchase return controller: rows gone";
        QTest::newRow("return cell") << "PurchaseReturn" << false << "Error focusing on purchase return grid: rows gone";
        QTest::newRow("transfer provider") << "InventoryTransfer" << true
                                           << "Provider not available for inventory transfer: rows gone";
        QTest::newRow("transfer cell") << "InventoryTransfer" << false
                                       << "Error focusing on inventory transfer grid: rows gone";
        QTest::newRow("edit inventory provider") << "EditInventory" << true
                                                 << "Provider not available for edit inventory: rows gone";
        QTest::newRow("edit sku instance") << "EditSku" << true << "Error focusing on edit SKU grid: rows gone";
        QTest::newRow("edit sku field") << "EditSku" << false
                                        << "Could not focus on Edit SKU Product Name field: rows gone";
    }
    void readerErrors()
    {
        QFETCH(QString, screen);
        QFETCH(bool, whileReading);
        QFETCH(QString, line);
        if (whileReading) {
            // The return type is spelled out because a body that only throws would be deduced as
            // void.
            GlobalGridFocusService::registerRowReader(screen, [](QWidget *) -> std::optional<QList<GridRow>> {
                throw std::runtime_error("rows gone");
            });
        } else {
            // A single row is chosen whatever its key, so its throwing target is certain to be
            // called.
            serve(screen, {{QString(), []() -> QWidget * { throw std::runtime_error("rows gone"); }}});
        }
        ScreenTrackingService::setCurrentScreen(screen);
        // The exception has to be caught inside this call, or the log check below is not reached.
        GlobalGridFocusService::focusOnGrid(m_window.get());
        QVERIFY(logContains(QStringLiteral("GLOBAL_GRID_FOCUS: ") + line));
    }

    void editSkuFocusesTheProductName()
    {
        // No reader is registered yet, so the attempt is logged and then reported as not
        // available.
        ScreenTrackingService::setCurrentScreen(QStringLiteral("EditSku"));
        GlobalGridFocusService::focusOnGrid(m_window.get());
        QVERIFY(logContains(QStringLiteral("GLOBAL_GRID_FOCUS: Focusing on edit SKU grid")));
        QVERIFY(logContains(QStringLiteral("GLOBAL_GRID_FOCUS: Edit SKU focus - attempting to focus on Product Name field")));
        QVERIFY(logContains(
            QStringLiteral("GLOBAL_GRID_FOCUS: Edit SKU instance not available or focus node cannot request focus")));

        Logger::resetForTesting();
        // For this screen the one row stands for the Product Name field, and its key plays no part
        // in a search for an empty row.
        serve(QStringLiteral("EditSku"), rowsFor({QString()}));
        GlobalGridFocusService::focusOnGrid(m_window.get());
        QVERIFY(logContains(QStringLiteral("GLOBAL_GRID_FOCUS: Edit SKU focus - successfully focused on Product Name field")));
        QVERIFY(QTest::qWaitFor([&] { return m_cells.at(0)->hasFocus(); }, 2000));
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. The moc include after
// it is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestGlobalGridFocusService)
#include "test_global_grid_focus_service.moc"
