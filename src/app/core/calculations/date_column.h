#pragma once

#include <QHash>
#include <QString>

// The dates of one column rewritten into one pattern by UniversalDateFormatter. A
// file or a reply repeats a few dates over many rows, so each distinct text is
// rewritten (and read) once. Meant for one batch: "today" is taken as it was at the
// first sight of a text.
class DateColumn {
public:
    DateColumn(QString pattern, QString source) : m_pattern(std::move(pattern)), m_source(std::move(source)) {}

    QString rewritten(const QString &date);
    // Whether a text is a date of the pattern (empty counts as readable).
    bool readable(const QString &text);

private:
    QString m_pattern;
    QString m_source;
    QHash<QString, QString> m_rewritten;
    QHash<QString, bool> m_readable;
};
