// The customer register and update dialog: where its fields start, the form
// checks, and what a save does with the service's answer.
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "sales/model/customer_input_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/customer_input_dialog.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/responsive.h"
#include "support/flash_text.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

using Field = CustomerInputDialog::Field;
// QTest passes table cells through Qt's meta-type system, so the enum is declared here, at global
// scope and before the class, to serve as the first column of the formChecks table.
Q_DECLARE_METATYPE(CustomerInputDialog::Field)

namespace {

// These paths are the keys for both setReply() and countFor(), so a test scripts the answer and
// counts the requests of one endpoint with the same constant.
const QString kRegister = QStringLiteral("/registerNewUser/");
const QString kUpdate = QStringLiteral("/updateUser/");

// The content type stays plain text even where a test sends a JSON body, so those rows differ from
// a good reply only in body and status.
ScriptedReply textReply(const QByteArray &body, int status = 200)
{
    return ScriptedReply{status, body, "text/plain; charset=utf-8"};
}

// The form fields a request carried.
QUrlQuery formOf(const RecordedRequest &request)
{
    // The body is read as a URL query string. QUrlQuery leaves a plus sign as it stands instead of
    // turning it into a space, so keep that in mind before checking a value that contains blanks.
    return QUrlQuery(QString::fromUtf8(request.body));
}

// Writes straight into the process-wide session form, so it has to run before openDialog() for the
// dialog to start from these values. The mobile and WhatsApp numbers differ in the last digit,
// which lets a mix-up of the two show.
void fillSharedForm()
{
    CustomerInputModel::session().userID = QStringLiteral("CUS-0002");
    CustomerInputModel::session().mobileNo = QStringLiteral("9000001002");
    CustomerInputModel::session().patientName = QStringLiteral("Vikram Nair");
    CustomerInputModel::session().abhaNumber = QStringLiteral("12345678901234");
    CustomerInputModel::session().whatsappNo = QStringLiteral("9000001003");
    CustomerInputModel::session().patientAge = QStringLiteral("41");
    CustomerInputModel::session().dob = QStringLiteral("03-04-1984");
    CustomerInputModel::session().address = QStringLiteral("12 MG Road");
    CustomerInputModel::session().city = QStringLiteral("Mysuru");
    CustomerInputModel::session().pincode = QStringLiteral("570001");
    CustomerInputModel::session().gender = QStringLiteral("Male");
    CustomerInputModel::session().profession = QStringLiteral("Nurse");
    // This flag is what the dialog shows as its premium check box, and it goes out under the same
    // name, neighbourhood, in the request.
    CustomerInputModel::session().neighbourhood = true;
}


} // namespace

// Each test gets its own window fixture, scripted server and sales tab from init(), opens a dialog
// on them, drives it with real key and mouse events, and then reads the dialog, the recorded
// requests, the session form and the tab. The session form and the API base URL are static state
// that outlives a test, so init() sets both afresh.
class TestCustomerInputDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Must be alive while a request is expected to succeed; resetting it in the middle of a test
    // is how a dropped connection is produced.
    std::unique_ptr<ScriptedServer> m_server;
    // Shared with the dialog, so the test can read what a save wrote to the bill even after the
    // dialog has closed.
    std::shared_ptr<SalesTabModel> m_tab;

    // The caller owns the dialog. As a local of the test function it is destroyed before cleanup()
    // takes away the tab, the server and the window it was given. Leaving out searchText passes no
    // text at all, which is distinct from passing an empty string.
    std::unique_ptr<CustomerInputDialog> openDialog(bool isUpdate, std::optional<QString> searchText = std::nullopt)
    {
        auto dialog = std::make_unique<CustomerInputDialog>(1000, m_tab, isUpdate, std::move(searchText),
                                                            m_fixture->window());
        // open() returns at once, unlike exec(), so the test goes on and can drive the visible
        // dialog.
        dialog->open();
        return dialog;
    }

    // Replaces the text of a field rather than adding to it. clear() also empties a read-only line
    // edit, so calling this on the locked number of an update would wipe it; the update tests
    // leave that field alone or send keys to it directly.
    static void type(CustomerInputDialog &dialog, Field field, const QString &text)
    {
        QWidget *editor = dialog.editor(field);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->clear();
        else if (auto *lines = qobject_cast<QPlainTextEdit *>(editor))
            lines->clear();
        // Real key events pass through whatever limits the editor has, which setting the text
        // would bypass. An empty text sends no keys, so the field is simply left cleared, as the
        // rows for empty fields need.
        QTest::keyClicks(editor, text);
    }

    // Fills the two fields a save cannot do without. The other fields pass when empty, so a test
    // can spoil one field afterwards and know that any refusal comes from it.
    static void fillValid(CustomerInputDialog &dialog)
    {
        type(dialog, Field::MobileNo, QStringLiteral("9812345670"));
        type(dialog, Field::PatientName, QStringLiteral("Ira Bhat"));
    }

