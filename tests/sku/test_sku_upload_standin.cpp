// The SKU bulk upload against the stand-in, as a clerk goes through it: a
// format defined, a workbook read, a row corrected, a draft kept across
// openings, the rows submitted and found in the catalogue; and the data
// migration's run to the billing screen, with a failed booking retried.
#include "core/navigation/navigator.h"
#include "core/session/session_context.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"
#include "core/storage/mongo_client.h"
#include "core/views/flash_bar.h"
#include "sku/models/sku_upload_model.h"
#include "sku/services/sku_services.h"
#include "sku/services/sku_upload_draft_store.h"
#include "sku/services/sku_upload_services.h"
#include "sku/views/sku_upload.h"
#include "sku/views/sku_upload_format_dialog.h"
#include "sku/views/sku_upload_grid.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/mongo_status_documents.h"
#include "support/rest_targets.h"
#include "support/wait_for.h"
#include "widgets/buttons/raised_button.h"

#include "upload_workbook.h"
#include "support/flash_text.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QtTest>

namespace {


// The catalogue's records whose name holds the text, for this store.
QStringList foundNames(const QString &text, QWidget *context)
{
    // Empty both when nothing matches and when the search yields no value. Repeated names are
    // kept, which lets a test count how often a SKU is in the catalogue.
    QStringList names;
    const std::optional<QJsonArray> found = waitForTask(searchProductBySKUService(text, context));
    if (found)
        for (const QJsonValue &record : *found)
            names << record.toObject().value(QStringLiteral("medicine_name")).toString();
    return names;
}

// The migration's export: A the old name, B the product, C pack, D salt,
// E trade status, F HSN, G GST, H strength, I company, K variant, L packaging,
// M the skip flag.
QStringList exportRow(const QString &old, const QString &product, const QString &hsn, const QString &skip = {})
{
    // The place in the list is the column. The first of the two empty texts together is column J,
    // which nothing maps; it has to stay so that the variant, packaging and skip flag remain in K,
    // L and M.
    return {old, product, QStringLiteral("10 Tablets"), QStringLiteral("Paracetamol"), QStringLiteral("Active"), hsn,
            QStringLiteral("18"), QStringLiteral("500mg"), QStringLiteral("Kesar Pharma"), QString(), QString(),
            QStringLiteral("Strip"), skip};
}

} // namespace

