/*
 * Brings purchase data from five kinds of source into one shape: an object holding a header under
 * "invoiceData" and lines under "invoiceItemizedData". The table kLineKeys says, per source, which
 * input keys each result key is read from, and small look-ups derived from it are built on first
 * use and then only read. Each source's entry function builds its header (empty for plain line
 * lists) and sends its lines through linesOf to normalizeLine. That function copies a line, drops
 * the keys the source does not give, keeps values that are already right and fills in the rest.
 * The inputs are never modified.
 */
#include "purchase/controllers/purchase_data_normalize_util.h"

#include "core/utils/value_parsing.h"

#include <QHash>
#include <QJsonValue>
#include <array>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace {

using Source = PurchaseDataNormalizeUtil::Source;
// Must cover every Source value, since a Source cast to int indexes the table's columns and the
// look-ups. A new source needs this raised and a column added to each table row; a column left out
// would be null, which reads as "not given" and drops the key.
constexpr int kSources = 5;

// Absent covers a JSON null as well as a missing key, because both fail present().
enum class Kind {
    Copy,     // the value as it is, "" when absent
    Bool,     // read by parseBool, false when absent
    Flag,     // the value as it is, false when absent
    Forced,   // as Flag, but always true for refused lines
};

// The input keys one line key is read from, per source in Source order; the
// first key present wins; no key: the source does not give the line key.
struct LineKey {
    // The name in the result, which is also the name matched when deciding whether an input value
    // can stay where it is.
    const char *key;
    // The second name is tried only when the first is missing or null. With {"medicine_name",
    // "skuName"}, a line holding both takes medicine_name.
    const char *from[kSources][2];
    Kind kind = Kind::Copy;
};

