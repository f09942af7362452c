/*
 * Reads dates typed in many shapes and writes them in a requested pattern. Patterns are split into
 * tokens, kept in a per-thread cache that reading and writing share. Formatting first normalizes
 * the text, then tries the pattern index found by an earlier detection, the caller's own pattern,
 * guesses from two-digit groups and last the known patterns in order; the first that reads the
 * text wins. When nothing reads it, or the destination pattern cannot be written, the normalized
 * text comes back instead of an error.
 */
#include "core/calculations/universal_date_formatter.h"

#include "core/calculations/calculation_clock.h"
#include "core/logging/logger.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <tuple>

namespace {

// English names whatever the system locale, indexed by month number minus one; the day tables
// below start at Monday because QDate::dayOfWeek() gives 1 for it.
const char *const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char *const kShortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const kLongDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Either a field, where letter and count are set, or fixed text, where only literal is.
struct Token {
    bool isField = false;
    QChar letter;
    int count = 0;
    QString literal;
};

// Splits a pattern into fields (runs of one letter) and literals; nothing for
// an unterminated quote.
std::optional<QList<Token>> tokenize(const QString &pattern)
{
    QList<Token> tokens;
    // Neighbouring literals are merged, so two literal tokens do not follow one another.
    auto appendLiteral = [&tokens](const QString &text) {
        if (!tokens.isEmpty() && !tokens.last().isField)
            tokens.last().literal += text;
        else
            tokens.append(Token{false, QChar(), 0, text});
    };
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            // A doubled quote outside quoted text stands for one apostrophe. The loop below
            // applies the same rule inside quotes, so "'o''clock'" yields "o'clock".
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('\'')) {
                appendLiteral(QStringLiteral("'"));
                i += 2;
                continue;
            }
            QString text;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < pattern.size()) {
                if (pattern.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < pattern.size() && pattern.at(j + 1) == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                text += pattern.at(j);
                ++j;
            }
            if (!closed)
                return std::nullopt;
            appendLiteral(text);
            i = j + 1;
            continue;
        }
        // An ASCII letter outside quotes becomes a field even when it has no meaning here;
        // refusing it is left to parseStrict and writeParts, which support different letters.
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            qsizetype j = i;
            while (j < pattern.size() && pattern.at(j) == c)
                ++j;
            tokens.append(Token{true, c, static_cast<int>(j - i), QString()});
            i = j;
            continue;
        }
        appendLiteral(QString(c));
        ++i;
    }
    return tokens;
}

// Patterns are few and used many times (every batch of a reply, every known
// pattern a text is tried with), so each is split once per thread.
const std::optional<QList<Token>> &tokensOf(const QString &pattern)
{
    // Being per thread, the cache needs no lock. The returned reference points into it, and a
    // later call with a new pattern may move or clear the entries, so callers must finish with the
    // tokens before asking for another pattern. Failed splits are cached too.
    thread_local QHash<QString, std::optional<QList<Token>>> cache;
    if (const auto it = cache.constFind(pattern); it != cache.cend())
        return *it;
    // Bounds the memory used: once 257 patterns are held, the next new one empties the cache
    // first.
    if (cache.size() > 256)
        cache.clear();
    return *cache.insert(pattern, tokenize(pattern));
}


// Tells which fields are read as digits. One or two M are a number, three or more a month name.
// parseStrict uses this both to refuse letters it cannot read and to find fields that touch.
bool isNumericField(const Token &t)
{
    if (!t.isField)
        return false;
    const char l = t.letter.toLatin1();
    if (l == 'M')
        return t.count <= 2;
    return l == 'd' || l == 'y' || l == 'H' || l == 'm' || l == 's' || l == 'S';
}

int presentCenturyBase()
{
    // Integer division drops the last two digits, so 2025 gives 2000.
    return (CalculationClock::today().year() / 100) * 100;
}

// The defaults stand for whatever a pattern does not mention: "MM-yy" yields the first of the
// month at midnight. offsetSeconds stays empty unless a zone field was read.
struct Fields {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    std::optional<int> offsetSeconds;
};

