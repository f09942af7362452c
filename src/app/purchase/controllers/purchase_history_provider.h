#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

class QWidget;

// The day's purchases shown beside the invoice: the chosen date, which date
// of a purchase it refers to, the records and the page shown.
class PurchaseHistoryProvider : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr int kPageItems = 6;

    using ChangeNotifier::ChangeNotifier;

    // The date field's text, "dd-MMM-yy".
    QString &dateText() { return m_dateText; }
    QString filterMode() const { return m_filterMode; }
    void setFilterMode(const QString &mode);
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page);
    bool isLoading() const { return m_isLoading; }
    const QList<QJsonObject> &purchaseHistoryData() const { return m_records; }

    // Loads one day: the text read as "dd-MMM-yy" or "yyyy-MM-dd", else
    // today. No reply counts as no purchases; the last page is shown.
    QCoro::Task<void> loadHistory(QString dateText, QWidget *context);

private:
    QString m_dateText;
    QString m_filterMode = QStringLiteral("Invoice Date");
    int m_currentPage = 0;
    bool m_isLoading = false;
    QList<QJsonObject> m_records;
};
