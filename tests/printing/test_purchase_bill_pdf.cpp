// The A5 purchase bill read back as a reader reads it: pdftotext, pdfinfo
// and pdffonts of poppler-utils.
#include "core/logging/logger.h"
#include "core/session/store_settings.h"
#include "core/utils/app_paths.h"
#include "pdf_reading.h"
#include "printing/models/purchase_bill_model.h"
#include "printing/pdf/bill_pdf_generator.h"
#include "support/log_lines.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using pdf_reading::pageCount;
using pdf_reading::run;

// The text of the file or of one page (from 1) in reading order, line by
// line as laid out, blanks squeezed to one.
QString pdfText(const QString &pdf, int page = 0)
{
    // Page 0 stands for the whole file. simplified() also turns line ends into single blanks, so
    // an expected text may run across two laid-out lines.
    return pdf_reading::text(pdf, page, true).simplified();
}

// Looks up one line of pdfinfo's output by its label, such as "Page size".
QString pdfInfo(const QString &pdf, const QString &key)
{
    return pdf_reading::info(pdf).value(key);
}

// A page number of the footer, "n/N", as a word of its own.
bool hasPageNumber(const QString &text, int page, int pages)
{
    // The blanks or text ends around the number matter: the expiry "12/27" contains "2/2", which
    // would otherwise pass for page 2 of 2 on a page that is not.
    const QRegularExpression word(QStringLiteral("(^|\\s)%1/%2(\\s|$)").arg(page).arg(pages));
    return text.contains(word);
}

// One word as pdftotext splits them, at blanks. The box is in points with the origin at the top
// left of the page, so a larger bottom() lies further down.
struct Word {
    QRectF box;
    QString text;
};

