/*
 * Lays a bill out as a paged document and renders it either into PDF bytes in memory or onto a
 * chosen printer. Both ways go through _createPDF, which takes its measures from the page frame of
 * the target device, so that device must be set up first. Header and footer are callbacks that
 * depend on the page, while table and closing section are added in reading order. Saving builds on
 * the in-memory bytes. The coroutines hold the model by shared pointer and render within the
 * statement that creates the document, which keeps the document's reference to the model valid.
 */
#include "printing/pdf/pdf_generator.h"

#include "core/logging/logger.h"
#include "core/platform/platform_services.h"
#include "core/utils/file_handle_api.h"
#include "printing/layout/layout_document.h"
#include "printing/pdf/bill_file_name.h"
#include "printing/pdf/pdf_bottom_section.h"
#include "printing/pdf/pdf_grid_table.h"
#include "printing/pdf/pdf_top_section.h"
#include "printing/styling/image_logo_handler.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QPrinter>

using namespace layout;

namespace pdf_generator {
namespace {

void log(const QString &message)
{
    Logger::writeLog(message);
}

// W and C are the usable width and height inside the margins, H the height of the whole page.
// Fonts follow H and the gap follows C. The logo may be empty.
LayoutNodePtr firstPageHeader(const QString &billType, const AbstractPrintDataModel &model, double W, double H, double C,
                              const std::optional<QImage> &logo)
{
    const PDFTopSection top(billType, model, W, H, PdfFont::regular(), PdfFont::boldFace(), logo);
    return column({
        item(top.build(), HAlign::Center),
        item(gap(0.005 * C)),
        item(box(text(model.getBillName(), PdfFont::boldFace().at(0.012 * H), {.align = Qt::AlignHCenter}),
                 {.border = Edges::all(0.5), .width = W}),
             HAlign::Center),
    });
}

// pageIndex counts from zero and this header starts with the second page, so index 1 prints as
// "Page 2".
LayoutNodePtr continuedHeader(const AbstractPrintDataModel &model, int pageIndex, double W, double H, double C)
{
    const Edges ends = Edges::symmetric(0.01 * W, 0);
    LayoutNodePtr bar = row(
        {natural(box(text(model.getBillName() + QStringLiteral(" - Continued"), PdfFont::boldFace().at(0.011 * H)),
                     {.padding = ends})),
         natural(box(text(QStringLiteral("Invoice: ") + model.getInvoiceId() + QStringLiteral(" | Page ")
                              + QString::number(pageIndex + 1),
                          PdfFont::regular().at(0.009 * H)),
                     {.padding = ends}))},
        {.main = MainAlign::SpaceBetween, .cross = VAlign::Center});
    return column({
        item(box(bar, {.padding = Edges::symmetric(0, 0.006 * H), .border = Edges::all(0.5), .width = W})),
        item(gap(0.005 * C)),
    });
}

// pageNumber counts from one, unlike the header's index. Of three pages, 1 and 2 get the bar and 3
// gets a null node, meaning no footer; a bill of one page has none at all.
LayoutNodePtr continuedFooter(int pageNumber, int pageCount, double W, double H, double C)
{
    if (pageNumber >= pageCount)
        return nullptr;
    LayoutNodePtr bar =
        row({natural(text(QStringLiteral("Continued on next page..."), PdfFont::regular().at(0.009 * H, true))),
             natural(text(QStringLiteral("Page ") + QString::number(pageNumber) + QStringLiteral(" of ")
                              + QString::number(pageCount),
                          PdfFont::regular().at(0.009 * H)))},
            {.main = MainAlign::SpaceBetween, .cross = VAlign::Center});
    return column({
        item(gap(0.005 * C)),
        item(box(bar, {.padding = Edges::symmetric(0.01 * W, 0.006 * H), .border = Edges::all(0.5), .width = W})),
    });
}

// Names the job for the print dialog only; a saved file takes its name from a4BillFileName
// instead.
QString jobNameOf(const AbstractPrintDataModel &model)
{
    return QStringLiteral("Bill_") + model.getCounterPartyName() + QLatin1Char('_') + model.getInvoiceId();
}

} // namespace

LayoutDocument _createPDF(const QString &billType, const PageFrame &pageFormat, const AbstractPrintDataModel &model)
{
    log(QStringLiteral("=== PDF Generation Started ==="));
    log(QStringLiteral("Bill Type: ") + billType);
    log(QStringLiteral("Invoice ID: ") + model.getInvoiceId());
    log(QStringLiteral("Customer: ") + model.getCounterPartyName());

    log(QStringLiteral("Loading fonts..."));
    // Built into the resources; throws only for a broken build.
    PrintFonts::family();
    log(QStringLiteral("Fonts loaded successfully"));

    // Stays empty both when no logo is available and when the stored one cannot be fetched; the
    // bill is laid out either way.
    std::optional<QImage> logo;
    if (ImageLogoHandler::isImageLogoAvailable()) {
        if (const std::optional<LogoImage> stored = ImageLogoHandler::getImageLogoPDF())
            logo = stored->image();
    }

    const double pageWidth = pageFormat.pageSize.width();
    const double H = pageFormat.pageSize.height();
    // 2 % of the width on every side, or more where the printer cannot print.
    const double margin = 0.02 * pageWidth;
    const Edges &device = pageFormat.margins;
    // Each side takes the larger of the two margins. On A4, 595 points wide, 2 % is about 11.9
    // points; a printer that needs 18 at the bottom gets 18 there and 11.9 on the other sides.
    PageFrame frame{pageFormat.pageSize, Edges::only(std::max(margin, device.left), std::max(margin, device.top),
                                                     std::max(margin, device.right), std::max(margin, device.bottom))};
    const double W = frame.contentWidth();
    const double C = frame.contentHeight();
    // The closing section gets 18 % of the usable height, about 147 points on A4 with the plain
    // margins.
    const double sectionHeight = 0.18 * C;

    LayoutDocument document(frame);
    // The callback leaves this function inside the returned document, so the local values are
    // captured by copy. Only the model is captured by reference, which is why it must outlive the
    // document.
    document.setHeader([&model, billType, W, H, C, logo](int pageIndex) {
        return pageIndex == 0 ? firstPageHeader(billType, model, W, H, C, logo) : continuedHeader(model, pageIndex, W, H, C);
    });
    document.setFooter([W, H, C](int pageNumber, int pageCount) { return continuedFooter(pageNumber, pageCount, W, H, C); });

    const GridRows rows = model.getBillGridItems();
    log(QStringLiteral("PDF Generator: Building grid with ") + QString::number(rows.size()) + QStringLiteral(" items"));
    log(QStringLiteral("PDF Generator: Bill type: ") + billType);
    // Header and footer are already set at this point, so a bill without rows still shows its
    // first-page header above the notice, but no table and no totals.
    if (rows.isEmpty()) {
        log(QStringLiteral("PDF Generator: WARNING - No items in bill!"));
        document.addBlock(box(text(QStringLiteral("No items in this bill"), PdfFont::regular().at(14)),
                              {.padding = Edges::all(20), .childAlign = HAlign::Start}));
        return document;
    }
    // The bold face comes before the regular one in this call, while PDFBottomSection takes
    // regular first. Both have the same type, so a swap would compile unnoticed. The blocks follow
    // each other in the order added, which puts the closing section after the last row.
    document.addTable(_buildGridTable(billType, PdfFont::boldFace(), PdfFont::regular(), rows, 0.01 * H, 0.012 * H, H));
    document.addBlock(gap(0.005 * C));
    document.addBlock(PDFBottomSection(model, W, H, sectionHeight, PdfFont::regular(), PdfFont::boldFace()).build());
    return document;
}

// The parameters are taken by value so that the coroutine owns its text and its share of the
// model, whatever the caller does with its own.
QCoro::Task<QByteArray> generatePDFBytes(QString billType, PrintModelPtr model)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer's life before the buffer is read, so nothing can be
        // written to it after its bytes are taken.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        // The writer adds no margin of its own; _createPDF works it out. Size, orientation and
        // margins must be set before PageFrame::of(writer) reads the page below.
        writer.setPageMargins(QMarginsF());
        writer.setTitle(model->getBillName() + QLatin1Char(' ') + model->getInvoiceId());
        _createPDF(billType, PageFrame::of(writer), *model).render(writer);
    }
    co_return buffer.data();
}

