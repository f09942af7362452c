// The customer and the doctor of a bill: searches, choosing one, and the
// customer form's registration and update, against the stand-in backend.
#include "core/integrations/whatsapp_controller.h"
#include "core/network/api_constants.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/customer_input_model.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"

#include <QtTest>
#include <memory>

namespace {

// Order and duplicates are kept, so a caller can count how often the create entry appears as well
// as check that it comes last.
QStringList namesOf(const QList<SalesCustomerSearchData> &list)
{
    QStringList names;
    for (const SalesCustomerSearchData &c : list)
        names.append(c.name);
    return names;
}

} // namespace

// One backend process serves the whole run, while the fixture, the page and the session models are
// renewed around each test. Tests that need a fixed reply point the base URL at their own
// ScriptedServer, and init() sets up the backend session again before the next test.
class TestBillCustomer : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    // Comes from the current fixture's pushPage() and is replaced in init(). cleanup() destroys
    // the fixture without clearing this pointer, so it must not be used between the two.
    QWidget *m_page = nullptr;

    // Three bill tabs; the last is current.
    std::shared_ptr<SalesTabModel> openTabs()
    {
        // Emptying the list first makes the helper repeatable: a second call in the same test
        // again ends with three tabs and not six.
        SalesModel::session().tabs().clear();
        for (int i = 0; i < 3; ++i)
            SalesModel::session().tabs().append(SalesTab{std::make_shared<SalesTabModel>(), nullptr});
        // The last of three tabs is index 2, so a test that expects 2 cannot pass by meeting a
        // default index of 0.
        SalesModel::session().currentSalesTabIndex = 2;
        return SalesModel::session().salesViewModel().last().sales;
    }

    // Searches through a tab of its own that is not in the session's list, so the open tabs keep
    // their state. The match is by ID because a search can list several customers. If the ID is
    // not listed, the result is a default record, and the caller notices by comparing its fields.
    SalesCustomerSearchData foundCustomer(const QString &text, const QString &userID)
    {
        auto tab = std::make_shared<SalesTabModel>();
        tab->customerNameController = text;
        QCoro::waitFor(MainSalesControllers::searchCustomerByXParameter(tab, m_page));
        for (const SalesCustomerSearchData &c : tab->customerSearchList)
            if (c.userID == userID)
                return c;
        return {};
    }

