/*
 * Holds the state of a form that creates or edits one SKU and saves it to the server. In edit mode
 * the constructor fills texts and choices from the given JSON record, and a web look-up can later
 * fill many of them from a scraped page. Changes notify listeners, and those to parts of the SKU
 * name compose it anew. Saving runs the checks, gathers the fields into an SkuRecord and posts it;
 * success empties the form and emits a signal. The coroutines keep a guarded pointer to the form
 * and test it after each wait, since the form may be gone by then.
 */
#include "sku/controllers/edit_sku_state.h"

#include "core/calculations/money.h"
#include "core/logging/logger.h"
#include "core/models/drop_down_list_values.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/platform/platform_services.h"
#include "core/services/scrap_services.h"
#include "core/state/shared_states.h"
#include "core/utils/json_values.h"
#include "core/utils/value_parsing.h"
#include "widgets/images/sku_image_cache.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <exception>
#include <stdexcept>

using Text = EditSKUState::Text;

namespace {

QString valueText(const QJsonObject &record, const char *key)
{
    return jsonText(record.value(QLatin1String(key)));
}

DropDownListValues *lists()
{
    return DropDownListValues::instance();
}

// Positions in the composed name, lowest first. "Brand" and "Form" are absent, so they join the
// name only once chooseSkuNameParameters selects them.
QMap<QString, int> startingParameterOrder()
{
    return {{QStringLiteral("Product Name"), 1},
            {QStringLiteral("Variant"), 2},
            {QStringLiteral("Strength"), 3},
            {QStringLiteral("Pack"), 4}};
}

// The fields whose edit recomposes the SKU name.
bool composesName(Text field)
{
    // The form is missing here because it is a choice, not a text; chooseForm composes the name
    // itself.
    switch (field) {
    case Text::ProductName:
    case Text::Variant:
    case Text::Strength:
    case Text::Pack:
    case Text::Brand:
        return true;
    default:
        return false;
    }
}

// "10 Tablets" -> ("10", "Tablets"); a pack of more words keeps all after the
// first space as its unit ("10 x 10" -> ("10", "x 10")), so a re-save writes
// the text it read.
std::pair<QString, QString> splitPack(const QString &pack)
{
    const qsizetype space = pack.indexOf(QLatin1Char(' '));
    if (space < 0)
        return {pack, QString()};
    return {pack.left(space), pack.mid(space + 1)};
}

// Accepts ASCII digits only, while QChar::isDigit would also take digits of other scripts. An
// empty text passes, so the caller has to test for that first.
bool allDigits(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// Editing without the right to edit the SKU itself gives the store-specific mode, in which the
// field checks are skipped. The form created last becomes the one currentInstance() returns.
EditSKUState::EditSKUState(QJsonObject skuData, bool isEditMode, QStringList images, bool canEditSku,
                           QObject *parent)
    : ChangeNotifier(parent),
      m_skuData(std::move(skuData)),
      m_isEditMode(isEditMode),
      m_isOnlyStoreSpecificDetailsEditMode(isEditMode && !canEditSku),
      m_skuNameParameterOrder(startingParameterOrder()),
      m_existingImages(std::move(images))
{
    fetchDetails();
    SharedStates::get<EditSKUInstance>()->current = this;
}

// The shared pointer clears itself when this form goes.
EditSKUState::~EditSKUState() = default;

// Null before any form has been created and again once the registered one is destroyed.
EditSKUState *EditSKUState::currentInstance()
{
    if (!SharedStates::exists<EditSKUInstance>())
        return nullptr;
    return SharedStates::get<EditSKUInstance>()->current.data();
}

const QStringList &EditSKUState::skuNameParameters()
{
    static const QStringList parameters{QStringLiteral("Product Name"), QStringLiteral("Variant"),
                                        QStringLiteral("Strength"),     QStringLiteral("Pack"),
                                        QStringLiteral("Brand"),        QStringLiteral("Form")};
    return parameters;
}

// Finds the list's own spelling for a stored value. The exact pass runs first, so with "MG" and
// "mg" in the list a stored "mg" gives "mg" although "MG" comes earlier. A value found in neither
// pass gives none.
std::optional<QString> EditSKUState::shownChoice(const QStringList &items, const QString &current)
{
    if (current.isEmpty())
        return std::nullopt;
    if (items.contains(current))
        return current;
    for (const QString &item : items)
        if (item.compare(current, Qt::CaseInsensitive) == 0)
            return item;
    return std::nullopt;
}

// Stores a text without composing the SKU name. An unchanged text notifies nobody, which stops a
// listener that writes the same text back from looping.
void EditSKUState::setText(Text field, const QString &text)
{
    if (m_texts.value(field) == text)
        return;
    m_texts.insert(field, text);
    notifyListeners();
}

// Notifies once on either path, as setSkuNameOnParameters() does so itself. SkuName is not a
// composing field, so a name typed by hand stays until the next change to one of its parts.
void EditSKUState::editText(Text field, const QString &text)
{
    m_texts.insert(field, text);
    if (composesName(field))
        setSkuNameOnParameters();
    else
        notifyListeners();
}

// ---- loading ----

void EditSKUState::fetchDetails()
{
    // A new SKU keeps the members' initial values.
    if (!m_isEditMode)
        return;
    const QJsonObject &data = m_skuData;
    Logger::writeLog(QStringLiteral("The data coming from view screen ") + compactJson(data));
    m_skuID = valueText(data, "skuID");
    m_texts.insert(Text::SkuName, valueText(data, "medicine_name"));
    m_texts.insert(Text::ProductName, valueText(data, "product_name"));
    m_texts.insert(Text::RackNo, valueText(data, "rackNo"));
    m_texts.insert(Text::BoxNo, valueText(data, "boxNo"));

    // The parsed record supplies just the drug types and the GST rate; the other fields are read
    // from the JSON directly.
    const SkuRecord read = SkuRecord::fromJson(data);
    lists()->addDrugTypes(read.type);
    m_drugTypes = read.type;

    m_texts.insert(Text::Salt, valueText(data, "salt_composition"));
    m_packagingType = addNewItem(QStringLiteral("PackagingType"), valueText(data, "packagingType"));
    m_sellLoose = parseBool(data.value(QLatin1String("sellLoose")));
    m_subCategory = valueText(data, "subCategory");
    m_texts.insert(Text::CompanyName, valueText(data, "marketed_by"));
    m_texts.insert(Text::ManufacturedBy, valueText(data, "manufactured_by"));
    m_texts.insert(Text::Description, valueText(data, "product_description"));
    m_texts.insert(Text::Notes, valueText(data, "product_notes"));
    m_texts.insert(Text::Brand, valueText(data, "brand"));

    const auto [packNumber, packUnit] = splitPack(valueText(data, "pack"));
    m_texts.insert(Text::Pack, packNumber);
    // An empty unit is no choice to offer.
    m_pack = packUnit.isEmpty() ? QString() : addNewItem(QStringLiteral("Packs"), packUnit);

    m_tradeStatus = addNewItem(QStringLiteral("Trades"), valueText(data, "trade_status"));
    // The rate has to be in place before the call below, which derives both halves from it.
    m_igst = addNewItem(QStringLiteral("GST"), read.igst);
    populateOtherGst();

    m_texts.insert(Text::Hsn, valueText(data, "hsn"));
    m_sellingType = addNewItem(QStringLiteral("SellingStatus"), valueText(data, "selling_type"));
    m_form = addNewItem(QStringLiteral("FormList"), valueText(data, "form"));
    // Loaded like every other choice: left empty, any save of the form would wipe it.
    m_storage = addNewItem(QStringLiteral("Temperatures"), valueText(data, "storage_details"));
    m_texts.insert(Text::Variant, valueText(data, "variant"));
    m_texts.insert(Text::TabletsInAStrip, valueText(data, "tabletsInAStrip"));

    const QString strength = valueText(data, "strength");
    if (!strength.isEmpty())
        applyStrength(strength);

    m_category = addNewItem(QStringLiteral("Categories"), valueText(data, "category"));
    // Must follow both the strength and the category. applyStrength() fills in "mg" when the text
    // names no unit, and a homeopathic product does not keep that; a unit other than "mg" stays.
    if (m_category == QLatin1String("Homeopathic") && m_strengthUnit == QLatin1String("mg"))
        m_strengthUnit.clear();
    m_prescriptionRequired = parseBool(data.value(QLatin1String("prescription_req")));
    notifyListeners();
    Logger::writeLog(QStringLiteral("cgst is ") + m_cgst);
}

// Splits a strength into number and unit. "500 mg" gives "500" and "mg" through the two-word
// branch. "2.5ml" is one word, so the pattern splits it into "2.5" and "ml". A bare "500" gets
// "mg".
void EditSKUState::applyStrength(const QString &strength)
{
    // Trims the ends and turns runs of white space into one space, so "500   mg" still counts as
    // two words.
    const QString cleaned = strength.simplified();
    const QStringList words = cleaned.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Digits, an optional point with more digits, then the rest as the unit. The text has to begin
    // with a digit, so ".5mg" does not match.
    static const QRegularExpression numberFirst(QStringLiteral("^([0-9]+\\.?[0-9]*)(.*)$"));
    if (words.size() == 2) {
        m_texts.insert(Text::Strength, words.at(0));
        m_strengthUnit = addNewItem(QStringLiteral("Strength"), words.at(1));
        return;
    }
    if (words.size() == 1) {
        const QRegularExpressionMatch match = numberFirst.match(cleaned);
        if (match.hasMatch()) {
            m_texts.insert(Text::Strength, match.captured(1));
            const QString unit = match.captured(2).trimmed();
            m_strengthUnit = unit.isEmpty() ? QStringLiteral("mg") : addNewItem(QStringLiteral("Strength"), unit);
            return;
        }
    }
    m_texts.insert(Text::Strength, cleaned);
    m_strengthUnit = QStringLiteral("mg");
}

// Puts the value through the named list and returns what the form should select, which can differ
// from what was passed in. The list's answer may carry a sub-category, and that replaces the
// current one, so the order of calls matters to m_subCategory.
QString EditSKUState::addNewItem(const QString &listName, const QString &value)
{
    const DropDownListValues::Choice choice = lists()->addNewItem(listName, value);
    if (choice.subCategory)
        m_subCategory = *choice.subCategory;
    return choice.value;
}

// Derives the two equal halves of the GST rate. "18%" gives "9%" twice, "5%" gives "2.5%" twice,
// and "Nil" stays "Nil". An empty rate leaves the halves as they were.
void EditSKUState::populateOtherGst()
{
    if (m_igst.isEmpty())
        return;
    if (m_igst == QLatin1String("Nil")) {
        m_cgst = m_sgst = QStringLiteral("Nil");
    } else {
        QString rate = m_igst;
        rate.remove(QLatin1Char('%'));
        const std::optional<Decimal> full = Decimal::parse(rate);
        // Halving needs one more decimal place than the rate has, so a rate already at the largest
        // scale is treated like one that cannot be read.
        if (full && full->scale() < Decimal::kMaxScale) {
            // Half of units × 10^-scale is (units × 5) × 10^-(scale + 1).
            const Decimal half = Decimal::ofUnits(full->units() * 5, full->scale() + 1);
            // For 18 the half is 90 at scale 1, equal to its rounded value 9, so no decimal is
            // written. For 5 it is 25 at scale 1, which differs from its rounded value, so one is.
            const bool whole = half.rounded(0) == half;
            m_cgst = m_sgst = half.toText(whole ? 0 : 1) + QLatin1Char('%');
        } else {
            // Not a rate: no halves to show.
            m_cgst.clear();
            m_sgst.clear();
        }
    }
    Logger::writeLog(QStringLiteral("igst is ") + m_igst + QStringLiteral(", cgst is ") + m_cgst
                     + QStringLiteral(", sgst is ") + m_sgst);
}

// ---- the page's choices ----

void EditSKUState::chooseCategory(const QString &category)
{
    m_category = category;
    // The old sub-category belongs to the old category, so the first one of the new category takes
    // its place. A category without any gives an empty text, because value(0) does not fail on an
    // empty list.
    m_subCategory = lists()->subCategoriesOf(category).value(0);
    // Homeopathic products start without a unit. Leaving that category brings "mg" back, but a
    // unit that is already set is kept.
    if (category == QLatin1String("Homeopathic"))
        m_strengthUnit.clear();
    else if (m_strengthUnit.isEmpty())
        m_strengthUnit = QStringLiteral("mg");
    notifyListeners();
}

void EditSKUState::chooseSubCategory(const QString &subCategory)
{
    m_subCategory = subCategory;
    notifyListeners();
}

// The form may be one of the chosen name parts, so the name is composed again, and that call also
// notifies.
void EditSKUState::chooseForm(const QString &form)
{
    m_form = form;
    setSkuNameOnParameters();
}

void EditSKUState::chooseStorage(const QString &storage)
{
    m_storage = storage;
    notifyListeners();
}

void EditSKUState::chooseDrugTypes(const QStringList &types)
{
    m_drugTypes = types;
    notifyListeners();
}

void EditSKUState::chooseSellingType(const QString &type)
{
    m_sellingType = type;
    notifyListeners();
}

void EditSKUState::chooseTradeStatus(const QString &status)
{
    m_tradeStatus = status;
    notifyListeners();
}

void EditSKUState::choosePackagingType(const QString &type)
{
    m_packagingType = type;
    validateDropDownFields();
    m_packagingTypeError = false;
    notifyListeners();
}

void EditSKUState::chooseIgst(const QString &rate)
{
    m_igst = rate;
    // Both halves follow the rate and are renewed before listeners read them.
    populateOtherGst();
    notifyListeners();
}

void EditSKUState::choosePackUnit(const QString &unit)
{
    m_pack = unit;
    validateDropDownFields();
    m_packError = false;
    setSkuNameOnParameters();
}

void EditSKUState::chooseStrengthUnit(const QString &unit)
{
    m_strengthUnit = unit;
    setSkuNameOnParameters();
}

void EditSKUState::setSellLoose(bool sellLoose)
{
    m_sellLoose = sellLoose;
    notifyListeners();
}

void EditSKUState::setPrescriptionRequired(bool required)
{
    m_prescriptionRequired = required;
    notifyListeners();
}

void EditSKUState::chooseSkuNameParameters(const QStringList &selection)
{
    if (!m_texts.value(Text::SkuName).trimmed().isEmpty())
        m_skuNameError = true;
    m_chosenSkuNameParameters = selection;
    // The selection replaces the old order as a whole, so a part that was not selected drops out
    // of the name. Choosing "Brand" then "Pack" gives them positions 1 and 2.
    m_skuNameParameterOrder.clear();
    for (qsizetype i = 0; i < selection.size(); ++i)
        m_skuNameParameterOrder.insert(selection.at(i), int(i + 1));
    setSkuNameOnParameters();
}

// ---- the SKU name ----

QString EditSKUState::parameterValue(const QString &parameter) const
{
    if (parameter == QLatin1String("Product Name"))
        return m_texts.value(Text::ProductName);
    if (parameter == QLatin1String("Variant"))
        return m_texts.value(Text::Variant);
    // A unit without a number is no strength: it gives an empty text, which the composing step
    // leaves out.
    if (parameter == QLatin1String("Strength")) {
        const QString number = m_texts.value(Text::Strength);
        return number.isEmpty() ? QString() : number + QLatin1Char(' ') + m_strengthUnit;
    }
    if (parameter == QLatin1String("Pack"))
        return m_texts.value(Text::Pack) + QLatin1Char(' ') + m_pack;
    if (parameter == QLatin1String("Brand"))
        return m_texts.value(Text::Brand);
    if (parameter == QLatin1String("Form"))
        return m_form;
    return {};
}

// Composes the SKU name from its parts and overwrites whatever the name field held, typed text
// included. Product "Abc", no variant, strength 650 mg and pack 15 Tablets give "Abc 650 mg 15
// Tablets".
void EditSKUState::setSkuNameOnParameters()
{
    QList<std::pair<int, QString>> ordered;
    for (auto it = m_skuNameParameterOrder.cbegin(); it != m_skuNameParameterOrder.cend(); ++it)
        ordered.append({it.value(), it.key()});
    // The map runs through its keys in alphabetical order, so the parts have to be sorted by
    // position first.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList values;
    for (const auto &[position, parameter] : ordered) {
        const QString value = parameterValue(parameter);
        // An empty part is left out, so it does not leave a double space in the name.
        if (!value.isEmpty())
            values << value;
    }
    m_texts.insert(Text::SkuName, values.join(QLatin1Char(' ')));
    notifyListeners();
}

// ---- checks ----

void EditSKUState::validateDropDownFields()
{
    // Starts from an empty list so that repeated runs do not pile up messages. submit() refuses to
    // save while the list holds any. Text made of spaces alone counts as missing in the checks
    // below.
    m_dropdownErrors.clear();
    m_packagingTypeError = m_packagingType.trimmed().isEmpty();
    if (m_packagingTypeError)
        m_dropdownErrors << QStringLiteral("Packaging Type is a mandatory field. Please select.");
    m_packError = m_texts.value(Text::Pack).trimmed().isEmpty();
    if (m_packError)
        m_dropdownErrors << QStringLiteral("Pack is a mandatory field. Please select.");
    m_skuNameError = m_texts.value(Text::SkuName).trimmed().isEmpty();
    if (m_skuNameError)
        m_dropdownErrors << QStringLiteral("Medicine name is a mandatory field. Please Select in dropdown.");
    notifyListeners();
}

// None means that the field passes. Fields without a rule of their own pass too.
std::optional<QString> EditSKUState::fieldError(Text field) const
{
    // Those fields are not on the page then.
    if (m_isOnlyStoreSpecificDetailsEditMode)
        return std::nullopt;
    const QString value = m_texts.value(field);
    switch (field) {
    case Text::ProductName:
        if (value.isEmpty())
            return QStringLiteral("Please enter Product Name.");
        break;
    case Text::Pack:
        if (value.isEmpty())
            return QStringLiteral("Please enter Pack value.");
        break;
    case Text::CompanyName:
        if (value.isEmpty())
            return QStringLiteral("Please enter company name");
        break;
    case Text::Hsn:
        if (value.isEmpty())
            return QStringLiteral("Hsn must be 4, 6, or 8 digits");
        // "3004" passes with four digits and "30049" fails with five. The text is not trimmed, so
        // a space in it fails the digit test.
        if (!allDigits(value) || (value.size() != 4 && value.size() != 6 && value.size() != 8))
            return QStringLiteral("HSN must be 4, 6, or 8 digits");
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Names the fields that fieldError() has rules for. A rule added there must have its field added
// here too, or it will not hold back a save.
bool EditSKUState::fieldChecksPass() const
{
    for (const Text field : {Text::ProductName, Text::Pack, Text::CompanyName, Text::Hsn})
        if (fieldError(field))
            return false;
    return true;
}

// ---- the web look-up ----

void EditSKUState::chooseWebResult(int index)
{
    // An index outside the list changes nothing, and the earlier selection stays.
    if (index < 0 || index >= m_webSearchResults.size())
        return;
    // Rewrites the mark on each result, so exactly one is set afterwards.
    for (qsizetype i = 0; i < m_webSearchResults.size(); ++i)
        m_webSearchResults[i].insert(QStringLiteral("isClicked"), i == index);
    m_selectedWebResultIndex = index;
    notifyListeners();
}

QCoro::Task<void> EditSKUState::search(QWidget *context)
{
    const QPointer<EditSKUState> self(this);
    // Each search takes the next number. If search 1 answers after search 2 has started, it finds
    // 2 here and its results are dropped, while m_isSearching stays set until search 2 answers.
    const quint64 generation = ++m_searchGeneration;
    m_isSearching = true;
    notifyListeners();
    Logger::writeLog(QStringLiteral("loading the search details from web"));
    QList<QJsonObject> found = co_await ScrapServices::searchMedicineNameOnWeb(m_texts.value(Text::Scrap), context);
    if (!self)
        co_return;
    // Only the latest search's results are shown.
    if (generation == m_searchGeneration) {
        for (QJsonObject &result : found)
            result.insert(QStringLiteral("isClicked"), false);
        m_webSearchResults = found;
        // The old index pointed into the replaced list. Kept, it would let scrap() fetch a result
        // nobody chose.
        m_selectedWebResultIndex = -1;
        m_isSearching = false;
    }
    notifyListeners();
}

QCoro::Task<void> EditSKUState::scrap(QWidget *context)
{
    // Nothing is selected at -1, so the call ends before it sets m_isScrapping.
    if (m_selectedWebResultIndex < 0 || m_selectedWebResultIndex >= m_webSearchResults.size())
        co_return;
    const QPointer<EditSKUState> self(this);
    // A copy, since a search that finishes during the wait replaces the list.
    const QJsonObject chosen = m_webSearchResults.at(m_selectedWebResultIndex);
    const QString name = valueText(chosen, "medicine_name");
    const QString url = valueText(chosen, "medicine_url");
    m_isScrapping = true;
    notifyListeners();
    const QJsonObject details = co_await ScrapServices::scrapMedicineNameOnWeb(name, url, context);
    if (!self)
        co_return;
    m_scrapedDetails = details;
    Logger::writeLog(QStringLiteral("Skudeatils for filling the field"));
    // The page's address is kept as the image link, which record() sends with the SKU.
    m_texts.insert(Text::ImageLink, url);
    Logger::writeLog(compactJson(details));
    m_isScrapping = false;
    fillDetailsInFields();
    notifyListeners();
}

// Copies scraped details into the form by two rules. SKU name, salt, company and HSN are
// overwritten even when the page lacks them. Strength, packaging, category, form, pack and GST
// change only when the page gives a value. The scraped name is taken whole and not composed from
// its parts.
void EditSKUState::fillDetailsInFields()
{
    const QJsonObject &details = m_scrapedDetails;
    // A look-up that brought nothing leaves the form as it was.
    if (details.isEmpty())
        return;
    m_texts.insert(Text::SkuName, valueText(details, "medicine_name"));
    m_texts.insert(Text::Salt, valueText(details, "salt_composition"));
    if (const QString strength = valueText(details, "strength"); !strength.isEmpty())
        applyStrength(strength);
    if (const QString packaging = valueText(details, "packagingType"); !packaging.isEmpty())
        m_packagingType = addNewItem(QStringLiteral("PackagingType"), packaging);
    if (const QString category = valueText(details, "category"); !category.isEmpty())
        m_category = addNewItem(QStringLiteral("Categories"), category);
    if (const QString form = valueText(details, "form"); !form.isEmpty())
        m_form = addNewItem(QStringLiteral("FormList"), form);
    m_prescriptionRequired = parseBool(details.value(QLatin1String("prescription_req")));
    if (const QString pack = valueText(details, "pack"); !pack.isEmpty()) {
        const auto [number, unit] = splitPack(pack);
        m_texts.insert(Text::Pack, number);
        if (!unit.isEmpty()) {
            m_pack = addNewItem(QStringLiteral("Packs"), unit);
            // The count per strip is taken from the pack only for this exact unit: "10 tablets"
            // gives "10". Another unit empties the field, as its number does not count tablets.
            m_texts.insert(Text::TabletsInAStrip, unit == QLatin1String("tablets") ? number : QString());
        }
    }
    m_texts.insert(Text::CompanyName, valueText(details, "marketed_by"));
    m_texts.insert(Text::Hsn, valueText(details, "hsn").trimmed());
    if (const QString gst = valueText(details, "gst"); !gst.isEmpty()) {
        m_igst = addNewItem(QStringLiteral("GST"), gst);
        populateOtherGst();
    }
    notifyListeners();
    Logger::writeLog(QStringLiteral("pack is ") + m_pack);
    Logger::writeLog(QStringLiteral("packaging is ") + m_packagingType);
}

// ---- pictures ----

bool EditSKUState::addPickedImage(const QByteArray &bytes)
{
    // Read through the picture cache the form shows it from, so it is decoded once.
    const QString base64 = QString::fromLatin1(bytes.toBase64());
    // A null image means the bytes could not be decoded. Both cases warn and return before
    // anything is stored.
    if (bytes.isEmpty() || SkuImageCache::image(base64).isNull()) {
        Q_EMIT warning(QStringLiteral("The chosen file is not a picture that can be read."));
        return false;
    }
    m_lastPickedImage = bytes;
    m_pickedImages.append(bytes);
    // For an SKU that already has an ID the picture also joins the existing ones. record() sends
    // only m_pickedImages, so the picture is not sent twice.
    if (!m_skuID.isEmpty())
        m_existingImages.append(base64);
    notifyListeners();
    return true;
}

QCoro::Task<void> EditSKUState::pickImage(QWidget *context)
{
    const QPointer<EditSKUState> self(this);
    FileDialogService *dialogs = PlatformServices::fileDialogs();
    if (!dialogs)
        co_return;
    const QString path = co_await dialogs->openFile(context, QStringLiteral("Choose a picture"),
                                                     QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
    // The form is tested before anything else after the wait. An empty path means that no file was
    // chosen, which ends the call without a warning.
    if (!self || path.isEmpty())
        co_return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Q_EMIT warning(QStringLiteral("The chosen file could not be read."));
        co_return;
    }
    addPickedImage(file.readAll());
}

// ---- saving ----

SkuRecord EditSKUState::record() const
{
    SkuRecord r;
    r.skuID = m_skuID;
    r.skuName = m_texts.value(Text::SkuName);
    r.productName = m_texts.value(Text::ProductName);
    r.marketedBy = m_texts.value(Text::CompanyName);
    r.manufacturedBy = m_texts.value(Text::ManufacturedBy);
    r.category = m_category;
    r.storage = m_storage;
    r.type = m_drugTypes;
    r.rackNo = m_texts.value(Text::RackNo);
    r.boxNo = m_texts.value(Text::BoxNo);
    r.tradeStatus = m_tradeStatus;
    r.productNotes = m_texts.value(Text::Notes);
    r.productDescription = m_texts.value(Text::Description);
    r.cgst = m_cgst;
    r.brand = m_texts.value(Text::Brand);
    r.subCategory = m_subCategory;
    r.prescriptionRequired = m_prescriptionRequired;
    r.tabletsInAStrip = m_texts.value(Text::TabletsInAStrip);
    r.sgst = m_sgst;
    r.igst = m_igst;
    r.hsn = m_texts.value(Text::Hsn);
    r.saltComposition = m_texts.value(Text::Salt);
    r.packagingType = m_packagingType;
    r.sellLoose = m_sellLoose;
    r.pack = m_texts.value(Text::Pack) + QLatin1Char(' ') + m_pack;
    r.variant = m_texts.value(Text::Variant);
    const QString strength = m_texts.value(Text::Strength);
    // Joins number and unit with one space, the shape applyStrength() splits again on loading.
    // Without a number the unit is not sent alone.
    r.strength = strength.isEmpty() ? QString() : strength + QLatin1Char(' ') + m_strengthUnit;
    r.sellingType = m_sellingType;
    r.form = m_form;
    // Takes the pictures picked in this form, not those in m_existingImages.
    for (const QByteArray &image : m_pickedImages)
        if (!image.isEmpty())
            r.skuImages << QString::fromLatin1(image.toBase64());
    r.imageLink = m_texts.value(Text::ImageLink);
    return r;
}

// Returns false when a check holds the save back. True means that the upload was attempted, not
// that it succeeded; the success and warning signals report that.
QCoro::Task<bool> EditSKUState::submit(QWidget *context)
{
    // Skipped in store-specific mode, where fieldError() passes each field as well.
    if (!m_isOnlyStoreSpecificDetailsEditMode)
        validateDropDownFields();
    if (!fieldChecksPass() || !m_dropdownErrors.isEmpty()) {
        notifyListeners();
        co_return false;
    }
    const QPointer<EditSKUState> self(this);
    // Emptied together with the selected index, which would otherwise point outside the list.
    m_webSearchResults.clear();
    m_selectedWebResultIndex = -1;
    m_isSaving = true;
    notifyListeners();
    co_await uploadSku(context);
    // The form was destroyed during the upload, so no member may be touched any more.
    if (!self)
        co_return true;
    m_dropdownErrors.clear();
    m_isSaving = false;
    notifyListeners();
    co_return true;
}

QCoro::Task<void> EditSKUState::uploadSku(QWidget *context)
{
    const QPointer<EditSKUState> self(this);
    Logger::writeLog(QStringLiteral("uploading sku"));
    SkuRecord sku = record();
    Logger::writeLog(QStringLiteral("The pack value combined ") + sku.pack);
    Logger::writeLog(QStringLiteral("The strength value combined ") + sku.strength);
    // m_skuID may hold the ID from an earlier save in this same form. Taking it from the original
    // data keeps the next SKU from being sent under that ID.
    m_skuID = valueText(m_skuData, "skuID");
    sku.skuID = m_skuID;
    if (!fieldChecksPass() || !m_dropdownErrors.isEmpty())
        co_return;
    const bool editing = m_isEditMode;
    try {
        const HttpResponse response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("uploadOrRequestNewSku/"),
            RequestBody(QString::fromUtf8(sku.toJsonText())), context);
        // Comes before any use of a member, because the form can be closed while the request runs.
        if (!self)
            co_return;
        Logger::writeLog(QStringLiteral("upload response ") + QString::number(response.statusCode) + QLatin1Char(' ')
                         + response.bodyText());
        if (response.statusCode != 200) {
            Logger::writeLog(QStringLiteral("SKU ID not found in the response"));
            m_isSaving = false;
            notifyListeners();
            co_return;
        }
        const std::optional<QJsonDocument> decoded = response.json();
        // Thrown so that the handler below lowers the saving flag and warns, as it does for a
        // failed request.
        if (!decoded || !decoded->isObject())
            throw std::runtime_error("the reply is not a JSON object");
        const QJsonObject reply = decoded->object();
        Logger::writeLog(QStringLiteral("The upload response ------------- ") + compactJson(reply));
        const QString savedID = valueText(reply, "skuID");
        // A reply without the SKU's ID saved nothing we can name: the form keeps what was typed.
        if (savedID.isEmpty())
            throw std::runtime_error("the reply names no \"skuID\"");
        // Stored before the form is emptied; clearAllFields() leaves the ID alone.
        m_skuID = savedID;
        clearAllFields();
        m_isSaving = false;
        notifyListeners();
        // Emitted last, when the state is settled and the listeners are told, because a receiver
        // may close the form in response.
        Q_EMIT success(editing ? QStringLiteral("SKU Updated Successfully") : QStringLiteral("SKU created Successfully"));
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("error in uploadNewSKU :  ") + QString::fromUtf8(e.what()));
        // The exception can arrive after the form has gone. The log line above uses no member, but
        // everything below does.
        if (!self)
            co_return;
        m_isSaving = false;
        notifyListeners();
        Q_EMIT warning(QStringLiteral("Upload failed due to error"));
    }
}

// Empties texts, choices, pictures and search results after a save. The unit goes back to "mg",
// the same default that applyStrength() and chooseCategory() use, and not to an empty text.
void EditSKUState::clearAllFields()
{
    for (const Text field : {Text::Scrap, Text::ProductName, Text::Variant, Text::Strength, Text::Pack,
                             Text::CompanyName, Text::Brand, Text::ManufacturedBy, Text::Description, Text::Notes,
                             Text::TabletsInAStrip, Text::Salt, Text::ImageLink, Text::Hsn, Text::SkuName,
                             Text::RackNo, Text::BoxNo})
        m_texts.insert(field, QString());
    m_prescriptionRequired = false;
    m_sellLoose = false;
    m_subCategory.clear();
    m_pack.clear();
    m_packagingType.clear();
    m_category.clear();
    m_storage.clear();
    m_igst.clear();
    m_cgst.clear();
    m_sgst.clear();
    m_form.clear();
    m_strengthUnit = QStringLiteral("mg");
    m_drugTypes.clear();
    m_chosenSkuNameParameters.clear();
    m_pickedImages.clear();
    m_existingImages.clear();
    m_webSearchResults.clear();
    m_selectedWebResultIndex = -1;
    notifyListeners();
}
