// Password reset by a one-time code "mailed" to the user's address. There is no mail
// server here: every message is appended, one JSON line each, to the outbox file beside
// the database, where the tests and the demo read the code.
#include "handlers.h"
#include "server.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtConcurrent>

namespace {

// Codes are checked against a salted hash only; the weakest strength the hasher accepts
// is plenty for a code that lives ten minutes and five tries.
constexpr int kCodeHashIterations = PasswordHasher::kMinIterations;
constexpr int kTriesPerCode = 5;
constexpr qint64 kDefaultValidityMs = 10 * 60 * 1000;

const QString kSent = QStringLiteral("OTP sent successfully");
const QString kUpdated = QStringLiteral("Password updated succesfully");
const QString kRefused = QStringLiteral("The code is wrong or has expired. Please ask for a new one.");

// How long a code stays valid: BRIVANA_BACKEND_RESET_CODE_VALIDITY in seconds (fractions
// allowed), ten minutes by default.
qint64 validityMs()
{
    bool ok = false;
    const double seconds = qEnvironmentVariable("BRIVANA_BACKEND_RESET_CODE_VALIDITY").toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 24 * 3600)
        return kDefaultValidityMs;
    return static_cast<qint64>(seconds * 1000);
}

QString normalisedEmail(const QString &email)
{
    return email.trimmed().toLower();
}

void ensureTable(Database &db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS password_reset_codes ("
                           "email TEXT PRIMARY KEY, user_id TEXT NOT NULL, code_hash TEXT NOT NULL, "
                           "expires_at_ms INTEGER NOT NULL, tries_left INTEGER NOT NULL)"));
}

// The ID of the user registered with the address; empty when there is none.
QString userIdByEmail(Database &db, const QString &email)
{
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT id FROM users WHERE lower(trim(json_extract(doc, '$.email'))) = ? "
                                 "ORDER BY rowid LIMIT 1"),
                  {email});
    return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("id")).toString();
}

QString outboxPath(const Database &db)
{
    return QFileInfo(db.path()).absoluteDir().filePath(QStringLiteral("password_reset_outbox.jsonl"));
}

