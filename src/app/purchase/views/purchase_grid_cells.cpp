/*
 * Holds the rules for the cells of the purchase grid: where a cell's text and focus handle live in
 * the row, which cells may take the focus and which entries draw an error message. focusHandleOf
 * and textOf turn a column into a member of the row, so callers can treat cells alike. A check
 * returns nothing when the cell passes and otherwise a message naming the row, counted from 1. The
 * clearing functions find old messages by that row number and by wording, so the message texts and
 * the matching have to be changed together.
 */
#include "purchase/views/purchase_grid_cells.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"
#include "purchase/models/purchase_invoice_row_data.h"

#include <QDate>
#include <algorithm>

using C = PurchaseGridCol;

// View mode locks every row. While a purchase is being edited, a row marked isNewRowAdded stays
// open and the others are locked.
bool isLockedForItemChoice(const PurchaseInvoiceRowData &row, const PurchaseGridSwitches &switches)
{
    return switches.viewMode || (switches.purchaseEdit && !row.isNewRowAdded);
}

// View mode overrides everything else. After that the item, GST and discount columns have
// conditions of their own, and a column without one is open.
bool purchaseCellAllowsFocus(const PurchaseInvoiceRowData &row, PurchaseGridCol col,
                             const PurchaseGridSwitches &switches)
{
    if (switches.viewMode)
        return false;
    switch (col) {
    case C::itemName:
        return !isLockedForItemChoice(row, switches);
    case C::gst:
        return !switches.aux;
    // The two LD columns need a row sold loose in addition to the discount switch; the BD columns
    // below need the switch alone.
    case C::regLD:
    case C::preLD:
        return switches.showDiscounts && row.sellLoose;
    case C::regBD:
    case C::preBD:
        return switches.showDiscounts;
    default:
        return true;
    }
}

// Lists the cells row by row, in enum order within a row, so the loop relies on itemName being the
// first column and preBD the last. A negative lastRow means up to the end, and bounds outside the
// list are cut: with 3 rows, -2 to 9 gives rows 0 to 2. View mode and the other switches play no
// part here; purchaseCellAllowsFocus applies them.
std::vector<PurchaseGridCellRef> buildPurchaseCellRefs(const QList<PurchaseInvoiceRowData> &rows, int firstRow,
                                                       int lastRow)
{
    std::vector<PurchaseGridCellRef> cells;
    const int first = std::max(0, firstRow);
    const int last = lastRow < 0 ? int(rows.size()) - 1 : std::min(lastRow, int(rows.size()) - 1);
    // Also covers an empty list, where last is -1.
    if (last < first)
        return cells;
    // An upper bound: a loose row has 15 cells, any other row 13, as its two LD columns are
    // skipped.
    cells.reserve(size_t(last - first + 1) * 15);
    for (int r = first; r <= last; ++r) {
        const bool loose = rows.at(r).sellLoose;
        for (int c = int(C::itemName); c <= int(C::preBD); ++c) {
            const auto col = C(c);
            if (!loose && (col == C::regLD || col == C::preLD))
                continue;
            cells.push_back({r, col});
        }
    }
    return cells;
}

// Returns a reference into the row itself, so it must not outlive the row or be kept while the row
// may be moved.
FocusHandle &focusHandleOf(PurchaseInvoiceRowData &row, PurchaseGridCol col)
{
    switch (col) {
    case C::itemName:
        return row.itemSearchTextFocus;
    case C::hsn:
        return row.hsnFocus;
    case C::batch:
        return row.batchFocus;
    case C::expiry:
        return row.expiryFocus;
    case C::qty:
        return row.quantityFocus;
    case C::free:
        return row.freeFocus;
    case C::mrp:
        return row.mrpFocus;
    case C::pRate:
        return row.pRateFocus;
    case C::pDisc1:
        return row.disc1Focus;
    case C::pDisc2:
        return row.disc2Focus;
    case C::gst:
        return row.gstFocus;
    case C::regLD:
        return row.regLooseDiscountFocus;
    case C::regBD:
        return row.regBulkDiscountFocus;
    case C::preLD:
        return row.preLooseDiscountFocus;
    case C::preBD:
        return row.preBulkDiscountFocus;
    }
    // Reached only by a value outside the columns listed above. The switch has no default label,
    // which lets the compiler warn when a new column is not handled.
    return row.itemSearchTextFocus;
}

