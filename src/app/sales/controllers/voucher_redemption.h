#pragma once

#include "core/calculations/money.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

class QDate;
class QWidget;
class SalesTabModel;

// Vouchers of a bill (look-up, the redemption OTP, the voucher kept once
// redeemed) and the extra online discount of the payment dialog. The state
// lives in the tab; these only act on it.
namespace VoucherRedemption {

// The payment dialog's inputs: field is the input's hint, "Code", "OTP" or
// "amount"; every call ends with the balance recomputed.
QCoro::Task<void> onAmountInput(QString field, std::shared_ptr<SalesTabModel> tab, QString text, QWidget *context);
// Looks the code up and, when it may be redeemed on the bill, has the OTP
// sent to the customer's app.
QCoro::Task<void> checkVoucher(std::shared_ptr<SalesTabModel> tab, QString code, QWidget *context);
// Verifies the OTP; a verified voucher is spent on the server and stays
// with the tab (redeemedVoucher) until the bill or its customer goes.
QCoro::Task<void> verifyOtp(std::shared_ptr<SalesTabModel> tab, QString otp, QWidget *context);

// Why a looked-up voucher cannot be redeemed on this bill; nothing when it can.
std::optional<QString> refusal(const QJsonObject &voucher, Money saleAmount, const QDate &today);
// The last "minOrderValue" of the voucher's conditions, 0 without one.
qint64 minOrderValueOf(const QJsonObject &voucher);
// The message of a redeemed voucher whose minimum the bill, as edited since,
// no longer meets; nothing when it meets it or no voucher is redeemed.
std::optional<QString> minimumRefusal(const SalesTabModel &tab);
// After the payments were reset by a recalculation: the redeemed voucher
// pays its part of the bill as edited, the rest is still to be entered.
void applyRedeemedVoucher(SalesTabModel &tab);
// "This voucher can only be redeemed on order value above Rs. %1."
QString minimumMessage(qint64 minOrderValue);

// Switches the extra online discount on or off; a switch to the state the
// tab is already in changes nothing.
void setOnlineDiscount(bool selected, SalesTabModel &tab);
// Takes the online discount off the discount cells it raised and clears it.
void takeOffOnlineDiscount(SalesTabModel &tab);
double extraOnlineDiscountFor(const QString &category, const QString &subCategory);

} // namespace VoucherRedemption
