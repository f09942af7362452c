/*
 * Composes the closing block of a bill as one bordered layout node of fixed width and height,
 * without drawing anything itself. build() puts message, GST summary, amount in words and terms
 * into a left column, totals and signature lines into a right one, and asks the helpers for the
 * single pieces. Whether the bill is a purchase or a return decides which lines appear. Amounts
 * come from the print model, while terms, store name and UPI ID are read from shared static store
 * data at the time of the call. Fonts, gaps and padding scale with the page height, so the block
 * keeps its proportions on other paper sizes.
 */
#include "printing/pdf/pdf_bottom_section.h"

#include "core/calculations/money_utils.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/session/session_context.h"
#include "core/session/store_details.h"
#include "core/session/store_settings.h"
#include "core/utils/upi_link.h"
#include "printing/models/abstract_print_data_model.h"
#include "printing/styling/print_content_customization.h"

using namespace layout;

namespace {

QString money(double amount)
{
    return PriceCalculationFunctions::applyPrecisionOnStringDouble(amount);
}

// The four edges run left, top, right, bottom, so only the lower side is ruled, half a point
// thick. Stacked boxes thus share one line between them instead of doubling it.
BoxStyle ruledBelow(Edges padding)
{
    return {.padding = padding, .border = Edges::only(0, 0, 0, 0.5)};
}

} // namespace

// The model is kept as a reference, not copied, so it must live as long as this object is used.
PDFBottomSection::PDFBottomSection(const AbstractPrintDataModel &printModel, double contentWidth, double pageHeight,
                                   double sectionHeight, PdfFont regularFont, PdfFont boldFont)
    : printModel(printModel)
    , contentWidth(contentWidth)
    , pageHeight(pageHeight)
    , sectionHeight(sectionHeight)
    , regularFont(regularFont)
    , boldFont(boldFont)
{
}

// The greeting is the fallback in three cases: the option is off for the current store, the bill
// is a return, or the model has no savings message.
QString PDFBottomSection::messageText() const
{
    const QString getWellSoon = QStringLiteral("!!! GET WELL SOON !!!");
    if (!PrintContentCustomization::_bool(SessionContext::currentStoreID) || printModel.isReturnBill())
        return getWellSoon;
    // A bill without premium figures has no savings message to print.
    return printModel.getPremiumSavingsMessage().valueOr(getWellSoon);
}

// Label and value keep their natural widths and the free space goes between them, which lines the
// values up at the right edge whatever their length.
LayoutNodePtr PDFBottomSection::_buildPaymentRow(const QString &label, const QString &value, double size, bool isBold) const
{
    const FontSpec font = (isBold ? boldFont : regularFont).at(size);
    return box(row({natural(text(label, font)), natural(text(value, font))}, {.main = MainAlign::SpaceBetween}),
               {.padding = Edges::symmetric(0, 0.003 * pageHeight)});
}

// The store's own terms replace the two built-in lines completely; the built-in ones serve only
// while the store's list is empty.
LayoutNodePtr PDFBottomSection::_buildTermsAndConditions(double size) const
{
    const double lineGap = 0.003 * pageHeight;
    const FontSpec font = regularFont.at(size);
    QList<ColumnChild> lines;
    if (StoreDetails::termsAndCondtion.isEmpty()) {
        lines.append(item(text(QStringLiteral("1. Goods once sold cannot be taken back or exchanged."), font)));
        lines.append(item(gap(lineGap)));
        lines.append(item(text(QStringLiteral("2. Insulins & Vaccines will not be taken back."), font)));
        return column(lines);
    }
    // Numbers are index plus one, so entry 0 prints as "1. ". A gap follows the last line too,
    // which the built-in list does not have.
    for (int i = 0; i < StoreDetails::termsAndCondtion.size(); ++i) {
        lines.append(item(text(QString::number(i + 1) + QStringLiteral(". ") + StoreDetails::termsAndCondtion[i], font)));
        lines.append(item(gap(lineGap)));
    }
    return column(lines);
}

// The comparison is strict: an amount of zero or below gives no code. build() uses the same test
// to decide whether to reserve the column.
bool PDFBottomSection::showsUpiQrCode() const
{
    // A bill paid in full asks for nothing.
    return !printModel.isPurchaseBill() && !printModel.isReturnBill() && !StoreSettings::upiID.isEmpty()
           && printModel.getAmountToPay() > 0;
}

// Does not test showsUpiQrCode() itself, so callers must ask first; otherwise the link could carry
// an empty UPI ID or an amount of zero.
QString PDFBottomSection::upiPaymentLink() const
{
    return UpiLink::paymentLink(StoreSettings::upiID, StoreSettings::storeName, printModel.getAmountToPay(),
                                printModel.getInvoiceId());
}

LayoutNodePtr PDFBottomSection::_buildUpiQrCode() const
{
    // Repeats the test build() has already made, so that a direct call also yields an empty node
    // and not a code for a bill with nothing to collect.
    if (!showsUpiQrCode())
        return empty();
    const double H = pageHeight;
    // On an A4 page 842 points high the code is about 47 points square, well within the column of
    // 0.2 W (about 114 points) that build() gives it.
    const double side = 0.056 * H;
    return column({
        item(box(qrCode(upiPaymentLink()), {.width = side, .height = side}), HAlign::Center),
        item(gap(0.003 * H)),
        item(text(QStringLiteral("Scan to Pay"), regularFont.at(0.007 * H), {.align = Qt::AlignHCenter})),
    });
}

