/*
 * Keeps an unfinished SKU upload in a local SQLite table, so that it can be saved, read back and
 * cleared per store and user. Each operation first settles the owner from the session, then opens
 * the table, creating it when needed, and then runs its SQL with the same owner condition. Saving
 * writes one table row per SKU in grid order, and fetching rebuilds the SKUs in the order of their
 * ids. Exceptions end in a log line and a false or empty result, so callers need no handler of
 * their own.
 */
#include "sku/services/sku_upload_draft_store.h"

#include "core/logging/logger.h"
#include "core/session/session_context.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"
#include "core/storage/abstract_handler.h"
#include "core/storage/local_database.h"

#include <QStringList>
#include <algorithm>
#include <exception>
#include <memory>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

// The staged columns after "user" and "storeID", in the order of a row.
const QStringList &draftColumns()
{
    // These names must match the keys that stagedRow writes and fetchDataFromDatabase reads; a
    // column added here needs a matching entry in both.
    static const QStringList columns{
        QStringLiteral("skuName"),  QStringLiteral("sourcemedicine_name"), QStringLiteral("company"),
        QStringLiteral("product"),  QStringLiteral("variant"),             QStringLiteral("strength"),
        QStringLiteral("pack"),     QStringLiteral("salt"),                QStringLiteral("package"),
        QStringLiteral("tradeStatus"), QStringLiteral("hsn"),              QStringLiteral("GST"),
        QStringLiteral("fileName")};
    return columns;
}

QString createTable()
{
    // An existing table is left as it is, so a name added to draftColumns does not reach a
    // database that already holds this table; that would need a step of its own.
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (id INTEGER PRIMARY KEY, "
                                 "\"user\" TEXT, \"storeID\" TEXT")
                      .arg(QLatin1String(SkuUploadDraftStore::kTable));
    for (const QString &column : draftColumns())
        sql += QStringLiteral(", \"%1\" TEXT").arg(column);
    return sql + QLatin1Char(')');
}

QCoro::Task<LocalDatabase> openTable()
{
    LocalDatabase db = co_await AbstractHandler::getDatabase();
    co_await db.execute(createTable());
    // The index covers the two owner columns and then id, which serves both the owner condition
    // and the ordering by id when a draft is read.
    co_await db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS app_temp_sku_details_owner ON \"%1\" "
                                       "(\"storeID\", \"user\", id)")
                            .arg(QLatin1String(SkuUploadDraftStore::kTable)));
    co_return db;
}

// The store and user signed in now; nothing when either is unknown, so no draft is
// ever filed under nobody.
struct Owner {
    QString storeID;
    QString user;
};

std::optional<Owner> signedInOwner()
{
    Owner owner{SessionContext::currentStoreID, SharedStates::get<SignedInUserState>()->userData.userID};
    if (owner.storeID.isEmpty() || owner.user.isEmpty())
        return std::nullopt;
    return owner;
}

const std::string kNoOwner = "no signed-in store and user";

// The placeholders are filled by position: each caller must pass the store first and the user
// second. Swapped arguments would raise no error and simply match other rows or none.
const QString kOwnerWhere = QStringLiteral("\"storeID\" = ? AND \"user\" = ?");

SqlRow stagedRow(const Sku &sku, const Owner &owner, const QString &fileName)
{
    return SqlRow{{QStringLiteral("user"), owner.user},
                  {QStringLiteral("storeID"), owner.storeID},
                  {QStringLiteral("skuName"), sku.skuNameText()},
                  {QStringLiteral("sourcemedicine_name"), sku.sourceMedicineName()},
                  {QStringLiteral("company"), sku.value(Sku::Field::company)},
                  {QStringLiteral("product"), sku.value(Sku::Field::product)},
                  {QStringLiteral("variant"), sku.value(Sku::Field::variant)},
                  {QStringLiteral("strength"), sku.value(Sku::Field::strength)},
                  {QStringLiteral("pack"), sku.value(Sku::Field::pack)},
                  {QStringLiteral("salt"), sku.value(Sku::Field::salt)},
                  {QStringLiteral("package"), sku.value(Sku::Field::package)},
                  {QStringLiteral("tradeStatus"), sku.value(Sku::Field::tradeStatus)},
                  {QStringLiteral("hsn"), sku.value(Sku::Field::hsn)},
                  {QStringLiteral("GST"), sku.value(Sku::Field::GST)},
                  {QStringLiteral("fileName"), fileName}};
}

QString textOf(const SqlRow &row, const QString &column)
{
    const QVariant value = row.value(column);
    return value.isNull() ? QString() : value.toString();
}

} // namespace

