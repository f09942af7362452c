/*
 * Checks the print layout engine in two ways. Some tests paginate or measure nodes against a
 * device that is never drawn to, and compare heights, widths and row ranges directly. Others
 * render a document to a PDF in a temporary directory and read it back through pdf_reading for
 * text, word boxes, fonts, page size or QR payloads. In that second group the writer has to be
 * gone before the file is read, so it lives in its own inner block. The helpers at the top supply
 * the shared table, the header and footer builders and the page frame, and the tests keep no state
 * between them.
 */
#include "pdf_reading.h"
#include "printing/layout/layout_context.h"
#include "printing/layout/layout_document.h"
#include "printing/layout/layout_node.h"
#include "printing/layout/layout_table.h"
#include "printing/layout/qr_code.h"

#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>
#include <numeric>

namespace {

const QPageSize kA4(QPageSize::A4);

// The writer's own margins are zero because the PageFrame already carries the margin; a margin
// here as well would shift everything drawn. QPdfWriter completes its file when painting ends and
// it lets go of the path, so callers destroy it before opening the PDF.
std::unique_ptr<QPdfWriter> a4Writer(const QString &path)
{
    auto writer = std::make_unique<QPdfWriter>(path);
    writer->setPageSize(kA4);
    writer->setPageMargins(QMarginsF());
    return writer;
}

// Row numbers start at 1 and are padded to three digits, so row 7 reads Row007. The paging test's
// pattern takes exactly three digits, which limits this fixture to 999 rows.
std::shared_ptr<LayoutTable> numberedTable(int rows)
{
    QList<QStringList> cells;
    for (int i = 1; i <= rows; ++i)
        cells << QStringList{QStringLiteral("Row%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("value %1").arg(i)};
    TableStyle style;
    style.headerFont = FontSpec::boldFace(9);
    style.cellFont = FontSpec::regular(9);
    style.minRowHeight = 20;
    return std::make_shared<LayoutTable>(QList<TableColumn>{{QStringLiteral("Name"), Qt::AlignLeft}, {QStringLiteral("Value")}},
                                         cells, style);
}

// The two builders count differently: the header gets a zero-based index and adds one, the footer
// gets a one-based number plus the page count. With three pages the footers read "Page 1 of 3" and
// "Page 2 of 3", and page 3 gets a null node, meaning no footer. Several tests depend on that
// missing last footer.
LayoutDocument pagedDocument(const PageFrame &frame)
{
    LayoutDocument document(frame);
    document.setHeader([](int index) {
        return layout::text(QStringLiteral("Header of page %1").arg(index + 1), FontSpec::boldFace(12));
    });
    document.setFooter([](int number, int count) -> LayoutNodePtr {
        if (number == count)
            return nullptr;
        return layout::text(QStringLiteral("Page %1 of %2").arg(number).arg(count), FontSpec::regular(8));
    });
    return document;
}

// Sizes are in points, 595 x 842 for A4, so the default margin of 20 leaves a content area 555
// wide and 802 high.
PageFrame a4Frame(double margin = 20)
{
    return {kA4.sizePoints(), layout::Edges::all(margin)};
}

} // namespace

// QtTest runs the private slots as tests and feeds a slot from the one with the same name plus
// _data, once per row. The names of such a pair therefore have to change together.
class TestPdfLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableBreaksBetweenRowsAndRepeatsItsHeader()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("table.pdf"));
        LayoutDocument document = pagedDocument(a4Frame());
        document.addTable(numberedTable(100));
        document.addBlock(layout::text(QStringLiteral("Closing block"), FontSpec::regular(10)));
        int pages = 0;
        {
            // Leaving this block destroys the writer, which must happen before pageCount opens the
            // file.
            auto writer = a4Writer(path);
            pages = document.render(*writer);
        }
        QCOMPARE(pages, pdf_reading::pageCount(path));
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));

        // The number expected for the next row is carried across the page loop, so a row that is
        // lost, repeated or out of order at a page break fails at once.
        int next = 1;
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdf_reading::text(path, page);
            QVERIFY(text.contains(QStringLiteral("Header of page %1").arg(page)));
            QVERIFY2(text.contains(QStringLiteral("Name")) && text.contains(QStringLiteral("Value")), qPrintable(text));
            // Rows continue where the previous page stopped, none lost or repeated.
            static const QRegularExpression rowName(QStringLiteral("Row(\\d{3})"));
            auto matches = rowName.globalMatch(text);
            int onPage = 0;
            while (matches.hasNext()) {
                QCOMPARE(matches.next().captured(1).toInt(), next);
                ++next;
                ++onPage;
            }
            // This holds for the last page too, so the closing block has to share its page with at
            // least one table row.
            QVERIFY(onPage > 0);
            const QString footer = QStringLiteral("Page %1 of %2").arg(page).arg(pages);
            // Checks both directions in one comparison: the footer must be present on every page
            // but the last and absent there.
            QCOMPARE(text.contains(footer), page < pages);
        }
        // The counter stands one past the last row seen, so 100 rows leave it at 101. Without this
        // check, rows missing from the end would go unnoticed.
        QCOMPARE(next, 101);
        QVERIFY(pdf_reading::text(path, pages).contains(QStringLiteral("Closing block")));
    }

    void blockNeverSplitsAndMovesToTheNextPage()
    {
        // The device only supplies font metrics for measuring. Nothing is rendered in this test,
        // so the path never receives a page.
        QPdfWriter device(QStringLiteral("/dev/null"));
        const LayoutContext context(&device);
        const PageFrame frame = a4Frame();
        const double blockHeight = 150;

        // As many rows as the first page holds leave less than the block's height.
        LayoutDocument probeDocument = pagedDocument(frame);
        auto all = numberedTable(100);
        probeDocument.addTable(all);
        // The body part on the first page starts at row 0 and endRow is exclusive, so its value is
        // also the number of rows that fit there. Taking it from a probe keeps the test
        // independent of the actual row height.
        const int fitting = probeDocument.paginate(context, 2).at(0).body.at(0).endRow;
        LayoutDocument document = pagedDocument(frame);
        auto table = numberedTable(fitting);
        document.addTable(table);
        // A box without a child is exactly as high as asked, which makes the height comparison at
        // the end exact.
        document.addBlock(layout::box(nullptr, {.height = blockHeight}));
        const auto pages = document.paginate(context, 2);
        QCOMPARE(pages.size(), 2);
        const auto &first = pages[0];
        QCOMPARE(first.body.size(), 1);
        QCOMPARE(first.body[0].endRow, fitting);
        // Adds up what page 1 already uses. If 150 points or more were left, the block could
        // rightly stay there and the test would prove nothing, so the fixture is checked first.
        const double used = first.headerHeight + first.body[0].height + first.footerHeight;
        QVERIFY2(frame.contentHeight() - used < blockHeight, "fixture must leave too little room");
        QCOMPARE(pages[1].body.size(), 1);
        // Items count from zero in the order they were added: the table is 0 and the box is 1.
        QCOMPARE(pages[1].body[0].item, 1);
        QCOMPARE(pages[1].body[0].height, blockHeight);
        // Page 2 of 2 is where the footer builder returns null, while page 1 keeps its footer.
        QVERIFY(pages[1].footer == nullptr);
        QVERIFY(first.footer != nullptr);
    }

    void lastPageUsesTheFootersRoom()
    {
        QPdfWriter device(QStringLiteral("/dev/null"));
        const LayoutContext context(&device);
        const PageFrame frame = a4Frame();
        LayoutDocument document = pagedDocument(frame);
        // These nodes repeat the text and fonts used by pagedDocument so that their measured
        // heights match the real header and footer. A change to either builder has to be made here
        // as well.
        LayoutNodePtr header = layout::text(QStringLiteral("Header of page 1"), FontSpec::boldFace(12));
        LayoutNodePtr footer = layout::text(QStringLiteral("Page 1 of 2"), FontSpec::regular(8));
        // Exactly as high as a page without footer can hold.
        const double room = frame.contentHeight() - header->heightFor(context, frame.contentWidth());
        // The footer must take noticeable room. Otherwise a layout that wrongly reserves its space
        // on the last page would still fit the block and pass.
        QVERIFY(footer->heightFor(context, frame.contentWidth()) > 1);
        document.addBlock(layout::box(nullptr, {.height = room}));
        // The box fills everything below the header, so a single page is possible only when the
        // missing footer reserves no height.
        QCOMPARE(document.paginate(context, 1).size(), 1);
    }

    void columnWidthsFollowContentAndFillTheWidth()
    {
        QPdfWriter device(QStringLiteral("/dev/null"));
        const LayoutContext context(&device);
        TableStyle style;
        style.headerFont = FontSpec::boldFace(8);
        style.cellFont = FontSpec::regular(8);
        // The cell texts are chosen so that B is clearly the longest, C lies between and A is the
        // shortest, which fixes the expected order of the widths.
        LayoutTable table({{QStringLiteral("A")}, {QStringLiteral("B")}, {QStringLiteral("C")}},
                          {{QStringLiteral("x"), QStringLiteral("a much longer cell text"), QStringLiteral("medium text")}},
                          style);
        for (double width : {300.0, 571.46}) {
            const std::vector<double> widths = table.columnWidths(context, width);
            QCOMPARE(widths.size(), size_t(3));
            // The widths are floating-point shares of the total, so their sum is compared with a
            // small tolerance instead of exactly.
            QVERIFY(qAbs(std::accumulate(widths.begin(), widths.end(), 0.0) - width) < 0.001);
            QVERIFY(widths[1] > widths[2]);
            QVERIFY(widths[2] > widths[0]);
        }
        // Narrower than its content the table wraps its cells instead of overflowing.
        const double narrow = table.naturalWidth(context) / 2;
        QVERIFY(table.rowHeight(context, narrow, 0) > table.rowHeight(context, table.naturalWidth(context), 0));
    }

    // A maxLines of 0 means no limit, and an expected count of -1 marks the row where the text has
    // to come through whole.
    void textKeepsAtMostItsLines_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("expectedLines");
        QTest::newRow("unlimited") << 0 << true << -1;
        QTest::newRow("two lines") << 2 << true << 2;
        QTest::newRow("one line cut") << 1 << false << 1;
    }

    void textKeepsAtMostItsLines()
    {
        QFETCH(int, maxLines);
        QFETCH(bool, wrap);
        QFETCH(int, expectedLines);
        QPdfWriter device(QStringLiteral("/dev/null"));
        const LayoutContext context(&device);
        const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu");
        const FontSpec font = FontSpec::regular(10);
        // A single letter at a width of 500 stays on one line, so its height serves as the unit
        // for turning a node's height into a line count.
        const double lineHeight = layout::text(QStringLiteral("x"), font)->heightFor(context, 500);
        auto node = layout::text(words, font, {.maxLines = maxLines, .wrap = wrap});
        // The text is 4.5 times as wide as this column and cannot fit on four lines, so unlimited
        // wrapping gives at least five. Word breaks may add more, hence the lower bound rather
        // than an exact number.
        const double width = node->naturalWidth(context) / 4.5;
        const double lines = node->heightFor(context, width) / lineHeight;
        if (expectedLines < 0)
            QVERIFY2(lines >= 5, qPrintable(QString::number(lines)));
        else
            QCOMPARE(qRound(lines), expectedLines);

        // What is dropped is not in the file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("text.pdf"));
        LayoutDocument document(a4Frame());
        // The fixed cell draws the text at the same width it was measured with. Added directly,
        // the block would have the whole content width and would be cut elsewhere or not at all.
        document.addBlock(layout::row({layout::fixed(width, node)}));
        {
            auto writer = a4Writer(path);
            document.render(*writer);
        }
        const QString text = pdf_reading::text(path);
        QVERIFY(text.contains(QStringLiteral("alpha")));
        // The word "lambda" stands next to last, beyond what one or two of these lines can hold,
        // so it survives only in the unlimited case. The first word has to remain in all three.
        QCOMPARE(text.contains(QStringLiteral("lambda")), expectedLines < 0);
    }

    void rowSharesWidthByParts()
    {
        QPdfWriter device(QStringLiteral("/dev/null"));
        const LayoutContext context(&device);
        // Tall children make the heights tell which width each got.
        const FontSpec font = FontSpec::regular(10);
        const QString words = QString(QStringLiteral("word ")).repeated(60);
        auto a = layout::text(words, font);
        auto b = layout::text(words, font);
        // The fixed cell takes 100 of the 500 first. The remaining 400 is split into 3 + 1 parts
        // of 100 each, giving 300 to a and 100 to b.
        auto row = layout::row({layout::fixed(100, layout::empty()), layout::flex(3, a), layout::flex(1, b)});
        const double height = row->heightFor(context, 500);
        QCOMPARE(height, std::max(a->heightFor(context, 300), b->heightFor(context, 100)));
        // Confirms that b is the taller child, so the row height compared above is really that of
        // b at a width of 100.
        QVERIFY(b->heightFor(context, 100) > a->heightFor(context, 300));
    }

    // Where texts land, read back from the page: row ends, centred text and
    // a box's padding and border.
    void placementOnThePage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("placement.pdf"));
        const PageFrame frame = a4Frame(50);
        const double left = 50;
        // The page is 595 points wide, so the right content edge lies at 545.
        const double right = kA4.sizePoints().width() - 50;
        LayoutDocument document(frame);
        document.addBlock(layout::row({layout::natural(layout::text(QStringLiteral("Westend"), FontSpec::regular(10))),
                                       layout::natural(layout::text(QStringLiteral("Eastend"), FontSpec::regular(10)))},
                                      {.main = layout::MainAlign::SpaceBetween}));
        document.addBlock(layout::text(QStringLiteral("Middle"), FontSpec::boldFace(10), {.align = Qt::AlignHCenter}));
        document.addBlock(layout::box(layout::text(QStringLiteral("Padded"), FontSpec::regular(10)),
                                      {.padding = layout::Edges::all(20), .border = layout::Edges::all(1)}));
        {
            auto writer = a4Writer(path);
            document.render(*writer);
        }
        QMap<QString, QRectF> at;
        const QString html = pdf_reading::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
        const QList<QRectF> boxes = pdf_reading::wordBoxes(path);
        static const QRegularExpression word(QStringLiteral("<word [^>]*>([^<]+)</word>"));
        auto matches = word.globalMatch(html);
        // Pairs the nth word of the raw output with the nth box, which relies on both readings
        // listing the words in the same order. The map is keyed by text, so the four words must
        // stay distinct.
        for (int i = 0; matches.hasNext() && i < boxes.size(); ++i)
            at.insert(matches.next().captured(1), boxes[i]);
        QCOMPARE(at.size(), 4);
        const double tolerance = 1.5; // side bearings of the glyphs
        QVERIFY(qAbs(at[QStringLiteral("Westend")].left() - left) < tolerance);
        QVERIFY(qAbs(at[QStringLiteral("Eastend")].right() - right) < tolerance);
        QVERIFY(qAbs(at[QStringLiteral("Middle")].center().x() - (left + right) / 2) < tolerance);
        // One point of border and 20 of padding put the text 21 points inside the content edge, at
        // x = 71.
        QVERIFY(qAbs(at[QStringLiteral("Padded")].left() - (left + 21)) < tolerance);
        // The y coordinate grows downwards. The box's top padding alone must separate the two
        // texts by more than 20 points.
        QVERIFY(at[QStringLiteral("Padded")].top() > at[QStringLiteral("Middle")].bottom() + 20);
    }

    void printerPageLayoutSetsTheFrame()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("landscape.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // QPageLayout takes its margins in points unless told otherwise. The orientation swaps the
        // sides, so the frame's width is compared with the portrait height.
        printer.setPageLayout(QPageLayout(kA4, QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)));
        const PageFrame frame = PageFrame::of(printer);
        QVERIFY(frame.pageSize.width() > frame.pageSize.height());
        QVERIFY(qAbs(frame.pageSize.width() - kA4.sizePoints().height()) < 1);
        LayoutDocument document(frame);
        document.addBlock(layout::text(QStringLiteral("Landscape ₹ 10"), FontSpec::regular(12)));
        // The printer is still alive when the file is read below, so the checks rely on render
        // having finished the document by the time it returns.
        QCOMPARE(document.render(printer), 1);
        const auto info = pdf_reading::info(path);
        // The value has the form "842 x 595", so splitting at spaces puts the width at index 0 and
        // the height at index 2.
        const QStringList size = info.value(QStringLiteral("Page size")).split(QLatin1Char(' '));
        QVERIFY2(size.size() >= 3 && qAbs(size[0].toDouble() - 841.89) < 1 && qAbs(size[2].toDouble() - 595.28) < 1,
                 qPrintable(info.value(QStringLiteral("Page size"))));
        QVERIFY(pdf_reading::text(path).contains(QStringLiteral("Landscape ₹ 10")));
    }

    void fontsAreEmbedded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fonts.pdf"));
        LayoutDocument document(a4Frame());
        document.addBlock(layout::text(QStringLiteral("Regular ₹ 1"), FontSpec::regular(10)));
        document.addBlock(layout::text(QStringLiteral("Bold ₹ 2"), FontSpec::boldFace(10)));
        {
            auto writer = a4Writer(path);
            document.render(*writer);
        }
        // The rupee sign comes from the built-in faces, no fallback font is added.
        QCOMPARE(pdf_reading::fontNames(path),
                 (QStringList{QStringLiteral("NotoSansBill-Bold"), QStringLiteral("NotoSansBill-Regular")}));
        const QString text = pdf_reading::text(path);
        QVERIFY(text.contains(QStringLiteral("Regular ₹ 1")));
        QVERIFY(text.contains(QStringLiteral("Bold ₹ 2")));
    }

    void qrCodeIsReadBack_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::newRow("upi link") << QStringLiteral("upi://pay?pa=store@bank&pn=City%20Care&am=124.0&tn=INV/24/007");
        // These characters lie outside Latin-1, so the payload survives only if encoding and
        // reading back agree on a Unicode encoding.
        QTest::newRow("unicode") << QStringLiteral("मेडिकल ₹ 99.5");
    }

    void qrCodeIsReadBack()
    {
        QFETCH(QString, payload);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qr.pdf"));
        LayoutDocument document(a4Frame());
        document.addBlock(layout::row({layout::fixed(48, layout::qrCode(payload))}));
        {
            auto writer = a4Writer(path);
            document.render(*writer);
        }
        QCOMPARE(pdf_reading::qrCodes(path), QStringList{payload});
        // Squares, not a picture.
        QVERIFY(pdf_reading::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).count(QLatin1Char('\n')) <= 2);
    }

    void qrCodeOfTooMuchTextIsNull()
    {
        // Lower-case letters need the byte mode of QR codes, which holds at most 2953 bytes. 8000
        // of them fit no size, and the result is a null code rather than a cut text.
        QVERIFY(QrCode::encode(QString(8000, QLatin1Char('x'))).isNull());
        const QrCode code = QrCode::encode(QStringLiteral("abc"));
        // Three characters fit the smallest symbol, which is 21 modules wide.
        QCOMPARE(code.size(), 21);
        // Finder pattern corners are dark, the module next to the finder is light.
        QVERIFY(code.isDark(0, 0) && code.isDark(6, 6) && !code.isDark(7, 0));
    }
};

// Provides main with the application object that Qt needs for fonts. The moc output is included
// afterwards because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPdfLayout)
#include "test_pdf_layout.moc"
