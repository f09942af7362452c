#pragma once

#include "core/files/file_rows.h"

#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QStringList>

// Rows as text that shows each cell's type, so a number never passes for text:
// s"A" text, i42 whole, d7.5 real, b1 true/false; cells joined by " | ", rows by "\n".
inline QString cellText(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::QString:
        return QStringLiteral("s\"") + cell.toString() + QLatin1Char('"');
    case QMetaType::LongLong:
        return QStringLiteral("i") + QString::number(cell.toLongLong());
    case QMetaType::Double:
        return QStringLiteral("d") + QString::number(cell.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return cell.toBool() ? QStringLiteral("b1") : QStringLiteral("b0");
    default:
        return QStringLiteral("?") + QString::fromLatin1(cell.typeName() ? cell.typeName() : "invalid");
    }
}

inline QString rowsText(const FileRows &rows)
{
    QStringList lines;
    for (const FileRow &row : rows) {
        QStringList cells;
        for (const QVariant &cell : row)
            cells << cellText(cell);
        lines << (cells.isEmpty() ? QStringLiteral("<no cells>") : cells.join(QStringLiteral(" | ")));
    }
    return lines.join(QLatin1Char('\n'));
}
