#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <optional>

// Tolerant reading of numbers typed by clerks or sent as text by the server.
// A text that is not a finite number reads as nothing; callers pick the
// default (usually 0).
class NumberText {
public:
    // Decimal reading of a text ("12", " 12.5 ", "-3", "1e3"); blanks around
    // are ignored, group separators are not accepted.
    static std::optional<double> toDouble(const QString &text);
    // Whole-number reading: digits with an optional sign only ("2.0" is not one).
    static std::optional<qint64> toWhole(const QString &text);

    // The text form of a value: texts unchanged, integral numbers without a
    // fraction (a JSON 2.0 is "2"), other numbers in their shortest form,
    // null and undefined empty.
    static QString textOf(const QVariant &value);
    static QString textOf(const QJsonValue &value);

    // Shortest decimal text that reads back to x, always with a fraction digit
    // ("9.0", "2.5", "0.30000000000000004").
    static QString shortestWithFraction(double x);
};
