/*
 * Feeds hand-built QKeyEvents to the static shortcut handlers of the billing, customer and
 * inventory screens and checks the returned KeyEventResult, the callbacks that ran and the log
 * lines. A test usually turns a list of bindings into a JSON template, hands it to
 * ShortcutManager, builds events with keyEvent and passes callbacks that append to a local list.
 * The handlers get no template as an argument: they share the one loaded last, so the template has
 * to be loaded before the event is sent. Template, log and held keys outlive a single test, so
 * init resets them first. Most expectations are tables, where the position of a row is itself part
 * of what is tested.
 */
#include "core/logging/logger.h"
#include "core/platform/held_keys.h"
#include "shortcuts/helpers/add_inventory_shortcuts_helper.h"
#include "shortcuts/helpers/customer_shortcuts_helper.h"
#include "shortcuts/helpers/inventory_transfer_shortcuts_helper.h"
#include "shortcuts/helpers/purchase_return_shortcuts_helper.h"
#include "shortcuts/helpers/purchase_shortcuts_helper.h"
#include "shortcuts/helpers/sales_shortcuts_helper.h"
#include "shortcuts/services/shortcut_manager.h"
#include "support/log_lines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QtTest>
#include <memory>
#include <stdexcept>

namespace {

// One entry of a template. The tests fill it with braces, so the order of the fields matters:
// module, action, keys, then the optional description.
struct Binding {
    QString module;
    QString action;
    QString keys;
    // Left out by the tests that only look at key handling; the template then gets an empty
    // description.
    QString description = {};
};

// Loads a template holding the bindings, each module's in the given order.
void loadTemplate(const QList<Binding> &bindings)
{
    // Holds each module name once, so that each array is inserted once. The order between modules
    // is lost, because QJsonObject keeps its keys sorted; the order within a module survives in
    // its QJsonArray, and the tests on order rely on that.
    QStringList modules;
    QMap<QString, QJsonArray> lists;
    for (const Binding &b : bindings) {
        if (!modules.contains(b.module))
            modules.append(b.module);
        // The map creates an empty array at a module's first binding. Bindings for sales,
        // purchase, sales thus end up as two sales entries in their given order and one purchase
        // entry.
        lists[b.module].append(QJsonObject{{QStringLiteral("action"), b.action},
                                           {QStringLiteral("keyCombination"), b.keys},
                                           {QStringLiteral("description"), b.description}});
    }
    QJsonObject shortcuts;
    for (const QString &module : modules)
        shortcuts.insert(module, lists.value(module));
    const QJsonObject root{{QStringLiteral("templateName"), QStringLiteral("test")},
                           {QStringLiteral("shortcuts"), shortcuts}};
    // On failure the macro returns from this function only: the calling test is marked as failed
    // but goes on to its own checks, which may then fail as well.
    QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("test"), QJsonDocument(root).toJson()));
}

// The three events a physical key can send. Down and Repeat are both KeyPress events and differ
// only in the auto-repeat flag; Up is a KeyRelease without that flag.
enum class Kind { Down, Repeat, Up };

// Builds an event that the caller owns; the handlers get the raw pointer, so the unique_ptr has to
// live until the call returns. The text is needed only where the typed character matters, as with
// "#" for Shift+3.
std::unique_ptr<QKeyEvent> keyEvent(int key, Qt::KeyboardModifiers modifiers = {}, Kind kind = Kind::Down,
                                    const QString &text = {})
{
    return std::make_unique<QKeyEvent>(kind == Kind::Up ? QEvent::KeyRelease : QEvent::KeyPress, key, modifiers,
                                       text, kind == Kind::Repeat);
}

// The sales module's actions in the handler's order, with the words of their log lines.
struct NamedAction {
    // The spelling used in the template, which is also what the recording callback writes.
    const char *action;
    // The words between the handler's prefix and " shortcut triggered" in the log.
    const char *logName;
};
// The position of a row counts twice: it picks the row's key (row 0 gets F1, row 11 gets F12) and
// it states the order in which the handler must try the actions. Moving a row changes what
// orderDecidesBetweenActionsOnOneKey expects.
const NamedAction kSalesActions[] = {
    {"new_tab", "New tab"},
    {"close_tab", "Close tab"},
    {"save_draft", "Save draft"},
    {"print_bill", "Print bill"},
    {"toggle_customer", "Toggle customer"},
    {"refresh_screen", "Refresh screen"},
    {"delete_row", "Delete row"},
    {"customer_payment", "Customer payment"},
    {"return_row", "Return row"},
    {"next_tab", "Next tab"},
    {"previous_tab", "Previous tab"},
    {"move_to_first_row", "Move to first row"},
};
// Read row by row from left to right, this is the order expected of the purchase handler, from
// save_draft to move_to_first_row.
const NamedAction kPurchaseActions[] = {
    {"save_draft", "Save draft"},     {"submit_purchase", "Submit purchase"}, {"refresh_data", "Refresh data"},
    {"toggle_supplier", "Toggle supplier"}, {"delete_row", "Delete row"},   {"print_bill", "Print bill"},
    {"move_to_first_row", "Move to first row"},
};

// Twelve distinct keys, one per named action, F1 onwards.
int distinctKey(int index)
{
    // Qt numbers its function keys consecutively, so adding the index is enough: index 3 gives
    // Key_F4. It has to stay in step with distinctKeyText, or the events no longer match the
    // bindings.
    return Qt::Key_F1 + index;
}
QString distinctKeyText(int index)
{
    // The index starts at 0 and the function keys at 1, so index 3 gives "F4".
    return QStringLiteral("F") + QString::number(index + 1);
}

