#include "sku/services/sku_upload_reader.h"

const QString SkuUploadReader::kUnreadableFile =
    QStringLiteral("The file could not be read. Please check the file and its format.");
const QString SkuUploadReader::kNotXlsx = QStringLiteral("Only excel file with .xlsx extension is supported");
const QString SkuUploadReader::kNoCurrentFormat =
    QStringLiteral("No data upload format is chosen. Please select or define a format first.");
const QString SkuUploadReader::kFirstRowBelowOne =
    QStringLiteral("The row no. of beginning data should be 1 or more.");
const QString SkuUploadReader::kBadColumnLetters =
    QStringLiteral("Column labels of the format should be letters A to Z only.");

std::optional<int> SkuUploadReader::firstDataRow(const QString &rowStartIndex)
{
    Q_UNUSED(rowStartIndex);
    return 2;
}

QString SkuUploadReader::normaliseGst(QString gst)
{
    return gst;
}

QString SkuUploadReader::normaliseTradeStatus(QString tradeStatus)
{
    return tradeStatus;
}

QString SkuUploadReader::cellText(const QVariant &cell)
{
    return cell.toString();
}

QCoro::Task<SkuReadResult> SkuUploadReader::extractData(QString file, SkuProfile1 format, bool isMigration)
{
    Q_UNUSED(file);
    Q_UNUSED(format);
    Q_UNUSED(isMigration);
    co_return SkuReadResult{{}, kUnreadableFile};
}
