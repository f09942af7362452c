#pragma once

#include <QDate>
#include <QString>
#include <optional>

// Operations of adding inventory that other subsystems use.
class AddInventoryControllers {
public:
    // Nothing for a blank text; otherwise the text written as yyyy-MM-dd by
    // UniversalDateFormatter and read strictly, nothing when that fails.
    static std::optional<QDate> parseDateStringToDateTime(const QString &text);
};