private Q_SLOTS:
    // Runs before every test and every table row. The server has to exist before its base URL can
    // be handed to ApiConstants, and that must happen before any dialog sends a request.
    void init()
    {
        Responsive::init(1200);
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        // Default answers are bare customer IDs. Registering yields a new one, while updating
        // returns the ID that fillSharedForm() already put in the form.
        m_server->setReply(kRegister, textReply("CUS-0042"));
        m_server->setReply(kUpdate, textReply("CUS-0002"));
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // formChecks relies on this: after a refused save it expects the session's mobile number
        // to be still empty.
        CustomerInputModel::session().clearAllFields();
        m_tab = std::make_shared<SalesTabModel>();
    }
    void cleanup()
    {
        m_tab.reset();
        // One test drops the server itself before it ends; reset() on an empty pointer does
        // nothing, so this is fine there too.
        m_server.reset();
        CustomerInputModel::session().clearAllFields();
        m_fixture.reset();
        // Objects released with deleteLater() are normally deleted only when an event loop runs.
        // Flushing them here keeps leftovers of one test from living on into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void prefillFromTheTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("name");
        // False means that the name field is expected to have the focus, not that no field has it.
        QTest::addColumn<bool>("mobileFocused");
        QTest::newRow("ten digits") << "9876543210" << "9876543210" << "" << false;
        // Digits alone decide the target, not their number: "98765" goes to the mobile field
        // although it would fail the ten digit check later.
        QTest::newRow("digits of another length") << "98765" << "98765" << "" << false;
        QTest::newRow("a name") << "Asha Rao" << "" << "Asha Rao" << true;
        // A single letter is enough to make the whole text a name, so "98ab76" leaves the mobile
        // field empty. The focus goes to whichever of the two fields still has to be filled.
        QTest::newRow("digits and letters") << "98ab76" << "" << "98ab76" << true;
        // With both fields empty the name gets the focus, not the mobile number.
        QTest::newRow("nothing typed") << "" << "" << "" << false;
    }
    void prefillFromTheTypedText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, mobile);
        QFETCH(QString, name);
        QFETCH(bool, mobileFocused);
        // The opener put the typed text into the shared form's mobile or name.
        auto dialog = openDialog(false, typed);
        QCOMPARE(dialog->title(), QStringLiteral("Register Customer"));
        QCOMPARE(dialog->text(Field::MobileNo), mobile);
        QCOMPARE(dialog->text(Field::PatientName), name);
        // Everything outside the two basic fields starts both empty and hidden, so a collapsed
        // form holds no value the user cannot see.
        for (Field f : {Field::AbhaNumber, Field::WhatsappNo, Field::PatientAge, Field::Dob, Field::Address,
                        Field::City, Field::Pincode}) {
            QVERIFY(dialog->text(f).isEmpty());
            QVERIFY(!dialog->isFieldShown(f));
        }
        QVERIFY(!dialog->showsMoreDetails());
        // The dialog has two save buttons, one for the collapsed and one for the expanded form,
        // and only the one that fits the current state is visible.
        QVERIFY(dialog->shortSaveButton()->isVisible());
        QVERIFY(!dialog->longSaveButton()->isVisible());
        QVERIFY(!dialog->isReadOnly(Field::MobileNo));
        QCOMPARE(dialog->selectedGender(), QString());
        QCOMPARE(dialog->selectedProfession(), QString());
        QVERIFY(!dialog->isPremiumCustomer());
        QWidget *focused = dialog->editor(mobileFocused ? Field::MobileNo : Field::PatientName);
        // Focus may arrive only after the event loop has run, so this polls instead of checking
        // once.
        QTRY_VERIFY(focused->hasFocus());
    }

    // The shared form already holds a number and a name: the whole form, copied.
    void registerFromAFilledSharedFormShowsEverything()
    {
        fillSharedForm();
        // The search text would go to the name field if it were used, so the check on the patient
        // name below also proves that it was dropped.
        auto dialog = openDialog(false, QStringLiteral("typed text is ignored"));
        QVERIFY(dialog->showsMoreDetails());
        QCOMPARE(dialog->text(Field::MobileNo), CustomerInputModel::session().mobileNo);
        QCOMPARE(dialog->text(Field::PatientName), CustomerInputModel::session().patientName);
        QCOMPARE(dialog->text(Field::Pincode), CustomerInputModel::session().pincode);
        QCOMPARE(dialog->text(Field::Dob), CustomerInputModel::session().dob);
        QCOMPARE(dialog->selectedGender(), QStringLiteral("Male"));
        QCOMPARE(dialog->selectedProfession(), QStringLiteral("Nurse"));
        QVERIFY(dialog->premiumBox()->isChecked());
        QVERIFY(dialog->longSaveButton()->isVisible());
        QCOMPARE(dialog->longSaveButton()->text(), QStringLiteral("Save Customer"));
    }

    void updateOpensExpandedWithTheMobileLocked()
    {
        fillSharedForm();
        auto dialog = openDialog(true);
        QCOMPARE(dialog->title(), QStringLiteral("Update Customer"));
        QVERIFY(dialog->showsMoreDetails());
        QVERIFY(dialog->isReadOnly(Field::MobileNo));
        QCOMPARE(dialog->longSaveButton()->text(), QStringLiteral("Update Customer"));
        // The number cannot be edited in an update, so the first field that can be changed takes
        // the focus.
        QTRY_VERIFY(dialog->editor(Field::PatientName)->hasFocus());
        // Typing into the read-only number changes nothing.
        QTest::keyClicks(dialog->editor(Field::MobileNo), QStringLiteral("1"));
        QCOMPARE(dialog->text(Field::MobileNo), QStringLiteral("9000001002"));
    }

    // The dialog works on copies: closing it unsaved leaves the shared form alone.
    void closingUnsavedLeavesTheSharedForm()
    {
        fillSharedForm();
        auto dialog = openDialog(true);
        type(*dialog, Field::PatientName, QStringLiteral("Someone Else"));
        type(*dialog, Field::City, QStringLiteral("Pune"));
        // The gender and the check box are changed as well as typed texts, since each kind of
        // control could write through to the session form on its own.
        dialog->setSelectedGender(QStringLiteral("Female"));
        dialog->premiumBox()->setChecked(false);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(CustomerInputModel::session().patientName, QStringLiteral("Vikram Nair"));
        QCOMPARE(CustomerInputModel::session().city, QStringLiteral("Mysuru"));
        QCOMPARE(CustomerInputModel::session().gender, QStringLiteral("Male"));
        QVERIFY(CustomerInputModel::session().neighbourhood);
        QCOMPARE(m_server->requests().size(), 0);
    }

    void escapeClosesButAClickOutsideDoesNot()
    {
        // "Asha" counts as a name, so the empty mobile field gets the focus and is the one that
        // receives the Escape key below.
        auto dialog = openDialog(false, QStringLiteral("Asha"));
        // The click goes to the dialog widget itself, close to its top left corner, which counts
        // here as outside the form.
        QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(dialog->isVisible());
        QTRY_VERIFY(dialog->editor(Field::MobileNo)->hasFocus());
        QTest::keyClick(dialog->editor(Field::MobileNo), Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    // Each check, word for word; an empty message means the text passes.
    void formChecks_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString mobile = QStringLiteral("Enter valid 10 digit mobile number");
        QTest::newRow("mobile empty") << Field::MobileNo << "" << "Enter mobile number";
        // The first digit matters as well as the length: 5 is refused, while 6 and 9 pass with the
        // same nine digits after them.
        QTest::newRow("mobile starting 5") << Field::MobileNo << "5876543210" << mobile;
        QTest::newRow("mobile starting 6") << Field::MobileNo << "6876543210" << "";
        QTest::newRow("mobile starting 9") << Field::MobileNo << "9876543210" << "";
        QTest::newRow("mobile nine digits") << Field::MobileNo << "987654321" << mobile;
        // The editor must not cut the text to ten characters: that would turn this into a valid
        // number and hide the typing mistake.
        QTest::newRow("mobile eleven digits") << Field::MobileNo << "98765432101" << mobile;
        QTest::newRow("mobile with country code") << Field::MobileNo << "+919876543210" << mobile;
        // Unlike the name, the mobile number is not trimmed before the check, so one leading blank
        // makes it invalid.
        QTest::newRow("mobile with a blank") << Field::MobileNo << " 9876543210" << mobile;
        // The name is judged without its outer blanks: three blanks count as empty, while " Ira "
        // passes.
        QTest::newRow("name blanks") << Field::PatientName << "   " << "Enter patient name";
        QTest::newRow("name empty") << Field::PatientName << "" << "Enter patient name";
        QTest::newRow("name") << Field::PatientName << " Ira " << "";
        QTest::newRow("ABHA empty") << Field::AbhaNumber << "" << "";
        QTest::newRow("ABHA 14 digits") << Field::AbhaNumber << "12345678901234" << "";
        QTest::newRow("ABHA 15 digits") << Field::AbhaNumber << "123456789012345" << "Enter valid ABHA No.";
        QTest::newRow("ABHA 13 digits") << Field::AbhaNumber << "1234567890123" << "Enter valid ABHA No.";
        // Two shapes pass: 14 digits, or 16 characters that may mix letters, digits and hyphens,
        // as this text does. The neighbouring lengths 13 and 15 are refused.
        QTest::newRow("ABHA 16 mixed") << Field::AbhaNumber << "ab-12-cd-34-ef-5" << "";
        QTest::newRow("ABHA address") << Field::AbhaNumber << "ira.bhat@abdm" << "Enter valid ABHA No.";
        QTest::newRow("WhatsApp empty") << Field::WhatsappNo << "" << "";
        QTest::newRow("WhatsApp valid") << Field::WhatsappNo << "7012345678" << "";
        QTest::newRow("WhatsApp starting 1")
            << Field::WhatsappNo << "1012345678" << "Enter valid 10 digit WhatsApp number";
        // An optional number is checked like the required one as soon as something is typed; only
        // an empty field is let through.
        QTest::newRow("WhatsApp short") << Field::WhatsappNo << "70123" << "Enter valid 10 digit WhatsApp number";
        QTest::newRow("age empty") << Field::PatientAge << "" << "";
        QTest::newRow("age 0") << Field::PatientAge << "0" << "";
        // Both ends of the range are included: 0 and 120 pass, 121 and -1 do not.
        QTest::newRow("age 120") << Field::PatientAge << "120" << "";
        QTest::newRow("age 121") << Field::PatientAge << "121" << "Enter valid age";
        QTest::newRow("age negative") << Field::PatientAge << "-1" << "Enter valid age";
        QTest::newRow("age fraction") << Field::PatientAge << "12.5" << "Enter valid age";
        QTest::newRow("age words") << Field::PatientAge << "ten" << "Enter valid age";
        QTest::newRow("DOB empty") << Field::Dob << "" << "";
        QTest::newRow("DOB blanks") << Field::Dob << "   " << "";
        QTest::newRow("DOB leap day 2024") << Field::Dob << "29-02-2024" << "";
        QTest::newRow("DOB leap day 2023") << Field::Dob << "29-02-2023" << "February has only 28 days";
        // 1900 is divisible by 100 but not by 400, so it is no leap year, while 2000 is. A test
        // for division by 4 alone would get this row wrong. The two rows also cover the slash as
        // separator.
        QTest::newRow("DOB leap day 1900") << Field::Dob << "29/02/1900" << "February has only 28 days";
        QTest::newRow("DOB leap day 2000") << Field::Dob << "29/02/2000" << "";
        // February has two messages: day 30 in 2024 names the 29 days of a leap year, while day 29
        // in 2023 names 28.
        QTest::newRow("DOB 30 February 2024")
            << Field::Dob << "30-02-2024" << "February in a leap year has only 29 days";
        QTest::newRow("DOB 31 April") << Field::Dob << "31-04-2020" << "This month has only 30 days";
        QTest::newRow("DOB 31 May") << Field::Dob << "31-05-2020" << "";
        QTest::newRow("DOB two parts") << Field::Dob << "12-2020" << "Invalid date format";
        QTest::newRow("DOB four parts") << Field::Dob << "1-2-3-2020" << "Invalid date format";
        // Without a hyphen or slash the user is told the accepted formats; a text that has a
        // separator but the wrong number of parts gets the shorter message instead.
        QTest::newRow("DOB dots") << Field::Dob << "12.05.2020" << "Use format: dd-mm-yyyy or dd/mm/yyyy";
        QTest::newRow("DOB letters") << Field::Dob << "aa-05-2020" << "Date must contain only numbers";
        // Splitting on either separator alone gives two parts here, for example "12" and
        // "05/2020", so the two kinds cannot be combined in one date.
        QTest::newRow("DOB mixed separators") << Field::Dob << "12-05/2020" << "Invalid date format";
        QTest::newRow("DOB month 13") << Field::Dob << "12-13-2020" << "Month must be between 1 and 12";
        // Both parts are out of range, which pins the order of the checks: the month is reported
        // before the day.
        QTest::newRow("DOB month and day wrong") << Field::Dob << "32-13-2020" << "Month must be between 1 and 12";
        QTest::newRow("DOB day 0") << Field::Dob << "00-05-2020" << "Day must be between 1 and 31";
        QTest::newRow("DOB day 32") << Field::Dob << "32-05-2020" << "Day must be between 1 and 31";
        // A date far ahead is accepted, and the blanks around it do not count against it.
        QTest::newRow("DOB in the future") << Field::Dob << " 01-01-2999 " << "";
        QTest::newRow("pincode empty") << Field::Pincode << "" << "";
        QTest::newRow("pincode six digits") << Field::Pincode << "570001" << "";
        QTest::newRow("pincode five digits") << Field::Pincode << "57000" << "Enter valid 6 digit pincode";
        QTest::newRow("pincode letters") << Field::Pincode << "57000a" << "Enter valid 6 digit pincode";
        // Address and city have no check at all, so even symbols or plain digits must go through
        // to the service.
        QTest::newRow("address anything") << Field::Address << "#@!" << "";
        QTest::newRow("city anything") << Field::City << "1234" << "";
    }
    void formChecks()
    {
        QFETCH(Field, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto dialog = openDialog(false);
        // Must come before the save: a collapsed form checks only the number and the name, so a
        // bad age or date would go unnoticed.
        dialog->showMoreDetails();
        fillValid(*dialog);
        // Overwrites one valid field or fills one optional field, so each row tests exactly one
        // text against an otherwise good form.
        type(*dialog, field, text);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QCOMPARE(dialog->errorText(field), message);
        if (!message.isEmpty()) {
            // Refused: nothing copied or sent, and every typed value stays.
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->text(field), text);
            // In the rows that test the name, the name field holds the row's own text instead of
            // the valid one.
            QCOMPARE(dialog->text(Field::PatientName), field == Field::PatientName ? text : QStringLiteral("Ira Bhat"));
            QVERIFY(CustomerInputModel::session().mobileNo.isEmpty());
            QCOMPARE(m_server->countFor(kRegister), 0);
            QVERIFY(!dialog->isSaving());
        } else {
            // The request leaves through the event loop, hence the polling. Waiting for the dialog
            // to close as well lets the answer arrive before the dialog and the server are
            // destroyed.
            QTRY_COMPARE(m_server->countFor(kRegister), 1);
            QTRY_VERIFY(!dialog->isVisible());
        }
    }

    // A refused form keeps all its values; a corrected one goes out with them.
    void refusedFormKeepsEveryValue()
    {
        auto dialog = openDialog(false, QStringLiteral("Ira Bhat"));
        dialog->showMoreDetails();
        type(*dialog, Field::MobileNo, QStringLiteral("5812345670"));
        // 130 is above the limit of 120, so the form now has two bad fields. Both messages are
        // expected after a single press, so checking must not stop at the first failure.
        type(*dialog, Field::PatientAge, QStringLiteral("130"));
        type(*dialog, Field::City, QStringLiteral("Hubballi"));
        type(*dialog, Field::Address, QStringLiteral("4 Temple St"));
        dialog->setSelectedProfession(QStringLiteral("Doctor"));
        // A check box reacts only over its box and label, not over its whole width, so the click
        // is aimed near the left edge at half height.
        QTest::mouseClick(dialog->premiumBox(), Qt::LeftButton, {}, QPoint(8, dialog->premiumBox()->height() / 2));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QCOMPARE(dialog->errorText(Field::MobileNo), QStringLiteral("Enter valid 10 digit mobile number"));
        QCOMPARE(dialog->errorText(Field::PatientAge), QStringLiteral("Enter valid age"));
        QCOMPARE(dialog->text(Field::PatientName), QStringLiteral("Ira Bhat"));
        QCOMPARE(dialog->text(Field::City), QStringLiteral("Hubballi"));
        QCOMPARE(dialog->text(Field::Address), QStringLiteral("4 Temple St"));
        QCOMPARE(dialog->selectedProfession(), QStringLiteral("Doctor"));
        QVERIFY(dialog->isPremiumCustomer());
        QCOMPARE(m_server->requests().size(), 0);

        type(*dialog, Field::MobileNo, QStringLiteral("9812345670"));
        // The leading blank is accepted and removed: the request below carries "30".
        type(*dialog, Field::PatientAge, QStringLiteral(" 30"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(m_server->countFor(kRegister), 1);
        // The refused press sent nothing, so the first recorded request is the one from the
        // corrected form. City, profession and the check box were not touched again and must still
        // be in it.
        const QUrlQuery sent = formOf(m_server->requests().first());
        QCOMPARE(sent.queryItemValue(QStringLiteral("phoneNo")), QStringLiteral("9812345670"));
        QCOMPARE(sent.queryItemValue(QStringLiteral("age")), QStringLiteral("30"));
        QCOMPARE(sent.queryItemValue(QStringLiteral("city")), QStringLiteral("Hubballi"));
        QCOMPARE(sent.queryItemValue(QStringLiteral("profession")), QStringLiteral("Doctor"));
        QCOMPARE(sent.queryItemValue(QStringLiteral("neighbourhood")), QStringLiteral("true"));
        QTRY_VERIFY(!dialog->isVisible());
    }

    // Collapsed, only the mobile number and the name are checked and the rest goes out empty.
    void collapsedSaveChecksOnlyNumberAndName()
    {
        auto dialog = openDialog(false, QStringLiteral("9812345670"));
        // The number is already filled from the search text, so the missing name is the only thing
        // that can stop this save.
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QCOMPARE(dialog->errorText(Field::PatientName), QStringLiteral("Enter patient name"));
        QCOMPARE(dialog->errorText(Field::MobileNo), QString());
        type(*dialog, Field::PatientName, QStringLiteral("Ira"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QCOMPARE(dialog->errorText(Field::PatientName), QString());
        QTRY_COMPARE(m_server->countFor(kRegister), 1);
    }

    void successfulSaveMakesTheCustomerTheBills_data()
    {
        QTest::addColumn<bool>("isUpdate");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("userID");
        QTest::addColumn<QString>("message");
        QTest::newRow("register") << false << kRegister << QByteArray("CUS-0042") << "CUS-0042"
                                  << "Customer registered successfully!";
        // The line break has to be removed before the reply is used as an ID, otherwise it would
        // end up in the bill's customer ID and in the log line.
        QTest::newRow("register, ID with a line break") << false << kRegister << QByteArray("CUS-0042\n")
                                                        << "CUS-0042" << "Customer registered successfully!";
        QTest::newRow("update") << true << kUpdate << QByteArray("CUS-0002") << "CUS-0002"
                                << "Customer updated successfully!";
    }
    void successfulSaveMakesTheCustomerTheBills()
    {
        QFETCH(bool, isUpdate);
        QFETCH(QString, path);
        QFETCH(QByteArray, reply);
        QFETCH(QString, userID);
        QFETCH(QString, message);
        m_server->setReply(path, textReply(reply));
        // Stands for a customer already on the bill. Registering must replace this ID with
        // CUS-0042, while an update keeps it.
        m_tab->selectedCustomer.userID = QStringLiteral("CUS-0002");
        m_tab->selectedCustomer.advanceBalance = 250;
        if (isUpdate)
            fillSharedForm();
        auto dialog = openDialog(isUpdate, isUpdate ? std::nullopt : std::optional<QString>(QStringLiteral("Ira")));
        // An update opens expanded with its number locked, so both steps apply to registering
        // only; type() would clear the locked number.
        if (!isUpdate) {
            type(*dialog, Field::MobileNo, QStringLiteral("9812345670"));
            dialog->showMoreDetails();
        }
        type(*dialog, Field::PatientName, QStringLiteral("  Ira Bhat "));
        type(*dialog, Field::AbhaNumber, QStringLiteral("12345678901234"));
        type(*dialog, Field::Address, QStringLiteral("4 Temple St "));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // Checked right after the click, since the save has to be marked as running before the
        // answer can arrive.
        QVERIFY(dialog->isSaving());
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(m_server->countFor(path), 1);
        // The shared form holds the trimmed texts.
        QCOMPARE(CustomerInputModel::session().patientName, QStringLiteral("Ira Bhat"));
        QCOMPARE(CustomerInputModel::session().address, QStringLiteral("4 Temple St"));
        const QString mobile = isUpdate ? QStringLiteral("9000001002") : QStringLiteral("9812345670");
        QCOMPARE(m_tab->selectedCustomer.userID, userID);
        QCOMPARE(m_tab->selectedCustomer.name, QStringLiteral("Ira Bhat"));
        QCOMPARE(m_tab->selectedCustomer.phoneNo, mobile);
        // A save changes the customer's ID, name and number on the bill but leaves the advance
        // balance of 250 as it was.
        QCOMPARE(m_tab->selectedCustomer.advanceBalance, 250);
        QCOMPARE(m_tab->mobileNumberController, mobile);
        QCOMPARE(m_tab->customerNameController, QStringLiteral("Ira Bhat"));
        // One typed name fills three places: the selected customer, the customer name field and
        // the name printed for the invoice.
        QCOMPARE(m_tab->nameInInvoiceController, QStringLiteral("Ira Bhat"));
        QCOMPARE(m_tab->abhaNumberController, QStringLiteral("12345678901234"));
        QCOMPARE(m_tab->addressController, QStringLiteral("4 Temple St"));
        // The success message appears on the main window because the dialog is already closed;
        // failures are shown over the dialog.
        QCOMPARE(flashText(m_fixture->window()), message);
        QVERIFY(logContains(QStringLiteral("SALES      |  customer added/updated successfully: ") + userID));
    }

    // Only a bare ID becomes the customer's: a message or an error body never does.
    void replyThatIsNoIDKeepsTheDialogOpen_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message"); // flash bar over the dialog; empty: the policy's own
        const QString couldNot = QStringLiteral("Customer could not be saved. Please try again.");
        // The 200 rows show that the status alone does not decide: the body must also look like an
        // ID, so quotes, brackets, words with blanks and empty text all count as failures.
        QTest::newRow("JSON object") << 200 << QByteArray(R"({"error":"duplicate"})") << couldNot;
        QTest::newRow("sentence") << 200 << QByteArray("Customer already exists") << couldNot;
        QTest::newRow("quoted ID") << 200 << QByteArray("\"CUS-0042\"") << couldNot;
        QTest::newRow("list") << 200 << QByteArray("[CUS-0042]") << couldNot;
        QTest::newRow("empty") << 200 << QByteArray("") << couldNot;
        QTest::newRow("blanks") << 200 << QByteArray("  \n") << couldNot;
        // For an error status the expected text is left empty, and the test then only demands that
        // the dialog's own message is not the one shown.
        QTest::newRow("refused") << 400 << QByteArray(R"({"error":"bad number"})") << QString();
        QTest::newRow("server error") << 500 << QByteArray("oops") << QString();
    }
    void replyThatIsNoIDKeepsTheDialogOpen()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        m_server->setReply(kRegister, textReply(reply, status));
        // Puts a known customer on the bill, so that any write by the failed save would show.
        m_tab->selectedCustomer.userID = QStringLiteral("CUS-0007");
        m_tab->customerNameController = QStringLiteral("Asha");
        auto dialog = openDialog(false, QStringLiteral("9812345670"));
        type(*dialog, Field::PatientName, QStringLiteral("Ira Bhat"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(m_server->countFor(kRegister), 1);
        // The end of the save is awaited first, because the message, the button and the bill are
        // only settled once the answer has been handled.
        QTRY_VERIFY(!dialog->isSaving());
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->saveButton()->isEnabled());
        QCOMPARE(dialog->text(Field::MobileNo), QStringLiteral("9812345670"));
        QCOMPARE(dialog->text(Field::PatientName), QStringLiteral("Ira Bhat"));
        // The bill keeps what it had.
        QCOMPARE(m_tab->selectedCustomer.userID, QStringLiteral("CUS-0007"));
        QCOMPARE(m_tab->customerNameController, QStringLiteral("Asha"));
        if (!message.isEmpty())
            QCOMPARE(flashText(dialog.get()), message);
        else
            QVERIFY(flashText(dialog.get()) != CustomerInputDialog::kCouldNotSave);
        // A second try goes out again.
        m_server->setReply(kRegister, textReply("CUS-0042"));
        // The same dialog is used without typing anything again, which proves that a failed save
        // leaves it ready with its values.
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(m_tab->selectedCustomer.userID, QStringLiteral("CUS-0042"));
    }

    void doublePressSendsOneRequest()
    {
        // The server takes the request but does not answer, so the save stays open for as long as
        // the test needs.
        m_server->setSilent(kRegister);
        auto dialog = openDialog(false, QStringLiteral("9812345670"));
        type(*dialog, Field::PatientName, QStringLiteral("Ira Bhat"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QVERIFY(!dialog->saveButton()->isEnabled());
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // click() triggers the button without a mouse event, and Qt ignores it on a disabled
        // button, so this covers a second way to press it.
        dialog->saveButton()->click();
        QTRY_COMPARE(m_server->countFor(kRegister), 1);
        // The check above passes as soon as the first request arrives. The extra 100 ms give a
        // wrongly sent second one time to show up before the count is read again.
        QTest::qWait(100);
        QCOMPARE(m_server->countFor(kRegister), 1);
        QVERIFY(dialog->isSaving());
        // The held request fails when the server goes; the dialog is usable again.
        m_server.reset();
        QTRY_VERIFY(!dialog->isSaving());
        QVERIFY(dialog->isVisible());
    }

    // Closed while the save runs: the answer still reaches the bill, without a message.
    void closedWhileSavingStillFillsTheBill()
    {
        auto dialog = openDialog(false, QStringLiteral("9812345670"));
        type(*dialog, Field::PatientName, QStringLiteral("Ira Bhat"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        // Polls the bill, because the dialog is already hidden and its state no longer tells when
        // the answer has come.
        QTRY_COMPARE(m_tab->selectedCustomer.userID, QStringLiteral("CUS-0042"));
        QCOMPARE(m_tab->customerNameController, QStringLiteral("Ira Bhat"));
        // A late success must not turn the result into Accepted: the user did close the dialog.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(flashText(m_fixture->window()), QString());
    }

    void keyboardAloneRegistersACustomer()
    {
        auto dialog = openDialog(false, QStringLiteral("9812345670"));
        QTRY_VERIFY(dialog->editor(Field::PatientName)->hasFocus());
        // Keys go to whatever widget has the focus, not to a named editor, so the test fails if
        // the Tab order changes. The expected path is name, more details, short save button.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ira Bhat"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(dialog->moreDetailsButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(dialog->shortSaveButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(m_tab->selectedCustomer.userID, QStringLiteral("CUS-0042"));
    }

    void moreDetailsShowsTheWholeForm()
    {
        auto dialog = openDialog(false, QStringLiteral("Ira"));
        // Waits for the opening focus to settle, so that it cannot arrive late and take the focus
        // back from the button below.
        QTRY_VERIFY(dialog->editor(Field::MobileNo)->hasFocus());
        dialog->moreDetailsButton()->setFocus();
        QTest::keyClick(dialog->moreDetailsButton(), Qt::Key_Return);
        QVERIFY(dialog->showsMoreDetails());
        QVERIFY(dialog->longSaveButton()->isVisible());
        QVERIFY(!dialog->shortSaveButton()->isVisible());
        QTRY_VERIFY(dialog->editor(Field::AbhaNumber)->hasFocus());
        // The counts must match exactly, so the dropdowns hold no extra entry such as a
        // placeholder.
        QCOMPARE(dialog->genderDropdown()->comboBox()->count(), CustomerInputModel::genderList.size());
        QCOMPARE(dialog->professionDropdown()->comboBox()->count(), CustomerInputModel::professionList.size());
        dialog->genderDropdown()->comboBox()->setCurrentIndex(2);
        // Qt emits activated() only when a user picks an entry, not on setCurrentIndex(), so the
        // signal is sent by hand to imitate the choice. Index 2 is the third entry, "Female".
        Q_EMIT dialog->genderDropdown()->comboBox()->activated(2);
        QCOMPARE(dialog->selectedGender(), QStringLiteral("Female"));
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(TestCustomerInputDialog)
#include "test_customer_input_dialog.moc"
