// The day's sales history: loading, revenue and collection, the pager.
#include "sales/controllers/common_sales_controller.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/utils/rounding.h"
#include "sales/model/sales_model.h"
#include "sales/services/sales_services.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>
#include <cmath>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");
constexpr int kRecordsPerPage = 6;

bool isReturnType(const QString &saleType)
{
    return saleType == QLatin1String("return") || saleType == QLatin1String("returnAux");
}

// Payment methods that bring no money in.
bool isCollected(const QString &method)
{
    static const QStringList kNotCollected{QStringLiteral("Credit"), QStringLiteral("HVVoucher"),
                                           QStringLiteral("Advances"), QStringLiteral("Voucher"),
                                           QStringLiteral("Write Off")};
    return !kNotCollected.contains(method);
}

// A JSON number as it is, a text read as one; nothing otherwise.
std::optional<double> numberOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return NumberText::toDouble(value.toString());
    return std::nullopt;
}

QString textOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : NumberText::textOf(value);
}

// Revenue and collection by payment method, each in the order its methods
// first appear. One entry per method, so a payment looks its method up once.
class MethodTotals {
public:
    struct Entry {
        QString method;
        bool collected = false;
        bool hasRevenue = false;
        bool hasCollection = false;
        double revenue = 0.0;
        double collection = 0.0;
    };

    Entry &entry(const QString &method)
    {
        for (Entry &e : m_entries)
            if (e.method == method)
                return e;
        m_entries.append({method, isCollected(method)});
        return m_entries.last();
    }
    void addRevenue(Entry &e, double amount)
    {
        if (!e.hasRevenue) {
            e.hasRevenue = true;
            m_revenueOrder.append(&e - m_entries.constData());
        }
        e.revenue += amount;
    }
    void addCollection(Entry &e, double amount)
    {
        if (!e.hasCollection) {
            e.hasCollection = true;
            m_collectionOrder.append(&e - m_entries.constData());
        }
        e.collection += amount;
    }
    QString revenueText() const { return text(m_revenueOrder, &Entry::revenue); }
    QString collectionText() const { return text(m_collectionOrder, &Entry::collection); }

private:
    QString text(const QList<qsizetype> &order, double Entry::*sum) const
    {
        QStringList parts;
        for (qsizetype index : order) {
            const Entry &e = m_entries.at(index);
            parts.append(e.method + QStringLiteral(": ") + Rounding::toFixed(e.*sum, 2));
        }
        return parts.join(QStringLiteral(", "));
    }

    QList<Entry> m_entries;
    QList<qsizetype> m_revenueOrder;
    QList<qsizetype> m_collectionOrder;
};

// The document's list, the document left empty, so the list is the only holder.
QJsonArray takeArray(QJsonDocument &document)
{
    QJsonArray list = document.array();
    document = QJsonDocument();
    return list;
}

} // namespace