// Appends the message; the file is the owner's only, like the database beside it.
void sendToOutbox(const Database &db, const QString &email, const QString &code)
{
    QFile file(outboxPath(db));
    const bool existed = file.exists();
    if (!file.open(QIODevice::Append | QIODevice::Text))
        throw std::runtime_error("the outbox file cannot be written");
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QJsonObject message{
        {QStringLiteral("to"), email},
        {QStringLiteral("subject"), QStringLiteral("Your Brivana password reset code")},
        {QStringLiteral("code"), code},
        {QStringLiteral("text"), QStringLiteral("Your code is %1. It is valid for %2 minutes.")
                                     .arg(code)
                                     .arg(qMax<qint64>(1, validityMs() / 60000))},
        {QStringLiteral("sentAt"), nowIsoUtc()},
    };
    file.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

// Always the same reply, so the answer does not tell whether an address is registered; the
// limits count addresses whether registered or not, for the same reason.
QFuture<ApiReply> verifyEmailAndSendOtp(std::shared_ptr<ApiRequest> request)
{
    const QString email = normalisedEmail(requireText(request->bodyObject(), QStringLiteral("email")));
    RateLimiter &limits = request->limits();
    const qint64 wait = limits.take({{QStringLiteral("reset:") + email, limits.settings().resetCodesPerAddress},
                                     {QStringLiteral("reset-client:") + request->clientAddress(),
                                      limits.settings().resetCodesPerClient}},
                                    QDateTime::currentMSecsSinceEpoch());
    if (wait > 0)
        return QtFuture::makeReadyFuture(ApiReply::tooManyAttempts(wait));
    Database &db = request->db();
    ensureTable(db);
    const QString userID = userIdByEmail(db, email);
    if (userID.isEmpty()) {
        // As much work as for a registered address.
        return QtConcurrent::run(request->workers(), [] { (void)PasswordHasher::hash(QStringLiteral("000000"), kCodeHashIterations); })
            .then(request->context(), [] { return ApiReply::json(QJsonObject{{QStringLiteral("message"), kSent}}); });
    }
    const QString code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
    return QtConcurrent::run(request->workers(), [code] { return PasswordHasher::hash(code, kCodeHashIterations); })
        .then(request->context(), [request, email, userID, code](const QString &codeHash) {
            Database &db = request->db();
            // A new code replaces the one sent before, with fresh tries.
            db.exec(QStringLiteral("INSERT INTO password_reset_codes (email, user_id, code_hash, expires_at_ms, "
                                   "tries_left) VALUES (?, ?, ?, ?, ?) ON CONFLICT(email) DO UPDATE SET "
                                   "user_id = excluded.user_id, code_hash = excluded.code_hash, "
                                   "expires_at_ms = excluded.expires_at_ms, tries_left = excluded.tries_left"),
                    {email, userID, codeHash, QDateTime::currentMSecsSinceEpoch() + validityMs(), kTriesPerCode});
            sendToOutbox(db, email, code);
            return ApiReply::json(QJsonObject{{QStringLiteral("message"), kSent}});
        });
}

struct CodeCheck {
    bool matches = false;
    QString newHash;
};

// Each attempt spends one try before the code is checked, so parallel guesses cannot
// exceed the tries; a code without tries or past its time is gone.
QFuture<ApiReply> changePassword(std::shared_ptr<ApiRequest> request)
{
    const QJsonObject body = request->bodyObject();
    const QString email = normalisedEmail(requireText(body, QStringLiteral("email")));
    // Any password but an empty one: spaces are the user's choice.
    const QString password = requireText(body, QStringLiteral("password"), true);
    if (password.isEmpty())
        throw BadRequest(QStringLiteral("The field \"password\" must not be empty."));
    const QString otp = requireText(body, QStringLiteral("otp")).trimmed();
    Database &db = request->db();
    ensureTable(db);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    db.exec(QStringLiteral("DELETE FROM password_reset_codes WHERE expires_at_ms <= ? OR tries_left <= 0"), {now});
    const QList<QVariantMap> rows = db.select(
        QStringLiteral("SELECT user_id, code_hash FROM password_reset_codes WHERE email = ?"), {email});
    if (rows.isEmpty()) {
        // As much work as for a wrong code.
        return QtConcurrent::run(request->workers(), [otp] { (void)PasswordHasher::hash(otp, kCodeHashIterations); })
            .then(request->context(), [] { return ApiReply::error(400, kRefused); });
    }
    const QString userID = rows.first().value(QStringLiteral("user_id")).toString();
    const QString codeHash = rows.first().value(QStringLiteral("code_hash")).toString();
    db.exec(QStringLiteral("UPDATE password_reset_codes SET tries_left = tries_left - 1 WHERE email = ?"), {email});
    return QtConcurrent::run(request->workers(),
                             [otp, password, codeHash] {
                                 CodeCheck check;
                                 check.matches = PasswordHasher::verify(otp, codeHash);
                                 if (check.matches)
                                     check.newHash = PasswordHasher::hash(password);
                                 return check;
                             })
        .then(request->context(), [request, email, userID, codeHash](const CodeCheck &check) {
            if (!check.matches)
                return ApiReply::error(400, kRefused);
            Database &db = request->db();
            // Only the code that was checked: one sent meanwhile stays for its own use.
            const int taken = db.exec(
                QStringLiteral("DELETE FROM password_reset_codes WHERE email = ? AND code_hash = ?"), {email, codeHash});
            if (taken != 1)
                return ApiReply::error(400, kRefused);
            db.transaction([&] {
                db.exec(QStringLiteral("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?"),
                        {check.newHash, nowIsoUtc(), userID});
                // Sessions opened with the old password end with it.
                db.exec(QStringLiteral("DELETE FROM sessions WHERE user_id = ?"), {userID});
            });
            return ApiReply::json(QJsonValue(kUpdated));
        });
}

} // namespace

void registerPasswordResetHandlers(BackendServer &server)
{
    server.addAsyncRoute(QStringLiteral("/verifyEmailAndSendOtp/"), Methods::Post, Access::Public,
                         verifyEmailAndSendOtp);
    server.addAsyncRoute(QStringLiteral("/changePassword/"), Methods::Post, Access::Public, changePassword);
}
