/*
 * Tests the awaited file and print dialogs, first through the fake service and then through the Qt
 * services with real dialogs. A test with a real dialog starts a task, finds the visible dialog
 * under its parent, answers it from code and then waits for the task's result. A cancelled dialog
 * and a destroyed parent must both end the wait, with an empty path or a null printer. The tests
 * also check that a dialog is deleted after its answer and that the window becomes active again.
 */
#include "qt_platform_services.h"
#include "support/fake_platform_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

namespace {
enum class Kind { Open, Save, Folder };

// This is a plain function that hands on the service's own task, so it adds no coroutine of its
// own between the test and the service.
QCoro::Task<QString> ask(FileDialogService *service, Kind kind, QWidget *parent)
{
    switch (kind) {
    case Kind::Open:
        return service->openFile(parent, QStringLiteral("Open"), QStringLiteral("Sheets (*.xlsx *.csv)"));
    case Kind::Save:
        return service->saveFile(parent, QStringLiteral("Save"), QStringLiteral("bill.pdf"));
    case Kind::Folder:
        break;
    }
    return service->pickFolder(parent, QStringLiteral("Folder"));
}

// Looks for the dialog every 10 ms for up to five seconds and returns null when the time is up.
// The waits run the event loop, so a dialog that is shown later can still appear. A dialog that
// exists but is hidden does not count.
template <typename Dialog>
Dialog *openDialogOf(QWidget *parent)
{
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (auto *dialog = parent->findChild<Dialog *>(); dialog && dialog->isVisible())
            return dialog;
        QTest::qWait(10);
    }
    return nullptr;
}
} // namespace

// QFETCH and addColumn need Kind as a metatype, and the macro has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Kind)

