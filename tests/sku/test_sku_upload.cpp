// The SKU bulk upload screen on its own: the format picker and its dialogs,
// the grid by keyboard, the draft across openings, reading a file, and what
// Submit does with an invalid row (against a server that records requests).
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/session/session_context.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"
#include "sku/models/sku_constants.h"
#include "sku/models/sku_upload_model.h"
#include "sku/services/sku_upload_format_store.h"
#include "sku/services/sku_upload_reader.h"
#include "sku/views/manage_sku.h"
#include "sku/views/sku_custom_dropdown.h"
#include "sku/views/sku_upload.h"
#include "sku/views/sku_upload_format_dialog.h"
#include "sku/views/sku_upload_grid.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/wait_for.h"
#include "widgets/buttons/raised_button.h"

#include "held_reply_server.h"
#include "upload_workbook.h"
#include "support/flash_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QHeaderView>
#include <QtTest>

namespace {

// uploadsOf compares this for exact equality with a recorded request's path, so the slash at the
// end counts. oneSubmitAtATime also uses it to pick out the request to hold back.
const QString kUploadPath = QStringLiteral("/uploadOrRequestNewMultipleSku/");

// A row as a read or a restore builds it: its name composed.
Sku validRow(int i)
{
    // The arguments go by position, and the third is left empty. With i = 2 the product is
    // "Pyrexol 2" and the name the tests expect is "Pyrexol 2 650mg 15 Tablets", so the empty
    // value must leave no double space.
    Sku row(QStringLiteral("Halvestra Labs"), QStringLiteral("Pyrexol %1").arg(i), QString(),
               QStringLiteral("650mg"), QStringLiteral("15 Tablets"), QStringLiteral("Paracetamol"),
               QStringLiteral("Active"), QStringLiteral("Strip"), QStringLiteral("3004"), QStringLiteral("12%"));
    // The name has to be composed after the parts are set. The submit test later compares it with
    // the skuName in the request body.
    row.assignSku();
    return row;
}

// Keeps order and repeats, so callers can compare the whole sequence or count how often one name
// occurs.
QStringList namesOf(const QList<SkuProfile1> &list)
{
    QStringList names;
    for (const SkuProfile1 &profile : list)
        names << profile.profileName;
    return names;
}

// Filters what the server has recorded so far down to uploads, because the screen may ask for
// other things that must not be counted. Call it again after a wait, since the result is a copy
// taken at that moment.
QList<RecordedRequest> uploadsOf(const HeldReplyServer &server)
{
    QList<RecordedRequest> uploads;
    for (const RecordedRequest &request : server.requests())
        if (request.path == kUploadPath)
            uploads << request;
    return uploads;
}


} // namespace

// Qt Test runs each function under "private Q_SLOTS" as a test, with init before and cleanup after
// it. The helpers sit in plain private sections so that they are not run as tests. A typical test
// calls open, acts on the screen's widgets, and calls close and open again where it needs to see
// what was stored.
class TestSkuUpload : public QObject {
    Q_OBJECT
private:
    // Built anew by init and destroyed by cleanup. A screen obtained from open belongs to one test
    // and must not be kept for the next.
    std::unique_ptr<AppFixture> m_fixture;
    FakePlatform m_platform;

    // Returns null when the pushed page is not an SKUUpload or when loading takes longer than ten
    // seconds, so callers check the result with QVERIFY before using it.
    SKUUpload *open(bool isMigration = false)
    {
        // Puts a page beneath the screen, so that the pop in close has something to go back to.
        m_fixture->pushPage(QStringLiteral("list"));
        QWidget *page = m_fixture->navigator()->pushNamed(QStringLiteral("SKUUpload"), {isMigration});
        auto *screen = qobject_cast<SKUUpload *>(page);
        // Formats and draft are loaded after the push. Without waiting for both, a test could read
        // the format list or the row count before the stored data has arrived.
        if (screen && !QTest::qWaitFor([screen] { return screen->formatsLoaded() && screen->draftLoaded(); }, 10000))
            return nullptr;
        return screen;
    }

    // Leaves the screen and lets it go.
    void close(SKUUpload *screen)
    {
        // QPointer turns null when the object is destroyed, so the wait below ends on the real
        // deletion and not just on the page leaving the navigator. The next open then meets no
        // leftover screen, and what it shows must come from storage.
        const QPointer<SKUUpload> guard(screen);
        m_fixture->navigator()->pop();
        QTRY_VERIFY(!guard);
    }

