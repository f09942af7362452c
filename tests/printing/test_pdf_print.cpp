/*
 * Prints bills through the real PDF code with a fake platform whose printer writes to a file, then
 * reads that file back to check its text, page count and images. Before each test, init() points
 * the documents folder at a scratch directory, installs a fake platform and sets its output path,
 * so a test changes just the setting it is about. The outcome arrives in three forms: true for a
 * printed bill, false for a cancelled dialog, and an exception out of the awaited task when
 * printing or writing fails.
 */
#include "pdf_bill_fixture.h"
#include "printing/models/sales_bill_model.h"
#include "support/fake_platform_services.h"

#include <QtTest>
#include <stdexcept>

using print_fixtures::Kind;
using namespace pdf_bill_fixture;

class TestPdfPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(m_scratch.isValid());
        AppPaths::setDocumentsDirOverride(m_scratch.path());
        signInStore();
        m_platform = FakePlatform::install();
        m_output = QDir(m_scratch.path()).filePath(QStringLiteral("printed.pdf"));
        // The scratch directory is shared by the whole run, so a PDF left by an earlier row would
        // make cancelPrintsNothing find a file it did not print.
        QFile::remove(m_output);
        m_platform.printing->outputPath = m_output;
    }

    void printsOnTheChosenPrinter_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("jobName");
        QTest::addColumn<QString>("row");
        QTest::newRow("sale") << int(Kind::Sale) << 40 << "Bill_Asha Verma_INV/24/007"
                              << "40 Item 40 3004 2-0 B40 08/28 490.00 5.00% 6.0% 6.0% 931.00";
        QTest::newRow("purchase return") << int(Kind::PurchaseReturn) << 1 << "Bill_Shree Pharma Distributors_PR/24/011"
                                         << "1 Item 01 SI-900 3004 3.00 0.00 P01 01/27 100.00 60.00 0.00% 6.0% 6.0% 180.00";
    }

    void printsOnTheChosenPrinter()
    {
        QFETCH(int, kind);
        QFETCH(int, rows);
        QFETCH(QString, jobName);
        QFETCH(QString, row);
        const bool printed = waitForTask(pdf_generator::printPDF(print_fixtures::billTypeOf(Kind(kind)),
                                                                    print_fixtures::model(Kind(kind), rows)));
        QVERIFY(printed);
        QCOMPARE(m_platform.printing->jobNames, QStringList{jobName});
        // Painted as vectors: the text reads back, and it is the bill's layout.
        const QString text = laidOut(m_output);
        QVERIFY2(text.contains(row), qPrintable(text));
        QVERIFY(text.contains(print_fixtures::billTypeOf(Kind(kind))));
        QCOMPARE(pdf_reading::pageCount(m_output), rows > 30 ? 2 : 1);
        // pdfimages -list prints two header lines before its entries, so at most two newlines
        // means that no image is embedded in the PDF.
        QVERIFY(pdf_reading::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), m_output}).count(QLatin1Char('\n')) <= 2);
    }

    void cancelPrintsNothing()
    {
        m_platform.printing->cancel = true;
        const bool printed = waitForTask(pdf_generator::printPDF(QStringLiteral("GST INVOICE"), print_fixtures::sale(2)));
        QVERIFY(!printed);
        QCOMPARE(m_platform.printing->jobNames.size(), 1);
        QVERIFY(!QFile::exists(m_output));
    }

    void failedPrintThrows()
    {
        // Neither folder in this path is created, so the printer has no place to open its output.
        // That must not look like a cancel, which returns false.
        m_platform.printing->outputPath = QDir(m_scratch.path()).filePath(QStringLiteral("missing/folder/printed.pdf"));
        bool threw = false;
        try {
            waitForTask(pdf_generator::printPDF(QStringLiteral("GST INVOICE"), print_fixtures::sale(2)));
        } catch (const std::exception &) {
            threw = true;
        }
        QVERIFY(threw);
    }

    void failedWriteThrows()
    {
        // Documents is a file here, so nothing can be written into it.
        const QString blocked = QDir(m_scratch.path()).filePath(QStringLiteral("not_a_folder"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The next init() sets the override back to the scratch directory, so the blocked path
        // does not reach other tests.
        AppPaths::setDocumentsDirOverride(blocked);
        bool threw = false;
        try {
            write(Kind::Sale, 2);
        } catch (const std::exception &) {
            threw = true;
        }
        QVERIFY(threw);
        QCOMPARE(QFileInfo(blocked).size(), 0);
    }

private:
    QTemporaryDir m_scratch;
    FakePlatform m_platform;
    QString m_output;
};

QTEST_MAIN(TestPdfPrint)
#include "test_pdf_print.moc"