// The file dialogs are awaited: the caller's coroutine waits, the event loop
// runs on, and the answer is the chosen path or empty.
class TestFileDialogs : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void fakeAnswersWhatTheTestSet_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("kindName");
        QTest::addColumn<QString>("detail");
        QTest::newRow("open") << Kind::Open << "/data/stock.xlsx" << "openFile" << "Sheets (*.xlsx *.csv)";
        QTest::newRow("save") << Kind::Save << "/data/bill.pdf" << "saveFile" << "bill.pdf";
        QTest::newRow("folder") << Kind::Folder << "/data" << "pickFolder" << "";
        // An empty answer stands for a cancelled dialog, and the request must be recorded all the
        // same.
        QTest::newRow("open cancelled") << Kind::Open << "" << "openFile" << "Sheets (*.xlsx *.csv)";
    }
    void fakeAnswersWhatTheTestSet()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, answer);
        QFETCH(QString, kindName);
        QFETCH(QString, detail);
        FakePlatform platform = FakePlatform::install();
        // All three answers start out wrong and just the one under test is corrected. In the
        // "open" row a fake that mixed up its kinds would return "wrong kind" and not
        // /data/stock.xlsx.
        platform.fileDialogs->openAnswer = platform.fileDialogs->saveAnswer = platform.fileDialogs->folderAnswer =
            QStringLiteral("wrong kind");
        if (kind == Kind::Open)
            platform.fileDialogs->openAnswer = answer;
        else if (kind == Kind::Save)
            platform.fileDialogs->saveAnswer = answer;
        else
            platform.fileDialogs->folderAnswer = answer;
        QWidget parent;
        // A caller as the app writes one: a coroutine awaiting the registered service.
        auto caller = [](Kind k, QWidget *p) -> QCoro::Task<QString> {
            // The kind and parent come in as parameters because a coroutine copies those into its
            // frame, while captures would stay in the lambda object.
            const QString path = co_await ask(PlatformServices::fileDialogs(), k, p);
            co_return path;
        };
        QCOMPARE(QCoro::waitFor(caller(kind, &parent)), answer);
        QCOMPARE(platform.fileDialogs->requests.size(), 1);
        QCOMPARE(platform.fileDialogs->requests.first().kind, kindName);
        QCOMPARE(platform.fileDialogs->requests.first().parent, &parent);
        QCOMPARE(platform.fileDialogs->requests.first().detail, detail);
        PlatformServices::clear();
    }

    void qtDialogAnswers_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("chosen"); // empty: the user presses Esc
        // Opening needs a file that exists and the folder row needs a real directory, or the
        // dialog would not accept them. The save target is left uncreated, so no question about
        // overwriting comes up.
        const QString existing = m_dir.filePath(QStringLiteral("stock.csv"));
        QFile f(existing);
        f.open(QIODevice::WriteOnly);
        f.write("a,b\n");
        f.close();
        QDir(m_dir.path()).mkdir(QStringLiteral("bills"));
        QTest::newRow("open accepted") << Kind::Open << existing;
        QTest::newRow("save accepted") << Kind::Save << m_dir.filePath(QStringLiteral("new-bill.pdf"));
        QTest::newRow("folder accepted") << Kind::Folder << m_dir.filePath(QStringLiteral("bills"));
        QTest::newRow("open rejected") << Kind::Open << QString();
        QTest::newRow("save rejected") << Kind::Save << QString();
        QTest::newRow("folder rejected") << Kind::Folder << QString();
    }
    void qtDialogAnswers()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, chosen);
        QtFileDialogService service;
        QWidget parent;
        parent.show();
        // A QCoro task starts running at once, so the dialog can be looked for before anyone waits
        // on the task.
        QCoro::Task<QString> task = ask(&service, kind, &parent);
        QFileDialog *dialog = openDialogOf<QFileDialog>(&parent);
        QVERIFY(dialog);
        QVERIFY(!task.isReady()); // the caller waits while the event loop runs on
        // With this attribute the dialog would delete itself on closing, and its answer has to be
        // read after that.
        QVERIFY(!dialog->testAttribute(Qt::WA_DeleteOnClose));
        QPointer<QFileDialog> guard(dialog);
        if (chosen.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            // A folder is chosen by going into it, a file by selecting its name.
            if (kind == Kind::Folder)
                dialog->setDirectory(chosen);
            else
                dialog->selectFile(chosen);
            // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the
            // call through the base still runs the file dialog's own checks.
            static_cast<QDialog *>(dialog)->accept(); // what its Open/Save button does
        }
        // For the rejected rows the chosen path is empty, which is also the answer expected from
        // Escape.
        QCOMPARE(QCoro::waitFor(task), chosen);
        QTRY_VERIFY(!guard); // deleted after its answer
    }

    // The dialog opens where it is asked to, and its window has the keys again
    // once it is answered.
    void openFileStartsInTheFolderAskedAndHandsTheKeysBack_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void openFileStartsInTheFolderAskedAndHandsTheKeysBack()
    {
        QFETCH(bool, accept);
        QtFileDialogService service;
        QWidget window;
        auto *field = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QDir(m_dir.path()).mkdir(QStringLiteral("supplier"));
        const QString folder = m_dir.filePath(QStringLiteral("supplier"));
        // The dialog is asked for by a child field, not by the window. The search below starts at
        // the window and goes through all descendants, so it finds the dialog under either of
        // them.
        QCoro::Task<QString> task = service.openFile(field, QStringLiteral("Open"), QString(), folder);
        QFileDialog *dialog = openDialogOf<QFileDialog>(&window);
        QVERIFY(dialog);
        // Temporary directories may be reached through symbolic links, so both sides are resolved
        // before they are compared.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(folder).canonicalPath());
        dialog->activateWindow();
        // The dialog must have taken the activation first, or the last check could pass on a
        // window that had stayed active throughout.
        QTRY_VERIFY(dialog->isActiveWindow());
        // Gone without a window manager choosing who is active next.
        QApplication::setActiveWindow(nullptr);
        if (accept) {
            // The file is created so that the dialog finds it and accepts the choice.
            QFile file(folder + QStringLiteral("/bill.csv"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            dialog->selectFile(file.fileName());
            static_cast<QDialog *>(dialog)->accept();
        }
        else
            dialog->reject();
        QCoro::waitFor(task);
        // Activation was cleared above, so the window becomes active only if answering the dialog
        // brings it back. That may take a few turns of the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), 2000);
    }

    void parentDestroyedWhileOpenEndsTheWait()
    {
        QtFileDialogService service;
        // The parent is on the heap so that it can be destroyed while its dialog is still open.
        auto *parent = new QWidget;
        parent->show();
        QCoro::Task<QString> task = ask(&service, Kind::Open, parent);
        QVERIFY(openDialogOf<QFileDialog>(parent));
        delete parent; // takes the dialog with it
        QTRY_VERIFY(task.isReady()); // no wait for ever on a dialog that is gone
        // The caller gets the same empty path as after a cancel, so it needs no separate case for
        // a lost parent.
        QCOMPARE(QCoro::waitFor(task), QString());
    }

    void printDialogAwaited()
    {
        QtPrintService service;
        QWidget parent;
        parent.show();

        QCoro::Task<std::shared_ptr<QPrinter>> task = service.choosePrinter(&parent, QStringLiteral("Bill_A_1"));
        QPrintDialog *dialog = openDialogOf<QPrintDialog>(&parent);
        QVERIFY(dialog);
        QVERIFY(!task.isReady());
        // The document name is already on the printer while the dialog is open, not just after it
        // is accepted.
        QCOMPARE(dialog->printer()->docName(), QStringLiteral("Bill_A_1"));
        QPointer<QPrintDialog> guard(dialog);
        dialog->reject();
        // A rejected dialog gives a null printer, which callers have to test for.
        QVERIFY(!QCoro::waitFor(task));
        QTRY_VERIFY(!guard);

        // Accepted: the caller gets the very printer the dialog set up.
        task = service.choosePrinter(&parent, QStringLiteral("Bill_B_2"));
        dialog = openDialogOf<QPrintDialog>(&parent);
        QVERIFY(dialog);
        QPrinter *shown = dialog->printer();
        // An output file name ending in .pdf makes QPrinter write a PDF file, so the choice does
        // not depend on a real printer.
        shown->setOutputFileName(m_dir.filePath(QStringLiteral("chosen.pdf")));
        dialog->accept();
        const std::shared_ptr<QPrinter> chosen = QCoro::waitFor(task);
        QVERIFY(chosen);
        // Comparing the pointers shows that settings made in the dialog, such as the output file,
        // reach the caller without being copied. The shared pointer must keep the printer alive
        // after the dialog is gone.
        QCOMPARE(chosen.get(), shown);
        QCOMPARE(chosen->docName(), QStringLiteral("Bill_B_2"));
    }

    void printDialogWhoseParentGoesAway()
    {
        QtPrintService service;
        auto *parent = new QWidget;
        parent->show();
        QCoro::Task<std::shared_ptr<QPrinter>> task = service.choosePrinter(parent, QStringLiteral("Bill"));
        QVERIFY(openDialogOf<QPrintDialog>(parent));
        // As with the file dialog, losing the parent must end the wait, here with a null printer.
        delete parent;
        QTRY_VERIFY(task.isReady());
        QVERIFY(!QCoro::waitFor(task));
    }
};

QTEST_MAIN(TestFileDialogs)
#include "test_file_dialogs.moc"
