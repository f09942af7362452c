#pragma once

#include "printing/models/bill_grid_item_model.h"
#include "printing/models/print_answer.h"

#include <QList>
#include <QString>

// What the preview, the PDF and the sharing code read of a bill. Fillers
// write the concrete models' records; the printing code only asks these.
class AbstractPrintDataModel {
public:
    explicit AbstractPrintDataModel(QString billName);
    AbstractPrintDataModel(const AbstractPrintDataModel &) = delete;
    AbstractPrintDataModel &operator=(const AbstractPrintDataModel &) = delete;
    virtual ~AbstractPrintDataModel() = default;

    virtual bool isReturnBill() const = 0;
    virtual bool isPurchaseBill() const = 0;
    virtual QString getCounterPartyName() const = 0;
    // Rows of the model's own list; valid until the list is next written.
    virtual QList<const BillGridItemModel *> getBillGridItems() const = 0;
    virtual QString getInvoiceId() const = 0;
    virtual bool supportsCloudUpload() const = 0;
    virtual bool isOnlineDiscountSelected() const = 0;
    virtual QString getCounterPartyWhatsappNumber() const = 0;
    virtual QString getBillName() const = 0;
    virtual PrintAnswer<QString> getVoucherAmount() const = 0;
    virtual bool isAuxBill() const = 0;
    virtual QString getBillDateTime() const = 0;
    virtual PrintAnswer<double> getPremiumSavings() const = 0;
    virtual double getNetTotalAmount() const = 0;
    virtual PrintAnswer<QString> getAggregatedGSTInfo() const = 0;
    virtual QString getDoctorRegistrationNumber() const = 0;
    virtual QString getDoctorName() const = 0;
    virtual QString getPosName() const = 0;
    virtual PrintAnswer<bool> isCustomerPremium() const = 0;
    virtual double getTotalBillAmount() const = 0;
    virtual QString getCounterPartyAddress() const = 0;
    virtual double getTotalSavings() const = 0;
    virtual QString getCounterPartyGSTIN() const = 0;
    virtual QString getCounterPartyPhoneNumber() const = 0;

    // What moves the net total, taken to two decimals, to the whole rupee the
    // bill is charged: rounded halves away from zero, as the payment rounds
    // it, so in (-0.5, 0.5] (123.40 gives -0.40, 123.50 gives 0.50).
    double getRoundingOnNetTotalAmount() const;
    // The unrounded net total plus that amount: the net charged.
    double getNetTotalAmountCeil() const;
    // That amount is not 0.
    bool isRoundingPresent() const;
    // What the customer still has to pay: the payment code asks for this
    // much. The whole net charged unless a bill knows its payments.
    virtual double getAmountToPay() const;
    // The savings line under the item table.
    PrintAnswer<QString> getPremiumSavingsMessage() const;

    QString billName;

protected:
    // Field texts read as numbers, 0 when they are not one.
    static double parsed(const QString &text);

    // The rows of a concrete list as printed rows, pointing into the list.
    template <typename Row>
    static QList<const BillGridItemModel *> rowsOf(const QList<Row> &rows)
    {
        QList<const BillGridItemModel *> printed;
        printed.reserve(rows.size());
        for (const Row &row : rows)
            printed.append(&row);
        return printed;
    }
};
