/*
 * Checks how the shared DropDownListValues object is filled from a JSON document and how single
 * values are added to it afterwards. Most tests build a document with documentWith(), pass it to
 * fillInOrder() and compare the lists read back; one takes the document from a running backend
 * process instead. fillInOrder() returns an error text or nothing, so a negated call in these
 * tests means the fill succeeded. A fresh AppFixture surrounds each test, and the first test
 * relies on finding the lists still empty.
 */
#include "core/models/drop_down_list_values.h"
#include "core/network/api_constants.h"
#include "core/network/brivana_config_service.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A whole document around the given categories and lists.
QByteArray documentWith(const QByteArray &categories, const QByteArray &lists = {})
{
    // The pieces are joined as plain text: categories must be a complete JSON value, and anything
    // passed in lists lands just before the closing brace, so it has to start with a comma.
    return R"({"categories":)" + categories + R"(,"variant":["Regular"],"formList":["Tablet"],
        "packs":["Tablets","ml"],"temperatures":["Room"],"drugType":["OTC"],"trades":["Active"],
        "sellingStatus":["Yes"],"skuNameParameters":["product_name"],"packagingType":["Strip","Bottle"],
        "gst":["Nil","5%","18%"],"strength":["mg","ml"],"sellLooseRestrictions":{"pack":["ml"]})"
           + lists + "}";
}

} // namespace

