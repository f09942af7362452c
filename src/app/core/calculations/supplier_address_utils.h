#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

// Address parts of a supplier record: "unitNo", "street", "locality", "area",
// "city", "pin" and "state", each trimmed. A record with none of the first
// four parts gets them from its one-line "address".
QMap<QString, QString> resolveSupplierAddress(const QJsonObject &record);
