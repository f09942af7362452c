/*
 * Sets up and resets the bill of a tab. A new bill starts with today's date and a fresh party
 * record shared by its four printed models. The clearing methods each reset one group of fields,
 * so a full reset needs more than one of them.
 */
#include "sales/model/sales_bill.h"

#include "core/calculations/calculation_clock.h"

SalesBill::SalesBill() : invoiceDateController(todayText())
{
    rebuildBillModels();
}

QString SalesBill::todayText()
{
    return CalculationClock::today().toString(QStringLiteral("yyyy-MM-dd"));
}

void SalesBill::rebuildBillModels()
{
    // The party record must be made first, because each model below receives this pointer.
    // Replacing the record alone would leave the models on the old one.
    customerBillInfo = std::make_shared<CustomerBillData>();
    salesBillModel = std::make_shared<SalesBillModel>(customerBillInfo, QStringLiteral("GST INVOICE"));
    salesReturnBillModel = std::make_shared<SalesReturnBillModel>(customerBillInfo, QStringLiteral("RETURN INVOICE"));
    salesAuxBillModel = std::make_shared<SalesAuxBillModel>(customerBillInfo, QStringLiteral("PRODUCT INFORMATION"));
    salesReturnAuxBillModel =
        std::make_shared<SalesReturnAuxBillModel>(customerBillInfo, QStringLiteral("RETURN PRODUCT INFORMATION"));
}

void SalesBill::clearPartyTexts()
{
    // Only texts are emptied: the chosen customer and doctor and the premium flag keep their
    // values.
    for (QString *text : {&customerNameController, &mobileNumberController, &abhaNumberController, &addressController,
                          &doctorRegNoController, &doctorNameController, &nameInInvoiceController, &gstinController})
        text->clear();
    invoiceDateController = todayText();
}

void SalesBill::clearTotals()
{
    // The list holds the addresses of the totals, so a total added to the bill must be added here
    // too. The premium savings are not among them.
    for (Money *total : {&totalAmount, &goodsValue, &totalDiscountValue, &totalGSTValue, &totalAmountAux, &goodsValueAux,
                          &totalDiscountValueAux, &totalAmountReturn, &goodsValueReturn, &totalDiscountValueReturn,
                          &totalAmountReturnAux, &goodsValueReturnAux, &totalDiscountValueReturnAux, &totalAmountNet,
                          &goodsValueNet, &totalDiscountValueNet})
        *total = Money();
}
