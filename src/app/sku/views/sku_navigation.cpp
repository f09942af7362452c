/*
 * Opens, swaps and closes screens through the navigator that GlobalKeyService hands out. Without
 * one, push and replace log the screen's name and return null, so callers must check before using
 * the page, while close does nothing.
 */
#include "sku/views/sku_navigation.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"

#include <QWidget>

QWidget *SkuNavigation::push(const QString &screenClass, const QVariantList &arguments)
{
    Navigator *navigator = GlobalKeyService::navigator();
    if (!navigator) {
        Logger::writeLog(QStringLiteral("No navigator to open ") + screenClass);
        return nullptr;
    }
    return navigator->pushNamed(screenClass, arguments);
}

QWidget *SkuNavigation::replace(const QString &screenClass, const QVariantList &arguments)
{
    Navigator *navigator = GlobalKeyService::navigator();
    if (!navigator) {
        Logger::writeLog(QStringLiteral("No navigator to open ") + screenClass);
        return nullptr;
    }
    QWidget *page = ScreenFactory::create(screenClass, arguments);
    page->setProperty("routeArguments", arguments);
    navigator->replaceCurrent(page);
    return page;
}

void SkuNavigation::close(QWidget *page)
{
    Navigator *navigator = GlobalKeyService::navigator();
    // Pops only if this page is on top and another lies below. A late call for a covered page
    // would otherwise close the page above it.
    if (navigator && page && navigator->currentPage() == page && navigator->canPop())
        navigator->pop();
}
