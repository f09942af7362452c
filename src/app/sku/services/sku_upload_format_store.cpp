/*
 * Stores the column layouts a user defines for SKU uploads in two local tables of the same shape.
 * One table gains a row on every save, and its newest row is the current format; the other holds
 * the named profiles and gains a row only when the name is new. saveUploadFormat writes both in
 * one transaction, loadSavedFormats lists the named ones and currentFormat reads the latest. Each
 * entry point creates the tables if needed before its query, and turns an exception into a log
 * line and an empty result.
 */
#include "sku/services/sku_upload_format_store.h"

#include "core/logging/logger.h"
#include "core/state/shared_states.h"
#include "core/session/signed_in_user_state.h"
#include "core/storage/abstract_handler.h"
#include "core/storage/local_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

namespace {

// The columns both tables share, besides "user".
const QStringList &formatColumns()
{
    // The same names are spelled out again in rowOfProfile and profileOfRow, so a new column has
    // to be added in all three places.
    static const QStringList columns{
        QStringLiteral("profileName"), QStringLiteral("rowStartIndex"), QStringLiteral("skuName"),
        QStringLiteral("company"),     QStringLiteral("product"),       QStringLiteral("variant"),
        QStringLiteral("pack"),        QStringLiteral("hsn"),           QStringLiteral("strength"),
        QStringLiteral("package"),     QStringLiteral("salt"),          QStringLiteral("GST"),
        QStringLiteral("tradeStatus")};
    return columns;
}

QString createTable(const char *table)
{
    // AUTOINCREMENT keeps ids rising and never reuses one, which currentFormat relies on when it
    // takes the highest id as the newest row.
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                 "\"user\" TEXT")
                      .arg(QLatin1String(table));
    for (const QString &column : formatColumns())
        sql += QStringLiteral(", \"%1\" TEXT").arg(column);
    return sql + QLatin1Char(')');
}

QCoro::Task<LocalDatabase> openTables()
{
    LocalDatabase db = co_await AbstractHandler::getDatabase();
    co_await db.execute(createTable(SkuUploadFormatStore::kCustomFormatTable));
    co_await db.execute(createTable(SkuUploadFormatStore::kDataFormatTable));
    co_return db;
}

QString signedInUser()
{
    return SharedStates::get<SignedInUserState>()->userData.userID;
}

