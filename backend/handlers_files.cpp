// File parsing: old-format .xls workbooks read with FreeXL.
#include "handlers.h"
#include "server.h"

#include <QTemporaryFile>
#include <freexl.h>

namespace {

// Cells of one upload, all sheets together; a larger sheet is refused, not half read.
constexpr qint64 kMaxXlsCells = 4'000'000;

class FreeXlHandle {
public:
    ~FreeXlHandle()
    {
        if (handle)
            freexl_close(handle);
    }
    const void *handle = nullptr;
};

QJsonValue cellValue(const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return qint64(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return cell.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_TIME:
        return QString::fromUtf8(cell.value.text_value);
    case FREEXL_CELL_DATETIME:
        // ISO date and time, as the app's own workbook reader gives them.
        return QString::fromUtf8(cell.value.text_value).replace(QLatin1Char(' '), QLatin1Char('T'));
    default:
        return QJsonValue::Null;
    }
}

ApiReply unreadable(const QString &reason)
{
    return ApiReply::error(400, QStringLiteral("The .xls file cannot be read: %1").arg(reason));
}

// Multipart "file": every row of every sheet, sheet after sheet; empty cells null.
ApiReply parseXlsFormatFile(ApiRequest &request)
{
    const std::optional<MultipartPart> file = request.multipartPart(QStringLiteral("file"));
    if (!file)
        throw BadRequest(QStringLiteral("The file part \"file\" is required."));

    // FreeXL reads from a path only.
    QTemporaryFile temp;
    if (!temp.open() || temp.write(file->data) != file->data.size() || !temp.flush())
        return ApiReply::error(500, QStringLiteral("The upload could not be stored."));

    FreeXlHandle xls;
    const int opened = freexl_open(QFile::encodeName(temp.fileName()).constData(), &xls.handle);
    if (opened != FREEXL_OK)
        return unreadable(QStringLiteral("not an .xls workbook (FreeXL error %1)").arg(opened));
    unsigned int sheets = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        return unreadable(QStringLiteral("its sheets cannot be listed"));

    QJsonArray rows;
    qint64 cells = 0;
    for (unsigned int sheet = 0; sheet < sheets; ++sheet) {
        unsigned int rowCount = 0;
        unsigned short columnCount = 0;
        if (freexl_select_active_worksheet(xls.handle, static_cast<unsigned short>(sheet)) != FREEXL_OK
            || freexl_worksheet_dimensions(xls.handle, &rowCount, &columnCount) != FREEXL_OK)
            return unreadable(QStringLiteral("sheet %1 cannot be read").arg(sheet + 1));
        cells += qint64(rowCount) * columnCount;
        if (cells > kMaxXlsCells)
            return unreadable(QStringLiteral("more than %1 cells").arg(kMaxXlsCells));
        for (unsigned int r = 0; r < rowCount; ++r) {
            QJsonArray row;
            for (unsigned short c = 0; c < columnCount; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(xls.handle, r, c, &cell) != FREEXL_OK)
                    return unreadable(QStringLiteral("a cell of sheet %1 cannot be read").arg(sheet + 1));
                row.append(cellValue(cell));
            }
            rows.append(row);
        }
    }
    return ApiReply::json(QJsonObject{{QStringLiteral("rows"), rows}});
}

} // namespace

void registerFileHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/parseXlsFormatFile/"), Methods::Post, Access::SessionAndStore, parseXlsFormatFile);
}
