/*
 * Collects a supplier's address from a JSON record into a map keyed by part name. Values stored
 * under the part names come first; the one-line "address" is split only when unitNo, street,
 * locality and area are all blank. The split fills the parts from the end, with the last piece as
 * area, and leaves city, state and pin as they were read.
 */
#include "core/calculations/supplier_address_utils.h"

#include "core/calculations/number_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QString field(const QJsonObject &record, const QString &key)
{
    return NumberText::textOf(record.value(key)).trimmed();
}

QStringList trimmedParts(const QString &text, const QRegularExpression &separator)
{
    QStringList parts;
    for (const QString &part : text.split(separator)) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            parts << t;
    }
    return parts;
}

} // namespace

QMap<QString, QString> resolveSupplierAddress(const QJsonObject &record)
{
    QMap<QString, QString> out;
    for (const char *key : {"unitNo", "street", "locality", "area", "city", "state"})
        out.insert(QString::fromLatin1(key), field(record, QString::fromLatin1(key)));
    // The fallback applies only to a missing or null pin; a pin stored as an empty string stays
    // empty.
    const QJsonValue pin = record.value(QStringLiteral("pin"));
    out.insert(QStringLiteral("pin"), pin.isUndefined() || pin.isNull()
                                          ? field(record, QStringLiteral("addressPinCode"))
                                          : NumberText::textOf(pin).trimmed());

    const QString address = field(record, QStringLiteral("address"));
    const bool partsEmpty = out.value(QStringLiteral("unitNo")).isEmpty() && out.value(QStringLiteral("street")).isEmpty()
        && out.value(QStringLiteral("locality")).isEmpty() && out.value(QStringLiteral("area")).isEmpty();
    if (!partsEmpty || address.isEmpty())
        return out;

    static const QRegularExpression comma(QStringLiteral(","));
    static const QRegularExpression spaces(QStringLiteral(" "));
    // Blank pieces drop out here, so a text such as ", ," leaves no parts and the four entries
    // stay empty.
    QStringList parts = trimmedParts(address, comma);
    // A one-line address without commas is split into words; stray commas
    // around it do not become parts.
    if (parts.size() == 1)
        parts = trimmedParts(parts.first(), spaces);

    const qsizetype n = parts.size();
    if (n == 1) {
        out[QStringLiteral("area")] = parts[0];
    } else if (n == 2) {
        out[QStringLiteral("locality")] = parts[0];
        out[QStringLiteral("area")] = parts[1];
    } else if (n == 3) {
        out[QStringLiteral("street")] = parts[0];
        out[QStringLiteral("locality")] = parts[1];
        out[QStringLiteral("area")] = parts[2];
    } else if (n >= 4) {
        out[QStringLiteral("area")] = parts[n - 1];
        out[QStringLiteral("locality")] = parts[n - 2];
        out[QStringLiteral("street")] = parts[n - 3];
        // Surplus leading pieces go together into the unit: "A, B, C, D, E" gives area E, locality
        // D, street C and unitNo "A, B".
        out[QStringLiteral("unitNo")] = parts.mid(0, n - 3).join(QStringLiteral(", "));
    }
    return out;
}
