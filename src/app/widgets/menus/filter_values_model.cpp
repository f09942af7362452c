/*
 * Keeps the full list of values, the part of it that passes the filter text, and the ticks, each
 * separately. Rows index into m_shown, which holds positions in m_values, so filtering rebuilds
 * only m_shown. Ticks are stored by value with a rising number; setData goes through setTicked,
 * which announces the changed rows of that value and then emits tickedChanged.
 */
#include "widgets/menus/filter_values_model.h"

#include <algorithm>
#include <numeric>

FilterValuesModel::FilterValuesModel(QStringList values, QObject *parent)
    : QAbstractListModel(parent), m_values(std::move(values))
{
    m_positions.reserve(m_values.size());
    for (int i = 0; i < m_values.size(); ++i)
        m_positions.insert(m_values.at(i), i);
    m_shown.resize(m_values.size());
    std::iota(m_shown.begin(), m_shown.end(), 0);
}

int FilterValuesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QString FilterValuesModel::valueAt(int row) const
{
    return row >= 0 && row < m_shown.size() ? m_values.at(m_shown.at(row)) : QString();
}

QVariant FilterValuesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const QString &value = m_values.at(m_shown.at(index.row()));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return value;
    case Qt::CheckStateRole:
        return m_ticked.contains(value) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool FilterValuesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_shown.size())
        return false;
    setTicked(valueAt(index.row()), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags FilterValuesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

// Looks up the value's positions and finds each in m_shown by binary search, which needs m_shown
// ascending. With the values a, b, a and the filter text "a", m_shown is 0, 2 and the result is
// rows 0 and 1.
QList<int> FilterValuesModel::rowsOf(const QString &value) const
{
    QList<int> rows;
    for (auto it = m_positions.constFind(value); it != m_positions.cend() && it.key() == value; ++it) {
        const auto at = std::lower_bound(m_shown.cbegin(), m_shown.cend(), it.value());
        if (at != m_shown.cend() && *at == it.value())
            rows << int(at - m_shown.cbegin());
    }
    // A QMultiHash doesn't yield equal keys in insertion order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList FilterValuesModel::tickedValues() const
{
    QList<std::pair<quint64, QString>> order;
    order.reserve(m_ticked.size());
    for (auto it = m_ticked.cbegin(); it != m_ticked.cend(); ++it)
        order.append({it.value(), it.key()});
    // Tick numbers are unique, so they alone decide the order.
    std::sort(order.begin(), order.end());
    QStringList out;
    out.reserve(order.size());
    for (const auto &entry : std::as_const(order))
        out << entry.second;
    return out;
}

// A repeated tick returns early and keeps its first number and its place in the order. A value
// without a row can be ticked too; only tickedChanged is then emitted.
void FilterValuesModel::setTicked(const QString &value, bool ticked)
{
    if (ticked == m_ticked.contains(value))
        return;
    if (ticked)
        m_ticked.insert(value, m_nextTick++);
    else
        m_ticked.remove(value);
    for (int row : rowsOf(value))
        Q_EMIT dataChanged(index(row), index(row), {Qt::CheckStateRole});
    Q_EMIT tickedChanged();
}

void FilterValuesModel::clearTicked()
{
    if (m_ticked.isEmpty())
        return;
    m_ticked.clear();
    if (!m_shown.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1), {Qt::CheckStateRole});
    Q_EMIT tickedChanged();
}

void FilterValuesModel::setFilterText(const QString &text)
{
    if (text == m_filter)
        return;
    // A reset, as rows can come and go anywhere in the list; the ticks aren't touched.
    beginResetModel();
    m_filter = text;
    m_shown.clear();
    for (int i = 0; i < m_values.size(); ++i)
        if (m_filter.isEmpty() || m_values.at(i).contains(m_filter, Qt::CaseInsensitive))
            m_shown.append(i);
    endResetModel();
}
