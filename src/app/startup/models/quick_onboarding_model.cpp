/*
 * Holds the rules of the quick set-up form: reading and writing a field by its key, checking it,
 * and deriving the values that are sent. The checks trim a copy, so the stored texts stay as
 * typed.
 */
#include "startup/models/quick_onboarding_model.h"

#include <QRegularExpression>

namespace {
// The fields validateForm goes through; one added to the enum but not here would go unchecked.
const QList<QuickOnboardingModel::Field> &allFields()
{
    using F = QuickOnboardingModel::Field;
    static const QList<F> fields{F::contactNumber, F::pocName, F::storeName, F::pin, F::city, F::area};
    return fields;
}
} // namespace

QString QuickOnboardingModel::text(Field field) const
{
    switch (field) {
    case Field::contactNumber: return contactNumber;
    case Field::pocName: return pocName;
    case Field::storeName: return storeName;
    case Field::pin: return pin;
    case Field::city: return city;
    case Field::area: return area;
    }
    return {};
}

void QuickOnboardingModel::setText(Field field, const QString &text)
{
    switch (field) {
    case Field::contactNumber: contactNumber = text; break;
    case Field::pocName: pocName = text; break;
    case Field::storeName: storeName = text; break;
    case Field::pin: pin = text; break;
    case Field::city: city = text; break;
    case Field::area: area = text; break;
    }
}

// Does not trim: " 9876543210" fails, so callers trim first.
bool QuickOnboardingModel::isTenDigits(const QString &text)
{
    static const QRegularExpression tenDigits(QStringLiteral("^[0-9]{10}$"));
    return tenDigits.match(text).hasMatch();
}

bool QuickOnboardingModel::isValidPin(const QString &text)
{
    // The first digit cannot be 0: 560001 passes, while 056001 and 56001 fail.
    static const QRegularExpression pinCode(QStringLiteral("^[1-9][0-9]{5}$"));
    return pinCode.match(text).hasMatch();
}

std::optional<QString> QuickOnboardingModel::check(Field field, const QString &text)
{
    const QString t = text.trimmed();
    switch (field) {
    case Field::contactNumber:
        // Tested before the pattern, so a blank field asks for a number and does not call it
        // invalid.
        if (t.isEmpty())
            return QStringLiteral("Please enter contact number");
        if (!isTenDigits(t))
            return QStringLiteral("Please enter a valid 10-digit contact");
        return std::nullopt;
    case Field::pocName:
        return t.isEmpty() ? std::optional<QString>(QStringLiteral("Please enter POC name")) : std::nullopt;
    case Field::storeName:
        return t.isEmpty() ? std::optional<QString>(QStringLiteral("Please enter store name")) : std::nullopt;
    case Field::pin:
        if (t.isEmpty())
            return QStringLiteral("Please enter store PIN");
        if (!isValidPin(t))
            return QStringLiteral("Please enter a valid 6-digit PIN");
        return std::nullopt;
    case Field::city:
        return t.isEmpty() ? std::optional<QString>(QStringLiteral("Please enter city")) : std::nullopt;
    // The area may stay blank, since areaOrCity then falls back to the city.
    case Field::area:
        return std::nullopt;
    }
    return std::nullopt;
}

bool QuickOnboardingModel::validateForm()
{
    // Emptied first, so the message of a field corrected since the last run disappears.
    errors.clear();
    for (Field field : allFields())
        if (const auto message = check(field, text(field)))
            errors.insert(field, *message);
    return errors.isEmpty();
}

bool QuickOnboardingModel::isSubmitEnabled() const
{
    // Repeats the rules of check without touching errors; a rule changed in one place must change
    // in the other too.
    return isTenDigits(contactNumber.trimmed()) && !pocName.trimmed().isEmpty() && !storeName.trimmed().isEmpty()
           && !city.trimmed().isEmpty() && isValidPin(pin.trimmed()) && !submitting;
}

QString QuickOnboardingModel::areaOrCity() const
{
    // An area of spaces counts as blank: with the city "Pune " the result is "Pune".
    const QString typed = area.trimmed();
    return typed.isEmpty() ? city.trimmed() : typed;
}

QString QuickOnboardingModel::posName() const
{
    // "Corner " gives "Corner POS".
    const QString name = storeName.trimmed();
    return name.isEmpty() ? QStringLiteral("Main POS") : name + QStringLiteral(" POS");
}
