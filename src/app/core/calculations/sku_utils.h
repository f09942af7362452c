#pragma once

#include <QString>

class SKUUtils {
public:
    // Pack size of a pack text as a whole number (PackSize::count): "1x10"
    // gives 10, "10 Tablets" and "10 x 500mg" 10; 0 when the text holds no
    // digit.
    static qint64 packInt(const QString &pack);
};