QCoro::Task<QString> generatePDFDefault(QString billType, PrintModelPtr model)
{
    // The whole document is rendered in memory before anything is saved, so a layout that throws
    // leaves no file behind. Exceptions pass on to whoever awaits the task.
    const QByteArray bytes = co_await generatePDFBytes(billType, model);
    co_return co_await FileHandleApi::saveDocument(
        bill_file_name::a4BillFileName(model->getCounterPartyName(), model->getInvoiceId()), bytes);
}

// A missing print service throws, whereas a cancelled dialog is a normal outcome and yields false.
// True is returned only after rendering has come back without an exception.
QCoro::Task<bool> printPDF(QString billType, PrintModelPtr model, QWidget *parent)
{
    PrintService *service = PlatformServices::printing();
    if (!service)
        throw std::runtime_error("No print service is registered");
    const std::shared_ptr<QPrinter> printer = co_await service->choosePrinter(parent, jobNameOf(*model));
    if (!printer)
        co_return false;
    // The layout is made only now because the chosen printer decides paper size and margins. The
    // same bill may therefore take a different number of pages than its A4 PDF, and landscape
    // paper changes the column split of the closing section.
    const int pages = _createPDF(billType, PageFrame::of(*printer), *model).render(*printer);
    log(QStringLiteral("PDF Generator: Printed ") + QString::number(pages) + QStringLiteral(" page(s) of ")
        + model->getInvoiceId());
    co_return true;
}

} // namespace pdf_generator
