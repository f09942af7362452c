// The bills as a reader sees them, against files kept from an earlier
// generator: the same text (pdftotext -layout) and the same pages drawn
// (pdftoppm), pixel by pixel within a small tolerance. A change that makes
// the generator faster must leave both as they were.
//
// When a bill is meant to look different, write the files anew and look at
// them before committing:
//     BRIVANA_WRITE_BILL_LOOK=1 build/tests/printing_test_bill_look
#include "core/session/session_context.h"
#include "core/session/store_details.h"
#include "core/session/store_settings.h"
#include "core/utils/app_paths.h"
#include "pdf_bill_fixture.h"
#include "printing/models/purchase_bill_model.h"
#include "printing/models/sales_bill_model.h"
#include "printing/pdf/bill_pdf_generator.h"
#include "support/machine_skip.h"
#include "support/print_model_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace {

using print_fixtures::Kind;

const QString kLookDir = QStringLiteral(BRIVANA_TESTS_SOURCE_DIR "/printing/bill_look");
// Dots per inch of the compared pages: a 10 pt digit is about 9 pixels high.
constexpr int kDpi = 100;
// A pixel differs when its grey differs by more than this (of 255). Less is
// an edge the reader's rasteriser puts in the next quarter-pixel bin, as a
// glyph's place written another way (a difference in the last digit, a
// millionth of a point) can: up to 64 grey levels here.
constexpr int kGreyTolerance = 96;
// Differing pixels a page may have; one digit changed differs by many more.
constexpr int kPixelTolerance = 6;

bool writingReferences()
{
    return qEnvironmentVariableIntValue("BRIVANA_WRITE_BILL_LOOK") == 1;
}

// The store's logo: a blue disc with a white cross, as a stored PNG.
QString logoBase64()
{
    QImage image(160, 160, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1E, 0x88, 0xE5));
    painter.drawEllipse(10, 10, 140, 140);
    painter.fillRect(65, 35, 30, 90, Qt::white);
    painter.fillRect(35, 65, 90, 30, Qt::white);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray a4Bill(Kind kind, int rows)
{
    return waitForTask(pdf_generator::generatePDFBytes(print_fixtures::billTypeOf(kind), print_fixtures::model(kind, rows)));
}

QByteArray a5PurchaseBill(int rows)
{
    PurchaseBillModel bill;
    bill.party.supplierName = QStringLiteral("Acme Pharma Distributors");
    bill.party.supplierAddress = QStringLiteral("12, MG Road, Pune, 411001");
    bill.party.supplierContactNo = QStringLiteral("9822001122");
    bill.party.supplierEmail = QStringLiteral("acme@mail.in");
    bill.party.supplierGst = QStringLiteral("27ACME1234F1Z5");
    bill.party.invoiceNo = QStringLiteral("PI-778");
    bill.party.invoiceDate = QStringLiteral("07-Mar-25");
    bill.payment.totalGoodsValue = QStringLiteral("1000.00");
    bill.payment.totalDiscount = QStringLiteral("50.00");
    bill.payment.totalTax = QStringLiteral("950.00");
    bill.payment.additionalCost = QStringLiteral("25.00");
    bill.payment.totalAmount = QStringLiteral("1089.00");
    bill.payment.amountInWords = QStringLiteral("One Thousand Eighty Nine Rupees");
    for (int i = 1; i <= rows; ++i) {
        BillPurchaseGridData row;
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
        bill.rows.append(row);
    }
    return BillPdfGenerator::buildDocument(bill);
}

// Names a shop types beyond plain Latin: a precomposed accent, a combining
// one, Devanagari (from the system's Noto faces) and the rupee sign.
QByteArray saleOfOtherScripts()
{
    auto model = print_fixtures::sale(3);
    model->customerData->name = QStringLiteral("आशा वर्मा");
    model->gridItems[0].itemName = QStringLiteral("Crème Cafe\u0301 Tab");
    model->gridItems[1].itemName = QStringLiteral("पैरासिटामोल 500");
    model->gridItems[2].itemName = QStringLiteral("Ōmega ₹ Kit");
    return waitForTask(pdf_generator::generatePDFBytes(QStringLiteral("GST INVOICE"), model));
}

struct Bill {
    QString file;
    std::function<QByteArray()> write;
};

QList<Bill> bills()
{
    return {
        {QStringLiteral("sale_30_rows.pdf"), [] { return a4Bill(Kind::Sale, 30); }},
        {QStringLiteral("sale_80_rows.pdf"), [] { return a4Bill(Kind::Sale, 80); }},
        {QStringLiteral("auxiliary_sale.pdf"), [] { return a4Bill(Kind::AuxSale, 4); }},
        {QStringLiteral("sales_return.pdf"), [] { return a4Bill(Kind::SaleReturn, 3); }},
        {QStringLiteral("auxiliary_return.pdf"), [] { return a4Bill(Kind::AuxReturn, 2); }},
        {QStringLiteral("purchase_return.pdf"), [] { return a4Bill(Kind::PurchaseReturn, 5); }},
        {QStringLiteral("purchase_bill_a5_25_rows.pdf"), [] { return a5PurchaseBill(25); }},
        {QStringLiteral("sale_other_scripts.pdf"), saleOfOtherScripts},
    };
}

