/*
 * Passes search-focus calls on to the installed functions; each function is tested before its
 * call, so a Service with only some of them set works too.
 */
#include "core/navigation/search_focus_hooks.h"

namespace {
SearchFocusHooks::Service &service()
{
    static SearchFocusHooks::Service s;
    return s;
}
} // namespace

void SearchFocusHooks::install(Service s)
{
    service() = std::move(s);
}

void SearchFocusHooks::setSearchFocusNode(QLineEdit *node)
{
    if (service().setSearchFocusNode)
        service().setSearchFocusNode(node);
}

void SearchFocusHooks::clear(QLineEdit *node)
{
    if (service().clear)
        service().clear(node);
}

bool SearchFocusHooks::focusBypassActive()
{
    return service().focusBypassActive && service().focusBypassActive();
}
