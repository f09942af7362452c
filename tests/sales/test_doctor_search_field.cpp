// The bill's doctor type-ahead: when it searches, overlapping answers, choosing
// and registering a doctor; against a server that answers when the test says,
// and against the stand-in backend.
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/doctor_search_field.h"
#include "sales/view/sales_tab_focus.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "support/rest_targets.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dialogs/manage_doctor.h"
#include "widgets/responsive.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <vector>

namespace {

// Compared with the whole request path, so the closing slash counts; a search sent without it
// would be recorded in otherBodies and answered at once.
const QString kSearchPath = QStringLiteral("/searchDoctorByNameRegNo/");

// Holds every doctor search until the test answers it; answers anything else at once.
class HeldServer : public QAbstractHttpServer {
public:
    // One search that is still waiting. Keeping its responder open is what leaves the client
    // without an answer until answer() writes to it.
    struct Held {
        QString searchText;
        QHttpServerResponder responder;
    };

    // Port 0 lets the system pick a free port; listen() returns the one chosen, and baseUrl()
    // builds the address from it.
    HeldServer() { m_port = listen(QHostAddress::LocalHost, 0); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    // Counts the searches received so far, answered ones included, because entries are not removed
    // from m_held.
    int searchCount() const { return int(m_held.size()); }
    QString searchText(int i) const { return m_held.at(size_t(i))->searchText; }
    // Answers search i, counted from 0 in order of arrival. The indexes do not shift after an
    // answer, so a test can answer 1 before 0. Use an index once, as the responder writes a whole
    // response, and only after the search has arrived, since at() throws for one that has not.
    void answer(int i, const QByteArray &body, QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok)
    {
        m_held.at(size_t(i))->responder.write(body, "application/json", status);
    }
    // Bodies of the requests that were not searches, in order of arrival; the tests read them to
    // see how many registrations were sent and with what.
    QList<QByteArray> otherBodies;
    // This reply and the status below are read when a request arrives, so a test must change them
    // before it triggers the save.
    QByteArray otherReply = R"({"message":"Doctor registered successfully"})";
    QHttpServerResponder::StatusCode otherStatus = QHttpServerResponder::StatusCode::Ok;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        if (request.url().path() == kSearchPath) {
            const QString text = QUrlQuery(request.url()).queryItemValue(QStringLiteral("searchText"), QUrl::FullyDecoded);
            // The responder is stored without being written to, which keeps the request open. The
            // search text is kept beside it so that a test can check what was asked.
            m_held.push_back(std::make_unique<Held>(Held{text, makeResponder(request, socket)}));
            return true;
        }
        otherBodies.append(request.body());
        makeResponder(request, socket).write(otherReply, "application/json", otherStatus);
        return true;
    }
    // Has nothing to do, as handleRequest() returns true on both of its paths; the base class
    // declares it pure virtual.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    quint16 m_port = 0;
    std::vector<std::unique_ptr<Held>> m_held;
};

// Builds a search answer from rows given by position: number, first name, last name, phone,
// specialty. value() gives an empty string past the end of a row, so {"KMC-1", "Ananya", "Nair"}
// gets an empty phone and specialty.
QByteArray doctorsJson(const QList<QStringList> &doctors)
{
    QJsonArray list;
    for (const QStringList &d : doctors)
        list.append(QJsonObject{{"registrationNumber", d.value(0)}, {"firstName", d.value(1)}, {"lastName", d.value(2)},
                                {"doctorPhoneNumber", d.value(3)}, {"specialty", d.value(4)}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Reads the labels from the widgets rather than from the tab's list, so it tells what the user
// sees. It is empty when there is no list widget, and hidden rows are left out.
QStringList shownLabels(const DoctorSearchField *field)
{
    QStringList labels;
    const QWidget *list = field->searchBox()->optionsList();
    if (!list)
        return labels;
    for (const QLabel *row : list->findChildren<QLabel *>(QStringLiteral("doctorOption")))
        if (row->isVisible())
            labels << row->text();
    return labels;
}

// The create entry has no registration number, so its first name stands in for it; that is how "+
// Create New Doctor" gets into the compared lists.
QStringList regNumbers(const QList<SalesDoctorSearchData> &list)
{
    QStringList numbers;
    for (const SalesDoctorSearchData &d : list)
        numbers << (d.registrationNumber.isEmpty() ? d.firstName : d.registrationNumber);
    return numbers;
}

} // namespace

// Each test gets its own fixture, held server and tab from init(), while the backend process runs
// for the whole class. The base URL points to the held server unless a test switches to the
// backend.
class TestDoctorSearchField : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<HeldServer> m_server;
    BackendProcess m_backend;
    std::shared_ptr<SalesTabModel> m_tab;
    QPointer<QWidget> m_page;
    // A guarded pointer, because one test deletes the field itself; it is then null when cleanup()
    // deletes it again, which does nothing.
    QPointer<DoctorSearchField> m_field;
    // A second input below the field, so that focus has somewhere to go when a choice moves it on.
    QPointer<QLineEdit> m_after;

    // Builds the page with the field and the input after it. Values a test wants the field to
    // start with, such as the number or view mode, must be in m_tab before this call.
    DoctorSearchField *openField(bool outlined = false)
    {
        m_page = m_fixture->pushPage();
        auto *column = new QVBoxLayout(m_page);
        m_field = new DoctorSearchField(m_tab, 300.0, 40.0, QStringLiteral("Search doctor..."), outlined, m_page);
        column->addWidget(m_field);
        m_after = new QLineEdit(m_page);
        m_after->setObjectName(QStringLiteral("after"));
        column->addWidget(m_after);
        column->addStretch(1);
        m_page->show();
        // Key and focus checks such as hasFocus() depend on an active window, so activation is
        // awaited before the input gets the focus.
        m_fixture->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(m_fixture->window()))
            qWarning("window not active");
        m_field->input()->setFocus();
        return m_field;
    }

    // Types into the box and waits until the search it starts has been sent.
    void typeAndWaitForSearch(const QString &text, int expectedCount)
    {
        QTest::keyClicks(m_field->input(), text);
        // The 3000 ms leave ample room for the 500 ms typing pause and the request itself.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->searchCount(), expectedCount, 3000);
    }

private Q_SLOTS:
    // When this fails Qt Test runs none of the tests, so the backend's own output is given as the
    // message.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        Responsive::init(1200);
        // The server must be listening before its base URL is set, because the port is known only
        // then.
        m_server = std::make_unique<HeldServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_tab = std::make_shared<SalesTabModel>();
    }
    // Runs after failed tests too, so it closes dialogs that a test left open when a check ended
    // it early. The field goes before the fixture, the server and the tab it works with.
    void cleanup()
    {
        for (ManageDoctor *dialog : m_fixture->window()->findChildren<ManageDoctor *>())
            dialog->reject();
        delete m_field.data();
        m_fixture.reset();
        m_server.reset();
        m_tab.reset();
        // Objects released with deleteLater() wait for an event loop; delivering those events here
        // keeps them from lasting into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void searchesFromTwoCharactersAfterTheLastKeystroke_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("searches");
        QTest::newRow("one character") << "K" << 0;
        QTest::newRow("two characters") << "KM" << 1;
        QTest::newRow("typed fast: the last text only") << "KMC-685" << 1;
    }
    // Checks twice, at about 300 ms and 1000 ms after the last key, on either side of the 500 ms
    // pause. The seven keystrokes of "KMC-685" must give one search, not several.
    void searchesFromTwoCharactersAfterTheLastKeystroke()
    {
        QFETCH(QString, typed);
        QFETCH(int, searches);
        openField();
        QTest::keyClicks(m_field->input(), typed);
        // The tab follows the text with each key, without waiting for the search.
        QCOMPARE(m_tab->doctorRegNoController, typed);
        QTest::qWait(300);
        QCOMPARE(m_server->searchCount(), 0); // still within the 500 ms
        QTest::qWait(700);
        QCOMPARE(m_server->searchCount(), searches);
        // With one character nothing was sent, and searchText(0) would throw.
        if (searches > 0)
            QCOMPARE(m_server->searchText(0), typed);
    }

