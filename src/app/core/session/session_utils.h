#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

// Logout, used by every logout path of the system.
class SessionUtils {
public:
    enum class Kind {
        UserChosen, // settings page, end of migration: nothing changes when the server refuses
        Forced,     // response policy: the local session ends even when the server is unreachable
        Closing     // window close: waits for the server, keeps the pages
    };
    // Completes when the logout has run (or failed).
    static QCoro::Task<void> sessionTimeout(QWidget *context, QString message, bool redirectToSplash = true,
                                            Kind kind = Kind::UserChosen);
    // Starts a forced logout unless one is already running (several failing replies start one).
    static void forceLogout(QWidget *context, const QString &message);
    static bool forcedLogoutRunning();
    // Ends the local session: preferences, header map, settings page, session listeners.
    static void clearLocalSession(QWidget *context);
};
