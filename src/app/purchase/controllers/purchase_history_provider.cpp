#include "purchase/controllers/purchase_history_provider.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/universal_date_formatter.h"
#include "purchase/services/purchase_invoice_services.h"

#include <QJsonArray>
#include <QPointer>

namespace {

QString dayOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        for (const QString &pattern : {QStringLiteral("dd-MMM-yy"), QStringLiteral("yyyy-MM-dd")}) {
            const QString day = UniversalDateFormatter::format(
                trimmed, QStringLiteral("yyyy-MM-dd"), UniversalDateFormatOptions{.inputFormat = pattern});
            if (QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid())
                return day;
        }
    }
    return CalculationClock::today().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

void PurchaseHistoryProvider::setFilterMode(const QString &mode)
{
    m_filterMode = mode;
    notifyListeners();
}

void PurchaseHistoryProvider::setCurrentPage(int page)
{
    m_currentPage = page;
    notifyListeners();
}

QCoro::Task<void> PurchaseHistoryProvider::loadHistory(QString dateText, QWidget *context)
{
    QPointer<PurchaseHistoryProvider> self(this);
    m_isLoading = true;
    notifyListeners();
    const std::optional<QJsonValue> reply =
        co_await PurchaseInvoiceServices().getPurchaseHistoryDateWiseService(dayOf(dateText), m_filterMode, context);
    if (!self)
        co_return;
    m_records.clear();
    if (reply && reply->isArray())
        for (const QJsonValue &entry : reply->toArray())
            m_records.append(entry.toObject());
    const int pages = int((m_records.size() + kPageItems - 1) / kPageItems);
    m_currentPage = pages > 0 ? pages - 1 : 0;
    m_isLoading = false;
    notifyListeners();
}
