#include "inventory/controllers/add_inventory_controllers.h"

#include "core/calculations/universal_date_formatter.h"

std::optional<QDate> AddInventoryControllers::parseDateStringToDateTime(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QString iso = UniversalDateFormatter::format(text, QStringLiteral("yyyy-MM-dd"),
                                                       {.sourceLocation = QStringLiteral("parseDateStringToDateTime")});
    const QDate date = QDate::fromString(iso, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}