// Every callback writes its action's name; the tab callback "open_tab N".
SalesShortcutCallbacks salesCallbacks(QStringList &calls)
{
    // The returned lambda refers to the caller's list, which therefore has to outlive the
    // callbacks. The name is kept as a pointer, which is enough because the names passed below are
    // string literals.
    auto record = [&calls](const char *name) { return [&calls, name] { calls.append(QString::fromLatin1(name)); }; };
    SalesShortcutCallbacks c;
    c.onNewTab = record("new_tab");
    c.onCloseTab = record("close_tab");
    c.onSaveDraft = record("save_draft");
    c.onPrintBill = record("print_bill");
    c.onToggleCustomer = record("toggle_customer");
    c.onRefreshScreen = record("refresh_screen");
    c.onDeleteRow = record("delete_row");
    c.onCustomerPayment = record("customer_payment");
    c.onReturnRow = record("return_row");
    c.onNextTab = record("next_tab");
    c.onPreviousTab = record("previous_tab");
    c.onMoveToFirstRow = record("move_to_first_row");
    // Written with a space, "open_tab 3", where the action is spelled "open_tab_3". The number is
    // the argument the handler passed, so a wrong tab shows up in the list.
    c.onOpenTab = [&calls](int tab) { calls.append(QStringLiteral("open_tab ") + QString::number(tab)); };
    return c;
}

// Records like salesCallbacks but sets no tab callback, so what it writes can only be action
// names.
PurchaseShortcutCallbacks purchaseCallbacks(QStringList &calls)
{
    auto record = [&calls](const char *name) { return [&calls, name] { calls.append(QString::fromLatin1(name)); }; };
    PurchaseShortcutCallbacks c;
    c.onSaveDraft = record("save_draft");
    c.onSubmitPurchase = record("submit_purchase");
    c.onRefreshData = record("refresh_data");
    c.onToggleSupplier = record("toggle_supplier");
    c.onDeleteRow = record("delete_row");
    c.onPrintBill = record("print_bill");
    c.onMoveToFirstRow = record("move_to_first_row");
    return c;
}

// What a callback that records would have written for an action of the sales order.
QString expectedCall(const QString &action)
{
    // The prefix "open_tab_" is nine characters long, so mid(9) leaves the digit: "open_tab_7"
    // becomes "open_tab 7", as the tab callback writes it.
    if (action.startsWith(QStringLiteral("open_tab_")))
        return QStringLiteral("open_tab ") + action.mid(9);
    // The other callbacks write the action's name unchanged.
    return action;
}

// The complete order expected of the sales handler: the twelve named actions, then open_tab_0 to
// open_tab_9, 22 entries in all. The neighbours move_to_first_row and open_tab_0 are what checks
// that named actions come before tabs.
QStringList salesOrder()
{
    QStringList order;
    for (const NamedAction &a : kSalesActions)
        order.append(QString::fromLatin1(a.action));
    for (int n = 0; n <= 9; ++n)
        order.append(QStringLiteral("open_tab_") + QString::number(n));
    return order;
}

// The handler of a module with named actions, with callbacks that record.
KeyEventResult handleNamed(const QString &module, const QKeyEvent *event, QStringList &calls)
{
    // Any module name other than "sales" ends at the purchase handler. The callbacks are built
    // anew for each call but append to the same list, so the calls of several events add up.
    if (module == QLatin1String("sales"))
        return SalesShortcutsHelper::handleSalesShortcuts(event, salesCallbacks(calls));
    return PurchaseShortcutsHelper::handlePurchaseShortcuts(event, purchaseCallbacks(calls));
}

// Has the same fallback to purchase as handleNamed. An index into the returned list is also the
// index to give to distinctKey.
QList<NamedAction> namedActionsOf(const QString &module)
{
    if (module == QLatin1String("sales"))
        return {std::begin(kSalesActions), std::end(kSalesActions)};
    return {std::begin(kPurchaseActions), std::end(kPurchaseActions)};
}

// The sales handler or the customer page's, for the tab keys both have.
KeyEventResult handleTabs(const QString &screen, const QKeyEvent *event, QStringList &calls)
{
    // The customer handler takes a single tab callback instead of a struct. It records the same
    // "open_tab N" text, so one expected value serves both screens.
    if (screen == QLatin1String("sales"))
        return SalesShortcutsHelper::handleSalesShortcuts(event, salesCallbacks(calls));
    return CustomerShortcutsHelper::handleCustomerShortcuts(
        event, [&calls](int tab) { calls.append(QStringLiteral("open_tab ") + QString::number(tab)); });
}

// The three screens whose only key is the move to the first empty row.
using MoveHandler = KeyEventResult (*)(const QKeyEvent *, const std::function<void()> &);
// The handlers share one signature, so a plain function pointer lets a single test body drive all
// three screens.
struct MoveScreen {
    // The module name in the template, and also the name of the test's data row.
    const char *module;
    // Includes the colon and the space, so that the message can be appended directly.
    const char *prefix;
    MoveHandler handle;
};
// The move test finds a row by its index, the test with throwing callbacks by its module name, so
// the names have to stay distinct.
const MoveScreen kMoveScreens[] = {
    {"purchase_return", "PURCHASE_RETURN_SHORTCUTS: ", &PurchaseReturnShortcutsHelper::handlePurchaseReturnShortcuts},
    {"add_inventory", "ADD_INVENTORY_SHORTCUTS: ", &AddInventoryShortcutsHelper::handleAddInventoryShortcuts},
    {"inventory_transfer", "INVENTORY_TRANSFER_SHORTCUTS: ",
     &InventoryTransferShortcutsHelper::handleInventoryTransferShortcuts},
};

} // namespace

