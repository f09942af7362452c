/*
 * Takes a new store from a short form to a working set-up in one request. The form is first filled
 * from preferences, the signed-in user and any existing entity or store, and a PIN typed later
 * fills in the area. Submitting validates the form, sends it with this machine's facts, and copies
 * the returned IDs into the session and the shared headers before the sync, the local status write
 * and the splash screen. The model carries the state between these steps. Waits may outlast the
 * screen, so QPointers are tested after them and late PIN replies are compared with the current
 * text.
 */
#include "startup/controllers/quick_onboarding_controller.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/reply_reading.h"
#include "core/session/session_context.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/storage/mongo_status_writer.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/json_values.h"
#include "core/utils/preferences.h"
#include "core/views/flash_bar.h"
#include "startup/controllers/pos_setup_view_controller.h"
#include "startup/controllers/splash_screen_controller.h"
#include "startup/services/login_services.h"
#include "startup/services/pos_services.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrl>
#include <stdexcept>

namespace {

const QString kTag = QStringLiteral("QUICK_ONBOARDING: ");

// Returns a reference so that the setter below can change the value; it starts at the class's
// default.
std::chrono::milliseconds &pinLookupTimeout()
{
    static std::chrono::milliseconds timeout = QuickOnboardingController::kPinLookupTimeout;
    return timeout;
}

// A 200 reply of the save that is not a JSON object.
class MalformedOnboardingReply : public std::runtime_error {
public:
    MalformedOnboardingReply() : std::runtime_error("the onboarding reply is not a JSON object") {}
};

enum class PinOutcome { found, notFound, failed };
struct PinLookup {
    // Failure is the default, so every early return of PinLookup{} reports a failed look-up
    // without saying so.
    PinOutcome outcome = PinOutcome::failed;
    QString area;
    QString district;
};

// The public postal service knows nothing of our session: none of the shared headers go out.
QCoro::Task<PinLookup> lookUpPin(QString pin)
{
    // The text is percent-encoded so that a character such as "/" stays part of the PIN instead of
    // adding a path segment.
    const QString uri = QuickOnboardingController::pinLookupBaseUrl() + QStringLiteral("pincode/")
                        + QString::fromLatin1(QUrl::toPercentEncoding(pin));
    // Read once, so that arming the timer and taking the reply use the same limit even if the
    // setting changes during the wait.
    const std::chrono::milliseconds timeout = pinLookupTimeout();
    try {
        Logger::writeLog(kTag + QStringLiteral("GET | ") + uri);
        QNetworkReply *reply = CustomHttpClient::network()->get(ReplyReading::makeRequest(uri, HeaderMap{}));
        ReplyReading::collectBody(reply);
        ReplyReading::armTimeout(reply, timeout);
        co_await qCoro(reply).waitForFinished();
        co_await ReplyReading::drain(reply);
        const HttpResponse response = ReplyReading::take(reply, timeout);
        if (response.statusCode != 200) {
            Logger::writeLog(kTag + QStringLiteral("PIN look-up answered ") + QString::number(response.statusCode));
            co_return PinLookup{};
        }
        const std::optional<QJsonDocument> doc = response.json();
        if (!doc) {
            Logger::writeLog(kTag + QStringLiteral("PIN look-up reply is not JSON"));
            co_return PinLookup{};
        }
        // The expected reply is an array whose first entry holds "Status" and a "PostOffice" list.
        // [{"Status":"Success","PostOffice":[{"Name":"Rampur","District":"Kota"}]}] gives area
        // Rampur and district Kota. JSON of another shape falls through as empty values and ends
        // as notFound, while a bad status code or unreadable JSON ends as failed; the user sees a
        // different message for each.
        const QJsonArray entries = doc->isArray() ? doc->array() : QJsonArray();
        const QJsonObject first = entries.isEmpty() ? QJsonObject() : entries.first().toObject();
        const QJsonArray offices = first.value(QStringLiteral("PostOffice")).toArray();
        if (first.value(QStringLiteral("Status")).toString() != QLatin1String("Success") || offices.isEmpty())
            co_return PinLookup{PinOutcome::notFound, {}, {}};
        // Several offices can share a PIN; the first one listed is taken.
        const QJsonObject office = offices.first().toObject();
        co_return PinLookup{PinOutcome::found, jsonText(office.value(QStringLiteral("Name"))).trimmed(),
                            jsonText(office.value(QStringLiteral("District"))).trimmed()};
    } catch (const std::exception &e) {
        // Errors stop here and become the failed outcome, so onPinChanged always gets a result to
        // act on and can switch its look-up indicator off.
        Logger::writeLog(kTag + QStringLiteral("PIN look-up failed: ") + QString::fromUtf8(e.what()));
    }
    co_return PinLookup{};
}

QString deviceText(const QVariantMap &device, const char *key)
{
    return device.value(QLatin1String(key)).toString();
}

QString valueText(const QJsonValue &value)
{
    // Booleans are spelled out here, so a false in a reply counts as the text "false" and not as a
    // missing value.
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return jsonText(value);
}

} // namespace

