// The customer and doctor look-ups of a bill on their own: tabs closed or
// overtaken while a request runs, and a registered doctor taken into the tab.
#include "core/models/doctor.h"
#include "core/network/api_constants.h"
#include "sales/controllers/bill_party_lookup.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"

#include <QtTest>
#include <functional>
#include <memory>

// Starts one look-up on the tab.
using LookupStart = std::function<QCoro::Task<void>(std::shared_ptr<SalesTabModel>, QWidget *)>;
// QTest keeps table values by their meta-type, so the function type must be known to Qt before it
// can be a column of aClosedTabIsLetGo_data().
Q_DECLARE_METATYPE(LookupStart)

namespace {

// Keeps order and repeats, so a doctor listed twice or after the create entry fails the
// comparison.
QStringList firstNamesOf(const QList<SalesDoctorSearchData> &list)
{
    QStringList names;
    for (const SalesDoctorSearchData &d : list)
        names.append(d.firstName);
    return names;
}

// Fills just the ID, name and phone; the name is derived, so "CUS-0002" becomes "Customer
// CUS-0002".
SalesCustomerSearchData customerNumbered(const QString &userID, const QString &phone)
{
    SalesCustomerSearchData customer;
    customer.userID = userID;
    customer.name = QStringLiteral("Customer ") + userID;
    customer.phoneNo = phone;
    return customer;
}

} // namespace

// Each look-up is a coroutine that reads its search text from a tab and writes the answer back to
// it. The tests start one, change the tab or the session while the request is open, and only then
// wait for the task. The backend process is started once for all tests, while the fixture, page
// and sales session are renewed around each of them, since the session is reached through a static
// call and would carry tabs over.
class TestBillPartyLookup : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    QWidget *m_page = nullptr;

    // Leaves exactly one tab in the session. Its model then has two owners, the session's list and
    // the returned pointer, and both must let go before it can be freed.
    std::shared_ptr<SalesTabModel> openTab()
    {
        SalesModel::session().tabs().clear();
        SalesModel::session().tabs().append(SalesTab{std::make_shared<SalesTabModel>(), nullptr});
        SalesModel::session().currentSalesTabIndex = 0;
        return SalesModel::session().salesViewModel().last().sales;
    }

