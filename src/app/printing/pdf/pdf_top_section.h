#pragma once

#include "printing/layout/layout_node.h"
#include "printing/pdf/pdf_font.h"

#include <QImage>
#include <QString>
#include <optional>

class AbstractPrintDataModel;

// The head of the bill's first page: the store's identity above a rule, the
// party, doctor and bill number below it. Empty values leave no row behind.
class PDFTopSection {
public:
    PDFTopSection(QString billType, const AbstractPrintDataModel &printModel, double contentWidth, double pageHeight,
                  PdfFont regularFont, PdfFont boldFont, std::optional<QImage> logo);

    // W wide.
    LayoutNodePtr build() const;

    // A label and its value, or nothing when the value is blank. labelWidth 0
    // takes 9 % of W; a column passes the widest of its labels (at least
    // that), so no label is cut and the values line up.
    LayoutNodePtr _buildDetailRow(const QString &label, const QString &value, double labelSize, double valueSize,
                                  bool isBold = false, double labelWidth = 0) const;

    QString billType;
    const AbstractPrintDataModel &printModel;
    double contentWidth;
    double pageHeight;
    PdfFont regularFont;
    PdfFont boldFont;
    std::optional<QImage> logo;

private:
    struct Detail {
        QString label;
        QString value;
        bool isBold = false;
    };
    // Rows of one column, labels as wide as the widest of them.
    LayoutNodePtr detailColumn(const QList<Detail> &details, double labelSize, double valueSize) const;
    bool portrait() const { return pageHeight > contentWidth; }
};