    // Waits for a dialog that both exists and is visible, and gives null after five seconds. A
    // dialog still closing would satisfy the wait too, so tests that open a second one first wait
    // for openDialog() to become null.
    SkuUploadFormatDialog *waitDialog(SKUUpload *screen)
    {
        if (!QTest::qWaitFor([screen] { return screen->openDialog() && screen->openDialog()->isVisible(); }, 5000))
            return nullptr;
        return screen->openDialog();
    }

    // Defines a format in the dialog as a user would and saves it.
    bool defineFormat(SKUUpload *screen, const QMap<QString, QString> &typed)
    {
        screen->setPanelOpen(true);
        screen->formatPicker()->chooseSuggestion(QString::fromLatin1(kCreateNewFormatName));
        SkuUploadFormatDialog *dialog = waitDialog(screen);
        if (!dialog)
            return false;
        // QMap iterates in key order, not in the order the caller wrote the pairs: "GST" comes
        // before "hsn", and "hsn" before "profileName". Each key must be a field name that the
        // dialog's input() knows.
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            QTest::keyClicks(dialog->input(it.key()), it.value());
        // Taken before the click, because success is judged by the list growing by exactly one
        // entry.
        const qsizetype before = screen->formatList().size();
        dialog->actionButton()->click();
        // A save that adds nothing, such as one under an existing name, returns false after the
        // full five seconds. A test that expects false therefore pays for that wait.
        return QTest::qWaitFor([&] { return screen->formatList().size() == before + 1; }, 5000);
    }

    // Reads the display role, the text the grid shows, and not the Sku behind it. An invalid index
    // also gives an empty string, so check the row count before relying on an empty result.
    QString cellText(SKUUpload *screen, int row, int column)
    {
        return screen->model()->index(row, column).data(Qt::DisplayRole).toString();
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        // Key presses and focus depend on an active window, and the keyboard tests call setFocus
        // on the grid.
        QApplication::setActiveWindow(m_fixture->window());
        // User and store decide whose draft is loaded, so they are set before a screen opens.
        // Setting them for each test also undoes the switching done in
        // aDraftIsRestoredWhenTheScreenOpensAgain.
        SharedStates::get<SignedInUserState>()->userData.userID = QStringLiteral("USR-CLERK-1");
        SessionContext::currentStoreID = QStringLiteral("STR-0001");
        SessionContext::currentPosID = QStringLiteral("POS-1");
    }
    void cleanup()
    {
        // The fixture goes first, so that pages being torn down with it still find the platform
        // services installed. This is the reverse of the order in init.
        m_fixture.reset();
        PlatformServices::clear();
    }

    void theSkuListOpensItInOrdinaryMode()
    {
        auto *list = new ManageSKU;
        // The list is pushed as an object instead of by route name, because the test needs its
        // addMultipleLink().
        m_fixture->navigator()->push(list);
        auto *link = qobject_cast<QAbstractButton *>(list->addMultipleLink());
        QVERIFY(link);
        QCOMPARE(link->text(), QStringLiteral("Add Multiple SKU's"));
        link->click();
        QTRY_VERIFY(qobject_cast<SKUUpload *>(m_fixture->navigator()->currentPage()));
        auto *screen = qobject_cast<SKUUpload *>(m_fixture->navigator()->currentPage());
        QVERIFY(!screen->isMigration());
        // Two pages: the list and the upload screen on top of it. A higher number would mean that
        // the click had pushed more than once.
        QCOMPARE(m_fixture->navigator()->depth(), 2);
    }

    void thePickerStartsWithTheTwoFixedEntriesThenTheSavedOnes()
    {
        // Saved through a store object of the test's own before the screen exists, so the entry
        // can reach the picker only by being read from storage.
        SkuUploadFormatStore store;
        SkuProfile1 saved;
        saved.profileName = QStringLiteral("Supplier's list");
        saved.rowStartIndex = QStringLiteral("2");
        saved.product = QStringLiteral("b");
        QVERIFY(waitForTask(store.saveUploadFormat(saved)).has_value());

        SKUUpload *screen = open();
        QVERIFY(screen);
        // Compares the whole profile and not just its name, so the columns that the fixed entry
        // maps are covered as well.
        QCOMPARE(screen->formatList().value(0), migrationSkuProfile());
        QCOMPARE(screen->formatList().value(1), createNewFormatEntry());
        QCOMPARE(namesOf(screen->formatList()),
                 (QStringList{QStringLiteral("Migration New Sku"), QStringLiteral("+ Create New Format"),
                              QStringLiteral("Supplier's list")}));
        // The picker offers what the list holds.
        QCOMPARE(screen->formatPicker()->names(), namesOf(screen->formatList()));

        // A name new in this visit joins the end, its letters upper-cased.
        QVERIFY(defineFormat(screen, {{QStringLiteral("profileName"), QStringLiteral("Chemist")},
                                      {QStringLiteral("rowStartIndex"), QStringLiteral("3")},
                                      {QStringLiteral("product"), QStringLiteral("c")}}));
        QCOMPARE(screen->formatList().last().profileName, QStringLiteral("Chemist"));
        // Typed as "c" above and expected as "C" in the list.
        QCOMPARE(screen->formatList().last().product, QStringLiteral("C"));
        QCOMPARE(screen->formatPicker()->names().last(), QStringLiteral("Chemist"));
        // A name that exists adds nothing.
        QVERIFY(!defineFormat(screen, {{QStringLiteral("profileName"), QStringLiteral("Chemist")}}));
        // defineFormat also returns false when no dialog appears, so the count confirms that the
        // name is still there exactly once.
        QCOMPARE(namesOf(screen->formatList()).count(QStringLiteral("Chemist")), 1);
    }

