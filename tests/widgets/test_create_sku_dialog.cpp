/*
 * Drives the create-SKU dialog through clicks, keys and direct model writes, then checks the
 * static Model, the requests a scripted HTTP server received and the value the dialog's task ends
 * with. Form values live in the Model's static members, so they outlast a dialog, and a test may
 * fill them before opening one. Each test, and each row of a data-driven test, starts from a new
 * window, server, choice lists and reset model. A test opens the dialog, acts on it, and then
 * waits for its task, which ends once the dialog closes. The last test talks to a real backend
 * process instead of the scripted server.
 */
#include "backend/backend_test_client.h"
#include "core/models/drop_down_list_values.h"
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/fields/register_supplier_text_field.h"
#include "widgets/search/create_new_sku_dialog.h"
#include "support/flash_text.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

using Model = NewSkuCreationPopupModel;

namespace {
// These paths serve both to script replies and to count requests, so a count refers to exactly the
// endpoint that was scripted.
const QString kSearchPath = QStringLiteral("/medicineSearch/searchMedicineFromWeb/");
const QString kScrapPath = QStringLiteral("/scrapMedicineFromWeb/");
const QString kUploadPath = QStringLiteral("/uploadOrRequestNewSku/");

// A whole choice-list document whose only filled lists are the dialog's.
QByteArray choiceLists()
{
    // Order matters here: the tests expect the first entries, "Tablets" and "Strip", as the
    // initial choices. "Respule" is absent on purpose, so that a lookup can bring in a packaging
    // type the list lacks.
    return R"({"categories":{},"variant":[],"formList":[],"packs":["Tablets","ml","Capsules"],"temperatures":[],
        "drugType":[],"trades":[],"sellingStatus":[],"skuNameParameters":[],"packagingType":["Strip","Bottle"],
        "gst":[],"strength":[],"sellLooseRestrictions":{}})";
}

// Chooses an entry of a dropdown as a user does.
void choose(CommonSingleSelectDropdown<QString> *dropdown, const QString &entry)
{
    // QComboBox emits activated for a user's choice and not for a change made by code, so the
    // signal is emitted directly with the index of the entry. If the entry is missing, QVERIFY
    // records the failure and leaves this helper before anything is emitted.
    const qsizetype index = dropdown->items().indexOf(entry);
    QVERIFY(index >= 0);
    Q_EMIT dropdown->comboBox()->activated(static_cast<int>(index));
}

// Fills the model with a form that passes validation. The blanks around the name, pack and HSN are
// deliberate: the tests expect them trimmed in what is sent, yet kept in the fields after a
// failure. Callers run this before open(), so the dialog starts with these values.
void fillForm()
{
    Model::productNameController = QStringLiteral("  Pyrexol 650 ");
    Model::packController = QStringLiteral(" 15 ");
    Model::hsnController = QStringLiteral("30049099 ");
    Model::companyNameController = QStringLiteral("Medivance Pharma");
    Model::setPackDropDownValue(QStringLiteral("Tablets"));
    Model::setPackagingType(QStringLiteral("Strip"));
}

} // namespace

