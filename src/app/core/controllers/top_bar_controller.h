#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// How often the application frame polls; tests shorten them.
struct TopBarTimings {
    std::chrono::milliseconds notificationInterval{300000};
    std::chrono::milliseconds versionCheckInterval{21600000};
    std::chrono::milliseconds backendStatusInterval{1800000};

    static TopBarTimings current();
    static void setForTesting(const TopBarTimings &timings);
    static void resetForTesting();
};

// What the last version check left, shared by every top bar and the
// settings page. The notifications belong to the signed-in session
// (TopBarNotifications).
struct TopBarValues {
    // Installer of a published version other than ours; empty while none was found.
    static QString updateDownloadUrl;
    // The installer's SHA-256 (lower-case hex) when the same document carried one; else empty.
    static QString updateSha256;

    static void resetForTesting();
};

// Behind the top bar: polls the notifications and the published version for
// the rest of the application's life, from its creation on.
class TopBarController : public ChangeNotifier {
    Q_OBJECT
public:
    // The notification fetch, which lives above core/: the root supplies it
    // at start. Nothing when the request failed.
    using NotificationService = std::function<QCoro::Task<std::optional<QJsonObject>>()>;
    static void setNotificationService(NotificationService service);

    // Where the version-details document is published; empty: the REST
    // service's own "versionDetails/".
    static void setVersionDetailsUrl(const QString &url);
    static QString versionDetailsUrl();

    // Starts the periodic fetches and one version check at once.
    explicit TopBarController(QObject *parent = nullptr);

    // One notification fetch and its application to the session that asked;
    // nothing is sent while no user is signed in.
    QCoro::Task<void> getNotifications();
    // A session's bell does not wait for the next tick: the first bar of a
    // signed-in session that has not asked yet fetches at once.
    void fetchForNewSession();
    // Applied to the session's values. False when a count is not a whole
    // number: the rest of the reply is then dropped.
    bool _handleDeliveryNotifications(const QJsonObject &reply);
    void _handlePurchaseDraftNotifications(const QJsonObject &reply);

    // One version check; failures are logged, never passed on.
    QCoro::Task<void> _checkForUpdate();
    // The decoded document; throws on a failed request or a body that is not a JSON object.
    static QCoro::Task<QJsonObject> _fetchVersionInfo();

private:
    void _initializePeriodicTasks();
};
