/*
 * Memoizes date rewriting and strict date checks per distinct text, in two separate hashes.
 */
#include "core/calculations/date_column.h"

#include "core/calculations/universal_date_formatter.h"

QString DateColumn::rewritten(const QString &date)
{
    if (date.isEmpty())
        return {};
    auto known = m_rewritten.constFind(date);
    if (known == m_rewritten.constEnd())
        known = m_rewritten.insert(date, UniversalDateFormatter::format(date, m_pattern, {.sourceLocation = m_source}));
    return *known;
}

bool DateColumn::readable(const QString &text)
{
    if (text.isEmpty())
        return true;
    auto known = m_readable.constFind(text);
    // A failed reading is stored as false too, so a repeated bad text is not parsed again.
    if (known == m_readable.constEnd())
        known = m_readable.insert(text, UniversalDateFormatter::parseStrict(text, m_pattern).has_value());
    return *known;
}
