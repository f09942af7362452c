#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <stdexcept>

class QUrl;

// Bounds of the settings page's actions; tests shorten them.
struct SettingsActionTimings {
    // A full reference-data copy may take minutes, but not for ever.
    std::chrono::milliseconds refreshTimeout{300000};
    // At most one redraw per interval while installer bytes arrive.
    std::chrono::milliseconds downloadRedrawInterval{100};
    // A download that receives nothing for this long is given up.
    std::chrono::milliseconds downloadStallTimeout{60000};

    static SettingsActionTimings current();
    static void setForTesting(const SettingsActionTimings &timings);
    static void resetForTesting();
};

// The text of an error-report mail.
QString errorReportBody(const QString &userID, const QString &posID, const QString &storeID, const QStringList &folders);

// Why a download is not an installer we may start; what() is shown after "Update failed: ".
class UpdateFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fetches an installer to disk, verified before it may be started.
class InstallerDownload {
public:
    static constexpr const char *kNotDownloaded = "Failed to download update.";

    // "update_installer.exe" in the temporary folder.
    static QString installerPath();

    // GETs url without the shared request headers and streams the body into
    // target, which is replaced only by a complete, verified download: over
    // HTTPS with the peer verified (plain HTTP only from a loopback host, the
    // stand-in's), every byte the length header announced, and the SHA-256
    // equal to expectedSha256 when that is not empty. onChunk runs after each
    // chunk written. Returns the number of bytes; throws UpdateFailure.
    static QCoro::Task<qint64> fetch(QString url, QString expectedSha256, QString target, std::function<void()> onChunk);

    // Whether an address may be fetched at all (before anything is sent).
    static bool isAllowedSource(const QUrl &url);
};
