/*
 * Moves the keyboard focus to a row of the current screen's grid, preferring the first empty one,
 * without knowing the screens' own classes. Screens register a row reader under their identifier;
 * focusOnGrid asks the tracking service for the current screen, picks that screen's rule and log
 * texts, reads the rows and asks the chosen row for its widget. EditSku takes a separate path,
 * because there the first row simply stands for one field. The caller gets no result: outcomes and
 * standard exceptions end up as log lines.
 */
#include "shortcuts/services/global_grid_focus_service.h"

#include "core/logging/logger.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "widgets/focus_helper.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <exception>

namespace {
const QString kPrefix = QStringLiteral("GLOBAL_GRID_FOCUS: ");

void log(const QString &line)
{
    Logger::writeLog(kPrefix + line, true);
}

// Decides which key marks a row as empty. A key of two spaces is empty under Trimmed but not under
// Exact; NotDummyBatch ignores blanks and accepts any key other than "dummyBatch".
enum class EmptyRule { Trimmed, Exact, NotDummyBatch };

// What one grid screen reads and the lines it writes.
struct GridScreen {
    QString gridName;
    EmptyRule rule;
    QString noInstance; // empty: the rows live in application state, an absent reader means no rows
    QString noRows;
    QString moved;
    QString cannot;
    QString focusError;
    QString readError; // empty: a failed read is a focusing error
    // When set, a chosen row with no focusTarget function gets the out-of-range line instead of
    // the cannot line. That line names the inventory transfer grid in its text, so it does not fit
    // another screen as it stands.
    bool missingTargetIsOutOfRange = false;
};

// Keyed by the tracking service's screen identifiers. The table is built on first use and stays
// constant, so references to its entries remain valid while focusing runs. EditSku has no entry,
// since focusOnGrid branches off before the lookup.
const QHash<QString, GridScreen> &gridScreens()
{
    static const QHash<QString, GridScreen> screens{
        {QStringLiteral("Sell"),
         {QStringLiteral("main sales"), EmptyRule::Trimmed, QStringLiteral("No sales tabs available"),
          QStringLiteral("Sales tab has no items"), QStringLiteral("Sales grid focus moved to row "),
          QStringLiteral("Cannot request focus on sales grid row "), QStringLiteral("Error focusing on sales grid: "), QString(), false}},
        {QStringLiteral("SmallSales"),
         {QStringLiteral("small sales"), EmptyRule::Trimmed, QStringLiteral("No sales tabs available"),
          QStringLiteral("Small sales tab has no items"), QStringLiteral("Small sales grid focus moved to row "),
          QStringLiteral("Cannot request focus on small sales grid row "),
          QStringLiteral("Error focusing on small sales grid: "), QString(), false}},
        {QStringLiteral("Purchase"),
         {QStringLiteral("purchase"), EmptyRule::Exact, QString(), QStringLiteral("Purchase grid has no items"),
          QStringLiteral("Purchase grid focus moved to row "),
          QStringLiteral("Cannot request focus on purchase grid row "),
          QStringLiteral("Error focusing on purchase grid: "), QString(), false}},
        {QStringLiteral("PurchaseReturn"),
         {QStringLiteral("purchase return"), EmptyRule::Trimmed, QStringLiteral("Purchase return instance not available"),
          QStringLiteral("Purchase return grid has no items"), QStringLiteral("Purchase return grid focus moved to row "),
          QStringLiteral("Cannot request focus on purchase return grid row "),
          QStringLiteral("Error focusing on purchase return grid: "),
          QStringLiteral("Error accessing purchase return controller: "), false}},
        {QStringLiteral("InventoryTransfer"),
         {QStringLiteral("inventory transfer"), EmptyRule::Trimmed, QString(),
          QStringLiteral("Inventory transfer grid has no items"),
          QStringLiteral("Inventory transfer grid focus moved to row "),
          QStringLiteral("Cannot request focus on inventory transfer grid row "),
          QStringLiteral("Error focusing on inventory transfer grid: "),
          QStringLiteral("Provider not available for inventory transfer: "), true}},
        {QStringLiteral("AddInventory"),
         {QStringLiteral("add inventory"), EmptyRule::Trimmed, QString(), QStringLiteral("Add inventory grid has no items"),
          QStringLiteral("Add inventory grid focus moved to row "),
          QStringLiteral("Cannot request focus on add inventory grid row "),
          QStringLiteral("Error focusing on add inventory grid: "), QString(), false}},
        {QStringLiteral("EditInventory"),
         {QStringLiteral("edit inventory"), EmptyRule::NotDummyBatch, QStringLiteral("Edit inventory instance not available"),
          QStringLiteral("Edit inventory grid has no rows"), QStringLiteral("Edit inventory grid focus moved to row "),
          QStringLiteral("Cannot request focus on edit inventory row "),
          QStringLiteral("Error focusing on edit inventory grid: "),
          QStringLiteral("Provider not available for edit inventory: "), false}},
    };
    return screens;
}

// A local static is built on the first call, so a registration during start-up finds the table
// ready whatever the order in which source files are initialised.
QHash<QString, GridRowReader> &readers()
{
    static QHash<QString, GridRowReader> r;
    return r;
}

std::optional<QList<GridRow>> readRows(const QString &screen, QWidget *context)
{
    // A copy, not a reference into the table: a reader that registers or unregisters screens while
    // it runs cannot destroy the function being executed.
    const GridRowReader reader = readers().value(screen);
    // An unknown screen yields an empty function. The caller cannot tell this from a reader that
    // reports no live instance; both arrive as nullopt.
    if (!reader)
        return std::nullopt;
    return reader(context);
}

bool isEmptyKey(const QString &key, EmptyRule rule)
{
    switch (rule) {
    case EmptyRule::Trimmed:
        return key.trimmed().isEmpty();
    case EmptyRule::Exact:
        return key.isEmpty();
    case EmptyRule::NotDummyBatch:
        return key != QLatin1String("dummyBatch");
    }
    return false;
}

// Gives null both for a row without a cell function and for a cell that is gone, so requestFocus
// can refuse the two alike. Call it for the chosen row only, as resolving may scroll the grid.
QWidget *resolveTarget(const GridRow &row)
{
    return row.focusTarget ? row.focusTarget() : nullptr;
}

// Focus goes to a widget that still lives and can take it; false otherwise.
bool requestFocus(QWidget *target)
{
    // Follows the widget from here on: if it is deleted during the check below, the guard reads as
    // null instead of dangling.
    const QPointer<QWidget> guard(target);
    if (!guard || !FocusHelper::canTakeFocus(guard))
        return false;
    FocusHelper::requestFocusSafely(guard);
    return true;
}

// Reading and focusing sit in separate try blocks so that a failed read can be logged with its own
// text where the screen has one.
void focusRows(const QString &screen, const GridScreen &grid, QWidget *context)
{
    std::optional<QList<GridRow>> rows;
    try {
        rows = readRows(screen, context);
    } catch (const std::exception &error) {
        // Sell, for example, has no readError, so a failed read appears as "Error focusing on
        // sales grid: " plus the reason; PurchaseReturn reports its controller instead.
        log((grid.readError.isEmpty() ? grid.focusError : grid.readError) + QString::fromUtf8(error.what()));
        return;
    }
    try {
        if (!rows) {
            // No list at all differs from an empty list only for screens with a noInstance text.
            // Purchase has none and logs "Purchase grid has no items" in both cases.
            log(grid.noInstance.isEmpty() ? grid.noRows : grid.noInstance);
            return;
        }
        if (rows->isEmpty()) {
            log(grid.noRows);
            return;
        }
        // Row 0 is the fallback when no row is empty, which is valid because an empty list has
        // already returned. Under Trimmed, the keys "Tea", " ", "" give index 1, while "Tea",
        // "Milk" give 0.
        qsizetype index = 0;
        for (qsizetype i = 0; i < rows->size(); ++i) {
            if (isEmptyKey(rows->at(i).key, grid.rule)) {
                index = i;
                break;
            }
        }
        const QString n = QString::number(index);
        // Has to be tested before the target is resolved: afterwards an unset function and a
        // vanished cell would both be null.
        if (!rows->at(index).focusTarget && grid.missingTargetIsOutOfRange) {
            log(QStringLiteral("Focus index ") + n + QStringLiteral(" out of range for inventory transfer grid"));
            return;
        }
        if (requestFocus(resolveTarget(rows->at(index))))
            log(grid.moved + n);
        else
            log(grid.cannot + n);
    } catch (const std::exception &error) {
        log(grid.focusError + QString::fromUtf8(error.what()));
    }
}

// Does not look at row keys: the reader's first row is expected to carry the Product Name field as
// its focus target.
void focusEditSku(QWidget *context)
{
    std::optional<QList<GridRow>> rows;
    try {
        rows = readRows(QStringLiteral("EditSku"), context);
    } catch (const std::exception &error) {
        log(QStringLiteral("Error focusing on edit SKU grid: ") + QString::fromUtf8(error.what()));
        return;
    }
    try {
        log(QStringLiteral("Edit SKU focus - attempting to focus on Product Name field"));
        // No reader, no live instance, no rows and a missing widget all become null here and share
        // one log line below.
        QWidget *field = rows && !rows->isEmpty() ? resolveTarget(rows->first()) : nullptr;
        if (requestFocus(field))
            log(QStringLiteral("Edit SKU focus - successfully focused on Product Name field"));
        else
            log(QStringLiteral("Edit SKU instance not available or focus node cannot request focus"));
    } catch (const std::exception &error) {
        log(QStringLiteral("Could not focus on Edit SKU Product Name field: ") + QString::fromUtf8(error.what()));
    }
}
} // namespace

