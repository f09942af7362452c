/*
 * Fills the choice lists from a JSON document and lets them grow by single values afterwards. The
 * document text is parsed twice: Qt supplies the values, libbson the order of the categories, and
 * fill() joins the two. Changes to the lists end in notifyListeners(), so views can read them
 * again.
 */
#include "core/models/drop_down_list_values.h"

#include "core/logging/logger.h"
#include "core/state/shared_states.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <bson/bson.h>

namespace {

// A list whose entries are all texts; nothing otherwise.
std::optional<QStringList> strictTexts(const QJsonValue &value)
{
    // An absent key arrives as an undefined value and fails here, while an empty array passes as
    // an empty list.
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

// The member names of the document's "categories" object as the text has
// them; QJsonObject sorts its keys. libbson's reader keeps the order.
QStringList categoryKeysInTextOrder(const QByteArray &text)
{
    QStringList out;
    // bson_t is over-aligned, so it is held by hand rather than in a smart pointer.
    struct Document {
        bson_t *doc = nullptr;
        ~Document()
        {
            if (doc)
                bson_destroy(doc);
        }
    } parsed;
    bson_error_t error;
    // Text that libbson cannot read gives an empty order, and fill() then falls back to name
    // order.
    parsed.doc = bson_new_from_json(reinterpret_cast<const uint8_t *>(text.constData()), text.size(), &error);
    if (!parsed.doc)
        return out;
    bson_iter_t iter;
    bson_iter_t child;
    if (!bson_iter_init_find(&iter, parsed.doc, "categories") || !BSON_ITER_HOLDS_DOCUMENT(&iter)
        || !bson_iter_recurse(&iter, &child))
        return out;
    // The iterators point into the parsed document, which must outlive this loop. A name given
    // twice appears twice here; fill() drops the repeat.
    while (bson_iter_next(&child))
        out << QString::fromUtf8(bson_iter_key(&child));
    return out;
}

} // namespace

DropDownListValues *DropDownListValues::instance()
{
    return SharedStates::get<DropDownListValues>();
}

std::optional<QString> DropDownListValues::fillInOrder(const QByteArray &documentText)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(documentText, &error);
    // Leaves before fill(), so the lists stay untouched and nobody is notified.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("the document is not a JSON object");
    return fill(document.object(), categoryKeysInTextOrder(documentText));
}

std::optional<QString> DropDownListValues::fillInOrder(const QJsonObject &document)
{
    return fill(document, {});
}

std::optional<QString> DropDownListValues::fill(const QJsonObject &document, const QStringList &categoryOrder)
{
    // A missing "categories", or one that is not an object, reads as empty and so clears the
    // categories instead of failing.
    const QJsonObject given = document.value(QLatin1String("categories")).toObject();
    // The text's order for the names the decoded object holds (a name given
    // twice counts once), then any it did not give in order.
    QStringList names;
    QSet<QString> seen;
    for (const QString &name : categoryOrder)
        if (given.contains(name) && !seen.contains(name)) {
            names << name;
            seen.insert(name);
        }
    // For text order "Toys", "Food" both names are already seen and nothing is added; with no
    // order given, this loop yields "Food", "Toys".
    for (auto it = given.begin(); it != given.end(); ++it)
        if (!seen.contains(it.key()))
            names << it.key();

    QMap<QString, QStringList> subCategories;
    for (const QString &name : names) {
        const QJsonValue value = given.value(name);
        QStringList subs;
        // An object contributes its keys, sorted by name; a value that is neither object nor array
        // gives a category without subcategories.
        if (value.isObject()) {
            subs = value.toObject().keys();
        } else if (value.isArray()) {
            const auto texts = strictTexts(value);
            // Returns before any member is changed, so one bad category leaves every list as it
            // was.
            if (!texts)
                return QStringLiteral("the subcategories of \"%1\" are not all texts").arg(name);
            subs = *texts;
        }
        subCategories.insert(name, subs);
    }
    m_categorySubCategory = subCategories;
    m_categories = names;

    // The order decides what a failure leaves behind: a bad "gst" comes after "packagingType" was
    // replaced and before "strength" is touched. A null target is checked but not stored.
    const std::pair<const char *, QStringList *> lists[] = {
        {"variant", &m_variant},           {"formList", &m_formList},         {"packs", &m_packs},
        {"temperatures", &m_temperatures}, {"drugType", &m_drugType},         {"trades", &m_trades},
        {"sellingStatus", &m_sellingStatus}, {"skuNameParameters", nullptr},  {"packagingType", &m_packagingType},
        {"gst", &m_gst},                   {"strength", &m_strength}};
    std::optional<QString> failure;
    for (const auto &[name, target] : lists) {
        const QString key = QString::fromLatin1(name);
        const auto texts = strictTexts(document.value(key));
        if (!texts) {
            failure = notTexts(key);
            break;
        }
        if (target)
            *target = *texts;
    }
    if (!failure)
        m_sellLooseRestrictions = document.value(QLatin1String("sellLooseRestrictions")).toObject();
    // Runs after a failure too, since the categories and perhaps some lists have already changed.
    notifyListeners();
    return failure;
}