// The words of each page with their boxes (pdftotext -bbox), and the page sizes.
QList<QList<Word>> pageWords(const QString &pdf, QList<QSizeF> *sizes = nullptr)
{
    // Both patterns are static so that they are compiled once, not on each call.
    static const QRegularExpression page(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
    // The word's text is taken as it stands in the markup, without decoding entities: an "&" on
    // the page would come back as "&amp;".
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<QList<Word>> pages;
    // The "-" sends the output to stdout. It is read line by line: a page line opens a new list
    // and the word lines after it go into that list.
    for (const QString &line : run("pdftotext", {"-bbox", pdf, "-"}).split('\n')) {
        if (const QRegularExpressionMatch m = page.match(line); m.hasMatch()) {
            pages.append(QList<Word>());
            // Appended without clearing, so the caller must pass an empty list for sizes[p] to
            // belong to pages[p].
            if (sizes)
                sizes->append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
        } else if (const QRegularExpressionMatch w = word.match(line); w.hasMatch() && !pages.isEmpty()) {
            const QPointF topLeft(w.captured(1).toDouble(), w.captured(2).toDouble());
            const QPointF bottomRight(w.captured(3).toDouble(), w.captured(4).toDouble());
            pages.last().append({QRectF(topLeft, bottomRight), w.captured(5)});
        }
    }
    return pages;
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in and reports
// that line: this way the test itself ends. The do/while makes it one statement, usable in an
// if/else without braces. A braced list with commas must be wrapped in parentheses by the caller.
// list.value() gives an empty string for a negative index, so the message can be built even when
// nothing is missing.
#define QVERIFY_IN_ORDER(text, needles)                                                                                \
    do {                                                                                                               \
        const QStringList list = needles;                                                                              \
        const int missing = pdf_reading::firstOutOfOrder(text, list);                                                  \
        QVERIFY2(missing < 0, qPrintable("\"" + list.value(missing) + "\" missing or out of order in: " + text));     \
    } while (false)

// One table row whose name, batch, quantity and amount follow from i, so that rows can be told
// apart: 7 gives "Item 07", "B7", quantity "7" and amount "107.5". The percentages are given bare;
// the "%" expected in print is added by the generator.
BillPurchaseGridData gridRow(int i)
{
    BillPurchaseGridData row;
    // Padded to two digits, so that no name is the start of another: "Item 1" would also be
    // counted in "Item 10". This holds up to 99 rows.
    row.skuName = QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0'));
    row.hsn = QStringLiteral("3004");
    row.pack = QStringLiteral("10s");
    row.batchNo = QStringLiteral("B%1").arg(i);
    row.expiry = QStringLiteral("12/27");
    row.mrp = QStringLiteral("45.5");
    row.purchasedQuantity = QString::number(i);
    row.freeQuantity = QStringLiteral("1");
    row.purchasedPrice = QStringLiteral("30");
    row.purchaseDiscountPercent = QStringLiteral("5");
    row.purchaseDiscountPercent2 = QStringLiteral("2");
    row.gst = QStringLiteral("12");
    row.amountWithGst = QStringLiteral("%1.5").arg(100 + i);
    return row;
}

// Overwrites the supplier, the totals and the rows. The totals are fixed texts that don't depend
// on the rows, so tests can compare them literally for any length. With 0 rows the table is empty
// but the rest is filled.
void fillBill(PurchaseBillModel &bill, int rows)
{
    bill.party.supplierName = QStringLiteral("Acme Pharma Distributors");
    bill.party.supplierAddress = QStringLiteral("12, MG Road, Pune, 411001");
    bill.party.supplierContactNo = QStringLiteral("9822001122");
    bill.party.supplierEmail = QStringLiteral("acme@mail.in");
    bill.party.supplierGst = QStringLiteral("27ACME1234F1Z5");
    bill.party.invoiceNo = QStringLiteral("PI-778");
    bill.party.invoiceDate = QStringLiteral("07-Mar-25");
    bill.payment.totalGoodsValue = QStringLiteral("1000.00");
    bill.payment.totalDiscount = QStringLiteral("50.00");
    // Expected in print beside "Taxable Amount:"; it equals the goods value less the discount,
    // 1000.00 - 50.00.
    bill.payment.totalTax = QStringLiteral("950.00");
    bill.payment.additionalCost = QStringLiteral("25.00");
    bill.payment.totalAmount = QStringLiteral("1089.00");
    bill.payment.amountInWords = QStringLiteral("One Thousand Eighty Nine Rupees");
    bill.rows.clear();
    for (int i = 1; i <= rows; ++i)
        bill.rows.append(gridRow(i));
}

// The file name expected under the fixed clock that init() sets, 7 March 2025 14:05:09; the two
// must change together. An empty stem leaves two underscores in a row: "bill__2025-03-07
// 14-05-09.pdf".
QString fixedTimeName(const QString &stem)
{
    return QStringLiteral("bill_") + stem + QStringLiteral("_2025-03-07 14-05-09.pdf");
}

} // namespace

// Each test fills m_bill, has BillPdfGenerator write a real PDF into a temporary documents folder,
// and checks what the poppler tools read back from it. Qt Test runs init() before and cleanup()
// after each test function, and again for each data row, so no test relies on what another one
// left. Settings, clock, environment and folder override are shared by the whole process and are
// therefore set anew each time.
class TestPurchaseBillPdf : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_documents;
    PurchaseBillModel m_bill; // the bill as a purchase screen fills it

    // Prints m_bill as it stands at the moment of the call, so a test must make its changes first.
    // A failed print comes back as an empty path.
    QString generate()
    {
        // waitFor runs an event loop until the coroutine has finished, which lets an ordinary test
        // slot call it.
        const std::optional<QString> file = QCoro::waitFor(BillPdfGenerator::generatePdf(m_bill));
        return file.value_or(QString());
    }

private Q_SLOTS:
    void init()
    {
        // A fresh folder for each run lets fileNames() demand that exactly one file lies in it.
        m_documents = std::make_unique<QTemporaryDir>();
        AppPaths::setDocumentsDirOverride(m_documents->path());
        // Lines kept from an earlier test would upset the checks that look for or count log lines,
        // such as the single "saving pdf..." in failedWriteGivesNoFile().
        Logger::resetForTesting();
        qunsetenv("BRIVANA_MAKER_WEB_URL");
        // A fixed time makes the file name predictable; fixedTimeName() spells out the same
        // moment.
        BillPdfGenerator::setClockForTesting([] { return QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9)); });
        // These are static members, so values from the previous test are still there. The reset
        // comes first, then the values the tests look for.
        StoreSettings::resetToDefaults();
        StoreSettings::storeName = QStringLiteral("Sunrise Medicals");
        StoreSettings::address = QStringLiteral("4 Lake View, Bengaluru");
        StoreSettings::storeContact = QStringLiteral("8041112222");
        StoreSettings::storeEmail = QStringLiteral("sunrise@shop.in");
        StoreSettings::GST = QStringLiteral("29SUNR5678K1Z2");
        StoreSettings::FSSAI = QStringLiteral("11223344556677");
        // Two licence numbers in one text. The whole text is expected under both the Form-20B and
        // the Form-21B label.
        StoreSettings::DL = QStringLiteral("KA-B20-1, KA-B21-2");
        // The test object lives through the whole run, so the bill is emptied here.
        // unfilledBillPrintsDashes() relies on this and prints it without filling it.
        m_bill.party = BillPurchasePartyData();
        m_bill.payment = BillPurchasePaymentData();
        m_bill.rows.clear();
    }
    // Runs after a failed test too, so the process-wide overrides don't leak into the next one.
    void cleanup()
    {
        BillPdfGenerator::setClockForTesting(nullptr);
        // The override is withdrawn before the folder it points to is deleted.
        AppPaths::setDocumentsDirOverride(QString());
        // Deletes the temporary folder with the PDFs in it.
        m_documents.reset();
        qunsetenv("BRIVANA_MAKER_WEB_URL");
    }

    // A5 lying on its long side is 210 x 148 mm; at 72 points to 25.4 mm that is 595.28 x 419.53
    // points.
    void pageIsA5Landscape()
    {
        fillBill(m_bill, 2);
        const QString pdf = generate();
        QVERIFY(QFileInfo::exists(pdf));
        const QString size = pdfInfo(pdf, "Page size");
        // Anchored at the start only, since pdfinfo puts the paper's name after the size, as in
        // "595.28 x 419.53 pts (A5)".
        static const QRegularExpression pts(QStringLiteral("^([0-9.]+) x ([0-9.]+) pts"));
        const QRegularExpressionMatch m = pts.match(size);
        QVERIFY2(m.hasMatch(), qPrintable(size));
        // One point of tolerance allows for a page size rounded to whole points.
        QVERIFY2(qAbs(m.captured(1).toDouble() - 595.28) < 1.0, qPrintable(size));
        QVERIFY2(qAbs(m.captured(2).toDouble() - 419.53) < 1.0, qPrintable(size));
        QVERIFY2(size.contains("(A5)"), qPrintable(size));
        QCOMPARE(pageCount(pdf), 1);
    }

    void sectionsInOrder()
    {
        fillBill(m_bill, 2);
        const QString pdf = generate();
        const QString text = pdfText(pdf);
        // Labels such as "Mobile" and "GSTIN" stand once for the store and once for the supplier.
        // The order, with the differing values in between, tells the two blocks apart.
        QVERIFY_IN_ORDER(text, (QStringList{
                                   "Sunrise Medicals", "4 Lake View, Bengaluru",
                                   "Mobile", ":", "8041112222", "Email", ":", "sunrise@shop.in",
                                   "GSTIN", "29SUNR5678K1Z2", "FSSAI NO", "11223344556677",
                                   "DL NO(Form-20B)", "KA-B20-1, KA-B21-2", "DL NO(Form-21B)", "KA-B20-1, KA-B21-2",
                                   "Invoice No.:", "PI-778", "PURCHASE INVOICE", "Invoice Date:", "07-Mar-25",
                                   "Bill From", "Acme Pharma Distributors", "12, MG Road, Pune, 411001",
                                   "Mobile", "9822001122", "Email", "acme@mail.in", "GSTIN", "27ACME1234F1Z5",
                               }));
        // "1|1" is quantity 1 and one free item from gridRow(1), "2|1" the same for row 2. The
        // leading "1" and "2" are the serial numbers.
        QVERIFY_IN_ORDER(text, (QStringList{"S.No.", "Items", "HSN", "Pack", "Batch", "Expiry", "MRP", "Qty|Free",
                                            "Rate", "Disc1%", "Disc2%", "Tax%", "Amount",
                                            "1", "Item 01", "3004", "10s", "B1", "12/27", "45.5", "1|1", "30", "5%",
                                            "2%", "12%", "101.5",
                                            "2", "Item 02", "B2", "2|1", "102.5"}));
        // The amount in words stands above its caption, so "Total Amount (in words)" comes last.
        QVERIFY_IN_ORDER(text, (QStringList{"Value of Goods:", "1000.00", "Discount:", "50.00", "Taxable Amount:",
                                            "950.00", "Additional Cost:", "25.00", "TOTAL AMOUNT:", "1089.00",
                                            "One Thousand Eighty Nine Rupees", "Total Amount (in words)"}));
        // The supplier comes after the store, the table after the supplier, the totals last.
        QVERIFY_IN_ORDER(text, (QStringList{"Sunrise Medicals", "Acme Pharma Distributors", "Qty|Free", "Item 02",
                                            "TOTAL AMOUNT:"}));
        QVERIFY2(hasPageNumber(text, 1, 1), qPrintable(text));
        QVERIFY2(text.contains("Powered By Brivana(www.brivana.in)"), qPrintable(text));
    }

    void unfilledBillPrintsDashes()
    {
        // Clearing the fields as well makes the test independent of what the defaults hold.
        StoreSettings::resetToDefaults();
        StoreSettings::storeName.clear();
        StoreSettings::address.clear();
        StoreSettings::storeContact.clear();
        StoreSettings::storeEmail.clear();
        StoreSettings::GST.clear();
        StoreSettings::FSSAI.clear();
        StoreSettings::DL.clear();
        const QString pdf = generate();
        QVERIFY(QFileInfo::exists(pdf));
        // Without a supplier the name part is empty, but the file is still written.
        QCOMPARE(QFileInfo(pdf).fileName(), fixedTimeName(QString()));
        QCOMPARE(pageCount(pdf), 1);
        const QString text = pdfText(pdf);
        // "- -" is two dashes, one for the name and one for the address, first for the store and
        // then, after "Bill From", for the supplier.
        QVERIFY_IN_ORDER(text, (QStringList{"- -", "Mobile", ":", "-", "Email", ":", "-", "GSTIN", ":", "-",
                                            "FSSAI NO", ":", "-", "DL NO(Form-20B)", ":", "-", "DL NO(Form-21B)", ":",
                                            "-", "Invoice No.:", "-", "PURCHASE INVOICE", "Invoice Date:", "-",
                                            "Bill From", "- -", "Mobile", ":", "-", "Email", ":", "-", "GSTIN", ":",
                                            "-", "S.No."}));
        // An empty table under its headers, then every total as "-".
        QVERIFY_IN_ORDER(text, (QStringList{"S.No. Items HSN Pack Batch Expiry MRP Qty|Free Rate Disc1% Disc2% Tax% "
                                            "Amount",
                                            "Value of Goods: -", "Discount: -", "Taxable Amount: -",
                                            "Additional Cost: -", "TOTAL AMOUNT: -", "-", "Total Amount (in words)"}));
        // A row without any data would show its quantities as "0|0", as gridTexts() checks, so
        // this text would give away a blank row.
        QVERIFY2(!text.contains("0|0"), qPrintable(text)); // no row printed
    }

    void additionalCostRow_data()
    {
        QTest::addColumn<QString>("additionalCost");
        QTest::addColumn<QString>("printed");
        // An empty "printed" means that the line must be missing altogether.
        QTest::newRow("zero is left out") << "0.00" << "";
        QTest::newRow("empty shows a dash") << "" << "Additional Cost: -";
        QTest::newRow("amount") << "12.50" << "Additional Cost: 12.50";
        // What counts is the text "0.00", not the value: a zero written as "0" is printed like any
        // other amount.
        QTest::newRow("zero written otherwise") << "0" << "Additional Cost: 0";
    }
    void additionalCostRow()
    {
        QFETCH(QString, additionalCost);
        QFETCH(QString, printed);
        fillBill(m_bill, 1);
        m_bill.payment.additionalCost = additionalCost;
        const QString text = pdfText(generate());
        // The line above must be there in all cases, so that a missing "Additional Cost:" can't
        // come from totals that were not printed at all.
        QVERIFY2(text.contains("Taxable Amount: 950.00"), qPrintable(text));
        if (printed.isEmpty())
            QVERIFY2(!text.contains("Additional Cost:"), qPrintable(text));
        else
            QVERIFY_IN_ORDER(text, (QStringList{"Taxable Amount: 950.00", printed, "TOTAL AMOUNT: 1089.00"}));
    }

    void emptyQuantitiesPrintZero()
    {
        fillBill(m_bill, 1);
        // A reference into the list, valid as long as no rows are added or removed; the changes
        // below go straight into the bill.
        BillPurchaseGridData &row = m_bill.rows.first();
        row.purchasedQuantity = QStringLiteral("10");
        row.freeQuantity.clear();
        row.batchNo.clear();
        const QString text = pdfText(generate());
        // Unlike other empty cells, a missing quantity is printed as 0, so the pair keeps its
        // form.
        QVERIFY2(text.contains("10|0"), qPrintable(text));
        // An empty table cell stays empty: the pack is followed by the expiry.
        QVERIFY2(text.contains("10s 12/27"), qPrintable(text));
    }

    void longListContinuesOnSecondPage()
    {
        // Fifteen rows are too many for one page together with the header section and the totals,
        // and few enough for two.
        fillBill(m_bill, 15);
        const QString pdf = generate();
        QCOMPARE(pageCount(pdf), 2);
        const QString first = pdfText(pdf, 1);
        const QString second = pdfText(pdf, 2);
        QVERIFY2(hasPageNumber(first, 1, 2), qPrintable(first));
        // Every row has the expiry "12/27", so this check holds only because hasPageNumber() looks
        // for a whole word.
        QVERIFY2(!hasPageNumber(first, 2, 2), qPrintable(first));
        QVERIFY2(hasPageNumber(second, 2, 2), qPrintable(second));
        QVERIFY2(!hasPageNumber(second, 1, 2), qPrintable(second));
        QVERIFY2(first.contains("Powered By Brivana"), qPrintable(first));
        QVERIFY2(second.contains("Powered By Brivana"), qPrintable(second));
        // The header section once, the table header on both pages, the totals at the end.
        QVERIFY(first.contains("Sunrise Medicals"));
        QVERIFY(!second.contains("Sunrise Medicals"));
        QVERIFY(first.contains("Qty|Free"));
        QVERIFY(second.contains("Qty|Free"));
        QVERIFY(first.contains("Item 01"));
        QVERIFY(!first.contains("TOTAL AMOUNT:"));
        QVERIFY_IN_ORDER(second, (QStringList{"Qty|Free", "Item 15", "TOTAL AMOUNT:", "Total Amount (in words)"}));
        // Every row once, in order, over the two pages.
        QStringList items;
        for (int i = 1; i <= 15; ++i)
            items << QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0'));
        // The blank keeps the last word of page one from running into the first word of page two.
        const QString both = first + ' ' + second;
        QVERIFY_IN_ORDER(both, items);
        for (const QString &item : std::as_const(items))
            QCOMPARE(both.count(item), 1);
    }

    // However many rows: each once and in order, every page numbered and
    // credited, no table header without rows under it, the totals whole at the end.
    void pagesOfAnyLength_data()
    {
        QTest::addColumn<int>("rows");
        // Short and long bills, some just one row apart, to meet different page breaks. All stay
        // below 100 because the item names have two digits.
        for (int rows : {1, 2, 3, 8, 9, 12, 26, 27, 40, 75})
            QTest::addRow("%d rows", rows) << rows;
    }
    void pagesOfAnyLength()
    {
        QFETCH(int, rows);
        fillBill(m_bill, rows);
        const QString pdf = generate();
        const int pages = pageCount(pdf);
        QVERIFY(pages >= 1);
        QString all;
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdfText(pdf, page);
            QVERIFY2(hasPageNumber(text, page, pages), qPrintable(text));
            QVERIFY2(text.contains("Powered By Brivana(www.brivana.in)"), qPrintable(text));
            // A page may lack the table, for instance when only totals are left for it. If it has
            // the table header it must have a row too. The blank in "Item " matters: the header's
            // own "Items" would otherwise satisfy the check.
            if (text.contains("Qty|Free"))
                QVERIFY2(text.contains("Item "), qPrintable(text));
            // Comparing with page == 1 checks both sides at once: the store's name is on the first
            // page and missing from the others. The next check does the same for the total and the
            // last page.
            QCOMPARE(text.contains("Sunrise Medicals"), page == 1);
            QCOMPARE(text.contains("TOTAL AMOUNT:"), page == pages);
            all += text + ' ';
        }
        QStringList items;
        for (int i = 1; i <= rows; ++i)
            items << QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0'));
        items << "Value of Goods:" << "TOTAL AMOUNT:" << "Total Amount (in words)";
        QVERIFY_IN_ORDER(all, items);
        // The order check finds a row that is missing or misplaced; the count finds one printed
        // twice, for example on both sides of a page break.
        for (int i = 1; i <= rows; ++i)
            QCOMPARE(all.count(QStringLiteral("Item %1 ").arg(i, 2, 10, QLatin1Char('0'))), 1);
    }

    // Nothing runs off the page or into the footer, the last page's included.
    void footerKeepsItsRoom_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("additionalCost");
        QTest::addColumn<QString>("amountInWords");
        // Lengths and totals of many heights, so that some last page ends
        // just above where the footer stands.
        const QString twoLines = QStringLiteral("Nine Lakh Ninety Nine Thousand Nine Hundred Ninety Nine Rupees "
                                                "and Ninety Nine Paise Only");
        // 25 lengths in four variants, 100 bills. "0.00" drops the additional cost line and "5.00"
        // brings it in, and the long words are meant to need a second line, so the end of the
        // totals shifts in small steps.
        for (int rows = 0; rows <= 24; ++rows) {
            QTest::addRow("%d rows", rows) << rows << "0.00" << "Ten Rupees";
            QTest::addRow("%d rows, additional cost", rows) << rows << "5.00" << "Ten Rupees";
            QTest::addRow("%d rows, long words", rows) << rows << "0.00" << twoLines;
            QTest::addRow("%d rows, both", rows) << rows << "5.00" << twoLines;
        }
    }
    void footerKeepsItsRoom()
    {
        QFETCH(int, rows);
        QFETCH(QString, additionalCost);
        QFETCH(QString, amountInWords);
        fillBill(m_bill, rows);
        m_bill.payment.additionalCost = additionalCost;
        m_bill.payment.amountInWords = amountInWords;
        // A long address makes the header section taller and shifts the rows below it.
        m_bill.party.supplierAddress =
            QStringLiteral("Unit 4, Industrial Estate, Phase II, Near Railway Crossing, Hadapsar, Pune, Maharashtra, "
                           "411028, India");
        QList<QSizeF> sizes;
        const QList<QList<Word>> pages = pageWords(generate(), &sizes);
        QVERIFY(!pages.isEmpty());
        for (int p = 0; p < pages.size(); ++p) {
            const QRectF page(QPointF(0, 0), sizes[p]);
            const QString pageNumber = QStringLiteral("%1/%2").arg(p + 1).arg(pages.size());
            // Split at blanks as pdftotext does it; the address in brackets hangs on to "Brivana"
            // and is one word with it.
            const QStringList footerWords{pageNumber, "Powered", "By", "Brivana(www.brivana.in)"};
            // Starts at the bottom edge and moves up to the highest footer word. A first pass over
            // the words finds it, because the second pass needs the final value for its
            // comparison.
            double footerTop = page.height();
            int found = 0;
            for (const Word &w : pages[p]) {
                if (footerWords.contains(w.text)) {
                    footerTop = std::min(footerTop, w.box.top());
                    ++found;
                }
            }
            // Four hits mean that no footer word is missing or doubled, and that no word of the
            // bill was taken for one of them, which would put footerTop too high.
            QCOMPARE(found, footerWords.size());
            // The footer must lie in the lowest tenth of the page, below about 377.6 of 419.53
            // points.
            QVERIFY2(footerTop > page.height() * 0.9, qPrintable(QString::number(footerTop)));
            for (const Word &w : pages[p]) {
                QVERIFY2(page.contains(w.box), qPrintable(w.text));
                // Footer words are left out, since they lie below footerTop by definition. Half a
                // point allows for rounding in the boxes.
                if (!footerWords.contains(w.text))
                    QVERIFY2(w.box.bottom() <= footerTop + 0.5, qPrintable(w.text + " reaches into the footer"));
            }
        }
    }

    // The totals and the words stand at the right edge of their section; the
    // title bar spreads its three parts over the width.
    void placesOfTheParts()
    {
        fillBill(m_bill, 1);
        const QList<QList<Word>> pages = pageWords(generate());
        QCOMPARE(pages.size(), 1);
        // Gives the box of the first word with exactly this text, or a null rectangle if there is
        // none, so the words looked for should occur once on the page.
        const auto find = [&](const QString &text) {
            for (const Word &w : pages.first())
                if (w.text == text)
                    return w.box;
            return QRectF();
        };
        // The section's inner right edge: page less margin, frame and padding.
        const double right = BillPdfGenerator::kPageWidth - BillPdfGenerator::kMargin - 1 - 0.01 * 595.28;
        // Last words of their lines: the goods value, the total, the amount in words and its
        // caption. Their right edges show how the whole line is aligned.
        for (const QString &text : QStringList{"1000.00", "1089.00", "Rupees", "words)"}) {
            const QRectF box = find(text);
            QVERIFY2(!box.isNull(), qPrintable(text));
            QVERIFY2(qAbs(box.right() - right) < 1.5, qPrintable(text + " ends at " + QString::number(box.right())));
        }
        // The labels end where their boxes end, one column for all of them.
        const double labelsEnd = find("AMOUNT:").right();
        for (const QString &label : QStringList{"Goods:", "Discount:", "Cost:"})
            QVERIFY2(qAbs(find(label).right() - labelsEnd) < 1, qPrintable(label));
        QVERIFY(find("AMOUNT:").right() < find("1089.00").left());

        const QRectF invoiceNo = find("PI-778");
        const QRectF title = find("PURCHASE");
        const QRectF date = find("07-Mar-25");
        QVERIFY(invoiceNo.left() < 0.25 * 595.28);
        // Only the first word of "PURCHASE INVOICE" is measured, and its centre lies left of the
        // title's centre; hence the wide tolerance of a tenth of the page, about 59.5 points.
        QVERIFY(qAbs(title.center().x() - 595.28 / 2) < 0.1 * 595.28);
        QVERIFY(date.left() > 0.75 * 595.28);
        // Nearly equal heights show that the three parts share one line.
        QVERIFY(qAbs(invoiceNo.center().y() - title.center().y()) < 3);
        QVERIFY(qAbs(date.center().y() - title.center().y()) < 3);
    }

    void longItemNameIsPrintedWhole()
    {
        fillBill(m_bill, 1);
        const QString name = QStringLiteral("Amoxycillin and Potassium Clavulanate Dry Syrup Strawberry Flavour");
        m_bill.rows.first().skuName = name;
        const QString text = pdfText(generate());
        // Looked for word by word, because a name broken over several lines can have the texts of
        // other cells between its parts.
        QVERIFY_IN_ORDER(text, name.split(' '));
    }

    void fontsAreEmbedded()
    {
        fillBill(m_bill, 2);
        const QString pdf = generate();
        const QStringList rows = pdf_reading::fonts(pdf);
        QVERIFY(!rows.isEmpty());
        bool regular = false;
        bool bold = false;
        for (const QString &row : rows) {
            // Counted from the right because the font type can itself contain blanks, as in "CID
            // TrueType". The object ID takes two cells, so "emb" is at size - 5.
            const QStringList cells = row.split(' ', Qt::SkipEmptyParts);
            // name type... emb sub uni object ID: "emb" is the fifth column from the end.
            QVERIFY2(cells.size() >= 7, qPrintable(row));
            QCOMPARE(cells.at(cells.size() - 5), QStringLiteral("yes"));
            // contains() and not equality: an embedded subset has a tag before its name, as in
            // "ABCDEF+NotoSansBill-Regular".
            regular = regular || cells.first().contains("NotoSansBill-Regular");
            bold = bold || cells.first().contains("NotoSansBill-Bold");
        }
        QVERIFY(regular);
        QVERIFY(bold);
    }

    // The built-in fonts carry the rupee sign and accented letters: nothing
    // turns into boxes or goes missing.
    void rupeeSignPrints()
    {
        fillBill(m_bill, 1);
        // The total is printed as the text it is given, so the sign can be put in here directly.
        m_bill.payment.totalAmount = QStringLiteral("₹ 1089.00");
        m_bill.party.supplierName = QStringLiteral("Café Médica");
        const QString text = pdfText(generate());
        QVERIFY_IN_ORDER(text, (QStringList{"Café Médica", "TOTAL AMOUNT:", "₹ 1089.00"}));
    }

    void makerWebAddressIsASetting()
    {
        // Set after init() has removed the variable; cleanup() removes it again. Bills printed
        // earlier in the same run had the default address, so the setting has to be read afresh
        // and not kept from first use.
        qputenv("BRIVANA_MAKER_WEB_URL", "example.org/pharmacy");
        QCOMPARE(BillPdfGenerator::footerCredit(), QStringLiteral("Powered By Brivana(example.org/pharmacy)"));
        fillBill(m_bill, 1);
        const QString text = pdfText(generate());
        QVERIFY2(text.contains("Powered By Brivana(example.org/pharmacy)"), qPrintable(text));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "Acme Pharma" << fixedTimeName("Acme Pharma");
        QTest::newRow("slashes") << "A/B\\C Traders" << fixedTimeName("A_B_C Traders");
        // One underscore for each of the seven characters between "M" and "s".
        QTest::newRow("forbidden characters") << "M:*?\"<>|s" << fixedTimeName("M_______s");
        // Each ".." and each "/" becomes one underscore, four in all, so the name can't lead out
        // of the documents folder.
        QTest::newRow("climbing out") << "../../etc" << fixedTimeName("____etc");
        QTest::newRow("control character") << QString("Tab\tName") << fixedTimeName("Tab_Name");
        QTest::newRow("empty") << "" << fixedTimeName("");
    }
    void fileNames()
    {
        QFETCH(QString, supplier);
        QFETCH(QString, fileName);
        fillBill(m_bill, 1);
        m_bill.party.supplierName = supplier;
        const QString pdf = generate();
        // If no file came out, the buffered log lines serve as the failure message and tell the
        // reason.
        QVERIFY2(!pdf.isEmpty(), qPrintable(Logger::bufferedLines().join('\n')));
        // Directly in the documents folder, under the bill's name.
        QCOMPARE(QFileInfo(pdf).absolutePath(), QFileInfo(m_documents->path()).absoluteFilePath());
        QCOMPARE(QFileInfo(pdf).fileName(), fileName);
        // The folder holds this one file and nothing else, so no temporary file is left behind.
        QCOMPARE(QDir(m_documents->path()).entryList(QDir::Files), QStringList{fileName});
        QVERIFY(logContains("PRINT      |  saving pdf..."));
        QCOMPARE(pageCount(pdf), 1);
    }

    void longSupplierNameKeepsTheNameShort()
    {
        fillBill(m_bill, 1);
        // Common file systems allow 255 bytes for a name, so 400 letters taken over in full could
        // not be written.
        m_bill.party.supplierName = QString(400, QLatin1Char('x'));
        const QString pdf = generate();
        QVERIFY(QFileInfo::exists(pdf));
        QVERIFY(QFileInfo(pdf).fileName().size() <= 150);
        // The cut must fall on the supplier's part and not on the ending.
        QVERIFY(QFileInfo(pdf).fileName().endsWith(".pdf"));
    }

    void failedWriteGivesNoFile()
    {
        fillBill(m_bill, 1);
        // The documents folder is a file: nothing can be written below it.
        const QString blocker = m_documents->filePath("not-a-folder");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Replaces the folder set by init(); cleanup() withdraws it like the other.
        AppPaths::setDocumentsDirOverride(blocker);
        // Called directly and not through generate(), which would turn the missing value into an
        // empty path.
        const std::optional<QString> result = QCoro::waitFor(BillPdfGenerator::generatePdf(m_bill));
        QVERIFY(!result.has_value());
        QVERIFY(logContains("PRINT      |  error in generating pdf:"));
        // The line is logged before the write is tried, so it appears for a failed print too, and
        // just once.
        QCOMPARE(logCount("PRINT      |  saving pdf..."), 1);
    }

    void imagesShipWithTheApp()
    {
        const QImage qr = BillPdfGenerator::loadQrImage();
        const QImage upi = BillPdfGenerator::loadUpiImage();
        QVERIFY(!qr.isNull());
        QVERIFY(!upi.isNull());
        // A QR code is square; unequal sides would mean a wrong or distorted picture.
        QVERIFY(qr.width() > 0 && qr.height() == qr.width());
    }

    void gridTexts_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("free");
        QTest::addColumn<QString>("qtyFree");
        QTest::newRow("both") << "10" << "2" << "10|2";
        QTest::newRow("no free") << "10" << "" << "10|0";
        QTest::newRow("no quantity") << "" << "3" << "0|3";
        QTest::newRow("neither") << "" << "" << "0|0";
        QTest::newRow("texts kept") << "1.5" << "0" << "1.5|0";
    }
    void gridTexts()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, free);
        QFETCH(QString, qtyFree);
        // Row 7 stands first in the list: the serial number "1" comes from the position, while
        // "Item 07", "B7" and "107.5" come from the data.
        BillPurchaseGridData row = gridRow(7);
        row.purchasedQuantity = quantity;
        row.freeQuantity = free;
        BillPurchaseGridData empty;
        const QList<QStringList> texts = BillPdfGenerator::preparePurchaseInvoiceGridDataPdf({row, empty});
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0], (QStringList{"1", "Item 07", "3004", "10s", "B7", "12/27", "45.5", qtyFree, "30", "5%",
                                        "2%", "12%", "107.5"}));
        // A row without data keeps its serial number, prints "0|0" and still gets its percent
        // signs, while the other cells stay empty.
        QCOMPARE(texts[1], (QStringList{"2", "", "", "", "", "", "", "0|0", "", "%", "%", "%", ""}));
        // Headers and cells are matched by position, so a column added to one must be added to the
        // other as well.
        QCOMPARE(BillPdfGenerator::gridHeaders().size(), texts[0].size());
    }
};

QTEST_MAIN(TestPurchaseBillPdf)
#include "test_purchase_bill_pdf.moc"
