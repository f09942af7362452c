// The day's sales history and the compact counter's application-wide state.
#include "sales/model/sales_model.h"

#include "core/calculations/universal_date_formatter.h"

#include <QDate>

QList<QJsonObject> SalesModel::salesData;
QList<QJsonObject> SalesModel::collectionData;
double SalesModel::totalRevenue = 0.0;
QString SalesModel::totalRevenueText;
double SalesModel::totalCollection = 0.0;
QString SalesModel::totalCollectionText;
QString SalesModel::revenueByPaymentMethod;
QString SalesModel::collectionByPaymentMethod;
QString SalesModel::salesHistoryMode = QStringLiteral("Revenue");
int SalesModel::salesHistoryPageIndex = 0;
int SalesModel::salesHistoryPageCount = 0;
QString SalesModel::saleHistoryDateController = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
SalesCustomerSearchData SalesModel::cashUserDetails;
bool SalesModel::smallSalesDraftsLoaded = false;

std::optional<QDate> SalesModel::saleHistoryDate()
{
    const QString text = saleHistoryDateController.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<QDateTime> shown = UniversalDateFormatter::parseStrict(text, QStringLiteral("dd-MMM-yy"));
    if (shown && shown->date().isValid())
        return shown->date();
    return std::nullopt;
}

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
