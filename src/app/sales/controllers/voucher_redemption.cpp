// Payment dialog steps that need the service: redeeming a voucher with an OTP
// sent to the customer's app, and the extra online discount.
#include "sales/controllers/voucher_redemption.h"

#include "sales/controllers/main_sales_controllers.h"

#include "core/calculations/money.h"
#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/network/log_masking.h"
#include "core/state/shared_states.h"
#include "core/utils/value_parsing.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/extra_online_discount.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"

#include <QDate>
#include <QJsonDocument>
#include <QPointer>
#include <QWidget>

namespace {

const QString kTag = QStringLiteral("SALES      | ");

// "yyyy-MM-dd ..." read by position; an invalid date when the text does not read.
QDate expiryDay(const QJsonValue &value)
{
    // Keeps what stands before the first space. The separators themselves are not looked at, but a
    // day part under ten characters, such as one with a single-digit month, is refused, since the
    // fixed positions would cut it wrongly.
    const QString day = value.toString().section(QLatin1Char(' '), 0, 0);
    if (day.size() < 10)
        return {};
    const auto year = NumberText::toWhole(day.mid(0, 4));
    const auto month = NumberText::toWhole(day.mid(5, 2));
    const auto date = NumberText::toWhole(day.mid(8, 2));
    if (!year || !month || !date)
        return {};
    // Numbers that form no real day, such as month 13, also give an invalid date, which refusal
    // treats as expired.
    return QDate(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*date));
}

// An empty text becomes "0", so the message and the value later sent with the OTP still read as a
// number.
QString voucherValueOf(const QJsonObject &voucher)
{
    const QString text = NumberText::textOf(voucher.value(QLatin1String("voucherValue")));
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// A discount cell raised (direction 1) or lowered (-1) by a percentage, as
// its shortest text ("10.0", "12.5"). The sum is exact, so taking the
// percentage off again gives back the cell as it was.
QString discountChangedBy(const QString &cell, double percentage, int direction)
{
    // With a cell of "10" and 2.5 percent, direction 1 gives 12.5, and direction -1 on that gives
    // 10 again.
    const Decimal current = Decimal::read(cell);
    const std::optional<Decimal> by = Decimal::fromDouble(percentage);
    const std::optional<Decimal> changed =
        by ? (direction > 0 ? Decimal::sum(current, *by) : Decimal::difference(current, *by)) : std::nullopt;
    // Reached when the percentage or the result has no exact form. Plain floating point takes
    // over, with the direction as the sign: 10 + (-1 * 2.5) is 7.5.
    if (!changed)
        return NumberText::shortestWithFraction(current.toDouble() + direction * percentage);
    return changed->toShortText();
}

// Every item row the online discount applies to: sold, with an SKU.
template <typename Fn> void forEachDiscountedRow(SalesTabModel &tab, Fn &&fn)
{
    for (const std::shared_ptr<SalesGridData> &row : tab.itemsList)
        if (!row->isReturnRow && !row->skuID.isEmpty())
            fn(row);
}

} // namespace

namespace VoucherRedemption {

// Handles one entry in the voucher part of the payment dialog. "Code" starts a look-up, "OTP"
// redeems the voucher looked up before, and any other field only has the balance worked out again.
// Field and text are held by value, as they must last through the requests.
QCoro::Task<void> onAmountInput(QString field, std::shared_ptr<SalesTabModel> tab, QString text, QWidget *context)
{
    // The screen may go while a request runs; a gone one is not touched again.
    const QPointer<QWidget> screen(context);
    if (!tab)
        co_return;
    if (field == QLatin1String("Code")) {
        co_await checkVoucher(tab, text, screen.data());
    } else if (field == QLatin1String("OTP")) {
        // The flag is set once an OTP was requested for the last voucher looked up. Without it
        // there is no counter to verify the OTP against.
        if (tab->isVoucherChecked) {
            co_await verifyOtp(tab, text, screen.data());
        } else {
            Logger::writeLog(kTag + QStringLiteral(" OTP request failed or invalid voucher."));
            tab->voucherMessage = QStringLiteral("Please enter the valid voucher and try again.");
        }
    }
    // Runs after a failed step as well, so the balance fits whatever voucher state the step left
    // behind.
    MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*tab);
}

// The last condition that names a minimum decides: 200 followed by 500 gives 500, and the reverse
// order gives 200. Without one the result is 0, which a sale amount of zero or more meets.
qint64 minOrderValueOf(const QJsonObject &voucher)
{
    qint64 minOrderValue = 0;
    for (const QJsonValue &condition : voucher.value(QLatin1String("voucherRedemptionConditions")).toArray()) {
        const QJsonObject object = condition.toObject();
        if (object.contains(QLatin1String("minOrderValue")))
            minOrderValue = CommonSalesController::convertToInt(object.value(QLatin1String("minOrderValue")));
    }
    return minOrderValue;
}