// A test column of type Kind needs a registered metatype. The macro specialises a Qt template, so
// it stands outside the unnamed namespace, and before the class that uses the type.
Q_DECLARE_METATYPE(Kind)

// The screens' own keys: which action a key names, in which order the
// actions are tried, and the Control+digit tab keys that need no template.
class TestScreenShortcutHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row. Tests that expect
    // no template, or that check that a log line is absent, depend on it.
    void init()
    {
        Logger::resetForTesting();
        ShortcutManager::resetForTesting();
        HeldKeys::releaseAll();
    }
    // Runs after a failed test too, so a test's template does not stay loaded after it.
    void cleanup() { ShortcutManager::resetForTesting(); }

    // Each named action on its own key: only its callback runs, with its log
    // line, on key-down and key-repeat but not on key-up.
    void namedActionsRunTheirCallback_data()
    {
        // A row carries the index rather than the action, because the index gives both the action
        // and its key. There are 19 rows, twelve for sales and seven for purchase.
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("index");
        for (const QString &module : {QStringLiteral("sales"), QStringLiteral("purchase")}) {
            const QList<NamedAction> actions = namedActionsOf(module);
            for (int i = 0; i < actions.size(); ++i)
                QTest::newRow(qPrintable(module + QLatin1Char('/') + QLatin1String(actions[i].action))) << module << i;
        }
    }
    void namedActionsRunTheirCallback()
    {
        QFETCH(QString, module);
        QFETCH(int, index);
        const QList<NamedAction> actions = namedActionsOf(module);
        QList<Binding> bindings;
        // All actions of the module are bound, not just the one under test, so a handler that
        // picks the wrong one records a different name instead of simply ignoring the key.
        for (int i = 0; i < actions.size(); ++i)
            bindings.append({module, QString::fromLatin1(actions[i].action), distinctKeyText(i)});
        loadTemplate(bindings);
        QStringList calls;
        // Both events write to the same list, which is compared only after the release below.
        for (Kind kind : {Kind::Down, Kind::Repeat}) {
            const auto event = keyEvent(distinctKey(index), {}, kind);
            QCOMPARE(handleNamed(module, event.get(), calls), KeyEventResult::handled);
        }
        // Sent before the list is checked: exactly two entries then also show that the release
        // called nothing.
        const auto up = keyEvent(distinctKey(index), {}, Kind::Up);
        QCOMPARE(handleNamed(module, up.get(), calls), KeyEventResult::ignored);
        const QString action = QString::fromLatin1(actions[index].action);
        QCOMPARE(calls, (QStringList{action, action}));
        const QString prefix = module == QLatin1String("sales") ? QStringLiteral("SALES_SHORTCUTS: ")
                                                                 : QStringLiteral("PURCHASE_SHORTCUTS: ");
        QVERIFY(logContains(prefix + QString::fromLatin1(actions[index].logName)
                            + QStringLiteral(" shortcut triggered")));
    }

    // Two adjacent actions of the order on one key, the later one first in
    // the template: the earlier in the handler's order still wins.
    void orderDecidesBetweenActionsOnOneKey_data()
    {
        // Comparing neighbours is enough to pin down a whole order: 22 sales entries give 21 pairs
        // and 7 purchase entries give 6. The first row is "sales/new_tab before close_tab".
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("later");
        QStringList purchaseOrder;
        for (const NamedAction &a : kPurchaseActions)
            purchaseOrder.append(QString::fromLatin1(a.action));
        // The purchase order has no tab actions, so it is just the table's names.
        const std::pair<QString, QStringList> orders[] = {{QStringLiteral("sales"), salesOrder()},
                                                          {QStringLiteral("purchase"), purchaseOrder}};
        for (const auto &[module, order] : orders)
            for (int i = 0; i + 1 < order.size(); ++i)
                QTest::newRow(qPrintable(module + QLatin1Char('/') + order[i] + QStringLiteral(" before ")
                                         + order[i + 1]))
                    << module << order[i] << order[i + 1];
    }
    void orderDecidesBetweenActionsOnOneKey()
    {
        QFETCH(QString, module);
        QFETCH(QString, earlier);
        QFETCH(QString, later);
        loadTemplate({{module, later, QStringLiteral("Ctrl+K")}, {module, earlier, QStringLiteral("Ctrl+K")}});
        QStringList calls;
        const auto event = keyEvent(Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(handleNamed(module, event.get(), calls), KeyEventResult::handled);
        // Exactly one call is expected, so the later action must not run as well. For the pair
        // open_tab_3 and open_tab_4 the list must be "open_tab 3".
        QCOMPARE(calls, QStringList{expectedCall(earlier)});
    }

    // A template binding of a tab is found like a named action and says so.
    void salesTabBindingOfTheTemplate_data()
    {
        QTest::addColumn<int>("tab");
        for (int n = 0; n <= 9; ++n)
            QTest::newRow(qPrintable(QStringLiteral("open_tab_") + QString::number(n))) << n;
    }
    void salesTabBindingOfTheTemplate()
    {
        QFETCH(int, tab);
        QList<Binding> bindings;
        // Tab 0 goes on Alt+F1 and tab 9 on Alt+F10. None of these is Control with a digit, so the
        // fixed tab keys cannot answer in place of the template.
        for (int n = 0; n <= 9; ++n)
            bindings.append({QStringLiteral("sales"), QStringLiteral("open_tab_") + QString::number(n),
                             QStringLiteral("Alt+") + distinctKeyText(n)});
        loadTemplate(bindings);
        QStringList calls;
        // One key-down and two repeats, so three calls are expected below.
        for (Kind kind : {Kind::Down, Kind::Repeat, Kind::Repeat}) {
            const auto event = keyEvent(distinctKey(tab), Qt::AltModifier, kind);
            QCOMPARE(SalesShortcutsHelper::handleSalesShortcuts(event.get(), salesCallbacks(calls)),
                     KeyEventResult::handled);
        }
        // The release of the key is no press of it.
        const auto up = keyEvent(distinctKey(tab), Qt::AltModifier, Kind::Up);
        QCOMPARE(SalesShortcutsHelper::handleSalesShortcuts(up.get(), salesCallbacks(calls)), KeyEventResult::ignored);
        // Honoured on key-repeat too, unlike the fixed keys.
        const QString call = QStringLiteral("open_tab ") + QString::number(tab);
        QCOMPARE(calls, (QStringList{call, call, call}));
        QVERIFY(logContains(QStringLiteral("SALES_SHORTCUTS: Open tab ") + QString::number(tab)
                            + QStringLiteral(" shortcut triggered via dynamic shortcut")));
        // Tells the two routes apart: a fixed key would also report the tab as opened, but with
        // "via fallback" in its log line.
        QVERIFY(!logContains(QStringLiteral("via fallback")));
    }

    // A template's Control+digit binding of a tab repeats; the same key without
    // the template switches once.
    void heldTemplateTabKeyRepeats()
    {
        loadTemplate({{QStringLiteral("sales"), QStringLiteral("open_tab_2"), QStringLiteral("Ctrl+2")}});
        QStringList calls;
        // The binding is the same as the fixed key for tab 2, so a key-down could not show which
        // route answered. The fixed key ignores a repeat, so a handled repeat must come from the
        // template.
        const auto repeat = keyEvent(Qt::Key_2, Qt::ControlModifier, Kind::Repeat);
        QCOMPARE(SalesShortcutsHelper::handleSalesShortcuts(repeat.get(), salesCallbacks(calls)),
                 KeyEventResult::handled);
        QCOMPARE(calls, QStringList{QStringLiteral("open_tab 2")});
    }

    // Without a template only Control with a main-row digit acts: 0 to 9 on
    // the billing screens, 1 to 5 on the customer page.
    void fixedTabKeysWithoutTemplate_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tab"); // -1: ignored
        // Qt Test requires a value's type to match its column exactly. That is why the modifiers
        // are held as Qt::KeyboardModifiers, single flags are converted and the key codes are cast
        // to int.
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        // Default construction means that no flag is set.
        const Qt::KeyboardModifiers none;
        const QString sales = QStringLiteral("sales");
        const QString customer = QStringLiteral("customer");
        QTest::newRow("sales Control+3") << sales << int(Qt::Key_3) << ctrl << Kind::Down << QString() << 3;
        QTest::newRow("sales Control+0") << sales << int(Qt::Key_0) << ctrl << Kind::Down << QString() << 0;
        QTest::newRow("sales Control+9") << sales << int(Qt::Key_9) << ctrl << Kind::Down << QString() << 9;
        // Qt names the key "#" under Shift; Shift is not examined.
        QTest::newRow("sales Control+Shift+3") << sales << int(Qt::Key_NumberSign) << (ctrl | Qt::ShiftModifier)
                                               << Kind::Down << QStringLiteral("#") << 3;
        // The event names the parenthesis, not the digit, and must still open tab 0. A test of the
        // key against Key_0 to Key_9 alone would miss this row and the one above.
        QTest::newRow("sales Control+Shift+0") << sales << int(Qt::Key_ParenRight) << (ctrl | Qt::ShiftModifier)
                                               << Kind::Down << QStringLiteral(")") << 0;
        // Control has to be held, but a further Alt does not stop the key.
        QTest::newRow("sales Control+Alt+4") << sales << int(Qt::Key_4) << (ctrl | Qt::AltModifier) << Kind::Down
                                             << QString() << 4;
        // The repeat and the release carry the same key and modifiers as the first row, which
        // opens tab 3; only the kind of event makes them ignored.
        QTest::newRow("sales repeat of Control+3") << sales << int(Qt::Key_3) << ctrl << Kind::Repeat << QString()
                                                   << -1;
        QTest::newRow("sales release of Control+3") << sales << int(Qt::Key_3) << ctrl << Kind::Up << QString() << -1;
        // The keypad digit has the same key code as the one in the main row; only KeypadModifier
        // tells them apart.
        QTest::newRow("sales keypad Control+3") << sales << int(Qt::Key_3) << (ctrl | Qt::KeypadModifier)
                                                << Kind::Down << QString() << -1;
        QTest::newRow("sales 3 alone") << sales << int(Qt::Key_3) << none << Kind::Down << QString() << -1;
        QTest::newRow("sales Shift+3 alone") << sales << int(Qt::Key_NumberSign)
                                             << Qt::KeyboardModifiers(Qt::ShiftModifier) << Kind::Down
                                             << QStringLiteral("#") << -1;
        QTest::newRow("sales Alt+3") << sales << int(Qt::Key_3) << Qt::KeyboardModifiers(Qt::AltModifier)
                                     << Kind::Down << QString() << -1;
        QTest::newRow("sales Control+T") << sales << int(Qt::Key_T) << ctrl << Kind::Down << QString() << -1;
        // Not a digit key, although its name contains a 3.
        QTest::newRow("sales Control+F3") << sales << int(Qt::Key_F3) << ctrl << Kind::Down << QString() << -1;
        QTest::newRow("customer Control+1") << customer << int(Qt::Key_1) << ctrl << Kind::Down << QString() << 1;
        QTest::newRow("customer Control+5") << customer << int(Qt::Key_5) << ctrl << Kind::Down << QString() << 5;
        QTest::newRow("customer Control+Shift+1") << customer << int(Qt::Key_Exclam) << (ctrl | Qt::ShiftModifier)
                                                  << Kind::Down << QStringLiteral("!") << 1;
        // Just above the customer page's range of 1 to 5; the next row, 0, is just below it. Both
        // digits open a tab on the sales screen.
        QTest::newRow("customer Control+6") << customer << int(Qt::Key_6) << ctrl << Kind::Down << QString() << -1;
        QTest::newRow("customer Control+0") << customer << int(Qt::Key_0) << ctrl << Kind::Down << QString() << -1;
        QTest::newRow("customer Control+9") << customer << int(Qt::Key_9) << ctrl << Kind::Down << QString() << -1;
        QTest::newRow("customer 1 alone") << customer << int(Qt::Key_1) << none << Kind::Down << QString() << -1;
        QTest::newRow("customer repeat of Control+2") << customer << int(Qt::Key_2) << ctrl << Kind::Repeat
                                                      << QString() << -1;
        QTest::newRow("customer release of Control+2") << customer << int(Qt::Key_2) << ctrl << Kind::Up
                                                       << QString() << -1;
        QTest::newRow("customer keypad Control+2") << customer << int(Qt::Key_2) << (ctrl | Qt::KeypadModifier)
                                                   << Kind::Down << QString() << -1;
    }
    void fixedTabKeysWithoutTemplate()
    {
        QFETCH(QString, screen);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(Kind, kind);
        QFETCH(QString, text);
        QFETCH(int, tab);
        QStringList calls;
        // No template is loaded here, so a handled result can only come from the fixed keys.
        const auto event = keyEvent(key, modifiers, kind, text);
        const KeyEventResult result = handleTabs(screen, event.get(), calls);
        // Tab 0 is a real tab, so "ignored" is marked by a negative number and not by zero.
        if (tab < 0) {
            QCOMPARE(result, KeyEventResult::ignored);
            QVERIFY(calls.isEmpty());
        } else {
            QCOMPARE(result, KeyEventResult::handled);
            QCOMPARE(calls, QStringList{QStringLiteral("open_tab ") + QString::number(tab)});
            const QString prefix = screen == QLatin1String("sales") ? QStringLiteral("SALES_SHORTCUTS: ")
                                                                     : QStringLiteral("CUSTOMER_SHORTCUTS: ");
            // The words "via fallback" mark the fixed keys; a template binding logs "via dynamic
            // shortcut" instead.
            QVERIFY(logContains(prefix + QStringLiteral("Open tab ") + QString::number(tab)
                                + QStringLiteral(" shortcut triggered via fallback")));
        }
    }

    // Holding Control+3 sends one key-down and then repeats: one switch.
    void heldFixedTabKeySwitchesOnce()
    {
        QStringList calls;
        const SalesShortcutCallbacks callbacks = salesCallbacks(calls);
        const auto down = keyEvent(Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(SalesShortcutsHelper::handleSalesShortcuts(down.get(), callbacks), KeyEventResult::handled);
        // Each repeat has to be reported as ignored. With the key-down before and the release
        // after, six events leave one entry in the list.
        for (int i = 0; i < 4; ++i) {
            const auto repeat = keyEvent(Qt::Key_3, Qt::ControlModifier, Kind::Repeat);
            QCOMPARE(SalesShortcutsHelper::handleSalesShortcuts(repeat.get(), callbacks), KeyEventResult::ignored);
        }
        const auto up = keyEvent(Qt::Key_3, Qt::ControlModifier, Kind::Up);
        QCOMPARE(SalesShortcutsHelper::handleSalesShortcuts(up.get(), callbacks), KeyEventResult::ignored);
        QCOMPARE(calls, QStringList{QStringLiteral("open_tab 3")});
    }

    // A template without tab actions leaves the fixed keys working.
    void fixedTabKeysWithATemplateLackingTabs()
    {
        loadTemplate({{QStringLiteral("sales"), QStringLiteral("new_tab"), QStringLiteral("Ctrl+T")}});
        QStringList calls;
        // The sales module does have a binding, but on another key and for another action, so
        // Control+5 falls through to the fixed keys.
        const auto event = keyEvent(Qt::Key_5, Qt::ControlModifier);
        QCOMPARE(SalesShortcutsHelper::handleSalesShortcuts(event.get(), salesCallbacks(calls)),
                 KeyEventResult::handled);
        QCOMPARE(calls, QStringList{QStringLiteral("open_tab 5")});
    }

    // The named actions are tested before the tab keys.
    void namedActionOnControlDigitWins()
    {
        // Three routes could claim Control+3: the tab binding, listed first, the print_bill
        // binding and the fixed key. Exactly one may run.
        loadTemplate({{QStringLiteral("sales"), QStringLiteral("open_tab_3"), QStringLiteral("Ctrl+3")},
                      {QStringLiteral("sales"), QStringLiteral("print_bill"), QStringLiteral("Ctrl+3")}});
        QStringList calls;
        const auto event = keyEvent(Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(SalesShortcutsHelper::handleSalesShortcuts(event.get(), salesCallbacks(calls)),
                 KeyEventResult::handled);
        QCOMPARE(calls, QStringList{QStringLiteral("print_bill")});
        // Both tab routes log "Open tab 3", so this one check rules out both.
        QVERIFY(!logContains(QStringLiteral("Open tab 3")));
    }

    // Control is held with keys that are not digits, so the fixed tab keys cannot answer either,
    // and the handler has to report them as ignored.
    void noTemplateLeavesNamedActionsInert()
    {
        QStringList calls;
        for (int key : {int(Qt::Key_T), int(Qt::Key_W), int(Qt::Key_P), int(Qt::Key_Home)}) {
            const auto event = keyEvent(key, Qt::ControlModifier);
            QCOMPARE(SalesShortcutsHelper::handleSalesShortcuts(event.get(), salesCallbacks(calls)),
                     KeyEventResult::ignored);
        }
        QVERIFY(calls.isEmpty());
    }

    // The compact-sales screen passes nothing for some actions: their keys are still taken.
    void unsetCallbackStillHandlesItsKey()
    {
        loadTemplate({{QStringLiteral("sales"), QStringLiteral("print_bill"), QStringLiteral("Ctrl+P")}});
        const auto event = keyEvent(Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(SalesShortcutsHelper::handleSalesShortcuts(event.get(), SalesShortcutCallbacks{}),
                 KeyEventResult::handled);
        QVERIFY(logContains(QStringLiteral("SALES_SHORTCUTS: Print bill shortcut triggered")));
        // The same rule on the fixed-key route: the template binds no tab, and the tab callback is
        // unset.
        const auto tab = keyEvent(Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(SalesShortcutsHelper::handleSalesShortcuts(tab.get(), SalesShortcutCallbacks{}),
                 KeyEventResult::handled);
    }

    // Another module's bindings do not reach the sales handler.
    void salesReadsOnlyItsModule()
    {
        // Both modules bind the key that is sent. "Sales" with a capital S shows that the module
        // name is matched with regard to case.
        loadTemplate({{QStringLiteral("purchase"), QStringLiteral("save_draft"), QStringLiteral("Ctrl+D")},
                      {QStringLiteral("Sales"), QStringLiteral("save_draft"), QStringLiteral("Ctrl+D")}});
        QStringList calls;
        const auto event = keyEvent(Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(SalesShortcutsHelper::handleSalesShortcuts(event.get(), salesCallbacks(calls)),
                 KeyEventResult::ignored);
        QVERIFY(calls.isEmpty());
    }

    // The purchase screen has no tab keys.
    void purchaseIgnoresControlDigits()
    {
        // The same event opens tab 3 on the sales screen; no template is loaded, so only a fixed
        // key could react to it.
        QStringList calls;
        const auto event = keyEvent(Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(PurchaseShortcutsHelper::handlePurchaseShortcuts(event.get(), purchaseCallbacks(calls)),
                 KeyEventResult::ignored);
        QVERIFY(calls.isEmpty());
    }

    // Return form, add-inventory and transfer: only "move_to_first_row" of their own module.
    void moveScreensReactOnlyToTheFirstRowKey_data()
    {
        // The column holds an index into kMoveScreens, because a MoveScreen itself would need a
        // registered metatype.
        QTest::addColumn<int>("screen");
        for (int i = 0; i < int(std::size(kMoveScreens)); ++i)
            QTest::newRow(kMoveScreens[i].module) << i;
    }
    void moveScreensReactOnlyToTheFirstRowKey()
    {
        QFETCH(int, screen);
        const MoveScreen &s = kMoveScreens[screen];
        const QString module = QString::fromLatin1(s.module);
        // Three of the four bindings are decoys: two other actions of the same module, and the
        // right action under another module.
        loadTemplate({{module, QStringLiteral("save_draft"), QStringLiteral("Ctrl+D")},
                      {module, QStringLiteral("delete_row"), QStringLiteral("Ctrl+Delete")},
                      {module, QStringLiteral("move_to_first_row"), QStringLiteral("Ctrl+Home")},
                      {QStringLiteral("sales"), QStringLiteral("move_to_first_row"), QStringLiteral("F9")}});
        int moves = 0;
        const std::function<void()> onMove = [&moves] { ++moves; };

        const auto home = keyEvent(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(s.handle(home.get(), onMove), KeyEventResult::handled);
        QCOMPARE(moves, 1);
        QVERIFY(logContains(QString::fromLatin1(s.prefix) + QStringLiteral("Move to first row shortcut triggered")));
        // A held key moves again on each repeat, so the count goes from one to two.
        const auto held = keyEvent(Qt::Key_Home, Qt::ControlModifier, Kind::Repeat);
        QCOMPARE(s.handle(held.get(), onMove), KeyEventResult::handled);
        QCOMPARE(moves, 2);

        // These are, in turn, the two other bindings of the module, the sales module's key, a
        // fixed tab key of other screens, and Home without the Control its binding asks for.
        const std::pair<int, Qt::KeyboardModifiers> others[] = {
            {Qt::Key_D, Qt::ControlModifier}, {Qt::Key_Delete, Qt::ControlModifier}, {Qt::Key_F9, {}},
            {Qt::Key_1, Qt::ControlModifier}, {Qt::Key_Home, {}},
        };
        for (const auto &[key, modifiers] : others) {
            const auto event = keyEvent(key, modifiers);
            QCOMPARE(s.handle(event.get(), onMove), KeyEventResult::ignored);
        }
        // The count checked after this release is still two, which covers the five keys above as
        // well.
        const auto up = keyEvent(Qt::Key_Home, Qt::ControlModifier, Kind::Up);
        QCOMPARE(s.handle(up.get(), onMove), KeyEventResult::ignored);
        QCOMPARE(moves, 2);
        // An unset callback: the key is still taken.
        QCOMPARE(s.handle(home.get(), {}), KeyEventResult::handled);
    }

    // One template checks the order of the customer page's tabs, its limit of five and its choice
    // of module.
    void customerTemplateTabs()
    {
        // open_tab_2 listed first, both on Alt+2: tab 1 is tested first.
        loadTemplate({{QStringLiteral("customer"), QStringLiteral("open_tab_2"), QStringLiteral("Alt+2")},
                      {QStringLiteral("customer"), QStringLiteral("open_tab_1"), QStringLiteral("Alt+2")},
                      {QStringLiteral("customer"), QStringLiteral("open_tab_4"), QStringLiteral("F7")},
                      // Tabs beyond five are not the customer page's.
                      {QStringLiteral("customer"), QStringLiteral("open_tab_6"), QStringLiteral("F8")},
                      {QStringLiteral("sales"), QStringLiteral("open_tab_3"), QStringLiteral("F9")}});
        QList<int> tabs;
        // Keeps the bare tab numbers, so the final comparison shows both which tabs were opened
        // and in what order.
        const auto onTab = [&tabs](int n) { tabs.append(n); };
        const auto alt2 = keyEvent(Qt::Key_2, Qt::AltModifier);
        QCOMPARE(CustomerShortcutsHelper::handleCustomerShortcuts(alt2.get(), onTab), KeyEventResult::handled);
        // Sent as a repeat without a key-down before it: a template binding is honoured on repeats
        // here too.
        const auto f7 = keyEvent(Qt::Key_F7, {}, Kind::Repeat);
        QCOMPARE(CustomerShortcutsHelper::handleCustomerShortcuts(f7.get(), onTab), KeyEventResult::handled);
        const auto f7Up = keyEvent(Qt::Key_F7, {}, Kind::Up);
        QCOMPARE(CustomerShortcutsHelper::handleCustomerShortcuts(f7Up.get(), onTab), KeyEventResult::ignored);
        // F8 is bound to tab 6 of this module and F9 to a tab of the sales module, so both have to
        // be passed on.
        for (int key : {int(Qt::Key_F8), int(Qt::Key_F9)}) {
            const auto event = keyEvent(key);
            QCOMPARE(CustomerShortcutsHelper::handleCustomerShortcuts(event.get(), onTab), KeyEventResult::ignored);
        }
        // Five events leave two entries: Alt+2 gives 1 and the repeat of F7 gives 4, while the
        // release, F8 and F9 add nothing.
        QCOMPARE(tabs, (QList<int>{1, 4}));
        QVERIFY(logContains(QStringLiteral("CUSTOMER_SHORTCUTS: Open tab 1 shortcut triggered via dynamic shortcut")));
        QVERIFY(logContains(QStringLiteral("CUSTOMER_SHORTCUTS: Open tab 4 shortcut triggered via dynamic shortcut")));
    }

    // A callback that throws: the handler's error line, and the event passes on.
    void throwingCallbackIsLoggedAndIgnored_data()
    {
        // The first column picks the branch in the test body. It is not always a module name:
        // "sales tab" is the sales handler reached through its tab callback.
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("sales") << QStringLiteral("sales") << QStringLiteral("SALES_SHORTCUTS: ");
        QTest::newRow("sales tab") << QStringLiteral("sales tab") << QStringLiteral("SALES_SHORTCUTS: ");
        QTest::newRow("purchase") << QStringLiteral("purchase") << QStringLiteral("PURCHASE_SHORTCUTS: ");
        QTest::newRow("customer") << QStringLiteral("customer") << QStringLiteral("CUSTOMER_SHORTCUTS: ");
        for (const MoveScreen &s : kMoveScreens)
            QTest::newRow(s.module) << QString::fromLatin1(s.module) << QString::fromLatin1(s.prefix);
    }
    void throwingCallbackIsLoggedAndIgnored()
    {
        QFETCH(QString, handler);
        QFETCH(QString, prefix);
        // Takes no argument, so it fits the named actions and the move callback; the tab callbacks
        // below need a lambda with an int parameter.
        const auto fail = [] { throw std::runtime_error("callback failed"); };
        const QString home = QStringLiteral("Ctrl+Home");
        const QString first = QStringLiteral("move_to_first_row");
        // One template serves all rows, since a handler reads only its own module. Customer has no
        // entry and sales has no tab entry, because those two rows use the fixed Control+2.
        loadTemplate({{QStringLiteral("sales"), QStringLiteral("new_tab"), home},
                      {QStringLiteral("purchase"), QStringLiteral("save_draft"), home},
                      {QStringLiteral("purchase_return"), first, home},
                      {QStringLiteral("add_inventory"), first, home},
                      {QStringLiteral("inventory_transfer"), first, home}});
        const auto homeKey = keyEvent(Qt::Key_Home, Qt::ControlModifier);
        const auto digit = keyEvent(Qt::Key_2, Qt::ControlModifier);
        // Starts as the opposite of what is expected, so a row whose name matches no branch fails
        // instead of passing unnoticed.
        KeyEventResult result = KeyEventResult::handled;
        if (handler == QLatin1String("sales")) {
            SalesShortcutCallbacks c;
            c.onNewTab = fail;
            result = SalesShortcutsHelper::handleSalesShortcuts(homeKey.get(), c);
        } else if (handler == QLatin1String("sales tab")) {
            SalesShortcutCallbacks c;
            c.onOpenTab = [](int) { throw std::runtime_error("callback failed"); };
            result = SalesShortcutsHelper::handleSalesShortcuts(digit.get(), c);
        } else if (handler == QLatin1String("purchase")) {
            PurchaseShortcutCallbacks c;
            c.onSaveDraft = fail;
            result = PurchaseShortcutsHelper::handlePurchaseShortcuts(homeKey.get(), c);
        } else if (handler == QLatin1String("customer")) {
            result = CustomerShortcutsHelper::handleCustomerShortcuts(
                digit.get(), [](int) { throw std::runtime_error("callback failed"); });
        } else {
            // The row name is the module name here, so at most one screen's handler is called.
            for (const MoveScreen &s : kMoveScreens)
                if (handler == QLatin1String(s.module))
                    result = s.handle(homeKey.get(), fail);
        }
        // The handler has to catch the exception itself; if it escaped, neither of these checks
        // would be reached.
        QCOMPARE(result, KeyEventResult::ignored);
        // The end of the line is the exception's what() text, so the cause must be carried into
        // the log.
        QVERIFY(logContains(prefix + QStringLiteral("Error handling shortcuts: callback failed")));
    }

    // The help lists: the module's bindings in template order, texts untouched.
    void bindingLists_data()
    {
        QTest::addColumn<QString>("module");
        QTest::newRow("sales") << QStringLiteral("sales");
        QTest::newRow("purchase") << QStringLiteral("purchase");
        QTest::newRow("add_inventory") << QStringLiteral("add_inventory");
        QTest::newRow("inventory_transfer") << QStringLiteral("inventory_transfer");
    }
    void bindingLists()
    {
        QFETCH(QString, module);
        // The return type is deduced, so all four getters have to return the same type. A name
        // matching none of the tests falls through to inventory transfer.
        const auto listOf = [](const QString &m) {
            if (m == QLatin1String("sales"))
                return SalesShortcutsHelper::getSalesShortcuts();
            if (m == QLatin1String("purchase"))
                return PurchaseShortcutsHelper::getPurchaseShortcuts();
            if (m == QLatin1String("add_inventory"))
                return AddInventoryShortcutsHelper::getAddInventoryShortcuts();
            return InventoryTransferShortcutsHelper::getInventoryTransferShortcuts();
        };
        QVERIFY(listOf(module).isEmpty()); // no template yet

        // The action names are not in alphabetical order, so a sorted list would be noticed. The
        // lower-case "ctrl+s" and the spaces around the plus signs would show any rewriting of the
        // key text, and the foreign entry in between must be skipped.
        loadTemplate({{module, QStringLiteral("zeta"), QStringLiteral("ctrl+s"), QStringLiteral("Save it")},
                      {QStringLiteral("other"), QStringLiteral("x"), QStringLiteral("F1"), QStringLiteral("Other")},
                      {module, QStringLiteral("alpha"), QStringLiteral("F5"), QString()},
                      {module, QStringLiteral("mid"), QStringLiteral("Ctrl + Shift + PageDown"),
                       QStringLiteral("Next page of results")}});
        // Each map has exactly two entries. The action name is not among them, and an additional
        // entry would make the comparison fail.
        const QList<QVariantMap> expected{
            {{QStringLiteral("keys"), QStringLiteral("ctrl+s")},
             {QStringLiteral("description"), QStringLiteral("Save it")}},
            {{QStringLiteral("keys"), QStringLiteral("F5")}, {QStringLiteral("description"), QString()}},
            {{QStringLiteral("keys"), QStringLiteral("Ctrl + Shift + PageDown")},
             {QStringLiteral("description"), QStringLiteral("Next page of results")}},
        };
        QCOMPARE(listOf(module), expected);
        // A template without the module lists nothing.
        loadTemplate({{QStringLiteral("other"), QStringLiteral("x"), QStringLiteral("F1")}});
        // The second load replaces the first template instead of adding to it, so the module's
        // three bindings are gone.
        QVERIFY(listOf(module).isEmpty());
    }
};

// Supplies main with an application object and runs the private slots as tests. The class uses
// Q_OBJECT inside a .cpp file, so the output of moc has to be included after the class definition.
QTEST_MAIN(TestScreenShortcutHelpers)
#include "test_screen_shortcut_helpers.moc"
