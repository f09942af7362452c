#pragma once

#include "sku/models/sku.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// A staged upload: its rows in grid order and the file name shown with them.
struct SkuDraft {
    QList<Sku> rows;
    QString fileName;
};

// The upload draft in app_temp_sku_details of the local "db.sqlite3". Each
// staged row carries the store and the user signed in when it was saved; every
// operation touches only the rows of the store and user signed in now.
class SkuUploadDraftStore {
public:
    static constexpr const char *kTable = "app_temp_sku_details";

    // Replaces this user's staged rows of this store in one transaction; on
    // false (logged) the draft before stays whole.
    QCoro::Task<bool> saveTempData(QList<Sku> rows, QString fileName);
    // The staged rows (names composed again, skip flags "false") and the file
    // name of the last one; nothing when there is no draft or it cannot be
    // read (logged).
    QCoro::Task<std::optional<SkuDraft>> fetchDataFromDatabase();
    // Clears this user's staged rows of this store; false (logged) on failure.
    QCoro::Task<bool> deleteTempData();
};
