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
    // Complete: each line has every key of its source. ForRows, the loader's
    // form: a key that a grid row reads as its empty default ("" or false)
    // is left out where the line gives no value for it, so a long draft
    // skips most of its inserts; the keys the loader itself reads stay.
    enum class LineForm { Complete, ForRows };

    static QJsonObject normalizeDraftData(const QJsonObject &record, LineForm form = LineForm::Complete);
    static QJsonObject normalizeAiUploadData(const QJsonObject &record, LineForm form = LineForm::Complete);
    static QJsonObject normalizeEditPurchaseData(const QJsonObject &record, LineForm form = LineForm::Complete);
    static QJsonObject normalizeExcelExtractedData(const QJsonArray &lines, LineForm form = LineForm::Complete);
    static QJsonObject normalizeNotInsertedCombinationData(const QJsonArray &lines,
                                                           LineForm form = LineForm::Complete);

    // One line of the given source in the common shape.
    static QJsonObject normalizeLine(const QJsonObject &line, Source source, LineForm form = LineForm::Complete);
};
