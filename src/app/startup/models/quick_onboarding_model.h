#pragma once

#include <QMap>
#include <QString>
#include <optional>

// The values of the quick set-up form and the rules over them.
class QuickOnboardingModel {
public:
    enum class Field { contactNumber, pocName, storeName, pin, city, area };

    QString contactNumber; // ten digits, without "+91"
    QString pocName;
    QString storeName;
    QString city;
    QString pin;
    QString area;

    bool loading = true;     // the first prefill runs
    bool submitting = false;
    bool areaLookup = false; // a PIN look-up runs
    QString infoMessage;     // shown under the form
    // The prefill found a number: the user cannot change it.
    bool contactReadOnly = false;

    // The form's checks as they stood at the last validation (the form key); empty when all passed.
    QMap<Field, QString> errors;

    QString text(Field field) const;
    void setText(Field field, const QString &text);

    // Runs every field's check; true when none failed.
    bool validateForm();
    // The message a field's check gives for a text, nothing when it passes.
    static std::optional<QString> check(Field field, const QString &text);

    // Continue may be pressed: the essentials are there and nothing is being sent.
    bool isSubmitEnabled() const;

    static bool isTenDigits(const QString &text);
    static bool isValidPin(const QString &text);
    // The area sent with the request: the typed one, else the city.
    QString areaOrCity() const;
    // "<store name> POS", "Main POS" for a store without a name.
    QString posName() const;
};
