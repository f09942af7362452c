/*
 * Keeps one guarded pointer to the navigator and answers from it, so a destroyed navigator reads
 * as null.
 */
#include "core/navigation/global_key_service.h"

#include "core/navigation/navigator.h"

namespace {
QPointer<Navigator> &nav()
{
    static QPointer<Navigator> n;
    return n;
}
} // namespace

Navigator *GlobalKeyService::navigator()
{
    return nav().data();
}

void GlobalKeyService::setNavigator(Navigator *navigator)
{
    nav() = navigator;
}

QWidget *GlobalKeyService::currentContext()
{
    return nav() ? nav()->currentPage() : nullptr;
}

bool GlobalKeyService::isMounted(const QPointer<QWidget> &context)
{
    if (!context)
        return false;
    // Navigator::discard marks only the page itself, so a widget inside it learns of the removal
    // through its parents.
    for (const QWidget *w = context.data(); w; w = w->parentWidget())
        if (w->property("_brivanaUnmounted").toBool())
            return false;
    return true;
}
