#pragma once

#include <QString>
#include <optional>

// Units in one pack, read from the pack text of an item. A text that is only
// a product of two counts, "AxB" (x, X or × between two whole numbers, blanks
// around them), holds A × B units: "1x10" is a strip of ten, "10 x 10" a box
// of a hundred. Any other text holds its first number: "10 x 500mg" and
// "10 Tablets" 10, "Strip of 15" 15, "2.5 ml" 2.5.
class PackSize {
public:
    // Nothing when the text holds no number, or one too large to read.
    static std::optional<double> unitsOf(const QString &pack);

    // The pack size of the bill and of the price arithmetic: unitsOf, or 1
    // when the text holds no number, an unreadable one, or 0. Each fallback
    // is logged with the sales tag.
    static double value(const QString &pack);
    // value without writing the log: the size, and the log line of its
    // fallback (empty when the text gave the size), for a caller that writes
    // it only when it acts on the size.
    struct Reading {
        double value = 1.0;
        QString fallbackLog;
    };
    static Reading reading(const QString &pack);
    // value rounded half away from zero: a first number below one half gives 0.
    static qint64 intValue(const QString &pack);
    // unitsOf rounded half away from zero; 0 when the text holds no number.
    static qint64 count(const QString &pack);
    // Units of one pack as stock counts them, without the log: intValue, at
    // least 1 (the bill's packs and loose units become stock by it); nothing
    // when the pack's number lies beyond a whole count, so a store refuses
    // it rather than guess.
    static std::optional<qint64> stockUnits(const QString &pack);
};
