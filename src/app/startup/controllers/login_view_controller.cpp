#include "startup/controllers/login_view_controller.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/views_transition_controller.h"
#include "core/network/api_constants.h"
#include "core/state/shared_states.h"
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
#include "core/session/user_data.h"
#include "shortcuts/services/shortcut_manager.h"
#include "startup/services/login_services.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <cstdio>
#include <stdexcept>


bool LoginViewController::validatePhoneNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const bool allDigits = digits.match(text).hasMatch();
    Logger::writeLog(allDigits ? QStringLiteral("true") : QStringLiteral("false"));
    return allDigits && text.size() == 10;
}

void LoginViewController::fail(QWidget *context, const QString &status)
{
    model.statusText = status;
    model.busy = false;
    notifyListeners();
    showWarningFlashBar(context, status);
}

void LoginViewController::saveCreds(const QJsonObject &reply, UserData *user)
{
    QSettings &prefs = Preferences::store();
    const QString phone = QStringLiteral("+91") + model.phone;
    prefs.setValue(QStringLiteral("phoneNumber"), phone);
    prefs.setValue(QStringLiteral("userID"), jsonText(reply.value(QStringLiteral("userID"))));
    prefs.setValue(QStringLiteral("savePassword"), model.rememberPassword);
    prefs.setValue(QStringLiteral("storeIDs"),
                   compactJson(reply.value(QStringLiteral("storeID")).toArray()));
    if (reply.value(QStringLiteral("cookie")).isString())
        prefs.setValue(QStringLiteral("cookie"), reply.value(QStringLiteral("cookie")).toString());
    prefs.sync();
    if (user) {
        user->phoneNumber = phone;
        user->userID = jsonText(reply.value(QStringLiteral("userID")));
    }
}

QCoro::Task<void> LoginViewController::getStoreDetails(QWidget *context, QString storeID)
{
    const QPointer<QWidget> ctx(context);
    const QStringList ids{storeID};
    const auto stores = co_await LoginServices::getStoreDetailsService(ids, ctx);
    if (!stores || stores->isEmpty() || !stores->first().isObject())
        throw std::runtime_error("no store details");
    const QJsonObject store = stores->first().toObject();
    StoreSettings::fromStoreRecord(store);
    // The sign-in goes on while the store's shortcut template loads.
    fireAndForget(ShortcutManager::initialize(ctx), QStringLiteral("ShortcutManager.initialize"));
    QStringList terms;
    for (const QJsonValue &t : store.value(QStringLiteral("termsAndConditions")).toArray())
        terms << t.toString();
    StoreDetails::termsAndCondtion = terms;
    notifyListeners();
}

QCoro::Task<void> LoginViewController::submitToLoginWeb(QWidget *context, UserData *user)
{
    QPointer<QWidget> ctx(context);
    if (!validatePhoneNumber(model.phone)) {
        model.statusText = QStringLiteral("Please enter a valid 10 digit mobile number");
        notifyListeners();
        co_return;
    }
    model.busy = true;
    model.statusText = QStringLiteral("Logging in...");
    notifyListeners();
    try {
        QJsonObject reply = co_await LoginServices::loginUserBrivanaWebVersion(model.phone, model.password, ctx);
        if (reply.contains(QStringLiteral("error"))) {
            const QJsonValue error = reply.value(QStringLiteral("error"));
            fail(ctx, error.isNull() ? QStringLiteral("Login failed") : error.toVariant().toString());
            co_return;
        }
        const QString entityID = jsonText(reply.value(QStringLiteral("entityID")));
        const QString storeID = jsonText(reply.value(QStringLiteral("storeID")));
        std::fprintf(stdout, "WEB LOGIN: entityID=%s storeID=%s\n", qPrintable(entityID), qPrintable(storeID));
        if (entityID.isEmpty() || storeID.isEmpty()) {
            fail(ctx, QStringLiteral("No store linked to this account."));
            co_return;
        }
        const QJsonArray links{QJsonObject{{QStringLiteral("entityID"), entityID}, {QStringLiteral("storeID"), storeID}}};
        reply.insert(QStringLiteral("storeID"), links);
        model.statusText = QStringLiteral("Setting up session...");
        notifyListeners();
        saveCreds(reply, user);

        HeaderMap &headers = ApiConstants::prodDBHeaders();
        if (const QString userID = jsonText(reply.value(QStringLiteral("userID"))); !userID.isEmpty())
            headers.insert(QStringLiteral("userID"), userID);
        if (const QString posID = jsonText(reply.value(QStringLiteral("posID"))); !posID.isEmpty()) {
            headers.insert(QStringLiteral("posID"), posID);
            SessionContext::currentPosID = posID;
        }
        if (const QString uuid = jsonText(reply.value(QStringLiteral("uuid"))); !uuid.isEmpty()) {
            SessionContext::machineUUID = uuid;
            headers.insert(QStringLiteral("uuid"), uuid);
        }
        // The new session's cookie is used at once; without it every request
        // after sign-in would be refused until the next start.
        if (reply.value(QStringLiteral("cookie")).isString())
            headers.insert(QStringLiteral("cookie"), reply.value(QStringLiteral("cookie")).toString());
        SessionContext::currentEntityID = entityID;
        SessionContext::currentStoreID = storeID;
        SessionContext::currentMigrationStatus = QStringLiteral("completed");
        headers.insert(QStringLiteral("storeID"), storeID);
        if (!headers.contains(QStringLiteral("uuid")))
            headers.insert(QStringLiteral("uuid"), SessionContext::machineUUID);
        notifyListeners();

        model.statusText = QStringLiteral("Fetching store details...");
        notifyListeners();
        co_await getStoreDetails(ctx, storeID);
        model.statusText = QStringLiteral("Fetching UI controls...");
        notifyListeners();
        co_await LoginServices::fetchUIControlData(ctx);
        notifyListeners();
        co_await ReusableMethods::getAllStoresWithSameEntity(links, ctx);
        SessionUtils::markSignedIn();
        SharedStates::get<SessionProvider>()->notifyListeners();
        model.busy = false;
        notifyListeners();
        if (Navigator *nav = GlobalKeyService::navigator()) {
            if (QWidget *next = ViewsTransitionController::screenToRedirect())
                nav->replaceAll(next);
        }
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("WEB LOGIN error: ") + QString::fromUtf8(e.what()));
        fail(ctx, QStringLiteral("An error occurred. Please try again."));
    }
}
