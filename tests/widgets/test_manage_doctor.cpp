/*
 * Drives the doctor form through real clicks and keys and checks what it shows, sends and reports.
 * init() gives each test its own application window, scripted server and log of saved doctors;
 * open() then shows the form over the page and ties its on saved callback to that log. A test sets
 * the server's reply first, presses Save, and waits for the request to end before it reads the
 * log, the flash bars or the recorded request. Success is looked for in the main window and
 * warnings in the dialog, which stays open after a failed save. One test talks to a separate
 * backend process.
 */
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "sales/services/doctor_services.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dialogs/manage_doctor.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {

using Field = ManageDoctor::Field;
// Registering and editing both post here, so replies are set and requests counted under this one
// path.
const QString kPath = QStringLiteral("/registerNewDoctor/");

// Decodes a form body into a map for comparing. QUrlQuery leaves a plus sign as it is, so a blank
// sent as "+" would not come back as a blank. Of a field sent twice the map keeps the later value.
QMap<QString, QString> formOf(const QByteArray &body)
{
    QMap<QString, QString> fields;
    const QUrlQuery query(QString::fromUtf8(body));
    for (const auto &item : query.queryItems(QUrl::FullyDecoded))
        fields.insert(item.first, item.second);
    return fields;
}

// A doctor with no field empty, so an edit that loses one shows up in a comparison. All eleven
// arguments are strings, so two swapped ones would still compile; keep them in the constructor's
// order.
Doctor billDoctor()
{
    return Doctor(QStringLiteral("KMC-1001"), QStringLiteral("Ananya"), QStringLiteral("Nair"),
                  QStringLiteral("9000003001"), QStringLiteral("ananya@clinic.example"), QStringLiteral("12 Cross"),
                  QStringLiteral("Mysuru"), QStringLiteral("570001"), QStringLiteral("Diabetologist"),
                  QStringLiteral("MBBS, MD"), QStringLiteral("5"));
}

// What the opener learns through on saved.
struct SavedLog {
    // One entry for each call of on saved, so the size also tells how often a save was reported.
    QList<Doctor> doctors;
};

} // namespace

