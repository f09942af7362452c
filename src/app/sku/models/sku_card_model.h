#pragma once

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <optional>

// The paging state of the SKU list for one letter: the records loaded so far
// and the number of the next page (none once the last page has come). While a
// next page exists the model ends in one spinner cell.
class SkuCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RecordRole = Qt::UserRole + 1, IsSpinnerRole };

    // A reply of this many records or more promises another page.
    static constexpr int kFullPage = 10;

    explicit SkuCardModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<QJsonObject> &records() const { return m_records; }
    int recordCount() const { return int(m_records.size()); }
    QJsonObject record(int row) const { return m_records.value(row); }
    bool isSpinnerRow(int row) const { return hasNextPage() && row == recordCount(); }

    std::optional<int> nextPageKey() const { return m_nextPage; }
    bool hasNextPage() const { return m_nextPage.has_value(); }
    // True after the last page came with no record at all.
    bool isEmptyList() const { return !hasNextPage() && m_records.isEmpty(); }

    // The page asked for and not added yet; nothing while none is awaited.
    std::optional<int> pendingPage() const { return m_pending; }
    void markRequested(int page) { m_pending = page; }

    // Adds a page that was asked for: another page follows when the reply held
    // kFullPage records or more. A reply for a page not awaited is refused.
    bool addPage(int page, const QList<QJsonObject> &records);
    // Back to page 0 with no records (a new letter, pull to refresh).
    void reset();

private:
    QList<QJsonObject> m_records;
    std::optional<int> m_nextPage = 0;
    std::optional<int> m_pending;
};
