#pragma once

#include "core/calculations/money.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QJsonValue;

// Writes compact JSON text member by member, in the order written, without
// building a QJsonObject first: the long lists of a bill's submission are
// written this way.
class JsonTextWriter {
public:
    JsonTextWriter &beginObject();
    JsonTextWriter &endObject();
    JsonTextWriter &beginArray();
    JsonTextWriter &endArray();

    // A member's key; the next value written is its value.
    JsonTextWriter &key(QLatin1StringView name);
    JsonTextWriter &value(const QString &text);
    JsonTextWriter &value(qint64 number);
    JsonTextWriter &value(int number) { return value(qint64(number)); }
    JsonTextWriter &value(double number);
    // An amount as the JSON number of its double (25, 12.5, 12.35).
    JsonTextWriter &value(Money amount) { return value(amount.toDouble()); }
    JsonTextWriter &value(bool flag);
    JsonTextWriter &value(const QJsonValue &value);
    // JSON text written as it is (an object or list written elsewhere).
    JsonTextWriter &raw(const QByteArray &json);

    const QByteArray &text() const { return m_out; }
    void reserve(qsizetype bytes) { m_out.reserve(bytes); }

    static void appendString(QByteArray &out, const QString &text);

private:
    void separate();

    QByteArray m_out;
    // Per open object or list: nothing written in it yet.
    QList<bool> m_first;
    bool m_afterKey = false;
};