QString minimumMessage(qint64 minOrderValue)
{
    return QStringLiteral("This voucher can only be redeemed on order value above Rs. %1.").arg(minOrderValue);
}

// Compares the redeemed voucher's minimum with the bill as it is now, since rows may have changed
// after the redemption. An amount equal to the minimum passes: with 500 required, 500 is accepted
// and 499 is not.
std::optional<QString> minimumRefusal(const SalesTabModel &tab)
{
    if (!tab.redeemedVoucher)
        return std::nullopt;
    // The same amount the look-up compared.
    if (tab.totalAmount >= Money::fromRupees(tab.redeemedVoucher->minOrderValue))
        return std::nullopt;
    return minimumMessage(tab.redeemedVoucher->minOrderValue);
}

// Puts the redeemed voucher back into the payments and derives both balances from it. They are
// worked out from the net total and not from the previous balance, so calling this twice gives the
// same result.
void applyRedeemedVoucher(SalesTabModel &tab)
{
    if (!tab.redeemedVoucher || !tab.isVoucherVerified)
        return;
    // The amount is read from the text field; zero or less leaves payments and balances alone.
    const Money voucher = Money::read(tab.voucherAmountController);
    if (voucher <= Money())
        return;
    // As the balance works it out with only the voucher entered.
    tab.paymentModeAmounts.insert(QStringLiteral("Voucher"), voucher.roundedRupees());
    // A net of 1000 with a voucher of 200 leaves 800. For a net of zero or below the voucher is
    // added, so -300 becomes -100. The unrounded total decides which way applies, the rounded one
    // is used in the sum.
    const Money net = tab.totalAmountNet.roundedToRupee();
    tab.remainingBalance = tab.totalAmountNet > Money() ? (net - voucher).roundedRupees() : (net + voucher).roundedRupees();
    tab.unsettledBalance = tab.remainingBalance;
}

// Gives the reason a voucher cannot be used, or nothing when it can. The day is passed in and not
// read from the clock, so the answer depends on the arguments alone. The first reason met is the
// one shown, hence the order of the checks matters.
std::optional<QString> refusal(const QJsonObject &voucher, Money saleAmount, const QDate &today)
{
    bool appOnly = false;
    for (const QJsonValue &condition : voucher.value(QLatin1String("voucherRedemptionConditions")).toArray()) {
        const QJsonObject object = condition.toObject();
        if (object.contains(QLatin1String("appOnlyVoucher")))
            appOnly = parseBool(object.value(QLatin1String("appOnlyVoucher")));
    }
    const qint64 minOrderValue = minOrderValueOf(voucher);
    const QDate expiry = expiryDay(voucher.value(QLatin1String("dateOfExpiry")));
    // A voucher whose expiry cannot be read is not redeemed on a guess.
    const bool expired = !expiry.isValid() || today > expiry;
    const QString status = voucher.value(QLatin1String("status")).toString();

    // The status comes before the expiry, so a redeemed voucher that has meanwhile expired is
    // still reported as redeemed.
    if (status == QLatin1String("Redeemed"))
        return QStringLiteral("This voucher has already been redeemed.");
    if (status == QLatin1String("Issued") || status == QLatin1String("Claimed"))
        return QStringLiteral("Do the neccessary steps to use this voucher.");
    // The day of expiry itself still counts as valid, since only a later day sets the flag.
    if (expired)
        return QStringLiteral("This voucher has expired. Please try with another voucher.");
    if (appOnly)
        return QStringLiteral("This voucher can only be redeemed by Halvestra App.");
    if (saleAmount >= Money::fromRupees(minOrderValue))
        return std::nullopt;
    return minimumMessage(minOrderValue);
}

