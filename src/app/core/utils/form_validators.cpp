/*
 * Validates form text by trimming it, settling the empty case by the required flag, and matching
 * the rest against one anchored pattern.
 */
#include "core/utils/form_validators.h"

#include <QRegularExpression>

std::optional<QString> FormValidators::validateGSTIN(const QString &text, bool required)
{
    const QString value = text.trimmed();
    if (value.isEmpty()) {
        if (required)
            return QStringLiteral("Please enter GSTIN");
        return std::nullopt;
    }
    // Static, so the pattern is compiled once and reused by later calls.
    static const QRegularExpression gstin(
        QStringLiteral("^[0-9]{2}[A-Z]{3}[PCHFATG]{1}[A-Z]{1}[0-9]{4}[A-Z]{1}[1-9A-Z]{1}[A-Z]{1}[0-9A-Z]{1}$"),
        QRegularExpression::CaseInsensitiveOption);
    if (!gstin.match(value).hasMatch())
        return QStringLiteral("Please enter a valid GSTIN");
    return std::nullopt;
}