private Q_SLOTS:
    // A failure here keeps the test functions from running, and the backend's own output is
    // printed as the reason.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_page = m_fixture->pushPage();
        SalesModel::session().resetSalesViewModel();
        QVERIFY(useStandInSession(m_backend));
    }
    // The session's tabs are dropped while the fixture still stands, then the fixture itself.
    void cleanup()
    {
        SalesModel::session().resetSalesViewModel();
        m_fixture.reset();
    }

    // A look-up holds its tab only loosely: closing the tab while the request
    // runs frees it at once, and the answer goes nowhere.
    void aClosedTabIsLetGo_data()
    {
        using Start = LookupStart;
        // Start is the same type as LookupStart, which QFETCH asks for by that name.
        QTest::addColumn<Start>("start");
        // The starter is a plain function, not a coroutine: it moves its reference into the
        // look-up and returns the task, so no owner of the tab stays behind in the lambda.
        QTest::newRow("customer search") << Start([](std::shared_ptr<SalesTabModel> tab, QWidget *page) {
            tab->customerNameController = QStringLiteral("vikram");
            return BillPartyLookup::searchCustomerByXParameter(std::move(tab), page);
        });
        // The chosen customer is passed as an argument, so no search text is set on the tab.
        QTest::newRow("choosing a customer") << Start([](std::shared_ptr<SalesTabModel> tab, QWidget *page) {
            return BillPartyLookup::onSelectCustomerFromSearch(std::move(tab),
                                                              customerNumbered("CUS-0002", "+919000001002"), page);
        });
        QTest::newRow("doctor search") << Start([](std::shared_ptr<SalesTabModel> tab, QWidget *page) {
            tab->doctorRegNoController = QStringLiteral("KMC-68559");
            return BillPartyLookup::searchDoctorByRegNo(std::move(tab), page);
        });
        QTest::newRow("numbered doctor search") << Start([](std::shared_ptr<SalesTabModel> tab, QWidget *page) {
            tab->doctorRegNoController = QStringLiteral("KMC-68559");
            return BillPartyLookup::searchLatestDoctorByRegNo(std::move(tab), page);
        });
    }
    void aClosedTabIsLetGo()
    {
        QFETCH(LookupStart, start);
        std::shared_ptr<SalesTabModel> tab = openTab();
        // Watches the model without owning it; a second shared_ptr would keep it alive and defeat
        // the test.
        const std::weak_ptr<SalesTabModel> watched = tab;
        auto task = start(tab, m_page);
        SalesModel::session().tabs().clear();
        tab.reset();
        // Checked before waitFor() runs the event loop, so the tab is gone while the request is
        // still open, not merely after its answer.
        QVERIFY(watched.expired());
        QCoro::waitFor(std::move(task));
        QVERIFY(watched.expired());
        // The late answer must not put a tab back into the session either.
        QCOMPARE(SalesModel::session().tabs().size(), 0);
    }

    // Overlapping numbered searches: only the latest one's answer is listed,
    // however the answers come in.
    void theLatestDoctorSearchWins()
    {
        auto tab = openTab();
        tab->doctorRegNoController = QStringLiteral("KMC-68559");
        auto earlier = BillPartyLookup::searchLatestDoctorByRegNo(tab, m_page);
        tab->doctorRegNoController = QStringLiteral("no such doctor");
        auto later = BillPartyLookup::searchLatestDoctorByRegNo(tab, m_page);
        // Emptied at once, before any answer.
        QVERIFY(tab->doctorSearchList.isEmpty());
        // Both tasks are awaited before the list is read, so an overtaken answer that wrote to it
        // would be seen whichever came last.
        QCoro::waitFor(std::move(later));
        QCoro::waitFor(std::move(earlier));
        QCOMPARE(firstNamesOf(tab->doctorSearchList), (QStringList{"+ Create New Doctor"}));
        // The list alone could be right by lucky timing; the log line shows that the earlier
        // answer did come in and was discarded.
        QVERIFY(logContains(QStringLiteral("SALES      |  doctor search answer dropped: a newer search started")));

        // On its own the same search lists the doctor once, then the create entry.
        tab->doctorRegNoController = QStringLiteral("KMC-68559");
        QCoro::waitFor(BillPartyLookup::searchLatestDoctorByRegNo(tab, m_page));
        QCOMPARE(firstNamesOf(tab->doctorSearchList), (QStringList{"Ananya", "+ Create New Doctor"}));
        // What the search typed stays the tab's, not the scratch copy's.
        QCOMPARE(tab->doctorRegNoController, QStringLiteral("KMC-68559"));
    }

    void aFailedLatestDoctorSearchLeavesTheListEmpty()
    {
        ScriptedServer server;
        server.setReply("/searchDoctorByNameRegNo/", {503, R"({"error":"down"})"});
        // Set after init() has prepared the session and before the search starts, so that the
        // request goes to the server replying 503.
        ApiConstants::setBaseUrl(server.baseUrl());
        auto tab = openTab();
        // A leftover entry, so that an empty list at the end proves it was cleared.
        tab->doctorSearchList.append(SalesDoctorSearchData{});
        tab->doctorRegNoController = QStringLiteral("KMC");
        QCoro::waitFor(BillPartyLookup::searchLatestDoctorByRegNo(tab, m_page));
        QVERIFY(tab->doctorSearchList.isEmpty());
        // Exactly one request: the search did reach the server, and the failure was not retried.
        QCOMPARE(server.countFor("/searchDoctorByNameRegNo/"), 1);
    }

    void aRegisteredDoctorBecomesTheTabsDoctor()
    {
        SalesTabModel tab;
        tab.doctorRegNoController = QStringLiteral("typed");
        // The third argument is empty and the name expected below is "Meera" alone, with no
        // trailing blank. The address is likewise expected as the street line only, without
        // "Chennai" or "600001".
        const Doctor doctor(QStringLiteral("TN-4411"), QStringLiteral("Meera"), QString(), QStringLiteral("9000012345"),
                            QStringLiteral("meera@clinic.example"), QStringLiteral("12 Lake Road"),
                            QStringLiteral("Chennai"), QStringLiteral("600001"), QStringLiteral("ENT"),
                            QStringLiteral("MS"), QStringLiteral("5"));
        BillPartyLookup::onDoctorRegistered(tab, doctor);
        QCOMPARE(tab.doctorRegNoController, QStringLiteral("TN-4411"));
        QCOMPARE(tab.doctorNameController, QStringLiteral("Meera"));
        QCOMPARE(tab.selectedDoctor.registrationNumber, QStringLiteral("TN-4411"));
        QCOMPARE(tab.selectedDoctor.doctorPhoneNumber, QStringLiteral("9000012345"));
        QCOMPARE(tab.selectedDoctor.doctorEmail, QStringLiteral("meera@clinic.example"));
        QCOMPARE(tab.selectedDoctor.address, QStringLiteral("12 Lake Road"));
        QCOMPARE(tab.selectedDoctor.specialty, QStringLiteral("ENT"));
        QCOMPARE(tab.selectedDoctor.qualification, QStringLiteral("MS"));
        QCOMPARE(tab.selectedDoctor.commission, QStringLiteral("5"));
    }
};

QTEST_MAIN(TestBillPartyLookup)
#include "test_bill_party_lookup.moc"
