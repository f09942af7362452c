#pragma once

#include "printing/layout/layout_node.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class BillPurchaseGridData;
class BillPurchasePartyData;
class BillPurchasePaymentData;
class PurchaseBillModel;

// The purchase invoice as an A5 landscape PDF: the store's header, the title
// bar, the supplier, the item table (continued over pages) and the totals.
// Sizes are in points; fractions are of the whole page (W by H) even where
// the usable area is smaller, a box wider than its room being narrowed.
class BillPdfGenerator {
public:
    static constexpr double kPageWidth = 595.28;  // W: 210 mm
    static constexpr double kPageHeight = 419.53; // H: 148 mm
    static constexpr double kMargin = 10;

    // Builds the PDF of the bill the caller filled (the invoice screen or the
    // supplier view), saves it in the documents folder and yields the file's
    // path; nothing (and a log line) when any step fails. The bill is read
    // before the call returns: the caller may fill it again while the file
    // is written.
    static QCoro::Task<std::optional<QString>> generatePdf(const PurchaseBillModel &bill);

    // The document of a bill as PDF bytes; throws std::runtime_error when it
    // cannot be laid out or written.
    static QByteArray buildDocument(const PurchaseBillModel &bill);

    // The two pictures shipped with the bill; throw std::runtime_error when
    // one cannot be read.
    static QImage loadQrImage();
    static QImage loadUpiImage();

    // The maker's web address of the footer: BRIVANA_MAKER_WEB_URL, else the
    // maker's own.
    static QString makerWebUrl();
    // "Powered By Brivana(" + the web address + ")".
    static QString footerCredit();

    // Pieces of the page. a is the page height as the callers pass it; font
    // sizes follow the page and the box.
    // The text, or "-" when empty, b wide, font size (a + b) x factor.
    static LayoutNodePtr textWidget(const QString &text, double a, double b, double factor, bool bold = false,
                                    bool rightAlign = false);
    // Bold label at the end of its box, a 2 mm gap, the value ("-" when empty).
    static LayoutNodePtr buildRowDetailsWidget(const QString &label, const QString &value, double labelWidth, double a,
                                               double valueWidth, bool alignToEnd = false);
    // Bold label, a colon, a 2 mm gap, the value ("-" when empty).
    static LayoutNodePtr buildTopRowWidget(const QString &label, const QString &value, double labelWidth, double a,
                                           double valueWidth);

    static LayoutNodePtr buildPdfTopSectionPurchaseBill(const BillPurchasePartyData &party, double a, double b);
    // The item table of the rows, whole.
    static LayoutNodePtr buildGridSection1PurchaseBill(const QList<BillPurchaseGridData> &rows);
    static LayoutNodePtr buildBottomSectionPurchaseBill(const BillPurchasePaymentData &payment, double a, double b);

    // The table's texts: 13 per row, in row order.
    static QList<QStringList> preparePurchaseInvoiceGridDataPdf(const QList<BillPurchaseGridData> &rows);
    static const QStringList &gridHeaders();

    // The local time the file name carries; tests fix it.
    static void setClockForTesting(std::function<QDateTime()> clock);
};