// The members are rebuilt for each test and each data row, so no request, window or saved doctor
// carries over from the one before.
class TestManageDoctor : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    // Shared with the callbacks handed to the dialogs, because a save may be reported after its
    // dialog is gone.
    std::shared_ptr<SavedLog> m_saved;
    // Does not own the page, and turns null when the page is destroyed.
    QPointer<QWidget> m_page;

    // Opens the form over the page. The result is a guarded pointer, so a test can wait for the
    // dialog's deletion with !dialog instead of keeping a dangling pointer.
    QPointer<ManageDoctor> open(std::optional<Doctor> doctor = std::nullopt, const QString &first = {},
                                const QString &last = {})
    {
        // The local copy lets the lambda capture the log and not this. A late callback then still
        // writes to the log of its own test, even after init() has put a new one in m_saved.
        std::shared_ptr<SavedLog> saved = m_saved;
        QPointer<ManageDoctor> dialog = ManageDoctor::showDialog(m_page, std::move(doctor), first, last,
                                                                 [saved](Doctor d) { saved->doctors.append(d); });
        return dialog;
    }

    // Replaces a field's text by key presses, which pass through the editor's own input handling
    // as setText would not. The field is cleared first because keys add to what is there; an empty
    // text therefore just leaves it empty.
    static void type(ManageDoctor *dialog, Field field, const QString &text)
    {
        QWidget *editor = dialog->editor(field);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->clear();
        else if (auto *multi = qobject_cast<QPlainTextEdit *>(editor))
            multi->clear();
        QTest::keyClicks(editor, text);
    }

    // Gives an empty string both when no bar is shown and when the bar is of another kind, so
    // comparing with a message checks the kind as well.
    static QString warningIn(QWidget *window)
    {
        FlashBar *bar = FlashBar::current(window);
        return bar && bar->kind() == FlashBar::Kind::Warning ? bar->text() : QString();
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        // Has to come before a dialog can save, since this server's address is new for each test.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_saved = std::make_shared<SavedLog>();
        m_page = m_fixture->pushPage();
    }
    void cleanup()
    {
        // The timeout is shared by the whole process. It is put back here and not at the end of
        // the test that shortens it, because a failed check leaves a test early while cleanup()
        // still runs.
        DoctorServices::setSaveTimeoutForTesting(DoctorServices::kSaveTimeout);
        m_server.reset();
        m_fixture.reset();
    }

    void newDoctorStartsShort()
    {
        QPointer<ManageDoctor> dialog = open(std::nullopt, QStringLiteral("Asha"), QStringLiteral("Rao"));
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Register Doctor"));
        // Focus arrives through the event loop, after the dialog is shown, so it is waited for.
        QTRY_VERIFY(dialog->editor(Field::FirstName)->hasFocus());
        QVERIFY(!dialog->isLongForm());
        QCOMPARE(dialog->text(Field::FirstName), QStringLiteral("Asha"));
        QCOMPARE(dialog->text(Field::LastName), QStringLiteral("Rao"));
        QVERIFY(dialog->text(Field::RegistrationNumber).isEmpty());
        QCOMPARE(dialog->label(Field::FirstName), QStringLiteral("First Name*"));
        QCOMPARE(dialog->label(Field::RegistrationNumber), QStringLiteral("Reg. No."));
        QCOMPARE(dialog->saveButton()->text(), QStringLiteral("Save"));
        QCOMPARE(dialog->moreDetailsButton()->text(), QStringLiteral("Add More Details"));
        QVERIFY(dialog->moreDetailsButton()->isVisible());
        QVERIFY(!dialog->editor(Field::ContactNumber)->isVisible());
        // 80% of the window, at most 600.
        QCOMPARE(dialog->card()->width(), qMin(600, qRound(0.8 * dialog->areaSize().width())));

        // The card is as tall as the short form: nothing to scroll.
        const int shortHeight = dialog->card()->height();
        QCOMPARE(dialog->scrollArea()->verticalScrollBar()->maximum(), 0);

        // The form switches within the click itself, so the checks below need no waiting. The
        // short height was taken before it, as the card grows here.
        QTest::mouseClick(dialog->moreDetailsButton(), Qt::LeftButton);
        QVERIFY(dialog->isLongForm());
        QVERIFY(dialog->card()->height() > shortHeight);
        QVERIFY(dialog->editor(Field::ContactNumber)->isVisible());
        QVERIFY(dialog->editor(Field::Commission)->isVisible());
        QVERIFY(!dialog->moreDetailsButton()->isVisible());
        QCOMPARE(dialog->saveButton()->text(), QStringLiteral("Save Doctor"));
        QCOMPARE(dialog->label(Field::Commission), QStringLiteral("Commission%"));
        QCOMPARE(dialog->label(Field::PinCode), QStringLiteral("Pin code"));
        QVERIFY(qobject_cast<QPlainTextEdit *>(dialog->editor(Field::Address)));
    }

    // Tab walks the form as it reads, in both forms.
    void tabFollowsTheForm()
    {
        QPointer<ManageDoctor> dialog = open();
        QTRY_VERIFY(dialog->editor(Field::FirstName)->hasFocus());
        // A failed QCOMPARE returns from the lambda only. The failure is recorded, and the walk
        // goes on from wherever the focus is, so read the first reported mismatch before the later
        // ones.
        auto tabTo = [&dialog](QWidget *expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        };
        tabTo(dialog->editor(Field::LastName));
        tabTo(dialog->editor(Field::RegistrationNumber));
        tabTo(dialog->moreDetailsButton());
        tabTo(dialog->saveButton());

        QTest::mouseClick(dialog->moreDetailsButton(), Qt::LeftButton);
        // The button just clicked is hidden in the long form, so the walk is started again from
        // the last field that both forms share.
        dialog->editor(Field::RegistrationNumber)->setFocus();
        // The address is a multi-line editor, which by default types a tab character; passing
        // through it shows that it hands Tab on. The hidden details button must be skipped between
        // registration number and contact number.
        for (Field f : {Field::ContactNumber, Field::Email, Field::Address, Field::City, Field::PinCode,
                        Field::Specialty, Field::Qualification, Field::Commission})
            tabTo(dialog->editor(f));
        tabTo(dialog->saveButton());
    }

    void editModeStartsLong()
    {
        // The two names are passed along with a doctor to show that the doctor's own names win.
        QPointer<ManageDoctor> dialog = open(billDoctor(), QStringLiteral("ignored"), QStringLiteral("ignored"));
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Edit Doctor"));
        QTRY_VERIFY(dialog->editor(Field::FirstName)->hasFocus());
        QVERIFY(dialog->isLongForm());
        QCOMPARE(dialog->saveButton()->text(), QStringLiteral("Update Doctor"));
        QVERIFY(!dialog->moreDetailsButton()->isVisible());
        QCOMPARE(dialog->text(Field::FirstName), QStringLiteral("Ananya"));
        QCOMPARE(dialog->text(Field::RegistrationNumber), QStringLiteral("KMC-1001"));
        QCOMPARE(dialog->text(Field::Address), QStringLiteral("12 Cross"));
        QCOMPARE(dialog->text(Field::Commission), QStringLiteral("5"));

        // The reply has no exclamation mark but the expected bar text does, so the bar is not a
        // plain copy of the server's message.
        m_server->setReply(kPath, {200, R"({"message":"Doctor updated successfully"})"});
        type(dialog, Field::City, QStringLiteral("Bengaluru"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_saved->doctors.size(), 1, 5000);
        // Only the city was typed. Comparing the whole doctor shows that the other fields went
        // through the form unchanged.
        Doctor expected = billDoctor();
        expected.city = QStringLiteral("Bengaluru");
        QCOMPARE(m_saved->doctors.first(), expected);
        // Success is shown in the main window, because the dialog goes away after a save.
        FlashBar *bar = FlashBar::current(m_fixture->window());
        QVERIFY(bar);
        QCOMPARE(bar->kind(), FlashBar::Kind::Success);
        QCOMPARE(bar->text(), QStringLiteral("Doctor updated successfully!"));
        QTRY_VERIFY(!dialog);
    }

    // Each case typed into the long form of a new doctor and saved: the messages
    // under the fields, and whether anything was sent.
    void validation_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("commission");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("brokenField"); // the one other field with a message
        QTest::addColumn<QString>("message");
        const QString names = QStringLiteral("Either first or last name is required");
        // For rows that must pass: the three expectation columns stay empty, which validation()
        // reads as a form that is sent.
        auto ok = [](const char *tag, const char *first, const char *last, const char *contact, const char *email,
                     const char *pin, const char *commission) {
            QTest::newRow(tag) << first << last << contact << email << pin << commission << "" << "" << "";
        };
        // The first name is fixed, so the name rule is met and the named field alone can stop the
        // save.
        auto broken = [](const char *tag, const char *contact, const char *email, const char *pin,
                         const char *commission, const char *field, const char *message) {
            QTest::newRow(tag) << "Asha" << "" << contact << email << pin << commission << "" << field << message;
        };
        ok("only a last name", "", "Rao", "", "", "", "");
        ok("only a first name", "Asha", "", "", "", "", "");
        // Blanks count as no name. The message then stands under both name fields, not just the
        // first.
        QTest::newRow("blank names") << "   " << "  " << "" << "" << "" << "" << names << "" << "";
        broken("contact of 9 digits", "987654321", "", "", "", "contact", "Enter valid contact number");
        ok("contact of 10 digits", "Asha", "", "9876543210", "", "", "");
        // These 12 characters hold only nine digits and still pass, so the contact rule goes by
        // length and not by digits. The next row passes with letters for the same reason.
        ok("contact of 12 characters, not digits", "Asha", "", "+91 98765-43", "", "", "");
        ok("contact of letters", "Asha", "", "call clinic first", "", "", "");
        broken("e-mail without @", "", "asha.clinic", "", "", "email", "Enter valid email");
        ok("e-mail with @", "Asha", "", "", "a@b", "", "");
        broken("pin code of 5", "", "", "56001", "", "pin", "Enter valid pin code");
        broken("pin code of 7", "", "", "5600011", "", "pin", "Enter valid pin code");
        ok("pin code of 6", "Asha", "", "", "", "560001", "");
        ok("commission 100", "Asha", "", "", "", "", "100");
        // Both ends of the range, 0 and 100, are allowed, and fractions between them too.
        ok("commission 0", "Asha", "", "", "", "", "0");
        ok("commission 12.5", "Asha", "", "", "", "", "12.5");
        broken("commission 100.5", "", "", "", "100.5", "commission", "Enter valid commission (0-100)");
        broken("commission negative", "", "", "", "-1", "commission", "Enter valid commission (0-100)");
        broken("commission a word", "", "", "", "ten", "commission", "Enter valid commission (0-100)");
    }
    void validation()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, contact);
        QFETCH(QString, email);
        QFETCH(QString, pin);
        QFETCH(QString, commission);
        QFETCH(QString, nameError);
        QFETCH(QString, brokenField);
        QFETCH(QString, message);
        // Refused by the server, so a valid form shows as one request and no wait.
        m_server->setReply(kPath, {400, R"({"error":"refused"})"});
        QPointer<ManageDoctor> dialog = open();
        QVERIFY(dialog);
        // The contact, e-mail, pin code and commission fields are shown only in the long form, so
        // it is opened before they are typed into.
        QTest::mouseClick(dialog->moreDetailsButton(), Qt::LeftButton);
        type(dialog, Field::FirstName, first);
        type(dialog, Field::LastName, last);
        type(dialog, Field::ContactNumber, contact);
        type(dialog, Field::Email, email);
        type(dialog, Field::PinCode, pin);
        type(dialog, Field::Commission, commission);
        // Typed as it is: no input filters its characters.
        QCOMPARE(dialog->text(Field::ContactNumber), contact);
        QCOMPARE(dialog->text(Field::Commission), commission);
        // Nothing is checked while typing.
        for (Field f : {Field::FirstName, Field::ContactNumber, Field::Email, Field::PinCode, Field::Commission})
            QVERIFY(dialog->errorText(f).isEmpty());

        // The fields are checked within the click, before anything is sent, so the messages can be
        // read at once.
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QCOMPARE(dialog->errorText(Field::FirstName), nameError);
        QCOMPARE(dialog->errorText(Field::LastName), nameError);
        // Turns the short words of the data table into fields. A word missing here would match no
        // field, and the loop below would then expect no message anywhere.
        const QHash<QString, Field> fields{{QStringLiteral("contact"), Field::ContactNumber},
                                           {QStringLiteral("email"), Field::Email},
                                           {QStringLiteral("pin"), Field::PinCode},
                                           {QStringLiteral("commission"), Field::Commission}};
        // Goes over all four fields, so the message must stand under the broken one and the other
        // three must be empty.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            QCOMPARE(dialog->errorText(it.value()), it.key() == brokenField ? message : QString());
        QVERIFY(dialog->errorText(Field::RegistrationNumber).isEmpty());

        const bool valid = nameError.isEmpty() && brokenField.isEmpty();
        // A valid form is waited for until the 400 is in, so that its request is counted. An
        // invalid one must not have begun to save at all.
        if (valid)
            QTRY_VERIFY(!dialog->isSaving());
        else
            QVERIFY(!dialog->isSaving());
        QCOMPARE(m_server->countFor(kPath), valid ? 1 : 0);
        QVERIFY(dialog->isVisible());
        // Empty for valid rows as well: their save was refused, and a refused save is not reported
        // to the opener.
        QVERIFY(m_saved->doctors.isEmpty());
    }

    void shortFormSendsEmptyDetails()
    {
        m_server->setReply(kPath, {200, R"({"message":"Doctor registered successfully","doctorID":"DOC-0100"})"});
        // Blanks around the given name, and around the two texts typed below, must be gone from
        // both the request and the saved doctor.
        QPointer<ManageDoctor> dialog = open(std::nullopt, QStringLiteral("  Asha "), QString());
        QVERIFY(dialog);
        type(dialog, Field::LastName, QStringLiteral("Rao  "));
        type(dialog, Field::RegistrationNumber, QStringLiteral(" KMC-7 "));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // Saving has begun by the time the click returns; the reply comes in later through the
        // event loop.
        QVERIFY(dialog->isSaving());
        QTRY_COMPARE_WITH_TIMEOUT(m_saved->doctors.size(), 1, 5000);

        QCOMPARE(m_server->countFor(kPath), 1);
        const RecordedRequest &sent = m_server->requests().last();
        QVERIFY(sent.header("content-type").startsWith("application/x-www-form-urlencoded"));
        const QMap<QString, QString> form = formOf(sent.body);
        // The whole map is compared, so the eight details hidden in the short form must be sent as
        // empty values. Leaving one out would fail just as an extra field would.
        const QMap<QString, QString> expected{
            {QStringLiteral("registrationNumber"), QStringLiteral("KMC-7")},
            {QStringLiteral("firstName"), QStringLiteral("Asha")},
            {QStringLiteral("lastName"), QStringLiteral("Rao")},
            {QStringLiteral("doctorPhoneNumber"), QString()},
            {QStringLiteral("doctorEmail"), QString()},
            {QStringLiteral("address"), QString()},
            {QStringLiteral("city"), QString()},
            {QStringLiteral("pincode"), QString()},
            {QStringLiteral("specialty"), QString()},
            {QStringLiteral("qualification"), QString()},
            {QStringLiteral("commission"), QString()}};
        QCOMPARE(form, expected);
        const Doctor saved = m_saved->doctors.first();
        QCOMPARE(saved.firstName, QStringLiteral("Asha"));
        QCOMPARE(saved.registrationNumber, QStringLiteral("KMC-7"));

        FlashBar *bar = FlashBar::current(m_fixture->window());
        QVERIFY(bar);
        QCOMPARE(bar->kind(), FlashBar::Kind::Success);
        QCOMPARE(bar->text(), QStringLiteral("Doctor registered successfully!"));
        QVERIFY(logContains(QStringLiteral("Doctor saved successfully on server.")));
        // The logged text comes from the trimmed doctor that was handed to the opener, not from
        // the fields as typed.
        QVERIFY(logContains(QStringLiteral("Saving doctor: ") + saved.toString()));
        QTRY_VERIFY(!dialog);
    }

    void refusedSaveKeepsTheDialog_data()
    {
        // The two rows differ in status, body and content type, to show that the outcome does not
        // depend on a readable JSON answer.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("400") << 400 << QByteArray(R"({"error":"Doctor could not be saved"})")
                             << QByteArray("application/json");
        // A gateway answering with a page of its own.
        QTest::newRow("502 page") << 502 << QByteArray("<html><body>Bad Gateway</body></html>")
                                  << QByteArray("text/html");
    }
    void refusedSaveKeepsTheDialog()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        m_server->setReply(kPath, {status, body, contentType});
        QPointer<ManageDoctor> dialog = open(std::nullopt, QStringLiteral("Asha"));
        QVERIFY(dialog);
        type(dialog, Field::RegistrationNumber, QStringLiteral("KMC-9"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isSaving());
        // Only the status gets into the message: the second row ends in "502" and shows nothing of
        // the HTML page. The bar is looked for in the dialog, which is still open.
        QCOMPARE(warningIn(dialog),
                 QStringLiteral("Error saving doctor: Exception: Failed to save doctor: ") + QString::number(status));
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->saveButton()->isLoading());
        QCOMPARE(dialog->text(Field::FirstName), QStringLiteral("Asha"));
        QCOMPARE(dialog->text(Field::RegistrationNumber), QStringLiteral("KMC-9"));
        QVERIFY(m_saved->doctors.isEmpty());
        // The user may save again.
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // A second request shows that the failure left the form ready to save.
        QTRY_COMPARE(m_server->countFor(kPath), 2);
        // Lets the second reply arrive before cleanup() takes the server away.
        QTRY_VERIFY(!dialog->isSaving());
    }

    void unansweredSaveSaysNoReply_data()
    {
        QTest::addColumn<bool>("serverDown");
        QTest::newRow("silent server") << false;
        QTest::newRow("server down") << true;
    }
    void unansweredSaveSaysNoReply()
    {
        QFETCH(bool, serverDown);
        if (serverDown) {
            // Replaces the address set by init(), so this save does not reach the scripted server.
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        } else {
            m_server->setSilent(kPath);
            // Makes the silent case give up after 300 ms, well within the five seconds waited
            // below.
            DoctorServices::setSaveTimeoutForTesting(std::chrono::milliseconds(300));
        }
        QPointer<ManageDoctor> dialog = open(std::nullopt, QStringLiteral("Asha"));
        QVERIFY(dialog);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isSaving(), 5000);
        // Both rows end in the same words: a timeout and a refused connection each count as no
        // reply, and there is no status to show.
        QCOMPARE(warningIn(dialog), QStringLiteral("Error saving doctor: Exception: Failed to save doctor: no reply"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->text(Field::FirstName), QStringLiteral("Asha"));
        QVERIFY(m_saved->doctors.isEmpty());
        QVERIFY(logContains(QStringLiteral("SALES      |  error while saving doctor ")));
    }

    void doublePressSendsOnce()
    {
        m_server->setReply(kPath, {400, R"({"error":"refused"})"});
        QPointer<ManageDoctor> dialog = open(std::nullopt, QStringLiteral("Asha"));
        QVERIFY(dialog);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QVERIFY(dialog->saveButton()->isLoading());
        QVERIFY(!dialog->saveButton()->isEnabled());
        // The disabled button drops this click. The direct call below goes round the button and so
        // tests the guard inside save() itself.
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // A save asked for directly meanwhile is dropped too.
        QCoro::waitFor(dialog->save());
        // The count is read once the save is over, so a second request sent in the meantime would
        // be seen.
        QTRY_VERIFY(!dialog->isSaving());
        QCOMPARE(m_server->countFor(kPath), 1);
    }

    void escapeCloses_data()
    {
        // Carried as int, which needs no meta type registration, and cast back in the test.
        QTest::addColumn<int>("field");
        QTest::newRow("from the first name") << int(Field::FirstName);
        // The address is a different kind of editor that handles many keys itself, so Escape has
        // to get past it too.
        QTest::newRow("from the address") << int(Field::Address);
    }
    void escapeCloses()
    {
        QFETCH(int, field);
        QPointer<ManageDoctor> dialog = open(billDoctor());
        QVERIFY(dialog);
        // The dialog's own first focus has to settle before another field is focused, or it could
        // take the focus back before the key is sent.
        QTRY_VERIFY(dialog->editor(Field::FirstName)->hasFocus());
        QWidget *editor = dialog->editor(static_cast<Field>(field));
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_Escape);
        // The dialog may be already deleted or only hidden. The null test must come first, as the
        // second half uses the pointer.
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(m_server->countFor(kPath), 0);
        QVERIFY(m_saved->doctors.isEmpty());
    }

    void closeIconSavesNothing()
    {
        QPointer<ManageDoctor> dialog = open(std::nullopt, QStringLiteral("Asha"));
        QVERIFY(dialog);
        // A name is filled in, so the form could have been saved; closing must still send nothing.
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QCOMPARE(m_server->countFor(kPath), 0);
        QVERIFY(m_saved->doctors.isEmpty());
    }

    // Registering and then editing a doctor end to end, with the stand-in backend.
    void registersAndEditsWithTheStandIn()
    {
        BackendProcess backend;
        // On failure the backend's own output becomes the test's message.
        QVERIFY2(backend.start(), backend.output().constData());
        QVERIFY(useStandInSession(backend));

        QPointer<ManageDoctor> dialog = open(std::nullopt, QStringLiteral("Kiran"));
        QVERIFY(dialog);
        type(dialog, Field::LastName, QStringLiteral("Hegde"));
        type(dialog, Field::RegistrationNumber, QStringLiteral("KMC-UI-1"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_saved->doctors.size(), 1, 5000);
        QCOMPARE(FlashBar::current(m_fixture->window())->text(), QStringLiteral("Doctor registered successfully!"));
        QTRY_VERIFY(!dialog);

        // Edits the doctor that the first save handed back, so that result must be complete enough
        // to open the form in edit mode.
        QPointer<ManageDoctor> edit = open(m_saved->doctors.first());
        QVERIFY(edit);
        type(edit, Field::City, QStringLiteral("Karwar"));
        QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
        // The same log goes on counting: one entry from registering and a second from this update.
        QTRY_COMPARE_WITH_TIMEOUT(m_saved->doctors.size(), 2, 5000);
        QCOMPARE(m_saved->doctors.last().city, QStringLiteral("Karwar"));
        QCOMPARE(FlashBar::current(m_fixture->window())->text(), QStringLiteral("Doctor updated successfully!"));
        QTRY_VERIFY(!edit);
    }

    void closedWhileSavingStillReportsTheSave()
    {
        m_server->setReply(kPath, {200, R"({"message":"Doctor registered successfully"})"});
        QPointer<ManageDoctor> dialog = open(std::nullopt, QStringLiteral("Asha"));
        QVERIFY(dialog);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QVERIFY(dialog->isSaving());
        // Escape is pressed while the request is still out, so the save has to live on without its
        // form.
        QTest::keyClick(dialog->editor(Field::FirstName), Qt::Key_Escape);
        QTRY_VERIFY(!dialog);
        // The opener still learns of the doctor, through the callback's own share of the log,
        // although the dialog has been destroyed.
        QTRY_COMPARE_WITH_TIMEOUT(m_saved->doctors.size(), 1, 5000);
        QCOMPARE(m_saved->doctors.first().firstName, QStringLiteral("Asha"));
        QCOMPARE(m_server->countFor(kPath), 1);
        // A save that ends after its dialog has closed is reported to the opener but shows no
        // success bar.
        QVERIFY(!FlashBar::current(m_fixture->window()));
    }
};

QTEST_MAIN(TestManageDoctor)
#include "test_manage_doctor.moc"
