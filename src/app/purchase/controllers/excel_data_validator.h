#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The row checks of a supplier invoice file: each failed check of a row adds one
// message "Row <n>: <label><rule>". One validator per import run, so two runs
// never share their messages.
class ExcelDataValidator {
public:
    // The eight checks of an imported row record, all of them run; true when all pass.
    bool validateExcelRow(const QJsonObject &row, int rowNumber);

    // A number field (trimmed): required and empty, letters, not a number, not above
    // 0 when it must be, below 0; the first failure ends the check.
    bool validateNumericField(const QString &value, const QString &label, int rowNumber, bool required,
                              bool allowZero = false, bool mustBePositive = false);
    // Empty or "0" passes; letters, not a number, or outside 0 to 100 fail.
    bool validatePercentageField(const QString &value, const QString &label, int rowNumber);
    // An empty or blank expiry fails.
    bool validateDateField(const QString &value, int rowNumber);
    // An expiry cell that no date form reads, named with its text.
    void addUnreadableDate(const QString &cellText, int rowNumber);

    const QStringList &validationErrors() const { return m_errors; }
    bool hasErrors() const { return !m_errors.isEmpty(); }
    void clearErrors() { m_errors.clear(); }
    // "Excel Validation Errors:" and a line per message; nothing for none.
    void logErrors() const { logErrors(m_errors); }
    static void logErrors(const QStringList &errors);

    // The messages the row-check dialog lists: ten at most, then a line for the rest.
    static constexpr int kShownMessages = 10;
    static QStringList shownMessages(const QStringList &errors);
    static QString moreErrorsLine(const QStringList &errors);

    // A number as the messages print it: at least one digit after the point.
    static QString numberText(double value);

private:
    void fail(int rowNumber, const QString &label, const QString &rule);
    QStringList m_errors;
};
