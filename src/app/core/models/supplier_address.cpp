/*
 * Fills an address from a supplier record through resolveSupplierAddress and joins its parts into
 * one line.
 */
#include "core/models/supplier_address.h"

#include "core/calculations/supplier_address_utils.h"

#include <QMap>
#include <QStringList>

SupplierAddress SupplierAddress::fromRecord(const QJsonObject &record)
{
    // A key absent from this map yields an empty string, which joined() later skips.
    const QMap<QString, QString> parts = resolveSupplierAddress(record);
    SupplierAddress address;
    address.unitNo = parts.value(QStringLiteral("unitNo"));
    address.street = parts.value(QStringLiteral("street"));
    address.locality = parts.value(QStringLiteral("locality"));
    address.area = parts.value(QStringLiteral("area"));
    address.city = parts.value(QStringLiteral("city"));
    address.pin = parts.value(QStringLiteral("pin"));
    address.state = parts.value(QStringLiteral("state"));
    return address;
}

QString SupplierAddress::joined() const
{
    QStringList parts;
    // The order of this list is the output order: city "Pune" and pin "411001" alone give "Pune,
    // 411001".
    for (const QString *part : {&unitNo, &street, &locality, &area, &city, &pin, &state})
        if (!part->isEmpty())
            parts.append(*part);
    return parts.join(QStringLiteral(", "));
}
