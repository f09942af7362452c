#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class PurchaseViewModel;
struct SupplierFormFields;

// State of the supplier form between its openings; owned by SupplierEditController.
struct SupplierEditModel {
    bool isUpdateMode = false;
    QString editedSupplierID;
    // The open popup: flash bars, closing it, the existing-entities dialog.
    QPointer<QWidget> dialogContext;
    bool isSubmitting = false;
    bool gstRegisteredElsewhere = false;
    std::optional<QString> registeredEntityName;
    std::optional<QJsonObject> existingSupplier;
    bool isCheckingGst = false;
    bool showAdvancedDetails = false;
    QString submitButtonText = QStringLiteral("Register Supplier");
    std::optional<QString> lastGstPopupKey;
    std::optional<QString> lastAddressPopupKey;
    bool isPopupOpen = false;

    // The flags an update-mode GSTIN check sets.
    void clearGstFlags();
};

// The form's rules without widgets: filling and clearing the fields, the record sent, the
// validators and the texts of the existing-entities dialog.
namespace SupplierForm {

const QStringList &states();
const QStringList &categories();
const QStringList &supplierTypes();
const QStringList &entityTypes();
const QStringList &bankAccountTypes();
const QStringList &creditPeriods();

// Every field to its value after a clear (credit period "None", door delivery "Yes").
void clearFields(PurchaseViewModel &view);
// Every field from a stored supplier record. Throws std::runtime_error naming the key when a
// value other than "gst" is neither text nor missing; the fields may then be half filled.
void fillFields(PurchaseViewModel &view, const QJsonObject &record);

// A GSTIN worth looking up: 15 characters, the 14th a literal "Z" (case-sensitive).
bool isLookupGstin(const QString &upperGstin);

// The record of "registerSupplier/", from the fields as they stand.
QJsonObject supplierRecord(const PurchaseViewModel &view, const QString &supplierID, bool isUpdate);
// Its entity-level and store-level parts, as the save logs them.
QJsonObject entityLevelPart(const QJsonObject &record, const QStringList &category);
QJsonObject storeLevelPart(const QJsonObject &record, const QString &storeID);
// The labels each followed by ",".
QString categorySql(const QStringList &category);

// The address lookup's key: name, area and city joined with "|".
QString addressKey(const QString &name, const QString &area, const QString &city);
QString gstSubtitle(const QString &gstin);
QString addressSubtitle(const QString &name, const QString &area, const QString &city);
QString entitiesMessage(int count, bool byAddress);

// Validators: the message, or an empty text when the value passes.
QString validateGst(const QString &value);
QString validateName(const QString &value);
QString validateArea(const QString &area, const QString &locality);
QString validateCity(const QString &city, const QString &pin);
QString validateContact(const QString &value);
QString validateEmail(const QString &value);
QString validatePocContact(const QString &value);
QString validateCreditValue(const QString &period, const QString &value);
// Every message the form shows for its fields, keyed by field name ("gst", "name", "area",
// "city", "contact", "email", "pocContact", "credit"); update mode judges only the GSTIN
// (the other entity rows are read-only) and the store-level rows.
QMap<QString, QString> validate(const PurchaseViewModel &view, bool isUpdate);

} // namespace SupplierForm