    // The second check comes about 700 ms after "KM" but only 350 ms after "C". A pause counted
    // from the first keys would have ended by then and sent a search; a restarted one has not.
    void eachKeystrokeRestartsTheWait()
    {
        openField();
        QTest::keyClicks(m_field->input(), QStringLiteral("KM"));
        QTest::qWait(350);
        QTest::keyClicks(m_field->input(), QStringLiteral("C"));
        QTest::qWait(350);
        QCOMPARE(m_server->searchCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->searchCount(), 1, 2000);
        QCOMPARE(m_server->searchText(0), QStringLiteral("KMC"));
    }

    // Two searches in flight, the older answering last: only the newer one is listed.
    void anOvertakenAnswerListsNothing()
    {
        openField();
        typeAndWaitForSearch(QStringLiteral("An"), 1);
        typeAndWaitForSearch(QStringLiteral("a"), 2);
        // The later search carries the whole text of the box, not just the added letter.
        QCOMPARE(m_server->searchText(1), QStringLiteral("Ana"));
        m_server->answer(1, doctorsJson({{"KMC-1", "Ananya", "Nair"}}));
        QTRY_VERIFY(m_field->searchBox()->isListShown());
        // The older answer has one more doctor than the newer, so KMC-2 would show up in the list
        // if this answer were used.
        m_server->answer(0, doctorsJson({{"KMC-1", "Ananya", "Nair"}, {"KMC-2", "Anand", "Rao"}}));
        QTest::qWait(300); // the late answer has arrived
        QCOMPARE(regNumbers(m_tab->doctorSearchList), (QStringList{"KMC-1", "+ Create New Doctor"}));
        QCOMPARE(shownLabels(m_field), (QStringList{"KMC-1 - Ananya Nair", "+ Create New Doctor"}));
        // The unchanged list alone could also mean that the late answer never came; the log line
        // shows that it came and was dropped.
        QVERIFY(logContains(QStringLiteral("doctor search answer dropped: a newer search started")));
    }