class TestSkuUploadStandin : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<BackendProcess> m_backend;
    FakePlatform m_platform;

    // Returns null when the route gives another page or when formats and draft are not both loaded
    // within 10 seconds. Callers check for null before they use the screen.
    SKUUpload *open(bool isMigration)
    {
        // A page underneath gives pop somewhere to return to, and makes a depth of 1 after the
        // migration proof that the stack was replaced.
        m_fixture->pushPage(QStringLiteral("below"));
        QWidget *page = m_fixture->navigator()->pushNamed(QStringLiteral("SKUUpload"), {isMigration});
        auto *screen = qobject_cast<SKUUpload *>(page);
        if (screen && !QTest::qWaitFor([screen] { return screen->formatsLoaded() && screen->draftLoaded(); }, 10000))
            return nullptr;
        return screen;
    }

    // True means that processing ended, not that the rows are good; callers check the row count
    // and the cells themselves.
    bool readFile(SKUUpload *screen, const QString &path)
    {
        // Set before the click, since Browse asks the dialog and gets this path as its answer.
        m_platform.fileDialogs->openAnswer = path;
        screen->setPanelOpen(true);
        QTest::mouseClick(screen->browseButton(), Qt::LeftButton);
        // Process is clicked only once the file is ready, so the two waits keep to the order a
        // clerk would follow.
        if (!QTest::qWaitFor([screen] { return screen->isFileReady(); }, 5000))
            return false;
        QTest::mouseClick(screen->processButton(), Qt::LeftButton);
        return QTest::qWaitFor([screen] { return !screen->isProcessing(); }, 20000);
    }

    // The process object exists even when the start fails, so a caller can still print its output.
    // The session is set up only after a successful start.
    bool startBackend(const QStringList &extra = {})
    {
        m_backend = std::make_unique<BackendProcess>();
        if (!m_backend->start({}, true, extra))
            return false;
        return useStandInSession(*m_backend);
    }

    // QVERIFY2 in here returns from this helper alone, so a caller has to ask currentTestFailed()
    // before it goes on.
    void startMigrationBackend()
    {
        const quint16 mongoPort = unusedLoopbackPort();
        QVERIFY2(startBackend({QStringLiteral("--mongo-port"), QString::number(mongoPort)}),
                 m_backend ? m_backend->output().constData() : "");
        MongoSettings::setConnectionString(mongoUri(mongoPort));
        // Together with the store's ID this is what the migration's status document is looked up
        // by at the end.
        SessionContext::machineUUID = QStringLiteral("MACHINE-UP-1");
        SessionContext::currentEntityID = QStringLiteral("ENT-0001"); // the demo store's business
    }

    // Alone means a depth of 1, so neither the upload screen nor the page below it is left. Either
    // of the two billing views will do, and comparing class names spares including them.
    bool isBillingScreenAlone() const
    {
        Navigator *navigator = m_fixture->navigator();
        if (navigator->depth() != 1 || !navigator->currentPage())
            return false;
        const QString name = QString::fromLatin1(navigator->currentPage()->metaObject()->className());
        return name == QLatin1String("SalesView") || name == QLatin1String("SmallSalesView");
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        // Qt gives keyboard focus to widgets of the active window, and the tests type into a
        // dialog's inputs.
        QApplication::setActiveWindow(m_fixture->window());
        SharedStates::get<SignedInUserState>()->userData.userID = QStringLiteral("USR-CLERK-1");
    }
    void cleanup()
    {
        // The screens go before the backend, so none of them is left running against a server that
        // has stopped.
        m_fixture.reset();
        m_backend.reset();
        PlatformServices::clear();
    }

    void aNewUsersUploadFromFormatToCatalogue()
    {
        QVERIFY2(startBackend(), m_backend->output().constData());
        SKUUpload *screen = open(false);
        QVERIFY(screen);

        // A format: data from row 2, product in B, strength C, pack D, company A, HSN E, GST F.
        screen->setPanelOpen(true);
        // Choosing this entry opens the format dialog instead of selecting a format.
        screen->formatPicker()->chooseSuggestion(QString::fromLatin1(kCreateNewFormatName));
        QTRY_VERIFY(screen->openDialog() && screen->openDialog()->isVisible());
        SkuUploadFormatDialog *dialog = screen->openDialog();
        // A start row of 2 leaves out the headings. The column letters are typed in lower case,
        // packaging is in G and trade status in H, and salt and variant are left without a column.
        const QList<QPair<QString, QString>> typed{
            {QStringLiteral("rowStartIndex"), QStringLiteral("2")}, {QStringLiteral("profileName"), QStringLiteral("Wholesaler")},
            {QStringLiteral("company"), QStringLiteral("a")},       {QStringLiteral("product"), QStringLiteral("b")},
            {QStringLiteral("strength"), QStringLiteral("c")},      {QStringLiteral("pack"), QStringLiteral("d")},
            {QStringLiteral("hsn"), QStringLiteral("e")},           {QStringLiteral("GST"), QStringLiteral("f")},
            {QStringLiteral("package"), QStringLiteral("g")},       {QStringLiteral("tradeStatus"), QStringLiteral("h")}};
        // Typed key by key and not set as text, so the inputs handle each key as they would for a
        // clerk.
        for (const auto &[field, text] : typed)
            QTest::keyClicks(dialog->input(field), text);
        dialog->actionButton()->click();
        // The new format is expected at the end of the list. The test makes no further choice
        // before it reads the file, so it counts on the saved format being the one in use.
        QTRY_COMPARE(screen->formatList().last().profileName, QStringLiteral("Wholesaler"));

        const QString path = m_fixture->scratch() + QStringLiteral("/wholesaler.xlsx");
        QVERIFY(writeUploadWorkbook(
            path, {{QStringLiteral("Company"), QStringLiteral("Product"), QStringLiteral("Strength"), QStringLiteral("Pack"),
                    QStringLiteral("HSN"), QStringLiteral("GST"), QStringLiteral("Packaging"), QStringLiteral("Trade")},
                   {QStringLiteral("Kesar Pharma"), QStringLiteral("Zorvatin"), QStringLiteral("20mg"),
                    QStringLiteral("10 Tablets"), QStringLiteral("3004"), QStringLiteral("18"), QStringLiteral("Strip"),
                    QStringLiteral("Active")},
                   {QStringLiteral("Kesar Pharma"), QStringLiteral("Quellomin"), QStringLiteral("5mg"),
                    QStringLiteral("15 Tablets"), QStringLiteral("300"), QStringLiteral("5%"), QStringLiteral("Strip"),
                    QStringLiteral("Active")}}));
        QVERIFY(readFile(screen, path));
        // Three rows were written and the first holds the headings, so two remain.
        QCOMPARE(screen->model()->rowCount(), 2);
        QCOMPARE(screen->model()->index(0, SkuUploadModel::SkuName).data().toString(),
                 QStringLiteral("Zorvatin 20mg 10 Tablets"));
        // The cell held "18" without a sign; the grid adds it.
        QCOMPARE(screen->model()->index(0, SkuUploadModel::Gst).data().toString(), QStringLiteral("18%"));

        // The second row's HSN is wrong: Submit refuses and shows it.
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        // The HSN "300" has three digits, and the message belongs to row 1, counted from zero. The
        // correction to "300490" below has six and passes.
        QTRY_COMPARE(screen->model()->cellMessage(1, SkuUploadModel::Hsn),
                     QStringLiteral("Value should be a number with 4, 6, or 8 digits"));
        // The refused Submit also moves the grid to the row at fault, and neither row is lost.
        QCOMPARE(screen->grid()->currentIndex().row(), 1);
        QCOMPARE(screen->model()->rowCount(), 2);
        QVERIFY(screen->model()->setData(screen->model()->index(1, SkuUploadModel::Hsn), QStringLiteral("300490")));

        QTest::mouseClick(screen->saveDraftButton(), Qt::LeftButton);
        QTRY_COMPARE(flashText(m_fixture->window()), QStringLiteral("Draft Saved Successfully"));
        // The old screen pointer must not be used after this; open below supplies a new one.
        m_fixture->navigator()->pop();

        screen = open(false);
        QVERIFY(screen);
        // This is a new screen, so the rows, the file name and the corrected HSN can only have
        // come from the stored draft.
        QCOMPARE(screen->model()->rowCount(), 2);
        QCOMPARE(screen->fileField()->text(), QStringLiteral("wholesaler.xlsx"));
        QCOMPARE(screen->model()->index(1, SkuUploadModel::Hsn).data().toString(), QStringLiteral("300490"));

        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(flashText(m_fixture->window()), QStringLiteral("SKU Uploaded Successfully"), 10000);
        // A successful upload empties the grid and the file field, ready for the next workbook.
        QCOMPARE(screen->model()->rowCount(), 0);
        QCOMPARE(screen->fileField()->text(), QString());

        // The macro evaluates its expression anew on each try, so each try is a fresh search. Once
        // the first SKU shows up, the second, sent in the same upload, is looked up just once.
        QTRY_VERIFY_WITH_TIMEOUT(foundNames(QStringLiteral("Zorvatin"), screen).contains(QStringLiteral("Zorvatin 20mg 10 Tablets")),
                                 10000);
        QVERIFY(foundNames(QStringLiteral("Quellomin"), screen).contains(QStringLiteral("Quellomin 5mg 15 Tablets")));
        // The draft went with the submission.
        const std::optional<SkuDraft> draft = waitForTask(SkuUploadDraftStore().fetchDataFromDatabase());
        // Both no draft at all and a draft without rows count as gone.
        QVERIFY(!draft || draft->rows.isEmpty());
    }

    void theMigrationEndsOnTheBillingScreen()
    {
        startMigrationBackend();
        // A failed check in the helper ends only the helper; without this the test would go on
        // with no backend.
        if (QTest::currentTestFailed())
            return;
        SKUUpload *screen = open(true);
        QVERIFY(screen);
        const QString path = m_fixture->scratch() + QStringLiteral("/export.xlsx");
        // The second row fails the HSN check and is sent all the same; the
        // third is mapped to a SKU the store has, not created.
        QVERIFY(writeUploadWorkbook(path, {exportRow(QStringLiteral("Old name"), QStringLiteral("Product"), QStringLiteral("HSN")),
                                           exportRow(QStringLiteral("OLD VELMORA"), QStringLiteral("Velmora"), QStringLiteral("3004")),
                                           exportRow(QStringLiteral("OLD TRENDIX"), QStringLiteral("Trendix"), QStringLiteral("30041")),
                                           exportRow(QStringLiteral("OLD KNOWN"), QStringLiteral("Skipora"), QStringLiteral("3004"),
                                                     QStringLiteral("TRUE"))}));
        // No format is chosen first: in the migration the screen already reads the export's fixed
        // columns.
        QVERIFY(readFile(screen, path));
        QCOMPARE(screen->model()->rowCount(), 3);
        // The cell held "TRUE"; the model keeps the flag in lower case.
        QCOMPARE(screen->model()->rows().at(2).skipNewSkuCreation(), QStringLiteral("true"));
        QCOMPARE(screen->model()->rows().at(0).sourceMedicineName(), QStringLiteral("OLD VELMORA"));
        // -1 is no row, so a 1 afterwards must come from validateAll. "30041" has five digits,
        // while the rows before and after it pass with four.
        int firstInvalid = -1;
        QVERIFY(!screen->model()->validateAll(&firstInvalid));
        QCOMPARE(firstInvalid, 1);
        // Saved here so that the check at the end of the test has a draft that could have been
        // left behind.
        QTest::mouseClick(screen->saveDraftButton(), Qt::LeftButton);
        QTRY_COMPARE(flashText(m_fixture->window()), QStringLiteral("Draft Saved Successfully"));

        // The submission ends by removing the screen. The guard turns null when it is deleted,
        // whereas the raw pointer would dangle.
        const QPointer<SKUUpload> guard(screen);
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        // Getting here shows that the invalid row did not hold up the submission, unlike in the
        // ordinary upload, where Submit refuses.
        QTRY_VERIFY_WITH_TIMEOUT(isBillingScreenAlone(), 15000);
        QTRY_VERIFY(!guard);
        // The message is shown on the window, so it can still be read after the screen is gone.
        QCOMPARE(flashText(m_fixture->window()), SKUUpload::kMigrationDone);

        // The lambda is called on the spot, so each try reads the documents again. Exactly one is
        // accepted: a second for the same store and machine fails the check.
        QTRY_VERIFY_WITH_TIMEOUT(
            [] {
                const QList<QJsonObject> docs = statusDocuments(SessionContext::currentStoreID, SessionContext::machineUUID);
                return docs.size() == 1
                       && docs.first().value(QStringLiteral("migrationStatus")).toString() == QLatin1String("completed");
            }(),
            10000);
        // The upload screen no longer exists, so the searches need a new page as their context.
        QWidget *context = m_fixture->pushPage();
        QVERIFY(foundNames(QStringLiteral("Velmora"), context).contains(QStringLiteral("Velmora 500mg 10 Tablets")));
        QVERIFY(foundNames(QStringLiteral("Trendix"), context).contains(QStringLiteral("Trendix 500mg 10 Tablets")));
        QVERIFY(!foundNames(QStringLiteral("Skipora"), context).contains(QStringLiteral("Skipora 500mg 10 Tablets")));
        const std::optional<SkuDraft> draft = waitForTask(SkuUploadDraftStore().fetchDataFromDatabase());
        QVERIFY(!draft || draft->rows.isEmpty());
    }

    void aFailedBookingKeepsTheRowsAndSubmitBooksAgainAlone()
    {
        startMigrationBackend();
        if (QTest::currentTestFailed())
            return;
        // The first booking fails as a server that is away would; the next goes through.
        int bookings = 0;
        // Kept so that the replacement can pass the second call on to the wired operation, and so
        // that it can be put back at the end.
        const SkuUploadServices::InsertFinalInventory real = SkuUploadServices::insertFinalInventory();
        QVERIFY(real);
        // The captures live in the lambda and not in the coroutine's frame, so the operation has
        // to stay set while a booking is under way. The counter is held by reference and the real
        // operation by value.
        SkuUploadServices::setInsertFinalInventory(
            [&bookings, real](QPointer<QWidget> context) -> QCoro::Task<std::optional<QJsonObject>> {
                ++bookings;
                if (bookings == 1)
                    co_return std::nullopt;
                co_return co_await real(context);
            });

        SKUUpload *screen = open(true);
        QVERIFY(screen);
        const QString path = m_fixture->scratch() + QStringLiteral("/export.xlsx");
        QVERIFY(writeUploadWorkbook(path, {exportRow(QStringLiteral("Old name"), QStringLiteral("Product"), QStringLiteral("HSN")),
                                           exportRow(QStringLiteral("OLD NIMBORA"), QStringLiteral("Nimbora"), QStringLiteral("3004"))}));
        QVERIFY(readFile(screen, path));
        // The draft is saved before the failure, so the check below can tell whether a failed
        // booking leaves it in place.
        QTest::mouseClick(screen->saveDraftButton(), Qt::LeftButton);
        QTRY_COMPARE(flashText(m_fixture->window()), QStringLiteral("Draft Saved Successfully"));

        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(flashText(m_fixture->window()), QStringLiteral("Error occured. Please try again later."),
                                  10000);
        QCOMPARE(bookings, 1);
        // This state makes the next Submit book without sending; the row stays in the grid and the
        // screen stays open.
        QVERIFY(screen->isBookingPending());
        QCOMPARE(screen->model()->rowCount(), 1);
        QCOMPARE(m_fixture->navigator()->currentPage(), screen);
        const std::optional<SkuDraft> kept = waitForTask(SkuUploadDraftStore().fetchDataFromDatabase());
        QVERIFY(kept);
        QCOMPARE(kept->rows.size(), 1);
        // A page on top serves as context for the search and is popped again, so that Submit can
        // be clicked on the upload screen.
        QWidget *probe = m_fixture->pushPage();
        // The SKU is already in the catalogue although the booking failed: the rows had been taken
        // before it was tried.
        QCOMPARE(foundNames(QStringLiteral("Nimbora"), probe).count(QStringLiteral("Nimbora 500mg 10 Tablets")), 1);
        m_fixture->navigator()->pop();

        // The rows were taken: Submit now books again and sends them no more.
        QTRY_VERIFY(m_fixture->navigator()->currentPage() == screen);
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(isBillingScreenAlone(), 15000);
        QCOMPARE(bookings, 2);
        QWidget *context = m_fixture->pushPage();
        // Still one record: had the second Submit sent the row again and created it anew, the
        // count would be 2.
        QCOMPARE(foundNames(QStringLiteral("Nimbora"), context).count(QStringLiteral("Nimbora 500mg 10 Tablets")), 1);
        // The replacement refers to the local counter, so it must not stay set once this test
        // returns.
        SkuUploadServices::setInsertFinalInventory(real);
    }
};

QTEST_MAIN(TestSkuUploadStandin)
#include "test_sku_upload_standin.moc"
