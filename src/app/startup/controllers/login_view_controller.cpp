/*
 * Takes a sign-in from the typed phone number and password to the first screen of the session.
 * submitToLoginWeb drives it: the server's reply is saved to the preferences, copied into the
 * shared request headers and SessionContext, and followed by the store, entity and UI-control
 * loads, one after the other. Navigation comes last, because the screen depends on what the store
 * record said. model.busy is the gate that keeps two runs from overlapping, so each way out has to
 * clear it. decyptCreds goes the other way and fills the form from remembered credentials.
 */
#include "startup/controllers/login_view_controller.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/views_transition_controller.h"
#include "core/network/api_constants.h"
#include "core/state/shared_states.h"
#include "core/session/pos_terminal_state.h"
#include "core/session/session_context.h"
#include "core/session/session_utils.h"
#include "core/session/session_providers.h"
#include "core/session/store_details.h"
#include "core/session/store_settings.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/json_values.h"
#include "core/utils/preferences.h"
#include "core/utils/reusable_methods.h"
#include "core/views/flash_bar.h"
#include "core/session/secrets.h"
#include "core/session/user_data.h"
#include "shortcuts/services/shortcut_manager.h"
#include "startup/services/login_services.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <cstdio>
#include <stdexcept>


// Needs both tests: "98765" passes the pattern but has 5 characters, while "98765abcde" has 10
// characters but fails the pattern. An empty text fails the pattern, since + wants at least one
// digit.
bool LoginViewController::validatePhoneNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const bool allDigits = digits.match(text).hasMatch();
    Logger::writeLog(allDigits ? QStringLiteral("true") : QStringLiteral("false"));
    return allDigits && text.size() == 10;
}

QString LoginViewController::unknownStageMessage(const QString &stage)
{
    return QStringLiteral("This store is at a set-up stage this version of the app cannot open (\"%1\"). "
                          "Please update the app or contact support.")
        .arg(stage);
}

// The common way out for a sign-in that stops with a message. Clearing busy is what lets
// submitToLoginWeb run again, and listeners hear of the new state before the bar is shown.
void LoginViewController::fail(QWidget *context, const QString &status)
{
    model.statusText = status;
    model.busy = false;
    notifyListeners();
    showWarningFlashBar(context, status);
}

// With this as the timer's context object, Qt drops the pending call if the controller is
// destroyed first.
void LoginViewController::deferNotifyListeners()
{
    // After the frame being drawn, so a screen that fills itself first is not rebuilt midway.
    QTimer::singleShot(0, this, [this] {
        // Qt's event loop does not support exceptions thrown out of a handler, so one from a
        // listener ends here in the log.
        try {
            notifyListeners();
        } catch (const std::exception &e) {
            Logger::writeLog(QStringLiteral("Deferred notifyListeners error: ") + QString::fromUtf8(e.what()));
        }
    });
}