LayoutNodePtr PDFBottomSection::_buildAmountInWords(double size) const
{
    // The words must spell the figure that closes the totals column. A return prints no "Net
    // Total:" row, so its total bill amount is used; other bills use the same rounded net amount
    // as that row.
    const double amount = printModel.isReturnBill() ? printModel.getTotalBillAmount() : printModel.getNetTotalAmountCeil();
    return box(row({natural(text(QStringLiteral("Total in Words: "), regularFont.at(size))),
                    fixed(0.002 * pageHeight, empty()),
                    natural(text(MoneyUtils::convertAmountToWords(amount), boldFont.at(size), {.align = Qt::AlignRight}))},
                   {.main = MainAlign::End, .cross = VAlign::Top}),
               ruledBelow(Edges::all(0.005 * pageHeight)));
}

LayoutNodePtr PDFBottomSection::build() const
{
    const double W = contentWidth;
    const double H = pageHeight;
    const bool isPortrait = portrait();
    const double totalsSize = 0.01 * H;
    const double smallTextSize = 0.008 * H;
    const double signatureSize = isPortrait ? 0.007 * H : 0.008 * H;

    QList<ColumnChild> left;
    // Only a purchase return goes without the message line; a sale return still gets one, which
    // messageText() makes the greeting.
    if (!(printModel.isPurchaseBill() && printModel.isReturnBill()))
        left.append(item(box(text(messageText(), boldFont.at(totalsSize), {.align = Qt::AlignHCenter}),
                             ruledBelow(Edges::symmetric(0, 0.005 * H)))));
    if (!printModel.isAuxBill()) {
        // A missing summary and one of blanks both end up empty here, so neither leaves an empty
        // ruled box on the bill.
        const QString gst = printModel.getAggregatedGSTInfo().valueOr(QString()).trimmed();
        if (!gst.isEmpty())
            left.append(item(box(text(gst, regularFont.at(smallTextSize)), ruledBelow(Edges::all(0.005 * H)))));
    }
    left.append(item(_buildAmountInWords(totalsSize)));
    // The terms take whatever width is left. The gap and the code column are added only when a
    // code is shown, so without it the terms run the full width.
    QList<RowChild> termsRow{flex(1, _buildTermsAndConditions(smallTextSize))};
    if (showsUpiQrCode()) {
        termsRow.append(fixed(0.01 * H, empty()));
        termsRow.append(fixed(0.2 * W, _buildUpiQrCode()));
    }
    // The stretch factor of 1 lets this row absorb the height the lines above leave free in the
    // fixed-height section.
    left.append(item(box(row(termsRow, {.cross = VAlign::Top}), {.padding = Edges::all(0.005 * H)}), HAlign::Stretch, 1));

    QList<ColumnChild> totals;
    totals.append(item(_buildPaymentRow(QStringLiteral("Total:"), money(printModel.getTotalBillAmount()), totalsSize)));
    if (!printModel.isReturnBill())
        totals.append(item(_buildPaymentRow(QStringLiteral("You Saved:"), money(printModel.getTotalSavings()), totalsSize)));
    if (printModel.isRoundingPresent())
        totals.append(item(
            _buildPaymentRow(QStringLiteral("Round Off:"), money(printModel.getRoundingOnNetTotalAmount()), totalsSize)));
    if (!printModel.isReturnBill())
        totals.append(item(
            _buildPaymentRow(QStringLiteral("Net Total:"), money(printModel.getNetTotalAmountCeil()), totalsSize, true)));

    const FontSpec signature = regularFont.at(signatureSize);
    // The empty stretching item between the two signature lines takes the spare height and so
    // pushes "Authorised Signatory" to the bottom edge.
    LayoutNodePtr right = column({
        item(box(column(totals), {.padding = Edges::all(0.008 * H)})),
        item(box(text(QStringLiteral("For ") + StoreSettings::storeName + QStringLiteral(" - Pharmacist"), signature,
                      {.align = Qt::AlignHCenter}),
                 {.padding = Edges::symmetric(0, 0.008 * H), .border = Edges::only(0, 0.5, 0, 0)})),
        item(empty(), HAlign::Stretch, 1),
        item(box(text(QStringLiteral("Authorised Signatory"), signature, {.align = Qt::AlignHCenter}),
                 {.padding = Edges::symmetric(0, 0.008 * H)})),
    });

    // Portrait pages split the width 2 to 1, landscape 3 to 2, after the half-point rule is taken
    // off. With W = 570.5 that is 380 and 190 points, or 342 and 228. Stretching across the row
    // makes the rule run the full section height.
    return box(row({flex(isPortrait ? 2 : 3, column(left)), fixed(0.5, verticalRule(0.5)), flex(isPortrait ? 1 : 2, right)},
                   {.cross = VAlign::Stretch}),
               {.border = Edges::all(0.5), .width = W, .height = sectionHeight, .childVAlign = VAlign::Stretch});
}
