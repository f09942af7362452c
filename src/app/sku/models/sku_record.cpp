/*
 * Converts an SKU between the JSON the service sends, the struct the form works on, and the JSON
 * that is written. Reading and writing use different keys for some fields, so the written form
 * cannot be read back with fromJson without loss. Writing pairs the list of keys with an array of
 * values by position, and the text form then walks the same list to keep its order.
 */
#include "sku/models/sku_record.h"

#include "core/utils/json_values.h"
#include "core/utils/value_parsing.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString text(const QJsonObject &read, const char *key)
{
    return jsonText(read.value(QLatin1String(key)));
}

// A single text becomes a list of one entry. From an array only the texts are kept, so ["a", 5,
// "b"] gives "a" and "b"; any other value, a missing one included, gives an empty list.
QStringList drugTypes(const QJsonValue &value)
{
    if (value.isString())
        return {value.toString()};
    QStringList out;
    if (value.isArray())
        for (const QJsonValue &entry : value.toArray())
            if (entry.isString())
                out << entry.toString();
    return out;
}

// A JSON value as compact text; a document holds only arrays and objects, so a
// scalar goes inside a one-element array that is then cut away.
QByteArray valueText(const QJsonValue &value)
{
    // The text a is wrapped as ["a"], 5 bytes long; taking 3 bytes from position 1 leaves "a" with
    // its quotes. Qt does the escaping, so quotes and line breaks inside a text come out as valid
    // JSON.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

// The order matters twice: toJson matches these keys to its values by index, and toJsonText writes
// them in this sequence. A key added, moved or removed here needs the same change at the same
// place in the values array of toJson.
const QStringList &SkuRecord::writtenKeys()
{
    static const QStringList keys{
        QStringLiteral("skuID"),           QStringLiteral("skuName"),        QStringLiteral("product_name"),
        QStringLiteral("marketed_by"),     QStringLiteral("manufactured_by"), QStringLiteral("category"),
        QStringLiteral("storage"),         QStringLiteral("type"),           QStringLiteral("rackNo"),
        QStringLiteral("boxNo"),           QStringLiteral("trade_status"),   QStringLiteral("product_notes"),
        QStringLiteral("product_description"), QStringLiteral("CGST"),       QStringLiteral("brand"),
        QStringLiteral("subCategory"),     QStringLiteral("prescription_req"), QStringLiteral("tabletsInAStrip"),
        QStringLiteral("SGST"),            QStringLiteral("IGST"),           QStringLiteral("hsn"),
        QStringLiteral("salt_composition"), QStringLiteral("packagingType"), QStringLiteral("sellLoose"),
        QStringLiteral("pack"),            QStringLiteral("variant"),        QStringLiteral("strength"),
        QStringLiteral("selling_type"),    QStringLiteral("form"),           QStringLiteral("skuImages"),
        QStringLiteral("imageLink")};
    return keys;
}

// The fields cgst, sgst and skuImages are not filled here and stay empty. The name comes from
// "medicine_name" and the storage from "storage_details", whereas toJson writes them as "skuName"
// and "storage".
SkuRecord SkuRecord::fromJson(const QJsonObject &read)
{
    SkuRecord r;
    r.skuID = text(read, "skuID");
    r.skuName = text(read, "medicine_name");
    r.productName = text(read, "product_name");
    r.marketedBy = text(read, "marketed_by");
    r.manufacturedBy = text(read, "manufactured_by");
    r.category = text(read, "category");
    r.storage = text(read, "storage_details");
    r.type = drugTypes(read.value(QLatin1String("type")));
    r.rackNo = text(read, "rackNo");
    r.boxNo = text(read, "boxNo");
    r.tradeStatus = text(read, "trade_status");
    r.productNotes = text(read, "product_notes");
    r.productDescription = text(read, "product_description");
    r.brand = text(read, "brand");
    r.subCategory = text(read, "subCategory");
    r.prescriptionRequired = parseBool(read.value(QLatin1String("prescription_req")));
    r.tabletsInAStrip = text(read, "tabletsInAStrip");
    r.igst = text(read, "IGST");
    // The "gst" key counts only when "IGST" gave no text; if both are filled, "IGST" wins.
    if (r.igst.isEmpty())
        r.igst = text(read, "gst");
    r.hsn = text(read, "hsn");
    r.saltComposition = text(read, "salt_composition");
    r.packagingType = text(read, "packagingType");
    r.sellLoose = parseBool(read.value(QLatin1String("sellLoose")));
    r.pack = text(read, "pack");
    r.variant = text(read, "variant");
    r.strength = text(read, "strength");
    r.sellingType = text(read, "selling_type");
    r.form = text(read, "form");
    r.imageLink = text(read, "imageLink");
    return r;
}

QJsonObject SkuRecord::toJson() const
{
    // Each value stands at the index of its key in writtenKeys. A swap of two lines here still
    // compiles but writes both values under the wrong keys.
    const QJsonValue values[] = {skuID,
                                 skuName,
                                 productName,
                                 marketedBy,
                                 manufacturedBy,
                                 category,
                                 storage,
                                 QJsonArray::fromStringList(type),
                                 rackNo,
                                 boxNo,
                                 tradeStatus,
                                 productNotes,
                                 productDescription,
                                 cgst,
                                 brand,
                                 subCategory,
                                 prescriptionRequired ? QStringLiteral("true") : QStringLiteral("false"),
                                 tabletsInAStrip,
                                 sgst,
                                 igst,
                                 hsn,
                                 saltComposition,
                                 packagingType,
                                 sellLoose,
                                 pack,
                                 variant,
                                 strength,
                                 sellingType,
                                 form,
                                 QJsonArray::fromStringList(skuImages),
                                 imageLink};
    // This counts the values only; the length of the key list is not checked by it, and the loop
    // below runs over the keys.
    static_assert(std::size(values) == 31);
    QJsonObject out;
    const QStringList &keys = writtenKeys();
    for (qsizetype i = 0; i < keys.size(); ++i)
        out.insert(keys.at(i), values[i]);
    return out;
}

// QJsonObject keeps its keys sorted by name, so serialising the object directly would lose the
// written order. The text is therefore put together by hand, key by key.
QByteArray SkuRecord::toJsonText() const
{
    const QJsonObject object = toJson();
    QByteArray out("{");
    for (const QString &key : writtenKeys()) {
        // More than the opening brace means a pair is already there, so the comma goes before each
        // pair but the first.
        if (out.size() > 1)
            out += ',';
        out += valueText(key) + ':' + valueText(object.value(key));
    }
    return out + '}';
}
