/*
 * Polls for delivery and purchase-draft news and checks a published document for another
 * application version, putting the results into shared state. Construction starts two repeating
 * timers and one immediate version check, and each tick launches a coroutine through
 * fireAndForget. Notification replies go into the session's TopBarNotifications and update details
 * into the statics of TopBarValues, after which notifyListeners() tells the views. The
 * notification source is pluggable, and until one is set polling sends nothing.
 */
#include "core/controllers/top_bar_controller.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/platform/platform_services.h"
#include "core/controllers/top_bar_notifications.h"
#include "core/session/session_utils.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/json_values.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <stdexcept>

// Empty until a version check finds a published version other than the running one. Address and
// digest are written together and belong to the same installer.
QString TopBarValues::updateDownloadUrl;
QString TopBarValues::updateSha256;

void TopBarValues::resetForTesting()
{
    updateDownloadUrl.clear();
    updateSha256.clear();
}

namespace {

TopBarTimings &timings()
{
    static TopBarTimings value;
    return value;
}

// Starts as an empty function, which getNotifications treats as nothing to ask.
TopBarController::NotificationService &notificationService()
{
    static TopBarController::NotificationService service;
    return service;
}

QString &versionUrlSetting()
{
    static QString url;
    return url;
}

// A stuck version request must not pile up: the next check comes on schedule anyway.
constexpr int kVersionFetchTimeoutMs = 60000;

void playNotificationSound()
{
    // The platform may offer no sound service; the notification is then silent.
    if (SoundService *sound = PlatformServices::sound())
        sound->playNotification();
}

// The order identifier of a reply; nothing when absent, null or not a text or number.
std::optional<QString> orderIdOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // A numeric ID becomes text so that it can be compared with the stored one.
    if (value.isDouble())
        return NumberText::textOf(value);
    return std::nullopt;
}

} // namespace

TopBarTimings TopBarTimings::current()
{
    return timings();
}

void TopBarTimings::setForTesting(const TopBarTimings &value)
{
    timings() = value;
}

void TopBarTimings::resetForTesting()
{
    timings() = TopBarTimings{};
}

void TopBarController::setNotificationService(NotificationService service)
{
    notificationService() = std::move(service);
}

void TopBarController::setVersionDetailsUrl(const QString &url)
{
    versionUrlSetting() = url;
}

QString TopBarController::versionDetailsUrl()
{
    const QString &url = versionUrlSetting();
    // An empty setting means the default address, so setting an empty text restores it.
    return url.isEmpty() ? ApiConstants::URL() + QStringLiteral("versionDetails/") : url;
}

TopBarController::TopBarController(QObject *parent) : ChangeNotifier(parent)
{
    _initializePeriodicTasks();
}

void TopBarController::_initializePeriodicTasks()
{
    // Read once per controller: timings changed later affect only controllers built afterwards.
    const TopBarTimings intervals = TopBarTimings::current();
    // Both timers are children of the controller and stop with it, so their handlers do not run on
    // a destroyed object.
    auto *notifications = new QTimer(this);
    notifications->setInterval(intervals.notificationInterval);
    connect(notifications, &QTimer::timeout, this,
            [this] { fireAndForget(getNotifications(), QStringLiteral("notification fetch")); });
    notifications->start();

    // Runs at once because the timer below first fires after a whole interval. Notifications have
    // no such early call here; fetchForNewSession covers that.
    fireAndForget(_checkForUpdate(), QStringLiteral("version check"));

    auto *versions = new QTimer(this);
    versions->setInterval(intervals.versionCheckInterval);
    connect(versions, &QTimer::timeout, this,
            [this] { fireAndForget(_checkForUpdate(), QStringLiteral("version check")); });
    versions->start();
}

QCoro::Task<void> TopBarController::getNotifications()
{
    // Signed out, a request would only meet the sign-in screen with warnings
    // or a forced logout.
    if (!SessionUtils::isSignedIn())
        co_return;
    // A copy, so replacing the service while a reply is awaited does not destroy the function in
    // use.
    const NotificationService service = notificationService();
    if (!service)
        co_return;
    QPointer<TopBarController> self(this);
    // The reply is this session's: after a sign-out or store switch it is dropped.
    const QPointer<TopBarNotifications> session = TopBarNotifications::current();
    if (!session)
        co_return; // the application is ending
    // Set before the wait, so fetchForNewSession does not start a second request while this one is
    // under way. Timer ticks ignore the flag.
    session->asked = true;
    const std::optional<QJsonObject> reply = co_await service();
    // Either object may have been destroyed during the wait, so both are tested again before the
    // reply is used.
    if (!reply || !self || !session)
        co_return;
    // The counts come first: if they cannot be read, the rest of the reply is ignored, drafts
    // included.
    if (!self->_handleDeliveryNotifications(*reply))
        co_return;
    self->_handlePurchaseDraftNotifications(*reply);
}