void QuickOnboardingController::setPinLookupTimeoutForTesting(std::chrono::milliseconds timeout)
{
    // Zero or a negative duration restores the default, which lets a test undo its own setting.
    pinLookupTimeout() = timeout.count() > 0 ? timeout : kPinLookupTimeout;
}

QString QuickOnboardingController::pinLookupBaseUrl()
{
    // The environment variable replaces the service's base address. The closing slash is added
    // when absent because "pincode/" is appended directly: "host/api" becomes "host/api/". Unset
    // or blank, it falls back to the application's own base URL.
    QString url = qEnvironmentVariable("BRIVANA_PINCODE_URL").trimmed();
    if (url.isEmpty())
        return ApiConstants::URL();
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

// Tries the keys in the order given and returns the first value that is not blank. Trimming is
// used for the test only: " T7 " comes back with its spaces. A value that is not an object, or
// keys that all hold blanks, give nullopt, which lets callers supply a fallback.
std::optional<QString> QuickOnboardingController::_extractString(const QJsonValue &map, const QStringList &keys)
{
    if (!map.isObject())
        return std::nullopt;
    const QJsonObject object = map.toObject();
    for (const QString &key : keys) {
        const QString text = valueText(object.value(key));
        if (!text.trimmed().isEmpty())
            return text;
    }
    return std::nullopt;
}

QCoro::Task<void> QuickOnboardingController::init(QWidget *context)
{
    const QPointer<QWidget> ctx(context);
    const QPointer<QuickOnboardingController> self(this);
    model.loading = true;
    notifyListeners();
    // The prefill is a convenience, so an error in it is logged and the form opens with whatever
    // was filled. Letting it escape would leave the loading flag set.
    try {
        _prefillContact();
        co_await _prefillFromExistingSetup(ctx);
    } catch (const std::exception &e) {
        Logger::writeLog(kTag + QStringLiteral("prefill stopped: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    model.loading = false;
    notifyListeners();
}

// Must run before the entity look-up, which supplies a contact number only when none was found
// here.
void QuickOnboardingController::_prefillContact()
{
    QString phone = Preferences::store().value(QStringLiteral("phoneNumber")).toString();
    if (phone.isEmpty())
        phone = SharedStates::get<SplashScreenController>()->userData.phoneNumber;
    // The form holds the number without its country code, and submit adds it back: "+919876543210"
    // becomes "9876543210".
    if (phone.startsWith(QStringLiteral("+91")))
        phone = phone.mid(3);
    model.contactNumber = phone;
    // A number that came from sign-in is locked; the field can be edited only when there was none
    // to fill in.
    model.contactReadOnly = !phone.isEmpty();
}

// The entity is read first and overwrites the contact person, city, PIN and area; the store then
// sets its name and fills only what is still blank. With entity city "Pune" and store city
// "Mumbai", Pune stays.
QCoro::Task<void> QuickOnboardingController::_prefillFromExistingSetup(QPointer<QWidget> context)
{
    const QPointer<QuickOnboardingController> self(this);
    const QString entityID = SessionContext::currentEntityID;
    const QString storeID = SessionContext::currentStoreID;
    // One try covers both look-ups, so an exception from the entity request also skips the store
    // request. Values already filled in stay.
    try {
        if (!entityID.isEmpty()) {
            const QStringList entityIDs(entityID);
            const auto entities = co_await LoginServices::getEntityDetailsService(entityIDs, context);
            if (!self)
                co_return;
            if (entities && !entities->isEmpty()) {
                const QJsonObject entity = entities->first().toObject();
                model.pocName = jsonText(entity.value(QStringLiteral("pocFirstName")));
                model.city = jsonText(entity.value(QStringLiteral("city")));
                model.pin = jsonText(entity.value(QStringLiteral("pin")));
                model.area = jsonText(entity.value(QStringLiteral("area")));
                // A number found by _prefillContact wins. One taken from the entity is locked in
                // the same way.
                if (model.contactNumber.isEmpty()) {
                    model.contactNumber = jsonText(entity.value(QStringLiteral("pocContactNumber")));
                    model.contactReadOnly = !model.contactNumber.isEmpty();
                }
            }
        }
        if (!storeID.isEmpty()) {
            const QStringList storeIDs(storeID);
            const auto stores = co_await LoginServices::getStoreDetailsService(storeIDs, context);
            if (!self)
                co_return;
            if (stores && !stores->isEmpty()) {
                const QJsonObject store = stores->first().toObject();
                model.storeName = jsonText(store.value(QStringLiteral("storeName")));
                const auto fillIfEmpty = [&store](QString &value, const char *key) {
                    if (value.isEmpty())
                        value = jsonText(store.value(QLatin1String(key)));
                };
                fillIfEmpty(model.city, "city");
                fillIfEmpty(model.pin, "pin");
                fillIfEmpty(model.area, "area");
            }
        }
    } catch (const std::exception &e) {
        Logger::writeLog(kTag + QStringLiteral("no prefill from the existing set-up: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> QuickOnboardingController::onPinChanged(QString text)
{
    const QPointer<QuickOnboardingController> self(this);
    // Stored before anything else, because the model's PIN is also what a returning look-up is
    // compared with to see whether it still applies.
    model.pin = text;
    if (!QuickOnboardingModel::isValidPin(text)) {
        // Nothing is looked up for this text; a reply still on its way for an earlier PIN is dropped.
        model.area.clear();
        model.infoMessage.clear();
        model.areaLookup = false;
        notifyListeners();
        co_return;
    }
    model.areaLookup = true;
    model.infoMessage.clear();
    notifyListeners();
    const PinLookup result = co_await lookUpPin(text);
    if (!self) {
        Logger::writeLog(kTag + QStringLiteral("PIN look-up for a closed screen: ") + text);
        co_return;
    }
    // The text may have changed while this call waited. If 110001 is replaced by 110002, the first
    // reply ends here and leaves areaLookup set, since the second look-up is still running and
    // clears it itself. If the PIN became invalid instead, the branch above has already cleared
    // it.
    if (model.pin != text) {
        Logger::writeLog(kTag + QStringLiteral("PIN look-up for ") + text + QStringLiteral(" no longer applies"));
        co_return;
    }
    switch (result.outcome) {
    case PinOutcome::found:
        model.area = result.area;
        // A city that was typed or prefilled is kept; the district goes in only where the city is
        // blank.
        if (model.city.trimmed().isEmpty() && !result.district.isEmpty())
            model.city = result.district;
        break;
    case PinOutcome::notFound:
        model.area.clear();
        model.infoMessage = QStringLiteral("PIN not found. Please enter area manually.");
        break;
    case PinOutcome::failed:
        model.area.clear();
        model.infoMessage = QStringLiteral("Could not fetch area. Please enter manually.");
        break;
    }
    model.areaLookup = false;
    notifyListeners();
}

// Runs the checks, allows one save at a time, and turns every kind of failure into the same
// warning. The form is not cleared, so the user can press again.
QCoro::Task<void> QuickOnboardingController::submit(QWidget *context)
{
    const QPointer<QWidget> ctx(context);
    const QPointer<QuickOnboardingController> self(this);
    if (model.submitting)
        co_return;
    const bool valid = model.validateForm();
    // Notified before the result is tested, so that the outcome of the validation reaches the
    // screen even when the submit stops here.
    notifyListeners();
    if (!valid)
        co_return;
    const QString contact = model.contactNumber.trimmed();
    if (!QuickOnboardingModel::isTenDigits(contact)) {
        if (GlobalKeyService::isMounted(ctx))
            showWarningFlashBar(ctx, QStringLiteral("Please enter a valid 10-digit contact."));
        co_return;
    }
    // Filled in after the checks and before the save, because the request body is built from the
    // model.
    if (model.area.trimmed().isEmpty())
        model.area = model.areaOrCity();
    // No wait comes between the test at the top and this line, so two presses cannot both get past
    // it.
    model.submitting = true;
    model.infoMessage.clear();
    notifyListeners();
    // Stays false when the save throws, so an exception and a plain refusal share the warning
    // below.
    bool saved = false;
    try {
        saved = co_await _saveEverythingAndContinue(ctx, contact, QStringLiteral("+91") + contact);
    } catch (const std::exception &e) {
        // The form stays as it is, to be sent again.
        Logger::writeLog(kTag + QStringLiteral("quick setup failed: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // The warning needs a mounted screen, but the flag below is reset whether or not there is one.
    if (!saved && GlobalKeyService::isMounted(ctx))
        showWarningFlashBar(ctx, QStringLiteral("Unable to complete quick setup. Please try again."));
    model.submitting = false;
    notifyListeners();
}

// Returns true once the service has accepted the set-up and the session has taken it over, even if
// the local status write fails or the screen closes afterwards. Returns false when the service
// refuses, the reply comes too late or an exception is logged here; a malformed reply is thrown on
// to submit.
QCoro::Task<bool> QuickOnboardingController::_saveEverythingAndContinue(QWidget *context, QString contactNumber,
                                                                       QString username)
{
    const QPointer<QWidget> ctx(context);
    const QPointer<QuickOnboardingController> self(this);
    try {
        // A separate controller is made just to read the machine's facts. It lives in this
        // coroutine's frame, so the reference to its model below stays valid across the later
        // waits.
        POSSetupViewController device;
        co_await device.initPlatformState();
        if (!self)
            co_return false;
        const POSSetupViewModel &facts = device.model;
        const QString storeName = model.storeName.trimmed();
        const QJsonObject body{
            {QStringLiteral("username"), username},
            {QStringLiteral("contactNumber"), contactNumber},
            {QStringLiteral("pocName"), model.pocName.trimmed()},
            {QStringLiteral("storeName"), storeName},
            {QStringLiteral("storeCity"), model.city.trimmed()},
            {QStringLiteral("storePin"), model.pin.trimmed()},
            {QStringLiteral("area"), model.area.trimmed()},
            {QStringLiteral("posName"), model.posName()},
            {QStringLiteral("deviceName"), facts.deviceName},
            {QStringLiteral("userName"), deviceText(facts.deviceMap, "userName")},
            {QStringLiteral("numberOfCores"), deviceText(facts.deviceMap, "numberOfCores")},
            {QStringLiteral("majorVersion"), deviceText(facts.deviceMap, "majorVersion")},
            {QStringLiteral("minorVersion"), deviceText(facts.deviceMap, "minorVersion")},
            {QStringLiteral("registeredOwner"), deviceText(facts.deviceMap, "registeredOwner")},
            {QStringLiteral("deviceID"), facts.deviceID},
            {QStringLiteral("displayVersion"), deviceText(facts.deviceMap, "displayVersion")},
            {QStringLiteral("memory"), deviceText(facts.deviceMap, "systemMemoryInMegabytes")},
            {QStringLiteral("os"), facts.os},
            {QStringLiteral("uuid"), SessionContext::machineUUID},
            {QStringLiteral("osBuild"), facts.osBuild},
            {QStringLiteral("cloud"), true},
        };
        const HttpResponse response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("saveBrivanaOnboardingData/"), compactJson(body), ctx);
        // Tested before the reply is used: for a closed screen, session, headers and settings all
        // stay untouched, even if the status was 200.
        if (!self || !GlobalKeyService::isMounted(ctx)) {
            Logger::writeLog(kTag + QStringLiteral("set-up reply for a closed screen: ")
                             + QString::number(response.statusCode));
            co_return false;
        }
        if (response.statusCode != 200)
            co_return false;
        const std::optional<QJsonDocument> doc = response.json();
        if (!doc || !doc->isObject())
            throw MalformedOnboardingReply();
        const QJsonValue reply = doc->object();

        // Takes one value from the reply and keeps the fallback when it is missing or blank. If
        // the session has store "S1" and the reply has no storeID, "S1" remains.
        const auto take = [&reply](const char *key, const QString &fallback) {
            return _extractString(reply, {QLatin1String(key)}).value_or(fallback);
        };
        SessionContext::currentEntityID = take("entityID", SessionContext::currentEntityID);
        SessionContext::currentStoreID = take("storeID", SessionContext::currentStoreID);
        SessionContext::currentPosID = take("posID", SessionContext::currentPosID);
        SessionContext::currentPosName = take("posName", SessionContext::currentPosName);
        // Unlike the IDs, a missing status does not keep the session's earlier value but falls
        // back to the new-store option.
        SessionContext::currentMigrationStatus = take("migrationStatus", QStringLiteral("migrationNewStoreOption"));
        // The name and contact come from the submitted form, not from the reply.
        StoreSettings::storeName = storeName;
        StoreSettings::storeContact = contactNumber;
        HeaderMap &headers = ApiConstants::prodDBHeaders();
        headers.insert(QStringLiteral("storeID"), SessionContext::currentStoreID);
        // The terminal's header follows its ID before the next screen opens.
        if (!SessionContext::currentPosID.isEmpty())
            headers.insert(QStringLiteral("posID"), SessionContext::currentPosID);
        // Started once the session and headers hold the new IDs, and not awaited, so neither the
        // status write nor the next screen is held up by it.
        fireAndForget(POSServices::triggerOnboardingSync(), QStringLiteral("POSServices.triggerOnboardingSync"));

        // Built from the session after the update above, so the local record gets the same IDs
        // that requests now carry.
        StoreStatusWrite status{SessionContext::currentStoreID, SessionContext::machineUUID,
                                {{QStringLiteral("entityID"), SessionContext::currentEntityID},
                                 {QStringLiteral("migrationStatus"), QStringLiteral("completed")},
                                 {QStringLiteral("posID"), SessionContext::currentPosID}}};
        // Has its own handler because the service has already saved the set-up. In the outer
        // handler the same exception would return false and make submit report a failure.
        try {
            // Without a server the writer raises the alert; the set-up goes on either way.
            co_await MongoStatusWriter::instance().writeStoreStatus(ctx, status);
        } catch (const std::exception &e) {
            Logger::writeLog(kTag + QStringLiteral("local store status not written: ") + QString::fromUtf8(e.what()));
        }
        // The status write is another wait, so the screen is checked again. The result is still
        // true, as only the change of screen is left out.
        if (!GlobalKeyService::isMounted(ctx)) {
            Logger::writeLog(kTag + QStringLiteral("set-up done after its screen closed"));
            co_return true;
        }
        if (Navigator *nav = GlobalKeyService::navigator())
            nav->replaceCurrent(ScreenFactory::create(
                QStringLiteral("SplashScreenView"),
                {true, QStringLiteral("Congratulations! Your system has been setup successfully."), QString()}));
        co_return true;
    } catch (const MalformedOnboardingReply &) {
        // The class derives from std::runtime_error, so without this handler, placed first, the
        // general one below would catch it and return false; rethrown, it is logged by submit
        // instead.
        throw;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error saving POS: ") + QString::fromUtf8(e.what()), true);
    }
    co_return false;
}
