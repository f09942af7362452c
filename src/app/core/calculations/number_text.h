#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <optional>

// The one reading and writing of numbers typed by clerks, stored in records
// or sent by the server as numbers or as text. A value that is not a finite
// number reads as nothing; callers pick the default (usually 0).
class NumberText {
public:
    // Decimal reading of a text ("12", " 12.5 ", "-3", "1e3"); blanks around
    // are ignored, group separators are not accepted, "nan" and "inf" are
    // not numbers.
    static std::optional<double> toDouble(const QString &text);
    // The text form of a value (textOf) read as above: a number, a numeric
    // text; nothing for anything else.
    static std::optional<double> toDouble(const QVariant &value);
    static std::optional<double> toDouble(const QJsonValue &value);

    // Whole-number reading: digits with an optional sign only ("2.0" is not one).
    static std::optional<qint64> toWhole(const QString &text);
    // The text form of a value read as above: "7", 7 and a JSON 7.0 are 7;
    // 7.5 and "7.0" are not whole numbers.
    static std::optional<qint64> toWhole(const QVariant &value);
    static std::optional<qint64> toWhole(const QJsonValue &value);

    // Whole number nearest to x, halves away from zero; nothing when x is not
    // finite or lies beyond the range of a whole number.
    static std::optional<qint64> nearestWhole(double x);
    // x cut towards zero, held to the range of a whole number; nothing when x
    // is not a number.
    static std::optional<qint64> truncatedWhole(double x);

    // The text form of a value: texts unchanged, integral numbers without a
    // fraction (a JSON 2.0 is "2"), other numbers in their shortest form
    // ("12.5", "0.30000000000000004"), null and undefined empty.
    static QString textOf(const QVariant &value);
    static QString textOf(const QJsonValue &value);
    // textOf of a number.
    static QString textOf(double x);

    // Shortest decimal text that reads back to x, always with a fraction digit
    // ("9.0", "2.5", "0.30000000000000004").
    static QString shortestWithFraction(double x);
};
