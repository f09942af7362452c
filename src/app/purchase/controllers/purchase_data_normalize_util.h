#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Turns each shape a purchase reaches the invoice in (a draft, an uploaded
// invoice's draft, a saved purchase, a file's lines, refused lines) into one:
// {"invoiceData": header, "invoiceItemizedData": lines}. The input is left
// untouched; copied values keep their JSON kind, an absent one becomes "".
class PurchaseDataNormalizeUtil {
public:
    enum class Source { Draft, Edit, AiUpload, Excel, NotInserted };

    static QJsonObject normalizeDraftData(const QJsonObject &record);
    static QJsonObject normalizeAiUploadData(const QJsonObject &record);
    static QJsonObject normalizeEditPurchaseData(const QJsonObject &record);
    static QJsonObject normalizeExcelExtractedData(const QJsonArray &lines);
    static QJsonObject normalizeNotInsertedCombinationData(const QJsonArray &lines);

    // One line of the given source in the common shape.
    static QJsonObject normalizeLine(const QJsonObject &line, Source source);
};
