/*
 * Moves supplier details between JSON records and the form fields held by PurchaseViewModel, and
 * supplies the choices, texts and checks that go with that form. fillFields resets the form and
 * loads a record into it; supplierRecord goes the other way and gathers the form into one object.
 * entityLevelPart and storeLevelPart then divide an object with those keys into two smaller ones.
 * validate collects the messages of the single field checks, and supplierRecord does not call it,
 * so a caller that needs checked input must run it first. The form state lives in the view model;
 * the functions here keep only constant lists and patterns.
 */
#include "supplier/models/supplier_edit_model.h"

#include "core/calculations/number_text.h"
#include "core/calculations/supplier_address_utils.h"
#include "core/utils/form_validators.h"
#include "core/utils/phone_numbers.h"
#include "purchase/models/purchase_view_model.h"

#include <QMap>
#include <QRegularExpression>
#include <stdexcept>

// The flag, the name and the supplier are cleared together, so neither of the latter two outlives
// the flag.
void SupplierEditModel::clearGstFlags()
{
    gstRegisteredElsewhere = false;
    registeredEntityName.reset();
    existingSupplier.reset();
}

namespace SupplierForm {

const QStringList &states()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference. The other lists here work the same way.
    static const QStringList list{
        "Andaman and Nicobar Islands", "Andhra Pradesh", "Arunachal Pradesh", "Assam", "Bihar", "Chandigarh",
        "Chhattisgarh", "Dadra and Nagar Haveli and Daman and Diu", "Delhi", "Goa", "Gujarat", "Haryana",
        "Himachal Pradesh", "Jammu and Kashmir", "Jharkhand", "Karnataka", "Kerala", "Ladakh", "Lakshadweep",
        "Madhya Pradesh", "Maharashtra", "Manipur", "Meghalaya", "Mizoram", "Nagaland", "Odisha", "Puducherry",
        "Punjab", "Rajasthan", "Sikkim", "Tamil Nadu", "Telangana", "Tripura", "Uttar Pradesh", "Uttarakhand",
        "West Bengal"};
    return list;
}

const QStringList &categories()
{
    // A label must not contain a comma: categorySql joins the labels with commas and fillFields
    // splits on them, so such a label would come back as two.
    static const QStringList list{"Patented Medicines", "Generic Medicines", "OTC(Medicinal)", "Cosmetic",
                                  "Ayurvedic",          "Surgical",          "F&B",            "General Items"};
    return list;
}

const QStringList &supplierTypes()
{
    // "Manufacturer" is also the fallback in fillFields; renaming it here alone would select a
    // type that is not in the list.
    static const QStringList list{"Manufacturer", "Super Stockiest", "Distributor", "Depot",
                                  "C&F",          "Wholesaler",      "Retailer"};
    return list;
}

const QStringList &entityTypes()
{
    static const QStringList list{"Pvt. Ltd.", "LLP", "Partnership", "Properietary"};
    return list;
}

const QStringList &bankAccountTypes()
{
    static const QStringList list{"Current", "Savings"};
    return list;
}

const QStringList &creditPeriods()
{
    // "None" is compared as a literal in supplierRecord and validateCreditValue and set in
    // clearFields and fillFields, so its spelling has to change in all of them together.
    static const QStringList list{"None", "Days", "Weeks", "Months"};
    return list;
}

void clearFields(PurchaseViewModel &view)
{
    // The supplier's name is held outside SupplierFormFields, so resetting the struct below would
    // leave it standing.
    view.supplierController().clear();
    SupplierFormFields &f = view.supplierForm();
    // Assigns into the view model's own object, which empties fields added to the struct later as
    // well. The two choices that do not start empty must be set after this.
    f = SupplierFormFields();
    f.selectedCreditPeriod = QStringLiteral("None");
    f.selectedDoorDelivery = QStringLiteral("Yes");
}

