#include "sku/services/sku_upload_format_store.h"

QCoro::Task<std::optional<SkuProfile1>> SkuUploadFormatStore::saveUploadFormat(SkuProfile1 form)
{
    Q_UNUSED(form);
    co_return std::nullopt;
}

QCoro::Task<QList<SkuProfile1>> SkuUploadFormatStore::loadSavedFormats()
{
    co_return QList<SkuProfile1>{};
}

QCoro::Task<std::optional<SkuProfile1>> SkuUploadFormatStore::currentFormat()
{
    co_return std::nullopt;
}
