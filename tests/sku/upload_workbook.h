#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <xlsxwriter.h>

// Writes one sheet of texts (an empty text leaves its cell empty); false when
// the workbook could not be written.
inline bool writeUploadWorkbook(const QString &path, const QList<QStringList> &rows)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *book = workbook_new(file.constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString &text = rows.at(r).at(c);
            if (!text.isEmpty())
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.toUtf8().constData(), nullptr);
        }
    return workbook_close(book) == LXW_NO_ERROR;
}