bool saveFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A page drawn in grey at kDpi; a null image when it cannot be drawn.
QImage pageImage(const QString &pdf, int page, const QString &folder)
{
    const QString base = QDir(folder).filePath(QStringLiteral("page"));
    QFile::remove(base + QStringLiteral(".pgm"));
    int exitCode = -1;
    pdf_reading::run(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-gray"), QStringLiteral("-singlefile"),
                      QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, base},
                     &exitCode);
    if (exitCode != 0)
        return {};
    return QImage(base + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

struct PageDifference {
    bool sameSize = false;
    int differingPixels = 0;
    int largestDifference = 0;
};

PageDifference compare(const QImage &a, const QImage &b)
{
    PageDifference difference;
    difference.sameSize = a.size() == b.size();
    if (!difference.sameSize)
        return difference;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *lineA = a.constScanLine(y);
        const uchar *lineB = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::abs(int(lineA[x]) - int(lineB[x]));
            difference.largestDifference = std::max(difference.largestDifference, d);
            if (d > kGreyTolerance)
                ++difference.differingPixels;
        }
    }
    return difference;
}

// Empty when the two files read and draw alike, else what differs.
QString differences(const QString &reference, const QString &actual, const QString &folder)
{
    const QString referenceText = pdf_reading::text(reference, 0, true);
    const QString actualText = pdf_reading::text(actual, 0, true);
    if (referenceText.isEmpty())
        return QStringLiteral("the reference reads as no text");
    if (referenceText != actualText)
        return QStringLiteral("the text differs:\n--- reference\n%1\n--- now\n%2").arg(referenceText, actualText);
    const int pages = pdf_reading::pageCount(reference);
    if (pages != pdf_reading::pageCount(actual))
        return QStringLiteral("%1 pages, the reference has %2").arg(pdf_reading::pageCount(actual)).arg(pages);
    for (int page = 1; page <= pages; ++page) {
        const QImage before = pageImage(reference, page, folder);
        const QImage after = pageImage(actual, page, folder);
        if (before.isNull() || after.isNull())
            return QStringLiteral("page %1 could not be drawn").arg(page);
        const PageDifference d = compare(before, after);
        if (!d.sameSize)
            return QStringLiteral("page %1 is drawn at another size").arg(page);
        if (d.differingPixels > kPixelTolerance) {
            after.save(QDir(folder).filePath(QStringLiteral("now.png")));
            return QStringLiteral("page %1: %2 pixels differ by more than %3 grey levels (largest %4)")
                .arg(page)
                .arg(d.differingPixels)
                .arg(kGreyTolerance)
                .arg(d.largestDifference);
        }
    }
    return {};
}

} // namespace

class TestBillLook : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_documents;

private Q_SLOTS:
    void initTestCase()
    {
        for (const QString &program : {QStringLiteral("pdftotext"), QStringLiteral("pdftoppm")})
            if (QStandardPaths::findExecutable(program).isEmpty())
                SKIP_WITHOUT_PROGRAM(program);
    }

    void init()
    {
        m_documents = std::make_unique<QTemporaryDir>();
        AppPaths::setDocumentsDirOverride(m_documents->path());
        qunsetenv("BRIVANA_MAKER_WEB_URL");
        pdf_bill_fixture::signInStore();
        StoreDetails::termsAndCondtion = {QStringLiteral("Goods once sold cannot be taken back or exchanged."),
                                          QStringLiteral("Insulins & Vaccines will not be taken back."),
                                          QStringLiteral("Subject to Pune jurisdiction.")};
        SessionContext::storeLogoImage = logoBase64();
        StoreSettings::DL = QStringLiteral("MH-PZ-12345, MH-PZ-12346");
    }

    void cleanup()
    {
        AppPaths::setDocumentsDirOverride(QString());
        m_documents.reset();
        StoreDetails::termsAndCondtion.clear();
        SessionContext::resetForTesting();
    }

    void readsAndLooksAsBefore_data()
    {
        QTest::addColumn<int>("index");
        const QList<Bill> all = bills();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(qPrintable(all[i].file)) << i;
    }

    void readsAndLooksAsBefore()
    {
        QFETCH(int, index);
        const Bill bill = bills().at(index);
        const QString reference = QDir(kLookDir).filePath(bill.file);
        const QByteArray bytes = bill.write();
        QVERIFY(!bytes.isEmpty());
        if (writingReferences()) {
            QVERIFY(QDir().mkpath(kLookDir));
            QVERIFY2(saveFile(reference, bytes), qPrintable(reference));
            return;
        }
        QVERIFY2(QFile::exists(reference), qPrintable(reference + QStringLiteral(" is missing")));
        const QString actual = m_documents->filePath(bill.file);
        QVERIFY(saveFile(actual, bytes));
        const QString failure = differences(reference, actual, m_documents->path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The comparison itself sees the smallest real change: one digit of one
    // amount, with the text left out of the comparison.
    void oneChangedDigitIsSeenOnThePage()
    {
        // Nothing to compare with while the references are being written.
        if (writingReferences())
            return;
        const QString reference = QDir(kLookDir).filePath(QStringLiteral("sale_30_rows.pdf"));
        auto model = print_fixtures::sale(30);
        QString mrp = model->gridItems[6].mrp.toString();
        QVERIFY(mrp.startsWith(QLatin1Char('1')));
        model->gridItems[6].mrp = mrp.replace(0, 1, QLatin1Char('4'));
        const QString changed = m_documents->filePath(QStringLiteral("changed.pdf"));
        QVERIFY(saveFile(changed, waitForTask(pdf_generator::generatePDFBytes(QStringLiteral("GST INVOICE"), model))));
        QVERIFY(pdf_reading::text(changed) != pdf_reading::text(reference));
        const PageDifference d =
            compare(pageImage(reference, 1, m_documents->path()), pageImage(changed, 1, m_documents->path()));
        QVERIFY(d.sameSize);
        QVERIFY2(d.differingPixels > kPixelTolerance, qPrintable(QString::number(d.differingPixels)));
    }
};

QTEST_MAIN(TestBillLook)
#include "test_bill_look.moc"
