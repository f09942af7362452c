// The sale entry of a batch row, the payment summary of a stored bill and
// the bill a batch belongs to.
#include "sales/controllers/common_sales_controller.h"

#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/session/store_settings.h"
#include "core/calculations/money.h"
#include "sales/controllers/submission_plan.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

QJsonObject CommonSalesController::getMedicineArray(const SalesMultipleBatchGridData &batchRow, const SalesGridData &row)
{
    return SubmissionPlan::saleEntry(batchRow, row);
}

// Reads plain decimals directly and leaves everything else to convertToDouble. " 12.50 " gives
// 12.5 at once, while "1,200" goes to the fallback because of the comma.
double CommonSalesController::orderNumber(const QString &text)
{
    char digits[32];
    qsizetype n = 0;
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from).isSpace())
        ++from;
    while (to > from && text.at(to - 1).isSpace())
        --to;
    // The text must have 1 to 31 characters after trimming, which keeps the writes within the
    // 32-character buffer.
    bool sawDigit = false, sawPoint = false, plain = to > from && to - from < qsizetype(sizeof digits);
    for (qsizetype i = from; plain && i < to; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= '0' && c <= '9')
            sawDigit = true;
        else if (c == '.' && !sawPoint)
            sawPoint = true;
        else if (!(c == '-' && i == from))
            plain = false;
        // Also runs for the character that cleared plain; the loop then stops, and the buffer is
        // not used.
        digits[n++] = char(c);
    }
    // A lone "-" or "." has no digit, and "12." ends in a point, so these go to the fallback.
    // std::from_chars ignores the locale, so the point is the decimal sign on any system.
    if (plain && sawDigit && digits[n - 1] != '.') {
        double value = 0.0;
        const auto [end, error] = std::from_chars(digits, digits + n, value);
        if (error == std::errc() && end == digits + n && std::isfinite(value))
            return value;
    }
    return convertToDouble(text);
}

QString CommonSalesController::expiryForOrder(const QString &expiry)
{
    // Rows show their expiry as "MMM-yy" already; reading it again would give the same text.
    static const QRegularExpression shown(QStringLiteral("^(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-\\d{2}$"));
    // The pattern is case-sensitive: "Mar-26" is returned unchanged, "mar-26" goes through the
    // formatter.
    if (shown.match(expiry).hasMatch())
        return expiry;
    return UniversalDateFormatter::format(expiry, QStringLiteral("MMM-yy"));
}

// Joins the payments into one line, leaving out amounts whose text is "0". For a return, Cash 100,
// Card 0 and UPI 50 give "Cash: -100, UPI: -50".
QString CommonSalesController::getPaymentAmount(const QJsonArray &paymentArray, const QString &type)
{
    QString text;
    for (const QJsonValue &value : paymentArray) {
        const QJsonObject payment = value.toObject();
        const QJsonValue amount = payment.value(QLatin1String("paymentAmount"));
        const QString amountText = NumberText::textOf(amount);
        if (amountText == QStringLiteral("0"))
            continue;
        // Only positive amounts get the minus, so one stored as negative does not end up with two.
        const bool negate = type == QStringLiteral("return") && convertToDouble(amount) > 0;
        text += NumberText::textOf(payment.value(QLatin1String("paymentMethod"))) + QStringLiteral(": ")
                + (negate ? QStringLiteral("-") : QString()) + amountText + QStringLiteral(", ");
    }
    // Cuts the trailing ", "; with no payment listed the text is empty and there is nothing to
    // cut.
    if (text.size() < 2)
        return QString();
    return text.left(text.size() - 2);
}

// With cross sales off the batch decides. With them on the bill decides: through the given row, or
// else through the tab on screen.
bool CommonSalesController::isAuxSale(const SalesInventoryItemData &batch, const SalesGridData *row)
{
    if (!StoreSettings::isCrossSalesAllowed)
        return batch.isAuxSale;
    if (row)
        return row->isAuxSale;
    const QList<SalesTab> &tabs = SalesModel::session().salesViewModel();
    const int index = SalesModel::session().currentSalesTabIndex;
    // The batch's own flag is the fallback when the index points at no tab, and also when the tab
    // holds no sale.
    if (index < 0 || index >= tabs.size())
        return batch.isAuxSale;
    const SalesTab &shown = tabs.at(index);
    if (shown.sales)
        return shown.sales->isAuxSale;
    return batch.isAuxSale;
}
