/*
 * Runs logout from the server request to the local clean-up and the return to the splash screen.
 * sessionTimeout() asks the registered service, decides from the reply and the kind whether the
 * local session ends, and then calls clearLocalSession(). forceLogout() starts the same path in
 * the background, one run at a time. The signed-in flag, session counter and running flag are
 * process-wide statics, so the service must be registered before the first logout.
 */
#include "core/session/session_utils.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/network/log_masking.h"
#include "core/session/session_providers.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/preferences.h"

#include <QPointer>

namespace {
SessionUtils::LogoutService &logoutService()
{
    static SessionUtils::LogoutService service;
    return service;
}

std::chrono::milliseconds &boundedWait()
{
    static std::chrono::milliseconds wait = SessionUtils::kBoundedLogoutWait;
    return wait;
}

bool &forcedRunning()
{
    static bool running = false;
    return running;
}

// A stored password marks that the user wants to be remembered: then the three sign-in entries
// survive, otherwise everything goes. allKeys() returns a separate list, so removing entries
// during the loop is fine.
void clearPreferences()
{
    QSettings &prefs = Preferences::store();
    if (prefs.contains(QStringLiteral("password"))) {
        static const QStringList keep{QStringLiteral("savePassword"), QStringLiteral("password"),
                                      QStringLiteral("phoneNumber")};
        for (const QString &key : prefs.allKeys())
            if (!keep.contains(key))
                prefs.remove(key);
    } else {
        prefs.clear();
    }
    prefs.sync();
}

void reduceHeaders()
{
    HeaderMap &headers = ApiConstants::prodDBHeaders();
    Logger::writeLog(QStringLiteral("Before: ") + LogMasking::headers(headers));
    static const QStringList keep{QStringLiteral("environment"), QStringLiteral("application"), QStringLiteral("storeID")};
    // erase() returns the following entry, so the iterator advances by hand only when a header is
    // kept.
    for (auto it = headers.begin(); it != headers.end();) {
        if (keep.contains(it.key()))
            ++it;
        else
            it = headers.erase(it);
    }
    Logger::writeLog(QStringLiteral("After: ") + LogMasking::headers(headers));
}
} // namespace

void SessionUtils::setLogoutService(LogoutService service)
{
    logoutService() = std::move(service);
}

std::chrono::milliseconds SessionUtils::boundedLogoutWait()
{
    return boundedWait();
}

void SessionUtils::setBoundedLogoutWaitForTesting(std::chrono::milliseconds wait)
{
    boundedWait() = wait;
}

namespace {
bool &signedInFlag()
{
    static bool signedIn = false;
    return signedIn;
}

quint64 &generationCounter()
{
    static quint64 generation = 0;
    return generation;
}
} // namespace

bool SessionUtils::isSignedIn()
{
    return signedInFlag();
}

quint64 SessionUtils::sessionGeneration()
{
    return generationCounter();
}

// Raising the counter as well lets a reply sent before this sign-in be recognised as belonging to
// an older session.
void SessionUtils::markSignedIn()
{
    signedInFlag() = true;
    ++generationCounter();
}

// Leaves the counter alone, so compare generations with each other and not with a fixed number.
void SessionUtils::resetSignedInForTesting()
{
    signedInFlag() = false;
}

// The order matters: flag and counter change first, so code triggered by the later steps already
// sees a signed-out session, and the session listeners are told last, when the state has been
// renewed.
void SessionUtils::clearLocalSession(QWidget *context)
{
    Q_UNUSED(context)
    signedInFlag() = false;
    ++generationCounter();
    clearPreferences();
    reduceHeaders();
    // Bills, drafts, the day's history, the walk-in customer and the forms
    // of this session go; the next sign-in starts clean.
    SharedStates::renewSession();
    SharedStates::get<SettingProvider>()->updateLoading(false);
    SharedStates::get<SessionProvider>()->notifyListeners();
}

QCoro::Task<void> SessionUtils::sessionTimeout(QWidget *context, QString message, bool redirectToSplash, Kind kind)
{
    // The widget may be destroyed while the request is awaited; the guarded pointer then reads as
    // null instead of dangling.
    QPointer<QWidget> ctx(context);
    std::optional<QJsonObject> reply;
    if (const LogoutService service = logoutService()) {
        // A logout the user chose passes 0 in place of the bounded wait that forced and closing
        // ones get.
        const std::chrono::milliseconds bound = kind == Kind::UserChosen ? std::chrono::milliseconds{0} : boundedWait();
        QWidget *const where = ctx ? ctx.data() : GlobalKeyService::currentContext();
        reply = co_await service(where, bound);
    } else {
        Logger::writeLog(QStringLiteral("Error in logout: no logout service"));
    }
    // A forced logout ends the local session even when the server cannot be
    // reached: the session is already dead on the server's side.
    if (!reply && kind != Kind::Forced)
        co_return;
    clearLocalSession(ctx);
    if (redirectToSplash) {
        // Without a navigator the session is still cleared; just the page change is skipped.
        if (Navigator *nav = GlobalKeyService::navigator())
            nav->replaceAll(ScreenFactory::create(QStringLiteral("SplashScreenView"), {true, message, QString()}));
    }
}

void SessionUtils::forceLogout(QWidget *context, const QString &message)
{
    if (forcedRunning())
        return;
    // Set before the task starts, since it runs at once up to its first suspension and a further
    // failing reply could call in again.
    forcedRunning() = true;
    // Captures nothing: the lambda object is gone once this method returns, while its parameters
    // live on in the coroutine.
    auto run = [](QPointer<QWidget> ctx, QString msg) -> QCoro::Task<void> {
        // The destructor clears the flag on an exception too; otherwise one failed run would block
        // later forced logouts.
        struct Reset {
            ~Reset() { forcedRunning() = false; }
        } reset;
        co_await sessionTimeout(ctx, msg, true, Kind::Forced);
    };
    fireAndForget(run(QPointer<QWidget>(context), message), QStringLiteral("forced logout"));
}

bool SessionUtils::forcedLogoutRunning()
{
    return forcedRunning();
}
