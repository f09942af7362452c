#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// One row of a grid screen as the grid-focus key sees it.
struct GridRow {
    // The row's key field: item name, SKU ID, SKU name or batch number, as the screen keeps it.
    QString key;
    // The cell that takes the cursor, resolved only for the chosen row: a grid
    // that draws only visible rows scrolls the row into view and binds its
    // editor first. Unset: the row has no such cell; null: the cell is gone.
    std::function<QWidget *()> focusTarget;
};

// The rows a grid screen shows now; none when the screen has no live
// instance (or, for the sales screens, no tab). Registered by the subsystem
// that owns the screen, under its tracking identifier.
using GridRowReader = std::function<std::optional<QList<GridRow>>(QWidget *context)>;

// Puts the cursor into the first empty row of the grid screen opened last.
class GlobalGridFocusService {
public:
    GlobalGridFocusService() = delete;

    // The last registration for a screen wins.
    static void registerRowReader(const QString &screen, GridRowReader reader);
    static void unregisterRowReader(const QString &screen);

    // Context: the navigator's current page.
    static void focusOnGrid(QWidget *context);
};
