// The bill-to section: its keyboard order and Down into the bill, the
// customer search and its create path, what erasing clears, the read-only
// rules, the doctor caption, collapsing, the invoice date; against a
// scripted server and the stand-in backend.
#include "core/calculations/calculation_clock.h"
#include "core/network/api_constants.h"
#include "sales/model/customer_input_model.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/customer_input_dialog.h"
#include "sales/view/customer_section.h"
#include "sales/view/sales_tab_focus.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dates/date_picker_dialog.h"
#include "widgets/dialogs/manage_doctor.h"
#include "widgets/responsive.h"
#include "widgets/text/elided_label.h"

#include <QApplication>
#include <QDateEdit>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// Scripted replies and request counts both use this one path, so a test that expects no search
// looks at exactly the address where a search would arrive.
const QString kSearchPath = QStringLiteral("/searchCustomerUsingXParameter/");

// Reads the focus of the whole application, not of the section. A focused widget without an object
// name gives an empty string, while no focus at all gives "(none)", so a failed comparison tells
// the two apart.
QString focusName()
{
    const QWidget *focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QStringLiteral("(none)");
}

} // namespace

// QtTest runs init() and cleanup() around each test and each data row, so the fixture, the
// scripted server and the tab are new every time. Only the backend process is shared by the whole
// run. A typical test writes the tab's state, calls openSection(), sends real key or mouse events,
// and then compares both the widgets and the tab's fields.
class TestCustomerSection : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    std::shared_ptr<SalesTabModel> m_tab;
    // The widgets are held by QPointer because they can die before the test object does, with
    // their parent or by an explicit delete. The pointer then turns null, which lets cleanup()
    // delete the section again without harm.
    QPointer<QWidget> m_page;
    QPointer<CustomerSection> m_section;
    QPointer<QLineEdit> m_item;
    QPointer<QLineEdit> m_quantity;

    // A tab whose customer is chosen, with a doctor.
    static void chooseCustomer(SalesTabModel &tab)
    {
        // These are plain writes to the tab, with no typing and so no customer search. Every
        // caller makes them before openSection(), so the section is built with the customer
        // already in place.
        tab.selectedCustomer.userID = QStringLiteral("CUS-0002");
        tab.selectedCustomer.name = QStringLiteral("Vikram Nair");
        tab.customerNameController = QStringLiteral("Vikram Nair");
        tab.doctorRegNoController = QStringLiteral("KMC-1");
        tab.doctorNameController = QStringLiteral("Ananya Nair");
    }

    // Builds the page from the tab as it stands, so a test sets its flags and fields first. The
    // tab needs at least one bill row, because first() on an empty list is undefined; a new
    // SalesTabModel is expected to bring one. The section is also put in m_section, since most
    // tests use that and drop the return value.
    CustomerSection *openSection()
    {
        m_page = m_fixture->pushPage();
        auto *column = new QVBoxLayout(m_page);
        m_section = new CustomerSection(800, m_tab, m_page);
        column->addWidget(m_section);
        // Stand-ins for the first bill row's cells.
        m_item = new QLineEdit(m_page);
        m_item->setObjectName(QStringLiteral("itemInput"));
        m_quantity = new QLineEdit(m_page);
        m_quantity->setObjectName(QStringLiteral("qtyInput"));
        column->addWidget(m_item);
        column->addWidget(m_quantity);
        column->addStretch(1);
        // The section has no pointer to these two boxes. Binding them to the first row's focus
        // handles gives Down a real place to land when it leaves the section, and their object
        // names show which handle was used.
        m_tab->itemsList.first()->itemSearchTextFocus.bind(m_item);
        m_tab->itemsList.first()->quantityBulkFocus.bind(m_quantity);
        m_page->show();
        m_fixture->window()->activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, so
        // focusName() would answer "(none)" throughout. A timeout here only logs a warning and the
        // test runs on, so look for that line first when many focus checks fail together.
        if (!QTest::qWaitForWindowActive(m_fixture->window()))
            qWarning("window not active");
        // Without this wait the late request could arrive after a test's own focusOn() and pull
        // the focus back to the bill-to box.
        settle(); // the box's own first focus request
        return m_section;
    }

    // Searches the whole window by object name and gives null for a name it does not find.
    // keyboardMoves() checks for that and prints the name, so a mistyped row in its table is easy
    // to spot.
    QWidget *node(const QString &name) const
    {
        return m_fixture->window()->findChild<QWidget *>(name);
    }

    // Polls, since the focus may not arrive at once. QtTest's macros normally leave only the
    // function they stand in, so a timeout here marks the test as failed but the calling test
    // still carries on with its next line.
    void focusOn(QWidget *widget)
    {
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
    }

    // Lets the deferred focus moves run.
    static void settle() { QTest::qWait(40); }

    // Sends key events instead of calling setText(), because QLineEdit emits textEdited only for
    // edits made by the user. The text is added at the cursor, so callers start from an empty box.
    void typeInBillTo(const QString &text)
    {
        focusOn(m_section->billToInput());
        QTest::keyClicks(m_section->billToInput(), text);
    }

