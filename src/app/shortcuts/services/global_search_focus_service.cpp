#include "shortcuts/services/global_search_focus_service.h"

#include "core/logging/logger.h"
#include "widgets/focus_helper.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

namespace {
QPointer<QLineEdit> &registered()
{
    static QPointer<QLineEdit> node;
    return node;
}

// Each focus request ends only its own bypass, so a quick second press is not cut short by the first.
int &requestGeneration()
{
    static int generation = 0;
    return generation;
}

bool usable(const QPointer<QLineEdit> &node)
{
    return node && node->window() && FocusHelper::canTakeFocus(node);
}

void forget(const QPointer<QLineEdit> &node)
{
    if (registered() == node)
        registered() = nullptr;
}
} // namespace

void GlobalSearchFocusService::setSearchFocusNode(QLineEdit *node)
{
    registered() = node;
    Logger::writeLog(QStringLiteral("GLOBAL_SEARCH_FOCUS: Search focus node set"));
}

void GlobalSearchFocusService::clear(QLineEdit *node)
{
    Logger::writeLog(QStringLiteral("GLOBAL_SEARCH_FOCUS: clear() called"));
    if (node && registered() == node)
        registered() = nullptr;
    focusBypassActive = false;
}

QLineEdit *GlobalSearchFocusService::searchFocusNode()
{
    return registered().data();
}

void GlobalSearchFocusService::focusOnSearchBar()
{
    const QPointer<QLineEdit> node = registered();
    if (!usable(node))
        return;
    focusBypassActive = true;
    const int generation = ++requestGeneration();
    // Timed on the application, not the field: a field gone meanwhile must still end the bypass.
    QTimer::singleShot(kFocusDelayMs, QCoreApplication::instance(), [node, generation] {
        if (!usable(node)) {
            forget(node);
            if (generation == requestGeneration())
                focusBypassActive = false;
            return;
        }
        node->setFocus(Qt::ShortcutFocusReason);
        QTimer::singleShot(kBypassHoldMs, QCoreApplication::instance(), [generation] {
            if (generation == requestGeneration())
                focusBypassActive = false;
        });
    });
}
