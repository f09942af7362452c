/*
 * Hashes passwords with PBKDF2 and runs login sessions whose tokens travel in cookies. A password
 * hash is one self-describing string: hash() writes it, and parse() must accept it before verify()
 * derives again with the stored salt and iteration count. A session starts with a random token
 * that goes to the client, while the database is keyed by the token's SHA-256. Later requests pass
 * through tokensFromHeaders() and then resolve(), which also moves the idle clock.
 */
#include "auth.h"

#include <QCryptographicHash>
#include <QtConcurrent/QtConcurrentRun>
#include <QRegularExpression>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
const QString kScheme = QStringLiteral("pbkdf2_sha256");

QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    QByteArray out(length, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()),
                                     static_cast<int>(salt.size()), iterations, EVP_sha256(), length,
                                     reinterpret_cast<unsigned char *>(out.data()));
    if (ok != 1)
        throw std::runtime_error("password hashing failed");
    return out;
}

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Splitting on "$" is unambiguous because the Base64 alphabet lacks that character, so a hash made
// here gives exactly four parts.
std::optional<ParsedHash> parse(const QString &encoded)
{
    const QStringList parts = encoded.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The lower bound refuses weak hashes; the upper one limits the work a stored string can
    // demand of verify().
    if (!ok || iterations < PasswordHasher::kMinIterations || iterations > PasswordHasher::kMaxIterations)
        return std::nullopt;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The hash must be exactly kHashBytes long because verify() compares that many bytes; a
    // shorter one would be read past its end.
    if (!salt || !hash || salt.decoded.size() < 8 || hash.decoded.size() != kHashBytes)
        return std::nullopt;
    return ParsedHash{iterations, salt.decoded, hash.decoded};
}

} // namespace

QByteArray randomBytes(int count)
{
    QByteArray out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw std::runtime_error("the random generator failed");
    return out;
}

QString PasswordHasher::hash(const QString &password, int iterations)
{
    if (iterations < kMinIterations || iterations > kMaxIterations)
        throw std::invalid_argument("iteration count out of range");
    const QByteArray salt = randomBytes(kSaltBytes);
    const QByteArray derived = pbkdf2(password.toUtf8(), salt, iterations, kHashBytes);
    // At 150000 iterations this is 90 characters: 13 for the scheme, 6 for the count, 24 for the
    // salt, 44 for the hash and three separators.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derived.toBase64()));
}

bool PasswordHasher::verify(const QString &password, const QString &encoded)
{
    const auto parsed = parse(encoded);
    if (!parsed) {
        // Without this, a malformed hash would answer at once instead of after a key derivation.
        burnEquivalentWork(password);
        return false;
    }
    const QByteArray derived = pbkdf2(password.toUtf8(), parsed->salt, parsed->iterations, kHashBytes);
    return CRYPTO_memcmp(derived.constData(), parsed->hash.constData(), kHashBytes) == 0;
}

QFuture<bool> PasswordHasher::verifyAsync(QThreadPool *pool, const QString &password, const QString &encoded)
{
    // Both strings are captured by value, as the caller's references may be gone before the pool
    // runs the task.
    return QtConcurrent::run(pool, [password, encoded] { return verify(password, encoded); });
}

bool PasswordHasher::isWellFormed(const QString &encoded)
{
    return parse(encoded).has_value();
}

void PasswordHasher::burnEquivalentWork(const QString &password)
{
    // Made once, on the first call; C++ guards the initialisation of a local static against
    // concurrent threads. The derived key is dropped, since only the time spent matters.
    static const QByteArray salt = randomBytes(kSaltBytes);
    pbkdf2(password.toUtf8(), salt, kDefaultIterations, kHashBytes);
}

QString SessionAuth::createSession(const QString &userID)
{
    const QString token = QString::fromLatin1(randomBytes(32).toHex());
    SessionRecord record;
    record.tokenHash = tokenHash(token);
    record.userID = userID;
    record.createdAt = nowEpochSeconds();
    record.lastSeenAt = record.createdAt;
    m_db.putSession(record);
    return token;
}

std::optional<SessionRecord> SessionAuth::resolve(const QString &token)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{64}$"));
    if (!shape.match(token).hasMatch())
        return std::nullopt;
    const QString hash = tokenHash(token);
    auto record = m_db.session(hash);
    if (!record)
        return std::nullopt;
    const qint64 now = nowEpochSeconds();
    // A gap of exactly 43200 seconds still passes; at 43201 the row is deleted and the token stops
    // working.
    if (now - record->lastSeenAt > kIdleLimitSeconds) {
        m_db.removeSession(hash);
        return std::nullopt;
    }
    // One write a minute per session is enough for the idle clock.
    if (now - record->lastSeenAt >= 60) {
        m_db.touchSession(hash, now);
        record->lastSeenAt = now;
    }
    return record;
}

bool SessionAuth::endSession(const QString &token)
{
    if (token.isEmpty())
        return false;
    return m_db.removeSession(tokenHash(token));
}

// No salt is used: the same token must give the same key at each lookup, and 32 random bytes
// cannot be guessed from their hash.
QString SessionAuth::tokenHash(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256).toHex());
}

QStringList SessionAuth::tokensFromHeaders(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QStringList tokens;
    for (const auto &header : headers) {
        if (header.first.compare("cookie", Qt::CaseInsensitive) != 0)
            continue;
        const QList<QByteArray> pairs = header.second.split(';');
        for (const QByteArray &rawPair : pairs) {
            const QByteArray pair = rawPair.trimmed();
            if (pair.isEmpty())
                continue;
            const int eq = pair.indexOf('=');
            if (eq < 0) {
                // "abc" alone counts as a bare token, but "abc;" splits into two pieces and yields
                // none.
                if (pairs.size() == 1)
                    tokens.append(QString::fromLatin1(pair));
                continue;
            }
            if (pair.left(eq).trimmed() == kCookieName) {
                QByteArray value = pair.mid(eq + 1).trimmed();
                // The size check keeps a lone quote, which both starts and ends with one, from
                // being cut.
                if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                    value = value.mid(1, value.size() - 2);
                tokens.append(QString::fromLatin1(value));
            }
        }
    }
    return tokens;
}

QString SessionAuth::cookieValue(const QString &token)
{
    return QString::fromLatin1(kCookieName) + QLatin1Char('=') + token;
}

QByteArray SessionAuth::setCookieHeader(const QString &token)
{
    return cookieValue(token).toLatin1() + "; Path=/; HttpOnly; SameSite=Strict";
}

QByteArray SessionAuth::clearCookieHeader()
{
    // Path matches setCookieHeader(), since a browser would otherwise treat this as a different
    // cookie and keep the old one.
    return QByteArray(kCookieName) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict";
}
