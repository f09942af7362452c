#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// Optional arguments of UniversalDateFormatter::format.
struct UniversalDateFormatOptions {
    // A pattern the caller expects the text to have.
    QString inputFormat = {};
    // An index of UniversalDateFormatter::knownPatterns(), from detectFormatIndex.
    std::optional<int> detectedFormatIndex = {};
    // Day of the month to use when the pattern that read the text has no day.
    std::optional<int> customDay = {};
    // Names the caller in the log only.
    QString sourceLocation = {};
};

// Reads dates in the many shapes clerks, spreadsheets and the server use, and
// writes them in the shape the caller needs. Never fails: a text it cannot
// read comes back normalised. "Today" comes from CalculationClock.
//
// Patterns use d, M (MMM/MMMM English month names), y, H, m, s, S, Z and
// quoted literals. Reading is strict: the whole text must match and every
// field must be in range. A year typed with one or two digits is a year of
// the present century; a year typed with more digits is kept as typed.
class UniversalDateFormatter {
public:
    static QString format(const QString &inputDate, const QString &destinationFormat,
                          const UniversalDateFormatOptions &options = {});

    // Index of the first known pattern that reads the normalised text.
    static std::optional<int> detectFormatIndex(const QString &inputDate);

    // The known input patterns, in the order they are tried.
    static const QStringList &knownPatterns();

    // The clean-up applied before reading: three-letter words capitalised
    // (MAR -> Mar), a time part cut off, separators "/", ".", " " made "-".
    static QString normalize(const QString &inputDate);

    // Strict reading of a whole text with one pattern.
    static std::optional<QDateTime> parseStrict(const QString &text, const QString &pattern);
    // Writing with a pattern; nothing when the pattern holds an unknown letter
    // or an unterminated quote.
    static std::optional<QString> write(const QDateTime &date, const QString &pattern);
    static std::optional<QString> write(const QDate &date, const QString &pattern);
};
