#pragma once

#include "database.h"

#include <QJsonObject>
#include <QStringList>

// The roles a user holds, as the user's document names them ("role": a list or one text).
QStringList rolesOfUser(const StoredDocument &user);

// Each control key of the role maps to 1 or 0, merged over the given roles: a key is 1 when
// any of them sets it to 1.
QJsonObject roleControlsFor(Database &db, const QStringList &roles);
