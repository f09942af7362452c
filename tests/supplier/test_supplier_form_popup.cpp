// The registration popup against a scripted service: an empty form's messages, a new
// supplier from the invoice (the record sent, the write-back, the clear, the popup
// accepted), a refused registration keeping every field, a failed request, the three ways
// out that clear the form (close control, Escape, a click outside), and an update that goes
// to the supplier the form was opened for even when the GSTIN names another.
#include "core/state/shared_states.h"
#include "purchase/models/purchase_invoice_data.h"
#include "purchase/models/purchase_view_model.h"
#include "supplier/controllers/supplier_edit_controller.h"
#include "core/navigation/navigator.h"
#include "supplier/views/existing_entities_dialog.h"
#include "supplier/views/register_supplier_body.h"
#include "supplier/views/register_supplier_popup.h"
#include "support/flash_text.h"
#include "support/log_lines.h"
#include "support/scripted_rest.h"
#include "widgets/dates/date_picker_dialog.h"
#include "widgets/fields/register_supplier_text_field.h"

#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

// The fourteenth character is A where the look-up pattern wants Z, so the tests that fill the form
// with it need no scripted answer to a GSTIN look-up.
const QString kGstin = QStringLiteral("29ABCPE1234F1A5"); // valid, but starts no look-up
// The server's answer to an accepted registration. Its ID, SUP-0042, is in no request, so finding
// it in the invoice proves that the write-back took the reply and not the typed values.
const QByteArray kStored = R"({"supplierID":"SUP-0042","entityName":"Nirava Pharma","gstin":"29ABCPE1234F1A5",)"
                           R"("area":"Camp","city":"Pune","contactNo":"9800000001"})";

} // namespace

