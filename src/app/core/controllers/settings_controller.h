#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>
#include <QPointer>

class QWidget;
class SignedInUserState;

// The two loads of the settings page. Lives as long as the application; it
// has no fields and never notifies.
class SettingsController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    // Fills LogMailSettings from the configuration document "mailDetails".
    // Failures are logged; the fields not yet set keep their values.
    QCoro::Task<void> getMailDetails(QWidget *context);

    // Fills the user record of `owner` and its roles from
    // "getUserDataBasedOnUserID/". The record is replaced only by a complete
    // reply; any other outcome is logged and leaves it as it was. Nothing
    // happens when the owner is gone, or holds another user, by the time the
    // reply arrives.
    QCoro::Task<void> fetchUserDataBasedOnUserID(QWidget *context, QPointer<SignedInUserState> owner);
};
