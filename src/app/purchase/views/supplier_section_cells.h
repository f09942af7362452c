#pragma once

#include <QList>
#include <QString>
#include <optional>

// The keyboard cells of the invoice's supplier section, and which of them a
// state of the section shows, in the order the keys walk them.
enum class PurchaseSupplierCol {
    supplierName, // supplier search field
    aux,          // "Aux" checkbox
    invoiceNo,
    invoiceDate,
    purchaseMode,
    ownFormat,    // format choice "Use"
    view,         // "View"
    uploadFile,   // "Upload Invoice"
    processFile,  // "Create Format"
};

// The rows Up and Down move between; the format choice lies in none.
enum class PurchaseSupplierRow { supplier, invoice, file, none };

struct PurchaseSupplierSectionShown {
    bool supplierChosen = false;
    QString formatSelected;
    bool hasAnyFormat = false; // the personal or the predefined format holds keys
};

namespace PurchaseSupplierCells {

// The columns shown, in key order, before dropping those that cannot take the focus now.
QList<PurchaseSupplierCol> shownColumns(const PurchaseSupplierSectionShown &shown);

PurchaseSupplierRow rowOf(PurchaseSupplierCol col);

// The column Up or Down aims at within the section: none where the move
// leaves the section (Down from the invoice or file row) or acts as a plain
// previous/next move (the format choice, Up from the supplier row).
std::optional<PurchaseSupplierCol> verticalTarget(PurchaseSupplierCol from, bool down);

} // namespace PurchaseSupplierCells
