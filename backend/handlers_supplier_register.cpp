// Supplier registration and the entity look-ups of the supplier form.
#include "database.h"
#include "handlers.h"
#include "server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

// Counted in UTF-16 units, as QString::size() does, and applied to each text separately, before
// trimming.
constexpr int kMaxText = 200;

// Reads JSON strings only; a missing key, a null or a number gives an empty text. A value stored
// as a number is therefore invisible to the look-ups.
QString text(const QJsonObject &doc, const char *key)
{
    const QJsonValue value = doc.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// The number may be kept under "gstin" or "gst"; the first wins unless it is blank. Trimming and
// upper case bring it to the form the handlers give the request's number, so a plain == is enough.
// Empty means that the supplier has none.
QString gstinOf(const QJsonObject &doc)
{
    const QString own = text(doc, "gstin").trimmed();
    return (own.isEmpty() ? text(doc, "gst").trimmed() : own).toUpper();
}

// Joins the parts that are filled in: unit "12", an empty street and city "Pune" give "12, Pune".
// Only when all parts are blank is the single "address" text used.
QString oneLineAddress(const QJsonObject &doc)
{
    QStringList parts;
    for (const char *key : {"unitNo", "street", "locality", "area", "city", "pin", "state"}) {
        const QString part = text(doc, key).trimmed();
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.isEmpty() ? text(doc, "address") : parts.join(QStringLiteral(", "));
}

// A record without its own "entityID" stands as its own entity under its document ID.
// storeSupplierByEntity uses the same rule, so an ID handed out by a look-up finds the supplier
// again.
QString entityIDOf(const StoredDocument &supplier)
{
    const QString own = text(supplier.doc, "entityID");
    return own.isEmpty() ? supplier.id : own;
}

QJsonObject entityEntry(const StoredDocument &supplier)
{
    return QJsonObject{{QStringLiteral("entityID"), entityIDOf(supplier)},
                       {QStringLiteral("entityName"), text(supplier.doc, "entityName")},
                       {QStringLiteral("address"), oneLineAddress(supplier.doc)}};
}

// Each known supplier entity once, whichever stores keep it.
template <typename Match> ApiReply entitiesReply(Database &db, Match &&match)
{
    QJsonArray entities;
    QSet<QString> seen;
    for (const StoredDocument &supplier : db.listAll(Kind::Suppliers)) {
        const QString entityID = entityIDOf(supplier);
        // An entity is marked as seen only once a record of it matched. If two stores keep the
        // same entity and only the second record matches, it is still found; if both match, the
        // entry comes from the first.
        if (seen.contains(entityID) || !match(supplier.doc))
            continue;
        seen.insert(entityID);
        entities.append(entityEntry(supplier));
    }
    return ApiReply::json(QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("entities"), entities}}}});
}

// Missing and null count as empty, and it is up to the caller to require a value. Other types are
// refused and not converted, so a number sent for "pin" is an error.
QString boundedText(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw BadRequest(QStringLiteral("\"%1\" must be a text.").arg(QLatin1String(key)));
    if (value.toString().size() > kMaxText)
        throw BadRequest(QStringLiteral("\"%1\" is too long.").arg(QLatin1String(key)));
    return value.toString();
}

// {"gstin", "onlySuppliers"}: the entities with that GSTIN.
ApiReply getEntitiesByGST(ApiRequest &request)
{
    // Called for its check alone: the search itself covers the suppliers of all stores.
    request.requireStore();
    const QString gstin = boundedText(request.bodyObject(), "gstin").trimmed().toUpper();
    // An empty number has to be refused, since gstinOf gives an empty text for suppliers without
    // one and all of them would match.
    if (gstin.isEmpty())
        throw BadRequest(QStringLiteral("\"gstin\" is required."));
    return entitiesReply(request.db(), [&gstin](const QJsonObject &doc) { return gstinOf(doc) == gstin; });
}

