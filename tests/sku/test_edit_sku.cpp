/*
 * Drives the EditSKU form through real key presses and mouse clicks in a shown window and checks
 * what it displays, what it sends and what it keeps. init() builds the fixture, points the network
 * code at a scripted server, fills the choice lists and grants two roles; open() then puts a form
 * on the navigator. A test that needs other roles, another server or empty lists changes that
 * before it opens its form, because the form takes them up as it opens. The last test swaps the
 * scripted server for a running backend process and follows one SKU through creation and two
 * edits.
 */
#include "backend/backend_test_client.h"
#include "core/models/drop_down_list_values.h"
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/session/session_providers.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "sku/services/sku_services.h"
#include "sku/views/edit_sku.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/fake_platform_services.h"
#include "support/png_base64.h"
#include "support/rest_targets.h"
#include "support/role_controls.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/dropdowns/common_multi_select_checkbox_dropdown.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/images/sku_picture_box.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QtTest>

using Text = EditSKUState::Text;

namespace {

const QString kUploadPath = QStringLiteral("/uploadOrRequestNewSku/");

QByteArray choiceDocument()
{
    // Tests pick "Tablets", "Strip", "Bottle" and "5%" by name through chooseEntry(), so those
    // entries have to stay in here.
    return R"({"categories":{"Medicine":["Allopathy"],"OTC":[]},"variant":[],"formList":["Tablet"],
        "packs":["Tablets","ml"],"temperatures":["Room"],"drugType":["OTC"],"trades":["Active"],
        "sellingStatus":["Yes"],"skuNameParameters":[],"packagingType":["Strip","Bottle"],
        "gst":["Nil","5%","18%"],"strength":["mg"],"sellLooseRestrictions":{}})";
}

QJsonObject storedSku()
{
    // The record has no category and no form on purpose: emptyListsGiveEmptyChoices() relies on
    // the missing form and adds a category itself.
    return QJsonObject{{"skuID", "SKU-000012"}, {"medicine_name", "Pyrexol 650 15 Tablets"},
                       {"product_name", "Pyrexol 650"}, {"pack", "15 Tablets"}, {"marketed_by", "Sunrise"},
                       {"hsn", "30049099"}, {"packagingType", "Strip"}, {"rackNo", "R1"}, {"boxNo", "B2"}};
}

// Picks an entry the way a user would. Setting the index from code does not make a QComboBox emit
// activated(), which it keeps for the user's own choice, so the signal is sent by hand after the
// index is in place.
void chooseEntry(SingleSelectDropdownBase *dropdown, const QString &entry)
{
    QComboBox *combo = dropdown->comboBox();
    const int index = combo->findText(entry);
    // A failed check here leaves only this helper. The calling test is marked as failed but runs
    // on.
    QVERIFY2(index >= 0, qPrintable(entry));
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

} // namespace

