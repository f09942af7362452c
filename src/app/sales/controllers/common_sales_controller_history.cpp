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
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <vector>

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
    // Another stretch's totals after this one's, its methods' order kept.
    void addAll(const MethodTotals &later)
    {
        for (qsizetype index : later.m_revenueOrder) {
            const Entry &from = later.m_entries.at(index);
            addRevenue(entry(from.method), from.revenue);
        }
        for (qsizetype index : later.m_collectionOrder) {
            const Entry &from = later.m_entries.at(index);
            addCollection(entry(from.method), from.collection);
        }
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

namespace {

// What one stretch of the day's records adds up to. Stretches are summed on
// worker threads, each reading its own records of the shared list.
struct DayPart {
    double revenue = 0.0;
    double collection = 0.0;
    MethodTotals byMethod;
    QList<QJsonObject> records;      // the stretch's records
    QList<QJsonObject> salesRecords; // the same without balance top-ups
    QStringList unreadable;        // log lines, written by the caller in order
};

DayPart sumRecords(const QJsonArray &records, qsizetype from, qsizetype to)
{
    DayPart part;
    part.records.reserve(to - from);
    part.salesRecords.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        QJsonObject record = records.at(i).toObject();
        // A record reads unmarked without the key; writing it into every
        // record would cost more than the rest of the load, so only a mark
        // that came with the reply is cleared (on a copy: the list is shared).
        if (record.contains(QLatin1String("isClicked")))
            record.insert(QStringLiteral("isClicked"), false);
        const QString saleType = record.value(QLatin1String("saleType")).toString();
        const bool isReturn = isReturnType(saleType);
        const bool isTopUp = saleType == QLatin1String("amount");
        part.records.append(record);
        if (!isTopUp)
            part.salesRecords.append(record);

        const std::optional<double> billRead = numberOf(record.value(QLatin1String("billAmount")));
        const double bill = billRead && std::isfinite(*billRead) ? *billRead : 0.0;
        part.revenue += isReturn ? -bill : bill;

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
                part.unreadable.append(kSalesTag + QStringLiteral(" error fetching sales histroy ")
                                       + QStringLiteral("payment amount is not a number: ")
                                       + NumberText::textOf(QJsonValue(amountValue)) + QStringLiteral(" (") + method
                                       + QStringLiteral("), counted as 0"));
            }
            // A refund is money paid out, however the record signs it.
            if (isReturn)
                amount = -std::fabs(amount);
            MethodTotals::Entry &totals = part.byMethod.entry(method);
            if (!isTopUp)
                part.byMethod.addRevenue(totals, amount);
            if (totals.collected) {
                part.collection += amount;
                part.byMethod.addCollection(totals, amount);
            }
        }
    }
    return part;
}

// Below this a day is summed on the calling thread alone.
constexpr qsizetype kRecordsPerWorker = 1000;
constexpr qsizetype kMostWorkers = 4;

} // namespace

SalesHistorySummary CommonSalesController::aggregateSalesHistory(QJsonArray records)
{
    const qsizetype total = records.size();
    // The cores this process may run on, not all the machine has.
    const qsizetype cores = std::max(1, QThread::idealThreadCount());
    const qsizetype parts = std::clamp<qsizetype>(total / kRecordsPerWorker, 1, std::min<qsizetype>(cores, kMostWorkers));
    QList<DayPart> sums(parts);
    {
        // The list is only read while the parts are summed.
        const QJsonArray &shared = records;
        std::vector<std::future<DayPart>> workers;
        for (qsizetype k = 1; k < parts; ++k)
            workers.push_back(std::async(std::launch::async, sumRecords, std::cref(shared), total * k / parts,
                                         total * (k + 1) / parts));
        sums[0] = sumRecords(shared, 0, total / parts);
        for (qsizetype k = 1; k < parts; ++k)
            sums[k] = workers[static_cast<size_t>(k - 1)].get();
    }

    SalesHistorySummary summary;
    MethodTotals byMethod;
    for (const DayPart &part : sums) {
        summary.totalRevenue += part.revenue;
        summary.totalCollection += part.collection;
        byMethod.addAll(part.byMethod);
        for (const QString &line : part.unreadable)
            Logger::writeLog(line);
    }
    summary.revenueByPaymentMethod = byMethod.revenueText();
    summary.collectionByPaymentMethod = byMethod.collectionText();

    if (parts == 1) {
        summary.collectionData = std::move(sums[0].records);
        summary.salesData = std::move(sums[0].salesRecords);
    } else {
        summary.collectionData.reserve(total);
        summary.salesData.reserve(total);
        for (const DayPart &part : sums) {
            summary.collectionData.append(part.records);
            summary.salesData.append(part.salesRecords);
        }
    }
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
        SalesModel::session().salesHistoryMode == QLatin1String("Revenue") ? SalesModel::session().salesData : SalesModel::session().collectionData;
    SalesModel::session().salesHistoryPageCount = static_cast<int>((list.size() + kRecordsPerPage - 1) / kRecordsPerPage);
    SalesModel::session().salesHistoryPageIndex = SalesModel::session().salesHistoryPageCount - 1;
}

QCoro::Task<void> CommonSalesController::loadSales(QString date, QWidget *context)
{
    // The history is the session's store's: a reply for a session that has
    // ended is not shown in the next.
    const QPointer<SalesModel> session = SalesModel::current();
    session->clearAllSalesHistoryData();
    const QString day = convertDateToDateTimeFormat(date).date().toString(QStringLiteral("yyyy-MM-dd"));
    FormFields form;
    form.insert(QStringLiteral("date"), day);
    const QPointer<QWidget> page(context);
    std::optional<QJsonDocument> reply = co_await SalesServices::fetchSalesHistoryService(form, page.data());
    if (!session) {
        Logger::writeLog(kSalesTag + QStringLiteral(" sales history dropped: its session has ended"));
        co_return;
    }
    if (!reply || !reply->isArray()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" error fetching sales histroy ")
                         + (reply ? QStringLiteral("the reply is not a list") : QStringLiteral("no reply")));
        co_return;
    }
    const SalesHistorySummary summary = aggregateSalesHistory(takeArray(*reply));
    SalesModel::session().totalRevenue = summary.totalRevenue;
    SalesModel::session().totalCollection = summary.totalCollection;
    SalesModel::session().totalRevenueText = NumberText::shortestWithFraction(summary.totalRevenue);
    SalesModel::session().totalCollectionText = NumberText::shortestWithFraction(summary.totalCollection);
    SalesModel::session().revenueByPaymentMethod = summary.revenueByPaymentMethod;
    SalesModel::session().collectionByPaymentMethod = summary.collectionByPaymentMethod;
    SalesModel::session().collectionData = summary.collectionData;
    SalesModel::session().salesData = summary.salesData;
    // The pager moves only when a record came.
    if (!summary.collectionData.isEmpty())
        moveToLastPage();
}

QCoro::Task<void> CommonSalesController::load_historical_sales(QWidget *context)
{
    const QDate today = QDate::currentDate();
    SalesModel::session().saleHistoryDateController = today.toString(QStringLiteral("dd-MMM-yy"));
    co_await loadSales(today.toString(QStringLiteral("yyyy-MM-dd")), context);
}
