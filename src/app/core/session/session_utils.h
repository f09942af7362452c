#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

// Logout, used by every logout path of the system.
class SessionUtils {
public:
    enum class Kind {
        UserChosen, // settings page, end of migration: nothing changes when the server refuses
        Forced,     // response policy: the local session ends even when the server is unreachable
        Closing     // window close: waits for the server, keeps the pages
    };
    // The logout request of start-up, supplied by the root at start: the
    // decoded reply of a 200, nothing otherwise; the time-out bounds the wait.
    using LogoutService =
        std::function<QCoro::Task<std::optional<QJsonObject>>(QWidget *context, std::chrono::milliseconds timeout)>;
    static void setLogoutService(LogoutService service);

    // How long a forced or closing logout waits for the server before the
    // local session ends anyway.
    static constexpr std::chrono::milliseconds kBoundedLogoutWait{5000};
    static std::chrono::milliseconds boundedLogoutWait();
    static void setBoundedLogoutWaitForTesting(std::chrono::milliseconds wait);

    // Completes when the logout has run (or failed). Forced and closing
    // logouts wait at most boundedLogoutWait() for the server.
    static QCoro::Task<void> sessionTimeout(QWidget *context, QString message, bool redirectToSplash = true,
                                            Kind kind = Kind::UserChosen);
    // Starts a forced logout unless one is already running (several failing replies start one).
    static void forceLogout(QWidget *context, const QString &message);
    static bool forcedLogoutRunning();
    // Ends the local session: preferences, header map, the session's state
    // objects (SharedStates::renewSession), settings page, the signed-in
    // flag, session listeners.
    static void clearLocalSession(QWidget *context);

    // Whether a user is signed in: set by sign-in just before it notifies the
    // session listeners, cleared with the local session. Periodic requests
    // send nothing while it is off.
    static bool isSignedIn();
    static void markSignedIn();
    // Counts session changes (sign-in, local sign-out). A reply is judged
    // against the session it was sent in.
    static quint64 sessionGeneration();
    static void resetSignedInForTesting();
};
