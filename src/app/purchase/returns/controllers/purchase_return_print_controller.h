#pragma once

#include "core/calculations/gst_summary.h"
#include "core/change_notifier.h"
#include "printing/models/purchase_return_print_model.h"

#include <QString>
#include <memory>

class QWidget;
struct PurchaseReturnModel;
struct PurchaseReturnGridRowModel;

// Copies the return on the screen into the printable return bill and opens
// the bill preview on it. The bill keeps its contents until the next preview.
class PurchaseReturnPrintController : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString kBillType = QStringLiteral("PURCHASE RETURN INVOICE");
    static inline const QString kPreviewScreen = QStringLiteral("CommonStructurePrint");

    explicit PurchaseReturnPrintController(QObject *parent = nullptr);

    const PurchaseReturnPrintModel &printModel() const { return *m_printModel; }
    std::shared_ptr<const PurchaseReturnPrintModel> sharedPrintModel() const { return m_printModel; }

    // Fills the bill from the form, printable rows only, and notifies.
    void setDataInBillModel(const PurchaseReturnModel &model);
    // The GST inside the amounts of the printable rows, by rate; every rate
    // that reads as a number above 0 counts ("5", "5.0" and "5%" alike).
    static GstByRate calculateGSTForBill(const PurchaseReturnModel &model);
    static PurchaseGridData setGridDataToModel(const PurchaseReturnGridRowModel &row);
    // The expiry as printed, "MMM-yy".
    static QString convertDate(const QString &text);
    // Both the item name and the SKU are there, blanks aside.
    static bool isPrintable(const PurchaseReturnGridRowModel &row);

    // Pushes the preview page of the bill; false when there is no page stack
    // or the page could not be made.
    bool openPreview() const;

private:
    // Shared with the preview page, which may outlive a refill.
    std::shared_ptr<PurchaseReturnPrintModel> m_printModel;
};