namespace {

// A text member or missing; anything else refuses the record.
QString textOf(const QJsonObject &record, const char *key, const QString &fallback = QString())
{
    const QJsonValue value = record.value(QLatin1String(key));
    // The fallback covers only a missing or null member. A stored empty text is returned as it is,
    // so a creditPeriod of "" stays "" and does not become "None".
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        throw std::runtime_error(std::string("the value of \"") + key + "\" is not a text");
    return value.toString();
}

// The second key is read only when the first is missing, null or empty, so a value there that is
// not a text raises the exception only in that case.
QString firstOf(const QJsonObject &record, const char *key, const char *otherKey)
{
    const QString own = textOf(record, key);
    return own.isEmpty() ? textOf(record, otherKey) : own;
}

// A number stored as "+91" and ten digits goes into the form as the ten digits it is typed
// as, so its validator passes; any other text unchanged.
QString typedPhone(const QString &stored)
{
    return PhoneNumbers::tenDigitMobileNumber(stored);
}

} // namespace

// Throws std::runtime_error when a member read through the local textOf is not a text, so callers
// must be ready for it. The form has been cleared by then.
void fillFields(PurchaseViewModel &view, const QJsonObject &record)
{
    clearFields(view);
    SupplierFormFields &f = view.supplierForm();
    // Read with NumberText::textOf and not the local textOf, so the local check for a text and its
    // exception do not apply to this member.
    f.gstNumberController = NumberText::textOf(record.value(QLatin1String("gst"))).trimmed().toUpper();
    view.supplierController() = textOf(record, "entityName");
    // The address parts come from the resolver's map, not straight from the record; a part it does
    // not supply reads as an empty text.
    const QMap<QString, QString> address = resolveSupplierAddress(record);
    f.unitNoController = address.value(QStringLiteral("unitNo"));
    f.streetController = address.value(QStringLiteral("street"));
    f.localityController = address.value(QStringLiteral("locality"));
    f.areaController = address.value(QStringLiteral("area"));
    f.cityController = address.value(QStringLiteral("city"));
    f.pincodeController = address.value(QStringLiteral("pin"));
    f.selectedState = address.value(QStringLiteral("state"));
    f.contactNumberController = typedPhone(firstOf(record, "contactNo", "adminContactNo"));
    f.emailController = firstOf(record, "email", "adminEmail");
    f.selectedSupplierType = textOf(record, "supplierType", QStringLiteral("Manufacturer"));
    f.selectedEntityType = textOf(record, "entityType", QStringLiteral("LLP"));
    f.panController = textOf(record, "pan");
    f.cinController = textOf(record, "cin");
    f.dLNumber20Controller = textOf(record, "dl20");
    f.dLNumber21Controller = textOf(record, "dl21");
    f.bankAccountNameController = textOf(record, "bankAccName");
    f.bankNumberController = textOf(record, "bankAccNumber");
    f.selectedBankAccType = textOf(record, "bankAccType", QStringLiteral("Current"));
    f.bankIFSCController = textOf(record, "bankIFSC");
    f.bankNameController = textOf(record, "bankName");
    f.bankBranchController = textOf(record, "bankBranch");
    f.pocNameController = textOf(record, "pocName");
    f.pocContactController = typedPhone(textOf(record, "pocContactNo"));
    f.selectedCreditPeriod = textOf(record, "creditPeriod", QStringLiteral("None"));
    f.creditController = textOf(record, "creditDate");
    f.selectedDoorDelivery = textOf(record, "doorDelivery", QStringLiteral("Yes"));
    f.notesController = textOf(record, "notes");
    // Takes the comma-separated form that categorySql writes: "Cosmetic, Surgical," gives
    // "Cosmetic" and "Surgical". The empty piece after the last comma is skipped, and pieces
    // holding only spaces are dropped after trimming.
    for (const QString &piece : textOf(record, "supplierCategory").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString label = piece.trimmed();
        if (!label.isEmpty())
            f.category.append(label);
    }
}

// The pattern has no lower-case letters, so the caller must pass the text trimmed and in upper
// case. It checks the shape of 15 characters, with a fixed Z in the fourteenth place, and does not
// compute the check character.
bool isLookupGstin(const QString &upperGstin)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z]{1}[1-9A-Z]{1}Z[0-9A-Z]{1}$"));
    return pattern.match(upperGstin).hasMatch();
}

