#include "sku/services/sku_upload_draft_store.h"

QCoro::Task<bool> SkuUploadDraftStore::saveTempData(QList<Sku> rows, QString fileName)
{
    Q_UNUSED(rows);
    Q_UNUSED(fileName);
    co_return false;
}

QCoro::Task<std::optional<SkuDraft>> SkuUploadDraftStore::fetchDataFromDatabase()
{
    co_return std::nullopt;
}

QCoro::Task<bool> SkuUploadDraftStore::deleteTempData()
{
    co_return false;
}
