#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// A JSON object that keeps its members in the order they were inserted, for
// request bodies whose member order is part of what the service reads.
// QJsonObject sorts its keys, so the text is written here.
class OrderedJsonObject {
public:
    void insert(const QString &key, const QJsonValue &value);
    void insert(const QString &key, const OrderedJsonObject &object);
    void insert(const QString &key, const QList<OrderedJsonObject> &objects);

    QStringList keys() const;
    QJsonObject toJsonObject() const;
    // Compact JSON text, members in insertion order.
    QString toJsonText() const;

private:
    struct Member {
        QString key;
        QJsonValue value; // as QJsonObject sees it
        QString text;     // as written
    };
    QList<Member> m_members;
};