// Reads digits at pos: exactly `width` when width > 0, otherwise all
// consecutive ones (at least one).
std::optional<QString> readDigits(const QString &text, qsizetype &pos, int width)
{
    qsizetype end = pos;
    while (end < text.size() && text.at(end) >= QLatin1Char('0') && text.at(end) <= QLatin1Char('9')) {
        ++end;
        if (width > 0 && end - pos == width)
            break;
    }
    // Too few digits fail without moving pos: width 2 refuses "5-" but takes "05" from "0524".
    if (end == pos || (width > 0 && end - pos != width))
        return std::nullopt;
    QString digits = text.mid(pos, end - pos);
    pos = end;
    return digits;
}

// Matches one of the names at pos, keeping the longest, and moves pos past it. The comparison is
// case-sensitive, so it relies on normalize having capitalised three-letter months.
bool readName(const QString &text, qsizetype &pos, const char *const *names, int count, int &index)
{
    int best = -1;
    qsizetype bestLen = 0;
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        if (name.size() > bestLen && text.mid(pos, name.size()) == name) {
            best = i;
            bestLen = name.size();
        }
    }
    if (best < 0)
        return false;
    index = best;
    pos += bestLen;
    return true;
}

bool readZone(const QString &text, qsizetype &pos, std::optional<int> &offset)
{
    if (pos < text.size() && text.at(pos) == QLatin1Char('Z')) {
        offset = 0;
        ++pos;
        return true;
    }
    // The minutes and the colon are optional, so "+05:30", "+0530" and "+05" are all read. The
    // expression is anchored because it is matched against the rest of the text from pos.
    static const QRegularExpression zone(QStringLiteral("^([+-])(\\d{2}):?(\\d{2})?"));
    const auto m = zone.match(text.mid(pos));
    if (!m.hasMatch())
        return false;
    const int sign = m.captured(1) == QLatin1String("-") ? -1 : 1;
    const int hours = m.captured(2).toInt();
    const int minutes = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (hours > 23 || minutes > 59)
        return false;
    // The sign covers hours and minutes together: "-03:30" gives -(3 * 3600 + 30 * 60) = -12600
    // seconds.
    offset = sign * (hours * 3600 + minutes * 60);
    pos += m.capturedLength(0);
    return true;
}

// Zeros go between the sign and the digits, so -5 at width 3 becomes "-005". The width is a
// minimum: 2024 at width 1 stays "2024".
QString padded(qint64 value, int width)
{
    QString text = QString::number(value < 0 ? -value : value);
    if (text.size() < width)
        text = QString(width - text.size(), QLatin1Char('0')) + text;
    return value < 0 ? QStringLiteral("-") + text : text;
}

void log(const QString &message)
{
    Logger::writeLog(message);
}

// Sets the day of a date read without one; days past the month's end become
// its last day.
QDateTime withCustomDay(const QDateTime &date, const QString &pattern, const std::optional<int> &customDay)
{
    // A pattern with a "d" in it has supplied its own day, which the custom day must not replace.
    if (!customDay || pattern.contains(QLatin1Char('d')))
        return date;
    const QDate d = date.date();
    // The clamp works at both ends: 31 in February 2024 becomes 29, and 0 becomes 1.
    const int day = std::clamp(*customDay, 1, d.daysInMonth());
    return QDateTime(QDate(d.year(), d.month(), day), date.time());
}

} // namespace