// Lets a new session have its first counts without waiting for the next tick. It may be called
// repeatedly: once a request has set "asked", further calls return. If no service was set, the
// flag stays clear and a later call tries again.
void TopBarController::fetchForNewSession()
{
    const QPointer<TopBarNotifications> session = TopBarNotifications::current();
    if (!SessionUtils::isSignedIn() || !session || session->asked)
        return;
    fireAndForget(getNotifications(), QStringLiteral("notification fetch of a new session"));
}

// Returns false when either count is not readable as a whole number, and true otherwise, even if
// there is no new order.
bool TopBarController::_handleDeliveryNotifications(const QJsonObject &reply)
{
    TopBarNotifications &values = TopBarNotifications::session();
    const std::optional<qint64> in = NumberText::toWhole(reply.value(QStringLiteral("count_delivery_in")));
    if (!in)
        return false;
    values.deliveryInCount = *in;
    const std::optional<qint64> by = NumberText::toWhole(reply.value(QStringLiteral("count_delivery_by")));
    if (!by)
        return false;
    values.deliveryByCount = *by;
    notifyListeners();
    Logger::writeLog(QString::number(values.deliveryInCount + values.deliveryByCount));

    const std::optional<QString> orderID = orderIdOf(reply.value(QStringLiteral("orderID")));
    // Each poll may repeat the same order, so only a change of ID sounds. Replies with A, A, B
    // play the sound twice when the stored ID was something else.
    if (!orderID || orderID == values.lastOnlineOrderID)
        return true;
    values.lastOnlineOrderID = orderID;
    notifyListeners();
    playNotificationSound();
    return true;
}

void TopBarController::_handlePurchaseDraftNotifications(const QJsonObject &reply)
{
    TopBarNotifications &values = TopBarNotifications::session();
    Logger::writeLog(compactJson(values.purchaseDrafts));
    // A missing or non-list value becomes an empty list, so it counts as a change if drafts were
    // held before.
    const QJsonArray drafts = reply.value(QStringLiteral("purchase_drafts")).toArray();
    // Compared as text, so a reordered list counts as changed.
    if (compactJson(drafts) != compactJson(values.purchaseDrafts))
        playNotificationSound();
    // Stored only after the comparison above, which needs the previous list.
    values.purchaseDrafts = drafts;
    notifyListeners();
    Logger::writeLog(compactJson(drafts));
}

QCoro::Task<QJsonObject> TopBarController::_fetchVersionInfo()
{
    // A plain request: the published document is not ours, so no session headers.
    QNetworkRequest request{QUrl(versionDetailsUrl())};
    // Qt aborts the request when no data moves for this long, which ends the wait below.
    request.setTransferTimeout(kVersionFetchTimeoutMs);
    QNetworkReply *reply = CustomHttpClient::network()->get(request);
    co_await qCoro(reply).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    // A request that got no answer has status 0 and takes this path too.
    if (status != 200)
        throw std::runtime_error("Failed to fetch version info");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error("Version info is not a JSON object");
    co_return document.object();
}

// Standard exceptions from the fetch or the checks end in the log, so a failed attempt does not
// disturb the timer and the next tick tries again.
QCoro::Task<void> TopBarController::_checkForUpdate()
{
    QPointer<TopBarController> self(this);
    try {
        const QJsonObject info = co_await _fetchVersionInfo();
        const QString version = info.value(QStringLiteral("version")).toString();
        const QString notes = info.value(QStringLiteral("release_notes")).toString();
        // Plain equality: any other published identity, older or newer, is an update.
        if (version == ApiConstants::applicationName()) {
            Logger::writeLog(QStringLiteral("You are on the latest version: ") + ApiConstants::applicationName());
            co_return;
        }
        const QJsonValue downloadUrl = info.value(QStringLiteral("download_url"));
        if (!downloadUrl.isString())
            throw std::runtime_error("No installer address in version info");
        // The digest travels with its address: both are taken, or neither.
        const QJsonValue digest = info.value(QStringLiteral("sha256"));
        // A missing or null digest is accepted, while a number or list is refused before either
        // field is written, so the previous pair stays intact.
        if (!digest.isUndefined() && !digest.isNull() && !digest.isString())
            throw std::runtime_error("Installer digest in version info is not text");
        TopBarValues::updateDownloadUrl = downloadUrl.toString();
        // " AB12 " is stored as "ab12"; a missing digest is stored as empty text.
        TopBarValues::updateSha256 = digest.toString().trimmed().toLower();
        // The static values are updated even when the controller is gone; only the notification
        // needs it.
        if (self)
            self->notifyListeners();
        Logger::writeLog(QStringLiteral("Update available: ") + version);
        Logger::writeLog(QStringLiteral("Release notes: ") + notes);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Failed to check for updates: ") + QString::fromUtf8(error.what()));
    }
}
