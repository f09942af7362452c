/*
 * Keeps a map from screen name to builder, plus one optional builder for pending pages. create()
 * tries the registered builder, then the pending-page builder, then the plain page, so an unknown
 * name still yields a widget. Registration must come before create() is called for that name.
 */
#include "core/navigation/screen_factory.h"

#include "core/logging/logger.h"
#include "core/navigation/module_pending_screen.h"

#include <QMap>

namespace {
// A function-local static, because ScreenRegistration objects in other source files may register
// before globals of this file would be constructed.
QMap<QString, ScreenFactory::Builder> &builders()
{
    static QMap<QString, ScreenFactory::Builder> map;
    return map;
}

ScreenFactory::PendingPageBuilder &pendingPageBuilder()
{
    static ScreenFactory::PendingPageBuilder builder;
    return builder;
}

} // namespace

bool ScreenFactory::registerScreen(const QString &screenClass, Builder builder)
{
    // A second registration under the same name replaces the first.
    builders().insert(screenClass, std::move(builder));
    return true;
}

bool ScreenFactory::isRegistered(const QString &screenClass)
{
    return builders().contains(screenClass);
}

QWidget *ScreenFactory::create(const QString &screenClass, const QVariantList &args)
{
    QWidget *screen = nullptr;
    if (const auto it = builders().constFind(screenClass); it != builders().cend())
        screen = (*it)(args);
    // Also taken when a registered builder returns null.
    if (!screen) {
        Logger::writeLog(QStringLiteral("SCREENS    | no screen registered for ") + screenClass);
        if (const PendingPageBuilder pending = pendingPageBuilder())
            screen = pending(screenClass, args);
        if (!screen)
            screen = createPlainPendingPage(screenClass);
    }
    // A builder that hands over another registered screen keeps that one's name.
    if (!screen->property("screenClass").isValid())
        screen->setProperty("screenClass", screenClass);
    return screen;
}

void ScreenFactory::setPendingPageBuilder(PendingPageBuilder builder)
{
    pendingPageBuilder() = std::move(builder);
}

QWidget *ScreenFactory::createPlainPendingPage(const QString &screenClass)
{
    return new ModulePendingScreen(screenClass);
}
