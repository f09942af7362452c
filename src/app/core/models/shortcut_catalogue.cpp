/*
 * Keeps two look-up functions and forwards each query to them; until setLookups has supplied them,
 * both queries answer with an empty list.
 */
#include "core/models/shortcut_catalogue.h"

namespace {
// Built on first use, so it is ready even for a call made during static initialization.
ShortcutCatalogue::ModulesLookup &modulesLookup()
{
    static ShortcutCatalogue::ModulesLookup lookup;
    return lookup;
}
ShortcutCatalogue::ShortcutsLookup &shortcutsLookup()
{
    static ShortcutCatalogue::ShortcutsLookup lookup;
    return lookup;
}
} // namespace

void ShortcutCatalogue::setLookups(ModulesLookup modules, ShortcutsLookup shortcuts)
{
    modulesLookup() = std::move(modules);
    shortcutsLookup() = std::move(shortcuts);
}

QStringList ShortcutCatalogue::availableModules()
{
    return modulesLookup() ? modulesLookup()() : QStringList();
}

QList<ShortcutListEntry> ShortcutCatalogue::shortcutsForModule(const QString &module)
{
    return shortcutsLookup() ? shortcutsLookup()(module) : QList<ShortcutListEntry>();
}