// A text as a bound value: a null QString would bind as NULL, which no "=" matches.
QVariant bound(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

SqlRow rowOfProfile(const SkuProfile1 &p, const QString &user)
{
    return SqlRow{{QStringLiteral("user"), bound(user)},
                  {QStringLiteral("profileName"), bound(p.profileName)},
                  {QStringLiteral("rowStartIndex"), bound(p.rowStartIndex)},
                  {QStringLiteral("skuName"), bound(p.skuName)},
                  {QStringLiteral("company"), bound(p.company)},
                  {QStringLiteral("product"), bound(p.product)},
                  {QStringLiteral("variant"), bound(p.variant)},
                  {QStringLiteral("pack"), bound(p.pack)},
                  {QStringLiteral("hsn"), bound(p.hsn)},
                  {QStringLiteral("strength"), bound(p.strength)},
                  {QStringLiteral("package"), bound(p.package)},
                  {QStringLiteral("salt"), bound(p.salt)},
                  {QStringLiteral("GST"), bound(p.GST)},
                  {QStringLiteral("tradeStatus"), bound(p.tradeStatus)}};
}

// A stored value as text; a NULL is the empty text.
QString textOf(const SqlRow &row, const QString &column)
{
    const QVariant value = row.value(column);
    return value.isNull() ? QString() : value.toString();
}

SkuProfile1 profileOfRow(const SqlRow &row)
{
    SkuProfile1 p;
    p.profileName = textOf(row, QStringLiteral("profileName"));
    p.rowStartIndex = textOf(row, QStringLiteral("rowStartIndex"));
    p.skuName = textOf(row, QStringLiteral("skuName"));
    p.company = textOf(row, QStringLiteral("company"));
    p.product = textOf(row, QStringLiteral("product"));
    p.variant = textOf(row, QStringLiteral("variant"));
    p.pack = textOf(row, QStringLiteral("pack"));
    p.hsn = textOf(row, QStringLiteral("hsn"));
    p.strength = textOf(row, QStringLiteral("strength"));
    p.package = textOf(row, QStringLiteral("package"));
    p.salt = textOf(row, QStringLiteral("salt"));
    p.GST = textOf(row, QStringLiteral("GST"));
    p.tradeStatus = textOf(row, QStringLiteral("tradeStatus"));
    return p;
}

// The copy the picker lists in the visit it was saved: the letters and first row upper-cased.
SkuProfile1 pickerCopy(const SkuProfile1 &form)
{
    // Only this returned copy is upper-cased; the tables keep the text as typed. A company column
    // entered as "b" is "B" in the copy, but comes back as "b" from loadSavedFormats. The profile
    // name keeps its case in both.
    SkuProfile1 p;
    p.profileName = form.profileName;
    p.rowStartIndex = form.rowStartIndex.toUpper();
    p.skuName = form.skuName.toUpper();
    p.company = form.company.toUpper();
    p.product = form.product.toUpper();
    p.variant = form.variant.toUpper();
    p.pack = form.pack.toUpper();
    p.hsn = form.hsn.toUpper();
    p.strength = form.strength.toUpper();
    p.package = form.package.toUpper();
    p.salt = form.salt.toUpper();
    p.GST = form.GST.toUpper();
    p.tradeStatus = form.tradeStatus.toUpper();
    return p;
}

QString rowsForLog(const SqlRows &rows)
{
    // An empty result is logged as "[]", so the log still shows that the query ran and matched
    // nothing.
    QJsonArray list;
    for (const SqlRow &row : rows)
        list.append(QJsonObject::fromVariantMap(row));
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

} // namespace

QCoro::Task<std::optional<SkuProfile1>> SkuUploadFormatStore::saveUploadFormat(SkuProfile1 form)
{
    try {
        const LocalDatabase db = co_await openTables();
        // The row is built from the form as typed, and the signed-in user is read here, before the
        // work moves to the database's thread.
        const SqlRow row = rowOfProfile(form, signedInUser());
        // The lookup and the insert that may follow go together, so two saves of one new
        // name keep it once, and a failure leaves both tables as they were.
        auto found = std::make_shared<SqlRows>();
        // Built before the await: a temporary lambda inside a co_await expression is not safe
        // with this compiler.
        std::function<void(SqlExecutor &)> work = [row, found](SqlExecutor &sql) {
            // This insert comes first and has no condition, so the saved layout becomes the
            // current format even when its profile name is already taken.
            sql.insert(QString::fromLatin1(kDataFormatTable), row);
            SqlQueryOptions byName;
            byName.where = QStringLiteral("\"profileName\" = ?");
            // The name is taken from the finished row, not from the form, so it has already passed
            // through bound. A profile without a name is thus looked up as the empty text it was
            // stored as, and can be found again.
            byName.whereArguments = {row.value(QStringLiteral("profileName"))};
            *found = sql.query(QString::fromLatin1(kCustomFormatTable), byName);
            // The query ran before this insert, so found holds only profiles that were there
            // already. It stays empty for a new name even after the row has gone in.
            if (found->isEmpty())
                sql.insert(QString::fromLatin1(kCustomFormatTable), row);
        };
        co_await db.transaction(std::move(work));
        Logger::writeLog(rowsForLog(*found));
        // Nothing is returned for a name that already exists, which the caller cannot tell from a
        // failed save by the result alone; only the log differs.
        if (!found->isEmpty())
            co_return std::nullopt;
        co_return pickerCopy(form);
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in saving the upload format: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<QList<SkuProfile1>> SkuUploadFormatStore::loadSavedFormats()
{
    // Declared outside the try so that a failure still returns a list; a failed read therefore
    // looks the same as having no saved profiles.
    QList<SkuProfile1> formats;
    try {
        const LocalDatabase db = co_await openTables();
        SqlQueryOptions inOrder;
        // Lists the profiles in the order in which they were first saved.
        inOrder.orderBy = QStringLiteral("id");
        const SqlRows rows = co_await db.query(QString::fromLatin1(kCustomFormatTable), inOrder);
        Logger::writeLog(QStringLiteral("existingItems is of sku ") + rowsForLog(rows));
        for (const SqlRow &row : rows)
            formats.append(profileOfRow(row));
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in loading the upload formats: ") + QString::fromUtf8(e.what()));
    }
    co_return formats;
}

QCoro::Task<std::optional<SkuProfile1>> SkuUploadFormatStore::currentFormat()
{
    try {
        const LocalDatabase db = co_await openTables();
        SqlQueryOptions newest;
        // Highest id first with a limit of one: after saves with ids 1, 2 and 3, only row 3 is
        // read.
        newest.orderBy = QStringLiteral("id DESC");
        newest.limit = 1;
        const SqlRows rows = co_await db.query(QString::fromLatin1(kDataFormatTable), newest);
        // Before the first save the table is empty and there is no current format; first() must
        // not be called on an empty list.
        if (rows.isEmpty())
            co_return std::nullopt;
        co_return profileOfRow(rows.first());
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in reading the current upload format: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}