// Looks the voucher up, checks it against the bill and asks for an OTP, in that order. The shared
// pointer keeps the tab alive through both requests, so it may be written to after each wait.
QCoro::Task<void> checkVoucher(std::shared_ptr<SalesTabModel> tab, QString code, QWidget *context)
{
    // The screen may go while a request runs; a gone one is not touched again.
    const QPointer<QWidget> screen(context);
    if (!tab)
        co_return;
    // The OTP state belongs to the voucher last looked up.
    tab->isVoucherChecked = false;
    tab->checkedVoucher.reset();
    tab->voucherCounter.clear();
    const auto reply = co_await SalesServices::getVoucherDataService(code, screen.data());
    // No reply, an empty list and a first element that is not an object all count as an unknown
    // code.
    if (!reply || reply->isEmpty() || !reply->first().isObject()) {
        Logger::writeLog(kTag + QStringLiteral(" voucher response is null so not setting the voucher data"));
        tab->voucherMessage = QStringLiteral("No voucher found. Please check with another voucher code.");
        co_return;
    }
    const QJsonObject voucher = reply->first().toObject();
    Logger::writeLog(kTag + QStringLiteral(" voucher response is: ")
                     + LogMasking::jsonText(QString::fromUtf8(QJsonDocument(voucher).toJson(QJsonDocument::Compact))));
    const QString value = voucherValueOf(voucher);
    // Set before the check, so a refused voucher shows its value too. verifyOtp later sends this
    // same field.
    tab->voucherValueController = value;

    // Leaves before the second request, so no OTP is asked for a voucher that cannot be used.
    if (const auto why = refusal(voucher, tab->totalAmount, QDate::currentDate())) {
        tab->voucherMessage = *why;
        co_return;
    }
    // Stands while the OTP is being requested; either outcome below replaces it.
    tab->voucherMessage = QStringLiteral("Total Voucher Value : ") + value;
    const auto counter = co_await SalesServices::requestRedemptionOTPService(code, screen.data());
    if (!counter) {
        Logger::writeLog(kTag + QStringLiteral(" voucher code response is null so not setting the OTP"));
        tab->voucherMessage = QStringLiteral("Failed to request OTP for voucher redemption. Please try again later.");
        co_return;
    }
    // Counter, flag and voucher are set together after the request succeeded. The minimum order
    // value is kept with the voucher, because minimumRefusal needs it after the reply itself is
    // gone.
    tab->voucherCounter = *counter;
    tab->isVoucherChecked = true;
    tab->checkedVoucher = BillVoucher{code, value, minOrderValueOf(voucher)};
    tab->voucherMessage = QStringLiteral(
        "OTP sent to customer's halvestra mobile application. Please enter the OTP to redeem the voucher.");
}

// Expects a successful checkVoucher before it, whose counter ties the OTP to its request. If no
// looked-up voucher is held, the redeemed one is built from the tab's fields with a minimum of 0,
// so minimumRefusal then asks for nothing beyond a total of zero.
QCoro::Task<void> verifyOtp(std::shared_ptr<SalesTabModel> tab, QString otp, QWidget *context)
{
    if (!tab)
        co_return;
    Logger::writeLog(kTag + QStringLiteral(" verifying the OTP for voucher redemption"));
    FormFields fields;
    fields.insert(QStringLiteral("voucherCode"), tab->voucherCodeController);
    fields.insert(QStringLiteral("redemption_otp"), otp);
    fields.insert(QStringLiteral("counter"), tab->voucherCounter);
    fields.insert(QStringLiteral("value"), tab->voucherValueController);
    const auto verified = co_await SalesServices::verifyVoucherOTPService(fields, context);
    // The checked flag and the counter are left in place, so another OTP can be entered without
    // looking the voucher up again.
    if (!verified) {
        Logger::writeLog(kTag + QStringLiteral(" otp verification failed"));
        tab->voucherMessage = QStringLiteral("Failed to verify OTP. Please try again later.");
        co_return;
    }
    tab->isVoucherVerified = true;
    // Spent on the server now: the bill keeps it whatever is recalculated.
    tab->redeemedVoucher = tab->checkedVoucher.value_or(
        BillVoucher{tab->voucherCodeController, tab->voucherValueController, 0});
    // The recorded value follows the same field that fills the message and the amount below, so
    // all three agree.
    tab->redeemedVoucher->value = tab->voucherValueController;
    tab->voucherMessage = QStringLiteral("Voucher redeemed successfully. Amount: ") + tab->voucherValueController;
    tab->voucherAmountController = tab->voucherValueController;
}

double extraOnlineDiscountFor(const QString &category, const QString &subCategory)
{
    // The sub-category comes first: sub-category "A" in category "B" is looked up as "A B".
    const QString key = subCategory + QLatin1Char(' ') + category;
    return SharedStates::get<ExtraOnlineDiscount>()->percentFor(key);
}

