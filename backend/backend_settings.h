#pragma once

#include "backend_limits.h"
#include "rate_limits.h"

#include <QDate>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

// How the stand-in service is started: command-line options over environment
// variables over defaults.
struct BackendSettings {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 8765; // 0 picks a free port
    QString dbPath;
    bool seed = true;
    QString seedDir;
    // The day an empty database is seeded as if it were today; nothing: the day it happens.
    std::optional<QDate> seedDate;
    // A connection without a request in progress is closed after this long.
    int idleTimeoutMs = BackendLimits::kDefaultIdleTimeoutMs;
    // The largest file a signed-in client may upload; without a session the bound is 1 MiB.
    qint64 maxUploadBytes = BackendLimits::kDefaultSessionBodyBytes;
    // The largest other body of a signed-in client.
    qint64 maxJsonBytes = BackendLimits::kDefaultJsonBodyBytes;
    // The request bodies held at once; nothing: the default, or the upload limit when that is larger.
    std::optional<qint64> maxHeldBodyBytes;
    qint64 heldBodyBytes() const
    {
        return maxHeldBodyBytes.value_or(std::max(BackendLimits::kDefaultHeldBodyBytes, maxUploadBytes));
    }
    // Port of the MongoDB wire-protocol stand-in on the listen address; 0 leaves it off.
    quint16 mongoPort = 0;
    bool showHelp = false;
    // Codes per hour and waits after wrong passwords, from BRIVANA_BACKEND_LIMIT_* variables.
    RateLimitSettings rateLimits;
    // The account the app sends its log reports with, served as the "mailDetails" document:
    // by default one of the local demo mail sink. From the environment only, so the password
    // never shows in a process list.
    QString mailSender = QStringLiteral("brivana-logs@localhost");
    QString mailAppPassword = QStringLiteral("brivana-demo-mail");
    QString mailReceiver = QStringLiteral("support@localhost");

    // defaultDbPath and defaultSeedDir apply when neither an option nor a variable names them.
    // Returns nothing and sets error for an unknown option or a bad value.
    static std::optional<BackendSettings> parse(const QStringList &arguments, const QProcessEnvironment &env,
                                                const QString &defaultDbPath, const QString &defaultSeedDir,
                                                QString *error);
    static QString usage();
};

// Bytes, or with a binary suffix: "134217728", "128M", "512k", "1G"; none past maxBytes.
std::optional<qint64> parseByteSize(const QString &text, qint64 maxBytes);
