/*
 * Reads shortcut templates from JSON and finds bindings in them. A QJsonObject sorts its members
 * by name, so fromJsonText takes the values from the parsed document and has a small cursor walk
 * the same bytes again to recover the order in which the modules were written. fromJson then joins
 * the two, filling the insertion-ordered map in that order. A value of an unaccepted kind leaves
 * as std::invalid_argument, so a caller gets a complete template or none.
 */
#include "shortcuts/models/shortcut_config.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <stdexcept>

namespace {

// An empty string is a value and does not bring in the fallback: a category written as "" stays
// empty instead of becoming "general".
QString textOf(const QJsonObject &json, const char *key, const QString &fallback = {})
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        throw std::invalid_argument(std::string("shortcut field is not text: ") + key);
    return value.toString();
}

// Walks JSON text that QJsonDocument has already accepted.
struct JsonCursor {
    // Only a reference: the text must outlive the cursor.
    const QByteArray &text;
    qsizetype at = 0;

    bool atEnd() const { return at >= text.size(); }
    // Answers '\0' at the end, so callers can compare the result without a bounds check of their
    // own.
    char peek() const { return atEnd() ? '\0' : text.at(at); }
    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\n' || peek() == '\r' || peek() == '\t'))
            ++at;
    }
    // The cursor must stand on the opening quote; it ends just after the closing one.
    QString readString()
    {
        const qsizetype start = at;
        ++at; // opening quote
        // A backslash takes the next byte with it, so an escaped quote does not end the string. In
        // "a\"b" the steps are 1, 2 and 1 bytes, which lands on the closing quote.
        while (!atEnd() && peek() != '"')
            at += peek() == '\\' ? 2 : 1;
        ++at; // closing quote
        // The raw token goes back through Qt's parser, so escapes and UTF-8 decode exactly as they
        // did for the QJsonObject keys these names are compared with. The brackets are there
        // because fromJson expects an array or object at the top level.
        const QByteArray token = "[" + text.mid(start, at - start) + "]";
        return QJsonDocument::fromJson(token).array().at(0).toString();
    }
    // Leaves the cursor just after a string, object or array, but on the comma or closing bracket
    // that follows a number, true, false or null. For {"a":[1,2]} the depth runs 1, 2, 1, 0 and
    // the walk stops behind the last brace.
    void skipValue()
    {
        if (peek() == '"') {
            readString();
            return;
        }
        int depth = 0;
        while (!atEnd()) {
            const char c = peek();
            // Strings are skipped whole, so a bracket or comma inside one, as in "Ctrl+]", does
            // not disturb the depth.
            if (c == '"') {
                readString();
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                // At depth 0 this bracket closes the surrounding object, as after true in
                // {"isActive":true}; it stays unread so that members can see its own end.
                if (depth == 0)
                    return;
                --depth;
                if (depth == 0) {
                    ++at;
                    return;
                }
            } else if (c == ',' && depth == 0) {
                return;
            }
            ++at;
        }
    }
    // At '{': calls visit(name) for each member with the cursor on its value;
    // visit must leave the cursor after the value.
    template <typename Visit>
    void members(Visit visit)
    {
        ++at;
        for (;;) {
            skipSpace();
            if (atEnd() || peek() == '}') {
                ++at;
                return;
            }
            if (peek() == ',') {
                ++at;
                continue;
            }
            const QString name = readString();
            skipSpace();
            ++at; // ':'
            skipSpace();
            visit(name);
        }
    }
};

} // namespace

ShortcutConfig ShortcutConfig::fromJson(const QJsonObject &json)
{
    ShortcutConfig config;
    config.action = textOf(json, "action");
    config.keyCombination = textOf(json, "keyCombination");
    config.description = textOf(json, "description");
    config.category = textOf(json, "category", QStringLiteral("general"));
    return config;
}

QJsonObject ShortcutConfig::toJson() const
{
    return {{QStringLiteral("action"), action},
            {QStringLiteral("keyCombination"), keyCombination},
            {QStringLiteral("description"), description},
            {QStringLiteral("category"), category}};
}

