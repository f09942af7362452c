#include "shortcuts/services/shortcut_manager.h"

#include "core/logging/logger.h"

#include <stdexcept>

namespace {
struct ManagerState {
    std::optional<ShortcutTemplate> current;
    QString name;
    bool initialized = false;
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

bool ShortcutManager::loadTemplate(const QString &templateName, const QByteArray &jsonText)
{
    try {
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
    state() = ManagerState{};
}
