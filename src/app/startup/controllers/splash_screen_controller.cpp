/*
 * Runs the start-up sequence behind the splash screen: the remembered user is read from the
 * preferences, the machine identity is fetched, three configuration documents are requested
 * together, and then the sign-in screen opens. The public init stores what that screen will need
 * and starts the sequence without waiting for it. Every step catches and logs its own exceptions,
 * so one that fails does not keep the next from running. The steps share the status text, the
 * remembered user and the application-wide request headers. Since the controller may be gone after
 * a wait, they test a QPointer to it before touching its members again.
 */
#include "startup/controllers/splash_screen_controller.h"

#include "core/logging/logger.h"
#include "core/models/drop_down_list_values.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/network/brivana_config_service.h"
#include "core/network/json_body.h"
#include "core/platform/machine_identity.h"
#include "core/session/session_context.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/json_values.h"
#include "core/utils/preferences.h"
#include "core/utils/ui_alerts.h"
#include "startup/services/log_utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <exception>
#include <stdexcept>

namespace {

const QString kTag = QStringLiteral("STARTUP    | ");

// Objects and lists are written as compact JSON, while a bare value goes through QVariant: true
// gives "true", and null gives an empty text.
QString documentText(const QJsonValue &value)
{
    if (value.isObject())
        return compactJson(value.toObject());
    if (value.isArray())
        return compactJson(value.toArray());
    return value.toVariant().toString();
}

// Thrown inside a step to end it with a logged reason.
struct StepError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being a local static, the step is built at the first call, so it can be registered at any time
// without depending on the order of static initialisation. Until then both of its functions are
// empty.
SplashScreenController::ExtraDiscountStep &extraDiscountStep()
{
    static SplashScreenController::ExtraDiscountStep step;
    return step;
}

} // namespace

// Replaces whatever step was registered before. A discount fetch already running keeps its own
// copy, so the new step counts from the next run of the sequence.
void SplashScreenController::setExtraDiscountStep(ExtraDiscountStep step)
{
    extraDiscountStep() = std::move(step);
}

SplashScreenController::SplashScreenController()
{
}

void SplashScreenController::init(QWidget *context, const QString &storeID, bool showMessage, const QString &message)
{
    // Stored before the sequence starts because redirectTo reads the flag and the message from
    // here at its end.
    userStoreSession.set(storeID, showMessage, message);
    model.statusText = storeID.isEmpty() ? QStringLiteral("Checking connectivity to the backend server...")
                                   : QStringLiteral("Switching store...");
    // The next sign-in opens the chosen store: the service reads it from this header.
    if (!storeID.isEmpty())
        ApiConstants::prodDBHeaders().insert(QStringLiteral("storeID"), storeID);
    notifyListeners();
    // The sequence runs up to its first real wait inside this call, and init returns then. The
    // header and the status text therefore have to be set above.
    fireAndForget(performStartupOperationsAndLoadData(context), QStringLiteral("splash start-up"));
}

// Adds a line under the text that init set, so the earlier steps stay visible: "Switching
// store..." is followed by "Starting..." on the next line.
void SplashScreenController::appendMessage(const QString &text)
{
    model.statusText += QLatin1Char('\n') + text;
    notifyListeners();
}

QCoro::Task<void> SplashScreenController::performStartupOperationsAndLoadData(QWidget *context)
{
    Logger::writeLog(kTag + QStringLiteral(" Loading splash screen; Loading initial data for Store ")
                         + SessionContext::currentStoreID,
                     true);
    co_await _performWebStartup(context);
}

QCoro::Task<void> SplashScreenController::_performWebStartup(QWidget *context)
{
    // Turns null when the screen is destroyed during a wait, so that the fetches and the mounted
    // check below do not get a dangling pointer.
    QPointer<QWidget> ctx(context);
    // The controller lives as long as the application, but an ending
    // application may take it while a request is still out.
    const QPointer<SplashScreenController> self(this);
    appendMessage(QStringLiteral("Starting..."));
    // Runs without waiting and has to come first: the alert in _fetchUUIDAsync uses the phone
    // number read here, and the remembered cookie must be among the headers before the fetches go
    // out.
    _createSharedPreference();
    co_await _fetchUUIDAsync();
    if (!self)
        co_return;
    appendMessage(QStringLiteral("Fetching configurations..."));
    // Three at once: each task runs up to its first wait when it is made.
    QCoro::Task<void> dropDown = _getDropDownValue(ctx);
    QCoro::Task<void> endpoints = _getOnlineOnlyEndpoints(ctx);
    QCoro::Task<void> discount = _getOnlineExtraDiscount(ctx);
    // The order of these waits does not matter, as all three tasks are already under way. With the
    // default limit of 15 seconds per fetch they take about 15 seconds at worst, not 45.
    co_await std::move(dropDown);
    co_await std::move(endpoints);
    co_await std::move(discount);
    if (!self)
        co_return;
    model.isLoggedIn = false;
    notifyListeners();
    // Only the splash still on screen hands over: one that another splash
    // replaced meanwhile (a forced logout after a sign-out) opens nothing, or
    // it would replace the sign-in screen the other one opened.
    if (GlobalKeyService::isMounted(ctx))
        redirectTo(ctx);
    // Stands outside the mounted check, so listeners hear of the end even when this splash opened
    // no screen.
    Q_EMIT startupFinished();
}

