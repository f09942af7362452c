/*
 * Loads a shortcut template, by name from the server or from JSON text, and answers module and
 * action lookups from the stored result. Both ways of loading end in setTemplate, which changes
 * the template, its name and the initialised flag together in one static state. A load that fails
 * ends there too, without a template, which is why the lookups test the template as well as the
 * flag. The server path is a coroutine, so other code runs while it waits and a second start can
 * overtake the first.
 */
#include "shortcuts/services/shortcut_manager.h"

#include "core/logging/logger.h"
#include "core/session/store_settings.h"
#include "shortcuts/services/shortcut_service.h"

#include <stdexcept>

namespace {
struct ManagerState {
    std::optional<ShortcutTemplate> current;
    QString name;
    bool initialized = false;
    quint64 initializations = 0; // started so far; a reply for an older one is dropped
};

ManagerState &state()
{
    static ManagerState s;
    return s;
}
} // namespace

const std::optional<ShortcutTemplate> &ShortcutManager::currentTemplate()
{
    return state().current;
}

QString ShortcutManager::currentTemplateName()
{
    return state().name;
}

bool ShortcutManager::isInitialized()
{
    return state().initialized;
}

void ShortcutManager::setTemplate(const QString &templateName, std::optional<ShortcutTemplate> loaded)
{
    state().current = std::move(loaded);
    state().name = templateName;
    state().initialized = true;
}

QCoro::Task<void> ShortcutManager::initialize(QWidget *context)
{
    // Two overlapping sign-ins get runs 1 and 2. When the reply to run 1 arrives the counter reads
    // 2, so it is dropped, whichever reply comes first.
    const quint64 run = ++state().initializations;
    // Filled by either handler, so both kinds of exception share the steps after the try block.
    QString error;
    try {
        const QString name =
            StoreSettings::shortcutType.isEmpty() ? QStringLiteral("default") : StoreSettings::shortcutType;
        Logger::writeLog(QStringLiteral("SHORTCUT_MANAGER: Initializing with template: ") + name, true);
        // Set before the wait, while the template is still the previous one, so name and template
        // can differ until the reply is taken.
        state().name = name;
        std::optional<ShortcutTemplate> loaded = co_await ShortcutService::fetchShortcutTemplate(name, context);
        if (run != state().initializations) {
            Logger::writeLog(QStringLiteral("SHORTCUT_MANAGER: Dropping template ") + name
                                 + QStringLiteral(", a later sign-in loads its own"),
                             true);
            co_return;
        }
        // Not an error: the requested name is kept with no template behind it, whereas an
        // exception stores the name "none".
        if (!loaded)
            Logger::writeLog(QStringLiteral("SHORTCUT_MANAGER: Template ") + name
                                 + QStringLiteral(" not found, no shortcuts will be available"),
                             true);
        setTemplate(name, std::move(loaded));
        Logger::writeLog(QStringLiteral("SHORTCUT_MANAGER: Initialized successfully with template: ") + name, true);
        co_return;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    // A failed older run must not wipe the template that a newer run has loaded or is about to
    // load.
    if (run != state().initializations)
        co_return;
    Logger::writeLog(QStringLiteral("SHORTCUT_MANAGER: Error during initialization: ") + error, true);
    setTemplate(QStringLiteral("none"), std::nullopt);
}

bool ShortcutManager::loadTemplate(const QString &templateName, const QByteArray &jsonText)
{
    try {
        // The text is parsed before setTemplate is entered, so a parse that throws has changed
        // nothing yet. The handler then replaces the old template with none.
        setTemplate(templateName, ShortcutTemplate::fromJsonText(jsonText));
        return true;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("SHORTCUT_MANAGER: Error during initialization: ") + QString::fromUtf8(e.what()),
                         true);
        setTemplate(QStringLiteral("none"), std::nullopt);
        return false;
    }
}

QStringList ShortcutManager::getAvailableModules()
{
    if (!state().initialized || !state().current)
        return {};
    return state().current->getAvailableModules();
}

QList<ShortcutConfig> ShortcutManager::getShortcutsForModule(const QString &module)
{
    // Also reached when a load has ended without a template, not just before the first load.
    if (!state().initialized || !state().current) {
        Logger::writeLog(QStringLiteral("SHORTCUT_MANAGER: Not initialized, returning empty shortcuts for module: ")
                             + module,
                         true);
        return {};
    }
    const QList<ShortcutConfig> list = state().current->getShortcutsForModule(module);
    Logger::writeLog(QStringLiteral("SHORTCUT_MANAGER: Retrieved ") + QString::number(list.size())
                     + QStringLiteral(" shortcuts for module: ") + module);
    return list;
}

std::optional<ShortcutConfig> ShortcutManager::getShortcutForAction(const QString &module, const QString &action)
{
    if (!state().initialized || !state().current)
        return std::nullopt;
    return state().current->getShortcutForAction(module, action);
}

void ShortcutManager::resetForTesting()
{
    // An initialisation still running from before must not land afterwards.
    const quint64 started = state().initializations;
    state() = ManagerState{};
    state().initializations = started;
}
