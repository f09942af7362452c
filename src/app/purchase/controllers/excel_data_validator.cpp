/*
 * Checks the cells of an imported row as text and collects a message for each failed check. The
 * row check fetches the texts by key and passes them to the field checks, which stop at their
 * first fault and report it through one shared function. Messages pile up across rows until they
 * are cleared, and the static helpers cut any such list down for the log or a dialog.
 */
#include "purchase/controllers/excel_data_validator.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"

#include <algorithm>

namespace {

// Only the unaccented Latin letters count; letters of other scripts are left to the number parser.
bool hasLetter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString textAt(const QJsonObject &row, const char *key)
{
    return NumberText::textOf(row.value(QLatin1String(key)));
}

} // namespace

QString ExcelDataValidator::numberText(double value)
{
    return NumberText::shortestWithFraction(value);
}

// Label and rule are joined as they are, so a rule brings its own leading space: row 3 with an MRP
// of 0 reads "Row 3: MRP must be greater than 0. Found: 0.0".
void ExcelDataValidator::fail(int rowNumber, const QString &label, const QString &rule)
{
    m_errors.append(QStringLiteral("Row ") + QString::number(rowNumber) + QStringLiteral(": ") + label + rule);
}

bool ExcelDataValidator::validateNumericField(const QString &value, const QString &label, int rowNumber,
                                              bool required, bool allowZero, bool mustBePositive)
{
    Q_UNUSED(allowZero) // zero is refused only by mustBePositive
    const QString text = value.trimmed();
    if (text.isEmpty()) {
        if (!required)
            return true;
        fail(rowNumber, label, QStringLiteral(" is required and cannot be empty."));
        return false;
    }
    // Tested before parsing so the message can name the cause. Exponent forms such as "1e5" are
    // therefore refused as well.
    if (hasLetter(text)) {
        fail(rowNumber, label, QStringLiteral(" must be a number. Found alphabetic characters in: ") + quoted(text));
        return false;
    }
    const std::optional<double> number = NumberText::toDouble(text);
    if (!number) {
        fail(rowNumber, label, QStringLiteral(" has invalid numeric value: ") + quoted(text));
        return false;
    }
    // Comes before the test for negatives, so -5 in a must-be-positive field is reported once, as
    // not greater than 0. An optional field such as Free accepts 0 and reports -5 as negative.
    if (mustBePositive && *number <= 0) {
        fail(rowNumber, label, QStringLiteral(" must be greater than 0. Found: ") + numberText(*number));
        return false;
    }
    if (*number < 0) {
        fail(rowNumber, label, QStringLiteral(" cannot be negative. Found: ") + numberText(*number));
        return false;
    }
    return true;
}

bool ExcelDataValidator::validatePercentageField(const QString &value, const QString &label, int rowNumber)
{
    const QString text = value.trimmed();
    // A percentage is optional: blank passes like "0". Other spellings of zero, such as "0.0",
    // pass through the range test below.
    if (value.isEmpty() || value == QLatin1String("0") || text.isEmpty())
        return true;
    if (hasLetter(text)) {
        fail(rowNumber, label,
             QStringLiteral(" must be a number between 0-100. Found alphabetic characters in: ") + quoted(text));
        return false;
    }
    const std::optional<double> number = NumberText::toDouble(text);
    if (!number) {
        fail(rowNumber, label, QStringLiteral(" has invalid numeric value: ") + quoted(text));
        return false;
    }
    // Both ends belong to the range: 0 and 100 pass, 100.5 fails.
    if (*number < 0 || *number > 100) {
        fail(rowNumber, label, QStringLiteral(" must be between 0-100. Found: ") + numberText(*number));
        return false;
    }
    return true;
}

// Tests only that something is there. Whether the text reads as a date is for the caller to find
// out and report through addUnreadableDate.
bool ExcelDataValidator::validateDateField(const QString &value, int rowNumber)
{
    if (!value.trimmed().isEmpty())
        return true;
    fail(rowNumber, QStringLiteral("Expiry"), QStringLiteral(" is required and cannot be empty."));
    return false;
}

void ExcelDataValidator::addUnreadableDate(const QString &cellText, int rowNumber)
{
    fail(rowNumber, QStringLiteral("Expiry"), QStringLiteral(" is not a date that can be read: ") + quoted(cellText));
}

bool ExcelDataValidator::validateExcelRow(const QJsonObject &row, int rowNumber)
{
    // Every check runs, so the clerk sees all of a row's faults at once.
    bool valid = true;
    // The &= operator evaluates its right side even when valid is already false; && would skip the
    // remaining checks and their messages.
    valid &= validateNumericField(textAt(row, "quantity"), QStringLiteral("Quantity"), rowNumber, true, false, true);
    valid &= validateNumericField(textAt(row, "free"), QStringLiteral("Free"), rowNumber, false, true, false);
    valid &= validateNumericField(textAt(row, "mrp"), QStringLiteral("MRP"), rowNumber, true, false, true);
    valid &= validateNumericField(textAt(row, "pRate"), QStringLiteral("Purchase Rate"), rowNumber, true, false, true);
    valid &= validatePercentageField(textAt(row, "pDisc1"), QStringLiteral("Discount1%"), rowNumber);
    valid &= validatePercentageField(textAt(row, "pDisc2"), QStringLiteral("Discount2%"), rowNumber);
    // The message says GST although the value is taken from the sgst key, so the label cannot be
    // used to look up the field.
    valid &= validatePercentageField(textAt(row, "sgst"), QStringLiteral("GST"), rowNumber);
    valid &= validateDateField(textAt(row, "expiry"), rowNumber);
    return valid;
}

void ExcelDataValidator::logErrors(const QStringList &errors)
{
    if (errors.isEmpty())
        return;
    Logger::writeLog(QStringLiteral("Excel Validation Errors:"));
    for (const QString &message : errors)
        Logger::writeLog(QStringLiteral("  - ") + message);
}

QStringList ExcelDataValidator::shownMessages(const QStringList &errors)
{
    // A list shorter than the limit comes back whole.
    return errors.mid(0, kShownMessages);
}

QString ExcelDataValidator::moreErrorsLine(const QStringList &errors)
{
    // With 12 messages ten are shown and the line says 2 more; with exactly 10 there is no line.
    if (errors.size() <= kShownMessages)
        return {};
    return QStringLiteral("... and ") + QString::number(errors.size() - kShownMessages)
        + QStringLiteral(" more error(s).");
}