SalesHistorySummary CommonSalesController::aggregateSalesHistory(QJsonArray records)
{
    SalesHistorySummary summary;
    MethodTotals byMethod;
    summary.collectionData.reserve(records.size());
    summary.salesData.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        QJsonObject record = records.at(i).toObject();
        // A record reads unmarked without the key; writing it into every
        // record would cost more than the rest of the load, so only a mark
        // that came with the reply is cleared.
        if (record.contains(QLatin1String("isClicked"))) {
            records[i] = QJsonValue(); // the list lets go first, so the record changes in place
            record.insert(QStringLiteral("isClicked"), false);
        }
        const QString saleType = record.value(QLatin1String("saleType")).toString();
        const bool isReturn = isReturnType(saleType);
        const bool isTopUp = saleType == QLatin1String("amount");

        const std::optional<double> billRead = numberOf(record.value(QLatin1String("billAmount")));
        const double bill = billRead && std::isfinite(*billRead) ? *billRead : 0.0;
        summary.totalRevenue += isReturn ? -bill : bill;

        const QJsonArray payments = record.value(QLatin1String("paymentArray")).toArray();
        for (qsizetype j = 0, count = payments.size(); j < count; ++j) {
            const QJsonObject payment = payments.at(j).toObject();
            const auto methodAt = payment.constFind(QLatin1String("paymentMethod"));
            const auto amountAt = payment.constFind(QLatin1String("paymentAmount"));
            if (methodAt == payment.constEnd() || amountAt == payment.constEnd())
                continue;
            const QJsonValueConstRef methodValue = *methodAt;
            const QJsonValueConstRef amountValue = *amountAt;
            if (methodValue.isNull() || amountValue.isNull())
                continue;
            const QString method = methodValue.isString() ? methodValue.toString() : textOf(QJsonValue(methodValue));
            std::optional<double> read;
            if (amountValue.isDouble())
                read = amountValue.toDouble();
            else
                read = numberOf(QJsonValue(amountValue));
            double amount = 0.0;
            if (read && std::isfinite(*read)) {
                amount = *read;
            } else {
                Logger::writeLog(kSalesTag + QStringLiteral(" error fetching sales histroy ")
                                 + QStringLiteral("payment amount is not a number: ")
                                 + NumberText::textOf(QJsonValue(amountValue)) + QStringLiteral(" (") + method
                                 + QStringLiteral("), counted as 0"));
            }
            // A refund is money paid out, however the record signs it.
            if (isReturn)
                amount = -std::fabs(amount);
            MethodTotals::Entry &totals = byMethod.entry(method);
            if (!isTopUp)
                byMethod.addRevenue(totals, amount);
            if (totals.collected) {
                summary.totalCollection += amount;
                byMethod.addCollection(totals, amount);
            }
        }
        summary.collectionData.append(record);
        if (!isTopUp)
            summary.salesData.append(record);
    }
    summary.revenueByPaymentMethod = byMethod.revenueText();
    summary.collectionByPaymentMethod = byMethod.collectionText();
    return summary;
}

QDateTime CommonSalesController::convertDateToDateTimeFormat(const QString &text)
{
    const QString trimmed = text.trimmed();
    QDateTime dateTime = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!dateTime.isValid())
        dateTime = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!dateTime.isValid()) {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        if (date.isValid())
            dateTime = date.startOfDay();
    }
    return dateTime.isValid() ? dateTime : QDateTime::currentDateTime();
}

void CommonSalesController::moveToLastPage()
{
    const QList<QJsonObject> &list =
        SalesModel::salesHistoryMode == QLatin1String("Revenue") ? SalesModel::salesData : SalesModel::collectionData;
    SalesModel::salesHistoryPageCount = static_cast<int>((list.size() + kRecordsPerPage - 1) / kRecordsPerPage);
    SalesModel::salesHistoryPageIndex = SalesModel::salesHistoryPageCount - 1;
}

QCoro::Task<void> CommonSalesController::loadSales(QString date, QWidget *context)
{
    SalesModel::clearAllSalesHistoryData();
    const QString day = convertDateToDateTimeFormat(date).date().toString(QStringLiteral("yyyy-MM-dd"));
    FormFields form;
    form.insert(QStringLiteral("date"), day);
    const QPointer<QWidget> page(context);
    std::optional<QJsonDocument> reply = co_await SalesServices::fetchSalesHistoryService(form, page.data());
    if (!reply || !reply->isArray()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" error fetching sales histroy ")
                         + (reply ? QStringLiteral("the reply is not a list") : QStringLiteral("no reply")));
        co_return;
    }
    const SalesHistorySummary summary = aggregateSalesHistory(takeArray(*reply));
    SalesModel::totalRevenue = summary.totalRevenue;
    SalesModel::totalCollection = summary.totalCollection;
    SalesModel::totalRevenueText = NumberText::shortestWithFraction(summary.totalRevenue);
    SalesModel::totalCollectionText = NumberText::shortestWithFraction(summary.totalCollection);
    SalesModel::revenueByPaymentMethod = summary.revenueByPaymentMethod;
    SalesModel::collectionByPaymentMethod = summary.collectionByPaymentMethod;
    SalesModel::collectionData = summary.collectionData;
    SalesModel::salesData = summary.salesData;
    // The pager moves only when a record came.
    if (!summary.collectionData.isEmpty())
        moveToLastPage();
}

QCoro::Task<void> CommonSalesController::load_historical_sales(QWidget *context)
{
    const QDate today = QDate::currentDate();
    SalesModel::saleHistoryDateController = today.toString(QStringLiteral("dd-MMM-yy"));
    co_await loadSales(today.toString(QStringLiteral("yyyy-MM-dd")), context);
}
