/*
 * Shows the loaded records as a list that grows page by page and ends in a spinner row while a
 * next page exists. A page is first marked with markRequested, then handed to addPage, which takes
 * it only when it is both the pending and the next page.
 */
#include "sku/models/sku_card_model.h"

SkuCardModel::SkuCardModel(QObject *parent) : QAbstractListModel(parent) {}

int SkuCardModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return recordCount() + (hasNextPage() ? 1 : 0);
}

QVariant SkuCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const bool spinner = isSpinnerRow(index.row());
    switch (role) {
    case IsSpinnerRole:
        return spinner;
    case RecordRole:
        return spinner ? QVariant() : QVariant(m_records.at(index.row()));
    case Qt::DisplayRole:
        return spinner ? QVariant() : m_records.at(index.row()).value(QStringLiteral("medicine_name")).toVariant();
    default:
        return {};
    }
}

bool SkuCardModel::addPage(int page, const QList<QJsonObject> &records)
{
    if (!m_pending || *m_pending != page || !m_nextPage || *m_nextPage != page)
        return false;
    m_pending.reset();
    const int first = recordCount();
    if (records.size() >= kFullPage) {
        // The spinner cell stays last; the new cards go in front of it.
        m_nextPage = page + 1;
    } else {
        // The spinner row goes before the cards come: with 10 records and a last page of 4, row 10
        // is removed, then rows 10 to 13 are inserted.
        beginRemoveRows(QModelIndex(), first, first);
        m_nextPage.reset();
        endRemoveRows();
    }
    if (!records.isEmpty()) {
        beginInsertRows(QModelIndex(), first, first + int(records.size()) - 1);
        m_records.append(records);
        endInsertRows();
    }
    return true;
}

void SkuCardModel::reset()
{
    beginResetModel();
    m_records.clear();
    m_nextPage = 0;
    // With nothing pending, addPage refuses every page until markRequested is called again.
    m_pending.reset();
    endResetModel();
}
