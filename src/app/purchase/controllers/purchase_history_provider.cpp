/*
 * Resolves a date text to a day, fetches that day's purchases from the service and holds them as
 * records shown in pages of kPageItems. The setters change one piece of state and end in
 * notifyListeners, so listeners read the new value. Loads may overlap, and a running number
 * decides which of them may write the results.
 */
#include "purchase/controllers/purchase_history_provider.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "purchase/services/purchase_invoice_services.h"

#include <QJsonArray>
#include <QPointer>
#include <exception>

QString PurchaseHistoryProvider::dayOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        for (const QString &pattern : {QStringLiteral("dd-MMM-yy"), QStringLiteral("yyyy-MM-dd")}) {
            const QString day = UniversalDateFormatter::format(
                trimmed, QStringLiteral("yyyy-MM-dd"), UniversalDateFormatOptions{.inputFormat = pattern});
            // The result is parsed again, so output that is not a real date is dropped and the
            // next pattern gets its turn.
            if (QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid())
                return day;
        }
    }
    return CalculationClock::today().toString(QStringLiteral("yyyy-MM-dd"));
}

void PurchaseHistoryProvider::setFilterMode(const QString &mode)
{
    // The records stay as they are; the new mode takes effect with the next loadHistory.
    m_filterMode = mode;
    notifyListeners();
}

void PurchaseHistoryProvider::setCurrentPage(int page)
{
    m_currentPage = page;
    notifyListeners();
}

int PurchaseHistoryProvider::pageCount() const
{
    // Rounds up: 13 records give (13 + 5) / 6 = 3 pages, and no records give 0.
    return int((m_records.size() + kPageItems - 1) / kPageItems);
}

void PurchaseHistoryProvider::setClicked(int index)
{
    for (qsizetype i = 0; i < m_records.size(); ++i)
        m_records[i].insert(QStringLiteral("isClicked"), i == index);
    notifyListeners();
}

QCoro::Task<void> PurchaseHistoryProvider::loadHistory(QString dateText, QWidget *context)
{
    QPointer<PurchaseHistoryProvider> self(this);
    const quint64 number = ++m_loadNumber;
    m_isLoading = true;
    notifyListeners();
    std::optional<QJsonValue> reply;
    bool failed = false;
    try {
        // The mode is read before the wait, so changing it meanwhile does not alter this request.
        reply = co_await PurchaseInvoiceServices().getPurchaseHistoryDateWiseService(dayOf(dateText), m_filterMode,
                                                                                     context);
    } catch (const std::exception &error) {
        failed = true;
        Logger::writeLog(QStringLiteral("PURCHASE   | ") + QStringLiteral(" error loading purchase history: ")
                         + QString::fromUtf8(error.what()));
    }
    // Comes before any member is touched, as the provider may be gone after the wait. An overtaken
    // load also leaves m_isLoading alone, because the newer load still needs it.
    if (!self || number != m_loadNumber)
        co_return;
    m_records.clear();
    if (!failed && reply && reply->isArray()) {
        for (const QJsonValue &entry : reply->toArray())
            if (entry.isObject())
                m_records.append(entry.toObject());
    } else {
        if (!failed && reply)
            Logger::writeLog(QStringLiteral("PURCHASE   | ")
                             + QStringLiteral(" error loading purchase history: the reply is not a list"));
        failed = true;
    }
    m_loadFailed = failed;
    // 13 records make 3 pages, so page 2 is shown; an empty list shows page 0.
    const int pages = pageCount();
    m_currentPage = pages > 0 ? pages - 1 : 0;
    m_isLoading = false;
    notifyListeners();
}