// The table holds the reader until it is replaced or removed, so whatever the reader captures must
// stay usable that long.
void GlobalGridFocusService::registerRowReader(const QString &screen, GridRowReader reader)
{
    readers().insert(screen, std::move(reader));
}

void GlobalGridFocusService::unregisterRowReader(const QString &screen)
{
    readers().remove(screen);
}

void GlobalGridFocusService::focusOnGrid(QWidget *context)
{
    try {
        const std::optional<QString> current = ScreenTrackingService::currentScreen();
        const QString shown = QStringLiteral("\"") + current.value_or(QStringLiteral("null")) + QStringLiteral("\"");
        log(QStringLiteral("Attempting to focus grid for screen: ") + shown);
        // Also protects the dereferences of current below, which need a screen to be set whenever
        // this check passes.
        if (!ScreenTrackingService::hasGridFunctionality()) {
            log(QStringLiteral("Screen ") + shown + QStringLiteral(" does not support grid focus"));
            return;
        }
        if (*current == QLatin1String("EditSku")) {
            log(QStringLiteral("Focusing on edit SKU grid"));
            focusEditSku(context);
            return;
        }
        // The found iterator is used without an end check. Each screen that hasGridFunctionality
        // accepts, apart from EditSku, therefore needs an entry in gridScreens; add to both
        // together.
        const GridScreen &grid = gridScreens().find(*current).value();
        log(QStringLiteral("Focusing on ") + grid.gridName + QStringLiteral(" grid"));
        focusRows(*current, grid, context);
    } catch (const std::exception &error) {
        // Catches what the tracking service or the lookup throws; the two focus functions already
        // log standard exceptions from their own reads and focus requests.
        log(QStringLiteral("Error focusing on grid: ") + QString::fromUtf8(error.what()));
    }
}
