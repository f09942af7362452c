// The day's sales history and the compact counter's application-wide state.
#include "sales/model/sales_model.h"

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

QDate SalesModel::saleHistoryDate()
{
    const QString text = saleHistoryDateController.trimmed();
    QDate day = QDate::fromString(text, QStringLiteral("dd-MMM-yy"));
    if (day.isValid())
        return day.addYears(100); // two-digit years read as 19xx
    day = QDate::fromString(text, Qt::ISODate);
    return day.isValid() ? day : QDate::currentDate();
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
