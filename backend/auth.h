#pragma once

#include "database.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class QThreadPool;

// Salted PBKDF2-HMAC-SHA256 password hashes, written as
// "pbkdf2_sha256$<iterations>$<salt, base64>$<hash, base64>".
class PasswordHasher {
public:
    static constexpr int kDefaultIterations = 150000;
    static constexpr int kMinIterations = 100000;
    static constexpr int kMaxIterations = 5000000;

    static QString hash(const QString &password, int iterations = kDefaultIterations);
    // Constant-time comparison; false for any malformed or too weak encoding.
    static bool verify(const QString &password, const QString &encoded);
    // verify() on one of the pool's threads; the future holds its answer.
    static QFuture<bool> verifyAsync(QThreadPool *pool, const QString &password, const QString &encoded);
    static bool isWellFormed(const QString &encoded);
    // Spends the same work as a real check, so an unknown phone number answers as slowly
    // as a wrong password.
    static void burnEquivalentWork(const QString &password);
};

// Cryptographically random bytes; throws std::runtime_error when the generator fails.
QByteArray randomBytes(int count);

// Session cookies: a random token travels as the cookie "sessionid"; only its
// SHA-256 is stored.
class SessionAuth {
public:
    static constexpr const char *kCookieName = "sessionid";
    // Idle sessions end after this long.
    static constexpr qint64 kIdleLimitSeconds = 12 * 60 * 60;

    explicit SessionAuth(Database &db) : m_db(db) {}

    // Returns the new token (64 hex characters).
    QString createSession(const QString &userID);
    // The live session for the token, refreshing its idle clock; nothing when unknown or idle too long.
    std::optional<SessionRecord> resolve(const QString &token);
    bool endSession(const QString &token);

    static QString tokenHash(const QString &token);
    // Session tokens found in the request's cookie headers: "sessionid=<token>" pairs,
    // or a bare token when the header holds nothing else.
    static QStringList tokensFromHeaders(const QList<QPair<QByteArray, QByteArray>> &headers);
    static QByteArray setCookieHeader(const QString &token);
    static QByteArray clearCookieHeader();
    static QString cookieValue(const QString &token); // "sessionid=<token>"

private:
    Database &m_db;
};