    // A failed search lists nothing, not even the create entry.
    void aFailedSearchListsNothing()
    {
        // An entry left from before makes the check for an empty list mean something: it must be
        // removed, not merely never added.
        SalesDoctorSearchData stale;
        stale.registrationNumber = QStringLiteral("KMC-OLD");
        m_tab->doctorSearchList.append(stale);
        openField();
        typeAndWaitForSearch(QStringLiteral("KM"), 1);
        QVERIFY(m_tab->doctorSearchList.isEmpty()); // emptied when the search starts
        m_server->answer(0, R"({"error":"down"})", QHttpServerResponder::StatusCode::InternalServerError);
        // Nothing on screen marks a failed search, so the log line tells when the answer has been
        // handled. The short wait after it gives a list time to appear if one were coming.
        QTRY_VERIFY(logContains(QStringLiteral("Error doctor search: ")));
        QTest::qWait(50);
        QVERIFY(m_tab->doctorSearchList.isEmpty());
        QVERIFY(!m_field->searchBox()->isListShown());
    }

    // Follows a choice made by keyboard through to the tab, the box, the label signal and the
    // focus.
    void choosingAFoundDoctorFillsTheTab()
    {
        openField();
        QSignalSpy labels(m_field, &DoctorSearchField::labelChanged);
        typeAndWaitForSearch(QStringLiteral("Ka"), 1);
        // The first doctor has no last name, which must leave the label as "KMC-1 - Ananya"
        // without a trailing space.
        m_server->answer(0, doctorsJson({{"KMC-1", "Ananya", ""}, {"KMC-2", "Varun", "Kulkarni", "9000003002", "Cardiologist"}}));
        QTRY_VERIFY(m_field->searchBox()->isListShown());
        QCOMPARE(shownLabels(m_field), (QStringList{"KMC-1 - Ananya", "KMC-2 - Varun Kulkarni", "+ Create New Doctor"}));
        // The arrows move the highlight; the list never takes the focus.
        QTest::keyClick(m_field->input(), Qt::Key_Down);
        // One press of Down leads to index 1, so the first row was highlighted when the list
        // opened. Return then takes KMC-2.
        QCOMPARE(m_field->searchBox()->highlightedIndex(), 1);
        QVERIFY(m_field->input()->hasFocus());
        QTest::keyClick(m_field->input(), Qt::Key_Return);

        QCOMPARE(m_tab->doctorRegNoController, QStringLiteral("KMC-2"));
        QCOMPARE(m_tab->doctorNameController, QStringLiteral("Varun Kulkarni"));
        QCOMPARE(m_tab->selectedDoctor.specialty, QStringLiteral("Cardiologist"));
        // The box shows the number, while the full name goes to the tab only.
        QCOMPARE(m_field->input()->text(), QStringLiteral("KMC-2"));
        QVERIFY(m_tab->doctorSearchList.isEmpty());
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first().toString(), QStringLiteral("Dr. Reg No."));
        QTRY_VERIFY(m_after->hasFocus());
        // Putting the number in searches nothing.
        QTest::qWait(700);
        // The 700 ms outlast the typing pause, so a search started by the box's new text would
        // have raised the count to 2.
        QCOMPARE(m_server->searchCount(), 1);
    }

    // Clearing the box empties the number text but leaves the doctor's name and record on the tab.
    // The empty text is also under two characters, so no search follows.
    void erasingKeepsTheDoctor()
    {
        m_tab->doctorRegNoController = QStringLiteral("KMC-9");
        m_tab->doctorNameController = QStringLiteral("Meera Iyer");
        m_tab->selectedDoctor.registrationNumber = QStringLiteral("KMC-9");
        openField();
        QCOMPARE(m_field->input()->text(), QStringLiteral("KMC-9"));
        m_field->input()->selectAll();
        // With all the text selected, one Backspace clears the box in a single change.
        QTest::keyClick(m_field->input(), Qt::Key_Backspace);
        QTest::qWait(700);
        QCOMPARE(m_server->searchCount(), 0);
        QCOMPARE(m_tab->doctorRegNoController, QString());
        QCOMPARE(m_tab->doctorNameController, QStringLiteral("Meera Iyer"));
        QCOMPARE(m_tab->selectedDoctor.registrationNumber, QStringLiteral("KMC-9"));
    }

    // View mode is set before the field is built. The input is still bound as the tab's doctor
    // focus target although it is disabled.
    void viewModeShowsTheNumberDisabled()
    {
        m_tab->doctorRegNoController = QStringLiteral("KMC-7");
        m_tab->isViewMode = true;
        openField();
        QCOMPARE(m_field->input()->text(), QStringLiteral("KMC-7"));
        QVERIFY(!m_field->input()->isEnabled());
        QVERIFY(m_field->input()->isReadOnly());
        QCOMPARE(SalesTabFocus::of(m_tab)->doctorFieldFocus.widget(), m_field->input());
    }

    void stylesShowTheirCaption_data()
    {
        QTest::addColumn<bool>("outlined");
        QTest::newRow("plain: the hint") << false;
        QTest::newRow("outlined: the label") << true;
    }
    void stylesShowTheirCaption()
    {
        QFETCH(bool, outlined);
        openField(outlined);
        auto *caption = m_field->findChild<QLabel *>(QStringLiteral("doctorFieldCaption"));
        // The caption exists in the outlined style only, and the placeholder in the plain one
        // only, so the text is never shown twice.
        QCOMPARE(caption != nullptr, outlined);
        if (caption)
            QCOMPARE(caption->text(), QStringLiteral("Doctor"));
        QCOMPARE(m_field->input()->placeholderText(), outlined ? QString() : QStringLiteral("Search doctor..."));
    }

    // A doctor registered from the list is the tab's doctor: texts and record.
    void aCreatedDoctorBecomesTheTabsDoctor()
    {
        // The old record lets the checks below tell a replaced doctor from one that was only
        // partly filled in.
        m_tab->selectedDoctor.registrationNumber = QStringLiteral("KMC-OLD");
        m_tab->selectedDoctor.firstName = QStringLiteral("Old");
        openField();
        QSignalSpy labels(m_field, &DoctorSearchField::labelChanged);
        typeAndWaitForSearch(QStringLiteral("Meera"), 1);
        // An empty answer still opens the list, with the create entry as its only row; Return
        // therefore picks it.
        m_server->answer(0, "[]");
        QTRY_VERIFY(m_field->searchBox()->isListShown());
        QCOMPARE(shownLabels(m_field), QStringList{"+ Create New Doctor"});
        QTest::keyClick(m_field->input(), Qt::Key_Return);

        ManageDoctor *dialog = nullptr;
        // The dialog opens some time after the key press, so the lookup is repeated, and the
        // pointer keeps the last result.
        QTRY_VERIFY((dialog = openDialog<ManageDoctor>(m_fixture->window())) != nullptr);
        QVERIFY(!dialog->isEditing());
        // The searched text becomes the first name; the other names and the number start empty.
        QCOMPARE(dialog->text(ManageDoctor::Field::FirstName), QStringLiteral("Meera"));
        QCOMPARE(dialog->text(ManageDoctor::Field::LastName), QString());
        QCOMPARE(dialog->text(ManageDoctor::Field::RegistrationNumber), QString());
        QVERIFY(logContains(QStringLiteral("New Doctor Selected: Meera")));
        auto *regNo = qobject_cast<QLineEdit *>(dialog->editor(ManageDoctor::Field::RegistrationNumber));
        QVERIFY(regNo);
        QTest::keyClicks(regNo, QStringLiteral("KMC-NEW-1"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);

        // The server's reply holds only a message, so the number and name that reach the tab must
        // come from what was entered in the dialog.
        QTRY_COMPARE_WITH_TIMEOUT(m_tab->doctorRegNoController, QStringLiteral("KMC-NEW-1"), 5000);
        QCOMPARE(m_tab->doctorNameController, QStringLiteral("Meera"));
        QCOMPARE(m_tab->selectedDoctor.registrationNumber, QStringLiteral("KMC-NEW-1"));
        QCOMPARE(m_tab->selectedDoctor.firstName, QStringLiteral("Meera"));
        QCOMPARE(m_tab->selectedDoctor.lastName, QString());
        QTRY_COMPARE(m_field->input()->text(), QStringLiteral("KMC-NEW-1"));
        QCOMPARE(labels.size(), 1);
        // One save must send one request, and its body must hold the number typed into the dialog.
        QCOMPARE(m_server->otherBodies.size(), 1);
        QVERIFY(m_server->otherBodies.first().contains("KMC-NEW-1"));
    }

    // The server refuses the registration. The dialog must stay open, and after it is rejected the
    // tab's name, its record and the typed text must be as before.
    void aFailedRegistrationChangesNothing()
    {
        m_tab->doctorNameController = QStringLiteral("Kept Name");
        m_server->otherStatus = QHttpServerResponder::StatusCode::InternalServerError;
        m_server->otherReply = R"({"error":"down"})";
        openField();
        QSignalSpy labels(m_field, &DoctorSearchField::labelChanged);
        typeAndWaitForSearch(QStringLiteral("Zoya"), 1);
        m_server->answer(0, "[]");
        QTRY_VERIFY(m_field->searchBox()->isListShown());
        QTest::keyClick(m_field->input(), Qt::Key_Return);
        ManageDoctor *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<ManageDoctor>(m_fixture->window())) != nullptr);
        QTest::keyClicks(qobject_cast<QLineEdit *>(dialog->editor(ManageDoctor::Field::RegistrationNumber)),
                         QStringLiteral("KMC-Z"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // Waiting for the request first matters: isSaving() could also be false before the save
        // has begun. Once the request has arrived, its turning false means the failure was
        // handled.
        QTRY_COMPARE(m_server->otherBodies.size(), 1);
        QTRY_VERIFY(!dialog->isSaving());
        QVERIFY(dialog->isVisible()); // kept open with what was typed
        dialog->reject();
        QTRY_COMPARE(m_field->input()->text(), QStringLiteral("Zoya"));
        QCOMPARE(m_tab->doctorNameController, QStringLiteral("Kept Name"));
        // The tab is new in each test, so an untouched record equals a default one.
        QCOMPARE(m_tab->selectedDoctor, SalesDoctorSearchData());
        QCOMPARE(labels.size(), 0);
    }

    void closingCancelsThePendingSearch()
    {
        openField();
        QTest::keyClicks(m_field->input(), QStringLiteral("KMC"));
        // Makes sure the pause is running when the field is deleted; otherwise the zero count
        // below would prove nothing.
        QTRY_VERIFY(m_field->isSearchPending());
        delete m_field.data();
        QTest::qWait(800);
        QCOMPARE(m_server->searchCount(), 0);
        // Deleting the field must also release its input from the tab's focus object, which
        // outlives it here.
        QVERIFY(!SalesTabFocus::of(m_tab)->doctorFieldFocus.isBound());
    }

    // Against the stand-in: a doctor found and chosen, another registered and then found.
    void findsAndCreatesDoctorsOnTheStandIn()
    {
        QVERIFY(useStandInSession(m_backend));
        openField();
        QTest::keyClicks(m_field->input(), QStringLiteral("KMC-685"));
        QTRY_VERIFY_WITH_TIMEOUT(m_field->searchBox()->isListShown(), 5000);
        QCOMPARE(shownLabels(m_field), (QStringList{"KMC-68559 - Ananya Nair", "+ Create New Doctor"}));
        QTest::keyClick(m_field->input(), Qt::Key_Return);
        QCOMPARE(m_tab->doctorNameController, QStringLiteral("Ananya Nair"));
        QCOMPARE(m_tab->selectedDoctor.doctorEmail, QStringLiteral("dr.nair1@clinic-demo.example"));
        QTRY_VERIFY(m_after->hasFocus()); // the box has moved on

        m_field->input()->setFocus();
        // The box still holds the number of the chosen doctor; selecting it makes the typed text
        // replace it.
        m_field->input()->selectAll();
        QTest::keyClicks(m_field->input(), QStringLiteral("Zoya Qadri"));
        QTRY_VERIFY_WITH_TIMEOUT(m_field->searchBox()->isListShown(), 5000);
        QCOMPARE(shownLabels(m_field), QStringList{"+ Create New Doctor"});
        QTest::keyClick(m_field->input(), Qt::Key_Return);
        ManageDoctor *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<ManageDoctor>(m_fixture->window())) != nullptr);
        // The text is not split at the space: both words land in the first name.
        QCOMPARE(dialog->text(ManageDoctor::Field::FirstName), QStringLiteral("Zoya Qadri"));
        QTest::keyClicks(qobject_cast<QLineEdit *>(dialog->editor(ManageDoctor::Field::RegistrationNumber)),
                         QStringLiteral("KMC-K1-77"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_tab->selectedDoctor.registrationNumber, QStringLiteral("KMC-K1-77"), 5000);
        QCOMPARE(m_tab->doctorNameController, QStringLiteral("Zoya Qadri"));

        // The stand-in keeps her: a new search finds her.
        QTRY_VERIFY(!openDialog<ManageDoctor>(m_fixture->window()));
        // The dialog had the focus, so the main window must be active again before keys can be
        // typed into the box.
        m_fixture->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        m_field->input()->setFocus();
        QTRY_VERIFY(m_field->input()->hasFocus());
        m_field->input()->selectAll();
        // Part of the new number is enough to find her, and she is the only match.
        QTest::keyClicks(m_field->input(), QStringLiteral("KMC-K1"));
        QTRY_VERIFY_WITH_TIMEOUT(m_field->searchBox()->isListShown(), 5000);
        QCOMPARE(shownLabels(m_field), (QStringList{"KMC-K1-77 - Zoya Qadri", "+ Create New Doctor"}));
    }
};

// Provides main() with a Qt application. The moc file must be included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestDoctorSearchField)
#include "test_doctor_search_field.moc"
