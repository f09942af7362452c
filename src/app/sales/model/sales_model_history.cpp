// The day's sales history of the session.
#include "sales/model/sales_model.h"

#include "core/calculations/universal_date_formatter.h"

#include <QDate>

std::optional<QDate> SalesModel::saleHistoryDate() const
{
    const QString text = saleHistoryDateController.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The strict pattern accepts "25-Mar-26" and turns other shapes into an empty result, not a
    // guessed day.
    const std::optional<QDateTime> shown = UniversalDateFormatter::parseStrict(text, QStringLiteral("dd-MMM-yy"));
    if (shown && shown->date().isValid())
        return shown->date();
    return std::nullopt;
}

// The pager, the mode and the history date keep their values, and listeners are not notified here,
// so the caller has to do that.
void SalesModel::clearAllSalesHistoryData()
{
    salesData.clear();
    collectionData.clear();
    totalRevenue = 0.0;
    totalCollection = 0.0;
    totalRevenueText.clear();
    totalCollectionText.clear();
    revenueByPaymentMethod.clear();
    collectionByPaymentMethod.clear();
}
