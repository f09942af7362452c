/*
 * Writes whole sales bills to PDF and reads the pages back to check how a bill spreads over them:
 * which rows land where, which header and footer a page carries and where the bottom section goes.
 * Before each test, init points the documents directory at a temporary one and signs the store in.
 * Bills then come from the fixture's write, or for the landscape case from _createPDF with a
 * printer's frame. The extracted text goes through rowNumbers, whose per-page lists are joined to
 * show that rows survive the page breaks.
 */
#include "pdf_bill_fixture.h"
#include "printing/layout/layout_document.h"
#include "printing/models/sales_bill_model.h"
#include "support/log_lines.h"

#include <QPrinter>
#include <QRegularExpression>
#include <QtTest>

using print_fixtures::Kind;
using namespace pdf_bill_fixture;

namespace {

// Item numbers of the table rows on a page, in order.
QList<int> rowNumbers(const QString &pageText)
{
    // Multiline mode lets the anchor match at the start of each text line. A row such as "7 Item
    // 07" yields 7 and 07; the item name has exactly two digits, so this reads bills of up to 99
    // rows.
    static const QRegularExpression row(QStringLiteral("^\\s*(\\d+) Item (\\d\\d)\\b"), QRegularExpression::MultilineOption);
    QList<int> numbers;
    auto matches = row.globalMatch(pageText);
    while (matches.hasNext()) {
        const auto match = matches.next();
        // Compared as numbers, so 7 equals 07. A line whose serial number disagrees with its item
        // name is left out, and the row then shows up as missing in the caller's list.
        if (match.captured(1).toInt() == match.captured(2).toInt())
            numbers << match.captured(1).toInt();
    }
    return numbers;
}

// The table's column titles as they appear on one line of the extracted text. Tests look for this
// exact string, so a renamed or reordered column has to be changed here too.
const QString kSalesHeader = QStringLiteral("SN. Item Sch. HSN Qty Batch Exp MRP Disc CGST SGST Amt");

} // namespace

class TestPdfPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // QtTest calls init before every test function and every data row. A failed check here
        // makes it skip the test, so nothing is written when the temporary directory could not be
        // created.
        QVERIFY(m_documents.isValid());
        AppPaths::setDocumentsDirOverride(m_documents.path());
        signInStore();
    }

    void continuedPages_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        // The row counts are picked so that the last page still holds table rows, since the test
        // requires rows on each page. A count that leaves only the bottom section there belongs to
        // bottomSectionMovesWhole.
        QTest::newRow("two pages") << 40 << 2;
        QTest::newRow("three pages") << 80 << 3;
    }

    void continuedPages()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        const QString path = write(Kind::Sale, rows);
        QCOMPARE(pdf_reading::pageCount(path), pages);
        // The footer's italic is the regular face slanted: the two built-in faces only.
        QCOMPARE(pdf_reading::fontNames(path),
                 (QStringList{QStringLiteral("NotoSansBill-Bold"), QStringLiteral("NotoSansBill-Regular")}));

        // Collects the row numbers of all pages in reading order for the comparison after the
        // loop.
        QList<int> seen;
        for (int page = 1; page <= pages; ++page) {
            const QString text = laidOut(path, page);
            const bool last = page == pages;
            // The header row opens each page's part of the table.
            QCOMPARE(text.count(kSalesHeader), 1);
            const QList<int> numbers = rowNumbers(text);
            QVERIFY(!numbers.isEmpty());
            seen << numbers;
            if (page == 1) {
                QVERIFY(text.contains(QStringLiteral("Patient Name: Asha Verma")));
                QVERIFY(!text.contains(QStringLiteral("Continued")) || text.contains(QStringLiteral("Continued on next page...")));
                QVERIFY(!text.contains(QStringLiteral("GST INVOICE - Continued")));
            } else {
                QVERIFY(!text.contains(QStringLiteral("Patient Name:")));
                QVERIFY2(text.contains(QStringLiteral("GST INVOICE - Continued Invoice: INV/24/007 | Page %1").arg(page)),
                         qPrintable(text));
                // Position in the extracted text stands for position on the page: the continued
                // heading has to come before the column titles.
                QVERIFY(text.indexOf(QStringLiteral("GST INVOICE - Continued")) < text.indexOf(kSalesHeader));
            }
            const QString footer = QStringLiteral("Continued on next page... Page %1 of %2").arg(page).arg(pages);
            // Comparing with the negated flag checks presence on the earlier pages and absence on
            // the last one in one step. The two checks after it look for fragments, so that a
            // partly printed footer on the last page is caught as well.
            QCOMPARE(text.contains(footer), !last);
            QCOMPARE(text.contains(QStringLiteral("Continued on next page...")), !last);
            QCOMPARE(text.contains(QStringLiteral(" of %1").arg(pages)), !last);
            // The bottom section follows the last row on the last page only.
            QCOMPARE(text.contains(QStringLiteral("Net Total:")), last);
            // On a page that continues, its last row has to come before the footer line. The
            // number is padded to two digits to match the item names, so row 9 is looked up as
            // "Item 09".
            if (!last)
                QVERIFY(text.indexOf(QStringLiteral("Item %1").arg(numbers.last(), 2, 10, QLatin1Char('0')))
                        < text.indexOf(QStringLiteral("Continued on next page...")));
        }
        QList<int> expected(rows);
        // Builds 1, 2, 3 up to the row count. Equality with the collected list rules out lost,
        // repeated and reordered rows across page breaks.
        std::iota(expected.begin(), expected.end(), 1);
        QCOMPARE(seen, expected);
    }

    // Rows that end near the page's foot push the whole bottom section to the
    // next page, below that page's continued header.
    void bottomSectionMovesWhole()
    {
        int found = 0;
        // The count at which the rows still fit on page 1 but the bottom section does not depends
        // on the measured heights, so it is searched for instead of fixed. The loop ends at the
        // first match, because found becomes non-zero.
        for (int rows = 20; rows <= 40 && !found; ++rows) {
            const QString path = write(Kind::Sale, rows);
            // Only a bill of two pages whose second page has no table rows shows the case; other
            // counts are passed over.
            if (pdf_reading::pageCount(path) != 2 || !rowNumbers(laidOut(path, 2)).isEmpty())
                continue;
            found = rows;
            const QString first = laidOut(path, 1);
            const QString second = laidOut(path, 2);
            // All rows have to be on page 1, which shows that the section moved without taking a
            // row along.
            QCOMPARE(rowNumbers(first).size(), rows);
            QVERIFY(first.contains(QStringLiteral("Continued on next page... Page 1 of 2")));
            for (const QString &part : {QStringLiteral("GET WELL SOON"), QStringLiteral("Total in Words:"),
                                        QStringLiteral("Scan to Pay"), QStringLiteral("You Saved:"),
                                        QStringLiteral("Authorised Signatory")}) {
                QVERIFY2(!first.contains(part), qPrintable(part));
                QVERIFY2(second.contains(part), qPrintable(part));
            }
            QVERIFY(second.indexOf(QStringLiteral("GST INVOICE - Continued")) < second.indexOf(QStringLiteral("GET WELL SOON")));
            // No empty table part on the section's page.
            QVERIFY(!second.contains(kSalesHeader));
            QVERIFY(!second.contains(QStringLiteral("Continued on next page...")));
            QCOMPARE(pdf_reading::qrCodes(path, 2).size(), 1);
        }
        // Without a match, none of the checks inside the loop would have run, and the test would
        // pass without having tested anything.
        QVERIFY2(found, "no row count put the bottom section alone on page 2");
    }

    void billWithoutRows()
    {
        const QString path = write(Kind::Sale, 0);
        QCOMPARE(pdf_reading::pageCount(path), 1);
        const QString text = laidOut(path);
        QVERIFY(text.contains(QStringLiteral("No items in this bill")));
        QVERIFY(text.contains(QStringLiteral("Patient Name: Asha Verma")));
        QVERIFY(text.contains(QStringLiteral("GST INVOICE")));
        // With no rows the bill is reduced to its heading, the patient data and the notice. Table
        // titles, totals, closing text and page numbering all have to stay away.
        for (const QString &absent : {kSalesHeader, QStringLiteral("Net Total:"), QStringLiteral("GET WELL SOON"),
                                      QStringLiteral("Continued"), QStringLiteral("Page 1")})
            QVERIFY2(!text.contains(absent), qPrintable(absent));
        QVERIFY(logContains(QStringLiteral("PDF Generator: WARNING - No items in bill!")));
    }

    // The print dialog's format sets W, H and C: on landscape the same rows
    // take more pages and the page is as wide as the format. Nothing is
    // printed where the printer cannot print.
    void pageFormatOfThePrinter()
    {
        const auto model = print_fixtures::sale(20);
        const QString portraitPath = write(QStringLiteral("GST INVOICE"), model);
        // The baseline for the comparison: 20 rows fit on one portrait page, so needing two or
        // more below is due to the landscape format.
        QCOMPARE(pdf_reading::pageCount(portraitPath), 1);

        const QString path = QDir(m_documents.path()).filePath(QStringLiteral("landscape.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // The margins are in points, in the order left, top, right, bottom: 36 at the sides and 30
        // above and below.
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(36, 30, 36, 30)));
        // Builds the document directly with the printer's frame, so that the page size and margins
        // come from the printer and the same printer then receives the pages.
        const int pages = pdf_generator::_createPDF(QStringLiteral("GST INVOICE"), PageFrame::of(printer), *model).render(printer);
        QVERIFY(pages >= 2);
        QCOMPARE(pdf_reading::pageCount(path), pages);
        QVERIFY(pdf_reading::info(path).value(QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595")));
        for (int page = 1; page <= pages; ++page) {
            const QList<QRectF> words = pdf_reading::wordBoxes(path, page);
            QVERIFY(!words.isEmpty());
            // Each word must lie inside the margins, with 0.1 point allowed for rounding: x from
            // 35.9 to 805.99 and y from 29.9 to 565.38.
            for (const QRectF &word : words)
                QVERIFY2(word.left() >= 35.9 && word.right() <= 841.89 - 35.9 && word.top() >= 29.9
                             && word.bottom() <= 595.28 - 29.9,
                         qPrintable(QStringLiteral("%1,%2 %3x%4").arg(word.x()).arg(word.y()).arg(word.width()).arg(word.height())));
        }
        const QString last = laidOut(path, pages);
        QVERIFY(last.contains(QStringLiteral("Net Total:")));
        QVERIFY(laidOut(path, 1).contains(QStringLiteral("Page 1 of %1").arg(pages)));
        QList<int> seen;
        for (int page = 1; page <= pages; ++page)
            seen << rowNumbers(laidOut(path, page));
        // Compares only the number of rows found over all pages, not their order.
        QCOMPARE(seen.size(), 20);
    }

private:
    // Shared by all tests of the class. The directory and the bills in it are removed when the
    // test object is destroyed.
    QTemporaryDir m_documents;
};

QTEST_MAIN(TestPdfPages)
#include "test_pdf_pages.moc"
