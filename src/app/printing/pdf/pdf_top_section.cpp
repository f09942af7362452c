/*
 * Builds the framed head of a bill as a tree of layout nodes. build() gathers label and value
 * pairs into lists that depend on the bill type, detailColumn() drops the blank ones and aligns
 * the rest, and _buildDetailRow() makes each single row. Font sizes and gaps are fractions of the
 * page height and column widths fractions of the content width, so the head scales with the paper.
 * Store data comes from static session classes, party and bill data from the print model.
 */
#include "printing/pdf/pdf_top_section.h"

#include "core/session/session_context.h"
#include "core/session/store_details.h"
#include "core/session/store_settings.h"
#include "printing/layout/layout_context.h"
#include "printing/models/abstract_print_data_model.h"

#include <algorithm>

using namespace layout;

// The model is kept as a reference, not copied, so it has to outlive each call of build(). The
// other arguments are held by value.
PDFTopSection::PDFTopSection(QString billType, const AbstractPrintDataModel &printModel, double contentWidth,
                             double pageHeight, PdfFont regularFont, PdfFont boldFont, std::optional<QImage> logo)
    : billType(std::move(billType))
    , printModel(printModel)
    , contentWidth(contentWidth)
    , pageHeight(pageHeight)
    , regularFont(regularFont)
    , boldFont(boldFont)
    , logo(std::move(logo))
{
}

LayoutNodePtr PDFTopSection::_buildDetailRow(const QString &label, const QString &value, double labelSize,
                                             double valueSize, bool isBold, double labelWidth) const
{
    // A value of spaces alone counts as blank too. The gap below belongs to the row, so a dropped
    // row leaves no space behind.
    if (value.trimmed().isEmpty())
        return empty();
    const double H = pageHeight;
    // With W = 500 the minimum is 45: a measured label width of 30 still gets 45, one of 60 gets
    // 60.
    const double width = std::max(labelWidth, 0.09 * contentWidth);
    // The label stays on one line in its fixed width while the value may wrap to three. Top
    // alignment keeps the label beside the first of them.
    return column({
        item(row({fixed(width, text(label, boldFont.at(labelSize), {.maxLines = 1, .wrap = false})),
                  flex(1, text(value, (isBold ? boldFont : regularFont).at(valueSize), {.maxLines = 3}))},
                 {.cross = VAlign::Top})),
        item(gap(portrait() ? 0.0015 * H : 0.002 * H)),
    });
}

LayoutNodePtr PDFTopSection::detailColumn(const QList<Detail> &details, double labelSize, double valueSize) const
{
    // Only shown labels count towards the width.
    QList<Detail> shown;
    for (const Detail &detail : details)
        if (!detail.value.trimmed().isEmpty())
            shown.append(detail);
    if (shown.isEmpty())
        return empty();
    const FontSpec labelFont = boldFont.at(labelSize);
    // Label widths can be measured only with the LayoutContext, so the rows are built when the
    // layout runs. By then this object and the argument list may be gone, which is why the section
    // and the filtered details are captured by value. For labels at size 10 whose widest measures
    // 40, the column passes 42 to each row.
    return deferred([section = *this, shown, labelFont, labelSize, valueSize](const LayoutContext &context) {
        double widest = 0;
        for (const Detail &detail : shown)
            widest = std::max(widest, context.textWidth(labelFont, detail.label));
        // A little air between the label and its value.
        widest += 0.2 * labelFont.size;
        QList<ColumnChild> rows;
        for (const Detail &detail : shown)
            rows.append(item(section._buildDetailRow(detail.label, detail.value, labelSize, valueSize, detail.isBold, widest)));
        return column(rows);
    });
}

