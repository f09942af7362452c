// A table's cells made values by the rules of the reader that filled them: apart
// from the table itself, which the readers include.
#include "core/files/csv_row_reader.h"
#include "core/files/file_table.h"
#include "core/files/xlsx_row_reader.h"

#include <QString>
#include <QVariant>

// Makes the value anew from the bytes that the cell's span marks in m_buffer, by the rule its
// stored kind picks. The index is not checked here, so it must lie within m_spans and m_kinds.
QVariant FileTable::value(size_t index) const
{
    const QByteArrayView bytes(m_buffer.constData() + m_spans[index].offset, m_spans[index].length);
    switch (m_kinds[index]) {
    case CellKind::Empty:
        return QVariant(QString());
    case CellKind::Text:
        return QVariant(text(bytes));
    case CellKind::CsvField:
        // An empty field is settled here, so unquotedValue is handed at least one byte.
        return bytes.isEmpty() ? QVariant(QString()) : CsvRowReader::unquotedValue(bytes);
    case CellKind::Number:
        // The four number kinds differ only in the DateKind passed on.
        return XlsxRowReader::numberValue(bytes, XlsxRowReader::DateKind::None, m_date1904);
    case CellKind::NumberDate:
        return XlsxRowReader::numberValue(bytes, XlsxRowReader::DateKind::Date, m_date1904);
    case CellKind::NumberTime:
        return XlsxRowReader::numberValue(bytes, XlsxRowReader::DateKind::Time, m_date1904);
    case CellKind::NumberDateTime:
        return XlsxRowReader::numberValue(bytes, XlsxRowReader::DateKind::DateTime, m_date1904);
    case CellKind::True:
        return QVariant(true);
    case CellKind::False:
        return QVariant(false);
    }
    // Reached when a kind matches no case; it reads like Empty.
    return QVariant(QString());
}