// Two blank texts count as equal, so callers must rule out empty search values first.
bool sameText(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// {"entityName", "area", "city" (optional), "onlySuppliers"}: the entities of that name whose
// area (or locality) and, when given, city match.
ApiReply getEntitiesByAddress(ApiRequest &request)
{
    request.requireStore();
    const QJsonObject body = request.bodyObject();
    const QString name = boundedText(body, "entityName").trimmed();
    const QString area = boundedText(body, "area").trimmed();
    const QString city = boundedText(body, "city").trimmed();
    if (name.isEmpty() || area.isEmpty())
        throw BadRequest(QStringLiteral("\"entityName\" and \"area\" are required."));
    // The lambda borrows the local texts by reference, which holds because entitiesReply finishes
    // with it before returning.
    return entitiesReply(request.db(), [&](const QJsonObject &doc) {
        return sameText(text(doc, "entityName"), name)
               && (sameText(text(doc, "area"), area) || sameText(text(doc, "locality"), area))
               && (city.isEmpty() || sameText(text(doc, "city"), city));
    });
}

// Written only when a supplier is created. Both key lists drive the reading, the checking and the
// storing, so a text field added to one of them needs no other change in registerSupplier.
const char *const kEntityKeys[] = {"supplierType", "unitNo", "street", "locality", "area", "city", "pin", "state",
                                   "entityName", "entityType", "pan", "cin", "contactNo", "email", "bankAccName",
                                   "bankAccNumber", "bankBranch", "bankAccType", "bankIFSC", "bankName", "dl20",
                                   "dl21"};
// The terms between this store and the supplier: the only form fields that an update writes.
const char *const kStoreKeys[] = {"pocName", "pocContactNo", "creditPeriod", "creditDate", "doorDelivery", "notes"};

// The supplier record of the form: creates a supplier (a new "supplierID") or, with "isUpdate",
// changes the store-level terms of the store's supplier it names; the entity-level values of
// a stored supplier stay. Refused with 400 {"error"} for a GSTIN another supplier of the
// store holds.
ApiReply registerSupplier(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.bodyObject();
    const bool isUpdate = body.value(QLatin1String("isUpdate")).toBool(false);
    const QString supplierID = boundedText(body, "supplierID").trimmed();
    const QString gstin = boundedText(body, "gstin").trimmed().toUpper();
    const QString name = boundedText(body, "entityName").trimmed();
    // All texts are checked before the transaction, including entity values that an update then
    // ignores. A key missing from the body is held as an empty text, so an update that leaves out
    // "notes" stores empty notes; the form has to send all store-level terms each time.
    QJsonObject fields;
    for (const char *key : kEntityKeys)
        fields.insert(QLatin1String(key), boundedText(body, key));
    for (const char *key : kStoreKeys)
        fields.insert(QLatin1String(key), boundedText(body, key));
    QJsonArray categories;
    const QJsonValue category = body.value(QLatin1String("supplierCategory"));
    // Missing or null gives an empty list. The categories are stored on creation only.
    if (!category.isUndefined() && !category.isNull() && !category.isArray())
        throw BadRequest(QStringLiteral("\"supplierCategory\" must be a list."));
    for (const QJsonValue &label : category.toArray()) {
        if (!label.isString() || label.toString().size() > kMaxText)
            throw BadRequest(QStringLiteral("\"supplierCategory\" must hold texts."));
        categories.append(label);
    }

    Database &db = request.db();
    QJsonObject stored;
    db.transaction([&] {
        std::optional<StoredDocument> existing;
        if (isUpdate) {
            // Looked up within the signed-in store, so another store's supplier ID is refused like
            // an unknown one. An empty ID is treated as not found without asking the database.
            existing = supplierID.isEmpty() ? std::nullopt : db.getInStore(Kind::Suppliers, supplierID, storeID);
            if (!existing)
                throw BadRequest(QStringLiteral("No supplier of this store has the ID \"%1\".").arg(supplierID));
        } else if (name.isEmpty()) {
            throw BadRequest(QStringLiteral("Please enter Supplier Name"));
        }
        // An update checks the number already stored, because the one in the body isn't written in
        // that case.
        const QString ownGstin = existing ? gstinOf(existing->doc) : gstin;
        // Suppliers without a number are exempt; otherwise a store could hold only one of them.
        if (!ownGstin.isEmpty()) {
            for (const StoredDocument &other : db.listByStore(Kind::Suppliers, storeID)) {
                // The supplier being updated is skipped, or it would clash with itself. Only this
                // store's suppliers are compared, so two stores may each register the same number.
                if ((!existing || other.id != existing->id) && gstinOf(other.doc) == ownGstin)
                    throw BadRequest(QStringLiteral("GSTIN %1 is already registered to %2")
                                         .arg(ownGstin, text(other.doc, "entityName")));
            }
        }
        StoredDocument record;
        if (existing) {
            // Starts from the stored record, so that what isn't a store-level term survives the
            // put below.
            record = *existing;
            for (const char *key : kStoreKeys)
                record.doc.insert(QLatin1String(key), fields.value(QLatin1String(key)));
        } else {
            record.id = db.unusedId(Kind::Suppliers, QStringLiteral("SUP"));
            record.storeID = storeID;
            record.doc = fields;
            // Written under both names that gstinOf reads, so the two agree from the start.
            record.doc.insert(QStringLiteral("gst"), gstin);
            record.doc.insert(QStringLiteral("gstin"), gstin);
            record.doc.insert(QStringLiteral("supplierName"), fields.value(QLatin1String("entityName")));
            record.doc.insert(QStringLiteral("supplierCategory"), categories);
            // Derived from the new record's ID, so each supplier created here begins as an entity
            // of its own.
            record.doc.insert(QStringLiteral("entityID"), QStringLiteral("ENT-") + record.id);
            record.doc.insert(QStringLiteral("storeID"), storeID);
        }
        // Set on both paths, so a stored record that lacks the key gains it with its next update.
        record.doc.insert(QStringLiteral("supplierID"), record.id);
        db.put(Kind::Suppliers, record);
        stored = record.doc;
    });
    // Adds the key to the reply only; the record was put before this, so one that keeps its number
    // under "gst" stays that way.
    if (!stored.contains(QLatin1String("gstin")))
        stored.insert(QStringLiteral("gstin"), gstinOf(stored));
    return ApiReply::json(stored);
}

} // namespace

// Searches one store, unlike the look-ups above, and returns the first supplier of the entity. An
// empty ID gives no result at once.
std::optional<StoredDocument> storeSupplierByEntity(Database &db, const QString &storeID, const QString &entityID)
{
    if (entityID.isEmpty())
        return std::nullopt;
    for (const StoredDocument &supplier : db.listByStore(Kind::Suppliers, storeID))
        if (entityIDOf(supplier) == entityID)
            return supplier;
    return std::nullopt;
}

// All three are POST because they read their input from the request body, although only
// registerSupplier writes.
void registerSupplierRegisterHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/registerSupplier/"), Methods::Post, Access::SessionAndStore, registerSupplier);
    server.addRoute(QStringLiteral("/getEntitiesByGST/"), Methods::Post, Access::SessionAndStore, getEntitiesByGST);
    server.addRoute(QStringLiteral("/getEntitiesByAddress/"), Methods::Post, Access::SessionAndStore,
                    getEntitiesByAddress);
}
