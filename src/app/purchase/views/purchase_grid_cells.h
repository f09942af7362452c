#pragma once

#include "widgets/table/grid_navigation_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class FocusHandle;
struct PurchaseInvoiceRowData;

// The purchase grid's navigable cells of a row, in traversal order.
enum class PurchaseGridCol {
    itemName,
    hsn,
    batch,
    expiry,
    qty,
    free,
    mrp,
    pRate,
    pDisc1,
    pDisc2,
    gst,
    regLD,
    regBD,
    preLD,
    preBD,
};

// One cell the keyboard visits: a row of the invoice and a column.
struct PurchaseGridCellRef {
    int row = 0;
    PurchaseGridCol col = PurchaseGridCol::itemName;

    bool operator==(const PurchaseGridCellRef &other) const { return row == other.row && col == other.col; }
};

using PurchaseGridNavigation = GridNavigationModel<PurchaseGridCellRef>;

// The invoice's switches that decide which cells take input.
struct PurchaseGridSwitches {
    bool viewMode = false;
    bool purchaseEdit = false;
    bool aux = false;
    bool showDiscounts = false;
};

// A row whose item cannot be chosen: view mode, or a loaded row of a saved purchase under edit.
bool isLockedForItemChoice(const PurchaseInvoiceRowData &row, const PurchaseGridSwitches &switches);
// Whether the cell may take the focus by the invoice's rules.
bool purchaseCellAllowsFocus(const PurchaseInvoiceRowData &row, PurchaseGridCol col,
                             const PurchaseGridSwitches &switches);
// Every row's cells in traversal order, focusable or not; a row that does not sell
// loose has no loose discount cells. Rows firstRow to lastRow only (-1: to the end).
std::vector<PurchaseGridCellRef> buildPurchaseCellRefs(const QList<PurchaseInvoiceRowData> &rows,
                                                       int firstRow = 0, int lastRow = -1);

FocusHandle &focusHandleOf(PurchaseInvoiceRowData &row, PurchaseGridCol col);
QString &textOf(PurchaseInvoiceRowData &row, PurchaseGridCol col);
const QString &textOf(const PurchaseInvoiceRowData &row, PurchaseGridCol col);

// The cells' own checks as the grid shows them under a cell; nothing when the
// text passes. index counts from 0, the messages name the row from 1.
namespace PurchaseCellChecks {
std::optional<QString> hsn(const PurchaseInvoiceRowData &row, int index, bool aux);
std::optional<QString> expiry(const QString &text, int index);
std::optional<QString> quantity(const PurchaseInvoiceRowData &row, int index);
std::optional<QString> mrp(const PurchaseInvoiceRowData &row, int index);
std::optional<QString> purchaseRate(const PurchaseInvoiceRowData &row, int index);
std::optional<QString> gst(const PurchaseInvoiceRowData &row, int index);
// The check of a column; columns without one pass.
std::optional<QString> check(const PurchaseInvoiceRowData &row, PurchaseGridCol col, int index, bool aux);

// The word an edit of the column removes messages by ("HSN", "Expiry", ...); empty
// for a column whose edit removes none.
QString staleKeyword(PurchaseGridCol col);
// Removes the messages that contain the keyword (in this letter case) and name the
// row, its number as a whole number. True when any was removed.
bool clearStaleMessages(QStringList &errors, const QString &keyword, int index);
// The item cell's edit: every message naming "Row (N)".
bool clearItemRowMessages(QStringList &errors, int index);
} // namespace PurchaseCellChecks
