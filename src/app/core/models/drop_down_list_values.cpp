#include "core/models/drop_down_list_values.h"

#include "core/utils/json_values.h"

#include <QJsonArray>

QJsonObject DropDownListValues::categories;
QMap<QString, QStringList> DropDownListValues::categorySubCategory;
QStringList DropDownListValues::variant;
QStringList DropDownListValues::formList;
QStringList DropDownListValues::packs;
QStringList DropDownListValues::temperatures;
QStringList DropDownListValues::drugType;
QStringList DropDownListValues::trades;
QStringList DropDownListValues::sellingStatus;
QStringList DropDownListValues::skuNameParameters;
QStringList DropDownListValues::packagingType;
QStringList DropDownListValues::gst;
QStringList DropDownListValues::strength;
QJsonObject DropDownListValues::sellLooseRestrictions;

namespace {
QStringList textsOf(const QJsonValue &value)
{
    QStringList out;
    const QJsonArray entries = value.toArray();
    for (const QJsonValue &entry : entries)
        if (entry.isString() || entry.isDouble())
            out << jsonText(entry);
    return out;
}
// A list whose entries are all texts; nothing otherwise.
std::optional<QStringList> strictTexts(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    const QJsonArray entries = value.toArray();
    for (const QJsonValue &entry : entries) {
        if (!entry.isString())
            return std::nullopt;
        out << entry.toString();
    }
    return out;
}

QString notTexts(const QString &key)
{
    return QStringLiteral("\"%1\" is absent or not a list of texts").arg(key);
}

} // namespace

std::optional<QString> DropDownListValues::fillInOrder(const QJsonObject &document)
{
    QMap<QString, QStringList> subCategories;
    const QJsonObject given = document.value(QLatin1String("categories")).toObject();
    for (auto it = given.begin(); it != given.end(); ++it) {
        QStringList subs;
        if (it.value().isObject()) {
            subs = it.value().toObject().keys();
        } else if (it.value().isArray()) {
            const auto texts = strictTexts(it.value());
            if (!texts)
                return QStringLiteral("the subcategories of \"%1\" are not all texts").arg(it.key());
            subs = *texts;
        }
        subCategories.insert(it.key(), subs);
    }
    categorySubCategory = subCategories;
    QJsonObject byName;
    for (auto it = subCategories.cbegin(); it != subCategories.cend(); ++it)
        byName.insert(it.key(), QJsonArray::fromStringList(it.value()));
    categories = byName;

    const std::pair<const char *, QStringList *> lists[] = {
        {"variant", &variant},         {"formList", &formList},           {"packs", &packs},
        {"temperatures", &temperatures}, {"drugType", &drugType},         {"trades", &trades},
        {"sellingStatus", &sellingStatus}, {"skuNameParameters", nullptr}, {"packagingType", &packagingType},
        {"gst", &gst},                 {"strength", &strength}};
    for (const auto &[name, target] : lists) {
        const QString key = QString::fromLatin1(name);
        const auto texts = strictTexts(document.value(key));
        if (!texts)
            return notTexts(key);
        if (target)
            *target = *texts;
    }
    sellLooseRestrictions = document.value(QLatin1String("sellLooseRestrictions")).toObject();
    return std::nullopt;
}

void DropDownListValues::fillFrom(const QJsonObject &document)
{
    categories = document.value(QLatin1String("categories")).toObject();
    variant = textsOf(document.value(QLatin1String("variant")));
    formList = textsOf(document.value(QLatin1String("formList")));
    packs = textsOf(document.value(QLatin1String("packs")));
    temperatures = textsOf(document.value(QLatin1String("temperatures")));
    drugType = textsOf(document.value(QLatin1String("drugType")));
    trades = textsOf(document.value(QLatin1String("trades")));
    sellingStatus = textsOf(document.value(QLatin1String("sellingStatus")));
    skuNameParameters = textsOf(document.value(QLatin1String("skuNameParameters")));
    packagingType = textsOf(document.value(QLatin1String("packagingType")));
    gst = textsOf(document.value(QLatin1String("gst")));
    strength = textsOf(document.value(QLatin1String("strength")));
    sellLooseRestrictions = document.value(QLatin1String("sellLooseRestrictions")).toObject();
}

bool DropDownListValues::addPackagingType(const QString &type)
{
    if (type.isEmpty() || packagingType.contains(type))
        return false;
    packagingType.append(type);
    return true;
}
