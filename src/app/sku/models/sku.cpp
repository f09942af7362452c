/*
 * Maps the text keys of a bulk upload row to its stored values and composes the row's name cell
 * from four of them. Access by key goes through one lookup and then the access by field. Setting a
 * value leaves the name cell as it was, so a caller runs assignSku() or updateSkuName()
 * afterwards.
 */
#include "sku/models/sku.h"

namespace {
// Indexed by the number of the Field, so the order here must match the enum: "hsn" at 8 is
// Field::hsn.
constexpr std::array<const char *, Sku::kFieldCount> kKeys{"company", "product", "variant", "strength", "pack",
                                                           "salt",    "tradeStatus", "package", "hsn", "GST"};
} // namespace

QString Sku::key(Field field)
{
    return QString::fromLatin1(kKeys[static_cast<int>(field)]);
}

std::optional<Sku::Field> Sku::fieldOfKey(QStringView key)
{
    // The match is exact in case: "GST" gives Field::GST, "gst" gives none.
    for (int i = 0; i < kFieldCount; ++i)
        if (key == QLatin1String(kKeys[i]))
            return static_cast<Field>(i);
    return std::nullopt;
}

Sku::Sku(QString company, QString product, QString variant, QString strength, QString pack, QString salt,
         QString tradeStatus, QString package, QString hsn, QString GST, QString sourceMedicineName,
         QString skipNewSkuCreation)
    : m_values{std::move(company), std::move(product), std::move(variant), std::move(strength), std::move(pack),
               std::move(salt),    std::move(tradeStatus), std::move(package), std::move(hsn), std::move(GST)},
      m_sourceMedicineName(std::move(sourceMedicineName)),
      m_skipNewSkuCreation(std::move(skipNewSkuCreation))
{
}

QString Sku::value(QStringView key) const
{
    const std::optional<Field> field = fieldOfKey(key);
    return field ? value(*field) : QString();
}

bool Sku::setValue(QStringView key, QString text)
{
    const std::optional<Field> field = fieldOfKey(key);
    if (!field)
        return false;
    setValue(*field, std::move(text));
    return true;
}

void Sku::assignSku()
{
    updateSkuName();
}

QString Sku::updateSkuName()
{
    // Replaces text typed into the cell, too.
    m_skuNameText = composeName(value(Field::product), value(Field::variant), value(Field::strength),
                                value(Field::pack));
    return m_skuNameText;
}

QString Sku::composeName(const QString &product, const QString &variant, const QString &strength,
                         const QString &pack)
{
    QString name;
    for (const QString *part : {&product, &variant, &strength, &pack}) {
        // Trimming comes before the check, so a part of blanks adds no space: " Abc ", " ", "650",
        // "15" give "Abc 650 15".
        const QString text = part->trimmed();
        if (text.isEmpty())
            continue;
        if (!name.isEmpty())
            name += QLatin1Char(' ');
        name += text;
    }
    return name;
}