    void createNewFormatOpensTheDefineDialogEmpty()
    {
        SKUUpload *screen = open();
        QVERIFY(screen);
        screen->setPanelOpen(true);
        // A format picked before leaves its texts in the form ...
        screen->formatPicker()->chooseSuggestion(QStringLiteral("Migration New Sku"));
        // Proves that the form held something beforehand. Otherwise the empty fields checked
        // further down would say nothing about clearing.
        QCOMPARE(screen->formatForm().hsn, QStringLiteral("F"));
        // ... which "+ Create New Format" empties before the dialog shows it.
        screen->formatPicker()->chooseSuggestion(QString::fromLatin1(kCreateNewFormatName));
        SkuUploadFormatDialog *dialog = waitDialog(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->mode(), SkuUploadFormatDialog::Mode::Define);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("formatTitle"))->text(),
                 QStringLiteral("Define Data Upload Format"));
        // Goes through the dialog's own field table, so a field added there is covered without a
        // change here. The field name is the failure message and tells which input was missing or
        // filled.
        for (const auto &field : SkuUploadFormatDialog::fields()) {
            QLineEdit *input = dialog->input(QLatin1String(field.name));
            QVERIFY2(input, field.name);
            QVERIFY2(input->text().isEmpty(), field.name);
        }
        QCOMPARE(screen->formatForm(), SkuProfile1{});
        // Half the window wide, 55 % high.
        const QSizeF area = dialog->areaSize();
        // The share is cut to a whole number and never falls below 360. An area of 1000 by 800
        // gives a card of 500 by 440, while 600 by 600 gives 360 by 360, since 300 and 330 are
        // both under the minimum.
        QCOMPARE(dialog->card()->width(), qMax(360, int(area.width() * 0.5)));
        QCOMPARE(dialog->card()->height(), qMax(360, int(area.height() * 0.55)));
    }

    void aClickOutsideSavesNothingButTheFormKeepsTheTyping()
    {
        SKUUpload *screen = open();
        QVERIFY(screen);
        screen->setPanelOpen(true);
        const qsizetype before = screen->formatList().size();
        screen->formatPicker()->chooseSuggestion(QString::fromLatin1(kCreateNewFormatName));
        SkuUploadFormatDialog *dialog = waitDialog(screen);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->input(QStringLiteral("profileName")), QStringLiteral("Half done"));
        QTest::keyClicks(dialog->input(QStringLiteral("hsn")), QStringLiteral("J"));
        // The point is in the dialog's own coordinates, close to its top left corner, where the
        // surroundings of the card are expected and not the card itself.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!screen->openDialog());
        // That nothing was saved cannot be polled for, so a fixed pause gives an unwanted save
        // time to show up before the checks.
        QTest::qWait(200);
        QCOMPARE(screen->formatList().size(), before);
        // Asks a fresh store, not the screen, so the answer comes from storage: abandoning the
        // dialog must not leave a current format behind.
        QVERIFY(!waitForTask(SkuUploadFormatStore().currentFormat()).has_value());

        screen->viewFormatButton()->click();
        SkuUploadFormatDialog *view = waitDialog(screen);
        QVERIFY(view);
        QCOMPARE(view->mode(), SkuUploadFormatDialog::Mode::View);
        // View mode shows its texts in labels reached through value(), where define mode has line
        // edits reached through input().
        QCOMPARE(view->value(QStringLiteral("profileName"))->text(), QStringLiteral("Half done"));
        QCOMPARE(view->value(QStringLiteral("hsn"))->text(), QStringLiteral("J"));
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("formatLine"))->text(),
                 QStringLiteral("View column label for the below data headings"));
        view->actionButton()->click();
        QTRY_VERIFY(!screen->openDialog());
    }

    void aSavedFormatShowsItsLettersAfterReopening()
    {
        SKUUpload *screen = open();
        QVERIFY(screen);
        QVERIFY(defineFormat(screen, {{QStringLiteral("profileName"), QStringLiteral("Distributor")},
                                      {QStringLiteral("rowStartIndex"), QStringLiteral("2")},
                                      {QStringLiteral("hsn"), QStringLiteral("F")},
                                      {QStringLiteral("GST"), QStringLiteral("G")}}));
        // A new screen starts with an empty form, so the letters checked later must come from the
        // stored format and not from the typing above.
        close(screen);

        screen = open();
        QVERIFY(screen);
        // Before any pick in this visit the view shows an empty form.
        screen->setPanelOpen(true);
        screen->viewFormatButton()->click();
        SkuUploadFormatDialog *view = waitDialog(screen);
        QVERIFY(view);
        QCOMPARE(view->value(QStringLiteral("hsn"))->text(), QString());
        view->actionButton()->click();
        QTRY_VERIFY(!screen->openDialog());

        QVERIFY(namesOf(screen->formatList()).contains(QStringLiteral("Distributor")));
        // Picking the saved name is what fills the form, and the view dialog then shows that form.
        screen->formatPicker()->chooseSuggestion(QStringLiteral("Distributor"));
        screen->viewFormatButton()->click();
        view = waitDialog(screen);
        QVERIFY(view);
        QCOMPARE(view->value(QStringLiteral("hsn"))->text(), QStringLiteral("F"));
        QCOMPARE(view->value(QStringLiteral("GST"))->text(), QStringLiteral("G"));
        QCOMPARE(view->value(QStringLiteral("profileName"))->text(), QStringLiteral("Distributor"));
    }

    void aDraftIsRestoredWhenTheScreenOpensAgain()
    {
        SKUUpload *screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->model()->rowCount(), 0);
        screen->model()->setRows({validRow(1), validRow(2)});
        screen->fileField()->setText(QStringLiteral("stock.xlsx"));
        // A correction made in the grid is part of the draft.
        QVERIFY(screen->model()->setData(screen->model()->index(1, SkuUploadModel::Pack),
                                         QStringLiteral("10 Tablets")));
        QTest::mouseClick(screen->saveDraftButton(), Qt::LeftButton);
        // The message marks the end of the save. Closing before it appears could let the next
        // screen read the store too early.
        QTRY_COMPARE(flashText(m_fixture->window()), QStringLiteral("Draft Saved Successfully"));
        close(screen);

        screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->model()->rowCount(), 2);
        QCOMPARE(screen->fileField()->text(), QStringLiteral("stock.xlsx"));
        QCOMPARE(cellText(screen, 1, SkuUploadModel::Pack), QStringLiteral("10 Tablets"));
        // Row index 1 was built with "15 Tablets", so this shows that the name was composed again
        // from the corrected pack and saved in that state.
        QCOMPARE(cellText(screen, 1, SkuUploadModel::SkuName), QStringLiteral("Pyrexol 2 650mg 10 Tablets"));
        QCOMPARE(cellText(screen, 0, SkuUploadModel::Gst), QStringLiteral("12%"));

        // Another user of the store, and the same user in another store, do not see it.
        close(screen);
        // Changed while no upload screen is open, so the next open loads under the new user from
        // the start.
        SharedStates::get<SignedInUserState>()->userData.userID = QStringLiteral("USR-CLERK-2");
        screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->model()->rowCount(), 0);
        close(screen);
        SharedStates::get<SignedInUserState>()->userData.userID = QStringLiteral("USR-CLERK-1");
        // The user is back to the first one, so just the store differs from the saved draft.
        SessionContext::currentStoreID = QStringLiteral("STR-0002");
        screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->model()->rowCount(), 0);
        close(screen);
        SessionContext::currentStoreID = QStringLiteral("STR-0001");
        screen = open();
        QVERIFY(screen);
        // Back under the first user and store both rows are still there, so opening the screen
        // under the other identities neither replaced nor removed the draft.
        QCOMPARE(screen->model()->rowCount(), 2);
    }

    void deletingTheLastRowClearsTheDraft()
    {
        SKUUpload *screen = open();
        QVERIFY(screen);
        screen->model()->setRows({validRow(1), validRow(2)});
        QTest::mouseClick(screen->saveDraftButton(), Qt::LeftButton);
        QTRY_COMPARE(flashText(m_fixture->window()), QStringLiteral("Draft Saved Successfully"));

        // The delete icon by mouse, then by keyboard on the row left.
        SkuUploadGrid *grid = screen->grid();
        // visualRect gives viewport coordinates, which is why the click below goes to the viewport
        // and not to the grid.
        const QRect cell = grid->visualRect(screen->model()->index(0, SkuUploadModel::Delete));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(screen->model()->rowCount(), 1);
        close(screen);
        screen = open();
        QVERIFY(screen);
        // One deleted row of two: the draft is as saved.
        QCOMPARE(screen->model()->rowCount(), 2);

        grid = screen->grid();
        grid->setFocus();
        // Rows move up after a deletion, so row 0 is the target each time: first the row for
        // validRow(1), then the one for validRow(2). The current index is set again in each pass
        // so that it does not depend on where the grid leaves it.
        for (int left = 2; left > 0; --left) {
            grid->setCurrentIndex(screen->model()->index(0, SkuUploadModel::Delete));
            QTest::keyClick(grid, Qt::Key_Delete);
        }
        QCOMPARE(screen->model()->rowCount(), 0);
        // Clearing the stored draft gives no message to wait for, so a fixed pause lets it finish
        // before the screen is closed.
        QTest::qWait(300);
        close(screen);
        screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->model()->rowCount(), 0);
    }

    void submitWithAnInvalidRowSendsNothingAndShowsTheRow()
    {
        // Answers each request at once, so an upload that slipped past the check would be recorded
        // and counted below.
        HeldReplyServer server([](const RecordedRequest &) { return ScriptedReply{}; });
        // Set before the screen opens, so that its requests go to this server from the beginning.
        ApiConstants::setBaseUrl(server.baseUrl());
        SKUUpload *screen = open();
        QVERIFY(screen);
        QList<Sku> rows;
        for (int i = 0; i < 400; ++i)
            rows << validRow(i);
        // Far below what is drawn: no HSN, so the check fails there alone.
        rows[317].setValue(Sku::Field::hsn, QString());
        screen->model()->setRows(rows);
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        // The current cell moving to the failing row is the sign that the check has run. Rows
        // count from 0, so 317 is the 318th row.
        QTRY_COMPARE(screen->grid()->currentIndex().row(), 317);
        QTest::qWait(300);
        QCOMPARE(uploadsOf(server).size(), 0);
        const QRect shown = screen->grid()->visualRect(screen->grid()->currentIndex());
        // Touching the visible area is enough. The cell need not be shown in full.
        QVERIFY(screen->grid()->viewport()->rect().intersects(shown));
        QCOMPARE(screen->model()->cellMessage(317, SkuUploadModel::Hsn), QStringLiteral("This field is required"));
        QCOMPARE(screen->model()->rowCount(), 400);
    }

    void oneSubmitAtATime()
    {
        // The upload is held back; anything else the page asks for is answered.
        HeldReplyServer server([](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            // Returning nullopt leaves the request unanswered until release is called. That keeps
            // the submission running for as long as the checks below need.
            if (request.path == kUploadPath)
                return std::nullopt;
            return ScriptedReply{};
        });
        ApiConstants::setBaseUrl(server.baseUrl());
        SKUUpload *screen = open();
        QVERIFY(screen);
        screen->model()->setRows({validRow(1)});
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(server.heldCount(), 1);
        QVERIFY(screen->isSubmitting());
        QVERIFY(!screen->submitButton()->isEnabled());
        QVERIFY(!screen->saveDraftButton()->isEnabled());
        QVERIFY(!screen->processButton()->isEnabled());
        // The button is disabled and ignores this click, so the direct call on the next line is
        // what tests that the submission itself refuses to run twice.
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        fireAndForgetSubmitAgain(screen);
        QTest::qWait(300);
        QCOMPARE(uploadsOf(server).size(), 1);
        // The body is a JSON array with one object per row, so a single row gives an array of one.
        const QJsonArray sent = QJsonDocument::fromJson(uploadsOf(server).first().body).array();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().toObject().value(QStringLiteral("skuName")).toString(),
                 QStringLiteral("Pyrexol 1 650mg 15 Tablets"));

        // The first function picks which held requests to answer, here each of them, and the
        // second supplies the reply. Until this point the submission cannot finish.
        server.release([](const RecordedRequest &) { return true; },
                       [](const RecordedRequest &) { return ScriptedReply{}; });
        QTRY_COMPARE(flashText(m_fixture->window()), QStringLiteral("SKU Uploaded Successfully"));
        // Success empties the grid, whereas aServerThatIsDownKeepsTheRows expects a failed
        // submission to leave it alone.
        QCOMPARE(screen->model()->rowCount(), 0);
        QVERIFY(screen->submitButton()->isEnabled());
        QVERIFY(!screen->isSubmitting());
    }

    void aServerThatIsDownKeepsTheRows()
    {
        SKUUpload *screen = open();
        QVERIFY(screen);
        // This test starts no server of its own and expects the submission to fail.
        screen->model()->setRows({validRow(1), validRow(2)});
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(!flashText(m_fixture->window()).isEmpty());
        // The rows are counted after the submission has ended, since a count taken while it runs
        // would not show what the failure does to them.
        QTRY_VERIFY(!screen->isSubmitting());
        QCOMPARE(screen->model()->rowCount(), 2);
        QVERIFY(flashText(m_fixture->window()) != QStringLiteral("SKU Uploaded Successfully"));
    }

    void aDamagedFileKeepsTheGridAndMayBeProcessedAgain()
    {
        SKUUpload *screen = open();
        QVERIFY(screen);
        // Reading needs a current format. Without this one the run would stop with the message
        // tested in withoutACurrentFormatNothingIsRead and never get as far as the damaged
        // content.
        QVERIFY(defineFormat(screen, {{QStringLiteral("profileName"), QStringLiteral("Plain")},
                                      {QStringLiteral("rowStartIndex"), QStringLiteral("2")},
                                      {QStringLiteral("product"), QStringLiteral("A")}}));
        screen->model()->setRows({validRow(1), validRow(2), validRow(3)});
        const QString damaged = m_fixture->scratch() + QStringLiteral("/damaged.xlsx");
        {
            // The inner block closes the file at its end, so the bytes are on disk before the
            // screen reads it.
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // An xlsx file is a ZIP archive, and these four bytes open a ZIP entry. The file thus
            // looks right at its start and fails further in. The space after \x04 matters as well,
            // because a hex escape takes in the hex digits that follow it.
            file.write("PK\x03\x04 this is not a workbook at all");
        }
        // The fake dialog returns this path when Browse is clicked, so no real file dialog opens.
        m_platform.fileDialogs->openAnswer = damaged;
        QVERIFY(!screen->processButton()->isEnabled());
        QTest::mouseClick(screen->browseButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->isFileReady());
        QCOMPARE(m_platform.fileDialogs->requests.last().detail, QStringLiteral("Excel (*.xlsx)"));
        QCOMPARE(screen->fileField()->text(), QStringLiteral("damaged.xlsx"));
        QVERIFY(screen->processButton()->isEnabled());

        QTest::mouseClick(screen->processButton(), Qt::LeftButton);
        // Checked without waiting: the click itself must switch the screen to processing, before
        // the event loop runs again.
        QVERIFY(screen->isProcessing());
        QVERIFY(screen->processingRow()->isVisible());
        // Full at once, before the pause.
        QCOMPARE(screen->progressBar()->value(), 100);
        QVERIFY(!screen->processButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isProcessing(), 10000);
        QCOMPARE(flashText(m_fixture->window()),
                 QStringLiteral("The file could not be read. Please check the file and its format."));
        QVERIFY(!screen->processingRow()->isVisible());
        QCOMPARE(screen->model()->rowCount(), 3);
        QCOMPARE(cellText(screen, 2, SkuUploadModel::ProductName), QStringLiteral("Pyrexol 3"));
        // After a failed read the same file stays on offer, whereas after a successful one the
        // button is expected to be disabled.
        QVERIFY(screen->processButton()->isEnabled());

        // Put right on disk, the same pick reads it.
        QVERIFY(writeUploadWorkbook(damaged, {{QStringLiteral("Product")}, {QStringLiteral("Calcivar")},
                                              {QStringLiteral("Dolinex")}}));
        QTest::mouseClick(screen->processButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isProcessing(), 10000);
        // The format starts at row 2 and takes the product from column A, so the heading is
        // skipped and two rows remain. They replace the three that were in the grid and are not
        // added to them.
        QCOMPARE(screen->model()->rowCount(), 2);
        QCOMPARE(cellText(screen, 0, SkuUploadModel::ProductName), QStringLiteral("Calcivar"));
        // The format maps nothing but the product, so the composed name is the product alone.
        QCOMPARE(cellText(screen, 1, SkuUploadModel::SkuName), QStringLiteral("Dolinex"));
        // Read once: offered again only after choosing a file.
        QVERIFY(!screen->processButton()->isEnabled());
    }

    void withoutACurrentFormatNothingIsRead()
    {
        SKUUpload *screen = open();
        QVERIFY(screen);
        // One row in the grid beforehand, so that the count at the end can show it was left alone.
        screen->model()->setRows({validRow(1)});
        const QString path = m_fixture->scratch() + QStringLiteral("/stock.xlsx");
        // A readable workbook, so the missing format is the one thing that can stop the read.
        QVERIFY(writeUploadWorkbook(path, {{QStringLiteral("x")}, {QStringLiteral("Calcivar")}}));
        m_platform.fileDialogs->openAnswer = path;
        screen->setPanelOpen(true);
        QTest::mouseClick(screen->browseButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->isFileReady());
        QTest::mouseClick(screen->processButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isProcessing(), 10000);
        QCOMPARE(flashText(m_fixture->window()), SkuUploadReader::kNoCurrentFormat);
        QCOMPARE(screen->model()->rowCount(), 1);
        QVERIFY(screen->processButton()->isEnabled());
    }

    void theUiRunsWhileAFileIsRead()
    {
        // Opened in migration mode, and no format is defined in this test. The old name is
        // expected from the first column and the product from the second.
        SKUUpload *screen = open(true);
        QVERIFY(screen);
        QList<QStringList> rows{{QStringLiteral("Old name"), QStringLiteral("Product")}};
        // Enough rows to make the read last. The heading takes sheet row 1, so OLD-0 stands in
        // sheet row 2 and OLD-59999 in sheet row 60001, which becomes grid row 59999.
        for (int i = 0; i < 60000; ++i)
            rows << QStringList{QStringLiteral("OLD-%1").arg(i), QStringLiteral("Calcivar %1").arg(i),
                                QStringLiteral("10 Tablets")};
        const QString path = m_fixture->scratch() + QStringLiteral("/big.xlsx");
        QVERIFY(writeUploadWorkbook(path, rows));
        m_platform.fileDialogs->openAnswer = path;
        QTest::mouseClick(screen->browseButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->isFileReady());
        // A timer of the UI thread keeps firing while the rows are read and
        // built: were they built on it, hardly a tick would fall in between.
        int ticksWhileReading = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (screen->isProcessing())
                ++ticksWhileReading;
        });
        QTest::mouseClick(screen->processButton(), Qt::LeftButton);
        // Lets most of the pause go by before the timer starts, so that the ticks of that idle
        // stretch are not counted.
        QTest::qWait(SKUUpload::kProcessPauseMs - 50);
        tick.start(2);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isProcessing(), 30000);
        QVERIFY2(ticksWhileReading > 15, qPrintable(QString::number(ticksWhileReading)));
        QCOMPARE(screen->model()->rowCount(), 60000);
        QCOMPARE(cellText(screen, 59999, SkuUploadModel::ProductName), QStringLiteral("Calcivar 59999"));
        // The old name is read from the Sku itself, since it is kept in the row beside the product
        // that the grid cell shows.
        QCOMPARE(screen->model()->rows().at(59999).sourceMedicineName(), QStringLiteral("OLD-59999"));
    }

    void theGridByKeyboard()
    {
        SKUUpload *screen = open();
        QVERIFY(screen);
        screen->model()->setRows({validRow(1), validRow(2)});
        SkuUploadGrid *grid = screen->grid();
        grid->setFocus();
        grid->setCurrentIndex(screen->model()->index(0, SkuUploadModel::CompanyName));
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(grid->currentIndex().column(), int(SkuUploadModel::ProductName));
        // Down must change the row and keep the column. The Tab and Backtab checks that follow
        // start from the product cell of row 1.
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->currentIndex().row(), 1);
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(grid->currentIndex().column(), int(SkuUploadModel::Variant));
        QTest::keyClick(grid, Qt::Key_Backtab);
        QCOMPARE(grid->currentIndex().column(), int(SkuUploadModel::ProductName));
        // Tab past a row's end goes on to the next row's first text cell.
        grid->setCurrentIndex(screen->model()->index(0, SkuUploadModel::Delete));
        QTest::keyClick(grid, Qt::Key_Tab);
        // The whole index is compared, so both the step to the next row and the column it lands in
        // are tested.
        QCOMPARE(grid->currentIndex(), screen->model()->index(1, SkuUploadModel::SkuName));

        // Enter edits; the name follows each keystroke.
        grid->setCurrentIndex(screen->model()->index(1, SkuUploadModel::Pack));
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(grid->isEditing());
        auto *editor = grid->findChild<QLineEdit *>(QStringLiteral("skuUploadCellEditor"));
        QVERIFY(editor);
        // Typing then replaces "15 Tablets" instead of adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("1x10"));
        // Checked before Return is pressed, so the model must take the text while the editor is
        // still open.
        QCOMPARE(cellText(screen, 1, SkuUploadModel::SkuName), QStringLiteral("Pyrexol 2 650mg 1x10"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(cellText(screen, 1, SkuUploadModel::Pack), QStringLiteral("1x10"));
        // The editor may close a little after the key press, so this is polled, while the text
        // above must be there at once.
        QTRY_VERIFY(!grid->isEditing());

        // A choice cell opens its list from the keyboard and takes a choice by keys.
        grid->setFocus();
        grid->setCurrentIndex(screen->model()->index(1, SkuUploadModel::Gst));
        QTest::keyClick(grid, Qt::Key_Return);
        SkuCustomDropdown *box = grid->findChild<SkuCustomDropdown *>();
        QVERIFY(box);
        QTRY_VERIFY(box->view()->isVisible());
        QCOMPARE(box->count(), SkuConstants::gstList().size());
        // The list has to start on the cell's present value, because the single Down below counts
        // from it: one step from "12%" is expected to reach "18%". A change in the order of
        // gstList() would alter the result.
        QCOMPARE(box->value(), QStringLiteral("12%"));
        QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
        QTRY_COMPARE(cellText(screen, 1, SkuUploadModel::Gst), QStringLiteral("18%"));
        // Accepts either outcome, the dropdown destroyed or merely hidden, because both mean the
        // choice is over.
        QTRY_VERIFY(!grid->findChild<SkuCustomDropdown *>() || !grid->findChild<SkuCustomDropdown *>()->isVisible());

        // Enter on the delete icon removes that row.
        grid->setFocus();
        grid->setCurrentIndex(screen->model()->index(0, SkuUploadModel::Delete));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(screen->model()->rowCount(), 1);
        // The remaining row was at index 1 before the deletion, which shows that the right one was
        // removed.
        QCOMPARE(cellText(screen, 0, SkuUploadModel::ProductName), QStringLiteral("Pyrexol 2"));
    }

    void addRowScrollsToTheNewRow()
    {
        SKUUpload *screen = open();
        QVERIFY(screen);
        QList<Sku> rows;
        // Fills rows 0 to 299, far more than the window can show, so the row added next gets index
        // 300 and can be seen only after scrolling.
        for (int i = 0; i < 300; ++i)
            rows << validRow(i);
        screen->model()->setRows(rows);
        SkuUploadGrid *grid = screen->grid();
        QCOMPARE(grid->verticalScrollBar()->value(), 0);
        QTest::mouseClick(screen->addRowButton(), Qt::LeftButton);
        QCOMPARE(screen->model()->rowCount(), 301);
        QCOMPARE(grid->currentIndex().row(), 300);
        // The scroll starts after a delay and is animated, so the time limit is the sum of both
        // plus two seconds of slack. The bar must come to rest at its very end.
        QTRY_COMPARE_WITH_TIMEOUT(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum(),
                                  SkuUploadGrid::kScrollDelayMs + SkuUploadGrid::kScrollAnimationMs + 2000);
        QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
        // Serial numbers start at 1, so index 300 shows "301".
        QCOMPARE(cellText(screen, 300, SkuUploadModel::SerialNo), QStringLiteral("301"));
        QCOMPARE(cellText(screen, 300, SkuUploadModel::SkuName), QString());
    }

    // No heading of the grid is cut, however narrow the window: the grid scrolls instead.
    void everyHeadingFitsItsColumn()
    {
        // Done before the screen opens, so its columns are laid out for the narrow window from the
        // start.
        m_fixture->window()->resize(900, 600);
        SKUUpload *screen = open();
        QVERIFY(screen);
        SkuUploadGrid *grid = screen->grid();
        QFont heading = grid->horizontalHeader()->font();
        // Bold text is usually wider, so measuring in bold is the stricter check. With 12 pixels
        // of room added, a heading 80 pixels wide needs a column of at least 92.
        heading.setBold(true);
        const QFontMetrics metrics(heading);
        for (int c = 0; c < screen->model()->columnCount(); ++c) {
            const QString text = screen->model()->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(grid->columnWidth(c) >= metrics.horizontalAdvance(text) + 12, qPrintable(text));
        }
    }

private:
    // The number of uploads on the server is what counts, so the result of the second call is
    // dropped. It has to be called while the first upload is still held back.
    static void fireAndForgetSubmitAgain(SKUUpload *screen)
    {
        // Even called directly while a submission runs, nothing more is sent.
        waitForTask(screen->saveToDatabase());
    }
};

// Supplies main with the application object that widgets need. The .moc file is included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSkuUpload)
#include "test_sku_upload.moc"