QJsonObject supplierRecord(const PurchaseViewModel &view, const QString &supplierID, bool isUpdate)
{
    const SupplierFormFields &f = view.supplierForm();
    // With "None" the record carries an empty creditDate, even if a value typed for an earlier
    // choice is still in the form.
    const bool noCredit = f.selectedCreditPeriod == QLatin1String("None");
    return QJsonObject{
        {"supplierID", supplierID},
        {"supplierType", f.selectedSupplierType},
        {"supplierCategory", QJsonArray::fromStringList(f.category)},
        {"unitNo", f.unitNoController},
        {"street", f.streetController},
        {"locality", f.localityController},
        {"area", f.areaController},
        {"city", f.cityController},
        {"pin", f.pincodeController},
        {"state", f.selectedState},
        {"entityName", view.supplierName()},
        {"entityType", f.selectedEntityType},
        {"pan", f.panController},
        {"gstin", f.gstNumberController.trimmed().toUpper()},
        {"cin", f.cinController},
        {"contactNo", f.contactNumberController},
        {"email", f.emailController},
        {"pocName", f.pocNameController},
        {"pocContactNo", f.pocContactController},
        {"creditPeriod", f.selectedCreditPeriod},
        {"creditDate", noCredit ? QString() : f.creditController},
        {"doorDelivery", f.selectedDoorDelivery},
        {"bankAccName", f.bankAccountNameController},
        {"bankAccNumber", f.bankNumberController},
        {"bankBranch", f.bankBranchController},
        {"dl20", f.dLNumber20Controller},
        {"dl21", f.dLNumber21Controller},
        {"bankAccType", f.selectedBankAccType},
        {"bankIFSC", f.bankIFSCController},
        {"bankName", f.bankNameController},
        {"notes", f.notesController},
        {"syncStatus", 1},
        {"isUpdate", isUpdate},
    };
}

// Every label is followed by a comma, the last one too: two labels give "Cosmetic,Surgical,", and
// an empty list gives an empty text.
QString categorySql(const QStringList &category)
{
    QString text;
    for (const QString &label : category)
        text += label + QLatin1Char(',');
    return text;
}

QJsonObject entityLevelPart(const QJsonObject &record, const QStringList &category)
{
    QJsonObject part;
    // These keys must match those written by supplierRecord. A key absent from the record yields
    // an undefined value, and inserting that leaves the key out of the part.
    for (const char *key : {"supplierType", "unitNo", "street", "locality", "area", "city", "pin", "state",
                            "entityName", "entityType", "pan", "gstin", "cin", "contactNo", "email", "bankAccName",
                            "bankAccNumber", "bankBranch", "bankAccType", "bankIFSC", "bankName", "dl20", "dl21"})
        part.insert(QLatin1String(key), record.value(QLatin1String(key)));
    // The record holds supplierCategory as an array; here it goes in as the comma-separated text,
    // taken from the category argument and not from the record.
    part.insert(QStringLiteral("supplierCategory"), categorySql(category));
    part.insert(QStringLiteral("syncStatus"), 1);
    return part;
}

// Carries the contact person, credit, delivery and notes, which entityLevelPart leaves out, and
// ties them to the given storeID. The supplierID is in neither part.
QJsonObject storeLevelPart(const QJsonObject &record, const QString &storeID)
{
    QJsonObject part;
    for (const char *key : {"pocName", "pocContactNo", "creditPeriod", "creditDate", "doorDelivery", "notes"})
        part.insert(QLatin1String(key), record.value(QLatin1String(key)));
    part.insert(QStringLiteral("storeID"), storeID);
    part.insert(QStringLiteral("syncStatus"), 1);
    return part;
}

QString addressKey(const QString &name, const QString &area, const QString &city)
{
    // Empty parts keep their separators, so "Acme||Pune" (city only) and "Acme|Pune|" (area only)
    // remain different keys. Case and spaces count, since nothing is normalised here.
    return name + QLatin1Char('|') + area + QLatin1Char('|') + city;
}

