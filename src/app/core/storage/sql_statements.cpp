/*
 * Builds the text of INSERT, UPDATE, DELETE and SELECT statements without running them. Table and
 * column names must pass an identifier check and are then quoted, while inserted and updated
 * values become "?" marks for the caller to bind in column order. WHERE text is the exception: it
 * goes in as written. A name or order term that fails its check throws LocalDatabaseError before a
 * statement is returned.
 */
#include "core/storage/sql_statements.h"

#include <QRegularExpression>

LocalDatabaseError::LocalDatabaseError(const QString &message, const QString &statement)
    : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement)
{
}

namespace {

// The condition is not checked or quoted, so values belong in bound arguments. A blank one yields
// no clause, which makes an update or remove reach every row of the table.
QString whereClause(const QString &where)
{
    const QString trimmed = where.trimmed();
    return trimmed.isEmpty() ? QString() : QStringLiteral(" WHERE ") + trimmed;
}

QString quotedList(const QStringList &names)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString &name : names)
        quoted << SqlStatements::quotedIdentifier(name);
    return quoted.join(QStringLiteral(", "));
}

// "name", "name DESC, id ASC": each term a checked column, nothing else.
QString orderByClause(const QString &orderBy)
{
    if (orderBy.trimmed().isEmpty())
        return {};
    // "name desc" captures "name" and "desc" and becomes "name" DESC with the column quoted.
    // "lower(name)" also fits the pattern, but quotedIdentifier then refuses it.
    static const QRegularExpression term(QStringLiteral("^\\s*(\\S+)(?:\\s+(ASC|DESC))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList terms;
    // Empty parts are kept, so a trailing comma as in "name," leaves a blank term that throws.
    for (const QString &part : orderBy.split(QLatin1Char(','))) {
        const auto m = term.match(part);
        if (!m.hasMatch())
            throw LocalDatabaseError(QStringLiteral("not an order term: ") + part.trimmed());
        QString text = SqlStatements::quotedIdentifier(m.captured(1));
        if (m.hasCaptured(2))
            text += QLatin1Char(' ') + m.captured(2).toUpper();
        terms << text;
    }
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

} // namespace

// Accepts ASCII letters, digits and underscores, with no digit first: "a1" passes, "1a" and
// "main.t" do not.
bool SqlStatements::isIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (i > 0 && digit)))
            return false;
    }
    return true;
}

// The check lets no quote character through, so the name needs no escaping inside the quotes.
QString SqlStatements::quotedIdentifier(const QString &name)
{
    if (!isIdentifier(name))
        throw LocalDatabaseError(QStringLiteral("not a table or column name: \"%1\"").arg(name));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Table t with columns a and b gives INSERT INTO "t" ("a", "b") VALUES (?, ?). Values must be
// bound in the order of columns.
QString SqlStatements::insert(const QString &table, const QStringList &columns)
{
    const QString into = QStringLiteral("INSERT INTO ") + quotedIdentifier(table);
    // SQLite does not accept an empty column list, so a row without values needs this form.
    if (columns.isEmpty())
        return into + QStringLiteral(" DEFAULT VALUES");
    QStringList marks(columns.size(), QStringLiteral("?"));
    return into + QStringLiteral(" (") + quotedList(columns) + QStringLiteral(") VALUES (") +
           marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The SET marks come before those in where, so the new values are bound first and the where
// arguments after them.
QString SqlStatements::update(const QString &table, const QStringList &columns, const QString &where)
{
    const QString quotedTable = quotedIdentifier(table);
    if (columns.isEmpty())
        throw LocalDatabaseError(QStringLiteral("an update needs at least one value"));
    QStringList sets;
    for (const QString &column : columns)
        sets << quotedIdentifier(column) + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE ") + quotedTable + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
           whereClause(where);
}

QString SqlStatements::remove(const QString &table, const QString &where)
{
    return QStringLiteral("DELETE FROM ") + quotedIdentifier(table) + whereClause(where);
}

QString SqlStatements::select(const QString &table, const SqlQueryOptions &options)
{
    QString sql = QStringLiteral("SELECT ");
    if (options.distinct)
        sql += QStringLiteral("DISTINCT ");
    sql += options.columns.isEmpty() ? QStringLiteral("*") : quotedList(options.columns);
    sql += QStringLiteral(" FROM ") + quotedIdentifier(table) + whereClause(options.where) +
           orderByClause(options.orderBy);
    // SQLite takes OFFSET only after a LIMIT, and a negative limit means no limit. An offset of 20
    // with no limit gives LIMIT -1 OFFSET 20, while a limit of 0 is kept and returns no rows.
    if (options.limit >= 0 || options.offset > 0)
        sql += QStringLiteral(" LIMIT %1").arg(options.limit >= 0 ? options.limit : -1);
    if (options.offset > 0)
        sql += QStringLiteral(" OFFSET %1").arg(options.offset);
    return sql;
}
