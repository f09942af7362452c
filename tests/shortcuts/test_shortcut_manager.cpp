/*
 * Feeds template texts straight to ShortcutManager, without a server, and checks what its static
 * lookups return and log. loadTemplate parses a text and replaces the current template, from which
 * the module and action lookups then read. The manager's state is static, so it is reset before
 * and after each test. The last test goes one layer further and reads the same template through
 * ShortcutCatalogue, once wireSubsystems has connected the two.
 */
#include "core/logging/logger.h"
#include "core/models/shortcut_catalogue.h"
#include "root/app_wiring.h"
#include "shortcuts/services/shortcut_manager.h"
#include "support/log_lines.h"

#include <QtTest>

namespace {
// Modules written out of alphabetical order, as a server may send them.
const QByteArray kTemplate = R"({
  "templateName": "default",
  "displayName": "Default",
  "shortcuts": {
    "sales": [
      {"action": "new_tab", "keyCombination": "Ctrl+T", "description": "New tab", "category": "tabs"},
      {"action": "new_tab", "keyCombination": "Ctrl+Shift+T", "description": "Second binding"}
    ],
    "global_navigation": [
      {"action": "open_sales", "keyCombination": "Alt+S", "description": "Open sales"}
    ],
    "purchase": "not a list",
    "customer": [],
)"
    // Quotes and braces inside a text must not end the member early.
    "    \"add_inventory\": [{\"action\": \"move_to_first_row\", \"description\": \"First row \\\"top\\\" {x}\"}]\n"
    "  }\n"
    "}";
} // namespace

class TestShortcutManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The log is cleared along with the manager, since a line left by an earlier test would
    // satisfy a check for the same text.
    void init()
    {
        Logger::resetForTesting();
        ShortcutManager::resetForTesting();
    }
    void cleanup() { ShortcutManager::resetForTesting(); }

    void emptyBeforeATemplateIsLoaded()
    {
        QVERIFY(ShortcutManager::getAvailableModules().isEmpty());
        QVERIFY(ShortcutManager::getShortcutsForModule(QStringLiteral("sales")).isEmpty());
        QVERIFY(logContains(QStringLiteral("SHORTCUT_MANAGER: Not initialized, returning empty shortcuts for module: sales")));
    }

    // Of the five members in kTemplate, "purchase" is a text instead of a list and is left out,
    // while the empty list "customer" still counts as a module. QJsonObject sorts its keys, so the
    // expected order sales, global_navigation, customer, add_inventory can only come from the raw
    // text.
    void loadsModulesInTheTextsOrder()
    {
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("default"), kTemplate));
        QVERIFY(ShortcutManager::isInitialized());
        QCOMPARE(ShortcutManager::getAvailableModules(),
                 (QStringList{QStringLiteral("sales"), QStringLiteral("global_navigation"), QStringLiteral("customer"),
                              QStringLiteral("add_inventory")}));
        // Both bindings of new_tab stay in the list, in the order of the text;
        // getShortcutForAction is what narrows them to one.
        const QList<ShortcutConfig> sales = ShortcutManager::getShortcutsForModule(QStringLiteral("sales"));
        QCOMPARE(sales.size(), 2);
        QCOMPARE(sales[0].keyCombination, QStringLiteral("Ctrl+T"));
        QCOMPARE(sales[0].category, QStringLiteral("tabs"));
        // The second entry names no category in the text and takes the default "general".
        QCOMPARE(sales[1].category, QStringLiteral("general"));
        QVERIFY(logContains(QStringLiteral("SHORTCUT_MANAGER: Retrieved 2 shortcuts for module: sales")));
        const QList<ShortcutConfig> first = ShortcutManager::getShortcutsForModule(QStringLiteral("add_inventory"));
        QCOMPARE(first.size(), 1);
        // A missing keyCombination gives an empty string and keeps the entry, whereas one of the
        // wrong type fails the whole load.
        QCOMPARE(first[0].keyCombination, QString());
        QCOMPARE(first[0].description, QStringLiteral("First row \"top\" {x}"));
    }

    void moduleNamesAreCaseSensitive()
    {
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("default"), kTemplate));
        QVERIFY(ShortcutManager::getShortcutsForModule(QStringLiteral("Sales")).isEmpty());
        // The result is as empty as without a template; the log tells the two cases apart, with a
        // count of 0 here instead of "Not initialized".
        QVERIFY(logContains(QStringLiteral("SHORTCUT_MANAGER: Retrieved 0 shortcuts for module: Sales")));
    }

    // Two entries of sales share the action new_tab. The first in the list wins, so the result is
    // Ctrl+T and not Ctrl+Shift+T.
    void theFirstBindingOfAnActionCounts()
    {
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("default"), kTemplate));
        const auto newTab = ShortcutManager::getShortcutForAction(QStringLiteral("sales"), QStringLiteral("new_tab"));
        QVERIFY(newTab);
        QCOMPARE(newTab->keyCombination, QStringLiteral("Ctrl+T"));
        QCOMPARE(newTab->description, QStringLiteral("New tab"));
        // Names are compared exactly, and a list of another module is not searched.
        QVERIFY(!ShortcutManager::getShortcutForAction(QStringLiteral("sales"), QStringLiteral("New_Tab")));
        QVERIFY(!ShortcutManager::getShortcutForAction(QStringLiteral("Sales"), QStringLiteral("new_tab")));
        QVERIFY(!ShortcutManager::getShortcutForAction(QStringLiteral("global_navigation"), QStringLiteral("new_tab")));
        // The text value of "purchase" was dropped while loading, so a search there finds nothing
        // instead of failing.
        QVERIFY(!ShortcutManager::getShortcutForAction(QStringLiteral("purchase"), QStringLiteral("save_draft")));
    }

    void nothingIsBoundBeforeTheFirstLoad()
    {
        QVERIFY(!ShortcutManager::isInitialized());
        QVERIFY(!ShortcutManager::getShortcutForAction(QStringLiteral("sales"), QStringLiteral("new_tab")));
        QVERIFY(ShortcutManager::getAvailableModules().isEmpty());
    }

    // An empty object is a template without bindings; the service treats that reply as "not found".
    void anEmptyObjectBindsNothing()
    {
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("empty"), "{}"));
        QVERIFY(ShortcutManager::currentTemplate());
        // The object has no isActive member, so this is the default value.
        QVERIFY(ShortcutManager::currentTemplate()->isActive);
        QVERIFY(ShortcutManager::getAvailableModules().isEmpty());
        QVERIFY(!ShortcutManager::getShortcutForAction(QStringLiteral("sales"), QStringLiteral("new_tab")));
    }

    // The rows break the template at different depths: the JSON itself, the top level,
    // "shortcuts", a list entry or a single field. Types are strict, so the number 84 as a
    // combination or the text "true" as isActive fails the whole template instead of being
    // converted.
    void aBadTemplateLeavesNone_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not JSON") << QByteArray("{");
        QTest::newRow("a list") << QByteArray("[]");
        QTest::newRow("shortcuts a text") << QByteArray(R"({"shortcuts": "x"})");
        QTest::newRow("entry not an object") << QByteArray(R"({"shortcuts": {"sales": [1]}})");
        QTest::newRow("action a number") << QByteArray(R"({"shortcuts": {"sales": [{"action": 2}]}})");
        QTest::newRow("combination a number")
            << QByteArray(R"({"shortcuts": {"sales": [{"action": "new_tab", "keyCombination": 84}]}})");
        QTest::newRow("category a flag")
            << QByteArray(R"({"shortcuts": {"sales": [{"action": "new_tab", "category": true}]}})");
        QTest::newRow("name a number") << QByteArray(R"({"templateName": 1, "shortcuts": {}})");
        QTest::newRow("isActive a text") << QByteArray(R"({"templateName": "t", "isActive": "true"})");
    }
    void aBadTemplateLeavesNone()
    {
        QFETCH(QByteArray, text);
        // A good template goes in first, so the empty results below show that the failed load
        // removed it.
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("default"), kTemplate));
        QVERIFY(!ShortcutManager::loadTemplate(QStringLiteral("broken"), text));
        // Stays true after a failed load, so it does not tell whether a template is there. The
        // name becomes "none", not the requested "broken".
        QVERIFY(ShortcutManager::isInitialized());
        QVERIFY(!ShortcutManager::currentTemplate().has_value());
        QCOMPARE(ShortcutManager::currentTemplateName(), QStringLiteral("none"));
        QVERIFY(ShortcutManager::getAvailableModules().isEmpty());
        QVERIFY(logContains(QStringLiteral("SHORTCUT_MANAGER: Error during initialization: ")));
    }

    void configRoundTripsAndCompares()
    {
        const ShortcutConfig config = ShortcutConfig::fromJson(
            QJsonObject{{"action", "print_bill"}, {"keyCombination", "Ctrl+P"}, {"description", "Print"}});
        // fromJson fills in the default and toJson writes it out, so the round trip compares equal
        // although the input had no category.
        QCOMPARE(config.toJson().value("category").toString(), QStringLiteral("general"));
        QCOMPARE(ShortcutConfig::fromJson(config.toJson()), config);
        ShortcutConfig other = config;
        other.category = QStringLiteral("print");
        QVERIFY(!(other == config));
        QCOMPARE(config.toString(), QStringLiteral("ShortcutConfig(action: print_bill, keyCombination: Ctrl+P, "
                                                   "description: Print, category: general)"));
    }

    void theRootListsTheTemplateForTheFrame()
    {
        // Wiring comes before the load, so the catalogue has to ask the manager at the time of the
        // call; a list copied during wiring would stay empty.
        wireSubsystems();
        QVERIFY(ShortcutCatalogue::availableModules().isEmpty());
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("default"), kTemplate));
        QCOMPARE(ShortcutCatalogue::availableModules().first(), QStringLiteral("sales"));
        const QList<ShortcutListEntry> entries = ShortcutCatalogue::shortcutsForModule(QStringLiteral("global_navigation"));
        QCOMPARE(entries, (QList<ShortcutListEntry>{{QStringLiteral("Open sales"), QStringLiteral("Alt+S")}}));
    }
};

QTEST_MAIN(TestShortcutManager)
#include "test_shortcut_manager.moc"
