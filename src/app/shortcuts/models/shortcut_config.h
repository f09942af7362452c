#pragma once

#include "core/calculations/insertion_ordered_map.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One binding of a shortcut template.
struct ShortcutConfig {
    QString action;
    QString keyCombination;
    QString description;
    QString category = QStringLiteral("general");

    // Absent or null keys give empty texts and the category "general"; a
    // value of another kind throws std::invalid_argument.
    static ShortcutConfig fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    bool operator==(const ShortcutConfig &) const = default;
};

size_t qHash(const ShortcutConfig &config, size_t seed = 0) noexcept;

// One named set of bindings: per module an ordered list, modules in the
// template's order.
struct ShortcutTemplate {
    QString templateName;
    QString displayName;
    QString description;
    bool isActive = true;
    InsertionOrderedMap<QString, QList<ShortcutConfig>> shortcuts;

    // Modules come in `moduleOrder` first, then any others in the object's
    // (alphabetical) order: a QJsonObject does not keep the text's order.
    // A member of "shortcuts" that is not a list is skipped; any other value
    // of the wrong kind throws std::invalid_argument.
    static ShortcutTemplate fromJson(const QJsonObject &json, const QStringList &moduleOrder = {});
    // The JSON text as the server sends it, modules in the text's order.
    // Throws std::invalid_argument when it is not a JSON object.
    static ShortcutTemplate fromJsonText(const QByteArray &text);

    QStringList getAvailableModules() const { return shortcuts.keys(); }
    // A new empty list for a module that the template lacks.
    QList<ShortcutConfig> getShortcutsForModule(const QString &module) const { return shortcuts.value(module); }
    // The first config of the module with that action.
    std::optional<ShortcutConfig> getShortcutForAction(const QString &module, const QString &action) const;
};

// The member names of the object at `key` of the JSON text's top-level
// object, in the order the text writes them; empty when there is none.
QStringList jsonMemberOrder(const QByteArray &text, const QString &key);
