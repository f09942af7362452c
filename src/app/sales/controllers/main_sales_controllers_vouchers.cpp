// The payment dialog's voucher and online discount entry points; the work is
// in VoucherRedemption.
#include "sales/controllers/main_sales_controllers.h"

#include "sales/controllers/voucher_redemption.h"
#include "sales/model/sales_tab_model.h"

#include <QDate>

// Hands each call straight to VoucherRedemption and keeps no state or checks of its own. The three
// coroutines own their text and tab arguments by value and finish when the awaited call does,
// while the other entries are plain calls that have returned before the caller goes on.
QCoro::Task<void> MainSalesControllers::functionsToCallFromAmountInputBasedOnField(QString field,
                                                                                   std::shared_ptr<SalesTabModel> tab,
                                                                                   QString text, QWidget *context)
{
    co_await VoucherRedemption::onAmountInput(std::move(field), std::move(tab), std::move(text), context);
}

QCoro::Task<void> MainSalesControllers::onClickingCheckVoucher(std::shared_ptr<SalesTabModel> tab, QString code,
                                                               QWidget *context)
{
    // Both arguments are moved on, so tab and code are spent after this line; context is a raw
    // pointer that nothing here keeps alive.
    co_await VoucherRedemption::checkVoucher(std::move(tab), std::move(code), context);
}

QCoro::Task<void> MainSalesControllers::onClickingVerifyOTP(std::shared_ptr<SalesTabModel> tab, QString otp,
                                                            QWidget *context)
{
    co_await VoucherRedemption::verifyOtp(std::move(tab), std::move(otp), context);
}

// The date comes in from the caller, so no clock is read at this layer.
std::optional<QString> MainSalesControllers::voucherRefusal(const QJsonObject &voucher, Money saleAmount,
                                                            const QDate &today)
{
    return VoucherRedemption::refusal(voucher, saleAmount, today);
}

// Runs without suspending, so the referenced tab has to outlive just this call.
void MainSalesControllers::onChangingOnlineDiscount(bool selected, SalesTabModel &tab)
{
    VoucherRedemption::setOnlineDiscount(selected, tab);
}

void MainSalesControllers::takeOffOnlineDiscount(SalesTabModel &tab)
{
    VoucherRedemption::takeOffOnlineDiscount(tab);
}

double MainSalesControllers::getExtraOnlineDiscountForCategory(const QString &category, const QString &subCategory)
{
    return VoucherRedemption::extraOnlineDiscountFor(category, subCategory);
}