// The choice lists as the forms read and extend them.
class TestDropDownListValues : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;
    // Looked up at each call and not kept, so no test depends on a pointer taken before init()
    // made a new fixture.
    DropDownListValues *lists() const { return DropDownListValues::instance(); }

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void beforeAnyFillEveryListIsEmpty()
    {
        QVERIFY(lists()->categories().isEmpty());
        QVERIFY(lists()->packs().isEmpty());
        QVERIFY(lists()->subCategoriesOf(QStringLiteral("Medicine")).isEmpty());
        QVERIFY(lists()->sellLooseRestrictions().isEmpty());
    }

    // The decoded object sorts its members; the list keeps the text's order.
    void categoriesKeepTheDocumentsOrder()
    {
        QSignalSpy changed(lists(), &DropDownListValues::changed);
        // Three shapes of category value in one document: an array gives its texts as
        // subcategories, an object gives its member names ("b1"), and a plain 7 gives none, yet
        // "Mid" still counts as a category.
        QVERIFY(!lists()->fillInOrder(documentWith(R"({"Zeta":["z1","z2"],"Alpha":{"b1":1},"Mid":7})")));
        QCOMPARE(lists()->categories(), (QStringList{"Zeta", "Alpha", "Mid"}));
        QCOMPARE(lists()->subCategoriesOf(QStringLiteral("Zeta")), (QStringList{"z1", "z2"}));
        QCOMPARE(lists()->subCategoriesOf(QStringLiteral("Alpha")), QStringList{"b1"});
        QVERIFY(lists()->subCategoriesOf(QStringLiteral("Mid")).isEmpty());
        QVERIFY(lists()->categorySubCategory().contains(QStringLiteral("Mid")));
        QCOMPARE(lists()->gst(), (QStringList{"Nil", "5%", "18%"}));
        QCOMPARE(lists()->sellLooseRestrictions().value(QStringLiteral("pack")).toArray(), QJsonArray{"ml"});
        // One signal for the whole fill, not one per list, so a listening form refreshes once.
        QCOMPARE(changed.count(), 1);
    }

    void aNameGivenTwiceCountsOnce()
    {
        // The first mention fixes the place and the last one the content: "B" stays ahead of "A",
        // but its subcategories are "b2", not "b".
        QVERIFY(!lists()->fillInOrder(documentWith(R"({"B":["b"],"A":["a1"],"B":["b2"]})")));
        QCOMPARE(lists()->categories(), (QStringList{"B", "A"}));
        QCOMPARE(lists()->subCategoriesOf(QStringLiteral("B")), QStringList{"b2"});
    }

    void aBadDocumentKeepsWhatWasThere_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not JSON") << QByteArray("<html>");
        QTest::newRow("a list") << QByteArray("[1, 2]");
        // This text is valid JSON, unlike the first row, and an object, unlike the second; the 3
        // inside the array is what makes the fill fail.
        QTest::newRow("a subcategory that is a number") << documentWith(R"({"Medicine":["Tablet",3]})");
    }
    void aBadDocumentKeepsWhatWasThere()
    {
        // A good fill comes first, so there is something that the failing one could wrongly
        // overwrite.
        QVERIFY(!lists()->fillInOrder(documentWith(R"({"Medicine":["Allopathy"]})")));
        QFETCH(QByteArray, text);
        // No negation here: an error text must come back.
        QVERIFY(lists()->fillInOrder(text));
        QCOMPARE(lists()->categories(), QStringList{"Medicine"});
        QCOMPARE(lists()->packs(), (QStringList{"Tablets", "ml"}));
    }

    void aListThatIsNotTextsStopsTheFillThere()
    {
        // Supplies the values that "gst" and "strength" must still hold after the second fill
        // breaks off.
        QVERIFY(!lists()->fillInOrder(documentWith(R"({"Medicine":[]})")));
        // "gst" comes after "packagingType": that one is taken, "gst" and the rest keep theirs.
        QByteArray text = documentWith(R"({"OTC":[]})");
        // Each replace looks for the exact text documentWith() writes. If that text changes, the
        // replace does nothing and this test loses its broken list.
        text.replace(R"("gst":["Nil","5%","18%"])", R"("gst":["Nil",5])");
        text.replace(R"("packagingType":["Strip","Bottle"])", R"("packagingType":["Jar"])");
        text.replace(R"("strength":["mg","ml"])", R"("strength":["IU"])");
        const auto error = lists()->fillInOrder(text);
        QVERIFY(error);
        // The message has to name the list it stopped at, in quotes.
        QVERIFY2(error->contains(QStringLiteral("\"gst\"")), qPrintable(*error));
        QCOMPARE(lists()->categories(), QStringList{"OTC"});
        QCOMPARE(lists()->packagingType(), QStringList{"Jar"});
        QCOMPARE(lists()->gst(), (QStringList{"Nil", "5%", "18%"}));
        // The new document offered "IU" for a list that is valid in itself. Keeping "mg" and "ml"
        // shows that the fill stops at "gst" and does not just skip it.
        QCOMPARE(lists()->strength(), (QStringList{"mg", "ml"}));
    }

    // What the SKU form selects for a value it meets, and how the lists grow.
    void addNewItem_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("subCategory"); // "-" for none
        QTest::addColumn<QStringList>("listAfter"); // the list the name names; categories for "Categories"
        QTest::newRow("known category") << "Categories" << "Medicine" << "Medicine" << "-"
                                        << QStringList{"Medicine", "OTC"};
        // The words "drug" and "drugs" are turned into "Medicines". That name is returned as it
        // is, without a subcategory and without being added, although the list here holds
        // "Medicine".
        QTest::newRow("drug") << "Categories" << "drug" << "Medicines" << "-" << QStringList{"Medicine", "OTC"};
        QTest::newRow("drugs") << "Categories" << "drugs" << "Medicines" << "-" << QStringList{"Medicine", "OTC"};
        // The match for those two words minds the case, so "Drugs" goes the way of an unknown
        // category.
        QTest::newRow("Drugs is not drugs") << "Categories" << "Drugs" << "Drugs" << "Drugs"
                                            << QStringList{"Medicine", "OTC"};
        // An unknown category is selected with itself as subcategory, but the list of categories
        // does not grow.
        QTest::newRow("new category") << "Categories" << "Surgical" << "Surgical" << "Surgical"
                                       << QStringList{"Medicine", "OTC"};
        // Strength ignores case: "ML" finds the listed "ml" and selects that spelling, so nothing
        // is added.
        QTest::newRow("strength in other letters") << "Strength" << "ML" << "ml" << "-" << QStringList{"mg", "ml"};
        QTest::newRow("new strength") << "Strength" << "mg/ml" << "mg/ml" << "-" << QStringList{"mg", "ml", "mg/ml"};
        QTest::newRow("known pack") << "Packs" << "ml" << "ml" << "-" << QStringList{"Tablets", "ml"};
        // Packs compares exactly, so "ML" is a new entry beside "ml".
        QTest::newRow("pack, other letters") << "Packs" << "ML" << "ML" << "-" << QStringList{"Tablets", "ml", "ML"};
        QTest::newRow("new packaging") << "PackagingType" << "Jar" << "Jar" << "-"
                                       << QStringList{"Strip", "Bottle", "Jar"};
        QTest::newRow("new gst") << "GST" << "12%" << "12%" << "-" << QStringList{"Nil", "5%", "18%", "12%"};
        // An empty value is returned as it came and never becomes an entry.
        QTest::newRow("empty form") << "FormList" << "" << "" << "-" << QStringList{"Tablet"};
        QTest::newRow("empty category") << "Categories" << "" << "" << "-" << QStringList{"Medicine", "OTC"};
        QTest::newRow("trade") << "Trades" << "Banned" << "Banned" << "-" << QStringList{"Active", "Banned"};
        QTest::newRow("selling") << "SellingStatus" << "No" << "No" << "-" << QStringList{"Yes", "No"};
        QTest::newRow("storage") << "Temperatures" << "Cold" << "Cold" << "-" << QStringList{"Room", "Cold"};
        QTest::newRow("variant") << "Variant" << "Forte" << "Forte" << "-" << QStringList{"Regular", "Forte"};
        QTest::newRow("drug type") << "DrugType" << "OTC" << "OTC" << "-" << QStringList{"OTC"};
    }
    void addNewItem()
    {
        QFETCH(QString, listName);
        QFETCH(QString, value);
        QFETCH(QString, selected);
        QFETCH(QString, subCategory);
        QFETCH(QStringList, listAfter);
        QVERIFY(!lists()->fillInOrder(documentWith(R"({"Medicine":["Allopathy"],"OTC":[]})")));
        const DropDownListValues::Choice choice = lists()->addNewItem(listName, value);
        QCOMPARE(choice.value, selected);
        // The "-" in the table means that no subcategory came back at all, which differs from an
        // empty one.
        QCOMPARE(choice.subCategory.value_or(QStringLiteral("-")), subCategory);
        const QHash<QString, QStringList> byName{
            {"Categories", lists()->categories()}, {"Strength", lists()->strength()},
            {"Packs", lists()->packs()},           {"PackagingType", lists()->packagingType()},
            {"GST", lists()->gst()},               {"FormList", lists()->formList()},
            {"Trades", lists()->trades()},         {"SellingStatus", lists()->sellingStatus()},
            {"Temperatures", lists()->temperatures()}, {"Variant", lists()->variant()},
            {"DrugType", lists()->drugType()}};
        QCOMPARE(byName.value(listName), listAfter);
        // Although the new category is missing from categories(), asking for its subcategories
        // gives the category itself.
        if (subCategory != QLatin1String("-"))
            QCOMPARE(lists()->subCategoriesOf(value), QStringList{value});
    }

    void anUnknownListNameIsLogged()
    {
        QVERIFY(!lists()->fillInOrder(documentWith("{}")));
        // A list name that is not known still gives the value back, so the caller has something to
        // select; the log entry is the only trace.
        QCOMPARE(lists()->addNewItem(QStringLiteral("Colours"), QStringLiteral("Red")).value, QStringLiteral("Red"));
        QVERIFY(logContains(QStringLiteral("Invalid category")));
    }

    // The stand-in sends the document as its seed writes it, and the fill keeps that order.
    void theStandInsCategoriesComeInTheSeedsOrder()
    {
        BackendProcess backend;
        QVERIFY2(backend.start(), backend.output().constData());
        // The base address must point at the started process before the request below is made.
        ApiConstants::setBaseUrl(backend.baseUrl());
        const auto text = waitForTask(getBrivanaConfigText(QStringLiteral("dropdown_values"), m_fixture->pushPage()));
        // Stops the test when the request failed, since the text is dereferenced next.
        QVERIFY(text);
        QVERIFY(!lists()->fillInOrder(*text));
        QCOMPARE(lists()->categories(), (QStringList{"Medicine", "OTC", "FMCG", "Surgical", "Personal Care"}));
        QCOMPARE(lists()->subCategoriesOf(QStringLiteral("OTC")), (QStringList{"Nutrition", "Pain Relief"}));
        QVERIFY(!lists()->gst().isEmpty());
    }

    void extensionsLastUntilTheNextFill()
    {
        QVERIFY(!lists()->fillInOrder(documentWith("{}")));
        // The result tells whether the list grew: true for a new entry, false for "Strip", which
        // is there already, and for a null string.
        QVERIFY(lists()->addPackagingType(QStringLiteral("Respule")));
        QVERIFY(!lists()->addPackagingType(QStringLiteral("Strip")));
        QVERIFY(!lists()->addPackagingType(QString()));
        // Of the two, "OTC" is already listed, so only "Schedule H" is appended and the old entry
        // keeps its place.
        lists()->addDrugTypes({QStringLiteral("Schedule H"), QStringLiteral("OTC")});
        QCOMPARE(lists()->packagingType(), (QStringList{"Strip", "Bottle", "Respule"}));
        QCOMPARE(lists()->drugType(), (QStringList{"OTC", "Schedule H"}));
        // A fill replaces the lists and does not merge into them, so "Respule" and "Schedule H"
        // are gone afterwards.
        QVERIFY(!lists()->fillInOrder(documentWith("{}")));
        QCOMPARE(lists()->packagingType(), (QStringList{"Strip", "Bottle"}));
        QCOMPARE(lists()->drugType(), QStringList{"OTC"});
    }
};

QTEST_MAIN(TestDropDownListValues)
#include "test_drop_down_list_values.moc"