// The reference can be written through, so this serves both reading and changing a cell. A new
// column needs a case here and in focusHandleOf.
QString &textOf(PurchaseInvoiceRowData &row, PurchaseGridCol col)
{
    switch (col) {
    case C::itemName:
        return row.itemSearchText;
    case C::hsn:
        return row.hsn;
    case C::batch:
        return row.batch;
    case C::expiry:
        return row.expiry;
    case C::qty:
        return row.quantity;
    case C::free:
        return row.free;
    case C::mrp:
        return row.mrp;
    case C::pRate:
        return row.pRate;
    case C::pDisc1:
        return row.disc1;
    case C::pDisc2:
        return row.disc2;
    case C::gst:
        return row.gst;
    case C::regLD:
        return row.regLooseDiscount;
    case C::regBD:
        return row.regBulkDiscount;
    case C::preLD:
        return row.preLooseDiscount;
    case C::preBD:
        return row.preBulkDiscount;
    }
    return row.itemSearchText;
}

const QString &textOf(const PurchaseInvoiceRowData &row, PurchaseGridCol col)
{
    // The cast selects the other overload, which picks a member and writes nothing; the result is
    // const again for the caller.
    return textOf(const_cast<PurchaseInvoiceRowData &>(row), col);
}

namespace PurchaseCellChecks {

namespace {

// Rows are indexed from 0 in the code and counted from 1 in the messages: index 4 becomes "5".
QString n(int index)
{
    return QString::number(index + 1);
}

// Compares with 0 to 9 directly because QChar::isDigit would also accept the digits of other
// scripts. An empty text does not count as digits.
bool allDigits(const QString &text)
{
    return !text.isEmpty()
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Whether the message names the row: "(N)" or "Row N:", N whole. A bare number
// elsewhere in a message ("0, 5, 18 or 40") names no row.
bool namesRow(const QString &message, int index)
{
    const QString number = n(index);
    return message.contains(QLatin1Char('(') + number + QLatin1Char(')'))
           || message.contains(QStringLiteral("Row ") + number + QLatin1Char(':'));
}

} // namespace

// A blank HSN is an error only when the row has an item and aux is off, but one that was entered
// is checked in either case. "3004" passes, "30049" fails on its five digits.
std::optional<QString> hsn(const PurchaseInvoiceRowData &row, int index, bool aux)
{
    const QString text = row.hsn.trimmed();
    if (text.isEmpty()) {
        if (!row.skuID.isEmpty() && !aux)
            return QStringLiteral("Please enter HSN for row (") + n(index) + QStringLiteral(").");
        return std::nullopt;
    }
    if (!allDigits(text))
        return QStringLiteral("HSN must contain only digits for row (") + n(index) + QStringLiteral(").");
    if (text.size() != 4 && text.size() != 6 && text.size() != 8)
        return QStringLiteral("HSN must be 4, 6, or 8 digits for row (") + n(index) + QStringLiteral(").");
    return std::nullopt;
}

std::optional<QString> expiry(const QString &text, int index)
{
    if (text.isEmpty())
        return std::nullopt;
    UniversalDateFormatOptions options;
    options.customDay = 1; // "MM/yy" counts from the first of its month
    options.sourceLocation = QStringLiteral("purchase expiry validation");
    const QString iso = UniversalDateFormatter::format(text, QStringLiteral("yyyy-MM-dd"), options);
    // A text the formatter cannot turn into this form ends as an invalid QDate and gets the first
    // message, so the comparison with today sees real dates only.
    const QDate date = QDate::fromString(iso, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return QStringLiteral("Enter a valid Expiry Date (") + n(index) + QStringLiteral(").");
    if (date < CalculationClock::today())
        return QStringLiteral("Expiry Date should be in future for row (") + n(index) + QStringLiteral(").");
    return std::nullopt;
}

// A row without a skuID has no item yet, so its blank cells draw no message. The test asks whether
// the cell is blank, not what it holds; mrp and purchaseRate follow the same pattern.
std::optional<QString> quantity(const PurchaseInvoiceRowData &row, int index)
{
    if (row.skuID.isEmpty() || !row.quantity.trimmed().isEmpty())
        return std::nullopt;
    return QStringLiteral("Please enter valid quantity (") + n(index) + QStringLiteral(").");
}

std::optional<QString> mrp(const PurchaseInvoiceRowData &row, int index)
{
    if (row.skuID.isEmpty() || !row.mrp.trimmed().isEmpty())
        return std::nullopt;
    return QStringLiteral("Please enter valid mrp(") + n(index) + QStringLiteral(").");
}

std::optional<QString> purchaseRate(const PurchaseInvoiceRowData &row, int index)
{
    if (row.skuID.isEmpty() || !row.pRate.trimmed().isEmpty())
        return std::nullopt;
    return QStringLiteral("Please enter valid purchase rate(") + n(index) + QStringLiteral(").");
}

std::optional<QString> gst(const PurchaseInvoiceRowData &row, int index)
{
    if (row.skuID.isEmpty() || row.gst.isEmpty())
        return std::nullopt;
    const std::optional<double> rate = NumberText::toDouble(row.gst);
    // Compared as numbers and not as texts; whole numbers this small are exact in a double, so ==
    // is enough. "12" parses but is none of the four rates.
    if (rate && (*rate == 0 || *rate == 5 || *rate == 18 || *rate == 40))
        return std::nullopt;
    return QStringLiteral("Row ") + n(index) + QStringLiteral(": Valid GST rates are 0, 5, 18 or 40");
}

// The single entry for checking a cell by its column. Columns without a rule, such as batch or
// free, give no message, and aux switches the GST check off.
std::optional<QString> check(const PurchaseInvoiceRowData &row, PurchaseGridCol col, int index, bool aux)
{
    switch (col) {
    case C::hsn:
        return hsn(row, index, aux);
    case C::expiry:
        return expiry(row.expiry, index);
    case C::qty:
        return quantity(row, index);
    case C::mrp:
        return mrp(row, index);
    case C::pRate:
        return purchaseRate(row, index);
    case C::gst:
        return aux ? std::nullopt : gst(row, index);
    default:
        return std::nullopt;
    }
}

// Each keyword has to occur, in this very case, in every message its column's check can return:
// "HSN" is in all three HSN messages, "mrp" is in lower case. An empty result means the column has
// no messages to clear.
QString staleKeyword(PurchaseGridCol col)
{
    switch (col) {
    case C::hsn:
        return QStringLiteral("HSN");
    case C::expiry:
        return QStringLiteral("Expiry");
    case C::qty:
        return QStringLiteral("quantity");
    case C::mrp:
        return QStringLiteral("mrp");
    case C::pRate:
        return QStringLiteral("purchase rate");
    case C::gst:
        return QStringLiteral("GST");
    default:
        return {};
    }
}

bool clearStaleMessages(QStringList &errors, const QString &keyword, int index)
{
    // Every text contains the empty string, so without this test all messages naming the row would
    // be removed.
    if (keyword.isEmpty())
        return false;
    // Keyword and row must both match, so fixing the GST of row 5 leaves that row's HSN message
    // and the GST messages of other rows in the list. The result says whether anything was
    // removed.
    return errors.removeIf([&](const QString &message) {
               return message.contains(keyword, Qt::CaseSensitive) && namesRow(message, index);
           })
           > 0;
}

bool clearItemRowMessages(QStringList &errors, int index)
{
    // Matches "Row (5)" with a capital R. The checks above write "row (5)" or "Row 5:", so their
    // messages are left alone.
    const QString named = QStringLiteral("Row (") + n(index) + QLatin1Char(')');
    return errors.removeIf([&](const QString &message) { return message.contains(named); }) > 0;
}

} // namespace PurchaseCellChecks
