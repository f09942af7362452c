/*
 * Builds a JSON object whose text keeps insertion order. Each insert stores a member both as a
 * QJsonValue and as finished text, so toJsonText() only joins the stored pieces while
 * toJsonObject() rebuilds a normal QJsonObject from the values.
 */
#include "core/utils/ordered_json_object.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A JSON value as compact text; a document holds only arrays and objects, so
// a scalar is written inside a one-element array that is then cut away.
QString valueText(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the first and last byte, the array's brackets: 5 is written as [5] and cut back to 5.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

void OrderedJsonObject::insert(const QString &key, const QJsonValue &value)
{
    m_members.append({key, value, valueText(value)});
}

void OrderedJsonObject::insert(const QString &key, const OrderedJsonObject &object)
{
    // The nested text is taken now, which keeps its own member order; later inserts into the
    // nested object do not show up here.
    m_members.append({key, object.toJsonObject(), object.toJsonText()});
}

void OrderedJsonObject::insert(const QString &key, const QList<OrderedJsonObject> &objects)
{
    QJsonArray array;
    QStringList texts;
    for (const OrderedJsonObject &object : objects) {
        array.append(object.toJsonObject());
        texts.append(object.toJsonText());
    }
    // An empty list gives "[]".
    m_members.append({key, array, QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']')});
}

QStringList OrderedJsonObject::keys() const
{
    QStringList out;
    for (const Member &member : m_members)
        out.append(member.key);
    return out;
}

QJsonObject OrderedJsonObject::toJsonObject() const
{
    QJsonObject out;
    for (const Member &member : m_members)
        out.insert(member.key, member.value);
    return out;
}

QString OrderedJsonObject::toJsonText() const
{
    QStringList parts;
    for (const Member &member : m_members)
        parts.append(valueText(member.key) + QLatin1Char(':') + member.text);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}
