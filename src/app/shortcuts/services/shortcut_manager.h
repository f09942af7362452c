#pragma once

#include "shortcuts/models/shortcut_config.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// The store's shortcut template, application-wide; every list of shortcuts
// looks its bindings up here.
class ShortcutManager {
public:
    ShortcutManager() = delete;

    // The loaded template; none while none is loaded.
    static const std::optional<ShortcutTemplate> &currentTemplate();
    static QString currentTemplateName();
    static bool isInitialized();

    // Fetches the template that StoreSettings::shortcutType names and takes it
    // (none when the fetch fails); lookups meanwhile see the previous one.
    // When sign-ins overlap, the last one started wins. Never throws.
    static QCoro::Task<void> initialize(QWidget *context);

    // Takes the result of loading the named template (none: it was not
    // found); the manager counts as initialised from then on.
    static void setTemplate(const QString &templateName, std::optional<ShortcutTemplate> loaded);
    // Reads a template from the server's JSON text and takes it; false (and
    // no template) when the text is not a template.
    static bool loadTemplate(const QString &templateName, const QByteArray &jsonText);

    // Module names in the template's order; empty while no template is loaded.
    static QStringList getAvailableModules();
    // The module's bindings in the template's order; empty when the module is
    // not in the template or no template is loaded.
    static QList<ShortcutConfig> getShortcutsForModule(const QString &module);

    // The first binding of the action in the module; none when no template
    // is loaded or it lacks the module or action. Names are case-sensitive.
    static std::optional<ShortcutConfig> getShortcutForAction(const QString &module, const QString &action);

    // Back to the state before the first sign-in.
    static void resetForTesting();
};
