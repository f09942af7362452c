#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>

// How a cell's bytes become the value FileRows holds, by the rules of the
// reader that stored them; below both the readers and the table.
namespace CellValues {

// UTF-8 as a cell's text: empty is the null text, and a leading U+FEFF is a
// character of the cell, not a byte-order mark to drop.
QString text(QByteArrayView utf8);

// An unquoted CSV field as a cell: a number only when its digits survive as that
// number ("42", "-3", "7.50"), otherwise the field's text ("0042", a 20-digit
// code). White space around a number is allowed.
QVariant unquotedCsvField(QStringView field);
QVariant unquotedCsvField(QByteArrayView utf8Field);

enum class DateKind { None, Date, Time, DateTime };
// "yyyy-MM-dd", "HH:mm:ss" or "yyyy-MM-ddTHH:mm:ss"; nothing for a serial that is
// no day of years 1900 (1904) to 9999, or the 1900 system's day 60 that never was.
std::optional<QString> serialToIsoText(double serial, DateKind kind, bool date1904);
// A workbook's number cell: whole numbers as qint64, date-formatted ones as ISO
// text, other numbers as double, text that is no number as that text.
QVariant workbookNumber(QByteArrayView raw, DateKind kind, bool date1904);

// Up to 18 decimal digits and nothing else, as a count.
std::optional<qint64> digits(QByteArrayView text);
// Without the XML white space around it.
QByteArrayView trimmed(QByteArrayView text);

} // namespace CellValues
