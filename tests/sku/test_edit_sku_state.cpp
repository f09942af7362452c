/*
 * Runs Qt Test cases that drive an EditSKUState form against a scripted local server and compare
 * what it loads, composes, checks and posts. Before a test, init builds new app, platform and
 * server fakes, points ApiConstants at that server and refills the shared DropDownListValues from
 * one fixed document. A test then opens a form on a JSON record or in create mode, calls its edit
 * and choose methods, and reads back its getters, its signals or the last request body. Searches,
 * scrapes, picks and saves are coroutines, so they run through waitForTask before anything is
 * compared.
 */
#include "core/models/drop_down_list_values.h"
#include "core/network/api_constants.h"
#include "sku/controllers/edit_sku_state.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/png_base64.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "sku/held_reply_server.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using Text = EditSKUState::Text;

namespace {

// Used both to script the save reply and to count saves, so the check that nothing was sent looks
// at the same path the successful saves use.
const QString kUploadPath = QStringLiteral("/uploadOrRequestNewSku/");

// The starting lists for the tests, with details the expectations lean on: strength holds "MG" in
// capitals but no "mg", OTC has no subcategories, and packs holds both "Tablets" and "tablets".
// Changing an entry here changes expected values far below.
QByteArray choiceDocument()
{
    return R"({"categories":{"Medicine":["Allopathy","Ayurveda"],"Homeopathic":["Dilution"],"OTC":[]},
        "variant":["Regular"],"formList":["Tablet","Syrup"],"packs":["Tablets","ml","tablets"],
        "temperatures":["Room"],"drugType":["OTC","Schedule H"],"trades":["Active","Banned"],
        "sellingStatus":["Yes","No"],"skuNameParameters":[],"packagingType":["Strip","Bottle"],
        "gst":["Nil","5%","12%","18%"],"strength":["MG","ml"],"sellLooseRestrictions":{}})";
}

// Builds a record from key and value pairs. A key given twice keeps its last value, because insert
// replaces what is there.
QJsonObject record(std::initializer_list<std::pair<QString, QJsonValue>> members)
{
    QJsonObject out;
    for (const auto &[key, value] : members)
        out.insert(key, value);
    return out;
}

// A form filled so that every check passes.
void fillValid(EditSKUState &form)
{
    // No SKU name is typed here: editing the product name composes it, and that is what satisfies
    // the medicine name check.
    form.editText(Text::ProductName, QStringLiteral("Pyrexol 650"));
    form.editText(Text::Pack, QStringLiteral("15"));
    form.choosePackUnit(QStringLiteral("Tablets"));
    form.editText(Text::CompanyName, QStringLiteral("Sunrise Remedies"));
    form.editText(Text::Hsn, QStringLiteral("30049099"));
    form.choosePackagingType(QStringLiteral("Strip"));
}

} // namespace

// The SKU form's state: loading, the lists it extends, the name, checks,
// pictures and saves.
class TestEditSkuState : public QObject {
    Q_OBJECT
private:
    // Created again by init for each test function and data row, so no page or log line is carried
    // over through this object.
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    // Gives tests a handle on the installed fakes, for instance to set the path the next file
    // dialog answers with.
    FakePlatform m_platform;