QCoro::Task<bool> SkuUploadDraftStore::saveTempData(QList<Sku> rows, QString fileName)
{
    try {
        // The owner is taken before the first wait and copied into the work, so a change of store
        // or user while the database is busy cannot split the draft between two owners.
        const std::optional<Owner> owner = signedInOwner();
        if (!owner)
            throw std::runtime_error(kNoOwner);
        const LocalDatabase db = co_await openTable();
        // The old draft goes only together with the new one coming in. The rows are made
        // into table rows on the database's thread, a slice at a time, so the screen never
        // waits for them and they are never all held twice.
        std::function<void(SqlExecutor &)> work = [owner = *owner, rows = std::move(rows),
                                                   fileName](SqlExecutor &sql) {
            const QString table = QString::fromLatin1(kTable);
            // With an empty list of rows the loop below does nothing, so saving no rows amounts to
            // clearing the draft.
            sql.remove(table, kOwnerWhere, {owner.storeID, owner.user});
            constexpr qsizetype kSlice = 2000;
            SqlRows staged;
            staged.reserve(std::min(kSlice, rows.size()));
            for (qsizetype i = 0; i < rows.size(); ++i) {
                staged.append(stagedRow(rows.at(i), owner, fileName));
                // Flushes on a full slice or on the last row. With 4500 rows the inserts happen at
                // i = 1999, 3999 and 4499, carrying 2000, 2000 and 500 rows; without the second
                // test the last 500 would be lost.
                if (staged.size() == kSlice || i + 1 == rows.size()) {
                    sql.insertBatch(table, staged);
                    staged.clear();
                }
            }
        };
        co_await db.transaction(std::move(work));
        co_return true;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in saving the upload draft: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

QCoro::Task<std::optional<SkuDraft>> SkuUploadDraftStore::fetchDataFromDatabase()
{
    Logger::writeLog(QStringLiteral("Fetching draft data"));
    try {
        const std::optional<Owner> owner = signedInOwner();
        // Without an owner there is simply no draft to show, so this returns quietly, where saving
        // and deleting treat the same case as a logged failure.
        if (!owner)
            co_return std::nullopt;
        const LocalDatabase db = co_await openTable();
        // Read and made into rows on the database's thread, so the screen does not wait.
        auto draft = std::make_shared<SkuDraft>();
        // The draft is shared between this coroutine and the work on the database's thread. The
        // coroutine reads it only after the transaction has been awaited, so the two do not use it
        // at the same time.
        std::function<void(SqlExecutor &)> work = [owner = *owner, draft](SqlExecutor &sql) {
            SqlQueryOptions mine;
            mine.where = kOwnerWhere;
            mine.whereArguments = {owner.storeID, owner.user};
            // Rows were inserted in grid order and ids rise with insertion, so ordering by id
            // restores the grid.
            mine.orderBy = QStringLiteral("id");
            const SqlRows rows = sql.query(QString::fromLatin1(kTable), mine);
            draft->rows.reserve(rows.size());
            for (const SqlRow &row : rows) {
                // Every row carries the same file name from its save, so overwriting it on each
                // pass is enough.
                draft->fileName = textOf(row, QStringLiteral("fileName"));
                // The arguments go by position and are all texts, so a swap would still compile.
                // Note that tradeStatus comes before package here, the reverse of the column order
                // in the table.
                Sku sku(textOf(row, QStringLiteral("company")), textOf(row, QStringLiteral("product")),
                        textOf(row, QStringLiteral("variant")), textOf(row, QStringLiteral("strength")),
                        textOf(row, QStringLiteral("pack")), textOf(row, QStringLiteral("salt")),
                        textOf(row, QStringLiteral("tradeStatus")), textOf(row, QStringLiteral("package")),
                        textOf(row, QStringLiteral("hsn")), textOf(row, QStringLiteral("GST")),
                        textOf(row, QStringLiteral("sourcemedicine_name")));
                // The stored skuName is not read back; the name is composed again from the parts
                // just loaded.
                sku.assignSku();
                draft->rows.append(std::move(sku));
            }
        };
        co_await db.transaction(std::move(work));
        Logger::writeLog(QStringLiteral("inside try result is ") + QString::number(draft->rows.size()) +
                         QStringLiteral(" rows"));
        if (draft->rows.isEmpty())
            co_return std::nullopt;
        Logger::writeLog(QStringLiteral("the temporary data to show ") + QString::number(draft->rows.size()) +
                         QStringLiteral(" rows"));
        co_return std::move(*draft);
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error opening database: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> SkuUploadDraftStore::deleteTempData()
{
    try {
        const std::optional<Owner> owner = signedInOwner();
        if (!owner)
            throw std::runtime_error(kNoOwner);
        const LocalDatabase db = co_await openTable();
        const QVariantList ownerArguments{owner->storeID, owner->user};
        // Finding no rows to remove is not an error, so clearing a draft that does not exist also
        // gives true.
        co_await db.remove(QString::fromLatin1(kTable), kOwnerWhere, ownerArguments);
        co_return true;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in clearing the upload draft: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}