// Switches the extra discount on or off and brings the totals in line. The cells change first,
// then the rows are recalculated, then the net figures are summed from them, and the balance comes
// last because it rests on those.
void setOnlineDiscount(bool selected, SalesTabModel &tab)
{
    if (selected == tab.isOnlineDiscountSelected) {
        // Applying it again would add the percentage twice.
        Logger::writeLog(kTag + QStringLiteral(" online discount is already ") + (selected ? "on" : "off"));
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(tab);
        return;
    }
    Logger::writeLog(kTag + QStringLiteral(" giving extra online discount"));
    // Taken before a cell changes, since the discount amount below is the difference between the
    // two nets.
    const Money oldNet = tab.totalAmountNet;

    if (selected) {
        // The list is the record used for the way back, so it may describe this application alone.
        tab.onlineDiscountEntries.clear();
        forEachDiscountedRow(tab, [&](const std::shared_ptr<SalesGridData> &row) {
            const double d =
                extraOnlineDiscountFor(row->selectedItem.category, row->selectedItem.subCategory);
            QString text;
            for (const auto &batchRow : row->multipleBatches) {
                // Each batch cell is raised from its own value. The entry remembers the percentage
                // and the exact text written, which takeOffOnlineDiscount needs to undo it.
                text = discountChangedBy(batchRow->discount, d, 1);
                batchRow->discount = text;
                tab.onlineDiscountEntries.append({{}, batchRow, d, text});
            }
            // With one batch, the row's cell repeats the text just written to it: a batch at 10
            // plus 5 percent puts 15 in both. With two or more, the row's cell is left alone, as
            // the batches may differ.
            if (row->multipleBatches.size() < 2) {
                // A row without batch rows takes the percentage on its own cell.
                if (row->multipleBatches.isEmpty())
                    text = discountChangedBy(row->discount, d, 1);
                row->discount = text;
                // The row's cell gets an entry of its own, so it is lowered along with the batch
                // cell.
                tab.onlineDiscountEntries.append({row, {}, d, text});
            }
        });
    } else {
        takeOffOnlineDiscount(tab);
    }

    // Must run between the cell changes and the sums below, which read the row amounts and goods
    // values it brings up to date.
    CommonSalesController::completeCalculationController(tab, true);
    Money net;
    Money goods;
    for (const std::shared_ptr<SalesGridData> &row : tab.itemsList) {
        // Rows without an SKU are passed over. Return rows count in the net amount but not in the
        // goods value.
        if (row->skuID.isEmpty())
            continue;
        net += row->rowAmount;
        if (!row->isReturnRow)
            goods += row->goodsValue + row->goodsValueAux;
    }
    // Both figures are rounded before the subtraction, so the three agree in whole rupees: goods
    // of 1000 and a net of 850 give a discount of 150.
    tab.totalAmountNet = net.roundedToRupee();
    tab.goodsValueNet = goods.roundedToRupee();
    tab.totalDiscountValueNet = tab.goodsValueNet - tab.totalAmountNet;
    Logger::writeLog(kTag + QStringLiteral(" amount after giving extra online discount ")
                     + tab.totalAmountNet.toText(0));
    // The net falls when the discount goes on, and abs makes the shown amount positive: from 1000
    // to 950 gives "50".
    tab.onlineDiscountAmountController = (oldNet - tab.totalAmountNet).abs().toText(0);

    tab.isOnlineDiscountSelected = selected;
    if (selected) {
        // The savings are set aside and read zero while the online discount is on. The early
        // return above protects them, as a second pass would store that zero as the original.
        tab.premiumSavingsOriginal = tab.premiumSavings;
        tab.premiumSavings = Money();
    } else {
        tab.premiumSavings = tab.premiumSavingsOriginal;
        tab.onlineDiscountAmountController = QStringLiteral("0");
    }
    MainSalesControllers::calculateRemainingBalanceAndPaymentMode(tab);
}

// Lowers the recorded cells again and resets the flag, the savings and the discount amount. It
// does not touch the totals, so the caller has to recalculate afterwards, as setOnlineDiscount
// does.
void takeOffOnlineDiscount(SalesTabModel &tab)
{
    // With the discount off, the stored original savings do not belong to a running discount, so
    // they are not put back.
    if (!tab.isOnlineDiscountSelected) {
        tab.onlineDiscountEntries.clear();
        return;
    }
    Logger::writeLog(kTag + QStringLiteral(" taking the extra online discount off"));
    for (const OnlineDiscountEntry &entry : std::as_const(tab.onlineDiscountEntries)) {
        QString *cell = nullptr;
        // The entries hold weak references, so a row or batch row removed since is skipped and not
        // kept alive by this list. A cell raised from 10 to 15 goes back to 10, but one the clerk
        // has since set to 8 stays at 8.
        const auto batchRow = entry.batchRow.lock();
        const auto row = entry.row.lock();
        if (batchRow)
            cell = &batchRow->discount;
        else if (row)
            cell = &row->discount;
        // A cell rewritten since holds no online discount any more.
        if (!cell || *cell != entry.writtenText)
            continue;
        *cell = discountChangedBy(*cell, entry.percentage, -1);
    }
    // With the list empty and the flag off, a second call changes no cell.
    tab.onlineDiscountEntries.clear();
    tab.isOnlineDiscountSelected = false;
    tab.premiumSavings = tab.premiumSavingsOriginal;
    tab.onlineDiscountAmountController = QStringLiteral("0");
}

} // namespace VoucherRedemption