    // Opens a form in edit mode on the given record. With canEditSku false the form only lets the
    // store's own details change, which also switches off its field and choice checks.
    std::unique_ptr<EditSKUState> edit(const QJsonObject &data, bool canEditSku = true)
    {
        return std::make_unique<EditSKUState>(data, true, QStringList(), canEditSku);
    }
    // The body of the newest request as an object. Call it only after something was sent, since
    // last() needs a non-empty list; a body that is not a JSON object comes back as an empty
    // object.
    QJsonObject lastSent() const { return QJsonDocument::fromJson(m_server->requests().last().body).object(); }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so rows cannot lean on one
    // another.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        m_server = std::make_unique<ScriptedServer>();
        // Has to follow the server's creation, as the address comes from it. It also undoes the
        // change made by the test that points the base URL at a server of its own.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // Forms add entries to these shared lists, so they are filled again here; tests that
        // compare whole lists depend on this starting point. A result that converts to true counts
        // as failure.
        QVERIFY(!DropDownListValues::instance()->fillInOrder(choiceDocument()));
    }
    // Takes things down in the reverse of the order init made them: the server first, then the
    // fixture.
    void cleanup()
    {
        m_server.reset();
        m_fixture.reset();
    }

    // Each row gives a stored pack, strength and category, then the number and unit the form
    // should show for each, then the text a save should join from them.
    void packAndStrengthSplit_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QString>("strength");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("packNumber");
        QTest::addColumn<QString>("packUnit");
        QTest::addColumn<QString>("strengthNumber");
        QTest::addColumn<QString>("strengthUnit");
        QTest::addColumn<QString>("savedPack");
        QTest::addColumn<QString>("savedStrength");
        // The unit is matched to the lists without regard to case, so "mg" in the record becomes
        // the listed "MG" on the form and in the saved text.
        QTest::newRow("two words") << "15 Tablets" << "650 mg" << "Medicine" << "15" << "Tablets" << "650" << "MG"
                                   << "15 Tablets" << "650 MG";
        // Joining puts a space after the pack number even when the unit is empty, giving "10 ". An
        // empty strength still shows the default unit "mg", yet saves as an empty string instead
        // of a bare unit.
        QTest::newRow("number alone") << "10" << "" << "Medicine" << "10" << "" << "" << "mg" << "10 " << "";
        // Three words keep all after the number as the unit, so a re-save writes what was read.
        QTest::newRow("three words") << "10 x 10" << "650mg" << "Medicine" << "10" << "x 10" << "650" << "MG"
                                     << "10 x 10" << "650 MG";
        // "mg/ml" matches no listed strength unit, so it is kept exactly as read.
        QTest::newRow("unit with a slash") << "100 ml" << "10 mg/ml" << "Medicine" << "100" << "ml" << "10"
                                           << "mg/ml" << "100 ml" << "10 mg/ml";
        // A strength of four words is not split: "2 x 5 ml" stays whole in the number box, the
        // unit falls back to "mg", and the save joins them as "2 x 5 ml mg". A pack would have
        // been split after its first number.
        QTest::newRow("four strength words") << "100 ml" << "2 x 5 ml" << "Medicine" << "100" << "ml" << "2 x 5 ml"
                                             << "mg" << "100 ml" << "2 x 5 ml mg";
        // With no digit at the start, "forte" is taken whole as the number part and gets the
        // default unit.
        QTest::newRow("no leading digit") << "1 Tube" << "forte" << "Medicine" << "1" << "Tube" << "forte" << "mg"
                                          << "1 Tube" << "forte mg";
        // Outer spaces are dropped and the run of spaces between number and unit counts as one.
        QTest::newRow("spaces around") << "15 Tablets" << "  500   mg " << "Medicine" << "15" << "Tablets" << "500"
                                       << "MG" << "15 Tablets" << "500 MG";
        // Homeopathic has no default unit, so a bare "30" shows an empty unit and is saved as "30
        // " with its trailing space, where Medicine would have added "mg".
        QTest::newRow("homeopathic number alone") << "30 ml" << "30" << "Homeopathic" << "30" << "ml" << "30" << ""
                                                  << "30 ml" << "30 ";
        QTest::newRow("homeopathic with its unit") << "30 ml" << "30 ml" << "Homeopathic" << "30" << "ml" << "30"
                                                   << "ml" << "30 ml" << "30 ml";
    }
    void packAndStrengthSplit()
    {
        QFETCH(QString, pack);
        QFETCH(QString, strength);
        QFETCH(QString, category);
        const auto form = edit(record({{"skuID", "SKU-1"}, {"pack", pack}, {"strength", strength},
                                       {"category", category}}));
        QTEST(form->text(Text::Pack), "packNumber");
        QTEST(form->pack(), "packUnit");
        QTEST(form->text(Text::Strength), "strengthNumber");
        QTEST(form->strengthUnit(), "strengthUnit");
        // Reads the joined texts from record(), the values a save is built from, so a split that
        // looks right on the form but joins back differently is caught too.
        QTEST(form->record().pack, "savedPack");
        QTEST(form->record().strength, "savedStrength");
    }

    // Opening a record whose values are missing from the drop-down lists adds them at the end of
    // those lists, so the form can show what was stored.
    void loadingExtendsTheListsItMeets()
    {
        const auto form = edit(record({{"pack", "10 x 10"}, {"strength", "10 mg/ml"}, {"type", "Narcotic"},
                                       {"packagingType", "Respule"}, {"form", "Drops"}, {"trade_status", "Active"}}));
        DropDownListValues *lists = DropDownListValues::instance();
        // The pack "10 x 10" splits into 10 and "x 10", and it is the unit part that joins the
        // list.
        QVERIFY(lists->packs().contains(QStringLiteral("x 10")));
        QCOMPARE(lists->strength(), (QStringList{"MG", "ml", "mg/ml"}));
        QCOMPARE(lists->drugType(), (QStringList{"OTC", "Schedule H", "Narcotic"}));
        QCOMPARE(lists->packagingType(), (QStringList{"Strip", "Bottle", "Respule"}));
        QCOMPARE(lists->formList(), (QStringList{"Tablet", "Syrup", "Drops"}));
        // "Active" was already listed, so meeting it again adds no second entry.
        QCOMPARE(lists->trades(), (QStringList{"Active", "Banned"}));
        // The record's "type" is a single string, which the form holds as a list of one.
        QCOMPARE(form->drugTypes(), QStringList{"Narcotic"});
        // Values the record lacks add no empty entries.
        QCOMPARE(lists->sellingStatus(), (QStringList{"Yes", "No"}));
        QCOMPARE(lists->gst(), (QStringList{"Nil", "5%", "12%", "18%"}));
    }

    // Rows give a record, the IGST text the form should show, and the half expected for both CGST
    // and SGST.
    void gstHalves_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("igst");
        QTest::addColumn<QString>("half");
        QTest::newRow("gst only") << record({{"gst", "12%"}}) << "12%" << "6%";
        QTest::newRow("IGST over gst") << record({{"IGST", "18%"}, {"gst", "5%"}}) << "18%" << "9%";
        // IGST wins over gst only when it has text; an empty one gives way to gst, here 5% and so
        // 2.5% for each half.
        QTest::newRow("empty IGST falls back") << record({{"IGST", ""}, {"gst", "5%"}}) << "5%" << "2.5%";
        QTest::newRow("Nil") << record({{"IGST", "Nil"}}) << "Nil" << "Nil";
        QTest::newRow("none") << QJsonObject() << "" << "";
        // A JSON number is shown without a percent sign, as "40", but its half still gets one.
        QTest::newRow("a number") << record({{"gst", 40}}) << "40" << "20%";
        // Half of 12.5 is 6.25, which is rounded up to one decimal place. Whole halves carry no
        // decimals, as in 6% and 9%.
        QTest::newRow("a fraction to round") << record({{"gst", "12.5%"}}) << "12.5%" << "6.3%";
        // Text that is not a rate is still shown as the IGST, so the stored value stays visible,
        // while the halves stay empty.
        QTest::newRow("not a rate") << record({{"gst", "exempt"}}) << "exempt" << "";
    }
    void gstHalves()
    {
        QFETCH(QJsonObject, data);
        const auto form = edit(data);
        QTEST(form->igst(), "igst");
        QTEST(form->cgst(), "half");
        QTEST(form->sgst(), "half");
        QTEST(form->record().cgst, "half");
    }

    // Choosing a rate by hand follows the same halving as loading one, and a second choice
    // replaces the halves of the first. "Nil" is passed on to the halves as a word.
    void choosingARateFillsTheHalves()
    {
        EditSKUState form({}, false, {}, true);
        form.chooseIgst(QStringLiteral("5%"));
        QCOMPARE(form.cgst(), QStringLiteral("2.5%"));
        form.chooseIgst(QStringLiteral("Nil"));
        QCOMPARE(form.sgst(), QStringLiteral("Nil"));
    }

    // Rows give a stored category with the category and subcategory the form should end up with.
    // The stored subcategory is "Ayurveda" in each of them.
    void categoriesAsLoaded_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("subCategory");
        QTest::newRow("listed") << "Medicine" << "Medicine" << "Ayurveda";
        // "drug" and "drugs" are both turned into "Medicines", which is not the listed "Medicine";
        // the stored subcategory is kept even so.
        QTest::newRow("drug") << "drug" << "Medicines" << "Ayurveda";
        QTest::newRow("drugs") << "drugs" << "Medicines" << "Ayurveda";
        // For a category that is neither listed nor one of those two words, the category's own
        // name takes the place of the stored subcategory.
        QTest::newRow("unlisted") << "Surgical" << "Surgical" << "Surgical";
    }
    void categoriesAsLoaded()
    {
        QFETCH(QString, category);
        const auto form = edit(record({{"category", category}, {"subCategory", "Ayurveda"}}));
        QTEST(form->category(), "chosen");
        QTEST(form->subCategory(), "subCategory");
        // Unlike units, forms or drug types, an unknown category is not added to the shared list.
        QCOMPARE(DropDownListValues::instance()->categories(), (QStringList{"Medicine", "Homeopathic", "OTC"}));
    }

    void recordFieldsLoadIntoTheForm()
    {
        // The value types are mixed on purpose of coverage: the flags arrive as the string "true"
        // and the number 1 and both must load as set, and the number 15 must become the text "15".
        const auto form = edit(record({{"skuID", "SKU-000012"},
                                       {"medicine_name", "Pyrexol 650 15 Tablets"},
                                       {"product_name", "Pyrexol 650"},
                                       {"rackNo", "R1"},
                                       {"boxNo", "B2"},
                                       {"sellLoose", "true"},
                                       {"prescription_req", 1},
                                       {"storage_details", "Room"},
                                       {"selling_type", "No"},
                                       {"tabletsInAStrip", 15},
                                       {"hsn", "30049099"}}));
        QCOMPARE(form->skuID(), QStringLiteral("SKU-000012"));
        // The name box takes the stored medicine_name as it is; nothing is composed on loading.
        QCOMPARE(form->text(Text::SkuName), QStringLiteral("Pyrexol 650 15 Tablets"));
        QCOMPARE(form->text(Text::RackNo), QStringLiteral("R1"));
        QCOMPARE(form->text(Text::TabletsInAStrip), QStringLiteral("15"));
        QVERIFY(form->sellLoose());
        QVERIFY(form->prescriptionRequired());
        QCOMPARE(form->sellingType(), QStringLiteral("No"));
        // The stored storage is loaded, so saving the form keeps it.
        QCOMPARE(form->storage(), QStringLiteral("Room"));
        QVERIFY(DropDownListValues::instance()->temperatures().contains(QStringLiteral("Room")));
        QVERIFY(logContains(QStringLiteral("The data coming from view screen ")));
    }

    void createModeStartsFromDefaults()
    {
        // A record is passed along with the create flag, and it must be ignored: both the ID and
        // the product name stay empty.
        EditSKUState form(record({{"skuID", "SKU-1"}, {"product_name", "X"}}), false, {}, true);
        QCOMPARE(form.skuID(), QString());
        QCOMPARE(form.text(Text::ProductName), QString());
        QCOMPARE(form.sellingType(), QStringLiteral("Yes"));
        QCOMPARE(form.tradeStatus(), QStringLiteral("Active"));
        QCOMPARE(form.strengthUnit(), QStringLiteral("mg"));
        QVERIFY(!form.isOnlyStoreSpecificDetailsEditMode());
        QCOMPARE(EditSKUState::currentInstance(), &form);
    }

    // currentInstance remembers one form and not a stack of them. The first form is still alive at
    // the last check, so the null there comes from closing the second.
    void theCurrentInstanceIsTheLastOpened()
    {
        auto first = std::make_unique<EditSKUState>(QJsonObject(), false, QStringList(), true);
        {
            EditSKUState second({}, false, {}, true);
            QCOMPARE(EditSKUState::currentInstance(), &second);
        }
        // Closing the second leaves none: the first was replaced when the second opened.
        QCOMPARE(EditSKUState::currentInstance(), nullptr);
    }

    void nameComposition()
    {
        EditSKUState form({}, false, {}, true);
        form.editText(Text::ProductName, QStringLiteral("Pyrexol"));
        // The joining space and the pack value, a single space while pack number and unit are empty.
        QCOMPARE(form.text(Text::SkuName), QStringLiteral("Pyrexol  "));
        // By default the name is made of product name, variant, strength with its unit, then pack
        // with its unit, whatever order they are typed in. The "mg" was never chosen; it is the
        // create-mode default.
        form.editText(Text::Strength, QStringLiteral("650"));
        form.editText(Text::Pack, QStringLiteral("15"));
        form.choosePackUnit(QStringLiteral("Tablets"));
        form.editText(Text::Variant, QStringLiteral("Forte"));
        QCOMPARE(form.text(Text::SkuName), QStringLiteral("Pyrexol Forte 650 mg 15 Tablets"));
        // Brand has no place in the default order, so typing one leaves the name unchanged until
        // Brand is ticked as a name parameter.
        form.editText(Text::Brand, QStringLiteral("Sunrise"));
        QCOMPARE(form.text(Text::SkuName), QStringLiteral("Pyrexol Forte 650 mg 15 Tablets"));

        // Ticked parameters replace the default parts altogether, so strength and pack drop out.
        // Their order of choice sets the order in the name and is numbered from 1.
        form.chooseSkuNameParameters({QStringLiteral("Brand"), QStringLiteral("Product Name")});
        QCOMPARE(form.text(Text::SkuName), QStringLiteral("Sunrise Pyrexol"));
        QCOMPARE(form.skuNameParameterOrder(), (QMap<QString, int>{{"Brand", 1}, {"Product Name", 2}}));
        form.chooseForm(QStringLiteral("Tablet"));
        // The call takes the complete new choice, not an addition, so Brand and Product Name are
        // given again.
        form.chooseSkuNameParameters({QStringLiteral("Brand"), QStringLiteral("Product Name"), QStringLiteral("Form")});
        QCOMPARE(form.text(Text::SkuName), QStringLiteral("Sunrise Pyrexol Tablet"));

        // Unticking everything while a name shows empties it and marks the box.
        form.chooseSkuNameParameters({});
        QCOMPARE(form.text(Text::SkuName), QString());
        QVERIFY(form.skuNameError());
    }

    // A loaded name stays until a field is edited. Then it is composed anew from the loaded parts,
    // even when the text typed equals what was there.
    void editingInEditModeRewritesTheStoredName()
    {
        const auto form = edit(record({{"medicine_name", "Stored Name"}, {"product_name", "Pyrexol"},
                                       {"pack", "15 Tablets"}, {"strength", "650mg"}}));
        QCOMPARE(form->text(Text::SkuName), QStringLiteral("Stored Name"));
        // Same text as loaded: the edit itself triggers the new name. The strength comes out as
        // "650 MG", since "650mg" was split and matched to the listed unit.
        form->editText(Text::ProductName, QStringLiteral("Pyrexol"));
        QCOMPARE(form->text(Text::SkuName), QStringLiteral("Pyrexol 650 MG 15 Tablets"));
    }

    // Changing the category resets the two choices that hang on it: the strength unit goes empty
    // for Homeopathic and back to "mg" for Medicine, and the subcategory becomes the first one
    // listed.
    void categoryChangeAndTheStrengthUnit()
    {
        EditSKUState form({}, false, {}, true);
        form.chooseCategory(QStringLiteral("Homeopathic"));
        QCOMPARE(form.strengthUnit(), QString());
        QCOMPARE(form.subCategory(), QStringLiteral("Dilution"));
        form.chooseCategory(QStringLiteral("Medicine"));
        QCOMPARE(form.strengthUnit(), QStringLiteral("mg"));
        QCOMPARE(form.subCategory(), QStringLiteral("Allopathy"));
        // OTC has an empty subcategory list, so there is no first entry to take and the choice
        // must be cleared, not left at "Allopathy".
        form.chooseCategory(QStringLiteral("OTC"));
        QCOMPARE(form.subCategory(), QString());
    }

    // The messages come in a fixed order, packaging type, pack, then medicine name, and the whole
    // list is rebuilt by each check, so a solved error drops out without disturbing the others.
    void choiceChecksInTheirOrder()
    {
        EditSKUState form({}, false, {}, true);
        form.validateDropDownFields();
        QCOMPARE(form.dropdownErrors(),
                 (QStringList{"Packaging Type is a mandatory field. Please select.",
                              "Pack is a mandatory field. Please select.",
                              "Medicine name is a mandatory field. Please Select in dropdown."}));
        QVERIFY(form.packagingTypeError());
        QVERIFY(form.packError());
        QVERIFY(form.skuNameError());
        // Choosing a packaging type checks again at once.
        form.editText(Text::Pack, QStringLiteral("  "));
        form.choosePackagingType(QStringLiteral("Strip"));
        QCOMPARE(form.dropdownErrors(), (QStringList{"Pack is a mandatory field. Please select.",
                                                     "Medicine name is a mandatory field. Please Select in dropdown."}));
        QVERIFY(!form.packagingTypeError());
    }

    // Rows give a field, the text typed into it and the exact message expected, where an empty
    // message means the text is accepted. The field travels as an int and is cast back to Text in
    // the test.
    void fieldChecks_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("product name empty") << int(Text::ProductName) << "" << "Please enter Product Name.";
        // Only a truly empty product name is refused by this check; a single space passes it.
        QTest::newRow("product name spaces") << int(Text::ProductName) << " " << "";
        QTest::newRow("pack empty") << int(Text::Pack) << "" << "Please enter Pack value.";
        QTest::newRow("company empty") << int(Text::CompanyName) << "" << "Please enter company name";
        // The wording for an empty code starts with "Hsn" and for a wrong length with "HSN". The
        // comparison is exact, so the two must stay apart.
        QTest::newRow("hsn empty") << int(Text::Hsn) << "" << "Hsn must be 4, 6, or 8 digits";
        QTest::newRow("hsn 3") << int(Text::Hsn) << "300" << "HSN must be 4, 6, or 8 digits";
        QTest::newRow("hsn 4") << int(Text::Hsn) << "3004" << "";
        QTest::newRow("hsn 5") << int(Text::Hsn) << "30049" << "HSN must be 4, 6, or 8 digits";
        QTest::newRow("hsn 6") << int(Text::Hsn) << "300490" << "";
        QTest::newRow("hsn 7") << int(Text::Hsn) << "3004909" << "HSN must be 4, 6, or 8 digits";
        QTest::newRow("hsn 8") << int(Text::Hsn) << "30049099" << "";
        // Four characters long, so the length alone would pass; it is the letter that makes it
        // fail.
        QTest::newRow("hsn letters") << int(Text::Hsn) << "30a4" << "HSN must be 4, 6, or 8 digits";
    }
    void fieldChecks()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        EditSKUState form({}, false, {}, true);
        form.editText(Text(field), text);
        // fieldError is empty when there is no error; value_or turns that into an empty string so
        // it can match the rows that expect none.
        QCOMPARE(form.fieldError(Text(field)).value_or(QString()), message);
        // Without "sku_edit" an edit checks nothing of these.
        const auto storeOnly = edit({}, false);
        storeOnly->editText(Text(field), text);
        QVERIFY(!storeOnly->fieldError(Text(field)));
    }

    // Rows give the scraped details and what pack number, pack unit and tablets per strip should
    // follow, with 12 already typed as the strip count.
    void webDetailsFill_data()
    {
        QTest::addColumn<QJsonObject>("details");
        QTest::addColumn<QString>("packNumber");
        QTest::addColumn<QString>("packUnit");
        QTest::addColumn<QString>("tablets");
        // A unit of tablets makes the pack number the strip count as well, so 10 replaces the
        // typed 12.
        QTest::newRow("tablets") << record({{"pack", "10 tablets"}}) << "10" << "tablets" << "10";
        // Any other unit clears the strip count: 100 ml says nothing about tablets, and the typed
        // 12 must not remain.
        QTest::newRow("ml") << record({{"pack", "100 ml"}}) << "100" << "ml" << "";
        QTest::newRow("number alone keeps the strip") << record({{"pack", "20"}}) << "20" << "" << "12";
        QTest::newRow("no pack") << record({{"hsn", " 3004 "}}) << "" << "" << "12";
    }
    void webDetailsFill()
    {
        QFETCH(QJsonObject, details);
        m_server->setReply(QStringLiteral("/medicineSearch/searchMedicineFromWeb/"),
                           {200, R"([{"medicine_name":"Budecort","medicine_url":"u1"}])"});
        details.insert(QStringLiteral("medicine_name"), QStringLiteral("Budecort 0.5mg Respules"));
        details.insert(QStringLiteral("gst"), QStringLiteral("12%"));
        // Keeps the row's own HSN if it has one and otherwise uses a code with a trailing space.
        // Either way there is white space to trim, which the HSN comparison below relies on.
        details.insert(QStringLiteral("hsn"), details.value(QStringLiteral("hsn")).toString(QStringLiteral("30043200 ")));
        m_server->setReply(QStringLiteral("/scrapMedicineFromWeb/"), {200, QJsonDocument(details).toJson()});
        EditSKUState form({}, false, {}, true);
        // Typed before the scrape to tell overwriting from keeping: the strip count depends on the
        // pack found, while the brand is not in the details and must survive.
        form.editText(Text::TabletsInAStrip, QStringLiteral("12"));
        form.editText(Text::Brand, QStringLiteral("Kept"));
        form.setText(Text::Scrap, QStringLiteral("budecort"));
        waitForTask(form.search(m_fixture->pushPage()));
        QCOMPARE(form.webSearchResults().size(), 1);
        QCOMPARE(form.selectedWebResultIndex(), -1);
        // Nothing chosen: Scrap asks for nothing.
        waitForTask(form.scrap(m_fixture->pushPage()));
        QCOMPARE(m_server->countFor(QStringLiteral("/scrapMedicineFromWeb/")), 0);
        // The choice is an index into the results of the last search, and it is what lets the next
        // scrape send a request.
        form.chooseWebResult(0);
        waitForTask(form.scrap(m_fixture->pushPage()));
        QTEST(form.text(Text::Pack), "packNumber");
        QTEST(form.pack(), "packUnit");
        QTEST(form.text(Text::TabletsInAStrip), "tablets");
        QCOMPARE(form.text(Text::SkuName), QStringLiteral("Budecort 0.5mg Respules"));
        // The link comes from the chosen search result's medicine_url, not from the scraped
        // details, which hold no link here.
        QCOMPARE(form.text(Text::ImageLink), QStringLiteral("u1"));
        QCOMPARE(form.text(Text::Hsn), details.value(QStringLiteral("hsn")).toString().trimmed());
        QCOMPARE(form.cgst(), QStringLiteral("6%"));
        QCOMPARE(form.text(Text::Brand), QStringLiteral("Kept"));
        QVERIFY(!form.isScrapping());
    }

    // A web search that ends after a later one leaves the later one's results.
    void onlyTheLatestWebSearchIsShown()
    {
        // Answering nullopt leaves each request pending, so the test decides in which order the
        // two searches finish.
        HeldReplyServer held([](const RecordedRequest &) -> std::optional<ScriptedReply> { return std::nullopt; });
        ApiConstants::setBaseUrl(held.baseUrl());
        EditSKUState form({}, false, {}, true);
        QWidget *page = m_fixture->pushPage();
        form.setText(Text::Scrap, QStringLiteral("old"));
        QCoro::Task<void> older = form.search(page);
        // Waits until the first request has arrived before the second search starts. Without this
        // the two could reach the server in either order and the test would prove nothing.
        QTRY_COMPARE(held.heldCount(), 1);
        form.setText(Text::Scrap, QStringLiteral("new"));
        QCoro::Task<void> newer = form.search(page);
        QTRY_COMPARE(held.heldCount(), 2);
        // Picks the reply by the search text in the request body, so each search gets its own
        // result however the two are released.
        const auto answer = [](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            const QString name = request.body.contains("new") ? QStringLiteral("New") : QStringLiteral("Old");
            const QJsonArray found{QJsonObject{{"medicine_name", name}, {"medicine_url", "u"}}};
            return ScriptedReply{200, QJsonDocument(found).toJson(QJsonDocument::Compact)};
        };
        // Releases only the newer search, so its results are in place while the older one is still
        // waiting.
        held.release([](const RecordedRequest &request) { return request.body.contains("new"); }, answer);
        waitForTask(std::move(newer));
        QCOMPARE(form.webSearchResults().size(), 1);
        QCOMPARE(form.webSearchResults().first().value(QStringLiteral("medicine_name")).toString(), QStringLiteral("New"));
        QVERIFY(!form.isSearching());
        // Now the older search gets its reply too; it must run to its end without replacing the
        // results or setting the searching flag again.
        held.release([](const RecordedRequest &) { return true; }, answer);
        waitForTask(std::move(older));
        QCOMPARE(form.webSearchResults().first().value(QStringLiteral("medicine_name")).toString(), QStringLiteral("New"));
        QVERIFY(!form.isSearching());
    }

    // When the details request fails, what was typed and the name composed from it stay as they
    // were. The image link is set all the same, because it comes from the chosen search result.
    void emptyDetailsFillNothing()
    {
        m_server->setReply(QStringLiteral("/scrapMedicineFromWeb/"), {500, R"({"error":"down"})"});
        m_server->setReply(QStringLiteral("/medicineSearch/searchMedicineFromWeb/"),
                           {200, R"([{"medicine_name":"Budecort","medicine_url":"u1"}])"});
        EditSKUState form({}, false, {}, true);
        form.editText(Text::ProductName, QStringLiteral("Typed"));
        waitForTask(form.search(m_fixture->pushPage()));
        form.chooseWebResult(0);
        waitForTask(form.scrap(m_fixture->pushPage()));
        QCOMPARE(form.text(Text::ProductName), QStringLiteral("Typed"));
        QCOMPARE(form.text(Text::SkuName), QStringLiteral("Typed  "));
        QCOMPARE(form.text(Text::ImageLink), QStringLiteral("u1"));
    }

    // Where a picked picture goes depends on the mode. In create mode it is kept among the picked
    // images; in edit mode it joins the existing images as base64 text and so reaches the saved
    // record.
    void pictures()
    {
        const QByteArray png = QByteArray::fromBase64(pngBase64().toLatin1());
        EditSKUState create({}, false, {}, true);
        QSignalSpy createWarnings(&create, &EditSKUState::warning);
        QVERIFY(create.addPickedImage(png));
        QCOMPARE(create.pickedImages().size(), 1);
        QVERIFY(create.existingImages().isEmpty());
        // Bytes that are no picture and empty bytes are both refused with false, one warning each
        // and nothing stored.
        QVERIFY(!create.addPickedImage("not a picture"));
        QVERIFY(!create.addPickedImage({}));
        QCOMPARE(create.pickedImages().size(), 1);
        QCOMPARE(createWarnings.count(), 2);

        const auto editing = edit(record({{"skuID", "SKU-1"}}));
        QVERIFY(editing->addPickedImage(png));
        QCOMPARE(editing->existingImages(), QStringList{QString::fromLatin1(png.toBase64())});
        QCOMPARE(editing->record().skuImages, QStringList{QString::fromLatin1(png.toBase64())});
    }

    void pickingThroughTheFileDialog()
    {
        EditSKUState form({}, false, {}, true);
        QSignalSpy warnings(&form, &EditSKUState::warning);
        // An empty path stands for a dialog closed without a choice, which must add no picture.
        m_platform.fileDialogs->openAnswer = QString();
        waitForTask(form.pickImage(m_fixture->pushPage()));
        QVERIFY(form.pickedImages().isEmpty());
        const QString path = m_fixture->scratch() + QStringLiteral("/picked.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromBase64(pngBase64().toLatin1()));
        // Closed before the dialog answers with this path, so the buffered bytes are on disk when
        // the form reads the file.
        file.close();
        m_platform.fileDialogs->openAnswer = path;
        waitForTask(form.pickImage(m_fixture->pushPage()));
        QCOMPARE(form.pickedImages().size(), 1);
        m_platform.fileDialogs->openAnswer = m_fixture->scratch() + QStringLiteral("/missing.png");
        waitForTask(form.pickImage(m_fixture->pushPage()));
        QCOMPARE(form.pickedImages().size(), 1);
        // Counted over all three picks: a cancelled dialog and a missing file together give one
        // warning, not two.
        QCOMPARE(warnings.count(), 1);
    }

    // After a confirmed create the form empties for the next SKU, but the trade status and the
    // name parameter order stay, while the list of ticked parameters is cleared.
    void aCreatedSkuClearsTheFormAndKeepsItsStatuses()
    {
        m_server->setReply(kUploadPath, {200, R"({"skuID":"SKU-000400","gst":"5%"})"});
        EditSKUState form({}, false, {}, true);
        QSignalSpy success(&form, &EditSKUState::success);
        fillValid(form);
        form.chooseTradeStatus(QStringLiteral("Banned"));
        // With only the product name ticked, the posted skuName is "Pyrexol 650" without the pack
        // that the default order would add.
        form.chooseSkuNameParameters({QStringLiteral("Product Name")});
        QVERIFY(waitForTask(form.submit(m_fixture->pushPage())));
        const QJsonObject sent = lastSent();
        // The complete record is posted each time, blank members included, so the count changes
        // whenever a member is added to or removed from the request.
        QCOMPARE(sent.size(), 31);
        // A create sends skuID as an empty string; a missing or null member would not compare
        // equal.
        QCOMPARE(sent.value(QStringLiteral("skuID")), QJsonValue(QString()));
        QCOMPARE(sent.value(QStringLiteral("pack")).toString(), QStringLiteral("15 Tablets"));
        QCOMPARE(sent.value(QStringLiteral("skuName")).toString(), QStringLiteral("Pyrexol 650"));
        QCOMPARE(sent.value(QStringLiteral("trade_status")).toString(), QStringLiteral("Banned"));
        QCOMPARE(success.count(), 1);
        QCOMPARE(success.first().first().toString(), QStringLiteral("SKU created Successfully"));
        QCOMPARE(form.text(Text::ProductName), QString());
        QCOMPARE(form.packagingType(), QString());
        QCOMPARE(form.tradeStatus(), QStringLiteral("Banned"));
        QCOMPARE(form.skuNameParameterOrder(), (QMap<QString, int>{{"Product Name", 1}}));
        QVERIFY(form.chosenSkuNameParameters().isEmpty());
        // The ID from the reply can be read from the form, yet it does not turn the form into an
        // edit of that SKU, as the next save shows.
        QCOMPARE(form.skuID(), QStringLiteral("SKU-000400"));
        QVERIFY(!form.isSaving());
        // The next save creates another SKU.
        fillValid(form);
        QVERIFY(waitForTask(form.submit(m_fixture->pushPage())));
        QCOMPARE(lastSent().value(QStringLiteral("skuID")).toString(), QString());
    }

    // A save that is not confirmed with the SKU's ID keeps everything typed.
    void failedSavesKeepTheForm_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<QString>("log");
        // In the rows answered with 200, the form finds no usable ID, so it warns and logs the
        // error itself.
        QTest::newRow("200 without skuID") << 200 << QByteArray(R"({"gst":"5%"})") << true
                                           << "error in uploadNewSKU :  ";
        QTest::newRow("200 with an empty skuID") << 200 << QByteArray(R"({"skuID":""})") << true
                                                 << "error in uploadNewSKU :  ";
        QTest::newRow("not JSON") << 200 << QByteArray("ok") << true << "error in uploadNewSKU :  ";
        QTest::newRow("a list") << 200 << QByteArray("[]") << true << "error in uploadNewSKU :  ";
        // A refused request raises no warning from the form, which only logs that no ID was found.
        QTest::newRow("refused") << 400 << QByteArray(R"({"error":"hsn is required"})") << false
                                 << "SKU ID not found in the response";
    }
    void failedSavesKeepTheForm()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, warned);
        QFETCH(QString, log);
        m_server->setReply(kUploadPath, {status, body});
        EditSKUState form({}, false, {}, true);
        QSignalSpy warnings(&form, &EditSKUState::warning);
        QSignalSpy success(&form, &EditSKUState::success);
        fillValid(form);
        // submit returns true although the save failed: the result tells that the checks passed
        // and the request was made. Success has to be read from the signal.
        QVERIFY(waitForTask(form.submit(m_fixture->pushPage())));
        QCOMPARE(success.count(), 0);
        QCOMPARE(warnings.count(), warned ? 1 : 0);
        // The spy's list is empty in the refused row, so first() may only be called when a warning
        // is expected.
        if (warned)
            QCOMPARE(warnings.first().first().toString(), QStringLiteral("Upload failed due to error"));
        QVERIFY(logContains(log));
        QCOMPARE(form.text(Text::ProductName), QStringLiteral("Pyrexol 650"));
        QCOMPARE(form.packagingType(), QStringLiteral("Strip"));
        QCOMPARE(form.skuID(), QString());
        QVERIFY(!form.isSaving());
    }

    // Trips the two kinds of check in turn: first a three-digit HSN, then, with the HSN corrected,
    // an emptied packaging type. In both cases submit returns false before any request goes out.
    void failedChecksSendNothing()
    {
        EditSKUState form({}, false, {}, true);
        fillValid(form);
        form.editText(Text::Hsn, QStringLiteral("300"));
        QVERIFY(!waitForTask(form.submit(m_fixture->pushPage())));
        form.editText(Text::Hsn, QStringLiteral("3004"));
        form.choosePackagingType(QString());
        QVERIFY(!waitForTask(form.submit(m_fixture->pushPage())));
        QCOMPARE(form.dropdownErrors(), QStringList{"Packaging Type is a mandatory field. Please select."});
        QCOMPARE(m_server->countFor(kUploadPath), 0);
    }

    // In edit mode the loaded ID is posted, and the success message speaks of an update. The
    // record holds a value for each mandatory field, so it can be saved without a single edit.
    void anEditAddressesTheLoadedSku()
    {
        m_server->setReply(kUploadPath, {200, R"({"skuID":"SKU-000012"})"});
        const auto form = edit(record({{"skuID", "SKU-000012"}, {"product_name", "Pyrexol"}, {"pack", "15 Tablets"},
                                       {"marketed_by", "Sunrise"}, {"hsn", "3004"}, {"packagingType", "Strip"},
                                       {"medicine_name", "Pyrexol 15 Tablets"}}));
        QSignalSpy success(form.get(), &EditSKUState::success);
        QVERIFY(waitForTask(form->submit(m_fixture->pushPage())));
        QCOMPARE(lastSent().value(QStringLiteral("skuID")).toString(), QStringLiteral("SKU-000012"));
        QCOMPARE(success.first().first().toString(), QStringLiteral("SKU Updated Successfully"));
        // Cleared, and a further save still addresses the same SKU.
        fillValid(*form);
        QVERIFY(waitForTask(form->submit(m_fixture->pushPage())));
        QCOMPARE(lastSent().value(QStringLiteral("skuID")).toString(), QStringLiteral("SKU-000012"));
    }

    void withoutSkuEditOnlyTheStoresValuesChangeButAllAreSent()
    {
        m_server->setReply(kUploadPath, {200, R"({"skuID":"SKU-000012"})"});
        // Product name, company, HSN and packaging type are empty or absent here, which a full
        // edit would refuse.
        const auto form = edit(record({{"skuID", "SKU-000012"}, {"medicine_name", "Pyrexol 15 Tablets"},
                                       {"product_name", ""}, {"pack", "15 Tablets"}, {"rackNo", "R1"}}),
                               false);
        QVERIFY(form->isOnlyStoreSpecificDetailsEditMode());
        form->editText(Text::RackNo, QStringLiteral("R9"));
        form->setSellLoose(true);
        // No field or choice check stops it: those controls are not on the page.
        QVERIFY(waitForTask(form->submit(m_fixture->pushPage())));
        const QJsonObject sent = lastSent();
        // The same number of members as a create sends. The values this user cannot change are
        // posted as loaded, so the save does not blank them.
        QCOMPARE(sent.size(), 31);
        QCOMPARE(sent.value(QStringLiteral("rackNo")).toString(), QStringLiteral("R9"));
        // Compared as a JSON boolean, so the string "true" would not do, although loading accepts
        // it.
        QCOMPARE(sent.value(QStringLiteral("sellLoose")), QJsonValue(true));
        QCOMPARE(sent.value(QStringLiteral("skuName")).toString(), QStringLiteral("Pyrexol 15 Tablets"));
        QCOMPARE(sent.value(QStringLiteral("pack")).toString(), QStringLiteral("15 Tablets"));
    }
};

// Supplies main and runs the private slots above. The class has Q_OBJECT inside a .cpp file, so
// the .moc include that follows must stay after the class, or its meta-object code would not be
// built.
QTEST_MAIN(TestEditSkuState)
#include "test_edit_sku_state.moc"
