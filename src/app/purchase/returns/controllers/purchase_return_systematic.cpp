// The systematic return's Return: the popup's entries become grid rows.
#include "purchase/controllers/purchase_return_controller.h"

#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "purchase/returns/models/systematic_return_popup_model.h"
#include "purchase/returns/views/systematic_return_input_popup.h"

namespace {

// An empty date stays an empty cell and does not reach the formatter.
QString dateText(const QString &date, const QString &format)
{
    return date.isEmpty() ? QString() : UniversalDateFormatter::format(date, format);
}

// The product's cells come from the replaced row and the purchase's cells, aux included, from the
// option. The option is taken by value because the split into paid and free is worked out on it,
// and the caller's list is const.
PurchaseReturnGridRowModel rowFrom(const PurchaseReturnGridRowModel &templateRow, InventoryReturnOptionRow option)
{
    PurchaseReturnGridRowModel row(templateRow.skuID);
    row.packagingType = templateRow.packagingType;
    row.hiddenGst = templateRow.hiddenGst;
    row.skuNameInput = templateRow.skuNameInput;
    row.packInput = templateRow.packInput;
    row.gstInput = templateRow.gstInput;
    row.hsnInput = templateRow.hsnInput;
    // Must run before the two quantities are read below, as it is what fills them from the typed
    // entry.
    option.updateFreePaidQuantity();
    row.batchInput = option.batchNo;
    row.mrpInput = NumberText::shortestWithFraction(option.mrp);
    row.pDiscInput = NumberText::shortestWithFraction(option.purchaseDiscountPercent);
    row.invoiceNoInput = option.invoiceNo;
    row.freeQuantityInput = NumberText::shortestWithFraction(option.freeReturnQuantity);
    row.quantityInput = NumberText::shortestWithFraction(option.paidReturnQuantity);
    row.pDateInput = dateText(option.purchaseDate, QStringLiteral("dd-MMM-yy"));
    row.expDateInput = dateText(option.expDate, QStringLiteral("MM/yy"));
    row.pRateInput = NumberText::shortestWithFraction(option.pRate);
    row.aux = option.aux;
    return row;
}

} // namespace

bool PurchaseReturnController::onSubmitSystematicReturnPopup(QList<InventoryReturnOptionRow> optionRows,
                                                             int gridRowIndex, SystematicReturnInputPopup *popup)
{
    // An open popup judges its own entries; without one the static rule is applied to the rows
    // passed in.
    const bool valid = popup ? popup->validateForm() : SystematicReturnPopupModel::isValid(optionRows);
    if (!valid)
        return false;
    if (gridRowIndex < 0 || gridRowIndex >= m_model.rows.size()) {
        // The row went while the popup was open: nothing to replace.
        if (popup)
            popup->reject();
        return false;
    }
    m_isProcessing = true;
    notifyListeners();
    // The replaced row is taken out first, so its place is where the new rows start. Replacing row
    // 2 with entries 5, 0 and 3 gives new rows at 2 and 3, and the old row 3 moves to 4.
    const PurchaseReturnGridRowModel templateRow = m_model.rows.takeAt(gridRowIndex);
    int p = gridRowIndex;
    for (const InventoryReturnOptionRow &option : std::as_const(optionRows)) {
        const std::optional<qint64> entered = option.enteredQuantity();
        // An entry of 0 or less, or one that gives no whole number, adds no row and leaves p where
        // it is.
        if (!entered || *entered <= 0)
            continue;
        m_model.rows.insert(p, rowFrom(templateRow, option));
        // Works by index, so the row must already be in the list.
        calculateAmount(p);
        calculateTotal();
        Logger::writeLog(QStringLiteral("PURCHASE   | ") + QStringLiteral(" Added following to purchase return grid: ")
                         + m_model.rows[p].toJson().text());
        ++p;
    }
    // All entries 0 or less: the row is gone, so the totals follow too.
    calculateTotal();
    // Cleared before the listeners are told, so that they see the finished state.
    m_isProcessing = false;
    notifyListeners();
    addEmptyRow();
    // Closed last: the opener resumes inside done() and must find the rows in place.
    if (popup)
        popup->done(QDialog::Accepted);
    return true;
}
