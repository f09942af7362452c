// PDF files in the documents folder: saved inside it only, replaced by name, opened
// through the platform's launcher.
#include "core/logging/logger.h"
#include "core/utils/app_paths.h"
#include "core/utils/file_handle_api.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/wait_for.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A file that cannot be opened reads as empty, so comparing it with PDF bytes fails the test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below the folder, as paths relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList out;
    // Hidden and system entries are included so that a leftover temporary file or a dangling link
    // would show up as well.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, and the callers compare whole lists.
    out.sort();
    return out;
}

QByteArray smallPdf(const QString &text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter and then the writer before the bytes are returned. The
        // PDF is complete only once painting has ended; returned earlier, it would lack its
        // closing part.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(100, 100, text);
    }
    return bytes;
}
} // namespace

// Each test and each data row gets its own scratch root and fake platform, so the checks on which
// files exist start from an empty folder.
class TestFileHandleApi : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_root; // holds the documents folder and what lies beside it
    QString m_documents;
    FakePlatform m_platform;

private slots:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_root = std::make_unique<QTemporaryDir>();
        // Two levels below the root, so that even "../../escaped.pdf" would land inside the
        // scratch root, where filesBelow can find it. This only builds the path and creates
        // nothing.
        m_documents = m_root->filePath(QStringLiteral("home/Documents"));
        AppPaths::setDocumentsDirOverride(m_documents);
        m_platform = FakePlatform::install();
    }
    void cleanup()
    {
        // The fake services go first and the scratch folder last, once nothing set up over it is
        // in use.
        PlatformServices::clear();
        m_fixture.reset();
        m_root.reset();
    }

    void savesThePdfBytes()
    {
        const QByteArray pdf = smallPdf(QStringLiteral("Purchase bill"));
        QVERIFY(pdf.startsWith("%PDF-"));
        const QString path = waitForTask(FileHandleApi::saveDocument(QStringLiteral("purchase_bill_INV-1.pdf"), pdf));
        QCOMPARE(QFileInfo(path).absoluteFilePath(), QDir(m_documents).absoluteFilePath(QStringLiteral("purchase_bill_INV-1.pdf")));
        QCOMPARE(readAll(path), pdf);
    }

    void replacesAFileOfTheSameName()
    {
        // The first file has the longer text, so a save that wrote over it without shortening it
        // would leave old bytes at the end.
        const QString first = waitForTask(FileHandleApi::saveDocument(QStringLiteral("bill.pdf"), smallPdf("first, longer text")));
        const QByteArray second = smallPdf(QStringLiteral("2"));
        const QString again = waitForTask(FileHandleApi::saveDocument(QStringLiteral("bill.pdf"), second));
        QCOMPARE(again, first);
        QCOMPARE(readAll(again), second);
        // One file in the folder means that neither a numbered copy nor a temporary file is left
        // behind.
        QCOMPARE(filesBelow(m_documents), QStringList{QStringLiteral("bill.pdf")});
    }

    void namesStayInsideTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "a b.pdf" << "a b.pdf";
        QTest::newRow("invoice number with slash") << "INV/2026/7.pdf" << "INV_2026_7.pdf";
        // The pair of dots becomes one underscore and the slash another, which gives
        // "__escaped.pdf".
        QTest::newRow("parent folder") << "../escaped.pdf" << "__escaped.pdf";
        QTest::newRow("two levels up") << "../../escaped.pdf" << "____escaped.pdf";
        // Backslashes are replaced on every platform, including those where they are ordinary
        // characters in a name.
        QTest::newRow("backslashes") << "..\\..\\escaped.pdf" << "____escaped.pdf";
        QTest::newRow("absolute") << "/tmp/escaped.pdf" << "_tmp_escaped.pdf";
        QTest::newRow("only dots") << ".." << "_";
        // The first two dots become an underscore and the third stays. A single leading dot is
        // kept too, as the next row shows.
        QTest::newRow("three dots") << "..." << "_.";
        QTest::newRow("hidden name") << ".bill.pdf" << ".bill.pdf";
    }
    void namesStayInsideTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        const QByteArray pdf = smallPdf(name);
        const QString path = waitForTask(FileHandleApi::saveDocument(name, pdf));
        QCOMPARE(QFileInfo(path).fileName(), stored);
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(m_documents).absolutePath());
        QCOMPARE(readAll(path), pdf);
        // Nothing at all was written anywhere else under the scratch root.
        QCOMPARE(filesBelow(m_root->path()), QStringList{QStringLiteral("home/Documents/") + stored});
    }

    void aLinkOfThatNameIsReplacedNotFollowed()
    {
        QDir().mkpath(m_documents);
        const QString outside = m_root->filePath(QStringLiteral("outside.pdf"));
        QFile original(outside);
        QVERIFY(original.open(QIODevice::WriteOnly));
        original.write("keep me");
        original.close();
        // The link sits inside the folder but points outside it, so a plain open for writing would
        // change outside.pdf.
        QVERIFY(QFile::link(outside, QDir(m_documents).filePath(QStringLiteral("bill.pdf"))));

        const QByteArray pdf = smallPdf(QStringLiteral("bill"));
        const QString path = waitForTask(FileHandleApi::saveDocument(QStringLiteral("bill.pdf"), pdf));
        QCOMPARE(readAll(outside), QByteArray("keep me"));
        // The link itself must be gone, with a regular file in its place.
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(readAll(path), pdf);
    }

    void notAFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
    }
    void notAFileName()
    {
        QFETCH(QString, name);
        // Both names would point at the folder itself. They are refused with an exception, which
        // waitForTask passes on, and nothing is written.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, waitForTask(FileHandleApi::saveDocument(name, "x")));
        QVERIFY(filesBelow(m_root->path()).isEmpty());
    }

    void aFailedWriteReachesTheCaller()
    {
        // The documents folder's place is taken by a file.
        QDir().mkpath(QFileInfo(m_documents).path());
        // Only the parent folder was made, so this file takes the name "Documents" and the folder
        // can no longer be created.
        QFile blocker(m_documents);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 waitForTask(FileHandleApi::saveDocument(QStringLiteral("bill.pdf"), smallPdf("x"))));
    }

    void opensTheFileWithItsApplication()
    {
        const QString path = waitForTask(FileHandleApi::saveDocument(QStringLiteral("bill.pdf"), smallPdf("x")));
        waitForTask(FileHandleApi::openFile(path));
        // The whole list is compared, so the file must be opened exactly once and as a local file
        // URL, not as a bare path.
        QCOMPARE(m_platform.urls->opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(Logger::bufferedLines().last().endsWith(QStringLiteral(" inside")));
    }
};

QTEST_MAIN(TestFileHandleApi)
#include "test_file_handle_api.moc"
