// The customer details popup asked for before payment, against the stand-in
// backend: the debounced search, choosing, creating and updating a customer,
// the extra fields and the focus it keeps.
#include "core/network/api_constants.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/customer_input_model.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/customer_details_popup.h"
#include "sales/view/doctor_search_field.h"
#include "sales/view/customer_input_dialog.h"
#include "sales/view/sales_tab_focus.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "support/rest_targets.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dates/date_picker_dialog.h"
#include "widgets/responsive.h"
#include "widgets/search/common_search.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// Searches are counted by this piece of the log line, so the tests see requests that were sent and
// not merely planned.
const QString kSearchLog = QStringLiteral(" customer search request: ");

// Collects the labels in list order, because the tests depend on positions: the best match is
// first and the entry for creating a customer is last.
QStringList shownOptions(const CommonSearchBase *box)
{
    QStringList labels;
    for (int i = 0; i < box->optionCount(); ++i)
        labels << box->optionLabelAt(i);
    return labels;
}

} // namespace

// The backend runs for the whole class, while the fixture, the tab and the popup are made anew for
// each test. A test either opens the popup through openPopup, which keeps it in m_popup, or
// through the static show, where the popup is found among the open dialogs.
class TestCustomerDetailsPopup : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    std::shared_ptr<SalesTabModel> m_tab;
    // Owned here although its parent is the fixture's window, so it has to be destroyed before
    // that window is.
    std::unique_ptr<CustomerDetailsPopup> m_popup;
    // The counters record what the popup's two callbacks did. One test object serves all the
    // tests, so init sets them back.
    int m_nextCalls = 0;
    int m_selectedCalls = 0;
    bool m_closedBeforeNext = false;

    // Returns a popup that m_popup owns. Calling it again destroys the previous popup, so pointers
    // from an earlier call must not be used afterwards.
    CustomerDetailsPopup *openPopup()
    {
        m_popup = std::make_unique<CustomerDetailsPopup>(
            m_tab, 800, 1200,
            [this] {
                ++m_nextCalls;
                // Read inside the callback, because only there can the order be seen: the popup
                // must already be hidden when the next step starts.
                m_closedBeforeNext = !m_popup->isVisible();
            },
            [this] { ++m_selectedCalls; }, m_fixture->window());
        m_popup->open();
        return m_popup.get();
    }

    // Types into the search box and waits until the suggestions for the text are shown.
    void searchFor(const QString &text)
    {
        // Keys sent before the field has the focus could be lost, so the focus is awaited first.
        // The long timeout afterwards covers the debounce and the backend's reply.
        QLineEdit *field = m_popup->searchField();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, text);
        QTRY_VERIFY_WITH_TIMEOUT(m_popup->searchBox()->isListShown(), 5000);
    }

    // The tests compare this with a count taken beforehand, so searches already in the log do not
    // matter.
    int searchesSent() const { return logCount(kSearchLog); }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        Responsive::init(1200);
        m_fixture = std::make_unique<AppFixture>();
        QVERIFY(useStandInSession(m_backend));
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().tabs().clear();
        m_tab = std::make_shared<SalesTabModel>();
        // The session holds just this one tab, and it shares its model with m_tab, so the current
        // bill of the session and the one given to the popup are the same.
        SalesModel::session().tabs().append(SalesTab{m_tab, nullptr});
        SalesModel::session().currentSalesTabIndex = 0;
        // The form model is shared by the session, so text from an earlier test would otherwise
        // show up in the next register dialog.
        CustomerInputModel::session().clearAllFields();
        // The doctor box the popup shows after "Add More Details", bound as the real one binds.
        CustomerDetailsPopup::setDoctorFieldFactory([](std::shared_ptr<SalesTabModel> tab, QWidget *parent) {
            auto *doctor = new QLineEdit(parent);
            doctor->setObjectName(QStringLiteral("doctorBox"));
            doctor->setText(tab->doctorRegNoController);
            // The popup finds the doctor box through this focus handle, so a replacement that was
            // not bound could not be followed or focused.
            SalesTabFocus::of(tab)->doctorFieldFocus.bind(doctor);
            return doctor;
        });
        m_nextCalls = 0;
        m_selectedCalls = 0;
        m_closedBeforeNext = false;
    }
    void cleanup()
    {
        // The popup goes before the fixture. If the window went first, it would delete the popup
        // as its child, and m_popup would then delete it a second time.
        m_popup.reset();
        // The factory is static and would carry over into later tests. An empty one brings back
        // the popup's own doctor search field.
        CustomerDetailsPopup::setDoctorFieldFactory({});
        SalesModel::session().resetSalesViewModel();
        m_tab.reset();
        CustomerInputModel::session().clearAllFields();
        m_fixture.reset();
        // Dialogs that asked for a deferred delete are removed now, so they cannot turn up as open
        // dialogs in the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void opensOnTheSearchBox()
    {
        CustomerDetailsPopup *popup = openPopup();
        QCOMPARE(popup->title(), QStringLiteral("Customer Details"));
        QCOMPARE(popup->searchField()->placeholderText(), QStringLiteral("Search by Name or Contact Number"));
        QTRY_VERIFY(popup->searchField()->hasFocus());
        // The search box counts as the last focused node from the start, so there is already
        // something to return to if the application is left at once.
        QCOMPARE(popup->lastFocusedNode(), popup->searchField());
        QCOMPARE(SalesTabFocus::of(m_tab)->customerPopupNameFocus.widget(), popup->searchField());
        QVERIFY(!popup->showsMoreDetails());
        QVERIFY(!popup->nameInInvoiceField()->isVisible());
        // Opened before any doctor box was shown: only the search box and "Next" are followed.
        QTRY_COMPARE(popup->watchedNodes().size(), 2);
        QVERIFY(popup->watchedNodes().contains(popup->searchField()));
        QVERIFY(popup->watchedNodes().contains(popup->nextButton()));
    }

    void followsTheDoctorBoxOfTheSectionWhenThereIsOne()
    {
        // Belongs to the window and not to the popup, so it is still alive after the popup closes
        // and shows whether the popup let go of it.
        auto *sectionDoctor = new QLineEdit(m_fixture->window());
        sectionDoctor->show();
        SalesTabFocus::of(m_tab)->doctorFieldFocus.bind(sectionDoctor);
        CustomerDetailsPopup *popup = openPopup();
        QTRY_COMPARE(popup->watchedNodes().size(), 3);
        QVERIFY(popup->watchedNodes().contains(sectionDoctor));
        // Closing takes the listener off the box that outlives the popup.
        QTest::mouseClick(popup->closeButton(), Qt::LeftButton);
        QVERIFY(popup->watchedNodes().isEmpty());
    }

    void searchWaitsForThreeCharactersAnd300Ms()
    {
        CustomerDetailsPopup *popup = openPopup();
        QTRY_VERIFY(popup->searchField()->hasFocus());
        // The log count is taken before typing, so the test can demand no search at first and
        // exactly one later.
        const int before = searchesSent();
        QTest::keyClicks(popup->searchField(), QStringLiteral("vi"));
        QVERIFY(!popup->isSearchPending());
        // Waits longer than the 300 ms delay, so a search for the two characters would have been
        // sent by now.
        QTest::qWait(400);
        QCOMPARE(searchesSent(), before);
        // The four keys extend "vi" to "vikram". They restart the delay, and a single request goes
        // out for the whole text instead of one for each key.
        QTest::keyClicks(popup->searchField(), QStringLiteral("kram"));
        QVERIFY(popup->isSearchPending());
        // Still inside the 300 ms delay, so nothing may have been sent yet.
        QTest::qWait(150);
        QCOMPARE(searchesSent(), before);
        QTRY_COMPARE(searchesSent(), before + 1);
        QVERIFY(logContains(QStringLiteral("\"query\":\"vikram\"")));
        QTRY_VERIFY(popup->searchBox()->isListShown());
        const QStringList options = shownOptions(popup->searchBox());
        QVERIFY2(options.contains(QStringLiteral("Vikram Nair")), qPrintable(options.join(", ")));
        QCOMPARE(options.last(), QStringLiteral("+ Create New Customer"));
        // The list never takes the focus; the arrows move its highlight.
        QTest::keyClick(popup->searchField(), Qt::Key_Down);
        QVERIFY(popup->searchField()->hasFocus());
        // The highlight starts on entry 0, so one Down gives 1 and the Up below goes back to 0.
        QCOMPARE(popup->searchBox()->highlightedIndex(), 1);
        QTest::keyClick(popup->searchField(), Qt::Key_Up);
        QCOMPARE(popup->searchBox()->highlightedIndex(), 0);
        // Another wait past the delay shows that moving the highlight does not count as typing and
        // sends no second search.
        QTest::qWait(400);
        QCOMPARE(searchesSent(), before + 1);
    }

    // Enter picks the customer; "Next" gets the focus and Enter presses it.
    void choosingACustomerFillsTheBill()
    {
        CustomerDetailsPopup *popup = openPopup();
        searchFor(QStringLiteral("Vikram Nair"));
        QCOMPARE(shownOptions(popup->searchBox()).first(), QStringLiteral("Vikram Nair"));
        QTest::keyClick(popup->searchField(), Qt::Key_Return);
        QCOMPARE(m_tab->selectedCustomer.userID, QStringLiteral("CUS-0002"));
        QCOMPARE(m_tab->customerNameController, QStringLiteral("Vikram Nair"));
        QCOMPARE(m_tab->mobileNumberController, QStringLiteral("9000001002"));
        QVERIFY(m_tab->isPremiumCustomer);
        QVERIFY(m_tab->customerSearchList.isEmpty());
        // The selection callback runs once for a chosen customer, whereas erasing the box or
        // picking the create entry does not call it.
        QCOMPARE(m_selectedCalls, 1);
        QCOMPARE(popup->searchField()->text(), QStringLiteral("Vikram Nair"));
        QTRY_VERIFY(popup->nextButton()->hasFocus());
        // The balance arrives later into the bill's customer.
        QTRY_COMPARE(m_tab->selectedCustomer.advanceBalance, 250);
        // The Enter that chose the customer must not also press "Next"; that takes a second Enter
        // once the button has the focus.
        QCOMPARE(m_nextCalls, 0);
        QTest::keyClick(popup->nextButton(), Qt::Key_Return);
        QVERIFY(!popup->isVisible());
        QCOMPARE(popup->result(), int(QDialog::Accepted));
        QCOMPARE(m_nextCalls, 1);
        // Checks the order noted in the callback: the popup closed first, then the next step ran.
        QVERIFY(m_closedBeforeNext);
    }

    void erasingTheBoxClearsTheCustomer()
    {
        // The bill is filled with a customer, a doctor, invoice details and an old date, so the
        // test can see that erasing the name resets all of these and not just the customer.
        m_tab->customerNameController = QStringLiteral("Vikram Nair");
        m_tab->selectedCustomer.userID = QStringLiteral("CUS-0002");
        m_tab->doctorRegNoController = QStringLiteral("KMC-1");
        m_tab->doctorNameController = QStringLiteral("Ananya Nair");
        m_tab->nameInInvoiceController = QStringLiteral("Vikram");
        m_tab->gstinController = QStringLiteral("29ABCDE1234F1Z5");
        m_tab->showGstinField = true;
        m_tab->invoiceDateController = QStringLiteral("2024-01-02");
        CustomerDetailsPopup *popup = openPopup();
        QCOMPARE(popup->searchField()->text(), QStringLiteral("Vikram Nair"));
        QTRY_VERIFY(popup->searchField()->hasFocus());
        popup->searchField()->selectAll();
        // With the whole text selected, one Backspace empties the box in a single change.
        QTest::keyClick(popup->searchField(), Qt::Key_Backspace);
        QVERIFY(m_tab->selectedCustomer.userID.isEmpty());
        QVERIFY(m_tab->doctorRegNoController.isEmpty());
        QVERIFY(m_tab->doctorNameController.isEmpty());
        QVERIFY(m_tab->nameInInvoiceController.isEmpty());
        QVERIFY(m_tab->gstinController.isEmpty());
        QVERIFY(!m_tab->showGstinField);
        // The date is not emptied like the other values but goes back to today, in the bill and in
        // the field alike.
        QCOMPARE(m_tab->invoiceDateController, SalesTabModel::todayText());
        QCOMPARE(popup->invoiceDateField()->text(), SalesTabModel::todayText());
        QCOMPARE(m_selectedCalls, 0);
        // Empty text is below the three characters a search needs, so erasing must not leave one
        // waiting.
        QVERIFY(!popup->isSearchPending());
    }

    void createEntryOpensTheRegisterDialogWithTheTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("asMobile");
        QTest::newRow("ten digits") << "9876501234" << true;
        QTest::newRow("a name") << "Zubin Unregistered" << false;
        // Five digits are not taken as a mobile number by the form model, although the dialog
        // still shows them in its number field.
        QTest::newRow("digits of another length") << "98765" << false;
    }
    void createEntryOpensTheRegisterDialogWithTheTypedText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, asMobile);
        CustomerDetailsPopup *popup = openPopup();
        searchFor(typed);
        CommonSearchBase *box = popup->searchBox();
        // Steps down to the last entry, which is the one for creating a customer, however many
        // matches the backend returned.
        while (box->highlightedIndex() < box->optionCount() - 1)
            QTest::keyClick(popup->searchField(), Qt::Key_Down);
        QCOMPARE(box->optionLabelAt(box->highlightedIndex()), QStringLiteral("+ Create New Customer"));
        QTest::keyClick(popup->searchField(), Qt::Key_Return);
        QTRY_VERIFY(openDialog<CustomerInputDialog>(m_fixture->window()));
        CustomerInputDialog *dialog = openDialog<CustomerInputDialog>(m_fixture->window());
        QVERIFY(!dialog->isUpdate());
        // The form model takes only the ten-digit text as a mobile number; the other two rows go
        // into the patient name.
        QCOMPARE(CustomerInputModel::session().mobileNo, asMobile ? typed : QString());
        QCOMPARE(CustomerInputModel::session().patientName, asMobile ? QString() : typed);
        // The dialog decides by the first character instead. For "98765" the model therefore holds
        // a patient name while the dialog shows the text as the number and leaves the name empty.
        const bool digits = typed.front().isDigit();
        QCOMPARE(dialog->text(CustomerInputDialog::Field::MobileNo), digits ? typed : QString());
        QCOMPARE(dialog->text(CustomerInputDialog::Field::PatientName), digits ? QString() : typed);
        // The typed text stays in the box while the dialog is open.
        QCOMPARE(popup->searchField()->text(), typed);
        QCOMPARE(m_tab->customerNameController, typed);
        QVERIFY(logContains(QStringLiteral("New Customer Selected: ") + typed));
        QCOMPARE(m_selectedCalls, 0);
        // Closed without registering: no customer, and "Next" has the focus.
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(popup->nextButton()->hasFocus());
        QVERIFY(m_tab->selectedCustomer.userID.isEmpty());
        QVERIFY(popup->isVisible());
    }

    // Registered through the popup, found again and chosen, then updated.
    void customerRegisteredChosenAndUpdated()
    {
        CustomerDetailsPopup *popup = openPopup();
        searchFor(QStringLiteral("Zara Quartz"));
        // The entry for creating a customer is last, after any matches, so its index is the option
        // count less one.
        popup->searchBox()->choose(popup->searchBox()->optionCount() - 1);
        QTRY_VERIFY(openDialog<CustomerInputDialog>(m_fixture->window()));
        // The popup's dialog deletes itself once closed.
        QPointer<CustomerInputDialog> dialog = openDialog<CustomerInputDialog>(m_fixture->window());
        QTRY_VERIFY(dialog->editor(CustomerInputDialog::Field::MobileNo)->hasFocus());
        QTest::keyClicks(dialog->editor(CustomerInputDialog::Field::MobileNo), QStringLiteral("9812300077"));
        dialog->showMoreDetails();
        QTest::keyClicks(dialog->editor(CustomerInputDialog::Field::City), QStringLiteral("Udupi"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // A dialog that has deleted itself leaves the guarded pointer null, which counts as closed
        // too. Saving goes to the backend, hence the longer timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), 5000);
        const QString userID = m_tab->selectedCustomer.userID;
        QVERIFY2(userID.startsWith(QStringLiteral("CUS-")), qPrintable(userID));
        QCOMPARE(m_tab->customerNameController, QStringLiteral("Zara Quartz"));
        QCOMPARE(popup->searchField()->text(), QStringLiteral("Zara Quartz"));
        QTRY_VERIFY(popup->nextButton()->hasFocus());

        // A second bill finds the new customer and takes it with its balance.
        m_popup.reset();
        // Empties the bill, so the ID compared below can only come from the new search and not
        // from the registration.
        m_tab->clearCustomerData();
        popup = openPopup();
        searchFor(QStringLiteral("Zara Quartz"));
        QCOMPARE(shownOptions(popup->searchBox()).first(), QStringLiteral("Zara Quartz"));
        QTest::keyClick(popup->searchField(), Qt::Key_Return);
        QCOMPARE(m_tab->selectedCustomer.userID, userID);
        QCOMPARE(m_tab->selectedCustomer.city, QStringLiteral("Udupi"));
        QTRY_COMPARE(m_tab->tabLabel, QStringLiteral("Zara Quartz"));
        QCOMPARE(m_tab->selectedCustomer.advanceBalance, 0);

        // The bill's customer updated from the form filled with it.
        CustomerInputModel::session().assignFromSelectedCustomer(m_tab->selectedCustomer);
        // This dialog is made directly in update mode. It shows what assignFromSelectedCustomer
        // put into the form model, so that call has to come before it.
        auto update = std::make_unique<CustomerInputDialog>(1200, m_tab, true, std::nullopt, m_fixture->window());
        update->open();
        QCOMPARE(update->text(CustomerInputDialog::Field::MobileNo), QStringLiteral("9812300077"));
        // The field already holds the old name, and typing without clearing it would only add to
        // that.
        qobject_cast<QLineEdit *>(update->editor(CustomerInputDialog::Field::PatientName))->clear();
        QTest::keyClicks(update->editor(CustomerInputDialog::Field::PatientName), QStringLiteral("Zara Q. Rao"));
        QTest::mouseClick(update->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!update->isVisible(), 5000);
        QCOMPARE(m_tab->selectedCustomer.userID, userID);
        QCOMPARE(m_tab->customerNameController, QStringLiteral("Zara Q. Rao"));
        // Searches with a separate tab, so the answer comes from the backend and not from the
        // values the update left in m_tab. The city was not typed again, so finding it here shows
        // that the update kept it.
        auto check = std::make_shared<SalesTabModel>();
        check->customerNameController = QStringLiteral("Zara Q. Rao");
        QCoro::waitFor(MainSalesControllers::searchCustomerByXParameter(check, m_fixture->window()));
        QVERIFY(!check->customerSearchList.isEmpty());
        QCOMPARE(check->customerSearchList.first().userID, userID);
        QCOMPARE(check->customerSearchList.first().city, QStringLiteral("Udupi"));
    }

    void moreDetailsShowsTheDoctorSearchField()
    {
        // Takes away the plain line edit that init installed, so the popup builds its own doctor
        // field.
        CustomerDetailsPopup::setDoctorFieldFactory({});
        CustomerDetailsPopup *popup = openPopup();
        popup->handleAddMoreDetails();
        auto *doctor = qobject_cast<DoctorSearchField *>(popup->doctorField());
        QVERIFY(doctor);
        QVERIFY(SalesTabFocus::of(m_tab)->doctorFieldFocus.widget());
        // The bound widget may be the search field itself or an input inside it; either one puts
        // the focus in the right place.
        QVERIFY(doctor->isAncestorOf(SalesTabFocus::of(m_tab)->doctorFieldFocus.widget()) || doctor == SalesTabFocus::of(m_tab)->doctorFieldFocus.widget());
    }

    void moreDetailsShowsDoctorNameAndInvoiceDate()
    {
        m_tab->selectedCustomer.userID = QStringLiteral("CUS-0002");
        CustomerDetailsPopup *popup = openPopup();
        QTRY_VERIFY(popup->searchField()->hasFocus());
        // The keys go to whichever widget has the focus, so the test walks the real tab order:
        // search box, home delivery, "Add More Details", then the doctor box, the invoice name and
        // the date.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(popup->homeDeliveryBox()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(m_tab->isHomeDelivery);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(popup->addMoreDetailsButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(popup->showsMoreDetails());
        QVERIFY(popup->doctorField());
        QCOMPARE(SalesTabFocus::of(m_tab)->doctorFieldFocus.widget(), popup->doctorField());
        QTRY_VERIFY(popup->doctorField()->hasFocus());
        QVERIFY(popup->nameInInvoiceField()->isVisible());
        QVERIFY(popup->invoiceDateField()->isReadOnly());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(popup->nameInInvoiceField()->hasFocus());
        QTest::keyClicks(popup->nameInInvoiceField(), QStringLiteral("V. Nair"));
        QCOMPARE(m_tab->nameInInvoiceController, QStringLiteral("V. Nair"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(popup->invoiceDateField()->hasFocus());
        // The date field is read-only, so Enter opens the picker instead of editing the text.
        QTest::keyClick(popup->invoiceDateField(), Qt::Key_Return);
        QTRY_VERIFY(openDialog<DatePickerDialog>(m_fixture->window()));
        DatePickerDialog *picker = openDialog<DatePickerDialog>(m_fixture->window());
        QCOMPARE(picker->dateEdit()->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(picker->dateEdit()->maximumDate(), QDate(2100, 1, 1));
        QCOMPARE(picker->dateEdit()->date(), QDate::currentDate());
        // A date other than today, written year first: 5 March 2024 must arrive as "2024-03-05" in
        // both the bill and the field.
        picker->dateEdit()->setDate(QDate(2024, 3, 5));
        picker->accept();
        QTRY_COMPARE(m_tab->invoiceDateController, QStringLiteral("2024-03-05"));
        QCOMPARE(popup->invoiceDateField()->text(), QStringLiteral("2024-03-05"));
        QTRY_VERIFY(popup->invoiceDateField()->hasFocus());

        // A dismissed picker changes nothing; the button again only moves the focus.
        QTest::keyClick(popup->invoiceDateField(), Qt::Key_Return);
        QTRY_VERIFY(openDialog<DatePickerDialog>(m_fixture->window()));
        openDialog<DatePickerDialog>(m_fixture->window())->reject();
        QTRY_VERIFY(popup->invoiceDateField()->hasFocus());
        QCOMPARE(m_tab->invoiceDateController, QStringLiteral("2024-03-05"));
        // Keeps the pointer to show that pressing the button again reuses the doctor box, which
        // would lose its text if it were built anew.
        QWidget *doctor = popup->doctorField();
        popup->handleAddMoreDetails();
        QCOMPARE(popup->doctorField(), doctor);
        QTRY_VERIFY(doctor->hasFocus());
    }

    // The close icon only closes: what was chosen stays in the bill.
    void closeIconKeepsWhatWasChosen()
    {
        QPointer<QWidget> context(m_fixture->window());
        auto tab = m_tab;
        bool nextPressed = true;
        bool finished = false;
        int nextCalls = 0;
        // A coroutine without captures: its parameters are copied into the coroutine and stay
        // valid after this call returns. The results go through pointers to locals of the test,
        // which therefore has to wait for the end before it returns.
        auto run = [](QPointer<QWidget> ctx, std::shared_ptr<SalesTabModel> t, bool *pressed, bool *done,
                      int *calls) -> QCoro::Task<void> {
            std::function<void()> onNext = [calls] { ++*calls; };
            *pressed = co_await CustomerDetailsPopup::show(ctx, t, 800, 1200, std::move(onNext), {});
            *done = true;
        };
        // Runs up to the open popup and then comes back here, so the test can operate the popup
        // while the coroutine waits for it to close.
        auto task = run(context, tab, &nextPressed, &finished, &nextCalls);
        QTRY_VERIFY(openDialog<CustomerDetailsPopup>(m_fixture->window()));
        CustomerDetailsPopup *popup = openDialog<CustomerDetailsPopup>(m_fixture->window());
        m_popup.reset();
        // The popup was made by show and is not in m_popup, so searchFor cannot be used here.
        searchForIn(popup, QStringLiteral("Aarav Gowda"));
        QTest::keyClick(popup->searchField(), Qt::Key_Return);
        // Clicks near the left edge, where the check mark is. The middle of a stretched check box
        // can lie beyond its label, where a click has no effect.
        QTest::mouseClick(popup->homeDeliveryBox(), Qt::LeftButton, {},
                          QPoint(8, popup->homeDeliveryBox()->height() / 2));
        QVERIFY(m_tab->isHomeDelivery);
        QTest::mouseClick(popup->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(finished);
        // Starts out true, so false can only come from the popup reporting that it was closed
        // without "Next".
        QVERIFY(!nextPressed);
        QCOMPARE(nextCalls, 0);
        QCOMPARE(m_tab->customerNameController, QStringLiteral("Aarav Gowda"));
        QVERIFY(!m_tab->selectedCustomer.userID.isEmpty());
        QVERIFY(m_tab->isHomeDelivery);
    }

    void resumingGivesTheFocusBack()
    {
        CustomerDetailsPopup *popup = openPopup();
        QTRY_COMPARE(popup->watchedNodes().size(), 2);
        QTest::mouseClick(popup->addMoreDetailsButton(), Qt::LeftButton);
        QTRY_VERIFY(popup->doctorField()->hasFocus());
        popup->nameInInvoiceField()->setFocus();
        QVERIFY(popup->nameInInvoiceField()->hasFocus());
        // The signal is emitted by hand, so the test does not depend on the desktop really
        // switching applications.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(popup->lastFocusedNode(), popup->nameInInvoiceField());
        // Away, the focus moved to a control the popup does not follow.
        popup->homeDeliveryBox()->setFocus();
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // The focus comes back after a short delay and not at once, so after 30 ms it is still on
        // the check box. The last line waits for its return.
        QTest::qWait(30);
        QVERIFY(popup->homeDeliveryBox()->hasFocus());
        QTRY_VERIFY(popup->nameInInvoiceField()->hasFocus());
    }

    // A watched node that gains the focus becomes the one to restore.
    void focusedWatchedNodeIsRemembered()
    {
        CustomerDetailsPopup *popup = openPopup();
        QTRY_COMPARE(popup->watchedNodes().size(), 2);
        popup->nextButton()->setFocus();
        QCOMPARE(popup->lastFocusedNode(), popup->nextButton());
        popup->homeDeliveryBox()->setFocus();
        // The home delivery box is not a watched node, so giving it the focus leaves "Next" as the
        // one to restore.
        QCOMPARE(popup->lastFocusedNode(), popup->nextButton());
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_VERIFY(popup->nextButton()->hasFocus());
    }

    // Escape hides the popup, and a delayed search that still fired afterwards would ask the
    // backend on behalf of a closed popup.
    void closingCancelsThePendingSearch()
    {
        CustomerDetailsPopup *popup = openPopup();
        QTRY_VERIFY(popup->searchField()->hasFocus());
        const int before = searchesSent();
        QTest::keyClicks(popup->searchField(), QStringLiteral("Aarav"));
        QVERIFY(popup->isSearchPending());
        QTest::keyClick(popup->searchField(), Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        QVERIFY(!popup->isSearchPending());
        // Longer than the 300 ms delay, so a search that had not been cancelled would have reached
        // the log.
        QTest::qWait(450);
        QCOMPARE(searchesSent(), before);
    }

    void nextIsDisabledInViewMode()
    {
        m_tab->isViewMode = true;
        CustomerDetailsPopup *popup = openPopup();
        QVERIFY(!popup->nextButton()->isEnabled());
        // Calls the handler directly, past the disabled button: view mode has to stop it there as
        // well, with the popup open and the callback not run.
        popup->pressNext();
        QVERIFY(popup->isVisible());
        QCOMPARE(m_nextCalls, 0);
    }

private:
    // Does the same as searchFor, but for a popup that the caller passes in.
    void searchForIn(CustomerDetailsPopup *popup, const QString &text)
    {
        QTRY_VERIFY(popup->searchField()->hasFocus());
        QTest::keyClicks(popup->searchField(), text);
        QTRY_VERIFY_WITH_TIMEOUT(popup->searchBox()->isListShown(), 5000);
    }
};

QTEST_MAIN(TestCustomerDetailsPopup)
#include "test_customer_details_popup.moc"