private Q_SLOTS:
    // Runs once, before the first test. If the backend does not start, QtTest runs none of the
    // tests and the failure message carries the backend's own output.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        Responsive::init(1200);
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // The two session() models outlive a test, so they are reset by hand. The scripted search
        // replies carry requestID 1, which matches the first search after this counter is back at
        // 0; a count left over from an earlier test would no longer fit them.
        SalesModel::session().customerSearchRequestCounter = 0;
        CustomerInputModel::session().clearAllFields();
        m_tab = std::make_shared<SalesTabModel>();
    }
    // Runs after a failed test too, when dialogs may still be open. The order matters: dialogs are
    // closed first and get a moment to finish, then the section goes while its window, server and
    // tab still exist, and only then are those released.
    void cleanup()
    {
        for (QDialog *dialog : m_fixture->window()->findChildren<QDialog *>())
            dialog->reject();
        QTest::qWait(20);
        delete m_section.data();
        m_fixture.reset();
        m_server.reset();
        m_tab.reset();
        // A null receiver means every object with a pending deleteLater(). Flushing them here
        // keeps widgets of this test from living on into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void firstShownTheBillToBoxHasTheFocus()
    {
        openSection();
        QTRY_COMPARE(focusName(), QStringLiteral("billToInput"));
        // Besides taking the focus, the section puts its inputs into the tab's focus handles,
        // through which code that knows only the tab can reach them.
        QCOMPARE(SalesTabFocus::of(m_tab)->customerSearchFocus.widget(), m_section->billToInput());
        QCOMPARE(SalesTabFocus::of(m_tab)->doctorFieldFocus.widget(), m_section->doctorField()->input());
    }

    // The state column is empty for a plain new bill, or "gstin", "view" or "past" for the one
    // flag that keyboardMoves() sets. Keys and modifiers travel as int and are cast back there.
    // The order under test is bill-to, GSTIN, doctor, name in invoice, date; the first two form
    // the top row and the other three the bottom row.
    void keyboardMoves_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("expected");
        const int none = Qt::NoModifier;
        // Next and previous, without wrap-around.
        QTest::newRow("Tab: bill-to to Add GSTIN") << "" << "billToInput" << int(Qt::Key_Tab) << none << "addGstinButton";
        QTest::newRow("Right: Add GSTIN to doctor") << "" << "addGstinButton" << int(Qt::Key_Right) << none << "doctorSearchInput";
        QTest::newRow("Tab: doctor to name in invoice") << "" << "doctorSearchInput" << int(Qt::Key_Tab) << none << "nameInInvoiceInput";
        QTest::newRow("Enter: name in invoice to date") << "" << "nameInInvoiceInput" << int(Qt::Key_Return) << none << "invoiceDateInput";
        QTest::newRow("keypad Enter: name in invoice to date") << "" << "nameInInvoiceInput" << int(Qt::Key_Enter) << none << "invoiceDateInput";
        QTest::newRow("Tab at the date stays") << "" << "invoiceDateInput" << int(Qt::Key_Tab) << none << "invoiceDateInput";
        QTest::newRow("Right at the date stays") << "" << "invoiceDateInput" << int(Qt::Key_Right) << none << "invoiceDateInput";
        QTest::newRow("Shift+Tab at the bill-to stays") << "" << "billToInput" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "billToInput";
        QTest::newRow("Left: name in invoice to doctor") << "" << "nameInInvoiceInput" << int(Qt::Key_Left) << none << "doctorSearchInput";
        QTest::newRow("Shift+Tab: doctor to Add GSTIN") << "" << "doctorSearchInput" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "addGstinButton";
        // Once the GSTIN input is shown it takes the place of the Add GSTIN button in the order,
        // so the neighbours on both sides lead to it.
        QTest::newRow("GSTIN shown: Tab from bill-to") << "gstin" << "billToInput" << int(Qt::Key_Tab) << none << "gstinInput";
        QTest::newRow("GSTIN shown: Left from doctor") << "gstin" << "doctorSearchInput" << int(Qt::Key_Left) << none << "gstinInput";
        // View mode disables both the Add GSTIN button and the doctor box, so one Tab passes over
        // two places. Name in invoice is only read-only there, and a read-only box still takes the
        // focus.
        QTest::newRow("view mode: disabled controls skipped") << "view" << "billToInput" << int(Qt::Key_Tab) << none << "nameInInvoiceInput";
        // The doctor name is outside the order: every move starts over.
        QTest::newRow("doctor name: Tab to bill-to") << "" << "doctorNameInput" << int(Qt::Key_Tab) << none << "billToInput";
        QTest::newRow("doctor name: Shift+Tab to bill-to") << "" << "doctorNameInput" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "billToInput";
        QTest::newRow("doctor name: Left to bill-to") << "" << "doctorNameInput" << int(Qt::Key_Left) << none << "billToInput";
        QTest::newRow("doctor name: Right to bill-to") << "" << "doctorNameInput" << int(Qt::Key_Right) << none << "billToInput";
        QTest::newRow("doctor name: Enter to bill-to") << "" << "doctorNameInput" << int(Qt::Key_Return) << none << "billToInput";
        QTest::newRow("doctor name: Down stays") << "" << "doctorNameInput" << int(Qt::Key_Down) << none << "doctorNameInput";
        QTest::newRow("doctor name: Up stays") << "" << "doctorNameInput" << int(Qt::Key_Up) << none << "doctorNameInput";
        // The two rows.
        QTest::newRow("Down: bill-to to doctor") << "" << "billToInput" << int(Qt::Key_Down) << none << "doctorSearchInput";
        QTest::newRow("Down: Add GSTIN to name in invoice") << "" << "addGstinButton" << int(Qt::Key_Down) << none << "nameInInvoiceInput";
        QTest::newRow("GSTIN shown: Down to name in invoice") << "gstin" << "gstinInput" << int(Qt::Key_Down) << none << "nameInInvoiceInput";
        QTest::newRow("Up: doctor to bill-to") << "" << "doctorSearchInput" << int(Qt::Key_Up) << none << "billToInput";
        QTest::newRow("Up: name in invoice to Add GSTIN") << "" << "nameInInvoiceInput" << int(Qt::Key_Up) << none << "addGstinButton";
        // Up and Down keep the position within the row. The date is third in its row, but the top
        // row has only two places, so the move ends at the last of them: position 2 becomes 1, the
        // Add GSTIN button.
        QTest::newRow("Up: date to the last top field") << "" << "invoiceDateInput" << int(Qt::Key_Up) << none << "addGstinButton";
        QTest::newRow("Up in the top row stays") << "" << "billToInput" << int(Qt::Key_Up) << none << "billToInput";
        // The date again maps to the Add GSTIN button, which view mode disables, so the move goes
        // on to the left and reaches the bill-to box. The next row shows that Down does not search
        // in this way: when the doctor box straight below is disabled, the focus stays where it
        // was.
        QTest::newRow("view mode: Up past a disabled button to bill-to") << "view" << "invoiceDateInput" << int(Qt::Key_Up) << none << "billToInput";
        QTest::newRow("view mode: Down to a disabled doctor stays") << "view" << "billToInput" << int(Qt::Key_Down) << none << "billToInput";
        // Down from the bottom row leaves the section.
        QTest::newRow("Down: name in invoice to the item cell") << "" << "nameInInvoiceInput" << int(Qt::Key_Down) << none << "itemInput";
        QTest::newRow("Down: doctor to the item cell") << "" << "doctorSearchInput" << int(Qt::Key_Down) << none << "itemInput";
        // In view mode and for a past sale, Down leads to the quantity handle of the first bill
        // row and not to its item handle. Both cells exist in every row of this table, so a wrong
        // choice shows up as the other cell's name.
        QTest::newRow("view mode: Down to the pack quantity") << "view" << "invoiceDateInput" << int(Qt::Key_Down) << none << "qtyInput";
        QTest::newRow("past sale: Down to the pack quantity") << "past" << "nameInInvoiceInput" << int(Qt::Key_Down) << none << "qtyInput";
        // Enter belongs to the boxes (they pick a shown entry) and the button.
        QTest::newRow("Enter in the bill-to box stays") << "" << "billToInput" << int(Qt::Key_Return) << none << "billToInput";
        QTest::newRow("Enter in the doctor box stays") << "" << "doctorSearchInput" << int(Qt::Key_Return) << none << "doctorSearchInput";
        // The screen's shortcuts pass through.
        QTest::newRow("Ctrl+Right passes on") << "" << "billToInput" << int(Qt::Key_Right) << int(Qt::ControlModifier) << "billToInput";
    }
    void keyboardMoves()
    {
        QFETCH(QString, state);
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, expected);
        chooseCustomer(*m_tab);
        m_tab->showGstinField = state == QLatin1String("gstin");
        m_tab->isViewMode = state == QLatin1String("view");
        m_tab->isPastSales = state == QLatin1String("past");
        openSection();
        // Several rows start from the doctor name box, and a hidden widget cannot take the focus.
        // The doctor set by chooseCustomer() is what makes it visible.
        QVERIFY(m_section->isDoctorNameVisible());
        QWidget *from = node(start);
        QVERIFY2(from, qPrintable(start));
        focusOn(from);
        QTest::keyClick(from, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Rows whose focus should stay expect the name they started with, so QTRY_COMPARE alone
        // would pass at once, before a wrong deferred move had time to run. The wait gives such a
        // move its chance first.
        settle();
        QTRY_COMPARE(focusName(), expected);
    }

    // While a list is shown the arrows move its highlight, and the focus stays.
    void shownListsKeepTheirArrows()
    {
        chooseCustomer(*m_tab);
        // Empties the doctor box before it is built, so that "KM" is its whole text and not an
        // addition to "KMC-1".
        m_tab->doctorRegNoController.clear();
        m_server->setReply(QStringLiteral("/searchDoctorByNameRegNo/"),
                           {200, R"([{"registrationNumber":"KMC-1","firstName":"Ananya"},{"registrationNumber":"KMC-2","firstName":"Varun"}])"});
        openSection();
        QLineEdit *doctor = m_section->doctorField()->input();
        focusOn(doctor);
        QTest::keyClicks(doctor, QStringLiteral("KM"));
        QTRY_VERIFY_WITH_TIMEOUT(m_section->doctorField()->searchBox()->isListShown(), 3000);
        QTest::keyClick(doctor, Qt::Key_Down);
        QTest::keyClick(doctor, Qt::Key_Down);
        settle();
        // Indexes count from 0 and the reply holds two doctors, so index 2 is a further entry
        // below them. Up returns to index 1, the second doctor, and Return there picks KMC-2. The
        // three values together show that each arrow press moved the highlight by one.
        QCOMPARE(m_section->doctorField()->searchBox()->highlightedIndex(), 2);
        QCOMPARE(focusName(), QStringLiteral("doctorSearchInput"));
        QTest::keyClick(doctor, Qt::Key_Up);
        settle();
        QCOMPARE(m_section->doctorField()->searchBox()->highlightedIndex(), 1);
        QCOMPARE(focusName(), QStringLiteral("doctorSearchInput"));
        QTest::keyClick(doctor, Qt::Key_Return);
        QCOMPARE(m_tab->doctorRegNoController, QStringLiteral("KMC-2"));
        QCOMPARE(m_section->doctorFieldLabel(), QStringLiteral("Dr. Reg No."));
        QVERIFY(m_section->doctorNameInput()->isVisible());
        QCOMPARE(m_section->doctorNameInput()->text(), QStringLiteral("Varun"));
    }

    // One section serves several tabs: reconfigure() must show the new tab's values, move the
    // focus handles over and send later typing to the new tab only. The last part is checked with
    // a single "K", which has to reach the other tab while the first one keeps "KMC-1".
    void anotherTabTakesTheControls()
    {
        chooseCustomer(*m_tab);
        openSection();
        auto other = std::make_shared<SalesTabModel>();
        other->customerNameController = QStringLiteral("Asha Rao");
        m_section->reconfigure(800, other);
        QCOMPARE(m_section->billToInput()->text(), QStringLiteral("Asha Rao"));
        QCOMPARE(m_section->doctorFieldLabel(), QStringLiteral("Doctor:"));
        QCOMPARE(SalesTabFocus::of(other)->customerSearchFocus.widget(), m_section->billToInput());
        QCOMPARE(SalesTabFocus::of(other)->doctorFieldFocus.widget(), m_section->doctorField()->input());
        QVERIFY(!SalesTabFocus::of(m_tab)->customerSearchFocus.isBound());
        QTest::keyClicks(m_section->doctorField()->input(), QStringLiteral("K"));
        QCOMPARE(other->doctorRegNoController, QStringLiteral("K"));
        QCOMPARE(m_tab->doctorRegNoController, QStringLiteral("KMC-1"));
        // The customer handle of the old tab is expected to be free at once, but its doctor handle
        // only after pending deferred deletions have run. They are flushed here, and the check
        // then polls.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!SalesTabFocus::of(m_tab)->doctorFieldFocus.isBound());
    }

    void focusOrderHoldsWhatCanTakeFocus()
    {
        chooseCustomer(*m_tab);
        openSection();
        QStringList names;
        for (QWidget *w : m_section->customerFocusNodes())
            names << w->objectName();
        // The doctor name box is on the page but missing from the list, which is why moves from it
        // begin again at the bill-to box. The hidden GSTIN input is missing as well.
        QCOMPARE(names, (QStringList{"billToInput", "addGstinButton", "doctorSearchInput", "nameInInvoiceInput",
                                     "invoiceDateInput"}));
        // Without a doctor box there is no doctor in the order.
        SalesTabFocus::of(m_tab)->doctorFieldFocus.unbind();
        // The list is worked out anew on each call and finds the doctor box through the tab's
        // handle. Unbinding that handle is enough to drop it, although the box itself is still on
        // the page.
        names.clear();
        for (QWidget *w : m_section->customerFocusNodes())
            names << w->objectName();
        QCOMPARE(names, (QStringList{"billToInput", "addGstinButton", "nameInInvoiceInput", "invoiceDateInput"}));
    }

    // A held key's repeats are the input's own: the cursor moves, the focus stays.
    void keyRepeatsPassOn()
    {
        chooseCustomer(*m_tab);
        openSection();
        QLineEdit *billTo = m_section->billToInput();
        focusOn(billTo);
        billTo->setCursorPosition(0);
        // QTest::keyClick() sends a fresh press, so the repeat is built by hand; the last argument
        // marks it as an auto-repeat. The cursor goes from 0 to 1 and the focus stays. The fresh
        // press afterwards leaves the box even though the cursor is still near the start of the
        // text.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(billTo, &repeat);
        settle();
        QCOMPARE(focusName(), QStringLiteral("billToInput"));
        QCOMPARE(billTo->cursorPosition(), 1);
        QTest::keyClick(billTo, Qt::Key_Right);
        QTRY_COMPARE(focusName(), QStringLiteral("addGstinButton"));
    }

    void addGstinShowsTheInput()
    {
        chooseCustomer(*m_tab);
        openSection();
        focusOn(m_section->addGstinButton());
        QTest::keyClick(m_section->addGstinButton(), Qt::Key_Return);
        // The flag and the hidden button are checked without waiting, since the click handler must
        // have set them by the time keyClick() returns. The focus comes later, so that check
        // polls.
        QVERIFY(m_tab->showGstinField);
        QVERIFY(!m_section->addGstinButton()->isVisible());
        QTRY_COMPARE(focusName(), QStringLiteral("gstinInput"));
        QTest::keyClicks(m_section->gstinInput(), QStringLiteral("29ABCDE1234F1Z5"));
        QCOMPARE(m_tab->gstinController, QStringLiteral("29ABCDE1234F1Z5"));
    }

    // A search needs at least three characters and waits for a pause in typing. "Asha Ra" passes
    // the limit at its third letter and goes on for four more, yet only one request may go out,
    // carrying the full text.
    void searchesFromThreeCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("searches");
        QTest::newRow("two characters") << "As" << 0;
        QTest::newRow("three characters") << "Ash" << 1;
        QTest::newRow("typed fast: the last text only") << "Asha Ra" << 1;
    }
    void searchesFromThreeCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(int, searches);
        openSection();
        typeInBillTo(typed);
        QCOMPARE(m_tab->customerNameController, typed);
        // The tab gets the text at once, but the request must not leave within 300 ms of the last
        // key and must have left after about a second. A change to the search delay has to stay
        // between these two limits, or they must change with it.
        QTest::qWait(300);
        QCOMPARE(m_server->countFor(kSearchPath), 0);
        QTest::qWait(700);
        QCOMPARE(m_server->countFor(kSearchPath), searches);
        if (searches > 0) {
            const QJsonObject body = QJsonDocument::fromJson(m_server->requests().last().body).object();
            QCOMPARE(body.value(QStringLiteral("query")).toString(), typed);
        }
    }

    void erasingTheBoxClearsTheCustomer()
    {
        chooseCustomer(*m_tab);
        m_tab->showGstinField = true;
        m_tab->gstinController = QStringLiteral("29ABCDE1234F1Z5");
        m_tab->nameInInvoiceController = QStringLiteral("Vikram");
        m_tab->invoiceDateController = QStringLiteral("2024-01-05");
        m_tab->upiAmountController = QStringLiteral("100");
        m_tab->mobileNumberController = QStringLiteral("9000001002");
        openSection();
        QSignalSpy changed(m_section, &CustomerSection::customerChanged);
        focusOn(m_section->billToInput());
        m_section->billToInput()->selectAll();
        // Selecting everything and pressing Backspace is a single edit, so customerChanged must
        // fire exactly once. The checks below do not poll: the whole clearing has to be done
        // before keyClick() returns.
        QTest::keyClick(m_section->billToInput(), Qt::Key_Backspace);

        QCOMPARE(changed.size(), 1);
        QVERIFY(m_tab->selectedCustomer.userID.isEmpty());
        QVERIFY(m_tab->doctorRegNoController.isEmpty());
        QVERIFY(m_tab->doctorNameController.isEmpty());
        QVERIFY(m_tab->nameInInvoiceController.isEmpty());
        QVERIFY(m_tab->gstinController.isEmpty());
        QVERIFY(m_tab->upiAmountController.isEmpty());
        // The invoice date is the exception among the cleared fields: it goes back to today and
        // does not become empty. The expected day comes from CalculationClock, so the test is not
        // tied to one date.
        QCOMPARE(m_tab->invoiceDateController, CalculationClock::today().toString(Qt::ISODate));
        QVERIFY(!m_section->gstinInput()->isVisible());
        QVERIFY(m_section->addGstinButton()->isVisible());
        QCOMPARE(m_section->invoiceDateInput()->text(), CalculationClock::today().toString(Qt::ISODate));
        QCOMPARE(m_section->doctorLabelText()->text(), QStringLiteral("Dr. Reg No.")); // until the screen reconfigures
        QCOMPARE(m_section->contactText()->text(), QStringLiteral("Contact No:  | ABHA No: "));
        QTest::qWait(700);
        // An empty text is below the three characters a search needs, so erasing must not send a
        // request.
        QCOMPARE(m_server->countFor(kSearchPath), 0);
    }

    // The typed text goes into one field of the form and leaves the other empty. Only text of
    // exactly ten digits counts as a mobile number: "9876543210" does, while "98765" is too short
    // and "98765abcde" has the length but not the digits, so both become the name.
    void createNewCustomerPrefillsTheForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("name");
        QTest::newRow("ten digits: the mobile number") << "9876543210" << "9876543210" << "";
        QTest::newRow("a name") << "Asha Rao" << "" << "Asha Rao";
        QTest::newRow("digits of another length") << "98765" << "" << "98765";
        QTest::newRow("ten characters, not a number") << "98765abcde" << "" << "98765abcde";
    }
    void createNewCustomerPrefillsTheForm()
    {
        QFETCH(QString, typed);
        QFETCH(QString, mobile);
        QFETCH(QString, name);
        // The form's model is shared by every opening of the dialog. Values left from an earlier
        // customer would turn up in the new one, so the test plants two and later expects both to
        // be gone.
        CustomerInputModel::session().userID = QStringLiteral("CUS-OLD"); // emptied with the rest of the form
        CustomerInputModel::session().city = QStringLiteral("Old City");
        m_tab->doctorRegNoController = QStringLiteral("KMC-OLD");
        // The value of search_results is a string that itself contains JSON, so an empty result is
        // the text "[]" and not an empty array. With no customers found, the create entry is the
        // only option in the list.
        m_server->setReply(kSearchPath, {200, R"({"requestID":1,"search_results":"[]"})"});
        openSection();
        typeInBillTo(typed);
        QTRY_VERIFY_WITH_TIMEOUT(m_section->billToBox()->isListShown(), 3000);
        QCOMPARE(m_section->billToBox()->optionCount(), 1);
        QCOMPARE(m_section->billToBox()->optionLabelAt(0), QStringLiteral("+ Create New Customer"));
        // Return works without a Down first, so the only entry must already be highlighted when
        // the list appears.
        QTest::keyClick(m_section->billToInput(), Qt::Key_Return);

        CustomerInputDialog *dialog = nullptr;
        // The assignment sits inside the polled condition, so every try looks again and the
        // pointer that ends the wait is the one used below.
        QTRY_VERIFY((dialog = openDialog<CustomerInputDialog>(m_fixture->window())) != nullptr);
        QVERIFY(!dialog->isUpdate());
        QCOMPARE(CustomerInputModel::session().mobileNo, mobile);
        QCOMPARE(CustomerInputModel::session().patientName, name);
        QVERIFY(CustomerInputModel::session().userID.isEmpty());
        QVERIFY(CustomerInputModel::session().city.isEmpty());
        // The dialog has the typed text, and the box keeps it meanwhile.
        QVERIFY(dialog->text(CustomerInputDialog::Field::MobileNo) == typed
                || dialog->text(CustomerInputDialog::Field::PatientName) == typed);
        QCOMPARE(m_section->billToInput()->text(), typed);
        QCOMPARE(m_tab->customerNameController, typed);
        QVERIFY(m_tab->doctorRegNoController.isEmpty()); // the tab's customer was cleared first
        QVERIFY(logContains(QStringLiteral("New Customer Selected: ") + typed));
        dialog->reject();
        QTRY_VERIFY(!openDialog<CustomerInputDialog>(m_fixture->window()));
        // Cancelling the dialog must not leave a half-made customer on the bill.
        QVERIFY(m_tab->selectedCustomer.userID.isEmpty());
    }

    // Registered from the list: the new customer is the bill's, and the box shows it.
    void aRegisteredCustomerBecomesTheBillsCustomer()
    {
        m_server->setReply(kSearchPath, {200, R"({"requestID":1,"search_results":"[]"})"});
        // The reply body is the new customer's ID as plain text, not JSON. It has to arrive
        // unchanged in the tab's selectedCustomer.userID.
        m_server->setReply(QStringLiteral("/registerNewUser/"), {200, "CUS-NEW-7", "text/plain"});
        openSection();
        typeInBillTo(QStringLiteral("9876543210"));
        QTRY_VERIFY_WITH_TIMEOUT(m_section->billToBox()->isListShown(), 3000);
        QTest::keyClick(m_section->billToInput(), Qt::Key_Return);
        CustomerInputDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<CustomerInputDialog>(m_fixture->window())) != nullptr);
        QCOMPARE(dialog->text(CustomerInputDialog::Field::MobileNo), QStringLiteral("9876543210"));
        auto *name = qobject_cast<QLineEdit *>(dialog->editor(CustomerInputDialog::Field::PatientName));
        QVERIFY(name);
        QTest::keyClicks(name, QStringLiteral("Asha Rao"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_tab->selectedCustomer.userID, QStringLiteral("CUS-NEW-7"), 5000);
        QTRY_VERIFY(!openDialog<CustomerInputDialog>(m_fixture->window()));
        // The box held the typed phone number until now. After saving, it must change to the name
        // entered in the dialog, and the edit button appears because a customer is now chosen.
        QTRY_COMPARE(m_section->billToInput()->text(), QStringLiteral("Asha Rao"));
        QVERIFY(m_section->editCustomerButton()->isVisible());
    }

    void choosingACustomerOnTheStandIn()
    {
        QVERIFY(useStandInSession(m_backend));
        openSection();
        QSignalSpy changed(m_section, &CustomerSection::customerChanged);
        typeInBillTo(QStringLiteral("Vikram Nair"));
        QTRY_VERIFY_WITH_TIMEOUT(m_section->billToBox()->isListShown(), 5000);
        QVERIFY(!m_tab->isLoading);
        QWidget *list = m_section->billToBox()->optionsList();
        QFrame *vikram = nullptr;
        QStringList details;
        for (QFrame *row : list->findChildren<QFrame *>(QStringLiteral("customerOption"))) {
            const QString rowName = row->findChild<QLabel *>(QStringLiteral("customerOptionName"))->text();
            auto *detail = row->findChild<QLabel *>(QStringLiteral("customerOptionDetails"));
            details << (detail ? detail->text() : QStringLiteral("(none)"));
            // The name alone may fit more than one customer, so the row is picked by name and
            // phone number together. A row without a details label is noted as "(none)", which is
            // how the create entry at the end is recognised.
            if (rowName == QStringLiteral("Vikram Nair") && detail && detail->text().startsWith("+919000001002"))
                vikram = row;
        }
        QVERIFY(vikram);
        QCOMPARE(details.last(), QStringLiteral("(none)")); // the create entry has no second column
        QVERIFY(details.contains(QStringLiteral("+919000001002 | 357, Patil Main Road")));
        QTRY_VERIFY(vikram->isVisible());
        // A press without a release is enough: the option must be taken on the press.
        QTest::mousePress(vikram, Qt::LeftButton);

        QCOMPARE(m_tab->selectedCustomer.userID, QStringLiteral("CUS-0002"));
        // The list shows the number as +919000001002, while the tab keeps it without the country
        // code, as 9000001002.
        QCOMPARE(m_tab->mobileNumberController, QStringLiteral("9000001002"));
        QVERIFY(m_tab->isPremiumCustomer);
        QCOMPARE(changed.size(), 1);
        QVERIFY(m_tab->customerSearchList.isEmpty());
        QCOMPARE(m_section->billToInput()->text(), QStringLiteral("Vikram Nair"));
        QCOMPARE(m_section->contactText()->text(), QStringLiteral("Contact No: 9000001002 | ABHA No: "));
        QCOMPARE(m_section->addressText()->text(), QStringLiteral("357, Patil Main Road"));
        QVERIFY(m_section->premiumMark()->property("premium").toBool());
        QVERIFY(!m_section->premiumMark()->pixmap().isNull());
        QVERIFY(m_section->editCustomerButton()->isVisible());
        QTRY_COMPARE(focusName(), QStringLiteral("addGstinButton"));
        // The balance arrives later, into the customer record.
        QTRY_COMPARE_WITH_TIMEOUT(m_tab->selectedCustomer.advanceBalance, qint64(250), 5000);
    }

    // Each row gives three flags and the six results they lead to. A past sale being edited locks
    // the bill-to box and the doctor's name, but leaves GSTIN, name in invoice and date open.
    // Without a customer the date box is not read-only either, and still the picker must not open.
    void readOnlyRules_data()
    {
        QTest::addColumn<bool>("viewMode");
        QTest::addColumn<bool>("pastSale");
        QTest::addColumn<bool>("customer");
        QTest::addColumn<bool>("billToReadOnly");
        QTest::addColumn<bool>("addGstinEnabled");
        QTest::addColumn<bool>("partyReadOnly"); // GSTIN, name in invoice, date
        QTest::addColumn<bool>("doctorNameReadOnly");
        QTest::addColumn<bool>("editIconsShown");
        QTest::addColumn<bool>("pickerOpens");
        QTest::newRow("new bill") << false << false << true << false << true << false << false << true << true;
        QTest::newRow("view mode") << true << false << true << true << false << true << true << false << false;
        QTest::newRow("past sale being edited") << false << true << true << true << true << false << true << false << true;
        QTest::newRow("no customer") << false << false << false << false << true << false << true << false << false;
    }
    void readOnlyRules()
    {
        QFETCH(bool, viewMode);
        QFETCH(bool, pastSale);
        QFETCH(bool, customer);
        QFETCH(bool, billToReadOnly);
        QFETCH(bool, addGstinEnabled);
        QFETCH(bool, partyReadOnly);
        QFETCH(bool, doctorNameReadOnly);
        QFETCH(bool, editIconsShown);
        QFETCH(bool, pickerOpens);
        if (customer)
            chooseCustomer(*m_tab);
        // Set in every row, also in the one without a customer, so that the doctor name box and
        // its edit button have a doctor to show.
        m_tab->doctorRegNoController = QStringLiteral("KMC-1");
        m_tab->isViewMode = viewMode;
        m_tab->isPastSales = pastSale;
        openSection();
        QCOMPARE(m_section->billToInput()->isReadOnly(), billToReadOnly);
        QCOMPARE(m_section->addGstinButton()->isEnabled(), addGstinEnabled);
        QCOMPARE(m_section->gstinInput()->isReadOnly(), partyReadOnly);
        QCOMPARE(m_section->nameInInvoiceInput()->isReadOnly(), partyReadOnly);
        QCOMPARE(m_section->invoiceDateInput()->isReadOnly(), partyReadOnly);
        QCOMPARE(m_section->doctorNameInput()->isReadOnly(), doctorNameReadOnly);
        QCOMPARE(m_section->editCustomerButton()->isVisible(), editIconsShown && customer);
        // The doctor's edit button depends on the two modes only. Unlike the customer's button, it
        // stays visible when no customer is chosen.
        QCOMPARE(m_section->editDoctorButton()->isVisible(), !viewMode && !pastSale);
        QCOMPARE(m_section->doctorField()->input()->isEnabled(), !viewMode);
        QTest::mouseClick(m_section->invoiceDateInput(), Qt::LeftButton);
        // Half of the rows expect no dialog, and polling cannot prove that something stays away.
        // The test therefore waits a fixed time and looks once.
        QTest::qWait(50);
        auto *picker = openDialog<DatePickerDialog>(m_fixture->window());
        QCOMPARE(picker != nullptr, pickerOpens);
    }

    void doctorCaptionFollowsTheTab()
    {
        m_tab->doctorRegNoController = QStringLiteral("KMC-1");
        openSection();
        QCOMPARE(m_section->doctorFieldLabel(), QStringLiteral("Dr. Reg No."));
        QVERIFY(m_section->doctorNameInput()->isVisible());
        m_tab->doctorRegNoController.clear();
        // The tab is plain data and does not report changes, so the section learns of the empty
        // registration number only when it is configured again, here with the same tab.
        m_section->reconfigure(800, m_tab);
        QCOMPARE(m_section->doctorFieldLabel(), QStringLiteral("Doctor:"));
        QCOMPARE(m_section->doctorLabelText()->text(), QStringLiteral("Doctor:"));
        QVERIFY(!m_section->doctorNameInput()->isVisible());
        // A doctor chosen in the box brings the name row.
        Q_EMIT m_section->doctorField()->labelChanged(QStringLiteral("Dr. Reg No."));
        // The tab's registration number is still empty here, so it is the signal alone that brings
        // the row back, with no further reconfigure().
        QVERIFY(m_section->isDoctorNameVisible());
        QVERIFY(m_section->doctorNameInput()->isVisible());
    }

    void collapsingAndExpanding()
    {
        // The first row is filled: collapsing focuses the second, the first empty one.
        m_tab->itemsList.first()->itemName = QStringLiteral("Dolo 650");
        m_tab->itemsList.append(std::make_shared<SalesGridData>());
        openSection();
        // openSection() binds only the first bill row, so the second row gets its own box here.
        // The name on the first row makes it count as filled, and the search for an empty row then
        // ends at this one.
        auto *second = new QLineEdit(m_page);
        second->setObjectName(QStringLiteral("secondItemInput"));
        m_page->layout()->addWidget(second);
        m_tab->itemsList.at(1)->itemSearchTextFocus.bind(second);
        // Waits until the opening focus has arrived, so that the focus seen after collapsing can
        // only come from the collapse.
        QTRY_COMPARE(focusName(), QStringLiteral("billToInput"));
        QTest::mouseClick(m_section->collapseTab(), Qt::LeftButton);
        QVERIFY(!m_tab->isCustomerSectionExpanded);
        QVERIFY(m_section->headerBar()->isVisible());
        QVERIFY(!m_section->expandedBox()->isVisible());
        QCOMPARE(m_section->headerTitle()->fullText(), QStringLiteral("New Sell"));
        QTest::qWait(50);
        QVERIFY(focusName() != QStringLiteral("secondItemInput")); // not before 100 ms
        QTRY_COMPARE(focusName(), QStringLiteral("secondItemInput"));

        m_tab->customerNameController = QStringLiteral("Asha Rao");
        SalesCustomerSearchData leftOver;
        leftOver.name = QStringLiteral("Old result");
        m_tab->customerSearchList.append(leftOver);
        // The name and the old search result were written straight into the tab, so the view has
        // to be rebuilt before the header can show them. Without a name the title was "New Sell";
        // now it is the customer's.
        m_section->buildView();
        QCOMPARE(m_section->headerTitle()->fullText(), QStringLiteral("Asha Rao"));
        auto *pill = m_section->headerBar()->findChild<QFrame *>(QStringLiteral("customerHeaderPill"));
        QVERIFY(pill);
        QTest::mousePress(pill, Qt::LeftButton);
        QTest::mouseRelease(pill, Qt::LeftButton);
        QVERIFY(m_tab->isCustomerSectionExpanded);
        // Expanding must drop results of an earlier search, or the bill-to box would come back
        // with an outdated list.
        QVERIFY(m_tab->customerSearchList.isEmpty());
        QVERIFY(m_section->expandedBox()->isVisible());
        QVERIFY(!m_section->headerBar()->isVisible());
        QTest::qWait(50);
        QCOMPARE(focusName(), QStringLiteral("secondItemInput")); // not before 100 ms
        QTRY_COMPARE(focusName(), QStringLiteral("billToInput"));
    }

    // The check asks only whether there is any text. "31/01/2025" is not an ISO date and passes
    // all the same, while an empty field fails and adds one message to the tab's error list.
    void invoiceDateCheck_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("passes");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("a date") << "2025-01-31" << true;
        QTest::newRow("unreadable text") << "31/01/2025" << true;
    }
    void invoiceDateCheck()
    {
        QFETCH(QString, date);
        QFETCH(bool, passes);
        m_tab->invoiceDateController = date;
        openSection();
        QCOMPARE(m_section->validateInvoiceDate(), passes);
        QCOMPARE(m_tab->errorProvider->errors,
                 passes ? QStringList() : QStringList{QStringLiteral("Please select valid invoice date.")});
    }

    void pickingAnInvoiceDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("opensOn");
        QTest::newRow("the field's date") << "2024-02-29" << QDate(2024, 2, 29);
        // The field is read as an ISO date, year first. "29-02-2024" does not fit that form, so
        // the picker opens on today and does not guess the day.
        QTest::newRow("unreadable: today") << "29-02-2024" << CalculationClock::today();
    }
    void pickingAnInvoiceDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, opensOn);
        chooseCustomer(*m_tab);
        m_tab->invoiceDateController = text;
        openSection();
        QTest::mouseClick(m_section->invoiceDateInput(), Qt::LeftButton);
        DatePickerDialog *picker = nullptr;
        QTRY_VERIFY((picker = openDialog<DatePickerDialog>(m_fixture->window())) != nullptr);
        QCOMPARE(picker->selectedDate(), opensOn);
        QCOMPARE(picker->dateEdit()->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(picker->dateEdit()->maximumDate(), QDate(2100, 1, 1));
        picker->dateEdit()->setDate(QDate(2025, 3, 5));
        picker->accept();
        QTRY_COMPARE(m_tab->invoiceDateController, QStringLiteral("2025-03-05"));
        QCOMPARE(m_section->invoiceDateInput()->text(), QStringLiteral("2025-03-05"));
        // While the dialog was open it was the active window. The main window is made active
        // again, because otherwise focusName() could answer "(none)" even after the focus was
        // given back to the date box.
        m_fixture->window()->activateWindow();
        QTRY_COMPARE(focusName(), QStringLiteral("invoiceDateInput"));
    }

    void closingCancelsThePendingSearch()
    {
        openSection();
        typeInBillTo(QStringLiteral("Ash"));
        // The search must be waiting but not yet sent when the section is deleted, or the test
        // would prove nothing. The tab lives on, so the section also has to release its focus
        // handle as it goes.
        QTRY_VERIFY(m_section->isSearchPending());
        delete m_section.data();
        QTest::qWait(800);
        QCOMPARE(m_server->countFor(kSearchPath), 0);
        QVERIFY(!SalesTabFocus::of(m_tab)->customerSearchFocus.isBound());
    }

    void editCustomerOpensTheUpdateDialog()
    {
        chooseCustomer(*m_tab);
        // The invoice name differs from the customer's name on purpose: the form must be filled
        // with "Vikram N" from nameInInvoice and not with "Vikram Nair". The mobile number comes
        // from the customer record's phoneNo.
        m_tab->selectedCustomer.nameInInvoice = QStringLiteral("Vikram N");
        m_tab->selectedCustomer.phoneNo = QStringLiteral("9000001002");
        openSection();
        QTest::mouseClick(m_section->editCustomerButton(), Qt::LeftButton);
        CustomerInputDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<CustomerInputDialog>(m_fixture->window())) != nullptr);
        QVERIFY(dialog->isUpdate());
        QCOMPARE(CustomerInputModel::session().mobileNo, QStringLiteral("9000001002"));
        QCOMPARE(CustomerInputModel::session().patientName, QStringLiteral("Vikram N"));
        QCOMPARE(CustomerInputModel::session().userID, QStringLiteral("CUS-0002"));
        QCOMPARE(dialog->text(CustomerInputDialog::Field::MobileNo), QStringLiteral("9000001002"));
        dialog->reject();
    }

    void editDoctorSavesIntoTheTab()
    {
        // The reply holds only a message and no doctor data, so the values expected in the tab
        // afterwards must come from the dialog and the doctor already there.
        m_server->setReply(QStringLiteral("/registerNewDoctor/"), {200, R"({"message":"Doctor updated successfully"})"});
        chooseCustomer(*m_tab);
        SalesDoctorSearchData &doctor = m_tab->selectedDoctor;
        doctor.registrationNumber = QStringLiteral("KMC-1");
        doctor.firstName = QStringLiteral("Ananya");
        doctor.lastName = QStringLiteral("Nair");
        doctor.doctorEmail = QStringLiteral("dr@clinic.example");
        doctor.address = QStringLiteral("12 Cross");
        doctor.commission = QStringLiteral("5");
        openSection();
        QTest::mouseClick(m_section->editDoctorButton(), Qt::LeftButton);
        ManageDoctor *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<ManageDoctor>(m_fixture->window())) != nullptr);
        QVERIFY(dialog->isEditing());
        QCOMPARE(dialog->text(ManageDoctor::Field::RegistrationNumber), QStringLiteral("KMC-1"));
        QCOMPARE(dialog->text(ManageDoctor::Field::Email), QStringLiteral("dr@clinic.example"));
        // The city was never set on the doctor, so the form must show it empty.
        QCOMPARE(dialog->text(ManageDoctor::Field::City), QString());
        auto *last = qobject_cast<QLineEdit *>(dialog->editor(ManageDoctor::Field::LastName));
        last->clear();
        QTest::keyClicks(last, QStringLiteral("Menon"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // The doctor's display name is put together again from first and last name: "Ananya" and
        // the new "Menon". The e-mail and commission were not touched in the form and must come
        // through the save unchanged.
        QTRY_COMPARE_WITH_TIMEOUT(m_tab->doctorNameController, QStringLiteral("Ananya Menon"), 5000);
        QCOMPARE(m_tab->selectedDoctor.lastName, QStringLiteral("Menon"));
        QCOMPARE(m_tab->selectedDoctor.doctorEmail, QStringLiteral("dr@clinic.example"));
        QCOMPARE(m_tab->selectedDoctor.commission, QStringLiteral("5"));
        QTRY_COMPARE(m_section->doctorNameInput()->text(), QStringLiteral("Ananya Menon"));
    }
};

// QTEST_MAIN supplies main() with a QApplication, which widgets need. The moc file is included
// below because the Q_OBJECT class is defined in a .cpp file; without it the class has no
// meta-object code and the program does not link.
QTEST_MAIN(TestCustomerSection)
#include "test_customer_section.moc"
