#pragma once

#include "sales/model/bill_figures.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <memory>

class QWidget;
class SalesBillGridData;
class SalesTabModel;
struct SalesGridData;
struct SalesMultipleBatchGridData;

// The four bills of a tab (sale, auxiliary sale, return, auxiliary return)
// filled for printing or sharing. The first part turns rows and totals into
// the bill models without I/O; the second fetches what the bills need from
// the server (invoice numbers, the point of sale of a past bill) and opens
// the preview. Stateless: everything lives in the tab.
class BillPrintFiller {
public:
    // --- Rows and totals into the bill models, without I/O ---
    static void clearGridBillModels(SalesTabModel &tab);
    // A printed row of a main or return bill, and of an auxiliary bill.
    static SalesBillGridData setGridDataToModel(const SalesMultipleBatchGridData &batchRow, const SalesGridData &row,
                                                bool isReturn = false);
    static SalesBillGridData setAuxGridDataToModel(const SalesMultipleBatchGridData &batchRow,
                                                   const SalesGridData &row, bool isReturn = false);
    // The party record from the tab's fields and the four bills' rows from
    // its item rows (the bills' rows cleared first): every batch row of a row
    // with an SKU that is not dropped, into the bill of its kind.
    static void fillPartyAndRows(SalesTabModel &tab, const QString &posName);
    // The totals records; each sets the bill's has-bill flag. The sale's
    // takes the GST sums of its rows.
    static void fillSaleTotals(SalesTabModel &tab, const GstByRate &sums);
    static void fillAuxTotals(SalesTabModel &tab);
    static void fillReturnTotals(SalesTabModel &tab);
    static void fillReturnAuxTotals(SalesTabModel &tab);
    // The auxiliary sale's figures of its record (net in whole rupees).
    static void setAuxBillFigures(SalesTabModel &tab);
    // Where the two running numbers start: a number the kind's bills already
    // carry, else the tab's stored number when it holds a stored bill of that
    // kind; "" when one must be fetched.
    struct StartingNumbers {
        QString sale;
        QString ret;
    };
    static StartingNumbers startingNumbers(const SalesTabModel &tab);

    // --- Numbers from the server and the preview ---
    // The print action: fills the tab's four bills, then opens the one there
    // is, or the bill choice for two or more.
    static QCoro::Task<void> onPressPrint(std::shared_ptr<SalesTabModel> tab, QWidget *context, bool isPastSales,
                                          double width, double height);
    // Fills the tab's four bill models from its rows and totals; false when
    // the tab closed or started a new bill before the filling ended.
    static QCoro::Task<bool> setDataInBillModel(std::shared_ptr<SalesTabModel> tab, QWidget *context,
                                                bool isPastSales);
    // Totals records, invoice numbers and the has-bill flags; false as above.
    static QCoro::Task<bool> preparePaymentBillData(std::shared_ptr<SalesTabModel> tab, QWidget *context);
    // GST taken out of the amounts of the rows printed on the GST invoice:
    // rate -> sum, every rate above 0, ascending. Yields on long bills.
    static QCoro::Task<QMap<double, double>> calculateGSTForBill(std::shared_ptr<SalesTabModel> tab);
    // A new invoice number of the kind, "" when the kind's bills have theirs.
    static QCoro::Task<QString> getSalesInvoiceNumber(std::shared_ptr<SalesTabModel> tab, QWidget *context,
                                                      bool isReturn = false);
    // Open the preview page of one bill of the tab.
    static void openSalesBill(QWidget *context, const SalesTabModel &tab);
    static void openSalesAuxBill(QWidget *context, const SalesTabModel &tab);
    static void openReturnBill(QWidget *context, const SalesTabModel &tab);
    static void openReturnAuxBill(QWidget *context, const SalesTabModel &tab);
    // The name of the preview page in the screen factory.
    static const QString kPrintPreviewScreen;
};