// The create-SKU dialog: what it keeps, checks, looks up and sends.
class TestCreateSkuDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // One test destroys this early to play a lost server; the reset in cleanup() then finds a null
    // pointer and does nothing.
    std::unique_ptr<ScriptedServer> m_server;
    // Belongs to the current fixture and is set again by init(), so it must not be used once the
    // fixture is gone.
    QWidget *m_page = nullptr;

    // Opens the dialog and returns its task with the dialog.
    std::pair<QCoro::Task<std::optional<QVariantMap>>, CreateNewSkuDialog *> open(const QString &initialName = {})
    {
        // A QCoro task starts running at the call and goes on to its first suspension, so the
        // dialog can already be looked up on the next line. The caller has to keep the task, as it
        // carries the dialog's result.
        auto task = creatNewSkuDialog(m_page, initialName);
        CreateNewSkuDialog *dialog = nullptr;
        // A dialog closed earlier in the same test may still be a child of the window, so only a
        // visible one counts. The pointer stays null when none is visible, which is why tests
        // verify it.
        for (CreateNewSkuDialog *d : m_fixture->window()->findChildren<CreateNewSkuDialog *>())
            if (d->isVisible())
                dialog = d;
        return {std::move(task), dialog};
    }

    // Collects the six messages in a fixed order: product name, pack, HSN, company, pack unit,
    // packaging type. The expected lists in validation_data() rely on this order.
    QStringList fieldErrors(CreateNewSkuDialog *dialog)
    {
        QStringList errors;
        for (RegisterSupplierTextField *f : {dialog->productNameField(), dialog->packField(), dialog->hsnField(),
                                             dialog->companyNameField()})
            errors << f->errorText();
        // A hidden label counts as no error, whatever text it still holds.
        errors << (dialog->packUnitError()->isVisible() ? dialog->packUnitError()->text() : QString());
        errors << (dialog->packagingTypeError()->isVisible() ? dialog->packagingTypeError()->text() : QString());
        return errors;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. The base URL has to point at
    // the new server before a dialog sends anything, and the lists are loaded before the model is
    // reset, after which the first entries are expected as choices.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // fillInOrder() has to return something false here for the lists to count as loaded.
        QVERIFY(!DropDownListValues::instance()->fillInOrder(choiceLists()));
        Model::resetForTesting();
        m_page = m_fixture->pushPage();
        m_fixture->window()->activateWindow();
        // Qt gives keyboard focus only to widgets of an active window, so the hasFocus() checks
        // depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
    }
    // Tears down in the reverse direction of init(): dialogs first, then the server, then the
    // window. Pending events are processed while the window still exists.
    void cleanup()
    {
        Model::resetForTesting(); // lets a dialog still busy close
        for (CreateNewSkuDialog *d : m_fixture->window()->findChildren<CreateNewSkuDialog *>())
            d->reject();
        m_server.reset();
        QCoreApplication::processEvents();
        m_fixture.reset();
    }

    // Untouched, the model offers the first entry of each list. Once cleared it holds empty
    // strings, and the dropdowns then show no value at all rather than falling back to the first
    // entry.
    void firstEntriesAreTheFirstChoicesUntilCleared()
    {
        QCOMPARE(Model::packDropDownValue(), QStringLiteral("Tablets"));
        QCOMPARE(Model::packagingType(), QStringLiteral("Strip"));
        Model::clearModel();
        QCOMPARE(Model::packDropDownValue(), QString());
        QCOMPARE(Model::packagingType(), QString());
        auto [task, dialog] = open();
        QVERIFY(dialog);
        QVERIFY(!dialog->packUnitDropdown()->value());
        QVERIFY(!dialog->packagingTypeDropdown()->value());
        dialog->reject();
        // A rejected dialog ends its task with an empty optional; only a creation yields a map.
        QVERIFY(!waitForTask(std::move(task)));
    }

    void initialNameFillsBothFieldsAndValuesStay()
    {
        auto [task, dialog] = open(QStringLiteral("Pyrexol"));
        QVERIFY(dialog);
        QCOMPARE(dialog->productNameField()->text(), QStringLiteral("Pyrexol"));
        QCOMPARE(dialog->scrapField()->text(), QStringLiteral("Pyrexol"));
        // Focus may arrive through later events, so it is polled for.
        QTRY_VERIFY(dialog->productNameField()->lineEdit()->hasFocus());
        QTest::keyClicks(dialog->packField()->lineEdit(), QStringLiteral("15"));
        QTest::keyClick(dialog->productNameField()->lineEdit(), Qt::Key_Escape); // as a click outside
        QVERIFY(!waitForTask(std::move(task)));

        // Without a name the next opening shows what was left.
        auto [again, reopened] = open();
        QVERIFY(reopened);
        QCOMPARE(reopened->productNameField()->text(), QStringLiteral("Pyrexol"));
        QCOMPARE(reopened->packField()->text(), QStringLiteral("15"));
        // Nobody chose a unit in this test; the value is the initial first entry, which survived
        // the closing too.
        QCOMPARE(reopened->packUnitDropdown()->value(), std::optional<QString>(QStringLiteral("Tablets")));
        // A click outside the card keeps them too.
        QTest::mouseClick(reopened, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!waitForTask(std::move(again)));
        QCOMPARE(Model::productNameController, QStringLiteral("Pyrexol"));
        QCOMPARE(Model::packController, QStringLiteral("15"));
    }

    // Unlike Escape or a click outside the card, the close icon empties the model, including the
    // search results and the selection.
    void closeIconClears()
    {
        fillForm();
        // A result placed in the model gives the dialog a tile without any search. The isClicked
        // flag and the selected index 0 are set together, so both describe the same selection.
        Model::scrappingResults = {QJsonObject{{"medicine_name", "A"}, {"medicine_url", "u"}, {"isClicked", true}}};
        Model::currentSelectedIndex = 0;
        auto [task, dialog] = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->resultTiles().size(), 1);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QVERIFY(!waitForTask(std::move(task)));
        QCOMPARE(Model::productNameController, QString());
        QCOMPARE(Model::packDropDownValue(), QString());
        QCOMPARE(Model::packagingType(), QString());
        QVERIFY(Model::scrappingResults.isEmpty());
        // An index of -1 means that no result is selected.
        QCOMPARE(Model::currentSelectedIndex, -1);
        auto [again, reopened] = open();
        QCOMPARE(reopened->productNameField()->text(), QString());
        QVERIFY(reopened->noResultsLabel()->isVisible());
        reopened->reject();
        waitForTask(std::move(again));
    }

    // Each row spoils at most one field and expects the mandatory text only at that field's place
    // in the order of fieldErrors(). "pack of blanks", for example, writes two spaces into the
    // pack and expects the message second, with five empty strings around it.
    void validation_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("errors");
        const QString m = CreateNewSkuDialog::kMandatory;
        // An empty field name matches no branch in validation(), so the filled form stays as it is
        // and all six messages are expected empty.
        QTest::newRow("everything given") << QString() << QString() << QStringList(6, QString());
        QTest::newRow("no product name") << "name" << "" << QStringList{m, {}, {}, {}, {}, {}};
        QTest::newRow("product name of blanks") << "name" << "   " << QStringList{m, {}, {}, {}, {}, {}};
        QTest::newRow("pack of blanks") << "pack" << "  " << QStringList{{}, m, {}, {}, {}, {}};
        QTest::newRow("no HSN") << "hsn" << "" << QStringList{{}, {}, m, {}, {}, {}};
        QTest::newRow("company of blanks") << "company" << "\t " << QStringList{{}, {}, {}, m, {}, {}};
        QTest::newRow("no pack unit") << "unit" << "" << QStringList{{}, {}, {}, {}, m, {}};
        QTest::newRow("no packaging type") << "packaging" << "" << QStringList{{}, {}, {}, {}, {}, m};
    }
    void validation()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QStringList, errors);
        // Only the row with a complete form gets as far as using this reply.
        m_server->setReply(kUploadPath, {200, R"({"skuID":"SKU-1","gst":"12"})"});
        fillForm();
        if (field == "name")
            Model::productNameController = value;
        else if (field == "pack")
            Model::packController = value;
        else if (field == "hsn")
            Model::hsnController = value;
        else if (field == "company")
            Model::companyNameController = value;
        else if (field == "unit")
            Model::setPackDropDownValue(value);
        else if (field == "packaging")
            Model::setPackagingType(value);
        // The spoiled value is already in the model at this point, so the dialog opens with it.
        auto [task, dialog] = open();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(fieldErrors(dialog), errors);
        const bool valid = errors == QStringList(6, QString());
        // With an expected count of 0 this passes at once, before a wrongly sent request could
        // arrive. The short wait and second count below cover that case.
        QTRY_COMPARE(m_server->countFor(kUploadPath), valid ? 1 : 0);
        if (!valid) {
            QTest::qWait(20);
            QCOMPARE(m_server->countFor(kUploadPath), 0);
            QVERIFY(dialog->isVisible());
            dialog->reject();
        }
        // After a valid submit the dialog closes by itself on the reply, so the task ends without
        // a reject.
        waitForTask(std::move(task));
    }

    void requestBodyAndResult()
    {
        // Here gst is a JSON number, while validation() replies with a string; the result is
        // expected to hold the text "12".
        m_server->setReply(kUploadPath, {200, R"({"skuID":"SKU-000777","gst":12})"});
        fillForm();
        Model::saltComposition = QStringLiteral("Paracetamol (650mg)");
        Model::category = QStringLiteral("Medicine");
        Model::strength = QStringLiteral("650 mg");
        Model::form = QStringLiteral("Tablet");
        Model::prescriptionReq = QStringLiteral("false");
        Model::imageLink = QStringLiteral("https://medicine-lookup.example/medicine/pyrexol-650");
        auto [task, dialog] = open();
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        const std::optional<QVariantMap> result = waitForTask(std::move(task));
        QVERIFY(result);
        // The SKU name joins the trimmed product name, the trimmed pack and the unit: "Pyrexol
        // 650", "15" and "Tablets" give "Pyrexol 650 15 Tablets". The pack entry is the last two
        // joined, "15 Tablets".
        QCOMPARE(*result, (QVariantMap{{"skuID", "SKU-000777"},
                                       {"skuName", "Pyrexol 650 15 Tablets"},
                                       {"pack", "15 Tablets"},
                                       {"packagingType", "Strip"},
                                       {"gst", "12"},
                                       {"hsn", "30049099"}}));
        const QJsonObject body = QJsonDocument::fromJson(m_server->requests().last().body).object();
        // Whole objects are compared, so an additional or missing key fails as well as a wrong
        // value. The prescription flag goes out as the text "false", not as a JSON boolean.
        QCOMPARE(body, (QJsonObject{{"skuName", "Pyrexol 650 15 Tablets"},
                                    {"product_name", "Pyrexol 650"},
                                    {"marketed_by", "Medivance Pharma"},
                                    {"packagingType", "Strip"},
                                    {"pack", "15 Tablets"},
                                    {"hsn", "30049099"},
                                    {"salt_composition", "Paracetamol (650mg)"},
                                    {"category", "Medicine"},
                                    {"strength", "650 mg"},
                                    {"form", "Tablet"},
                                    {"prescription_req", "false"},
                                    {"imageLink", "https://medicine-lookup.example/medicine/pyrexol-650"}}));
        // Success is reported in the main window because the dialog is closed by then; failures
        // are looked for in the dialog itself.
        QCOMPARE(flashText(m_fixture->window()), QStringLiteral("Sku created successfully"));
        // A creation clears the form.
        QCOMPARE(Model::productNameController, QString());
        QCOMPARE(Model::packDropDownValue(), QString());
        QCOMPARE(Model::saltComposition, QString());
        QVERIFY(!Model::isSubmitLoading);
    }

    // A JSON object with status 200 counts as a creation even without an id or gst. The result map
    // is still delivered, its name is built from the form, and the two values read as empty text.
    void replyWithoutIdOrGstGivesEmptyTexts()
    {
        m_server->setReply(kUploadPath, {200, R"({"message":"requested"})"});
        fillForm();
        auto [task, dialog] = open();
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        const std::optional<QVariantMap> result = waitForTask(std::move(task));
        QVERIFY(result);
        QCOMPARE(result->value("skuID").toString(), QString());
        QCOMPARE(result->value("gst").toString(), QString());
        QCOMPARE(result->value("skuName").toString(), QStringLiteral("Pyrexol 650 15 Tablets"));
    }

    // The last row has a success status but a body that is not JSON, and it must be treated as a
    // failure just like the error statuses.
    void failureKeepsTheDialogOpen_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refused") << 400 << QByteArray(R"({"error":"bad hsn"})");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"down"})");
        QTest::newRow("nonsense") << 200 << QByteArray("<html>");
    }
    void failureKeepsTheDialogOpen()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->setReply(kUploadPath, {status, body});
        fillForm();
        auto [task, dialog] = open();
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(flashText(dialog), QStringLiteral("Some error occured"));
        QVERIFY(dialog->isVisible());
        // The button has to leave its loading state, or the user could not try again.
        QVERIFY(!dialog->submitButton()->isLoading());
        // The text keeps its outer blanks: trimming applies to what is sent, not to what the user
        // typed.
        QCOMPARE(dialog->productNameField()->text(), QStringLiteral("  Pyrexol 650 "));
        QCOMPARE(Model::packDropDownValue(), QStringLiteral("Tablets"));
        dialog->reject();
        QVERIFY(!waitForTask(std::move(task)));
    }

    // With silent endpoints all three operations stay in progress, so a second press meets a
    // button that is still busy.
    void doublePressesSendOneRequest()
    {
        m_server->setSilent(kSearchPath);
        m_server->setSilent(kScrapPath);
        m_server->setSilent(kUploadPath);
        fillForm();
        Model::scrapController = QStringLiteral("pyrexol");
        // Scrap sends nothing without a selected result, so one is prepared here to make its
        // request possible.
        Model::scrappingResults = {QJsonObject{{"medicine_name", "A"}, {"medicine_url", "u"}, {"isClicked", true}}};
        Model::currentSelectedIndex = 0;
        auto [task, dialog] = open();
        for (QWidget *button : std::initializer_list<QWidget *>{dialog->searchButton(), dialog->scrapButton(),
                                                                 dialog->submitButton()}) {
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // Enter in the search field runs the search too, and is dropped while it runs.
        QTest::keyClick(dialog->scrapField(), Qt::Key_Return);
        // Three requests in total means one for each button. The wait that follows gives a surplus
        // request time to show up before the counts by path.
        QTRY_COMPARE(m_server->requests().size(), 3);
        QTest::qWait(50);
        QCOMPARE(m_server->countFor(kSearchPath), 1);
        QCOMPARE(m_server->countFor(kScrapPath), 1);
        QCOMPARE(m_server->countFor(kUploadPath), 1);
        QVERIFY(dialog->searchButton()->isLoading());
        QVERIFY(dialog->submitButton()->isLoading());
        // While the creation runs the dialog does not close.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(dialog->isVisible());
        // The close icon would clear the form, so it is disabled as long as the creation runs.
        QVERIFY(!dialog->closeButton()->isEnabled());
        // The server goes away: every request fails, and the dialog stays with its values.
        m_server.reset();
        // All three flags have to drop when the connections fail. The dialog can then be rejected,
        // which it refused while submitting.
        QTRY_VERIFY(!Model::isSearchLoading && !Model::isScrapLoading && !Model::isSubmitLoading);
        QVERIFY(dialog->isVisible());
        QCOMPARE(Model::productNameController, QStringLiteral("  Pyrexol 650 "));
        dialog->reject();
        QVERIFY(!waitForTask(std::move(task)));
    }

    // Walks the lookup from search through selection to scrap, then searches again to show that
    // the selection does not outlive its result list.
    void searchSelectAndScrapFillTheForm()
    {
        m_server->setReply(kSearchPath, {200, R"([{"medicine_name":"Budecort 0.5 Respules","medicine_url":"u1"},
                                                   {"medicine_name":"Budecort 1 Respules","medicine_url":"u2"}])"});
        // The raw string needs its own delimiter J because the salt text contains a closing
        // parenthesis followed by a quote, which would end a plain raw string early.
        m_server->setReply(kScrapPath, {200, R"J({"medicine_name":"Budecort 1 Respules","packagingType":"Respule",
            "marketed_by":"Sunrise Remedies","hsn":" 30043200 ","pack":" 10 ","salt_composition":"Budesonide (1mg/2ml)",
            "category":"Medicine","strength":"1 mg","form":"Respules","prescription_req":true})J"});
        auto [task, dialog] = open(QStringLiteral("budecort"));
        QVERIFY(dialog->noResultsLabel()->isVisible());
        // Scrap without a selection looks nothing up.
        QCoro::waitFor(dialog->scrap());
        QCOMPARE(m_server->countFor(kScrapPath), 0);

        QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
        QTRY_COMPARE(dialog->resultTiles().size(), 2);
        QVERIFY(logContains(QStringLiteral("loading the search details from web")));
        QCOMPARE(formValue(m_server->requests().last().body), QStringLiteral("budecort"));
        QVERIFY(!dialog->noResultsLabel()->isVisible());
        QCOMPARE(Model::currentSelectedIndex, -1);
        QTest::mouseClick(dialog->resultTiles().at(1), Qt::LeftButton);
        // The tiles are fetched again on each try, so the check does not hold on to a tile from
        // before the selection changed.
        QTRY_VERIFY(dialog->resultTiles().at(1)->property("selected").toBool());
        QVERIFY(!dialog->resultTiles().at(0)->property("selected").toBool());
        QCOMPARE(Model::currentSelectedIndex, 1);

        QTest::mouseClick(dialog->scrapButton(), Qt::LeftButton);
        // Only the first field is polled; the others come from the same reply and are expected to
        // be filled by then. Blanks around the HSN and pack in the reply are gone from the fields.
        QTRY_COMPARE(dialog->productNameField()->text(), QStringLiteral("Budecort 1 Respules"));
        QCOMPARE(dialog->companyNameField()->text(), QStringLiteral("Sunrise Remedies"));
        QCOMPARE(dialog->hsnField()->text(), QStringLiteral("30043200"));
        QCOMPARE(dialog->packField()->text(), QStringLiteral("10"));
        // The packaging type the list lacked is added application-wide and chosen.
        QCOMPARE(DropDownListValues::instance()->packagingType(), (QStringList{"Strip", "Bottle", "Respule"}));
        QCOMPARE(dialog->packagingTypeDropdown()->items(), DropDownListValues::instance()->packagingType());
        QCOMPARE(dialog->packagingTypeDropdown()->value(), std::optional<QString>(QStringLiteral("Respule")));
        // The image link is the URL of the selected result, "u2", and not a value from the scrap
        // reply.
        QCOMPARE(Model::imageLink, QStringLiteral("u2"));
        // The reply holds the JSON boolean true, which the model keeps as text.
        QCOMPARE(Model::prescriptionReq, QStringLiteral("true"));
        QCOMPARE(Model::saltComposition, QStringLiteral("Budesonide (1mg/2ml)"));

        // A new search drops the selection, so Scrap then fills nothing.
        QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
        // The server counts a request before the dialog has handled its reply, so the end of
        // loading is awaited separately.
        QTRY_COMPARE(m_server->countFor(kSearchPath), 2);
        QTRY_VERIFY(!dialog->searchButton()->isLoading());
        QCOMPARE(Model::currentSelectedIndex, -1);
        QCoro::waitFor(dialog->scrap());
        // Still the one request from before, so the second scrap sent nothing.
        QCOMPARE(m_server->countFor(kScrapPath), 1);
        dialog->reject();
        waitForTask(std::move(task));
    }

    // Calls fillSkuDetails() directly, without a dialog. An empty packaging type is neither added
    // to the shared list nor chosen, and a key absent from the lookup leaves the typed value
    // alone.
    void emptyScrapedPackagingKeepsTheChoice()
    {
        Model::setPackagingType(QStringLiteral("Bottle"));
        Model::productNameController = QStringLiteral("Typed");
        fillSkuDetails(QJsonObject{{"packagingType", ""}, {"hsn", "3004"}});
        QCOMPARE(Model::packagingType(), QStringLiteral("Bottle"));
        QCOMPARE(DropDownListValues::instance()->packagingType(), (QStringList{"Strip", "Bottle"}));
        QCOMPARE(Model::hsnController, QStringLiteral("3004"));
        QCOMPARE(Model::productNameController, QStringLiteral("Typed")); // a key the lookup lacks
    }

    void failedSearchShowsNoResults()
    {
        m_server->setReply(kSearchPath, {500, R"({"error":"down"})"});
        // An old result is shown first, so that the failed search can be seen to remove it rather
        // than merely add none.
        Model::scrappingResults = {QJsonObject{{"medicine_name", "old"}, {"medicine_url", "u"}, {"isClicked", false}}};
        auto [task, dialog] = open(QStringLiteral("x"));
        QCOMPARE(dialog->resultTiles().size(), 1);
        QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
        QTRY_VERIFY(dialog->noResultsLabel()->isVisible());
        QVERIFY(dialog->resultTiles().isEmpty());
        QVERIFY(dialog->isVisible());
        dialog->reject();
        waitForTask(std::move(task));
    }

    void choosingAPackUnitMovesTheFocusOn()
    {
        // Clears the initial "Tablets", so the unit checked below can only come from the choice
        // made here.
        Model::clearModel();
        auto [task, dialog] = open();
        choose(dialog->packUnitDropdown(), QStringLiteral("ml"));
        QCOMPARE(Model::packDropDownValue(), QStringLiteral("ml"));
        QTRY_VERIFY(dialog->hsnField()->lineEdit()->hasFocus());
        dialog->reject();
        waitForTask(std::move(task));
    }

    // Against the stand-in: search, look up, submit; the service then holds the SKU.
    void createsASkuOnTheStandIn()
    {
        // Runs for the length of this test. The base URL is moved from the scripted server to this
        // process, and init() points it back at a scripted server for the next test.
        BackendProcess backend;
        QVERIFY2(backend.start(), backend.output().constData());
        ApiConstants::setBaseUrl(backend.baseUrl());
        BackendTestClient client(backend.baseUrl());
        const HttpResult signIn = client.signIn(kDemoPhone, kDemoPassword);
        // The dialog sends its requests through the application's shared headers, so the session
        // cookie and store go there before it opens.
        ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), signIn.object().value("cookie").toString());
        ApiConstants::prodDBHeaders().insert(QStringLiteral("storeID"), kDemoStore);
        const HttpResult lists = client.postForm("getBrivanaConfig/", {{"key", "dropdown_values"}});
        QVERIFY(!DropDownListValues::instance()->fillInOrder(lists.body));
        // Dropping the initial choices proves that the packaging type seen later comes from the
        // lookup.
        Model::clearModel();

        auto [task, dialog] = open(QStringLiteral("telmivas"));
        QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
        QTRY_COMPARE(dialog->resultTiles().size(), 1);
        QTest::mouseClick(dialog->resultTiles().first(), Qt::LeftButton);
        QTest::mouseClick(dialog->scrapButton(), Qt::LeftButton);
        QTRY_COMPARE(dialog->productNameField()->text(), QStringLiteral("Telmivas 40 Tablet"));
        QCOMPARE(dialog->packagingTypeDropdown()->value(), std::optional<QString>(QStringLiteral("Strip")));
        // The unit was cleared above and is chosen by hand, since submitting requires one.
        choose(dialog->packUnitDropdown(), QStringLiteral("Tablets"));
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        const std::optional<QVariantMap> created = waitForTask(std::move(task));
        QVERIFY(created);
        const QString skuID = created->value("skuID").toString();
        QVERIFY(skuID.startsWith(QStringLiteral("SKU-")));
        // Name, pack and unit are joined as before: "Telmivas 40 Tablet", "15" and "Tablets". The
        // 15 was not typed, so it comes from the lookup.
        QCOMPARE(created->value("skuName").toString(), QStringLiteral("Telmivas 40 Tablet 15 Tablets"));
        QCOMPARE(created->value("gst").toString(), QStringLiteral("5"));
        QCOMPARE(created->value("hsn").toString(), QStringLiteral("30049099"));

        // The service holds it: asking for the same SKU again gives the same one.
        const Headers session{{"cookie", signIn.object().value("cookie").toString().toUtf8()},
                              {"storeID", kDemoStore.toUtf8()}};
        const HttpResult again = client.postJson(
            "uploadOrRequestNewSku/",
            {{"skuName", "Telmivas 40 Tablet 15 Tablets"}, {"product_name", "Telmivas 40 Tablet"},
             {"marketed_by", "Narmada Cardiac Care"}, {"packagingType", "Strip"}, {"pack", "15 Tablets"},
             {"hsn", "30049099"}},
            session);
        // An equal id shows that the service recognised the SKU instead of creating a second one.
        QCOMPARE(again.object().value("skuID").toString(), skuID);
    }

private:
    // Reads the value of a body with a single form field: everything after the first equals sign,
    // percent-decoded, so "key=a%20b" gives "a b". A plus sign is left as it is. Without an equals
    // sign indexOf() gives -1 and the whole body is decoded.
    static QString formValue(const QByteArray &body)
    {
        return QUrl::fromPercentEncoding(body.mid(body.indexOf('=') + 1));
    }
};

// Creates the QApplication that widgets need and runs the private slots as tests. The moc include
// below is needed because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestCreateSkuDialog)
#include "test_create_sku_dialog.moc"