// The order is part of the behaviour, since the first pattern that reads a text wins, and
// detectFormatIndex hands out positions in this list. Inserting or moving an entry changes both.
// Field widths do not separate the entries when a separator follows: "d-MM-yy" already reads
// "05-03-2024", because each number there takes all its digits.
const QStringList &UniversalDateFormatter::knownPatterns()
{
    static const QStringList patterns = {
        QStringLiteral("MM-yy"),
        QStringLiteral("M-yy"),
        QStringLiteral("d-MM-yy"),
        QStringLiteral("d-M-yy"),
        QStringLiteral("MMM-yy"),
        QStringLiteral("dd-MM-yy"),
        QStringLiteral("dd-MMM-yy"),
        QStringLiteral("dd-MMMM-yyyy"),
        QStringLiteral("yy-MMM"),
        QStringLiteral("dd-M-yy"),
        QStringLiteral("d-MM-yy"),
        QStringLiteral("yyyy-MM-dd"),
        QStringLiteral("dd-MM-yyyy"),
        QStringLiteral("MM-dd-yyyy"),
        QStringLiteral("MM-dd-yy"),
        QStringLiteral("yyyy-MM"),
        QStringLiteral("MM-yyyy"),
        QStringLiteral("MMMM-yyyy"),
        QStringLiteral("MMMM yyyy"),
        QStringLiteral("MMM-yyyy"),
        QStringLiteral("d-MM-yyyy"),
        QStringLiteral("dd-MM-yyyy HH:mm"),
        QStringLiteral("dd/MM/yyyy HH:mm:ss"),
        QStringLiteral("MM-dd-yyyy HH:mm"),
        QStringLiteral("MM/dd/yyyy HH:mm:ss"),
        QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'"),
        QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"),
        QStringLiteral("yyyy-MM-dd'T'HH:mm:ssZ"),
    };
    return patterns;
}

// Reduces a typed date to its day part with "-" between the pieces: "5/mar/2024 10:15" becomes
// "5-Mar-2024". The patterns tried by format and detectFormatIndex are matched against this form,
// not against the typed text.
QString UniversalDateFormatter::normalize(const QString &inputDate)
{
    static const QRegularExpression threeLetters(QStringLiteral("\\b[a-zA-Z]{3}\\b"));
    static const QRegularExpression time(QStringLiteral("\\d{2}:\\d{2}(:\\d{2})?"));

    QString text = inputDate;
    auto it = threeLetters.globalMatch(inputDate);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString word = m.captured(0);
        // The matches come from inputDate while text is edited; their positions stay right because
        // three letters are replaced by three letters.
        text.replace(m.capturedStart(0), 3, word.left(1).toUpper() + word.mid(1).toLower());
    }

    // This must follow the capitalisation above. "05-OCT-24" is "05-Oct-24" by now; its capital T
    // would otherwise be taken for the start of a time and cut the month.
    if (const qsizetype t = text.indexOf(QLatin1Char('T')); t >= 0) {
        text = text.left(t);
    } else if (time.match(text).hasMatch()) {
        const qsizetype space = text.indexOf(QLatin1Char(' '));
        if (space >= 0)
            text = text.left(space);
    }

    for (QChar &c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char(' '))
            c = QLatin1Char('-');
    }
    return text;
}