// These names are matched exactly and differ from the document's keys, "GST" against "gst". The
// pointer leads to the member itself, so the caller's append changes the real list.
QStringList *DropDownListValues::listNamed(const QString &listName)
{
    const std::pair<const char *, QStringList *> lists[] = {
        {"Variant", &m_variant},         {"FormList", &m_formList},         {"Packs", &m_packs},
        {"Temperatures", &m_temperatures}, {"DrugType", &m_drugType},       {"Trades", &m_trades},
        {"SellingStatus", &m_sellingStatus}, {"PackagingType", &m_packagingType}, {"GST", &m_gst}};
    for (const auto &[name, list] : lists)
        if (listName == QLatin1String(name))
            return list;
    return nullptr;
}

DropDownListValues::Choice DropDownListValues::addNewItem(const QString &listName, const QString &value)
{
    // A record without the value chooses nothing; an empty entry is no choice to offer.
    if (value.isEmpty())
        return {value, std::nullopt};
    if (listName == QLatin1String("Categories")) {
        // Tested before the "drug" rule, so a document that lists "drug" itself keeps it.
        if (m_categories.contains(value))
            return {value, std::nullopt};
        if (value == QLatin1String("drugs") || value == QLatin1String("drug"))
            return {QStringLiteral("Medicines"), std::nullopt};
        // Offered as its own only subcategory; the category list stays as the document gave it.
        m_categorySubCategory.insert(value, QStringList{value});
        notifyListeners();
        return {value, value};
    }
    if (listName == QLatin1String("Strength")) {
        // Ignores case and returns the listed spelling: with "mg" in the list, "MG" selects "mg"
        // and adds nothing.
        for (const QString &unit : std::as_const(m_strength))
            if (unit.compare(value, Qt::CaseInsensitive) == 0)
                return {unit, std::nullopt};
        m_strength.append(value);
        notifyListeners();
        return {value, std::nullopt};
    }
    if (QStringList *list = listNamed(listName)) {
        // Case matters here, unlike for strengths, so another spelling becomes a new entry.
        if (!list->contains(value)) {
            list->append(value);
            notifyListeners();
        }
        return {value, std::nullopt};
    }
    Logger::writeLog(QStringLiteral("Invalid category"));
    return {value, std::nullopt};
}

void DropDownListValues::addDrugTypes(const QStringList &types)
{
    bool added = false;
    // Checks the growing list, so a type repeated in the input is added once; listeners hear of
    // the whole batch in one notification.
    for (const QString &type : types)
        if (!m_drugType.contains(type)) {
            m_drugType.append(type);
            added = true;
        }
    if (added)
        notifyListeners();
}

bool DropDownListValues::addPackagingType(const QString &type)
{
    if (type.isEmpty() || m_packagingType.contains(type))
        return false;
    m_packagingType.append(type);
    notifyListeners();
    return true;
}
