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
    // "Invoice Date" or "Upload Date", sent as the request's "dateType".
    QString filterMode() const { return m_filterMode; }
    void setFilterMode(const QString &mode);
    // Counted from 0.
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page);
    bool isLoading() const { return m_isLoading; }
    // The last load ended without a list of purchases (no reply, an error
    // status or a reply that is not a list).
    bool loadFailed() const { return m_loadFailed; }
    const QList<QJsonObject> &purchaseHistoryData() const { return m_records; }
    int pageCount() const;

    // Marks the record "isClicked" and every other one not; -1 clears the mark.
    void setClicked(int index);

    // The day a date text names, as yyyy-MM-dd: read as "dd-MMM-yy", else as
    // "yyyy-MM-dd"; today when it is empty or neither reads it.
    static QString dayOf(const QString &dateText);

    // Loads one day; no reply, or one that is not a list, counts as no
    // purchases; the last page is shown. Only the latest load's reply is
    // kept: a slow reply for a day left meanwhile never replaces the list.
    QCoro::Task<void> loadHistory(QString dateText, QWidget *context);

private:
    QString m_dateText;
    QString m_filterMode = QStringLiteral("Invoice Date");
    int m_currentPage = 0;
    bool m_isLoading = false;
    bool m_loadFailed = false;
    quint64 m_loadNumber = 0;
    QList<QJsonObject> m_records;
};
