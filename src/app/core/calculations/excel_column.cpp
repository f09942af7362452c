/*
 * Converts column letters to an index, one base-26 digit at a time.
 */
#include "core/calculations/excel_column.h"

#include <limits>

std::optional<int> excelColumnIndex(QStringView letters)
{
    if (letters.isEmpty())
        return std::nullopt;
    // Accumulated one above the index, so the bijective digits add up directly.
    qint64 value = 0;
    for (const QChar c : letters) {
        const char16_t u = c.unicode();
        int digit = 0;
        if (u >= u'A' && u <= u'Z')
            digit = u - u'A' + 1;
        else if (u >= u'a' && u <= u'z')
            digit = u - u'a' + 1;
        else
            return std::nullopt;
        // For "AB" the value goes from 1 to 1 * 26 + 2 = 28, giving index 27.
        value = value * 26 + digit;
        // Checking at every letter also keeps long texts from overflowing value.
        if (value - 1 > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return static_cast<int>(value - 1);
}