// Expects reply's "storeID" to be the array of links that submitToLoginWeb puts there; toArray()
// on plain text would store an empty list. A userID or cookie of the wrong type throws, and what
// was written before that point stays in the preferences.
void LoginViewController::encryptAndSaveCreds(const QJsonObject &reply, UserData *user)
{
    QSettings &prefs = Preferences::store();
    const QString phone = QStringLiteral("+91") + model.phone;
    prefs.setValue(QStringLiteral("phoneNumber"), phone);
    const QJsonValue userID = reply.value(QStringLiteral("userID"));
    // A missing, null or numeric userID is refused here, before the password and store links are
    // touched.
    if (!userID.isString()) {
        prefs.sync();
        throw std::invalid_argument("the sign-in reply's userID is not text");
    }
    prefs.setValue(QStringLiteral("userID"), userID.toString());

    // Encrypted before "savePassword" is written, so a machine that cannot
    // remember does not claim it does.
    std::optional<QString> saved;
    if (model.rememberPassword) {
        saved = Secrets::encryptPassword(model.password);
        // Without an encrypted text, saved stays empty: savePassword becomes false and any
        // password stored earlier is removed, just as when the user opts out.
        if (!saved)
            Logger::writeLog(QStringLiteral("SIGN_IN    | the password is not remembered on this machine"));
    }
    prefs.setValue(QStringLiteral("savePassword"), saved.has_value());
    prefs.setValue(QStringLiteral("storeIDs"), compactJson(reply.value(QStringLiteral("storeID")).toArray()));
    // Opting out forgets a password remembered before.
    if (saved)
        prefs.setValue(QStringLiteral("password"), *saved);
    else
        prefs.remove(QStringLiteral("password"));
    // A reply with no cookie key leaves the stored cookie as it is, but a key holding null counts
    // as not text and throws.
    if (reply.contains(QStringLiteral("cookie"))) {
        const QJsonValue cookie = reply.value(QStringLiteral("cookie"));
        if (!cookie.isString()) {
            prefs.sync();
            throw std::invalid_argument("the sign-in reply's cookie is not text");
        }
        prefs.setValue(QStringLiteral("cookie"), cookie.toString());
    }
    prefs.sync();
    // The in-memory user mirrors the preferences, so its password field holds the encrypted text
    // that decyptCreds expects, or nothing when it is not remembered.
    if (user) {
        user->phoneNumber = phone;
        user->userID = userID.toString();
        user->password = saved.value_or(QString());
    }
    deferNotifyListeners();
}

void LoginViewController::decyptCreds(const UserData &user)
{
    // Drops the three characters of "+91" that encryptAndSaveCreds put in front: "+919876543210"
    // becomes "9876543210", which validatePhoneNumber accepts again. A change to the prefix must
    // be made in both places.
    model.phone = user.phoneNumber.mid(3);
    const std::optional<QString> password = Secrets::decryptPassword(user.password);
    if (password) {
        model.password = *password;
        model.passwordFromPreferences = true;
        model.rememberPassword = true;
    } else {
        // Typically after the installation's key changed; the text itself stays out of the log.
        Logger::writeLog(QStringLiteral("SIGN_IN    | the remembered password cannot be read; please type it"));
        model.password.clear();
        model.passwordFromPreferences = false;
        model.rememberPassword = false;
    }
    deferNotifyListeners();
}

namespace {
// A text of a record: empty when missing or null, refused when of another type.
QString strictText(const QJsonObject &record, const QString &key, const QString &fallback = {})
{
    const QJsonValue v = record.value(key);
    // A key that is present with an empty string is returned empty rather than replaced by the
    // fallback, which is why getStoreDetails tests migration for emptiness once more.
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isString())
        throw std::invalid_argument(("\"" + key + "\" is not text").toStdString());
    return v.toString();
}
} // namespace

// storeID is taken by value because the coroutine outlives the call expression; a reference could
// dangle after the first co_await. The QPointer turns null if the widget is deleted during the
// wait.
QCoro::Task<void> LoginViewController::getStoreDetails(QWidget *context, QString storeID)
{
    const QPointer<QWidget> ctx(context);
    const QStringList ids{storeID};
    const auto stores = co_await LoginServices::getStoreDetailsService(ids, ctx);
    // No reply, an empty list and a first entry that is not an object all count as failure. The
    // exception reaches the catch in submitToLoginWeb, which ends the sign-in.
    if (!stores || stores->isEmpty() || !stores->first().isObject())
        throw std::runtime_error("no store details");
    const QJsonObject store = stores->first().toObject();
    // Read before the record is taken over below, so a migrationStatus that is not text throws
    // while the earlier session values still stand.
    const QString migration = strictText(store, QStringLiteral("migrationStatus"), QStringLiteral("completed"));
    const QStringList terms = StoreSettings::termsOf(store);
    StoreSettings::fromStoreRecord(store);
    StoreDetails::termsAndCondtion = terms;
    // A store in the middle of a migration opens its stage.
    SessionContext::currentMigrationStatus = migration.isEmpty() ? QStringLiteral("completed") : migration;
    notifyListeners();
    // The sign-in goes on while the store's shortcut template loads.
    fireAndForget(ShortcutManager::initialize(ctx), QStringLiteral("ShortcutManager.initialize"));
}

