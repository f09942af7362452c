#pragma once

#include <QJsonObject>
#include <QString>

// A supplier's address in its parts, as the supplier records of every
// subsystem carry it.
struct SupplierAddress {
    QString unitNo;
    QString street;
    QString locality;
    QString area;
    QString city;
    QString pin;
    QString state;

    // The parts as resolveSupplierAddress reads them: trimmed, "pin" else
    // "addressPinCode", a one-line "address" split when the parts are missing.
    static SupplierAddress fromRecord(const QJsonObject &record);

    // The non-empty parts, unit to state, joined with ", ".
    QString joined() const;

    bool operator==(const SupplierAddress &) const = default;
};
