#include "startup/controllers/splash_screen_controller.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/platform/machine_identity.h"
#include "core/session/session_context.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>

SplashScreenController::SplashScreenController()
    : statusText(QStringLiteral("Checking connectivity to the backend server..."))
{
}

void SplashScreenController::init(QWidget *context, const QString &storeID, bool showMessage, const QString &message)
{
    userStoreSession.set(storeID, showMessage, message);
    statusText = storeID.isEmpty() ? QStringLiteral("Checking connectivity to the backend server...")
                                   : QStringLiteral("Switching store...");
    notifyListeners();
    fireAndForget(performStartupOperationsAndLoadData(context), QStringLiteral("splash start-up"));
}

void SplashScreenController::appendMessage(const QString &text)
{
    statusText += QLatin1Char('\n') + text;
    notifyListeners();
}

QCoro::Task<void> SplashScreenController::performStartupOperationsAndLoadData(QWidget *context)
{
    QPointer<QWidget> ctx(context);
    Logger::writeLog(QStringLiteral("STARTUP    | ") + QStringLiteral(" Loading splash screen; Loading initial data for Store ")
                         + SessionContext::currentStoreID,
                     true);
    appendMessage(QStringLiteral("Starting..."));
    readPreferences();
    SessionContext::machineUUID = getUUID().trimmed();
    Logger::writeLog(QStringLiteral("STARTUP    | ") + QStringLiteral(" ") + SessionContext::machineUUID);
    notifyListeners();
    appendMessage(QStringLiteral("Fetching configurations..."));
    isLoggedIn = false;
    notifyListeners();
    redirectTo(ctx);
    co_return;
}

void SplashScreenController::readPreferences()
{
    QSettings &prefs = Preferences::store();
    userData.password.clear();
    if (prefs.value(QStringLiteral("savePassword")).toBool())
        userData.password = prefs.value(QStringLiteral("password")).toString();
    if (prefs.contains(QStringLiteral("phoneNumber")))
        userData.phoneNumber = prefs.value(QStringLiteral("phoneNumber")).toString();
    if (prefs.contains(QStringLiteral("userID")))
        userData.userID = prefs.value(QStringLiteral("userID")).toString();
    if (prefs.contains(QStringLiteral("storeIDs"))) {
        const QJsonDocument doc = QJsonDocument::fromJson(prefs.value(QStringLiteral("storeIDs")).toString().toUtf8());
        if (!doc.isArray()) {
            Logger::writeLog(QStringLiteral("STARTUP    | ") + QStringLiteral(" error fetched on shared preferences: ")
                             + QStringLiteral("storeIDs is not a list"));
            return;
        }
    }
    if (prefs.contains(QStringLiteral("cookie")) && !ApiConstants::prodDBHeaders().contains(QStringLiteral("cookie")))
        ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), prefs.value(QStringLiteral("cookie")).toString());
    Logger::writeLog(QStringLiteral("STARTUP    | ") + QStringLiteral("is user already logged in ")
                     + (isLoggedIn ? QStringLiteral("true") : QStringLiteral("false")));
    const QString phone = userData.phoneNumber.isEmpty() ? QStringLiteral("null") : userData.phoneNumber;
    appendMessage(QStringLiteral("Retrieved user data for phone number ") + phone);
    Logger::writeLog(QStringLiteral("STARTUP    | ") + QStringLiteral(" users phone number ") + phone);
}

void SplashScreenController::redirectTo(QWidget *context)
{
    Q_UNUSED(context)
    if (Navigator *nav = GlobalKeyService::navigator())
        nav->replaceAll(ScreenFactory::create(QStringLiteral("PhoneNumberScreen"),
                                              {userStoreSession.showMessage, userStoreSession.message}));
}

QString SplashScreenController::getUUID()
{
    const QString id = MachineIdentity::machineUuid();
    return id.isEmpty() ? QStringLiteral("UUIDUNKNOWN") : id;
}
