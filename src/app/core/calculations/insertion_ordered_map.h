#pragma once

#include <QHash>
#include <QList>

// A map that iterates in the order keys were first inserted. Replacing the
// value of a present key keeps its place; a removed key inserted again goes to
// the end. Lookups are hashed, so large maps stay cheap.
template <typename K, typename V>
class InsertionOrderedMap {
public:
    bool contains(const K &key) const { return m_values.contains(key); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    qsizetype size() const { return m_keys.size(); }
    const QList<K> &keys() const { return m_keys; }

    void insert(const K &key, const V &value)
    {
        auto it = m_values.find(key);
        if (it == m_values.end()) {
            m_keys.append(key);
            m_values.insert(key, value);
        } else {
            *it = value;
        }
    }

    bool remove(const K &key)
    {
        if (!m_values.remove(key))
            return false;
        m_keys.removeOne(key);
        return true;
    }

    void clear()
    {
        m_keys.clear();
        m_values.clear();
    }

    V value(const K &key, const V &fallback = V()) const { return m_values.value(key, fallback); }
    const V *find(const K &key) const
    {
        auto it = m_values.constFind(key);
        return it == m_values.cend() ? nullptr : &it.value();
    }
    V *find(const K &key)
    {
        auto it = m_values.find(key);
        return it == m_values.end() ? nullptr : &it.value();
    }

    // Values in insertion order.
    QList<V> values() const
    {
        QList<V> out;
        out.reserve(m_keys.size());
        for (const K &k : m_keys)
            out.append(m_values.value(k));
        return out;
    }

    bool operator==(const InsertionOrderedMap &other) const
    {
        return m_keys == other.m_keys && m_values == other.m_values;
    }

private:
    QList<K> m_keys;
    QHash<K, V> m_values;
};
