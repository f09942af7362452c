#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

class QWidget;
class SalesTabBase;
class SalesTabModel;
class SalesBillGridData;
struct SalesGridData;
struct SalesMultipleBatchGridData;

// Controller of the main sales screen.
class MainSalesControllers : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    // Sends a bill's WhatsApp message to the phone number while the calling
    // screen exists and the network is up: the given message, or, when it is
    // empty, the default invoice message chosen from the premium flag, voucher
    // amount, online discount and premium savings. No payment link goes with it.
    QCoro::Task<void> sendWhatsappMessageController(QWidget *context, bool isCustomerPremium, QString voucherAmount,
                                                    QString phoneNumber, bool isOnlineDiscountSelected,
                                                    double premiumSavings, QString message = QString());

    // The message template for the bill's savings s and voucher v (whole rupees).
    QString getInvoiceSubmitMessage(qint64 premiumSavings, qint64 voucherAmount, bool isCustomerPremium,
                                    bool isOnlineDiscountSelected) const;
    // Fetches the message templates ("whatsapp_order_message") unless they are loaded.
    QCoro::Task<void> getWhatsappMessage(QWidget *context);

    // The templates, empty until fetched.
    QString whatsappOrderMessage;
    QString onlineDiscountMessage;
    QString noOnlineDiscountMessage;
    QString voucherIssueAndRedeem;
    QString onlyRedemptionMessage;
    // Bill tabs.
    // Focuses the item cell of the tab's first row with no item, batch or
    // quantity typed (row 0 when every row is filled); returns that row, or
    // -1 when the tab has no rows.
    int focusOnFirstEmptyRow(SalesTabBase &tab);
    // --- Payment balance ---

    // Rebuilds paymentModeAmounts and both balances from the payment fields,
    // then settles the sale or the refund.
    static void calculateRemainingBalanceAndPaymentMode(SalesTabModel &tab);
    // Settles a sale: overpayment to "Add Balance" or back as "To Return",
    // an unpaid rest to "Write Off" while write-off is on.
    static void calculateBalanceOverflow(SalesTabModel &tab);
    // Settles a refund or a zero bill.
    static void calculateBalanceOverflowForReturn(SalesTabModel &tab);

    // --- Print hand-off ---

    // The print action: fills the tab's four bills, then opens the one there
    // is, or the bill choice for two or more.
    static QCoro::Task<void> onPressPrint(std::shared_ptr<SalesTabModel> tab, QWidget *context, bool isPastSales,
                                          double width, double height);
    // Fills the tab's four bill models from its rows and totals; false when
    // the tab closed or started a new bill before the filling ended.
    static QCoro::Task<bool> setDataInBillModel(std::shared_ptr<SalesTabModel> tab, QWidget *context,
                                                bool isPastSales);
    static void clearGridBillModels(SalesTabModel &tab);
    // A printed row of a main or return bill, and of an auxiliary bill.
    static SalesBillGridData setGridDataToModel(const SalesMultipleBatchGridData &batchRow, const SalesGridData &row,
                                                bool isReturn = false);
    static SalesBillGridData setAuxGridDataToModel(const SalesMultipleBatchGridData &batchRow,
                                                   const SalesGridData &row, bool isReturn = false);
    // Totals records, invoice numbers and the has-bill flags; false as above.
    static QCoro::Task<bool> preparePaymentBillData(std::shared_ptr<SalesTabModel> tab, QWidget *context);
    // GST taken out of the amounts of the rows printed on the GST invoice:
    // rate -> sum, every rate above 0, ascending.
    static QCoro::Task<QMap<double, double>> calculateGSTForBill(std::shared_ptr<SalesTabModel> tab);
    // "GST : 12.00% CGST: 12.06 SGST: 12.06 | ..."; empty without a sum above 0.
    static QString displayGST(const QMap<double, double> &sums);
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
