#pragma once

#include "printing/layout/layout_node.h"
#include "printing/pdf/pdf_font.h"

#include <QString>

class AbstractPrintDataModel;

// The close of the bill after its last row: message line, GST summary, amount
// in words, terms and UPI code on the left; totals and signatures on the
// right. Always sectionHeight high; the document never splits it.
class PDFBottomSection {
public:
    PDFBottomSection(const AbstractPrintDataModel &printModel, double contentWidth, double pageHeight, double sectionHeight,
                     PdfFont regularFont, PdfFont boldFont);

    // W wide, sectionHeight high.
    LayoutNodePtr build() const;

    LayoutNodePtr _buildPaymentRow(const QString &label, const QString &value, double size, bool isBold = false) const;
    // Nothing unless the bill is a sale with something still to pay and the
    // store's UPI ID set.
    LayoutNodePtr _buildUpiQrCode() const;
    LayoutNodePtr _buildTermsAndConditions(double size) const;
    LayoutNodePtr _buildAmountInWords(double size) const;

    // Whether the bill shows the UPI code, and the link it encodes: what is
    // still to pay.
    bool showsUpiQrCode() const;
    QString upiPaymentLink() const;

    const AbstractPrintDataModel &printModel;
    double contentWidth;
    double pageHeight;
    double sectionHeight;
    PdfFont regularFont;
    PdfFont boldFont;

private:
    bool portrait() const { return pageHeight > contentWidth; }
    QString messageText() const;
};
