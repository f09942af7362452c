#pragma once

#include "sku/models/sku_profile1.h"

#include <QCoroTask>
#include <QList>
#include <optional>

// The column formats of the SKU bulk upload in the local "db.sqlite3":
// app_sku_custom_format keeps one row per format name, app_sku_data_format one
// row per format put into use (the highest id is the current format). Both
// tables only grow; every value is bound, so a name is stored as typed.
class SkuUploadFormatStore {
public:
    static constexpr const char *kCustomFormatTable = "app_sku_custom_format";
    static constexpr const char *kDataFormatTable = "app_sku_data_format";

    // Makes the form the current format and keeps it under its name when the
    // name is new. The profile to append to the picker (letters and first row
    // upper-cased) when the name was new; nothing when it existed or the
    // database failed (logged).
    QCoro::Task<std::optional<SkuProfile1>> saveUploadFormat(SkuProfile1 form);
    // The named formats in the order stored; none (logged) when they cannot be read.
    QCoro::Task<QList<SkuProfile1>> loadSavedFormats();
    // The format picked or saved last on this machine; nothing when there is
    // none or it cannot be read (logged).
    QCoro::Task<std::optional<SkuProfile1>> currentFormat();
};
