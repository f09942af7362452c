/*
 * Checks the date formatter as a table of texts in and texts out, then the parts it is built on:
 * normalising, strict reading with one pattern, detecting a pattern's index and writing. Two-digit
 * years and some day-or-year choices depend on the current day, so each test runs against a pinned
 * clock that is released afterwards. Data functions fill rows that the test function of the same
 * name fetches one at a time. The date picker's range and its text are checked here too, since the
 * formatter has to read that text back.
 */
#include "core/calculations/calculation_clock.h"
#include "core/calculations/date_selection.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"

#include <QtTest>

using F = UniversalDateFormatter;

namespace {

// The day is captured by value, because the clock calls the lambda long after this function has
// returned. Ten in the morning keeps the time well away from midnight.
void pinToday(const QDate &day)
{
    CalculationClock::setNow([day] { return QDateTime(day, QTime(10, 0)); });
}

} // namespace

class TestDateFormatter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row, so a test that pins another day cannot
    // affect the next one. With 2026 pinned, "25" reads as 2025.
    void init() { pinToday(QDate(2026, 3, 10)); }
    void cleanup() { CalculationClock::reset(); }

    void format_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("expected");
        // Empty input gives empty output, not a default date.
        QTest::newRow("empty") << "" << "yyyy-MM-dd" << "";
        QTest::newRow("two-digit day first to screen") << "05-03-25" << "dd-MMM-yy" << "05-Mar-25";
        // Neither day nor month is padded here, which is how the picker writes its text.
        QTest::newRow("date picker text") << "5-3-2025" << "yyyy-MM-dd" << "2025-03-05";
        // A text without a day gets day 1 unless the caller passes a custom day.
        QTest::newRow("month name and year") << "Mar-25" << "yyyy-MM-dd" << "2025-03-01";
        QTest::newRow("upper-case month name") << "MAR-25" << "yyyy-MM-dd" << "2025-03-01";
        QTest::newRow("full month name") << "March-2025" << "yyyy-MM-dd" << "2025-03-01";
        QTest::newRow("expiry with slash") << "03/25" << "yyyy-MM-dd" << "2025-03-01";
        QTest::newRow("expiry with dash") << "03-25" << "yyyy-MM-dd" << "2025-03-01";
        // 25 cannot be a month, so the order turns round: year 25, month 03.
        QTest::newRow("year then month") << "25/03" << "yyyy-MM-dd" << "2025-03-01";
        // Split into 25, 03 and 30 and read day first: 25 March 2030, not 30 March 2025.
        QTest::newRow("six digits day first") << "250330" << "yyyy-MM-dd" << "2030-03-25";
        QTest::newRow("six digits, day first possible") << "300325" << "yyyy-MM-dd" << "2025-03-30";
        // Both orders give a real date here, 30 March 2025 or 25 March 2030, and day first wins.
        QTest::newRow("day 30 read day first") << "30-03-25" << "yyyy-MM-dd" << "2025-03-30";
        QTest::newRow("day 15") << "15-03-25" << "yyyy-MM-dd" << "2025-03-15";
        // April has 30 days, so 31-04 is no day-first date and the text is read as year 31, month
        // 04, day 30.
        QTest::newRow("year first when no such day") << "31-04-30" << "yyyy-MM-dd" << "2031-04-30";
        // 2025 has no 29 February, so the day-first reading fails and 29 becomes the year. The
        // next row has the same shape, but 2024 is a leap year and day first holds.
        QTest::newRow("29 February of a common year") << "29-02-25" << "yyyy-MM-dd" << "2029-02-25";
        QTest::newRow("29 February of a leap year") << "29-02-24" << "yyyy-MM-dd" << "2024-02-29";
        QTest::newRow("four-digit year in a two-digit field") << "05/03/2025" << "yyyy-MM-dd" << "2025-03-05";
        QTest::newRow("dots") << "05.03.25" << "yyyy-MM-dd" << "2025-03-05";
        QTest::newRow("words and spaces") << "05 Mar 2025" << "yyyy-MM-dd" << "2025-03-05";
        QTest::newRow("iso date-time cut at T") << "2025-03-05T10:20:30Z" << "yyyy-MM-dd" << "2025-03-05";
        QTest::newRow("time cut at the space") << "05-03-2025 10:20" << "yyyy-MM-dd" << "2025-03-05";
        QTest::newRow("four-digit year kept") << "1999-03-05" << "yyyy-MM-dd" << "1999-03-05";
        // The year is read as 1999, and only the two-digit output drops the century.
        QTest::newRow("four-digit year kept, day first") << "05-03-1999" << "dd-MMM-yy" << "05-Mar-99";
        // The year 50 becomes 2050 although that is 24 years after the pinned day; there is no
        // window that turns it into 1950.
        QTest::newRow("two-digit year far ahead stays this century") << "15-08-50" << "yyyy-MM-dd" << "2050-08-15";
        // Text that cannot be read is not returned as typed: the slash has already become a dash.
        QTest::newRow("unreadable comes back normalised") << "N/A" << "yyyy-MM-dd" << "N-A";
        QTest::newRow("unknown month") << "Foo-25" << "yyyy-MM-dd" << "Foo-25";
        QTest::newRow("to MM/yy") << "25/03/2026" << "MM/yy" << "03/26";
        QTest::newRow("to MMM-yy") << "2026-03-25" << "MMM-yy" << "Mar-26";
        QTest::newRow("to dd/MM/yyyy") << "2026-03-25" << "dd/MM/yyyy" << "25/03/2026";
        QTest::newRow("to dd/MM/yy") << "2026-03-25" << "dd/MM/yy" << "25/03/26";
        // The input is a good date, but "qq" cannot be written, so the normalised input comes back
        // instead of a half-filled pattern.
        QTest::newRow("destination with an unknown letter") << "05/03/25" << "dd-qq" << "05-03-25";
    }
    void format()
    {
        QFETCH(QString, input);
        QFETCH(QString, destination);
        QFETCH(QString, expected);
        QCOMPARE(F::format(input, destination), expected);
    }

    void customDay()
    {
        // The custom day fills in only for a missing day: March 2025 with 25 gives 25 March.
        QCOMPARE(F::format("Mar-25", "yyyy-MM-dd", {.customDay = 25}), QStringLiteral("2025-03-25"));
        QCOMPARE(F::format("03/25", "yyyy-MM-dd", {.customDay = 25}), QStringLiteral("2025-03-25"));
        // A pattern with a day keeps the day read.
        QCOMPARE(F::format("05-03-25", "yyyy-MM-dd", {.customDay = 25}), QStringLiteral("2025-03-05"));
        // A day past the month's end is its last day.
        QCOMPARE(F::format("Feb-25", "yyyy-MM-dd", {.customDay = 31}), QStringLiteral("2025-02-28"));
    }

    void detectedIndex()
    {
        // Index 4 is the one detectFormatIndex gives for "Mar-25", and the custom day still
        // applies when the pattern is chosen by index.
        QCOMPARE(F::format("Mar-25", "yyyy-MM-dd", {.detectedFormatIndex = 4, .customDay = 25}),
                 QStringLiteral("2025-03-25"));
        // A wrong or impossible index falls back to the other steps.
        QCOMPARE(F::format("05-03-25", "yyyy-MM-dd", {.detectedFormatIndex = 4}), QStringLiteral("2025-03-05"));
        // 99 lies past the end of the 28 known patterns and must be ignored, not used to index the
        // list.
        QCOMPARE(F::format("05-03-25", "yyyy-MM-dd", {.detectedFormatIndex = 99}), QStringLiteral("2025-03-05"));
    }

    void givenInputFormat()
    {
        // The given pattern has a dash as its separator, so it still fits after normalising.
        QCOMPARE(F::format("05-Mar-25", "yyyy-MM-dd", {.inputFormat = "dd-MMM-yy"}), QStringLiteral("2025-03-05"));
        // The given pattern does not apply the custom day.
        QCOMPARE(F::format("2025-03", "yyyy-MM-dd", {.inputFormat = "yyyy-MM", .customDay = 25}),
                 QStringLiteral("2025-03-01"));
        // Read after normalising, so a "/" pattern fails and the guesses read it.
        Logger::resetForTesting();
        QCOMPARE(F::format("05/03/25", "yyyy-MM-dd", {.inputFormat = "dd/MM/yy", .sourceLocation = "test"}),
                 QStringLiteral("2025-03-05"));
        const QStringList lines = Logger::bufferedLines();
        // Compared by ending, so whatever the logger puts before the message does not matter.
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(),
                            [](const QString &l) { return l.endsWith("Provided format failed: dd/MM/yy"); }));
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(),
                            [](const QString &l) { return l.endsWith("input date is ${inputDate} after preprocess"); }));
        // This line carries the input with its slashes, as the caller passed it, along with the
        // caller's source location.
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) {
            return l.endsWith("inside universal date formatter inputDate - 05/03/25 with destinationFormat yyyy-MM-dd "
                              "and inputformat dd/MM/yy and from test");
        }));
    }

    void guessesFollowToday()
    {
        // In 2031 a first number of 30 can no longer be the year of an expiry
        // ahead: day first is read either way.
        pinToday(QDate(2031, 1, 1));
        QCOMPARE(F::format("30-03-25", "yyyy-MM-dd"), QStringLiteral("2025-03-30"));
        // 31 April does not exist, so year first is the one reading left, whatever the current
        // year.
        QCOMPARE(F::format("31-04-30", "yyyy-MM-dd"), QStringLiteral("2031-04-30"));
        // No day-first date: the known pattern "yyyy-MM-dd" still reads it year first.
        QCOMPARE(F::format("29-02-25", "yyyy-MM-dd"), QStringLiteral("2029-02-25"));
        // The century comes from the pinned day: in 2126 the year 25 means 2125, where the other
        // tests get 2025.
        pinToday(QDate(2126, 6, 1));
        QCOMPARE(F::format("Mar-25", "yyyy-MM-dd"), QStringLiteral("2125-03-01"));
    }

    void detectFormatIndex_data()
    {
        QTest::addColumn<QString>("input");
        // The function returns an optional; -1 stands for its empty state so that the column can
        // be a plain int.
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("month name") << "Mar-25" << 4;
        QTest::newRow("month-year") << "03-25" << 0;
        // The same pattern stands at 2 and at 10 in the known list, and the earlier position is
        // the one reported.
        QTest::newRow("two-digit day first") << "05-03-25" << 2;
        QTest::newRow("iso") << "2025-03-05" << 11;
        QTest::newRow("year-month") << "2025-03" << 15;
        QTest::newRow("full month name") << "March-2025" << 17;
        QTest::newRow("screen form") << "05-Mar-25" << 6;
        // The number beside the month name is taken as the year here, not as a day of the month.
        QTest::newRow("year and short month") << "25-Mar" << 8;
        // The time is cut off first, so this gives the same index as the plain date above.
        QTest::newRow("iso date-time") << "2025-03-05T10:20:30Z" << 11;
        QTest::newRow("no date") << "hello" << -1;
        QTest::newRow("empty") << "" << -1;
        // A text of the right shape is not enough: the day has to exist, and no other pattern
        // reads this one either.
        QTest::newRow("impossible day") << "31-04-2025" << -1;
    }
    void detectFormatIndex()
    {
        QFETCH(QString, input);
        QFETCH(int, expected);
        const std::optional<int> index = F::detectFormatIndex(input);
        QCOMPARE(index.value_or(-1), expected);
    }

    void importUsesDetectedIndexAndDay25()
    {
        // As in an import, the index is found from one cell and then used to read another:
        // "MAR-27" supplies the index, and "APR-27" with day 25 becomes 25 April 2027. Upper-case
        // month names work on both calls.
        const auto index = F::detectFormatIndex("MAR-27");
        QVERIFY(index);
        QCOMPARE(F::format("APR-27", "yyyy-MM-dd", {.detectedFormatIndex = index, .customDay = 25}),
                 QStringLiteral("2027-04-25"));
    }

    void knownPatterns()
    {
        const QStringList &p = F::knownPatterns();
        QCOMPARE(p.size(), 28);
        // The repeated pattern has to stay in the list. Indexes are positions, so dropping one
        // entry would shift every later one, including the 11, 15 and 17 expected above.
        QCOMPARE(p[2], p[10]);
        QCOMPARE(p[0], QStringLiteral("MM-yy"));
        QCOMPARE(p[27], QStringLiteral("yyyy-MM-dd'T'HH:mm:ssZ"));
    }

    void normalize_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("month word") << "mar-25" << "Mar-25";
        QTest::newRow("separators") << "05/MAR/2025" << "05-Mar-2025";
        // The space becomes a dash because what follows it is not a time; in the row with
        // "10:20:30" the text is cut there instead.
        QTest::newRow("dots and spaces") << "05.03 2025" << "05-03-2025";
        QTest::newRow("iso time") << "2025-03-05T10:00" << "2025-03-05";
        QTest::newRow("time after a space") << "05-03-2025 10:20:30" << "05-03-2025";
        // Only a month word standing by itself gets its capital; here a digit is attached to the
        // letters.
        QTest::newRow("three letters inside a word stay") << "jan2" << "jan2";
        QTest::newRow("no time keeps spaces as dashes") << "05 March 2025" << "05-March-2025";
    }
    void normalize()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(F::normalize(input), expected);
    }

    void strictReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QDate>("expected"); // invalid: no reading
        QTest::newRow("abutting fields take their width") << "050325" << "ddMMyy" << QDate(2025, 3, 5);
        // The split is 05, 03, 2025: earlier fields stop at their width, while the last one takes
        // the remaining digits, even in a "yy" field.
        QTest::newRow("last field takes all digits") << "05032025" << "ddMMyy" << QDate(2025, 3, 5);
        QTest::newRow("single d reads two digits") << "05-03-25" << "d-MM-yy" << QDate(2025, 3, 5);
        QTest::newRow("month out of range") << "5-13-25" << "d-MM-yy" << QDate();
        QTest::newRow("day out of month") << "31-04-25" << "dd-MM-yy" << QDate();
        QTest::newRow("trailing text") << "05-03-25x" << "dd-MM-yy" << QDate();
        QTest::newRow("separator must match") << "05/03/25" << "dd-MM-yy" << QDate();
        // Strict reading does not mend the case. Formatting "MAR-25" works because normalising has
        // capitalised the word beforehand.
        QTest::newRow("month names are case-sensitive") << "mar-25" << "MMM-yy" << QDate();
        QTest::newRow("full name") << "September 2025" << "MMMM yyyy" << QDate(2025, 9, 1);
        QTest::newRow("quoted literal") << "2025-03-05T10:20:30Z" << "yyyy-MM-dd'T'HH:mm:ss'Z'" << QDate(2025, 3, 5);
        // The year is not taken as year 25: two digits in a "yyyy" field still get the current
        // century.
        QTest::newRow("two-digit yyyy is this century") << "03-25" << "MM-yyyy" << QDate(2025, 3, 1);
        QTest::newRow("hour out of range") << "05-03-2025 24:00" << "dd-MM-yyyy HH:mm" << QDate();
    }
    void strictReading()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QDate, expected);
        const auto read = F::parseStrict(text, pattern);
        // A failed reading becomes an invalid QDate, which equals the QDate() in the rows that
        // expect none.
        QCOMPARE(read ? read->date() : QDate(), expected);
    }

    void strictReadingKeepsTime()
    {
        const auto read = F::parseStrict("05-03-2025 14:07:09", "dd-MM-yyyy HH:mm:ss");
        QVERIFY(read);
        QCOMPARE(read->time(), QTime(14, 7, 9));
        // A fraction of a second: ".25" is 250 ms.
        const auto ms = F::parseStrict("2025-03-05T10:20:30.25Z", "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'");
        QVERIFY(ms);
        QCOMPARE(ms->time(), QTime(10, 20, 30, 250));
    }

    void writing_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected"); // empty: cannot be written
        // A single "y" still writes the full year, while single "d" and "M" only drop the padding.
        QTest::newRow("no padding") << "d-M-y" << "5-3-2025";
        QTest::newRow("padding") << "dd/MM/yyyy" << "05/03/2025";
        QTest::newRow("names") << "EEE, dd MMMM yyyy" << "Wed, 05 March 2025";
        QTest::newRow("quoted") << "dd 'of' MMM" << "05 of Mar";
        // Two quotes in a row write one quote and do not open a literal.
        QTest::newRow("quoted quote") << "dd''MM" << "05'03";
        // Only a date is passed in, so the time fields are written as midnight.
        QTest::newRow("time") << "yyyy-MM-dd'T'HH:mm" << "2025-03-05T00:00";
        QTest::newRow("unknown letter") << "dd-qq" << "";
        QTest::newRow("unterminated quote") << "dd 'of" << "";
    }
    void writing()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        // A pattern that cannot be written gives no value, which is turned into the empty text the
        // last two rows expect.
        QCOMPARE(F::write(QDate(2025, 3, 5), pattern).value_or(QString()), expected);
    }

    void datePickerRange()
    {
        QCOMPARE(DateSelection::defaultFirstDate(), QDate(2000, 1, 1));
        // Twenty years after the pinned day: 10 March 2026 gives 10 March 2046.
        QCOMPARE(DateSelection::defaultFinalDate(), QDate(2046, 3, 10));
        pinToday(QDate(2031, 1, 1));
        // The last day follows today, so today stays selectable.
        QCOMPARE(DateSelection::defaultFinalDate(), QDate(2051, 1, 1));
        QCOMPARE(DateSelection::initialDate(DateSelection::defaultFirstDate(), DateSelection::defaultFinalDate()),
                 QDate(2031, 1, 1));
        // A caller's range that ends before today opens on its last day.
        QCOMPARE(DateSelection::initialDate(QDate(2000, 1, 1), QDate(2030, 1, 1)), QDate(2030, 1, 1));
        // The other side of the clamp: a range that starts after today opens on its first day.
        QCOMPARE(DateSelection::initialDate(QDate(2032, 1, 1), QDate(2040, 1, 1)), QDate(2032, 1, 1));
    }

    void pickedDateReadsBack()
    {
        const QString text = DateSelection::pickedDateText(QDate(2025, 3, 5));
        QCOMPARE(text, QStringLiteral("5-3-2025"));
        QCOMPARE(F::format(text, "yyyy-MM-dd"), QStringLiteral("2025-03-05"));
        // Day 31 and month 12 have two digits each, the other width the picker's unpadded text can
        // take.
        QCOMPARE(F::format(DateSelection::pickedDateText(QDate(2025, 12, 31)), "dd-MMM-yy"),
                 QStringLiteral("31-Dec-25"));
    }
};

QTEST_GUILESS_MAIN(TestDateFormatter)
#include "test_date_formatter.moc"