QString gstSubtitle(const QString &gstin)
{
    return QStringLiteral("GST: ") + gstin;
}

QString addressSubtitle(const QString &name, const QString &area, const QString &city)
{
    QStringList parts{name, area};
    if (!city.isEmpty())
        parts.append(city);
    return QStringLiteral("Address: ") + parts.join(QStringLiteral(", "));
}

QString entitiesMessage(int count, bool byAddress)
{
    // Only a count of exactly 1 gives "entity"; 0 and 2 both give "entities".
    return QStringLiteral("We found ") + QString::number(count) + QStringLiteral(" existing entit")
           + (count == 1 ? QStringLiteral("y") : QStringLiteral("ies"))
           + (byAddress ? QStringLiteral(" with this address information. Choose an existing entity to continue.")
                        : QStringLiteral(" with this GST information. Choose an existing entity to continue."));
}

QString validateGst(const QString &value)
{
    // The checks here return an empty text for an accepted value, so the validator's missing
    // message is turned into one.
    return FormValidators::validateGSTIN(value, true).value_or(QString());
}

QString validateName(const QString &value)
{
    return value.trimmed().isEmpty() ? QStringLiteral("Please enter Supplier Name") : QString();
}

QString validateArea(const QString &area, const QString &locality)
{
    // One of the two is enough; a field with only spaces counts as empty.
    return area.trimmed().isEmpty() && locality.trimmed().isEmpty() ? QStringLiteral("Area or Locality required")
                                                                    : QString();
}

QString validateCity(const QString &city, const QString &pin)
{
    return city.trimmed().isEmpty() && pin.trimmed().isEmpty() ? QStringLiteral("City or Pin required") : QString();
}

QString validateContact(const QString &value)
{
    // Tested before the length, because an empty text would otherwise get the "valid number"
    // message.
    if (value.isEmpty())
        return QStringLiteral("Please enter Contact Number");
    return value.size() != 10 ? QStringLiteral("Please enter valid number") : QString();
}

QString validateEmail(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    if (value.isEmpty())
        return {};
    return pattern.match(value).hasMatch() ? QString() : QStringLiteral("Enter a valid e-mail");
}

QString validatePocContact(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{10}$"));
    // Unlike the supplier's own contact number, this one may be left empty; when given, it must
    // consist of ten digits.
    if (value.isEmpty())
        return {};
    return pattern.match(value).hasMatch() ? QString() : QStringLiteral("Please enter a valid number");
}

QString validateCreditValue(const QString &period, const QString &value)
{
    // Any period other than these two needs a value, so "Days" with an empty value is refused
    // while "None" passes.
    const bool editable = period != QLatin1String("None") && period != QLatin1String("Custom");
    return editable && value.isEmpty() ? QStringLiteral("enter period") : QString();
}

QMap<QString, QString> validate(const PurchaseViewModel &view, bool isUpdate)
{
    const SupplierFormFields &f = view.supplierForm();
    QMap<QString, QString> messages;
    // Stores only real messages, so an empty map means that the checks that ran all passed.
    auto put = [&messages](const char *field, const QString &message) {
        if (!message.isEmpty())
            messages.insert(QLatin1String(field), message);
    };
    put("gst", validateGst(f.gstNumberController));
    // Name, area, city, contact and e-mail are checked only for a new supplier. On an update, a
    // problem in one of them produces no message, while the GST, contact person and credit checks
    // run in both cases.
    if (!isUpdate) {
        put("name", validateName(view.supplierName()));
        put("area", validateArea(f.areaController, f.localityController));
        put("city", validateCity(f.cityController, f.pincodeController));
        put("contact", validateContact(f.contactNumberController));
        put("email", validateEmail(f.emailController));
    }
    put("pocContact", validatePocContact(f.pocContactController));
    put("credit", validateCreditValue(f.selectedCreditPeriod, f.creditController));
    return messages;
}

} // namespace SupplierForm
