/*
 * Looks the session's notifications up in SharedStates on each call, caching nothing here.
 */
#include "core/controllers/top_bar_notifications.h"

#include "core/state/shared_states.h"

TopBarNotifications &TopBarNotifications::session()
{
    return *SharedStates::get<TopBarNotifications>();
}

QPointer<TopBarNotifications> TopBarNotifications::current()
{
    // QPointer does not own the object and turns null once it is destroyed.
    return QPointer<TopBarNotifications>(SharedStates::get<TopBarNotifications>());
}
