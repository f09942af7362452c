#pragma once

#include <QStringView>
#include <optional>

// Spreadsheet column letters as a 0-based column index, read as a bijective
// base-26 number in either case: A = 0, Z = 25, AA = 26, ZZ = 701, AAA = 702.
// Nothing for an empty text, any character but the letters A to Z, or an
// index past what an int holds.
std::optional<int> excelColumnIndex(QStringView letters);