class TestSupplierFormPopup : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    // The server and the page are borrowed from m_rest and are valid only until it is reset;
    // init() sets both again for the next test.
    ScriptedServer *m_server = nullptr;
    QWidget *m_page = nullptr;
    // A QPointer turns null when its object is deleted, whoever deletes it, so cleanup() may
    // delete the popup without knowing whether it still exists.
    QPointer<RegisterSupplierPopup> m_popup;

    SupplierFormFields &fields() { return PurchaseViewModel::session().supplierForm(); }
    // Reads through m_popup without a check, so open() has to come before row(), type() and
    // fillRequired().
    RegisterSupplierTextField *row(const char *name) { return m_popup->body()->fieldRow(QLatin1String(name)); }
    // Real key presses are used instead of setting the text, so that the field's own handling of
    // typed input runs, such as the change of the GSTIN to upper case.
    void type(const char *name, const QString &text)
    {
        QLineEdit *edit = row(name)->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // The call to the popup's open() comes back while the popup is showing, so the test can go on
    // and work the form itself. The events already waiting are run once before the first check.
    RegisterSupplierPopup *open(bool isUpdate, const QString &supplierID, const QString &name)
    {
        m_popup = new RegisterSupplierPopup(m_page, isUpdate, supplierID, name);
        m_popup->open();
        QCoreApplication::processEvents();
        return m_popup;
    }
    // Types the values that register mode demands, with the GSTIN in lower case to see it raised.
    // The bank number is not required; it is there as a recognisable value for the checks on
    // clearing, keeping and logging.
    void fillRequired()
    {
        type("gst", kGstin.toLower());
        type("name", "Nirava Pharma");
        type("area", "Camp");
        type("city", "Pune");
        type("contact", "9800000001");
        type("bankAccNumber", "1234567890");
    }
    // Returns the body of the first registration sent, or an empty object when there was none. The
    // values read from an empty object are defaults, so a check against an empty text proves
    // little unless another check finds a real value.
    QJsonObject sentRecord()
    {
        for (const RecordedRequest &request : m_server->requests())
            if (request.path == "/registerSupplier/")
                return QJsonDocument::fromJson(request.body).object();
        return {};
    }

private Q_SLOTS:
    void init()
    {
        m_rest = std::make_unique<ScriptedRest>();
        m_server = m_rest->server.get();
        // The answer to the address look-up lists nobody, so that filling in the name and address
        // of a new supplier offers no existing entity in the middle of a test.
        m_server->setReply("/getEntitiesByAddress/", {200, R"({"data":{"entities":[]}})"});
        m_page = m_rest->page();
        // The form values belong to the session and not to the popup, so a new popup shows
        // whatever the fields hold. Each test therefore begins with a clear.
        SupplierForm::clearFields(PurchaseViewModel::session());
    }
    void cleanup()
    {
        // The popup goes first, because its parent page and the server it talks to both come from
        // m_rest. Deleting a null pointer does nothing, which covers tests that leave no popup
        // behind.
        delete m_popup;
        m_rest.reset();
    }

    void anEmptyRegisterFormShowsItsMessagesAndSendsNothing()
    {
        open(false, QString(), "Supplier");
        QCOMPARE(m_popup->title(), QStringLiteral("Register Supplier"));
        QTest::mouseClick(m_popup->body()->submitButton(), Qt::LeftButton);
        QCOMPARE(row("gst")->errorText(), QStringLiteral("Please enter GSTIN"));
        QCOMPARE(row("name")->errorText(), QStringLiteral("Please enter Supplier Name"));
        QCOMPARE(row("area")->errorText(), QStringLiteral("Area or Locality required"));
        QCOMPARE(row("city")->errorText(), QStringLiteral("City or Pin required"));
        QCOMPARE(row("contact")->errorText(), QStringLiteral("Please enter Contact Number"));
        // A request would leave through the event loop and be counted only later. The short wait
        // gives a wrongly sent one time to arrive, without which the zero below would prove
        // nothing.
        QTest::qWait(50);
        QCOMPARE(m_server->countFor("/registerSupplier/"), 0);
    }

    void aNewSupplierBecomesTheInvoicesSupplier()
    {
        m_server->setReply("/registerSupplier/", {200, kStored});
        // The invoice's supplier is emptied first, so that the ID found there at the end can only
        // come from this registration.
        PurchaseInvoiceData::selectedSupplier() = SupplierSearchModel();
        open(false, QString(), "Supplier");
        fillRequired();
        QCOMPARE(fields().gstNumberController, kGstin); // typed in upper case
        QTest::mouseClick(m_popup->body()->submitButton(), Qt::LeftButton);
        // The reply comes through the event loop, so the result is polled for rather than read
        // right after the click.
        QTRY_COMPARE(m_popup->result(), int(QDialog::Accepted));
        QVERIFY(!m_popup->isVisible());

        const QJsonObject sent = sentRecord();
        QCOMPARE(sent.value("gstin").toString(), kGstin);
        // The default of true makes a missing "isUpdate" fail the check; with the usual default of
        // false, an absent key would look like the right answer.
        QCOMPARE(sent.value("isUpdate").toBool(true), false);
        QCOMPARE(sent.value("supplierID").toString(), QString());
        QCOMPARE(sent.value("creditPeriod").toString(), QStringLiteral("None"));
        QCOMPARE(sent.value("doorDelivery").toString(), QStringLiteral("Yes"));
        QCOMPARE(sent.value("creditDate").toString(), QString());
        QCOMPARE(sent.value("bankAccNumber").toString(), QStringLiteral("1234567890"));

        QCOMPARE(PurchaseInvoiceData::selectedSupplier().supplierID, QStringLiteral("SUP-0042"));
        // The new supplier joins the end of the list of available suppliers, besides becoming the
        // selected one and filling the search text.
        QCOMPARE(PurchaseInvoiceData::availableSuppliersList().last().entityName, QStringLiteral("Nirava Pharma"));
        QCOMPARE(PurchaseInvoiceData::supplierSearchText(), QStringLiteral("Nirava Pharma"));
        // Success is announced on the page's window, since the popup has closed by then. The
        // failures further down are announced on the popup itself, which stays open.
        QCOMPARE(flashText(m_page->window()), QStringLiteral("Supplier registered successfully"));
        // The log names the supplier; its bank number reaches no line, the request's neither.
        QVERIFY(logContains("PURCHASE   |  Registering supplier data : "));
        QVERIFY(logContains("PURCHASE   |  response registering supplier: "));
        QVERIFY(logContains("SUP-0042"));
        QVERIFY(!logContains("1234567890"));
        QVERIFY(fields().gstNumberController.isEmpty());
        QVERIFY(fields().bankNumberController.isEmpty());
        QVERIFY(PurchaseViewModel::session().supplierController().isEmpty());
    }

    // A 400 with an "error" text is a refusal by the server, and its words are shown unchanged.
    // Nothing typed may be lost, and the invoice must hold the same supplier as before the
    // attempt.
    void aRefusedRegistrationKeepsEveryField()
    {
        m_server->setReply("/registerSupplier/", {400, R"({"error":"GSTIN 29ABCPE1234F1A5 is already registered to Y"})"});
        const SupplierSearchModel before = PurchaseInvoiceData::selectedSupplier();
        open(false, QString(), "Supplier");
        fillRequired();
        QTest::mouseClick(m_popup->body()->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(flashText(m_popup), QStringLiteral("GSTIN 29ABCPE1234F1A5 is already registered to Y"));
        // Waited for on its own, because the message and the release of the button need not come
        // in the same turn of the event loop. The button has to work again for a second attempt.
        QTRY_VERIFY(m_popup->body()->submitButton()->isEnabled());
        QVERIFY(m_popup->isVisible());
        QCOMPARE(fields().gstNumberController, kGstin);
        QCOMPARE(fields().bankNumberController, QStringLiteral("1234567890"));
        QCOMPARE(row("contact")->text(), QStringLiteral("9800000001"));
        QCOMPARE(PurchaseInvoiceData::selectedSupplier(), before);
    }

    // A 500 and a 200 whose body is not JSON end in the same general text. The word "down" from
    // the server's "message" is not shown, unlike the "error" text of a refusal.
    void aFailedRequestSaysSo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"message":"down"})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    }
    void aFailedRequestSaysSo()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->setReply("/registerSupplier/", {status, body});
        open(false, QString(), "Supplier");
        fillRequired();
        QTest::mouseClick(m_popup->body()->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(flashText(m_popup), QStringLiteral("Failed to register supplier. Please try again."));
        QVERIFY(m_popup->isVisible());
        QCOMPARE(fields().gstNumberController, kGstin);
    }

    void everyWayOutClearsTheForm_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("close control") << "close";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("click outside") << "outside";
    }
    void everyWayOutClearsTheForm()
    {
        QFETCH(QString, way);
        m_rest->fixture->window()->show();
        open(false, QString(), "Supplier");
        fillRequired();
        // Moves the credit period away from its default, so that finding "None" afterwards shows a
        // reset and not a value that was never changed.
        fields().selectedCreditPeriod = "Days";
        // Escape is sent to a text field, so it has to travel from there up to the popup. The
        // click lands two pixels inside the popup's own corner, which counts as outside: the popup
        // widget reaches beyond the form it shows.
        if (way == "close")
            QTest::mouseClick(m_popup->closeButton(), Qt::LeftButton);
        else if (way == "escape")
            QTest::keyClick(row("name")->lineEdit(), Qt::Key_Escape);
        else
            QTest::mouseClick(m_popup, Qt::LeftButton, {}, QPoint(2, 2));
        QTRY_VERIFY(!m_popup->isVisible());
        // Each way out ends as Rejected, so a caller can tell it from a saved supplier.
        QCOMPARE(m_popup->result(), int(QDialog::Rejected));
        QVERIFY(fields().gstNumberController.isEmpty());
        QVERIFY(fields().bankNumberController.isEmpty());
        QVERIFY(PurchaseViewModel::session().supplierController().isEmpty());
        QCOMPARE(fields().selectedCreditPeriod, QStringLiteral("None"));
        QCOMPARE(fields().selectedDoorDelivery, QStringLiteral("Yes"));
        QCOMPARE(m_server->countFor("/registerSupplier/"), 0);
    }

    void theKeyboardWorksTheFormInVisualOrder()
    {
        m_server->setReply("/registerSupplier/", {200, kStored});
        m_rest->fixture->window()->show();
        open(false, QString(), "Supplier");
        fillRequired();
        QLineEdit *gst = row("gst")->lineEdit();
        gst->setFocus();
        // In a Qt dialog, Return inside a line edit can press a default button. Here the form is
        // complete and would be sent at once, so the zero count shows that Return in a field does
        // not save.
        QTest::keyClick(gst, Qt::Key_Return);
        QTest::qWait(50);
        QCOMPARE(m_server->countFor("/registerSupplier/"), 0);
        QVERIFY(m_popup->isVisible());
        QVERIFY(m_popup->body()->advancedButton()->isVisible()); // nor did it press another button
        // Tab walks the rows as they are laid out.
        QList<QWidget *> order;
        // The focus chain is a ring, so the walk needs an end: the submit button, or 400 entries
        // if that button never turns up. Widgets that Tab skips are passed over and not recorded.
        for (QWidget *w = gst; w && order.size() < 400; w = w->nextInFocusChain()) {
            if (w->focusPolicy() & Qt::TabFocus)
                order.append(w);
            if (w == m_popup->body()->submitButton())
                break;
        }
        // Gives the position of a widget in the walk, or -1 if it was not met. A widget missing
        // from the walk therefore fails each check in which it stands on the left.
        const auto at = [&order](QWidget *w) { return order.indexOf(w); };
        QVERIFY(at(row("name")->lineEdit()) > at(gst));
        QVERIFY(at(row("unitNo")->lineEdit()) > at(row("name")->lineEdit()));
        QVERIFY(at(row("area")->lineEdit()) > at(row("locality")->lineEdit()));
        QVERIFY(at(row("contact")->lineEdit()) > at(row("city")->lineEdit()));
        QVERIFY(at(row("pocContact")->lineEdit()) > at(row("contact")->lineEdit()));
        QVERIFY(at(m_popup->body()->submitButton()) > at(row("pocContact")->lineEdit()));
        // Enter on the focused button saves.
        m_popup->body()->submitButton()->setFocus();
        QTest::keyClick(m_popup->body()->submitButton(), Qt::Key_Return);
        QTRY_COMPARE(m_popup->result(), int(QDialog::Accepted));
        QCOMPARE(m_server->countFor("/registerSupplier/"), 1);
    }

    // Opening for an update loads the stored supplier, whose credit term is a date. The "null"
    // scripted for the GSTIN look-up means that no supplier is named for it.
    void aSpecificCreditDateComesFromThePicker()
    {
        m_server->setReply("/getSupplierByID/", {200, R"({"supplierID":"SUP-7","entityName":"Nirava","gst":"29ABCPE1234F1Z5",)"
                                                      R"("creditPeriod":"Specific Date","creditDate":"2027-01-31"})"});
        m_server->setReply("/getSupplierByGst/", {200, "null"});
        m_rest->fixture->window()->show();
        open(true, "SUP-7", "Nirava");
        QTRY_COMPARE(row("credit")->text(), QStringLiteral("2027-01-31"));
        // The date cannot be typed; a click on the read-only field opens the picker, which keeps
        // the text in one format.
        QVERIFY(row("credit")->lineEdit()->isReadOnly());
        QTest::mouseClick(row("credit")->lineEdit(), Qt::LeftButton);
        DatePickerDialog *picker = nullptr;
        // The search is repeated inside the condition, so each try looks for the dialog again
        // until one exists and is visible.
        QTRY_VERIFY((picker = m_popup->body()->findChild<DatePickerDialog *>()) && picker->isVisible());
        // The picker starts at today even though the stored date is 2027-01-31. Accepting 5 March
        // 2027 then writes "2027-03-05", year first and padded with zeros.
        QCOMPARE(picker->dateEdit()->date(), QDate::currentDate());
        picker->dateEdit()->setDate(QDate(2027, 3, 5));
        picker->accept();
        QTRY_COMPARE(fields().creditController, QStringLiteral("2027-03-05"));
        QCOMPARE(row("credit")->text(), QStringLiteral("2027-03-05"));
    }

    void choosingAnExistingEntityOpensItsSupplierView()
    {
        m_server->setReply("/getEntitiesByGST/", {200, R"({"data":{"entities":[{"entityID":"ENT-9","entityName":"Nirava","address":"Pune"}]}})"});
        SupplierEditController *ctrl = SharedStates::get<SupplierEditController>();
        QPointer<ExistingEntitiesDialog> dialog;
        // The controller announces the dialog as a plain QWidget, hence the cast. The QPointer
        // follows its lifetime, since the test does not own it.
        connect(ctrl, &SupplierEditController::entitiesDialogShown, this,
                [&dialog](QWidget *shown) { dialog = qobject_cast<ExistingEntitiesDialog *>(shown); });
        m_rest->fixture->window()->show();
        open(false, QString(), "Supplier");
        // Typed before the look-up starts, to show later that a value already entered survives the
        // change to the other view.
        type("bankAccNumber", "1234567890");
        type("gst", "29ABCPE1234F1Z5");
        QTest::keyClick(row("gst")->lineEdit(), Qt::Key_Return); // looks it up at once
        QTRY_VERIFY(dialog && dialog->isVisible());
        dialog->selectRow(0);
        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_popup->isVisible());
        Navigator *navigator = m_rest->fixture->navigator();
        QTRY_COMPARE(Navigator::routeName(navigator->currentPage()), QStringLiteral("ViewSupplier"));
        // The route takes its arguments by position, so their order and number matter: the entity
        // ID stands third, after an empty text and "0".
        QCOMPARE(Navigator::routeArguments(navigator->currentPage()),
                 (QVariantList{QString(), QStringLiteral("0"), QStringLiteral("ENT-9")}));
        // A switch clears nothing: the next opening finds these values.
        QCOMPARE(fields().bankNumberController, QStringLiteral("1234567890"));
        QCOMPARE(m_server->countFor("/registerSupplier/"), 0);
    }

    void anUpdateGoesToTheSupplierTheFormWasOpenedFor()
    {
        m_server->setReply("/getSupplierByID/", {200, R"({"supplierID":"SUP-7","entityName":"Nirava","gst":"29ABCPE1234F1Z5",)"
                                                      R"("area":"Camp","city":"Pune","contactNo":"9800000001","creditPeriod":"Days","creditDate":"30"})"});
        // The GSTIN look-up names SUP-9 while the form is open for SUP-7. Only the "Registered to"
        // label may take the other supplier's name; the ID and the name sent must remain those of
        // the supplier being updated.
        m_server->setReply("/getSupplierByGst/", {200, R"({"supplierID":"SUP-9","entityName":"Other Traders"})"});
        m_server->setReply("/registerSupplier/", {200, R"({"supplierID":"SUP-7","entityName":"Nirava"})"});
        const SupplierSearchModel before = PurchaseInvoiceData::selectedSupplier();
        open(true, "SUP-7", "Nirava");
        QCOMPARE(m_popup->title(), QStringLiteral("Update Nirava"));
        // The popup has its title at once from the name passed in, while the button text and the
        // label are waited for because they depend on replies.
        QTRY_COMPARE(m_popup->body()->submitButton()->text(), QStringLiteral("Update Supplier"));
        QTRY_COMPARE(m_popup->body()->registeredToLabel()->text(), QStringLiteral("Registered to Other Traders"));
        QVERIFY(row("name")->isReadOnly());
        QCOMPARE(row("credit")->text(), QStringLiteral("30"));
        QTest::keyClicks(row("notes")->editor(), "Calls first");
        QTest::mouseClick(m_popup->body()->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(m_popup->result(), int(QDialog::Accepted));
        const QJsonObject sent = sentRecord();
        QCOMPARE(sent.value("supplierID").toString(), QStringLiteral("SUP-7"));
        QCOMPARE(sent.value("isUpdate").toBool(), true);
        QCOMPARE(sent.value("entityName").toString(), QStringLiteral("Nirava"));
        QCOMPARE(sent.value("notes").toString(), QStringLiteral("Calls first"));
        QCOMPARE(flashText(m_page->window()), QStringLiteral("Supplier updated successfully"));
        // An update writes nothing into the invoice.
        QCOMPARE(PurchaseInvoiceData::selectedSupplier(), before);
    }
};

QTEST_MAIN(TestSupplierFormPopup)
#include "test_supplier_form_popup.moc"
