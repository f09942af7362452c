#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <stdexcept>

// A statement of the local database failed or was refused before it ran. what() carries the
// driver's message, or why the statement was refused.
class LocalDatabaseError : public std::runtime_error {
public:
    explicit LocalDatabaseError(const QString &message, const QString &statement = {});
    QString message() const { return m_message; }
    QString statement() const { return m_statement; }

private:
    QString m_message;
    QString m_statement;
};

// What a query reads besides its table: every clause but the where clause is checked, the
// where clause is the caller's SQL with "?" for each of whereArguments.
struct SqlQueryOptions {
    QStringList columns; // empty: every column
    QString where;
    QVariantList whereArguments;
    QString orderBy; // "name", "name DESC, id"
    int limit = -1;  // negative: no limit
    int offset = 0;
    bool distinct = false;
};

// Statements built from a table name, column names and a where clause. Names must be
// identifiers (a letter or "_", then letters, digits or "_") and are quoted; values are never
// written into the text, only "?" for each.
namespace SqlStatements {
bool isIdentifier(const QString &name);
// The name in double quotes; throws LocalDatabaseError when it is not an identifier.
QString quotedIdentifier(const QString &name);

QString insert(const QString &table, const QStringList &columns);
QString update(const QString &table, const QStringList &columns, const QString &where);
QString remove(const QString &table, const QString &where);
QString select(const QString &table, const SqlQueryOptions &options);
} // namespace SqlStatements