QString ShortcutConfig::toString() const
{
    return QStringLiteral("ShortcutConfig(action: ") + action + QStringLiteral(", keyCombination: ") + keyCombination
           + QStringLiteral(", description: ") + description + QStringLiteral(", category: ") + category
           + QLatin1Char(')');
}

size_t qHash(const ShortcutConfig &config, size_t seed) noexcept
{
    // Takes in the same four fields that operator== compares, so equal configs get equal hashes; a
    // field added to the struct does not break that rule.
    return (qHash(config.action) ^ qHash(config.keyCombination) ^ qHash(config.description) ^ qHash(config.category))
           ^ seed;
}

ShortcutTemplate ShortcutTemplate::fromJson(const QJsonObject &json, const QStringList &moduleOrder)
{
    ShortcutTemplate result;
    const QJsonValue shortcuts = json.value(QStringLiteral("shortcuts"));
    if (!shortcuts.isUndefined() && !shortcuts.isNull()) {
        if (!shortcuts.isObject())
            throw std::invalid_argument("\"shortcuts\" is not an object");
        const QJsonObject modules = shortcuts.toObject();
        QStringList order;
        // Names the object lacks are dropped and repeats count once. With moduleOrder b, x, b and
        // modules a, b, c, this loop gives b and the next one adds a and c.
        for (const QString &name : moduleOrder)
            if (modules.contains(name) && !order.contains(name))
                order.append(name);
        for (const QString &name : modules.keys())
            if (!order.contains(name))
                order.append(name);
        for (const QString &module : order) {
            const QJsonValue list = modules.value(module);
            // Such a module stays out of the map altogether, so getAvailableModules does not list
            // it.
            if (!list.isArray())
                continue;
            QList<ShortcutConfig> configs;
            for (const QJsonValue &entry : list.toArray()) {
                if (!entry.isObject())
                    throw std::invalid_argument("a shortcut is not an object");
                configs.append(ShortcutConfig::fromJson(entry.toObject()));
            }
            result.shortcuts.insert(module, configs);
        }
    }
    result.templateName = textOf(json, "templateName");
    result.displayName = textOf(json, "displayName");
    result.description = textOf(json, "description");
    const QJsonValue active = json.value(QStringLiteral("isActive"));
    // Absent or null leaves the struct's default, which is true.
    if (!active.isUndefined() && !active.isNull()) {
        if (!active.isBool())
            throw std::invalid_argument("\"isActive\" is not a flag");
        result.isActive = active.toBool();
    }
    return result;
}

ShortcutTemplate ShortcutTemplate::fromJsonText(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Tested before isObject: a failed parse also yields a document that is no object, and the
    // parser's own message would be lost.
    if (error.error != QJsonParseError::NoError)
        throw std::invalid_argument(error.errorString().toStdString());
    if (!document.isObject())
        throw std::invalid_argument("the template is not an object");
    return fromJson(document.object(), jsonMemberOrder(text, QStringLiteral("shortcuts")));
}

std::optional<ShortcutConfig> ShortcutTemplate::getShortcutForAction(const QString &module,
                                                                    const QString &action) const
{
    if (!shortcuts.contains(module))
        return std::nullopt;
    for (const ShortcutConfig &config : shortcuts.value(module))
        if (config.action == action)
            return config;
    return std::nullopt;
}

QStringList jsonMemberOrder(const QByteArray &text, const QString &key)
{
    // The cursor checks no syntax itself and relies on well-formed input with an object at the
    // top, so anything else has to be turned away before the walk.
    if (!QJsonDocument::fromJson(text).isObject())
        return {};
    JsonCursor cursor{text};
    cursor.skipSpace();
    QStringList names;
    cursor.members([&](const QString &name) {
        // Both branches consume the value, as the outer members call requires: the inner members
        // call ends behind the closing brace, and skipValue handles other keys as well as a
        // matching key whose value is no object.
        if (name == key && cursor.peek() == '{') {
            cursor.members([&](const QString &member) {
                names.append(member);
                cursor.skipValue();
            });
        } else {
            cursor.skipValue();
        }
    });
    return names;
}
