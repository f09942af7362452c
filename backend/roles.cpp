/*
 * Reads the roles from a user's document and merges the controls of all stored roles, so a control
 * named only by a role the user lacks still appears, as 0.
 */
#include "roles.h"

#include <QJsonArray>

QStringList rolesOfUser(const StoredDocument &user)
{
    const QJsonValue roleValue = user.doc.value(QStringLiteral("role"));
    QStringList roles;
    if (roleValue.isArray()) {
        for (const QJsonValue &r : roleValue.toArray())
            if (r.isString())
                roles.append(r.toString());
    } else if (roleValue.isString()) {
        roles.append(roleValue.toString());
    }
    return roles;
}

QJsonObject roleControlsFor(Database &db, const QStringList &roles)
{
    QJsonObject merged;
    for (const StoredDocument &role : db.listAll(Kind::UiRoleControls)) {
        const QJsonObject controls = role.doc.value(QStringLiteral("role_control")).toObject();
        const bool held = roles.contains(role.id);
        for (auto it = controls.begin(); it != controls.end(); ++it) {
            // Only the number 1 allows; true or the text "1" counts as 0. A 1 already merged is
            // never lowered.
            const bool allowed = held && it.value().toInt() == 1;
            if (allowed || !merged.contains(it.key()))
                merged.insert(it.key(), allowed ? 1 : 0);
        }
    }
    return merged;
}