// The SKU form on screen: its modes, controls, keys and saves.
class TestEditSku : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    FakePlatform m_platform;

    // Opens the form as the navigator's newest page. Callers get a plain pointer and do not delete
    // it; a page may be destroyed by navigation, as aPickedRecordTakesThePage() shows.
    EditSKU *open(const QJsonObject &data, bool isEditMode, const QStringList &images = {})
    {
        auto *form = new EditSKU(data, isEditMode, images);
        m_fixture->navigator()->push(form);
        return form;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        ScreenTrackingService::resetForTesting();
        m_server = std::make_unique<ScriptedServer>();
        // Set before any form exists, so that no request of a test goes to another address. Tests
        // that need a different server set it again.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // The dropdowns take their entries from these lists, so the fill has to come before
        // open().
        QVERIFY(!DropDownListValues::instance()->fillInOrder(choiceDocument()));
        // With both roles an edit shows the full form. Tests for the store-specific mode cut this
        // down to "sku" before opening.
        allowOnlyRoles({QStringLiteral("sku"), QStringLiteral("sku_edit")});
        m_fixture->window()->activateWindow();
        // A widget gets keyboard focus only in an active window, so the tests on focus and Tab
        // would fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
    }
    void cleanup()
    {
        m_server.reset();
        m_fixture.reset();
    }

    void modesShowTheirBlocks_data()
    {
        QTest::addColumn<bool>("isEditMode");
        QTest::addColumn<bool>("canEditSku");
        QTest::addColumn<bool>("searchRow");
        QTest::addColumn<bool>("fullForm");
        // A new SKU shows the web search and the full form, an edit with "sku_edit" loses the
        // search, and an edit without that role is left with the store's own values under a
        // heading.
        QTest::newRow("create") << false << true << true << true;
        QTest::newRow("full edit") << true << true << false << true;
        QTest::newRow("store-specific edit") << true << false << false << false;
    }
    void modesShowTheirBlocks()
    {
        QFETCH(bool, isEditMode);
        QFETCH(bool, canEditSku);
        QFETCH(bool, searchRow);
        QFETCH(bool, fullForm);
        if (!canEditSku)
            allowOnlyRoles({QStringLiteral("sku")});
        EditSKU *form = open(isEditMode ? storedSku() : QJsonObject(), isEditMode);
        QCOMPARE(form->webSearchRow() != nullptr, searchRow);
        QCOMPARE(form->productBlock() != nullptr, fullForm);
        QCOMPARE(form->classificationBlock() != nullptr, fullForm);
        // The heading stands in for the hidden product block, so exactly one of the two exists in
        // any mode.
        QCOMPARE(form->heading() != nullptr, !fullForm);
        if (!fullForm)
            QCOMPARE(form->heading()->text(), QStringLiteral("Pyrexol 650 15 Tablets"));
        QVERIFY(form->field(Text::RackNo)->isVisible());
        QVERIFY(form->field(Text::BoxNo)->isVisible());
        QVERIFY(form->sellLooseBox()->isVisible());
        QVERIFY(form->submitButton()->isVisible());
        // "R1" comes from storedSku(); a new SKU starts with an empty field.
        QCOMPARE(form->field(Text::RackNo)->text(), isEditMode ? QStringLiteral("R1") : QString());
        // Nothing is ever read-only: the modes only hide blocks.
        for (Text text : {Text::RackNo, Text::BoxNo, Text::ProductName, Text::Hsn})
            if (QLineEdit *edit = form->field(text))
                QVERIFY(!edit->isReadOnly());
        // Opening the form must also register it as the current screen, because the grid key looks
        // at that.
        QCOMPARE(ScreenTrackingService::currentScreen(), std::optional<QString>(QStringLiteral("EditSku")));
    }

    // Lists the start-up fill left empty give empty choices.
    void emptyListsGiveEmptyChoices()
    {
        // A fresh run whose lists were never filled.
        m_fixture.reset();
        // The old fixture is released in a step of its own. A plain assignment would build the new
        // one while the old one still existed.
        m_fixture = std::make_unique<AppFixture>();
        allowOnlyRoles({QStringLiteral("sku"), QStringLiteral("sku_edit")});
        QJsonObject data = storedSku();
        // A category that no list holds, to see where the form puts it.
        data.insert(QStringLiteral("category"), QStringLiteral("Surgical"));
        EditSKU *form = open(data, true);
        QVERIFY(form->isVisible());
        // What the record holds is offered and chosen.
        auto *packaging = static_cast<CommonSingleSelectDropdown<QString> *>(
            form->dropdown(QStringLiteral("packagingTypeDropdown")));
        // The list itself is empty, so "Strip" can only come from the record.
        QCOMPARE(packaging->items(), QStringList{"Strip"});
        QCOMPARE(packaging->value(), std::optional<QString>(QStringLiteral("Strip")));
        // The record names no form, so nothing is added and nothing is chosen.
        auto *form_ = static_cast<CommonSingleSelectDropdown<QString> *>(form->dropdown(QStringLiteral("formDropdown")));
        QVERIFY(form_->items().isEmpty());
        QVERIFY(!form_->value());
        auto *category = static_cast<CommonSingleSelectDropdown<QString> *>(
            form->dropdown(QStringLiteral("categoryDropdown")));
        // The unknown category is not offered as a category, but it appears below as its own
        // subcategory, just as addNewItem() answers for a new one.
        QVERIFY(category->items().isEmpty());
        auto *sub = static_cast<CommonSingleSelectDropdown<QString> *>(
            form->dropdown(QStringLiteral("subCategoryDropdown")));
        QCOMPARE(sub->items(), QStringList{"Surgical"});
        QCOMPARE(form->typeBox()->itemCount(), 0);
    }

    // After its first frame the form sets the side panel as the store prefers it.
    void theSidePanelFollowsTheStoresPreference()
    {
        // Set before the form opens, because the form reads it once its first frame is done. That
        // is also why the result is waited for.
        StoreSettings::defaultSidebarUserPreference = true;
        open({}, false);
        QTRY_VERIFY(SharedStates::get<CollapseProvider>()->isCollapsed);
        // The opposite value shows that the form sets the panel in both directions and does not
        // merely leave it as it was.
        StoreSettings::defaultSidebarUserPreference = false;
        open({}, false);
        QTRY_VERIFY(!SharedStates::get<CollapseProvider>()->isCollapsed);
    }

    void storeSpecificSubmitSendsAtOnce()
    {
        allowOnlyRoles({QStringLiteral("sku")});
        m_server->setReply(kUploadPath, {200, R"({"skuID":"SKU-000012"})"});
        QJsonObject data = storedSku();
        // In the full form a missing HSN stops the submit with a message. Leaving it out here
        // shows that the store-specific mode sends without that check.
        data.remove(QStringLiteral("hsn"));
        EditSKU *form = open(data, true);
        // The field already holds "R1" and the typed key goes to its end, which gives "R19".
        QTest::keyClicks(form->field(Text::RackNo), QStringLiteral("9"));
        QTest::mouseClick(form->sellLooseBox(), Qt::LeftButton);
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(m_server->countFor(kUploadPath), 1);
        const QJsonObject sent = QJsonDocument::fromJson(m_server->requests().last().body).object();
        QCOMPARE(sent.value(QStringLiteral("rackNo")).toString(), QStringLiteral("R19"));
        // Compared as a JSON value, so the text "true" would not pass.
        QCOMPARE(sent.value(QStringLiteral("sellLoose")), QJsonValue(true));
        QTRY_VERIFY(FlashBar::current(m_fixture->window()));
        QCOMPARE(FlashBar::current(m_fixture->window())->text(), QStringLiteral("SKU Updated Successfully"));
        // The heading keeps the name of the record it opened with.
        QCOMPARE(form->heading()->text(), QStringLiteral("Pyrexol 650 15 Tablets"));
    }

    void submitShowsEveryCheck()
    {
        EditSKU *form = open({}, false);
        QVERIFY(form->errorBox()->isHidden());
        QCOMPARE(form->fieldMessage(Text::ProductName), QString());
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(form->errorBox()->isVisible());
        // The box collects the messages about choices, one per line, while those about typed
        // fields stand under the fields, as checked next.
        QCOMPARE(form->errorList()->text(),
                 QStringLiteral("Packaging Type is a mandatory field. Please select.\n"
                                "Pack is a mandatory field. Please select.\n"
                                "Medicine name is a mandatory field. Please Select in dropdown."));
        QCOMPARE(form->fieldMessage(Text::ProductName), QStringLiteral("Please enter Product Name."));
        // Submit and typing word this message differently: "Hsn" here, "HSN" further down once
        // keys are pressed. Both texts are compared exactly.
        QCOMPARE(form->fieldMessage(Text::Hsn), QStringLiteral("Hsn must be 4, 6, or 8 digits"));
        QCOMPARE(form->fieldMessage(Text::CompanyName), QStringLiteral("Please enter company name"));
        // Black is the colour of an unmarked border, so any other colour counts as the mark.
        QVERIFY(form->dropdown(QStringLiteral("packagingTypeDropdown"))->currentBorderColor() != QColor(Qt::black));
        // A form that fails its checks must not reach the server at all.
        QCOMPARE(m_server->countFor(kUploadPath), 0);

        // Choosing a packaging type checks again at once and clears its mark.
        chooseEntry(form->dropdown(QStringLiteral("packagingTypeDropdown")), QStringLiteral("Bottle"));
        QCOMPARE(form->state()->packagingType(), QStringLiteral("Bottle"));
        QVERIFY(!form->errorList()->text().contains(QStringLiteral("Packaging Type")));
        // A message under a field follows the typing.
        QTest::keyClicks(form->field(Text::Hsn), QStringLiteral("300"));
        QCOMPARE(form->fieldMessage(Text::Hsn), QStringLiteral("HSN must be 4, 6, or 8 digits"));
        QTest::keyClicks(form->field(Text::Hsn), QStringLiteral("4"));
        QCOMPARE(form->fieldMessage(Text::Hsn), QString());
    }

    void typingLimits()
    {
        EditSKU *form = open({}, false);
        QTest::keyClicks(form->field(Text::RackNo), QStringLiteral("ABCDE"));
        // The fifth character is dropped and the first four stay.
        QCOMPARE(form->field(Text::RackNo)->text(), QStringLiteral("ABCD"));
        QTest::keyClicks(form->field(Text::BoxNo), QStringLiteral("12345"));
        QCOMPARE(form->field(Text::BoxNo)->text(), QStringLiteral("1234"));
        QTest::keyClicks(form->field(Text::Hsn), QStringLiteral("30a0b4"));
        // Letters are ignored one by one and typing goes on after them: 30, a, 0, b, 4 leaves
        // "3004".
        QCOMPARE(form->field(Text::Hsn)->text(), QStringLiteral("3004"));
        QCOMPARE(form->state()->text(Text::Hsn), QStringLiteral("3004"));
    }

    void typingComposesTheName()
    {
        EditSKU *form = open({}, false);
        QTest::keyClicks(form->field(Text::ProductName), QStringLiteral("Pyrexol"));
        QTest::keyClicks(form->field(Text::Pack), QStringLiteral("15"));
        chooseEntry(form->dropdown(QStringLiteral("packUnitDropdown")), QStringLiteral("Tablets"));
        // Product name, pack size and unit are joined with spaces: "Pyrexol", "15" and "Tablets".
        QCOMPARE(form->field(Text::SkuName)->text(), QStringLiteral("Pyrexol 15 Tablets"));
        SingleSelectDropdownBase *igst = form->dropdown(QStringLiteral("igstDropdown"));
        // The focus must sit on this box first, or the check that a choice moves it away would
        // prove nothing.
        igst->comboBox()->setFocus();
        QTRY_VERIFY(igst->comboBox()->hasFocus());
        chooseEntry(igst, QStringLiteral("5%"));
        // A choice moves the cursor on to the next control.
        QTRY_VERIFY(!igst->isAncestorOf(QApplication::focusWidget()));
        // The rate is split evenly between the two parts: 5% gives 2.5% for each.
        QCOMPARE(form->sgstText()->text(), QStringLiteral("2.5%"));
        QCOMPARE(form->cgstText()->text(), QStringLiteral("2.5%"));
    }

    void enterDoesNothingAndTabKeepsTheOrder()
    {
        EditSKU *form = open({}, false);
        QLineEdit *product = form->field(Text::ProductName);
        product->setFocus();
        QTRY_VERIFY(product->hasFocus());
        QTest::keyClick(product, Qt::Key_Return);
        // Qt reports the main Return key and the keypad's Enter key as different keys, so both are
        // tried.
        QTest::keyClick(product, Qt::Key_Enter);
        QVERIFY(product->hasFocus());
        QTest::keyClick(product, Qt::Key_Tab);
        QTRY_VERIFY(form->field(Text::Strength)->hasFocus());
        QTest::keyClick(form->field(Text::Strength), Qt::Key_Tab);
        // The focus lands on a part inside the dropdown and not on the dropdown itself, so its
        // ancestry is checked.
        QTRY_VERIFY(form->dropdown(QStringLiteral("strengthUnitDropdown"))->isAncestorOf(QApplication::focusWidget()));
    }

    // Tab runs through the form as it reads, from the web search to Submit.
    void tabFollowsTheForm()
    {
        EditSKU *form = open({}, false);
        QLineEdit *start = form->field(Text::Scrap);
        start->setFocus();
        QTRY_VERIFY(start->hasFocus());
        QStringList visited;
        // Ends once the submit button has been recorded. The limit of 40 keeps a Tab loop that
        // never gets there from running forever.
        for (int i = 0; i < 40 && !visited.contains(QStringLiteral("submitButton")); ++i) {
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            // The name is taken before Tab is pressed, so the starting field is part of the list
            // too.
            visited << focused->objectName();
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        // Not a full list of the stops: other controls, such as the dropdowns, may come between
        // these names. Only their order among each other is fixed.
        const QStringList order{"webSearchField",   "searchButton",     "pickImageBox",        "imageLinkField",
                                "saltField",        "tabletsInAStripField", "prescriptionRequired", "skuNameField",
                                "productNameField", "strengthField",    "variantField",        "packField",
                                "companyNameField", "brandField",       "manufacturedByField", "hsnField",
                                "descriptionField", "notesField",       "sellLooseBox",        "submitButton"};
        qsizetype at = -1;
        for (const QString &name : order) {
            // The search starts behind the previous hit. A name that is missing, or that occurs
            // only earlier, gives -1 and fails the check below.
            const qsizetype found = visited.indexOf(name, at + 1);
            QVERIFY2(found > at, qPrintable(name + QStringLiteral(" in ") + visited.join(QLatin1Char(' '))));
            at = found;
        }
    }

    void theGridKeyFocusesTheProductName()
    {
        EditSKU *form = open(storedSku(), true);
        QLineEdit *product = form->field(Text::ProductName);
        // Focus goes somewhere else first, so the move to the product name can be seen.
        form->submitButton()->setFocus();
        QVERIFY(ScreenTrackingService::hasGridFunctionality());
        GlobalGridFocusService::focusOnGrid(m_fixture->navigator()->currentPage());
        QTRY_VERIFY(product->hasFocus());
        QCOMPARE(EditSKUState::currentInstance(), form->state());
    }

    void theGridKeyWithNoFormIsLogged()
    {
        {
            // Leaves its scope at the closing brace, and with that the current instance has to
            // become null.
            EditSKU form(storedSku(), true, {});
        }
        QCOMPARE(EditSKUState::currentInstance(), nullptr);
        // Names the form's screen although no form is open, so the grid key takes the form's path
        // and finds no instance there.
        ScreenTrackingService::setCurrentScreen(QStringLiteral("EditSku"));
        GlobalGridFocusService::focusOnGrid(m_fixture->navigator()->currentPage());
        // Gives work that was queued for the event loop a chance to run inside this test.
        QCoreApplication::processEvents();
    }

    void aPickedRecordTakesThePage()
    {
        m_fixture->pushPage(QStringLiteral("below"));
        EditSKU *form = open({}, false);
        // Becomes null when the form is destroyed, which is how the end of the test notices it.
        const QPointer<EditSKU> guard(form);
        const int depth = m_fixture->navigator()->depth();
        form->onRecordChosen(storedSku());
        // Equal depth with another page on top means the form was replaced: a push would make the
        // stack one deeper, a pop one shallower.
        QCOMPARE(m_fixture->navigator()->depth(), depth);
        QVERIFY(m_fixture->navigator()->currentPage() != form);
        // Waited for, since the old page may be destroyed only after control returns to the event
        // loop.
        QTRY_VERIFY(!guard);
    }

    void webResultsPanel()
    {
        m_server->setReply(QStringLiteral("/medicineSearch/searchMedicineFromWeb/"),
                           {200, R"([{"medicine_name":"Budecort","medicine_url":"u1"},
                                    {"medicine_name":"Budecort Forte","medicine_url":"u2"}])"});
        EditSKU *form = open({}, false);
        QVERIFY(form->noResultsLabel()->isVisible());
        QVERIFY(form->scrapButton()->isHidden());
        QTest::keyClicks(form->field(Text::Scrap), QStringLiteral("budecort"));
        QTest::mouseClick(form->searchButton(), Qt::LeftButton);
        QTRY_COMPARE(form->resultTiles().size(), 2);
        QVERIFY(form->noResultsLabel()->isHidden());
        QVERIFY(form->scrapButton()->isVisible());
        // The typed words must be in the body of the request and not just start a search.
        QVERIFY(m_server->requests().last().body.contains("budecort"));
        QTest::mouseClick(form->resultTiles().at(1), Qt::LeftButton);
        QVERIFY(form->resultTiles().at(1)->property("chosen").toBool());
        // Choosing a tile is exclusive: only the second one carries the mark.
        QVERIFY(!form->resultTiles().at(0)->property("chosen").toBool());
        // A new search chooses nothing.
        QTest::mouseClick(form->searchButton(), Qt::LeftButton);
        // The same reply comes back, so the number of tiles stays 2 and cannot tell when the
        // search is over. The button's loading state can.
        QTRY_VERIFY(!form->searchButton()->isLoading());
        // -1 means that no result is chosen.
        QCOMPARE(form->state()->selectedWebResultIndex(), -1);
        QVERIFY(!form->resultTiles().at(1)->property("chosen").toBool());
    }

    void imageArea()
    {
        const QString red = pngBase64(QSize(8, 8), Qt::red);
        const QString blue = pngBase64(QSize(8, 8), Qt::blue);
        EditSKU *editing = open(storedSku(), true, {red, blue});
        // Page 0 is the carousel for a record with pictures, page 1 the place to pick one for a
        // new SKU.
        QCOMPARE(editing->imageArea()->currentIndex(), 0);
        QVERIFY(!editing->carouselPicture()->showsPlaceholder());
        // The argument works as a step and not as a position: with two pictures 0 + 1 gives 1, and
        // the same call later goes past the end and wraps to 0.
        editing->showImage(1);
        QCOMPARE(editing->carouselIndex(), 1);
        QCOMPARE(editing->carouselSlide()->duration(), EditSKU::kSlideMs);
        QCOMPARE(editing->carouselSlide()->easingCurve().type(), QEasingCurve::Linear);
        // The slide has come to rest once the picture is back at the origin. The next step waits
        // for that.
        QTRY_COMPARE(editing->carouselPicture()->pos(), QPoint(0, 0));
        editing->showImage(1);
        QCOMPARE(editing->carouselIndex(), 0);

        EditSKU *creating = open({}, false);
        QCOMPARE(creating->imageArea()->currentIndex(), 1);
        QVERIFY(creating->pickedPicture()->isHidden());
        const QString path = m_fixture->scratch() + QStringLiteral("/picked.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromBase64(red.toLatin1()));
        file.close();
        // The fake dialog answers with this path, so it must be set before the button is pressed.
        m_platform.fileDialogs->openAnswer = path;
        creating->pressAddImage();
        QTRY_COMPARE(creating->state()->pickedImages().size(), 1);
        QVERIFY(creating->pickedPicture()->isVisible());
        QCOMPARE(creating->imageArea()->currentIndex(), 1);

        // A file that is not a picture is refused with a message.
        const QString text = m_fixture->scratch() + QStringLiteral("/notes.png");
        // The name ends in .png but the content is plain text, so a check of the name alone would
        // let it through.
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("plain text");
        notes.close();
        m_platform.fileDialogs->openAnswer = text;
        creating->pressAddImage();
        QTRY_VERIFY(FlashBar::current(m_fixture->window()));
        QCOMPARE(FlashBar::current(m_fixture->window())->text(),
                 QStringLiteral("The chosen file is not a picture that can be read."));
        // The refused file is not added, and the picture picked before it is kept.
        QCOMPARE(creating->state()->pickedImages().size(), 1);
    }

    void aDownServiceKeepsWhatWasTyped()
    {
        // Replaces the address from init() before the form opens, so the submit meets a connection
        // that fails.
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        EditSKU *form = open({}, false);
        QTest::keyClicks(form->field(Text::ProductName), QStringLiteral("Pyrexol"));
        QTest::keyClicks(form->field(Text::Pack), QStringLiteral("15"));
        chooseEntry(form->dropdown(QStringLiteral("packUnitDropdown")), QStringLiteral("Tablets"));
        // Together with the fields below, this fills what submitShowsEveryCheck() reports as
        // missing. Otherwise the form's own checks would stop the submit before it tried the
        // network.
        chooseEntry(form->dropdown(QStringLiteral("packagingTypeDropdown")), QStringLiteral("Strip"));
        QTest::keyClicks(form->field(Text::CompanyName), QStringLiteral("Sunrise"));
        QTest::keyClicks(form->field(Text::Hsn), QStringLiteral("3004"));
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(FlashBar::current(m_fixture->window()));
        // The button must leave its loading state after a failure too, or the user could not try
        // again.
        QTRY_VERIFY(!form->submitButton()->isLoading());
        QCOMPARE(FlashBar::current(m_fixture->window())->text(), QStringLiteral("Upload failed due to error"));
        QCOMPARE(form->field(Text::ProductName)->text(), QStringLiteral("Pyrexol"));
        QCOMPARE(form->field(Text::Hsn)->text(), QStringLiteral("3004"));
    }

    // Against the stand-in: a SKU made from the web look-up with a picture,
    // then edited with and without "sku_edit".
    void createAndEditOnTheStandIn()
    {
        BackendProcess backend;
        QVERIFY2(backend.start(), backend.output().constData());
        QVERIFY(useStandInSession(backend));
        BackendTestClient client(backend.baseUrl());
        // Replaces the short lists from init() with the ones the backend serves, so that the
        // form's choices fit the records stored there.
        QVERIFY(!DropDownListValues::instance()->fillInOrder(
            client.postForm("getBrivanaConfig/", {{"key", "dropdown_values"}}).body));

        EditSKU *form = open({}, false);
        QTest::keyClicks(form->field(Text::Scrap), QStringLiteral("telmivas"));
        QTest::mouseClick(form->searchButton(), Qt::LeftButton);
        QTRY_COMPARE(form->resultTiles().size(), 1);
        QTest::mouseClick(form->resultTiles().first(), Qt::LeftButton);
        QTest::mouseClick(form->scrapButton(), Qt::LeftButton);
        QTRY_COMPARE(form->field(Text::SkuName)->text(), QStringLiteral("Telmivas 40 Tablet"));
        QTest::keyClicks(form->field(Text::ProductName), QStringLiteral("Telmivas 40"));
        QVERIFY(form->state()->addPickedImage(QByteArray::fromBase64(pngBase64().toLatin1())));
        // The look-up may or may not have brought a pack, so the unit is chosen only when the pack
        // is still empty.
        if (form->state()->pack().isEmpty())
            chooseEntry(form->dropdown(QStringLiteral("packUnitDropdown")), QStringLiteral("Tablets"));
        QTest::keyClicks(form->field(Text::RackNo), QStringLiteral("R7"));
        // Read from the form before submitting, because a successful save empties the fields.
        const QString name = form->field(Text::SkuName)->text();
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        // The new SKU gets its ID from the backend, so an ID in the state marks the end of the
        // save. Ten seconds replace the usual five of QTRY_VERIFY.
        QTRY_VERIFY_WITH_TIMEOUT(!form->state()->skuID().isEmpty(), 10000);
        const QString skuID = form->state()->skuID();
        QVERIFY2(skuID.startsWith(QStringLiteral("SKU-")), qPrintable(skuID));
        QCOMPARE(form->field(Text::ProductName)->text(), QString());
        // The emptied form waits for the next SKU: no message stands under its fields.
        for (const Text text : {Text::ProductName, Text::Pack, Text::CompanyName, Text::Hsn})
            QCOMPARE(form->fieldMessage(text), QString());

        const auto found = waitForTask(searchProductBySKUService(QStringLiteral("Telmivas 40"), form));
        QVERIFY(found);
        QJsonObject created;
        // The search goes by name and can return several records, so the new one is picked out by
        // its ID. Without a hit, created stays empty and the comparison of names fails.
        for (const QJsonValue &hit : *found)
            if (hit.toObject().value(QStringLiteral("skuID")).toString() == skuID)
                created = hit.toObject();
        QCOMPARE(created.value(QStringLiteral("medicine_name")).toString(), name);
        const auto store = waitForTask(getStoreSpecificDetailsService(skuID, form));
        QVERIFY(store);
        // The rack number is read back through the store's details, the same way the box number is
        // checked after the cashier's edit.
        QCOMPARE(store->value(QStringLiteral("rackNo")).toString(), QStringLiteral("R7"));

        // The owner edits the whole record.
        created.insert(QStringLiteral("rackNo"), QStringLiteral("R7"));
        EditSKU *full = open(created, true);
        // Cleared first, since typed keys are added to what the field already holds.
        full->field(Text::ProductName)->clear();
        QTest::keyClicks(full->field(Text::ProductName), QStringLiteral("Telmivas Forte"));
        const QString ownerName = full->field(Text::SkuName)->text();
        QVERIFY(ownerName.startsWith(QStringLiteral("Telmivas Forte")));
        QTest::mouseClick(full->submitButton(), Qt::LeftButton);
        // The fields are emptied after a successful save, so an empty product name tells that the
        // edit went through.
        QTRY_VERIFY_WITH_TIMEOUT(full->field(Text::ProductName)->text().isEmpty(), 10000);
        const auto renamed = waitForTask(searchProductBySKUService(QStringLiteral("Telmivas Forte"), full));
        QVERIFY(renamed);
        bool seen = false;
        // The same ID under the new name shows that the existing record was renamed.
        for (const QJsonValue &hit : *renamed)
            seen = seen || hit.toObject().value(QStringLiteral("skuID")).toString() == skuID;
        QVERIFY(seen);

        // The cashier, without "sku_edit", changes only the store's values.
        const Headers cashier = client.sessionHeaders(kCashierPhone, kDemoStore);
        // Overwrites the shared request headers, so what follows is sent in the cashier's session.
        for (const auto &header : cashier)
            ApiConstants::prodDBHeaders().insert(QString::fromUtf8(header.first), QString::fromUtf8(header.second));
        // The session decides what the backend sees and the roles decide which form opens, so both
        // have to change.
        allowOnlyRoles({QStringLiteral("sku")});
        QJsonObject asRead = created;
        // A different name is planted in the record the form opens with. If the store-specific
        // save passed it on, the last comparison would show it.
        asRead.insert(QStringLiteral("medicine_name"), QStringLiteral("Changed By Cashier"));
        EditSKU *storeOnly = open(asRead, true);
        QVERIFY(storeOnly->state()->isOnlyStoreSpecificDetailsEditMode());
        storeOnly->field(Text::BoxNo)->clear();
        QTest::keyClicks(storeOnly->field(Text::BoxNo), QStringLiteral("B9"));
        QTest::mouseClick(storeOnly->submitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(storeOnly->field(Text::BoxNo)->text().isEmpty(), 10000);
        const auto after = waitForTask(getStoreSpecificDetailsService(skuID, storeOnly));
        QVERIFY(after);
        QCOMPARE(after->value(QStringLiteral("boxNo")).toString(), QStringLiteral("B9"));
        // Looked up under the owner's name: had the cashier's save changed it, the record would be
        // missing here or carry another name, and storedName would not match.
        const auto stillNamed = waitForTask(searchProductBySKUService(QStringLiteral("Telmivas Forte"), storeOnly));
        QVERIFY(stillNamed);
        QString storedName;
        for (const QJsonValue &hit : *stillNamed)
            if (hit.toObject().value(QStringLiteral("skuID")).toString() == skuID)
                storedName = hit.toObject().value(QStringLiteral("medicine_name")).toString();
        // The record's name was not the cashier's to change.
        QCOMPARE(storedName, ownerName);
    }
};

QTEST_MAIN(TestEditSku)
#include "test_edit_sku.moc"
