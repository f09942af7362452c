/*
 * Works out which cells of the supplier section exist for a given state and where Up and Down
 * lead. shownColumns builds its list from the state alone; verticalTarget sorts cells by rowOf and
 * never looks at that list. This holds together because its targets are all among the five cells
 * shown in every state.
 */
#include "purchase/views/supplier_section_cells.h"

namespace PurchaseSupplierCells {

QList<PurchaseSupplierCol> shownColumns(const PurchaseSupplierSectionShown &shown)
{
    using C = PurchaseSupplierCol;
    QList<C> cols{C::supplierName, C::aux, C::invoiceNo, C::invoiceDate, C::purchaseMode};
    if (!shown.supplierChosen)
        return cols;
    // Any choice containing the word counts: "Create Personal Format" adds processFile without
    // view, another "Create" choice adds both.
    const bool create = shown.formatSelected.contains(QLatin1String("Create"));
    cols << C::ownFormat;
    if (shown.formatSelected != QLatin1String("Create Personal Format"))
        cols << C::view;
    if (!create && shown.hasAnyFormat)
        cols << C::uploadFile;
    if (create)
        cols << C::processFile;
    return cols;
}

PurchaseSupplierRow rowOf(PurchaseSupplierCol col)
{
    using C = PurchaseSupplierCol;
    switch (col) {
    case C::supplierName:
    case C::aux:
        return PurchaseSupplierRow::supplier;
    case C::invoiceNo:
    case C::invoiceDate:
    case C::purchaseMode:
        return PurchaseSupplierRow::invoice;
    case C::view:
    case C::uploadFile:
    case C::processFile:
        return PurchaseSupplierRow::file;
    case C::ownFormat:
        break;
    }
    return PurchaseSupplierRow::none;
}

std::optional<PurchaseSupplierCol> verticalTarget(PurchaseSupplierCol from, bool down)
{
    using C = PurchaseSupplierCol;
    // aux pairs with purchaseMode and supplierName with invoiceNo, so Down then Up returns to the
    // starting cell.
    switch (rowOf(from)) {
    case PurchaseSupplierRow::supplier:
        if (down)
            return from == C::aux ? C::purchaseMode : C::invoiceNo;
        return std::nullopt;
    case PurchaseSupplierRow::invoice:
        if (down)
            return std::nullopt;
        return from == C::purchaseMode ? C::aux : C::supplierName;
    case PurchaseSupplierRow::file:
        if (down)
            return std::nullopt;
        return C::purchaseMode;
    case PurchaseSupplierRow::none:
        break;
    }
    return std::nullopt;
}

} // namespace PurchaseSupplierCells