QCoro::Task<void> LoginViewController::getEntityDetails(QWidget *context, QString entityID)
{
    const QPointer<QWidget> ctx(context);
    const QStringList ids{entityID};
    const auto entities = co_await LoginServices::getEntityDetailsService(ids, ctx, false);
    if (!entities || entities->isEmpty() || !entities->first().isObject())
        throw std::runtime_error("no entity details");
    const QJsonObject entity = entities->first().toObject();
    // The three texts are read before the first assignment, so one of the wrong type cannot leave
    // SessionContext with a mix of two entities. A missing one becomes empty.
    const QString cin = strictText(entity, QStringLiteral("CIN"));
    const QString name = strictText(entity, QStringLiteral("entityName"));
    const QString type = strictText(entity, QStringLiteral("entityType"));
    SessionContext::entityCIN = cin;
    SessionContext::entityName = name;
    SessionContext::entityType = type;
    notifyListeners();
}

QCoro::Task<void> LoginViewController::submitToLoginWeb(QWidget *context, UserData *user)
{
    QPointer<QWidget> ctx(context);
    // A second press while a sign-in is still waiting on the server returns here without a
    // message.
    if (model.busy)
        co_return;
    // A formKey callback, when set, replaces the phone check instead of adding to it.
    const bool valid = model.formKey ? model.formKey() : validatePhoneNumber(model.phone);
    if (!valid)
        co_return;
    model.busy = true;
    model.statusText = QStringLiteral("Logging in...");
    notifyListeners();
    try {
        const QString phone = model.phone;
        const QString password = model.password;
        QJsonObject reply = co_await LoginServices::loginUserBrivanaWebVersion(phone, password, ctx);
        if (!ctx) {
            // The sign-in screen closed while the server answered: nothing is taken from the reply.
            Logger::writeLog(QStringLiteral("WEB LOGIN: the sign-in screen closed before the reply; it is ignored"));
            // Busy is cleared by hand because fail() would want a widget to show its bar on, and
            // that widget is gone.
            model.busy = false;
            notifyListeners();
            co_return;
        }
        if (reply.contains(QStringLiteral("error"))) {
            const QJsonValue error = reply.value(QStringLiteral("error"));
            // An error key that is present but null still means refusal and gets the general text;
            // a number such as 401 is shown as "401".
            fail(ctx, error.isNull() ? QStringLiteral("Login failed") : error.toVariant().toString());
            co_return;
        }
        const QString entityID = jsonText(reply.value(QStringLiteral("entityID")));
        const QString storeID = jsonText(reply.value(QStringLiteral("storeID")));
        std::fprintf(stdout, "WEB LOGIN: entityID=%s storeID=%s\n", qPrintable(entityID), qPrintable(storeID));
        std::fflush(stdout);
        // Tested before renewSession and before the preferences are written, so an account without
        // a store leaves the previous session as it was.
        if (entityID.isEmpty() || storeID.isEmpty()) {
            fail(ctx, QStringLiteral("No store linked to this account."));
            co_return;
        }
        // Replaces the plain storeID in the reply with a list of pairs, for example
        // [{"entityID":"E1","storeID":"S1"}]. encryptAndSaveCreds stores that list, and
        // getAllStoresWithSameEntity receives it later.
        const QJsonArray links{QJsonObject{{QStringLiteral("entityID"), entityID}, {QStringLiteral("storeID"), storeID}}};
        reply.insert(QStringLiteral("storeID"), links);
        // A new session (a store switch is one): nothing of the last store's
        // bills, drafts, history, walk-in customer or forms comes along.
        SharedStates::renewSession();
        model.statusText = QStringLiteral("Setting up session...");
        notifyListeners();
        encryptAndSaveCreds(reply, user);

        // A reference to the shared map, so the inserts below change the headers themselves and
        // not a copy. An ID missing from the reply leaves its header untouched.
        HeaderMap &headers = ApiConstants::prodDBHeaders();
        if (const QString userID = jsonText(reply.value(QStringLiteral("userID"))); !userID.isEmpty())
            headers.insert(QStringLiteral("userID"), userID);
        if (const QString posID = jsonText(reply.value(QStringLiteral("posID"))); !posID.isEmpty()) {
            // The terminal's header goes with its ID.
            headers.insert(QStringLiteral("posID"), posID);
            SessionContext::currentPosID = posID;
        }
        // This terminal's compact counter, as its record says at this sign-in.
        SharedStates::get<PosTerminalState>()->setAllowSmallSales(
            reply.value(QStringLiteral("allowSmallSales")).toBool(false));
        if (const QString uuid = jsonText(reply.value(QStringLiteral("uuid"))); !uuid.isEmpty()) {
            SessionContext::machineUUID = uuid;
            headers.insert(QStringLiteral("uuid"), uuid);
        }
        // The new session's cookie is used at once; without it every request
        // after sign-in would be refused until the next start.
        if (reply.value(QStringLiteral("cookie")).isString())
            headers.insert(QStringLiteral("cookie"), reply.value(QStringLiteral("cookie")).toString());
        // Set before getStoreDetails runs, since that call may replace the migration status;
        // setting "completed" after it would hide a store's real stage.
        SessionContext::currentEntityID = entityID;
        SessionContext::currentStoreID = storeID;
        // Until the store record says otherwise (getStoreDetails).
        SessionContext::currentMigrationStatus = QStringLiteral("completed");
        headers.insert(QStringLiteral("storeID"), storeID);
        // A uuid from the reply or one already in the headers wins; the machine's own is the last
        // resort.
        if (!headers.contains(QStringLiteral("uuid")))
            headers.insert(QStringLiteral("uuid"), SessionContext::machineUUID);
        notifyListeners();

        model.statusText = QStringLiteral("Fetching store details...");
        notifyListeners();
        // Awaited in turn, and an exception from any of these loads skips markSignedIn and the
        // navigation below.
        co_await getStoreDetails(ctx, storeID);
        model.statusText = QStringLiteral("Fetching entity details...");
        notifyListeners();
        co_await getEntityDetails(ctx, entityID);
        model.statusText = QStringLiteral("Fetching UI controls...");
        notifyListeners();
        co_await LoginServices::fetchUIControlData(ctx);
        notifyListeners();
        co_await ReusableMethods::getAllStoresWithSameEntity(links, ctx);
        // Marked before the SessionProvider notifies, so its listeners already find the session
        // signed in.
        SessionUtils::markSignedIn();
        SharedStates::get<SessionProvider>()->notifyListeners();
        model.busy = false;
        notifyListeners();
        if (Navigator *nav = GlobalKeyService::navigator()) {
            // A null result means there is no screen for the store's stage, and the sign-in screen
            // then stays in place with the message.
            if (QWidget *next = ViewsTransitionController::screenToRedirect()) {
                nav->replaceAll(next);
            } else {
                // A stage this version has no screen for: say so rather than stay silent.
                const QString stage = SessionContext::currentMigrationStatus;
                Logger::writeLog(QStringLiteral("WEB LOGIN: no screen for the store's migration stage \"") + stage
                                 + QStringLiteral("\""));
                fail(ctx, unknownStageMessage(stage));
            }
        }
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("WEB LOGIN error: ") + QString::fromUtf8(e.what()));
        // The user sees a general text while the cause goes to the log; fail() also clears busy,
        // so another try is possible.
        fail(ctx, QStringLiteral("An error occurred. Please try again."));
    }
}
