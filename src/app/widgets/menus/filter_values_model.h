#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStringList>

// The values of a column filter as a checkable list: one row per value that
// matches the filter text, Qt::CheckStateRole for whether it is ticked. The
// ticked values are a set of their own, so hidden values stay ticked and a
// toggle costs the same for five values as for five thousand.
class FilterValuesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FilterValuesModel(QStringList values, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Every value, whatever the filter text.
    const QStringList &values() const { return m_values; }
    // The value shown in a row.
    QString valueAt(int row) const;
    // Rows showing this value now (more than one when the value is listed twice).
    QList<int> rowsOf(const QString &value) const;

    bool isTicked(const QString &value) const { return m_ticked.contains(value); }
    bool hasTicked() const { return !m_ticked.isEmpty(); }
    // Ticked values in the order they were ticked; ticking again after an
    // untick puts a value last.
    QStringList tickedValues() const;
    void setTicked(const QString &value, bool ticked);
    void clearTicked();

    // Shows only the values that contain the text, ignoring case; an empty
    // text shows them all.
    void setFilterText(const QString &text);
    QString filterText() const { return m_filter; }

Q_SIGNALS:
    void tickedChanged();

private:
    QStringList m_values;
    QMultiHash<QString, int> m_positions; // value → its positions in m_values
    QList<int> m_shown;                    // positions in m_values, ascending
    QHash<QString, quint64> m_ticked;      // value → when it was ticked
    quint64 m_nextTick = 0;
    QString m_filter;
};