LayoutNodePtr PDFTopSection::build() const
{
    const double W = contentWidth;
    const double H = pageHeight;
    const bool isPortrait = portrait();
    // Both flags decide which details appear: aux marks the two product information types,
    // purchaseReturn swaps the patient for a supplier. Any other text is handled as a sales bill.
    const bool aux = billType == QStringLiteral("PRODUCT INFORMATION") || billType == QStringLiteral("RETURN PRODUCT INFORMATION");
    const bool purchaseReturn = billType == QStringLiteral("PURCHASE RETURN INVOICE");
    // Landscape uses larger factors because its page height is the shorter side: a label gets 8.0
    // on a portrait page 800 high and 7.2 on a landscape page 600 high.
    const double labelSize = isPortrait ? 0.01 * H : 0.012 * H;
    const double valueSize = isPortrait ? 0.008 * H : 0.01 * H;
    const double storeNameSize = isPortrait ? 0.013 * H : 0.015 * H;
    const double smallGap = isPortrait ? 0.003 * H : 0.005 * H;

    QList<RowChild> storeRow;
    if (logo) {
        const double logoWidth = isPortrait ? 0.06 * W : 0.14 * W;
        const double logoHeight = isPortrait ? 0.06 * H : 0.08 * H;
        // The slot is 1 % of W wider than the logo, and the padding takes up that same 1 %, so the
        // image keeps logoWidth and a gap separates it from the store name.
        storeRow.append(fixed(logoWidth + 0.01 * W,
                              box(image(*logo), {.padding = Edges::only(0, 0, 0.01 * W, 0),
                                                 .height = logoHeight,
                                                 .childVAlign = VAlign::Stretch})));
    }
    // Without a logo no slot is reserved, and the flexible columns gain its width.
    storeRow.append(flex(3, column({
                                item(text(StoreSettings::storeName, boldFont.at(storeNameSize), {.maxLines = 2})),
                                item(gap(smallGap)),
                                item(text(StoreSettings::address, regularFont.at(valueSize), {.maxLines = 3})),
                            })));
    QList<Detail> licences;
    // Product information bills show only the CIN; the tax, food and drug licence numbers are left
    // out.
    if (!aux)
        licences.append({QStringLiteral("GSTIN:"), StoreSettings::GST});
    licences.append({QStringLiteral("CIN:"), SessionContext::entityCIN});
    if (!aux) {
        licences.append({QStringLiteral("FSSAI:"), StoreSettings::FSSAI});
        licences.append({QStringLiteral("DL No.:"), StoreSettings::DL});
    }
    storeRow.append(flex(2, detailColumn(licences, labelSize, valueSize)));
    storeRow.append(fixed(0.3 * W, detailColumn({{QStringLiteral("Contact:"), StoreDetails::getStoreContact(), true}},
                                                labelSize, valueSize)));

    // A purchase return names the supplier and leaves out the phone number.
    QList<Detail> party;
    party.append({purchaseReturn ? QStringLiteral("Supplier Name:") : QStringLiteral("Patient Name:"),
                  printModel.getCounterPartyName(), true});
    if (!purchaseReturn)
        party.append({QStringLiteral("Patient No.:"), printModel.getCounterPartyPhoneNumber(), true});
    party.append({purchaseReturn ? QStringLiteral("Supplier Address:") : QStringLiteral("Patient Address:"),
                  printModel.getCounterPartyAddress()});
    // A GSTIN of spaces alone passes this test, but detailColumn() drops it later, so no empty
    // label is printed.
    if (!aux && !purchaseReturn && !printModel.getCounterPartyGSTIN().isEmpty())
        party.append({QStringLiteral("GSTIN:"), printModel.getCounterPartyGSTIN()});

    // The list stays empty for product information bills and purchase returns. Its column is still
    // placed in the row below, so the bill column does not depend on doctor details.
    QList<Detail> doctor;
    if (!aux && !purchaseReturn) {
        doctor.append({QStringLiteral("Dr. Reg No:"), printModel.getDoctorRegistrationNumber()});
        doctor.append({QStringLiteral("Doctor Name:"), printModel.getDoctorName()});
    }

    QList<Detail> bill;
    bill.append({QStringLiteral("Date/Time:"), printModel.getBillDateTime()});
    // Product information bills carry no number, only the date and the Pos Name.
    if (!aux)
        bill.append({purchaseReturn ? QStringLiteral("Return No.:") : QStringLiteral("Bill No.:"),
                     printModel.getInvoiceId(), true});
    bill.append({QStringLiteral("Pos Name:"), printModel.getPosName()});

    LayoutNodePtr partyRow = row({flex(3, detailColumn(party, labelSize, valueSize)),
                                  flex(2, detailColumn(doctor, labelSize, valueSize)),
                                  fixed(0.25 * W, detailColumn(bill, labelSize, valueSize))},
                                 {.main = MainAlign::SpaceBetween, .cross = VAlign::Top});

    // The frame is W wide in total, with the padding taken from the page height so that it is
    // equal on all sides.
    return box(column({
                   item(row(storeRow, {.cross = VAlign::Top})),
                   item(gap(smallGap)),
                   item(horizontalRule(0.5)),
                   item(gap(isPortrait ? 0.002 * H : 0.003 * H)),
                   item(partyRow),
               }),
               {.padding = Edges::all(0.005 * H), .border = Edges::all(0.5), .width = W});
}
