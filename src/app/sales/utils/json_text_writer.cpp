/*
 * Appends JSON text to one byte buffer as calls arrive, keeping just enough state to place commas.
 * Keys, values and opening brackets first go through separate(), which consults a stack with one
 * flag per open container and a marker for a key still waiting for its value. Calls must nest
 * properly: each begin needs its matching end, and each key inside an object needs one value after
 * it. Nothing checks this, so a wrong order gives invalid JSON.
 */
#include "sales/utils/json_text_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <cmath>

// Decides whether a comma is due. For {"a":1,"b":2}, key a finds the object's flag true and writes
// none, value 1 only clears the key marker, and key b finds the flag false and writes the comma.
void JsonTextWriter::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // Outside any container there is nothing to separate, so a top-level value gets no comma.
    if (!m_first.isEmpty()) {
        if (!m_first.last())
            m_out += ',';
        m_first.last() = false;
    }
}

JsonTextWriter &JsonTextWriter::beginObject()
{
    // Runs before the new flag is pushed, so a comma lands in the enclosing container and marks
    // that one as no longer empty.
    separate();
    m_out += '{';
    m_first.append(true);
    return *this;
}

JsonTextWriter &JsonTextWriter::endObject()
{
    m_out += '}';
    // Drops this container's flag, bringing the enclosing one back on top. The list must not be
    // empty, so an end without a begin is not allowed.
    m_first.removeLast();
    return *this;
}

JsonTextWriter &JsonTextWriter::beginArray()
{
    separate();
    m_out += '[';
    m_first.append(true);
    return *this;
}

JsonTextWriter &JsonTextWriter::endArray()
{
    m_out += ']';
    m_first.removeLast();
    return *this;
}

JsonTextWriter &JsonTextWriter::key(QLatin1StringView name)
{
    separate();
    m_out += '"';
    // The name is copied without escaping, so it must be plain ASCII with no quote, backslash or
    // control character.
    m_out.append(name.data(), name.size());
    m_out += "\":";
    m_afterKey = true;
    return *this;
}

// Adds the text with its quotes but no comma; value() calls separate() first.
void JsonTextWriter::appendString(QByteArray &out, const QString &text)
{
    out += '"';
    // Most texts of a bill are plain ASCII with nothing to escape: copied as they are.
    bool plain = true;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // Characters from 0x80 up need more than one byte in UTF-8, so they rule out the
        // one-byte-per-character copy below.
        if (u < 0x20 || u >= 0x80 || u == '"' || u == '\\') {
            plain = false;
            break;
        }
    }
    if (plain) {
        const qsizetype at = out.size();
        // Sized once up front: every character is known to be ASCII here, so the byte count equals
        // the character count.
        out.resize(at + text.size());
        char *to = out.data() + at;
        for (const QChar ch : text)
            *to++ = char(ch.unicode());
        out += '"';
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // The cast matters where char is signed: bytes of a multi-byte character would be
            // negative and be taken for control characters. As unsigned they are 0x80 or more and
            // are copied unchanged.
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

JsonTextWriter &JsonTextWriter::value(const QString &text)
{
    separate();
    appendString(m_out, text);
    return *this;
}

JsonTextWriter &JsonTextWriter::value(qint64 number)
{
    separate();
    m_out += QByteArray::number(number);
    return *this;
}

JsonTextWriter &JsonTextWriter::value(double number)
{
    separate();
    // JSON has no NaN or infinity: written as null, as QJsonDocument does.
    if (!std::isfinite(number))
        m_out += "null";
    else
        m_out += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
    return *this;
}

JsonTextWriter &JsonTextWriter::value(bool flag)
{
    separate();
    m_out += flag ? "true" : "false";
    return *this;
}

// Scalars go to the typed overloads and containers to raw(), each of which calls separate()
// itself. Only the default branch, for null and undefined, must call it here.
JsonTextWriter &JsonTextWriter::value(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return value(v.toBool());
    case QJsonValue::Double:
        return value(v.toDouble());
    case QJsonValue::String:
        return value(v.toString());
    case QJsonValue::Array:
        return raw(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return raw(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        separate();
        m_out += "null";
        return *this;
    }
}

// The text is neither checked nor escaped, so it must be one complete JSON value. Empty text after
// a key would leave that key without a value.
JsonTextWriter &JsonTextWriter::raw(const QByteArray &json)
{
    separate();
    m_out += json;
    return *this;
}