// clang-format off
const LineKey kLineKeys[] = {
    {"skuID", {{"skuID", nullptr}, {"skuID", nullptr}, {"skuID", nullptr}, {"skuID", nullptr}, {"skuID", nullptr}}},
    {"skuName", {{"skuName", nullptr}, {"skuName", nullptr}, {"medicine_name", "skuName"}, {"skuName", nullptr}, {"skuName", nullptr}}},
    {"bill_product", {{"bill_product", nullptr}, {"bill_product", nullptr}, {"bill_product", "product"}, {"bill_product", nullptr}, {"bill_product", nullptr}}},
    {"batchNo", {{"batchNo", nullptr}, {"batchNo", nullptr}, {"batchNo", "batch"}, {"batch", nullptr}, {"batchNo", nullptr}}},
    {"packagingType", {{"packagingType", nullptr}, {"packagingType", nullptr}, {"packagingType", nullptr}, {"packagingType", nullptr}, {"packagingType", nullptr}}},
    {"expiry", {{"expiryDate", nullptr}, {"expiryDate", nullptr}, {"expiryDate", "expiry_date"}, {"expiry", nullptr}, {"expiryDate", nullptr}}},
    {"purchasedQuantity", {{"purchasedQuantity", nullptr}, {"purchasedQuantity", nullptr}, {"purchasedQuantity", "quantity"}, {"quantity", nullptr}, {"purchasedQuantity", nullptr}}},
    {"freeQuantity", {{"freeQuantity", nullptr}, {"freeQuantity", nullptr}, {"freeQuantity", "free_quantity"}, {"free", nullptr}, {"freeQuantity", nullptr}}},
    {"MRP", {{"MRP", nullptr}, {"MRP", nullptr}, {"MRP", "mrp"}, {"mrp", nullptr}, {"MRP", nullptr}}},
    {"purchasedPrice", {{"purchasedPrice", nullptr}, {"purchasedPrice", nullptr}, {"purchasedPrice", "ptr"}, {"pRate", nullptr}, {"purchasedPrice", nullptr}}},
    {"purchaseDiscountPercent", {{"purchaseDiscountPercent", nullptr}, {"purchaseDiscountPercent", nullptr}, {"purchaseDiscountPercent", "disc"}, {"pDisc1", nullptr}, {"purchaseDiscountPercent", nullptr}}},
    {"purchaseDiscountPercent2", {{"purchaseDiscountPercent2", nullptr}, {"purchaseDiscountPercent2", nullptr}, {"purchaseDiscountPercent2", "disc2"}, {"pDisc2", nullptr}, {"purchaseDiscountPercent2", nullptr}}},
    {"gst", {{"gst", nullptr}, {"gst", nullptr}, {"gst", nullptr}, {"sgst", nullptr}, {"gst", nullptr}}},
    {"hsn", {{"hsn", nullptr}, {"hsn", nullptr}, {"hsn", nullptr}, {"hsn", nullptr}, {"hsn", nullptr}}},
    {"pack", {{"pack", nullptr}, {"pack", nullptr}, {"pack", nullptr}, {"pack", nullptr}, {"pack", nullptr}}},
    {"sellLoose", {{"sellLoose", nullptr}, {"sellLoose", nullptr}, {"sellLoose", nullptr}, {"sellLoose", nullptr}, {"sellLoose", nullptr}}, Kind::Bool},
    {"gstPackFlag", {{"gstPackFlag", nullptr}, {"gstPackFlag", nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {"gstPackFlag", nullptr}}},
    {"lastMargin", {{nullptr, nullptr}, {"lastMargin", nullptr}, {"lastMargin", nullptr}, {"lastMargin", nullptr}, {"lastMargin", nullptr}}},
    {"inventoryID", {{nullptr, nullptr}, {"inventoryID", nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}}},
    {"oldBatchNo", {{"oldBatchNo", nullptr}, {"oldBatchNo", nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}}},
    {"regLD", {{"regLD", nullptr}, {"regLD", nullptr}, {nullptr, nullptr}, {"regLD", nullptr}, {"regLD", nullptr}}},
    {"regBD", {{"regBD", nullptr}, {"regBD", nullptr}, {nullptr, nullptr}, {"regBD", nullptr}, {"regBD", nullptr}}},
    {"preLD", {{"preLD", nullptr}, {"preLD", nullptr}, {nullptr, nullptr}, {"preLD", nullptr}, {"preLD", nullptr}}},
    {"preBD", {{"preBD", nullptr}, {"preBD", nullptr}, {nullptr, nullptr}, {"preBD", nullptr}, {"preBD", nullptr}}},
    {"isRowEdited", {{"isRowEdited", nullptr}, {"isRowEdited", nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}}, Kind::Flag},
    {"isNewRowAdded", {{"isNewRowAdded", nullptr}, {"isNewRowAdded", nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}}, Kind::Flag},
    {"forcedInsertion", {{"forcedInsertion", nullptr}, {"forcedInsertion", nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {"forcedInsertion", nullptr}}, Kind::Forced},
};
// clang-format on

bool present(const QJsonValue &value)
{
    // An empty string counts as present, so it stops a fallback: with "batchNo" as "" and "batch"
    // as "A1", a source reading both in that order gets "".
    return !value.isUndefined() && !value.isNull();
}

// Returns the first present value in the order of the names. A null under the first name does not
// hide a value under the second.
QJsonValue firstOf(const QJsonObject &map, const char *const (&keys)[2])
{
    for (const char *key : keys) {
        if (!key)
            break;
        const QJsonValue value = map.value(QLatin1String(key));
        if (present(value))
            return value;
    }
    // Undefined rather than null or "", so that the caller can tell "not given" from a given empty
    // text and choose the default itself.
    return QJsonValue(QJsonValue::Undefined);
}

constexpr std::size_t kLineKeyCount = std::size(kLineKeys);

// The line keys a source gives, each with its place in kLineKeys.
const QHash<QString, int> &producedKeys(Source source)
{
    // Built once from the table; C++ makes the initialisation of a local static run once even when
    // several threads arrive together, and afterwards the maps are only read.
    static const std::array<QHash<QString, int>, kSources> keys = [] {
        std::array<QHash<QString, int>, kSources> maps;
        for (std::size_t k = 0; k < kLineKeyCount; ++k)
            for (int i = 0; i < kSources; ++i)
                if (kLineKeys[k].from[i][0])
                    maps[i].insert(QString::fromLatin1(kLineKeys[k].key), int(k));
        return maps;
    }();
    return keys[static_cast<int>(source)];
}

// The places in kLineKeys of the two purchase discounts, whose empty text becomes "0".
const std::array<std::size_t, 2> &discountKeys()
{
    // Looked up by name so that reordering the table needs no change here. Both names must stay in
    // the table: a place not found remains 0, which is the row of skuID.
    static const std::array<std::size_t, 2> places = [] {
        std::array<std::size_t, 2> out{};
        for (std::size_t k = 0; k < kLineKeyCount; ++k) {
            if (std::strcmp(kLineKeys[k].key, "purchaseDiscountPercent") == 0)
                out[0] = k;
            else if (std::strcmp(kLineKeys[k].key, "purchaseDiscountPercent2") == 0)
                out[1] = k;
        }
        return out;
    }();
    return places;
}

// Whether a value of this type that the line holds under the key itself is
// already the result's value: the source reads the key under its own name
// alone, and the value is not none (nor to be turned into a boolean).
bool keptInPlace(const LineKey &entry, int sourceIndex, QJsonValue::Type type, Source source)
{
    // Called only for keys that producedKeys lists for this source, so keys[0] is not null when
    // strcmp reads it.
    const auto &keys = entry.from[sourceIndex];
    // A value under the result's name is not enough. The Excel column reads "gst" from "sgst", so
    // a "gst" already in such a line must be replaced, not kept.
    if (keys[1] || std::strcmp(keys[0], entry.key) != 0)
        return false;
    // A null has to go through the filling pass, which turns it into the default or removes it.
    if (type == QJsonValue::Null || type == QJsonValue::Undefined)
        return false;
    switch (entry.kind) {
    case Kind::Copy:
    case Kind::Flag:
        return true;
    case Kind::Bool:
        // A string or number still has to be turned into a real boolean by parseBool.
        return type == QJsonValue::Bool;
    case Kind::Forced:
        // Refused lines must end up with true, whatever value they came with.
        return source != Source::NotInserted;
    }
    return false;
}

// Per line key: whether a grid row reads it as "" or false when the line
// lacks it, and the loader does not read it itself (unlike the sale
// discounts, the quantities, the purchase discounts that become "0" and the
// last margin).
const std::array<bool, kLineKeyCount> &rowReadsAsDefault()
{
    // A table key missing from this list is written out with its default even for rows, so leaving
    // a new key off costs only space, while listing one that the loader reads itself would take
    // its default away.
    static const std::array<bool, kLineKeyCount> flags = [] {
        static const char *const keys[] = {"skuName",     "bill_product",   "batchNo",     "packagingType",
                                           "expiry",      "MRP",            "purchasedPrice", "gst",
                                           "hsn",         "pack",           "gstPackFlag", "inventoryID",
                                           "oldBatchNo",  "sellLoose",      "isRowEdited", "isNewRowAdded",
                                           "forcedInsertion"};
        std::array<bool, kLineKeyCount> out{};
        for (std::size_t k = 0; k < kLineKeyCount; ++k)
            for (const char *key : keys)
                out[k] = out[k] || std::strcmp(key, kLineKeys[k].key) == 0;
        return out;
    }();
    return flags;
}

// The value keeps its JSON type: a number stays a number, and only a missing or null one becomes
// "".
QJsonValue textOrEmpty(const QJsonObject &map, const char *key)
{
    const QJsonValue value = map.value(QLatin1String(key));
    return present(value) ? value : QJsonValue(QString());
}

// The fallback replaces a missing or null value only; an empty string in the record stays empty.
QJsonValue withDefault(const QJsonObject &map, const char *key, const QString &fallback)
{
    const QJsonValue value = map.value(QLatin1String(key));
    return present(value) ? value : QJsonValue(fallback);
}

// "paymentType" wins over "purchaseMode", and "Credit" applies when both are missing or null. An
// empty "paymentType" is taken as given.
QJsonValue purchaseModeOf(const QJsonObject &map)
{
    static const char *const keys[2] = {"paymentType", "purchaseMode"};
    const QJsonValue mode = firstOf(map, keys);
    return present(mode) ? mode : QJsonValue(QStringLiteral("Credit"));
}

// The header of a record source: the keys every one gives, then the
// source's own (header key, record key), each "" when absent.
QJsonObject headerOf(const QJsonObject &record, std::initializer_list<std::pair<const char *, const char *>> own)
{
    QJsonObject header{
        {QStringLiteral("supplierID"), textOrEmpty(record, "supplierID")},
        {QStringLiteral("invoiceNo"), textOrEmpty(record, "invoiceNo")},
        {QStringLiteral("invoiceDate"), textOrEmpty(record, "invoiceDate")},
        {QStringLiteral("paymentStatus"), withDefault(record, "paymentStatus", QStringLiteral("Unpaid"))},
        {QStringLiteral("purchaseMode"), purchaseModeOf(record)},
    };
    // Inserted after the common keys, so a source's own entry would replace a common one of the
    // same name.
    for (const auto &[key, from] : own)
        header.insert(QLatin1String(key), textOrEmpty(record, from));
    return header;
}

// Gives one line per input entry, in the same order. An entry that is not an object reads as an
// empty one and still yields a line, so positions match the input.
QJsonArray linesOf(const QJsonArray &input, Source source, PurchaseDataNormalizeUtil::LineForm form)
{
    QJsonArray lines;
    for (const QJsonValue &value : input)
        lines.append(PurchaseDataNormalizeUtil::normalizeLine(value.toObject(), source, form));
    return lines;
}

// Both keys are set even when the header or the list is empty.
QJsonObject normalized(const QJsonObject &header, const QJsonArray &lines)
{
    return QJsonObject{{QStringLiteral("invoiceData"), header}, {QStringLiteral("invoiceItemizedData"), lines}};
}

} // namespace

// Works in two passes. The first walks the copy, erasing keys the source does not give and marking
// values that are final; the second walks the table and computes each given key not so marked.
// Empty purchase discounts are turned into "0" last.
QJsonObject PurchaseDataNormalizeUtil::normalizeLine(const QJsonObject &line, Source source, LineForm form)
{
    const int index = static_cast<int>(source);
    // Starts from the line itself: a key the source names as the result does
    // keeps its value in place (most keys of most sources), so a long draft
    // is not rebuilt key by key.
    QJsonObject out = line;
    const QHash<QString, int> &produced = producedKeys(source);
    // The line has a key with the result's name, whatever its value; this spares look-ups for
    // absent keys and tells when one must be removed.
    std::array<bool, kLineKeyCount> held{};
    // The value in the copy is final, so the second pass skips it.
    std::array<bool, kLineKeyCount> kept{};
    std::array<bool, kLineKeyCount> keptEmpty{};
    for (auto it = out.begin(); it != out.end();) {
        const auto found = produced.constFind(it.key());
        if (found == produced.cend()) {
            // This also erases input-only names such as "batch" in an Excel line. The second pass
            // therefore reads from the untouched line, not from the copy.
            it = out.erase(it);
            continue;
        }
        const std::size_t k = std::size_t(*found);
        held[k] = true;
        kept[k] = keptInPlace(kLineKeys[k], index, (*it).type(), source);
        // Noted while the iterator is on the value, so that the last step need not look a kept
        // discount up again.
        if (kept[k] && (k == discountKeys()[0] || k == discountKeys()[1]))
            keptEmpty[k] = (*it).isString() && (*it).toString().isEmpty();
        ++it;
    }
    for (std::size_t k = 0; k < kLineKeyCount; ++k) {
        const LineKey &entry = kLineKeys[k];
        const auto &keys = entry.from[index];
        if (!keys[0] || kept[k])
            continue;
        const QLatin1String key(entry.key);
        // A key read under its own name that the line lacks needs no look-up.
        const bool ownName = !keys[1] && std::strcmp(keys[0], entry.key) == 0;
        // A key that is held but not kept, such as a null or a boolean given as text, still goes
        // through firstOf.
        const QJsonValue value = ownName && !held[k] ? QJsonValue(QJsonValue::Undefined) : firstOf(line, keys);
        const bool given = present(value);
        if (form == LineForm::ForRows && rowReadsAsDefault()[k]) {
            // An explicit false under Flag or Forced counts as given and is written, while a Bool
            // that parses to false is left out. A refused line's forcedInsertion is never left
            // out, since it must become true.
            const bool asDefault = entry.kind == Kind::Bool     ? !(given && parseBool(value))
                                   : entry.kind == Kind::Forced ? !given && source != Source::NotInserted
                                                                : !given;
            if (asDefault) {
                // Without this the copy would keep a stale value: an Excel line with "gst" but no
                // "sgst" would show the "gst" that this source does not read.
                if (held[k])
                    out.remove(key);
                continue;
            }
        }
        switch (entry.kind) {
        case Kind::Copy:
            out.insert(key, given ? value : QJsonValue(QString()));
            break;
        case Kind::Bool:
            out.insert(key, given && parseBool(value));
            break;
        case Kind::Flag:
            out.insert(key, given ? value : QJsonValue(false));
            break;
        case Kind::Forced:
            // The source is tested first, so even an explicit false on a refused line becomes
            // true.
            out.insert(key, source == Source::NotInserted ? QJsonValue(true) : (given ? value : QJsonValue(false)));
            break;
        }
    }
    // Has to follow the second pass, which writes "" for a discount that is absent. So a missing
    // or empty discount ends as "0", while "5" or a numeric 0 stays as it is.
    for (const std::size_t k : discountKeys()) {
        const QLatin1String key(kLineKeys[k].key);
        bool empty = keptEmpty[k];
        // A discount that was not kept was written by the second pass, so its emptiness can only
        // be read from the result.
        if (!kept[k]) {
            const QJsonValue value = out.value(key);
            empty = value.isString() && value.toString().isEmpty();
        }
        if (empty)
            out.insert(key, QStringLiteral("0"));
    }
    return out;
}

// A record without a "line_items" array gives an empty line list, as toArray() returns an empty
// array for other types.
QJsonObject PurchaseDataNormalizeUtil::normalizeDraftData(const QJsonObject &record, LineForm form)
{
    const QJsonObject header = headerOf(
        record, {{"oldSupplierID", "oldSupplierID"}, {"draftID", "draftID"}, {"draftType", "draftType"}});
    return normalized(header, linesOf(record.value(QLatin1String("line_items")).toArray(), Source::Draft, form));
}

// Carries the supplier's name and GSTIN in the header next to supplierID, each "" when the record
// lacks it.
QJsonObject PurchaseDataNormalizeUtil::normalizeAiUploadData(const QJsonObject &record, LineForm form)
{
    const QJsonObject header = headerOf(record, {{"supplier_name", "supplier_name"},
                                                 {"gstin", "gstin"},
                                                 {"draftID", "draftID"},
                                                 {"draftType", "draftType"}});
    return normalized(header, linesOf(record.value(QLatin1String("line_items")).toArray(), Source::AiUpload, form));
}

// Lines come from "itemizedItems" here, not "line_items". The record's supplierID fills two header
// keys: "S1" becomes both supplierID and oldSupplierID.
QJsonObject PurchaseDataNormalizeUtil::normalizeEditPurchaseData(const QJsonObject &record, LineForm form)
{
    // The supplier the purchase was stored with is the old one, for an edit that changes it.
    const QJsonObject header =
        headerOf(record, {{"purchaseID", "purchaseID"}, {"oldSupplierID", "supplierID"}});
    return normalized(header, linesOf(record.value(QLatin1String("itemizedItems")).toArray(), Source::Edit, form));
}

// The header stays wholly empty, without even the "Unpaid" and "Credit" defaults, because a bare
// list of lines says nothing about the invoice.
QJsonObject PurchaseDataNormalizeUtil::normalizeExcelExtractedData(const QJsonArray &lines, LineForm form)
{
    return normalized(QJsonObject(), linesOf(lines, Source::Excel, form));
}

// Like the Excel form it has no header, but its lines use the result's own key names and each
// leaves with forcedInsertion set to true.
QJsonObject PurchaseDataNormalizeUtil::normalizeNotInsertedCombinationData(const QJsonArray &lines, LineForm form)
{
    return normalized(QJsonObject(), linesOf(lines, Source::NotInserted, form));
}