private Q_SLOTS:
    // If the backend does not start, its output becomes the failure message, and Qt Test runs none
    // of the test functions.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_page = m_fixture->pushPage();
        // The session models outlive a single test, so tabs or form fields left by the one before
        // would otherwise show up here.
        SalesModel::session().resetSalesViewModel();
        CustomerInputModel::session().clearAllFields();
        // A failed check in init() makes Qt Test skip the test function, so no test runs without
        // its session.
        QVERIFY(useStandInSession(m_backend));
    }
    void cleanup()
    {
        // The sales model lets go of its tabs while the fixture still exists; the fixture goes
        // last.
        SalesModel::session().resetSalesViewModel();
        m_fixture.reset();
    }

    void searchListsCustomersAndTheCreateEntry()
    {
        auto tab = openTabs();
        tab->customerNameController = QStringLiteral("vikram nair");
        // The counter belongs to the session and not to the tab, so the test compares it with its
        // earlier value instead of a fixed number.
        const qint64 before = SalesModel::session().customerSearchRequestCounter;
        QCoro::waitFor(MainSalesControllers::searchCustomerByXParameter(tab, m_page));
        QCOMPARE(SalesModel::session().customerSearchRequestCounter, before + 1);
        // At least one match plus the create entry. The backend may match more names, so the exact
        // size is left open.
        QVERIFY(tab->customerSearchList.size() >= 2);
        const SalesCustomerSearchData &first = tab->customerSearchList.first();
        QCOMPARE(first.userID, QStringLiteral("CUS-0002"));
        QCOMPARE(first.phoneNo, QStringLiteral("+919000001002"));
        QVERIFY(first.isPremium);
        QCOMPARE(first.advanceBalance, 250);
        const SalesCustomerSearchData &create = tab->customerSearchList.last();
        QCOMPARE(create.name, QStringLiteral("+ Create New Customer"));
        // Apart from its label the create entry carries no customer data; the empty ID sets it
        // apart from a found customer such as CUS-0002.
        QVERIFY(create.userID.isEmpty() && create.phoneNo.isEmpty() && create.profession.isEmpty());
        // Looking at last() alone would miss a second create entry further up the list.
        QCOMPARE(namesOf(tab->customerSearchList).count(QStringLiteral("+ Create New Customer")), 1);
    }

    // Two searches under way: the earlier one's answer is stale whenever it comes.
    void onlyTheLatestSearchIsListed()
    {
        auto tab = openTabs();
        tab->customerNameController = QStringLiteral("Vikram Nair");
        // A QCoro task starts running when it is called, up to its first suspension. The first
        // search is therefore under way before the next line changes the text in the same tab.
        auto earlier = MainSalesControllers::searchCustomerByXParameter(tab, m_page);
        tab->customerNameController = QStringLiteral("Aarav Gowda");
        auto later = MainSalesControllers::searchCustomerByXParameter(tab, m_page);
        // Both tasks are run to their end before the list is checked, so a late answer to the
        // first search has had its chance to do harm. The tasks can only be moved, hence
        // std::move.
        QCoro::waitFor(std::move(later));
        QCoro::waitFor(std::move(earlier));
        const QStringList names = namesOf(tab->customerSearchList);
        QVERIFY2(names.contains(QStringLiteral("Aarav Gowda")), qPrintable(names.join(", ")));
        QVERIFY(!names.contains(QStringLiteral("Vikram Nair")));
        // An accepted stale answer would bring its own create entry too, so a count of 2 would
        // betray it even if its customers were missing.
        QCOMPARE(names.count(QStringLiteral("+ Create New Customer")), 1);
        QCOMPARE(names.last(), QStringLiteral("+ Create New Customer"));
    }

    // Every row leaves the list empty, without even the create entry. The rows differ in the log:
    // a failed request or unreadable results are logged, while a reply whose request number does
    // not match is dropped silently.
    void badSearchRepliesAddNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // "%1" is the request's number
        QTest::addColumn<bool>("logged");     // "Error customer search"
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << true;
        QTest::newRow("no results") << 200 << QByteArray(R"({"requestID":%1})") << true;
        // The results are expected as JSON text inside the JSON reply. A real array in that place
        // counts as a failure, and so does text that parses to an object, as in the next row.
        QTest::newRow("results not text") << 200 << QByteArray(R"({"requestID":%1,"search_results":[]})") << true;
        QTest::newRow("results not a list") << 200 << QByteArray(R"({"requestID":%1,"search_results":"{}"})") << true;
        QTest::newRow("refused") << 500 << QByteArray(R"({"error":"down"})") << true;
        QTest::newRow("no request ID") << 200 << QByteArray(R"({"search_results":"[]"})") << false;
        // The right number in the wrong type: if the search sends number 5, the reply says "5" as
        // text and is treated like a stale one.
        QTest::newRow("request ID as text") << 200 << QByteArray(R"({"requestID":"%1","search_results":"[]"})") << false;
        QTest::newRow("stale") << 200 << QByteArray(R"({"requestID":0,"search_results":"[]"})") << false;
    }
    void badSearchRepliesAddNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, logged);
        ScriptedServer server;
        // The search raises the counter by one and sends the new value, so the number can be
        // worked out beforehand and written into the scripted reply. With a counter of 4 the reply
        // must carry 5.
        const qint64 next = SalesModel::session().customerSearchRequestCounter + 1;
        server.setReply("/searchCustomerUsingXParameter/", {status, QString::fromUtf8(body).arg(next).toUtf8()});
        ApiConstants::setBaseUrl(server.baseUrl());
        auto tab = openTabs();
        tab->customerNameController = QStringLiteral("rao");
        // The log may already hold this text from an earlier row, so only an increase during this
        // search counts.
        const int errorsBefore = logCount(QStringLiteral("Error customer search"));
        QCoro::waitFor(MainSalesControllers::searchCustomerByXParameter(tab, m_page));
        QVERIFY(tab->customerSearchList.isEmpty());
        QCOMPARE(logCount(QStringLiteral("Error customer search")) > errorsBefore, logged);
        // The request as the service sends it.
        const QJsonObject sent = QJsonDocument::fromJson(server.requests().first().body).object();
        QCOMPARE(sent.value("query").toString(), QStringLiteral("rao"));
        // The count and the request number go out as text, although the reply must return the
        // number as a JSON number. toString() on a JSON number would give an empty string, so
        // these checks also fix the type.
        QCOMPARE(sent.value("resultCount").toString(), QStringLiteral("10"));
        QCOMPARE(sent.value("requestID").toString(), QString::number(next));
    }

    void searchRecordsAreReadAsTheCustomerModelSays()
    {
        ScriptedServer server;
        const qint64 next = SalesModel::session().customerSearchRequestCounter + 1;
        // The first record sets fields against each other: phoneNo beside mobileNo, and the text
        // "false" in neighbourhood beside a true neighbour. The third has only mobileNo and
        // neighbour, which shows what is used when the preferred field is absent.
        const QByteArray results =
            R"([{"userID":"U1","name":"A","phoneNo":"9000000001","mobileNo":"9111111111","neighbourhood":"false","neighbour":true},)"
            R"({"userID":"U2","name":3},{"userID":"U3","name":"C","mobileNo":"9222222222","neighbour":true}])";
        // The list is put in as a string, so QJsonDocument escapes it and the reply has the nested
        // form that the search reads.
        QJsonObject reply{{"requestID", next}, {"search_results", QString::fromUtf8(results)}};
        server.setReply("/searchCustomerUsingXParameter/", {200, QJsonDocument(reply).toJson()});
        ApiConstants::setBaseUrl(server.baseUrl());
        auto tab = openTabs();
        tab->customerNameController = QStringLiteral("abc");
        QCoro::waitFor(MainSalesControllers::searchCustomerByXParameter(tab, m_page));
        // The record with a name that is no text is left out.
        QCOMPARE(namesOf(tab->customerSearchList), (QStringList{"A", "C", "+ Create New Customer"}));
        QCOMPARE(tab->customerSearchList.at(0).phoneNo, QStringLiteral("9000000001"));
        // The text "false" in neighbourhood wins over neighbour being true. In the next record
        // neighbourhood is missing, so neighbour decides and the customer is premium.
        QVERIFY(!tab->customerSearchList.at(0).isPremium);
        QCOMPARE(tab->customerSearchList.at(1).phoneNo, QStringLiteral("9222222222"));
        QVERIFY(tab->customerSearchList.at(1).isPremium);
    }

    void choosingACustomerFillsTheTab()
    {
        const SalesCustomerSearchData vikram = foundCustomer(QStringLiteral("Vikram Nair"), QStringLiteral("CUS-0002"));
        QCOMPARE(vikram.userID, QStringLiteral("CUS-0002"));
        auto tab = openTabs();
        // The map from phone number to tab indexes is emptied here because the end of the test
        // compares its keys and values exactly.
        SalesModel::session().tabs().clearCustomerTabs();
        QCoro::waitFor(MainSalesControllers::onSelectCustomerFromSearch(tab, vikram, m_page));
        QCOMPARE(tab->customerNameController, QStringLiteral("Vikram Nair"));
        QCOMPARE(tab->nameInInvoiceController, QStringLiteral("Vikram Nair"));
        QCOMPARE(tab->addressController, QStringLiteral("357, Patil Main Road"));
        QCOMPARE(tab->tabLabel, QStringLiteral("Vikram Nair"));
        QVERIFY(tab->isPremiumCustomer);
        QCOMPARE(tab->selectedCustomer.userID, QStringLiteral("CUS-0002"));
        // The search record already holds 250, so this line alone does not show where the balance
        // comes from. aFailedBalanceLeavesZero() shows that the record's own figure is not kept
        // when the balance request fails.
        QCOMPARE(tab->selectedCustomer.advanceBalance, 250);
        // A stored "+91" number reaches the bill (and its message) as ten digits.
        QCOMPARE(tab->mobileNumberController, QStringLiteral("9000001002"));
        QCOMPARE(tab->selectedCustomer.phoneNo, QStringLiteral("9000001002"));
        QVERIFY(WhatsAppController().isValidPhoneNumber(tab->selectedCustomer.phoneNo));
        QCOMPARE(MainSalesControllers::arrangeCustomerDataToSubmit(*tab).toJsonObject().value("mobileNo").toString(),
                 QStringLiteral("9000001002"));

        // Chosen twice in tab 2: index 2 twice under the number.
        QCoro::waitFor(MainSalesControllers::onSelectCustomerFromSearch(tab, vikram, m_page));
        // The key is the ten-digit form and not the stored "+919000001002", so lookups must use
        // the shortened number.
        QCOMPARE(SalesModel::session().customerTabs().keys(), QStringList{"9000001002"});
        QCOMPARE(SalesModel::session().customerTabs().value("9000001002"), (QList<int>{2, 2}));
    }

    void tenDigitNumbers_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("+91") << "+919000001002" << "9000001002";
        QTest::newRow("ten digits") << "9000001002" << "9000001002";
        QTest::newRow("cash customer") << "0000000000" << "0000000000";
        // Ten digits follow the plus sign, but the prefix is not +91, so the number stays whole.
        // The rule looks at the prefix and not just at the digit count.
        QTest::newRow("other country") << "+4479460000" << "+4479460000";
        // Only nine digits follow +91. Cutting the prefix would leave a number that is too short,
        // so the text is returned unchanged.
        QTest::newRow("+91 short") << "+91900000100" << "+91900000100";
        QTest::newRow("empty") << "" << "";
    }
    void tenDigitNumbers()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(MainSalesControllers::tenDigitMobileNumber(stored), shown);
    }

    void aFailedBalanceLeavesZero()
    {
        ScriptedServer server;
        server.setReply("/getCustomerBalance/", {500, R"({"error":"ledger down"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        auto tab = openTabs();
        SalesCustomerSearchData customer;
        // The blank, the ampersand and the equals sign would each break or split a query if sent
        // raw. They must arrive as %20, %26 and %3D within the single userID value.
        customer.userID = QStringLiteral("CUS 7&x=1");
        customer.name = QStringLiteral("Pooja Rao");
        customer.phoneNo = QStringLiteral("9000001005");
        // A starting balance other than 0 is needed: the zero checked below must come from the
        // failed request and not from the record.
        customer.advanceBalance = 100;
        QCoro::waitFor(MainSalesControllers::onSelectCustomerFromSearch(tab, customer, m_page));
        QCOMPARE(tab->selectedCustomer.advanceBalance, 0);
        QCOMPARE(tab->tabLabel, QStringLiteral("Pooja Rao"));
        QVERIFY(logContains(QStringLiteral("Failed to fetch data: ledger down")));
        // The ID went as one query value.
        QCOMPARE(server.requests().first().query, QStringLiteral("userID=CUS%207%26x%3D1"));

        // The second half has no HTTP answer at all. The balance again ends at zero, but the log
        // line differs from the one for a refusal, which quotes the server's error text.
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        customer.advanceBalance = 100;
        QCoro::waitFor(MainSalesControllers::onSelectCustomerFromSearch(tab, customer, m_page));
        QCOMPARE(tab->selectedCustomer.advanceBalance, 0);
        QVERIFY(logContains(QStringLiteral("An error occurred while fetching data: ")));
    }

    void aClosedTabOrAnotherCustomerTakesNoLateBalance()
    {
        const SalesCustomerSearchData vikram = foundCustomer(QStringLiteral("Vikram Nair"), QStringLiteral("CUS-0002"));
        SalesModel::session().tabs().clearCustomerTabs();
        auto tab = openTabs();
        // The task has started but is not awaited yet, so the tab can be closed before the event
        // loop delivers the balance.
        auto task = MainSalesControllers::onSelectCustomerFromSearch(tab, vikram, m_page);
        SalesModel::session().tabs().clear();
        // The session's list and this local pointer both share ownership of the tab, so the test
        // gives up both to close it.
        tab.reset();
        QCoro::waitFor(std::move(task));
        QVERIFY(SalesModel::session().customerTabs().isEmpty());

        tab = openTabs();
        auto first = MainSalesControllers::onSelectCustomerFromSearch(tab, vikram, m_page);
        SalesCustomerSearchData other;
        other.userID = QStringLiteral("CUS-0003");
        other.phoneNo = QStringLiteral("9000001003");
        // The field is set directly instead of through a second selection, which would start a
        // balance request of its own and blur whose answer arrived.
        tab->selectedCustomer = other; // chosen meanwhile
        QCoro::waitFor(std::move(first));
        QCOMPARE(tab->selectedCustomer.userID, QStringLiteral("CUS-0003"));
        // No balance was set on the other customer, so 250 here would be Vikram's late answer
        // written to the wrong person.
        QCOMPARE(tab->selectedCustomer.advanceBalance, 0);
        QVERIFY(SalesModel::session().customerTabs().isEmpty());
    }

    void customerFormStateGoesBothWays()
    {
        SalesCustomerSearchData customer;
        customer.userID = QStringLiteral("CUS-0009");
        customer.name = QStringLiteral("Meera");
        // The two names differ so that the test can tell which one the form takes. It takes the
        // invoice name, and the way back writes that into both fields, so plain "Meera" does not
        // survive the round trip.
        customer.nameInInvoice = QStringLiteral("Meera K");
        customer.phoneNo = QStringLiteral("9000001009");
        customer.city = QStringLiteral("Pune");
        customer.isPremium = true;
        // An empty profession appears in the form as "Doctor". The gender, which this test does
        // not set, reads "Male".
        customer.profession.clear();
        CustomerInputModel::session().assignFromSelectedCustomer(customer);
        QCOMPARE(CustomerInputModel::session().patientName, QStringLiteral("Meera K"));
        QCOMPARE(CustomerInputModel::session().gender, QStringLiteral("Male"));
        QCOMPARE(CustomerInputModel::session().profession, QStringLiteral("Doctor"));
        QVERIFY(CustomerInputModel::session().neighbourhood);

        // The form has no balance field, so the caller passes the amount in; the 75 comes straight
        // back in the record.
        const SalesCustomerSearchData back = CustomerInputModel::session().getCustomerDataFromInputModel(75);
        QCOMPARE(back.name, QStringLiteral("Meera K"));
        QCOMPARE(back.nameInInvoice, QStringLiteral("Meera K"));
        QCOMPARE(back.userID, customer.userID);
        QCOMPARE(back.phoneNo, customer.phoneNo);
        QCOMPARE(back.city, QStringLiteral("Pune"));
        QCOMPARE(back.advanceBalance, 75);
        QVERIFY(back.isPremium);

        const FormFields fields = MainSalesControllers::customerFormFields();
        // The key list is compared whole and in sorted order, so adding, dropping or renaming a
        // form field fails here.
        QCOMPARE(QStringList(fields.keys()),
                 (QStringList{"abhaNumber", "address", "age", "city", "dateOfBirth", "gender", "name", "neighbourhood",
                              "phoneNo", "pinCode", "profession", "userID", "whatsappNo"}));
        QCOMPARE(fields.value("name"), QStringLiteral("Meera K"));
        QCOMPARE(fields.value("neighbourhood"), QStringLiteral("true"));

        CustomerInputModel::session().clearAllFields();
        QVERIFY(CustomerInputModel::session().userID.isEmpty() && CustomerInputModel::session().patientName.isEmpty());
        // Clearing leaves gender and profession empty. "Male" and "Doctor" come from assigning a
        // customer, not from a blank form.
        QVERIFY(CustomerInputModel::session().gender.isEmpty() && CustomerInputModel::session().profession.isEmpty());
        QVERIFY(!CustomerInputModel::session().neighbourhood);
        QCOMPARE(MainSalesControllers::customerFormFields().value("neighbourhood"), QStringLiteral("false"));
        // Both choice lists begin with an empty entry, which matches the empty text of a cleared
        // form.
        QCOMPARE(CustomerInputModel::genderList.first(), QString());
        QCOMPARE(CustomerInputModel::professionList,
                 (QStringList{"", "Doctor", "Nurse", "Health professional", "Other"}));
    }

    void registerThenUpdateACustomer()
    {
        CustomerInputModel::session().patientName = QStringLiteral("Revathi Hegde");
        CustomerInputModel::session().mobileNo = QStringLiteral("9845012345");
        CustomerInputModel::session().city = QStringLiteral("Bengaluru");
        CustomerInputModel::session().gender = QStringLiteral("Female");
        // The flag selects the operation: false registers and true updates. The result is the
        // customer's ID, or nothing when the request fails.
        const std::optional<QString> created = QCoro::waitFor(MainSalesControllers::editOrAddCustomer(false, m_page));
        QVERIFY(created);
        QVERIFY2(created->startsWith(QStringLiteral("CUS-")), qPrintable(*created));

        const SalesCustomerSearchData found = foundCustomer(QStringLiteral("9845012345"), *created);
        QCOMPARE(found.name, QStringLiteral("Revathi Hegde"));
        QCOMPARE(found.gender, QStringLiteral("Female"));

        // Assigning the found record also brings its userID into the form, which tells the update
        // whom to change. The new name has to be set afterwards, since the assignment overwrites
        // patientName.
        CustomerInputModel::session().assignFromSelectedCustomer(found);
        CustomerInputModel::session().patientName = QStringLiteral("Revathi H");
        const std::optional<QString> updated = QCoro::waitFor(MainSalesControllers::editOrAddCustomer(true, m_page));
        QCOMPARE(updated.value_or(QString()), *created);
        // Reading the customer back under the same ID shows that the existing record was changed
        // and no second one was needed.
        QCOMPARE(foundCustomer(QStringLiteral("9845012345"), *created).name, QStringLiteral("Revathi H"));

        // The same number again: refused, nothing returned.
        CustomerInputModel::session().userID.clear();
        QVERIFY(!QCoro::waitFor(MainSalesControllers::editOrAddCustomer(false, m_page)));
        // An update of nobody's ID.
        CustomerInputModel::session().userID = QStringLiteral("CUS-9999");
        QVERIFY(!QCoro::waitFor(MainSalesControllers::editOrAddCustomer(true, m_page)));
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QVERIFY(!QCoro::waitFor(MainSalesControllers::editOrAddCustomer(true, m_page)));
        QVERIFY(logContains(QStringLiteral(" Error in updating customer : ")));
    }

    void doctorSearchListsDoctorsAndTheCreateEntry()
    {
        auto tab = openTabs();
        tab->doctorRegNoController = QStringLiteral("KMC-68559");
        QCoro::waitFor(MainSalesControllers::searchDoctorByRegNo(tab, m_page));
        // One matching doctor and the create entry.
        QCOMPARE(tab->doctorSearchList.size(), 2);
        // This reference points into the tab's own list. The second search below appends to that
        // list and may move its elements, so the reference must not be used after it.
        const SalesDoctorSearchData &doctor = tab->doctorSearchList.first();
        QCOMPARE(doctor.registrationNumber, QStringLiteral("KMC-68559"));
        QCOMPARE(doctor.firstName, QStringLiteral("Ananya"));
        QCOMPARE(doctor.lastName, QStringLiteral("Nair"));
        QCOMPARE(doctor.specialty, QStringLiteral("Diabetologist"));
        QCOMPARE(doctor.doctorEmail, QStringLiteral("dr.nair1@clinic-demo.example"));
        SalesDoctorSearchData create;
        create.firstName = QStringLiteral("+ Create New Doctor");
        // Whole records are compared, so the create entry may hold nothing besides its first name;
        // a stray value in another field would fail.
        QCOMPARE(tab->doctorSearchList.last(), create);

        MainSalesControllers::onSelectDoctorFromSearch(*tab, doctor);
        QCOMPARE(tab->doctorRegNoController, QStringLiteral("KMC-68559"));
        QCOMPARE(tab->doctorNameController, QStringLiteral("Ananya Nair"));
        QCOMPARE(tab->selectedDoctor, doctor);

        // Doctor searches are not numbered: a second answer is appended as it comes.
        tab->doctorRegNoController = QStringLiteral("no such doctor");
        QCoro::waitFor(MainSalesControllers::searchDoctorByRegNo(tab, m_page));
        // The two entries from before plus one: nobody matches the new text, so that answer adds
        // just a create entry. The list now holds two of them.
        QCOMPARE(tab->doctorSearchList.size(), 3);
        QCOMPARE(tab->doctorSearchList.last().firstName, QStringLiteral("+ Create New Doctor"));
    }

    void doctorNamesAndFailedSearches_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("firstNames"); // empty: nothing appended, the failure logged
        // A registration number of the wrong type empties that field but keeps the doctor. A
        // customer record whose name is no text is left out altogether.
        QTest::newRow("first name only") << 200 << QByteArray(R"([{"firstName":"Kavya","registrationNumber":7}])")
                                         << QStringList{"Kavya", "+ Create New Doctor"};
        // An empty list is a valid answer and still gets the create entry, unlike the object two
        // rows below, which counts as a failure.
        QTest::newRow("empty answer") << 200 << QByteArray("[]") << QStringList{"+ Create New Doctor"};
        QTest::newRow("refused") << 500 << QByteArray(R"({"error":"x"})") << QStringList{};
        QTest::newRow("an object") << 200 << QByteArray(R"({"doctors":[]})") << QStringList{};
        QTest::newRow("not JSON") << 200 << QByteArray("oops") << QStringList{};
    }
    void doctorNamesAndFailedSearches()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, firstNames);
        ScriptedServer server;
        server.setReply("/searchDoctorByNameRegNo/", {status, body});
        ApiConstants::setBaseUrl(server.baseUrl());
        auto tab = openTabs();
        tab->doctorRegNoController = QStringLiteral("Dr & Co");
        const int errorsBefore = logCount(QStringLiteral("Error doctor search: "));
        QCoro::waitFor(MainSalesControllers::searchDoctorByRegNo(tab, m_page));
        QStringList names;
        for (const SalesDoctorSearchData &d : tab->doctorSearchList)
            names.append(d.firstName);
        QCOMPARE(names, firstNames);
        QCOMPARE(logCount(QStringLiteral("Error doctor search: ")) > errorsBefore, firstNames.isEmpty());
        QCOMPARE(server.requests().first().query, QStringLiteral("searchText=Dr%20%26%20Co"));
        // Two names occur only in the row with Kavya; the empty answer yields one. Only then is
        // the first entry a real doctor to choose.
        if (!firstNames.isEmpty() && firstNames.size() == 2) {
            const SalesDoctorSearchData &doctor = tab->doctorSearchList.first();
            QVERIFY(doctor.registrationNumber.isEmpty()); // a number is no text
            MainSalesControllers::onSelectDoctorFromSearch(*tab, doctor);
            QCOMPARE(tab->doctorNameController, QStringLiteral("Kavya")); // no trailing blank
        }
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated moc code has to be included
// after it or the program will not link.
QTEST_MAIN(TestBillCustomer)
#include "test_bill_customer.moc"