// A key missing from the preferences leaves the field in userData as it was. An error ends the
// step at that point, and the values read before it stay.
void SplashScreenController::_createSharedPreference()
{
    try {
        QSettings &prefs = Preferences::store();
        if (prefs.status() != QSettings::NoError)
            throw StepError("the preferences store cannot be read");
        // Cleared first, so that a password from an earlier run does not remain when
        // "savePassword" is off.
        userData.password.clear();
        if (prefs.value(QStringLiteral("savePassword")).toBool())
            userData.password = prefs.value(QStringLiteral("password")).toString();
        if (prefs.contains(QStringLiteral("phoneNumber")))
            userData.phoneNumber = prefs.value(QStringLiteral("phoneNumber")).toString();
        if (prefs.contains(QStringLiteral("userID")))
            userData.userID = prefs.value(QStringLiteral("userID")).toString();
        if (prefs.contains(QStringLiteral("storeIDs"))) {
            QJsonParseError error;
            const QJsonDocument doc =
                QJsonDocument::fromJson(prefs.value(QStringLiteral("storeIDs")).toString().toUtf8(), &error);
            // A text that does not parse gives an empty document, so this one test catches both
            // cases and the message tells them apart: "{}" is reported as not a list. The throw
            // also skips the cookie below.
            if (!doc.isArray())
                throw StepError(error.error != QJsonParseError::NoError
                                    ? "storeIDs is not JSON: " + error.errorString().toStdString()
                                    : std::string("storeIDs is not a list"));
        }
        HeaderMap &headers = ApiConstants::prodDBHeaders();
        // A cookie already among the headers wins; the remembered one only fills the gap.
        if (prefs.contains(QStringLiteral("cookie")) && !headers.contains(QStringLiteral("cookie")))
            headers.insert(QStringLiteral("cookie"), prefs.value(QStringLiteral("cookie")).toString());
        Logger::writeLog(kTag + QStringLiteral("is user already logged in ")
                         + (model.isLoggedIn ? QStringLiteral("true") : QStringLiteral("false")));
        const QString phone = userData.phoneNumber.isEmpty() ? QStringLiteral("null") : userData.phoneNumber;
        appendMessage(QStringLiteral("Retrieved user data for phone number ") + phone);
        Logger::writeLog(kTag + QStringLiteral(" users phone number ") + phone);
        notifyListeners();
    } catch (const std::exception &error) {
        Logger::writeLog(kTag + QStringLiteral(" error fetched on shared preferences: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<QString> SplashScreenController::getUUID()
{
    co_return co_await MachineIdentity::uuid();
}

QCoro::Task<void> SplashScreenController::_fetchUUIDAsync()
{
    const QPointer<SplashScreenController> self(this);
    try {
        // Written before the check on self because it is a static value that outlives the
        // controller, unlike the members used below.
        SessionContext::machineUUID = (co_await getUUID()).trimmed();
        if (!self)
            co_return;
        Logger::writeLog(kTag + QStringLiteral(" ") + SessionContext::machineUUID);
        notifyListeners();
        if (SessionContext::machineUUID == MachineIdentity::kUnknown) {
            const QVariantMap record{
                {QStringLiteral("alertSource"), QStringLiteral("UUID Funciton")},
                {QStringLiteral("alertData"),
                 QVariantMap{{QStringLiteral("phoneNumber"), userData.phoneNumber},
                             {QStringLiteral("storeID"), SessionContext::currentStoreID}}},
                {QStringLiteral("alertReason"), QStringLiteral("UUID fetching issue")},
                {QStringLiteral("alertError"), QStringLiteral("Error fetching UUID")},
                {QStringLiteral("stackTrace"), QVariantMap()}};
            // The sequence waits for the alert before it goes on to the fetches. No check on self
            // follows, as nothing after this wait touches a member.
            co_await UIAlerts::addUIAlertService(record);
        }
    } catch (const std::exception &error) {
        Logger::writeLog(kTag + QStringLiteral(" error fetched on getting uuid: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> SplashScreenController::_getDropDownValue(QWidget *context)
{
    const QPointer<SplashScreenController> self(this);
    try {
        // The text, not the decoded object: the category list keeps the document's order.
        const auto text = co_await getBrivanaConfigText(QStringLiteral("dropdown_values"), context, fetchTimeout);
        if (!text || !self)
            co_return;
        // Text that cannot be decoded becomes a null value here, is logged as empty and then fails
        // the object check.
        const QJsonValue document = decodeJsonValue(*text).value_or(QJsonValue());
        Logger::writeLog(kTag + QStringLiteral(" response value from brivana config service for dropdown value ")
                         + documentText(document));
        if (!document.isObject())
            throw StepError("the document is not an object");
        // A returned value is the error message, thrown so that it reaches the same log line as
        // the other failures.
        if (const auto error = DropDownListValues::instance()->fillInOrder(*text))
            throw StepError(error->toStdString());
    } catch (const std::exception &error) {
        log_utils::logError(QString::fromUtf8(error.what()), QStringLiteral("getDropDownValue"));
    }
}

QCoro::Task<void> SplashScreenController::_getOnlineOnlyEndpoints(QWidget *context)
{
    const QPointer<SplashScreenController> self(this);
    try {
        const auto document =
            co_await getBrivanaConfigService(QStringLiteral("brivana_online_only_endpoints"), context, fetchTimeout);
        if (!document || !self)
            co_return;
        Logger::writeLog(kTag + QStringLiteral(" response value from brivana config service for dropdown value ")
                         + documentText(*document));
        // A document that is not an object turns into an empty one in toObject, so it fails here
        // just like a missing list.
        if (!document->toObject().value(QLatin1String("endPoints")).isArray())
            throw StepError("\"endPoints\" is not a list");
        notifyListeners();
    } catch (const std::exception &error) {
        log_utils::logError(QString::fromUtf8(error.what()), QStringLiteral("getOnlineOnlyEndpoints"));
    }
}

QCoro::Task<void> SplashScreenController::_getOnlineExtraDiscount(QWidget *context)
{
    const QPointer<SplashScreenController> self(this);
    // Copied so that both functions stay alive and unchanged across the wait, even if another step
    // is registered meanwhile.
    const ExtraDiscountStep step = extraDiscountStep();
    if (!step.fetch || !step.keep)
        co_return;
    try {
        const auto result = co_await step.fetch(context, fetchTimeout);
        if (!result || !self)
            co_return;
        const QJsonValue value = result->value(QLatin1String("value"));
        bool ok = false;
        // Both 5.5 and "5.5" are taken. A missing value, a bool or a text such as "abc" leaves ok
        // false; testing ok and not the number lets a discount of 0 through.
        const double discount = (value.isString() || value.isDouble()) ? jsonText(value).toDouble(&ok) : 0;
        if (!ok)
            throw StepError("\"value\" is not a number: " + documentText(value).toStdString());
        const QJsonValue valueMap = result->value(QLatin1String("valueMap"));
        if (!valueMap.isObject() && !valueMap.isUndefined() && !valueMap.isNull())
            throw StepError("\"valueMap\" is not a map");
        // Called only after both checks, so a bad document leaves the kept discount alone. A
        // missing or null "valueMap" arrives as an empty object.
        step.keep(discount, valueMap.toObject());
        notifyListeners();
        Logger::writeLog(QStringLiteral("Extra discount response: ") + compactJson(*result));
    } catch (const std::exception &error) {
        log_utils::logError(QString::fromUtf8(error.what()), QStringLiteral("getOnlineExtraDiscount"));
    }
}

// Passes on the flag and message that init stored. The screen opens through the application's
// navigator, so the caller has to check that its splash is still shown; without a navigator
// nothing opens.
void SplashScreenController::redirectTo(QWidget *context)
{
    Q_UNUSED(context)
    if (Navigator *nav = GlobalKeyService::navigator())
        nav->replaceAll(ScreenFactory::create(QStringLiteral("PhoneNumberScreen"),
                                              {userStoreSession.showMessage, userStoreSession.message}));
}