// Walks the pattern's tokens with pos as a cursor in the text, collects the values in Fields and
// checks their ranges at the end. A mismatch, an unsupported letter or leftover text gives
// nullopt, as does a date that does not exist; nothing is rolled over into the next month.
std::optional<QDateTime> UniversalDateFormatter::parseStrict(const QString &text, const QString &pattern)
{
    const std::optional<QList<Token>> &tokens = tokensOf(pattern);
    if (!tokens)
        return std::nullopt;

    Fields f;
    qsizetype pos = 0;
    for (qsizetype i = 0; i < tokens->size(); ++i) {
        const Token &t = tokens->at(i);
        if (!t.isField) {
            if (text.mid(pos, t.literal.size()) != t.literal)
                return std::nullopt;
            pos += t.literal.size();
            continue;
        }
        const char letter = t.letter.toLatin1();
        if (letter == 'M' && t.count >= 3) {
            int index = 0;
            const bool ok = t.count == 3 ? readName(text, pos, kShortMonths, 12, index)
                                         : readName(text, pos, kLongMonths, 12, index);
            if (!ok)
                return std::nullopt;
            f.month = index + 1;
            continue;
        }
        // The zone has to be handled before the numeric check, which would refuse its letter.
        if (letter == 'Z') {
            if (!readZone(text, pos, f.offsetSeconds))
                return std::nullopt;
            continue;
        }
        if (!isNumericField(t))
            return std::nullopt;
        // Abutting numeric fields each take exactly their width.
        const bool abutting = i + 1 < tokens->size() && isNumericField(tokens->at(i + 1));
        // With "ddMMyy" the day and month take two digits each, while the year, having no numeric
        // field after it, takes all that remain. So "050324" and "05032024" both read as 5 March
        // 2024.
        const auto digits = readDigits(text, pos, abutting ? t.count : 0);
        if (!digits)
            return std::nullopt;
        bool ok = false;
        const qint64 value = digits->toLongLong(&ok);
        // The limit keeps the value well inside int for the cast and the year sum below. It also
        // refuses a fraction such as "1234567".
        if (!ok || value > 999999)
            return std::nullopt;
        const int v = static_cast<int>(value);
        switch (letter) {
        case 'd':
            f.day = v;
            break;
        case 'M':
            f.month = v;
            break;
        // The number of digits typed decides, not the number of y in the pattern: with a clock in
        // 2025, "24" read by "yyyy" is 2024.
        case 'y':
            // Typed with one or two digits: a year of the present century.
            f.year = digits->size() <= 2 ? presentCenturyBase() + v : v;
            break;
        case 'H':
            f.hour = v;
            break;
        case 'm':
            f.minute = v;
            break;
        case 's':
            f.second = v;
            break;
        case 'S': {
            // A fraction of a second: "5" is 500 ms, "123456" is 123 ms.
            QString ms = digits->left(3);
            while (ms.size() < 3)
                ms += QLatin1Char('0');
            f.msec = ms.toInt();
            break;
        }
        default:
            return std::nullopt;
        }
    }
    // The whole text must be used up. This is what stops "MM-yy" from accepting "05-03-2024" after
    // reading just "05-03".
    if (pos != text.size())
        return std::nullopt;

    if (f.month < 1 || f.month > 12 || f.year < 1)
        return std::nullopt;
    // The first of the month is built only to learn the month's length, so that 30 February is
    // refused before the real date is made.
    const QDate date(f.year, f.month, 1);
    if (!date.isValid() || f.day < 1 || f.day > date.daysInMonth())
        return std::nullopt;
    if (f.hour > 23 || f.minute > 59 || f.second > 59)
        return std::nullopt;
    const QDate day(f.year, f.month, f.day);
    const QTime time(f.hour, f.minute, f.second, f.msec);
    // A time with an offset is converted to local time, which can move the day: 20:00 at offset 0
    // is 01:30 on the next day where local time is +05:30. Without an offset the fields are taken
    // as local time already.
    if (f.offsetSeconds)
        return QDateTime(day, time, QTimeZone(*f.offsetSeconds)).toLocalTime();
    return QDateTime(day, time);
}

