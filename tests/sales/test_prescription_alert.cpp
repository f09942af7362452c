// Attaching the prescription a bill with scheduled or narcotic items asks for.
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class TestPrescriptionAlert : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    FakePlatform m_platform;
    // One folder serves every test of this object, so files from earlier rows are still there.
    // Writing a name again truncates the old file, and "missing.pdf" must never be written by a
    // test.
    QTemporaryDir m_dir;
    int m_dialogs = 0;

    // The dialog answers "Ignore" (true) or "Browse" (false), or closes without one.
    void answerDialog(std::optional<bool> answer)
    {
        // The coroutine has no suspension point, so it counts the call and gives its answer before
        // the alert gets its task back.
        CommonSalesController::setPrescriptionDialogOpener(
            [this, answer](QWidget *, double, double) -> QCoro::Task<std::optional<bool>> {
                ++m_dialogs;
                co_return answer;
            });
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        // The file is closed when this local goes out of scope, so its bytes are on disk before
        // the alert reads them. A failed open gives an empty path.
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        return file.fileName();
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        m_dialogs = 0;
    }
    void cleanup()
    {
        // The opener is kept in static state and its lambda refers to this object or to a test's
        // locals, so it must not stay set after the test.
        CommonSalesController::setPrescriptionDialogOpener({});
        m_fixture.reset();
    }

    void browseAttachesTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("attached");
        QTest::newRow("pdf") << "rx.pdf" << true;
        QTest::newRow("JPG in capitals") << "RX.JPG" << true;
        QTest::newRow("jpeg") << "rx.jpeg" << true;
        QTest::newRow("png") << "rx.png" << true;
        // The file exists and can be read, so only its name can be the reason it is refused.
        QTest::newRow("another type") << "rx.exe" << false;
        QTest::newRow("no type") << "rx" << false;
    }
    void browseAttachesTheFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, attached);
        const QByteArray bytes("%PDF-1.4 \x00\x01\xff prescription", 27);
        m_platform.fileDialogs->openAnswer = writeFile(name, bytes);
        answerDialog(false);
        auto tab = std::make_shared<SalesTabModel>();
        QCoro::waitFor(CommonSalesController::prescriptionAlert(tab, m_fixture->pushPage(), 600, 800));
        QCOMPARE(m_dialogs, 1);
        QCOMPARE(m_platform.fileDialogs->requests.size(), 1);
        QVERIFY(m_platform.fileDialogs->requests.first().detail.contains(QStringLiteral("*.pdf *.jpg *.jpeg *.png")));
        QCOMPARE(tab->isPrescriptionAttached, attached);
        QCOMPARE(tab->attachedPrescription, attached ? QString::fromLatin1(bytes.toBase64()) : QString());
    }

    void ignoreOrCancelAttachesNothing_data()
    {
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<int>("picks");
        QTest::newRow("ignore") << std::optional<bool>(true) << "rx.pdf" << 0;
        // No value at all differs from false: a closed dialog opens no picker, although a readable
        // rx.pdf is ready to be picked.
        QTest::newRow("closed") << std::optional<bool>() << "rx.pdf" << 0;
        QTest::newRow("pick cancelled") << std::optional<bool>(false) << "" << 1;
        QTest::newRow("file gone") << std::optional<bool>(false) << "missing.pdf" << 1;
    }
    void ignoreOrCancelAttachesNothing()
    {
        QFETCH(std::optional<bool>, answer);
        QFETCH(QString, picked);
        QFETCH(int, picks);
        if (picked == QLatin1String("rx.pdf"))
            m_platform.fileDialogs->openAnswer = writeFile(picked, "%PDF");
        else if (!picked.isEmpty())
            m_platform.fileDialogs->openAnswer = m_dir.filePath(picked);
        answerDialog(answer);
        auto tab = std::make_shared<SmallSalesModel>();
        QCoro::waitFor(CommonSalesController::prescriptionAlert(tab, m_fixture->pushPage(), 600, 800));
        QCOMPARE(m_platform.fileDialogs->requests.size(), picks);
        QVERIFY(!tab->isPrescriptionAttached);
        QVERIFY(tab->attachedPrescription.isEmpty());
    }

    void aTabClosedMeanwhileGetsNothing()
    {
        m_platform.fileDialogs->openAnswer = writeFile("rx.png", "PNG");
        auto tab = std::make_shared<SalesTabModel>();
        std::weak_ptr<SalesTabModel> weak = tab;
        bool releasedDuringDialog = false;
        CommonSalesController::setPrescriptionDialogOpener(
            [&tab, &weak, &releasedDuringDialog](QWidget *, double, double) -> QCoro::Task<std::optional<bool>> {
                tab.reset(); // closed while the dialog is up
                // The reset above dropped the test's only strong reference, so the weak one is
                // expired only if the alert keeps none while it waits.
                releasedDuringDialog = weak.expired();
                co_return false;
            });
        QCoro::waitFor(CommonSalesController::prescriptionAlert(tab, m_fixture->pushPage(), 600, 800));
        // The alert holds no tab of its own while it waits, so nothing is attached to a closed tab.
        QVERIFY(releasedDuringDialog);
        // The answer was Browse, so the picker is still asked once even though the tab is already
        // gone.
        QCOMPARE(m_platform.fileDialogs->requests.size(), 1);
    }
};

QTEST_MAIN(TestPrescriptionAlert)
#include "test_prescription_alert.moc"
