#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One shortcut as lists of shortcuts show it.
struct ShortcutListEntry {
    QString description;
    QString keyCombination;
    bool operator==(const ShortcutListEntry &) const = default;
};

// The store's shortcut template as the frame lists it. The template lives
// with the keyboard shortcuts, above core/; the root supplies the look-ups at
// start. Without them there is nothing to list.
class ShortcutCatalogue {
public:
    using ModulesLookup = std::function<QStringList()>;
    using ShortcutsLookup = std::function<QList<ShortcutListEntry>(const QString &module)>;
    static void setLookups(ModulesLookup modules, ShortcutsLookup shortcuts);

    // Module names in the template's order; empty while no template is loaded.
    static QStringList availableModules();
    // The module's shortcuts in the template's order.
    static QList<ShortcutListEntry> shortcutsForModule(const QString &module);
};
