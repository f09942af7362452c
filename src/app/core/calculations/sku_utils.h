#pragma once

#include <QString>

class SKUUtils {
public:
    // Pack size of a pack text as a whole number: its first number rounded
    // half away from zero ("10 Tablets" and "10 x 500mg" give 10, "1x10"
    // gives 1), the same reading as CommonSalesController::getPackIntValue;
    // 0 when the text holds no digit.
    static qint64 packInt(const QString &pack);
};