namespace {

// The offset is asked only by a "Z" field: a day's local midnight costs a
// time-zone look-up that plain day patterns need not pay.
std::optional<QString> writeParts(const QDate &d, const QTime &t, const std::function<int()> &offsetFromUtc,
                                  const QString &pattern)
{
    // Shared by both write overloads. An unterminated quote or an unknown letter gives nullopt for
    // the whole result, even if earlier tokens were already written.
    const std::optional<QList<Token>> &tokens = tokensOf(pattern);
    if (!tokens)
        return std::nullopt;
    QString out;
    for (const Token &tok : *tokens) {
        if (!tok.isField) {
            out += tok.literal;
            continue;
        }
        const int n = tok.count;
        switch (tok.letter.toLatin1()) {
        case 'd':
            out += padded(d.day(), n);
            break;
        case 'M':
            if (n >= 4)
                out += QString::fromLatin1(kLongMonths[d.month() - 1]);
            else if (n == 3)
                out += QString::fromLatin1(kShortMonths[d.month() - 1]);
            else
                out += padded(d.month(), n);
            break;
        case 'y':
            // Only "yy" shortens the year; other counts print it in full, padded if needed. Adding
            // 100 before the second remainder keeps the two digits positive for years below zero:
            // -5 gives 95.
            out += n == 2 ? padded(((d.year() % 100) + 100) % 100, 2) : padded(d.year(), n);
            break;
        case 'E':
            out += QString::fromLatin1(n >= 4 ? kLongDays[d.dayOfWeek() - 1] : kShortDays[d.dayOfWeek() - 1]);
            break;
        case 'H':
            out += padded(t.hour(), n);
            break;
        case 'h':
            // On the 12-hour clock both 0 and 12 are written as 12, and 13 as 1.
            out += padded(t.hour() % 12 == 0 ? 12 : t.hour() % 12, n);
            break;
        case 'a':
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            break;
        case 'm':
            out += padded(t.minute(), n);
            break;
        case 's':
            out += padded(t.second(), n);
            break;
        case 'S': {
            // The letters count decimal places of a second, so digits are cut or added on the
            // right: 50 ms is "050", which "SS" writes as "05" and "SSSS" as "0500".
            QString ms = padded(t.msec(), 3);
            while (ms.size() < n)
                ms += QLatin1Char('0');
            out += ms.left(n);
            break;
        }
        case 'Z': {
            const int offset = offsetFromUtc();
            // The sign is written apart and the rest uses the absolute value, so -12600 seconds
            // becomes "-0330".
            out += (offset < 0 ? QStringLiteral("-") : QStringLiteral("+")) + padded(std::abs(offset) / 3600, 2)
                + padded((std::abs(offset) % 3600) / 60, 2);
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

} // namespace

std::optional<QString> UniversalDateFormatter::write(const QDate &date, const QString &pattern)
{
    // An invalid QDate reports month 0 and weekday 0, which would index the name tables at -1, so
    // it must stop here.
    if (!date.isValid())
        return std::nullopt;
    return writeParts(date, QTime(0, 0), [&date] { return QDateTime(date, QTime(0, 0)).offsetFromUtc(); }, pattern);
}

std::optional<QString> UniversalDateFormatter::write(const QDateTime &date, const QString &pattern)
{
    if (!date.isValid())
        return std::nullopt;
    return writeParts(date.date(), date.time(), [&date] { return date.offsetFromUtc(); }, pattern);
}

// Returns the position of the first known pattern that reads the text, for use as
// detectedFormatIndex. It skips the two-digit guesses that format makes, so the readings can
// differ: "05-03" gives 0 here, the place of "MM-yy", while format without an index or input
// pattern tries "yy-MM" first.
std::optional<int> UniversalDateFormatter::detectFormatIndex(const QString &inputDate)
{
    log(QStringLiteral("inside detectFormatIndex inputDate - ") + inputDate + QStringLiteral(" with destinationFormat ")
        + QStringLiteral("yyyy-MM-dd"));
    const QString text = normalize(inputDate);
    const QStringList &patterns = knownPatterns();
    for (int i = 0; i < patterns.size(); ++i) {
        const auto date = parseStrict(text, patterns.at(i));
        if (date && write(*date, QStringLiteral("yyyy-MM-dd")))
            return i;
    }
    return std::nullopt;
}

QString UniversalDateFormatter::format(const QString &inputDate, const QString &destinationFormat,
                                       const UniversalDateFormatOptions &options)
{
    log(QStringLiteral("inside universal date formatter inputDate - ") + inputDate
        + QStringLiteral(" with destinationFormat ") + destinationFormat + QStringLiteral(" and inputformat ")
        + options.inputFormat + QStringLiteral(" and from ") + options.sourceLocation);

    if (inputDate.isEmpty()) {
        log(QStringLiteral("Input date is empty, returning empty string"));
        return QString();
    }

    const QString text = normalize(inputDate);
    log(QStringLiteral("input date is ${inputDate} after preprocess"));

    auto logFinal = [&destinationFormat](const QString &result) {
        log(QStringLiteral("final date is ") + result + QStringLiteral(" with destinationFormat ") + destinationFormat);
    };

    // Known pattern from an earlier detection.
    const QStringList &patterns = knownPatterns();
    // An index outside the list, or one whose pattern does not read this text, is no error; the
    // steps below then run as if none had been given.
    if (options.detectedFormatIndex && *options.detectedFormatIndex >= 0
        && *options.detectedFormatIndex < patterns.size()) {
        const QString &pattern = patterns.at(*options.detectedFormatIndex);
        if (const auto date = parseStrict(text, pattern)) {
            const auto written = write(withCustomDay(*date, pattern, options.customDay), destinationFormat);
            // Trying other patterns would not help, since the destination pattern is what failed,
            // so the normalized text is returned at once.
            if (!written)
                return text;
            log(QStringLiteral("final date is ${finalDate} with destinationFormat ${destinationFormat}"));
            return *written;
        }
    }

    // The caller's pattern.
    if (!options.inputFormat.isEmpty()) {
        if (const auto date = parseStrict(text, options.inputFormat)) {
            // The custom day is not applied to the caller's pattern; if that has no day field, the
            // date stays on the first of the month.
            const auto written = write(*date, destinationFormat);
            if (!written)
                return text;
            logFinal(*written);
            logFinal(*written);
            return *written;
        }
        log(QStringLiteral("Provided format failed: ") + options.inputFormat);
    }

    // Tries guessed patterns in order; the first that reads the text wins.
    std::optional<QString> guessed;
    bool writeFailed = false;
    // Reports through the two variables above: guessed holds the result, writeFailed means a date
    // was read but could not be written, and neither set means no candidate read the text and the
    // search goes on.
    auto tryGuesses = [&](const QStringList &candidates) {
        for (const QString &pattern : candidates) {
            const auto date = parseStrict(text, pattern);
            if (!date) {
                log(QStringLiteral("Detected format failed: ") + pattern);
                continue;
            }
            guessed = write(withCustomDay(*date, pattern, options.customDay), destinationFormat);
            if (!guessed) {
                writeFailed = true;
                return;
            }
            logFinal(*guessed);
            logFinal(*guessed);
            return;
        }
    };

    // Day, month and year as two-digit numbers (with or without separators):
    // day first, as dates are written here; year first only when the numbers
    // cannot be a day-first date and the first could be a year.
    const int presentYY = CalculationClock::today().year() % 100;
    // These expressions have no end anchor, so they also pick up four-digit years as in
    // "05-03-2024". They only select candidates; parseStrict still has to read the whole text.
    static const QRegularExpression sixDigits(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2})"));
    static const QRegularExpression threePairs(QStringLiteral("^(\\d{2})-(\\d{2})-(\\d{2})"));
    for (const auto &[re, dayFirst, yearFirst] :
         {std::tuple{&sixDigits, QStringLiteral("ddMMyy"), QStringLiteral("yyMMdd")},
          std::tuple{&threePairs, QStringLiteral("dd-MM-yy"), QStringLiteral("yy-MM-dd")}}) {
        const auto m = re->match(text);
        if (!m.hasMatch())
            continue;
        const int a = m.captured(1).toInt();
        const int b = m.captured(2).toInt();
        // The middle pair is the month in both orders, so a value that is no month rules both out.
        // "03-25-2024" leaves here and is read later by "MM-dd-yyyy".
        if (b < 1 || b > 12)
            break;
        QStringList candidates{dayFirst};
        // Year first comes second in the list, so it counts only after day first has failed. With
        // a clock in 2025, "30-02-15" is no day in February and becomes 15 February 2030.
        if (a >= presentYY)
            candidates << yearFirst;
        tryGuesses(candidates);
        break;
    }
    if (writeFailed)
        return text;
    if (guessed)
        return *guessed;

    // Month and year as two two-digit numbers.
    static const QRegularExpression twoPairs(QStringLiteral("^(\\d{2})-(\\d{2})"));
    if (const auto m = twoPairs.match(text); m.hasMatch()) {
        const int second = m.captured(2).toInt();
        // A second pair that can be a month makes the first one the year: "24-03" is March 2024.
        // In "05-24" it cannot, so the text is read as May 2024.
        tryGuesses({second < 1 || second > 12 ? QStringLiteral("MM-yy") : QStringLiteral("yy-MM")});
        if (writeFailed)
            return text;
        if (guessed)
            return *guessed;
    }

    // Every known pattern in order.
    for (const QString &pattern : patterns) {
        // Texts with month names or a leading four-digit year get their reading here, such as
        // "5-Mar-24" through "dd-MMM-yy" or "2024-03-05" through "yyyy-MM-dd".
        const auto date = parseStrict(text, pattern);
        if (!date)
            continue;
        const QString line = QStringLiteral("format ") + pattern + QStringLiteral(" for date ") + text;
        log(line);
        log(line);
        const auto written = write(withCustomDay(*date, pattern, options.customDay), destinationFormat);
        if (!written)
            return text;
        logFinal(*written);
        logFinal(*written);
        return *written;
    }
    // The caller gets the normalized form, not the typed one: an unreadable "abc/1" comes back as
    // "Abc-1".
    return text;
}
