// Vouchers of a store's customers and their redemption: the counter asks for a one-time
// code, which goes to the customer's companion app (here: the outbox file beside the
// database, where the tests and the demo read it), and redeems the voucher with it.
// Also payment QR requests, the companion-app version check and open negative stock.
#include "handlers.h"
#include "server.h"
#include "stock_ledger.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QVersionNumber>
#include <cmath>

namespace {

constexpr qint64 kDefaultValidityMs = 10 * 60 * 1000;
// One text answers an unknown counter, an expired or used-up code and a wrong code alike, so the
// reply does not tell the caller which of them it was.
const QString kRefused = QStringLiteral("The OTP is wrong or has expired. Please ask for a new one.");

// BRIVANA_BACKEND_VOUCHER_OTP_VALIDITY in seconds (fractions allowed), ten minutes by default.
qint64 validityMs()
{
    // An unset variable converts as an empty string, which leaves ok false and so gives the
    // default.
    bool ok = false;
    const double seconds = qEnvironmentVariable("BRIVANA_BACKEND_VOUCHER_OTP_VALIDITY").toDouble(&ok);
    // Values outside the range fall back to the default instead of being clamped: 90000 seconds,
    // above the 86400 of a day, gives ten minutes and not a day.
    if (!ok || seconds <= 0 || seconds > 24 * 3600)
        return kDefaultValidityMs;
    // Scaling before the cast keeps fractions of a second: 0.5 becomes 500 ms and 90 becomes 90000
    // ms.
    return static_cast<qint64>(seconds * 1000);
}

// Only a keyed digest of the code is kept.
QString otpMac(const QString &otp, const QByteArray &salt)
{
    // The salt is the HMAC key and the code is the message, so equal codes sent for different
    // requests are stored as different digests. The hex text has 64 characters whatever the code's
    // length.
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(otp.toUtf8(), salt, QCryptographicHash::Sha256).toHex());
}

// Compares without stopping at the first difference, so the time taken does not show how many
// leading characters matched. The early return on length gives nothing away here, as both sides
// are hex digests of the same size.
bool sameText(const QString &a, const QString &b)
{
    const QByteArray x = a.toLatin1();
    const QByteArray y = b.toLatin1();
    if (x.size() != y.size())
        return false;
    unsigned char diff = 0;
    // Each differing pair of bytes leaves at least one bit set in diff, and no later pair can
    // clear it; only equal texts end at 0.
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x.at(i) ^ y.at(i));
    return diff == 0;
}

QString outboxPath(const Database &db)
{
    return QFileInfo(db.path()).absoluteDir().filePath(QStringLiteral("voucher_otp_outbox.jsonl"));
}

// Appends one message to the outbox and throws when the file cannot be opened.
// generateRedemptionOTP() calls it inside its transaction, so that failure also ends the
// transaction callback.
void sendToApp(const Database &db, const QJsonObject &voucher, const QString &counter, const QString &otp)
{
    QFile file(outboxPath(db));
    const bool existed = file.exists();
    if (!file.open(QIODevice::Append | QIODevice::Text))
        throw std::runtime_error("the outbox file cannot be written");
    // Permissions are narrowed to the owner just once, when this call created the file, because it
    // holds codes in plain text. An existing file keeps whatever permissions it has.
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString code = voucher.value(QStringLiteral("voucherCode")).toString();
    const QJsonObject message{
        {QStringLiteral("to"), voucher.value(QStringLiteral("customerPhone")).toString()},
        {QStringLiteral("userID"), voucher.value(QStringLiteral("userID")).toString()},
        {QStringLiteral("voucherCode"), code},
        {QStringLiteral("counter"), counter},
        {QStringLiteral("otp"), otp},
        {QStringLiteral("text"), QStringLiteral("Your OTP to redeem voucher %1 is %2.").arg(code, otp)},
        {QStringLiteral("sentAt"), nowIsoUtc()},
    };
    // Compact JSON contains no line breaks, so every message takes exactly one line and a reader
    // can split the file at newlines.
    file.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

// Shared lookup for the three voucher routes. It works from the request body's voucherCode and the
// caller's store, and either returns the stored document or throws, so callers need no check for a
// missing voucher.
StoredDocument voucherOf(ApiRequest &request, const QString &storeID)
{
    // Trimming comes before the empty test, so a code of blanks is refused as a bad request
    // instead of being looked up.
    const QString code = requireText(request.bodyObject(), QStringLiteral("voucherCode")).trimmed();
    if (code.isEmpty())
        throw BadRequest(QStringLiteral("The field \"voucherCode\" must not be empty."));
    // A voucher of another store is as unknown as a code that was never issued.
    const auto voucher = request.db().getInStore(Kind::Vouchers, code, storeID);
    if (!voucher)
        throw NotFound(QStringLiteral("No voucher found for this code."));
    return *voucher;
}

// Day of expiry from "yyyy-MM-dd ..."; an unreadable date counts as expired.
bool isExpired(const QJsonObject &voucher)
{
    // Just the part before the first space is read: "2031-05-09 18:30:00" gives "2031-05-09", and
    // the time of day is ignored.
    const QString text = voucher.value(QStringLiteral("dateOfExpiry")).toString().section(QLatin1Char(' '), 0, 0);
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // The comparison is strict, so a voucher stays valid through the whole day of expiry, by the
    // server's local date, and expires when the next day begins.
    return !day.isValid() || QDate::currentDate() > day;
}

bool isAppOnly(const QJsonObject &voucher)
{
    bool appOnly = false;
    // When several conditions carry the flag, the last boolean one decides. Entries without the
    // flag, or with a value that is not a boolean, change nothing, and a missing list means the
    // voucher is not limited to the app.
    for (const QJsonValue &condition : voucher.value(QStringLiteral("voucherRedemptionConditions")).toArray()) {
        const QJsonValue value = condition.toObject().value(QStringLiteral("appOnlyVoucher"));
        if (value.isBool())
            appOnly = value.toBool();
    }
    return appOnly;
}

// Why the counter may not redeem the voucher now; empty when it may.
QString refusal(const QJsonObject &voucher)
{
    // The order sets which reason is shown: a voucher that is both redeemed and past its date is
    // reported as redeemed. A status not named here passes on to the expiry and app checks.
    const QString status = voucher.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("Redeemed"))
        return QStringLiteral("This voucher has already been redeemed.");
    if (status == QLatin1String("Issued") || status == QLatin1String("Claimed"))
        return QStringLiteral("This voucher is not ready to be redeemed yet.");
    if (isExpired(voucher))
        return QStringLiteral("This voucher has expired.");
    if (isAppOnly(voucher))
        return QStringLiteral("This voucher can only be redeemed by Halvestra App.");
    return {};
}

// Answers with an array holding the one record found; an unknown code has already ended in
// voucherOf() with an exception.
ApiReply getVoucherDetailsForVoucherCode(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonObject record = voucherOf(request, storeID).doc;
    // The app's address is for the OTP alone; the counter has no use for it.
    record.remove(QStringLiteral("customerPhone"));
    return ApiReply::json(QJsonArray{record});
}

// First half of a redemption: checks the voucher, spends from the rate limits, stores a digest of
// a fresh code and sends the code to the outbox. The caller gets back just the counter, which
// verifyRedemptionOTP() needs together with the code.
ApiReply generateRedemptionOTP(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const StoredDocument voucher = voucherOf(request, storeID);
    // Checked ahead of the rate limiter, so asking for a voucher that cannot be redeemed uses up
    // none of the allowance.
    if (const QString why = refusal(voucher.doc); !why.isEmpty())
        throw BadRequest(why);
    // Each code reaches the customer's phone: a few per voucher, user and client an hour.
    RateLimiter &limits = request.limits();
    const RateLimitSettings &rules = limits.settings();
    // One call covers all three keys. The voucher key includes the store ID, so the same voucher
    // code in two stores is counted separately.
    const qint64 wait = limits.take(
        {{QStringLiteral("voucher:%1/%2").arg(storeID, voucher.id), rules.voucherCodesPerVoucher},
         {QStringLiteral("voucher-user:") + request.requireSession().userID, rules.voucherCodesPerUser},
         {QStringLiteral("voucher-client:") + request.clientAddress(), rules.voucherCodesPerClient}},
        QDateTime::currentMSecsSinceEpoch());
    if (wait > 0)
        return ApiReply::tooManyAttempts(wait);
    Database &db = request.db();
    // The counter is a random handle of 16 hex digits for this one pending redemption. It is
    // returned to the caller and also written to the outbox, unlike the code, which the reply
    // leaves out.
    const QString counter = QString::fromLatin1(randomBytes(8).toHex());
    const QByteArray salt = randomBytes(16);
    // The number lies between 0 and 999999 and is padded to six digits, so 4271 is sent as
    // "004271". The padding matters because the digest is taken over the text, where "4271" would
    // not match.
    const QString otp = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
    db.transaction([&] {
        // A new code replaces the one sent before.
        db.exec(QStringLiteral("DELETE FROM voucher_redemptions WHERE voucher_code = ? AND store_id = ?"),
                {voucher.id, storeID});
        db.exec(QStringLiteral("INSERT INTO voucher_redemptions (counter, voucher_code, store_id, salt, otp_mac, "
                               "expires_at_ms, tries_left) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {counter, voucher.id, storeID, QString::fromLatin1(salt.toBase64()), otpMac(otp, salt),
                 QDateTime::currentMSecsSinceEpoch() + validityMs(), rules.voucherGuessesPerCode});
        // Sending is the last step of the callback, after the row it belongs to has been inserted.
        // If the outbox cannot be opened, the exception also keeps the counter from being
        // returned.
        sendToApp(db, voucher.doc, counter, otp);
    });
    ApiReply reply;
    reply.body = counter.toUtf8();
    reply.contentType = "text/plain; charset=utf-8";
    return reply;
}

// Each attempt spends a try before the code is compared; the voucher is marked redeemed
// in the same transaction that spends the code, so it is never redeemed twice.
ApiReply verifyRedemptionOTP(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.bodyObject();
    const QString otp = requireText(body, QStringLiteral("redemption_otp")).trimmed();
    const QString counter = requireText(body, QStringLiteral("counter")).trimmed();
    // The amount arrives as text and is stored on the voucher in that same trimmed form; the
    // parsed number serves just for the checks.
    const QString valueText = requireText(body, QStringLiteral("value")).trimmed();
    bool valueOk = false;
    const double value = valueText.toDouble(&valueOk);
    // The conversion also accepts texts such as "inf" and "nan", which the finiteness test turns
    // away.
    if (!valueOk || !std::isfinite(value) || value <= 0)
        throw BadRequest(QStringLiteral("The field \"value\" must be an amount above 0."));
    StoredDocument voucher = voucherOf(request, storeID);

    Database &db = request.db();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Clears spent and expired rows of every store, not just this voucher's. With three tries,
    // three wrong codes bring tries_left to 0 and a fourth attempt finds its row removed here. A
    // code expires at the very millisecond stored, as the comparison includes equality.
    db.exec(QStringLiteral("DELETE FROM voucher_redemptions WHERE expires_at_ms <= ? OR tries_left <= 0"), {now});
    // The counter must belong to this voucher and this store, so a counter issued for one voucher
    // cannot redeem another.
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT salt, otp_mac FROM voucher_redemptions WHERE counter = ? AND "
                                 "voucher_code = ? AND store_id = ?"),
                  {counter, voucher.id, storeID});
    if (rows.isEmpty())
        throw BadRequest(kRefused);
    // This runs ahead of the transaction below, so the exceptions thrown in between do not pass
    // through that transaction and the try stays spent.
    db.exec(QStringLiteral("UPDATE voucher_redemptions SET tries_left = tries_left - 1 WHERE counter = ?"), {counter});
    const QByteArray salt = QByteArray::fromBase64(rows.first().value(QStringLiteral("salt")).toString().toLatin1());
    if (!sameText(otpMac(otp, salt), rows.first().value(QStringLiteral("otp_mac")).toString()))
        throw BadRequest(kRefused);
    // Checked again because the voucher may have expired or changed status since the code was
    // sent. Coming after the code check, the reason is shown just to a caller who knew the code.
    if (const QString why = refusal(voucher.doc); !why.isEmpty())
        throw BadRequest(why);
    // Going through a variant and its text reads the value whether it is stored as a number or as
    // a string. A missing value becomes 0, and then every positive amount is refused.
    const double voucherValue = voucher.doc.value(QStringLiteral("voucherValue")).toVariant().toString().toDouble();
    // The small margin absorbs rounding in the two conversions. A refusal here has cost one try
    // but leaves the row in place, so the same code can be used again with a lower amount.
    if (value > voucherValue + 1e-9)
        throw BadRequest(QStringLiteral("The value is above the voucher's value."));

    db.transaction([&] {
        voucher.doc.insert(QStringLiteral("status"), QStringLiteral("Redeemed"));
        voucher.doc.insert(QStringLiteral("redeemedAt"), nowIsoUtc());
        voucher.doc.insert(QStringLiteral("redeemedAmount"), valueText);
        db.put(Kind::Vouchers, voucher);
        // Deletes by voucher and not by counter, so no pending code for this voucher outlives the
        // redemption.
        db.exec(QStringLiteral("DELETE FROM voucher_redemptions WHERE voucher_code = ? AND store_id = ?"),
                {voucher.id, storeID});
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Voucher redeemed successfully")}});
}

ApiReply generatePaymentQrRequest(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.bodyObject();
    const QJsonValue amount = body.value(QStringLiteral("amount"));
    // Anything that is not a JSON number yields -1 and fails the checks below.
    const double rupees = amount.toDouble(-1);
    // The floor comparison refuses fractions, so 250 passes and 250.5 does not. The upper bound of
    // a billion keeps the later cast to a 64-bit integer exact.
    if (!amount.isDouble() || rupees <= 0 || rupees != std::floor(rupees) || rupees > 1e9)
        throw BadRequest(QStringLiteral("The field \"amount\" must be a whole number of rupees above 0."));
    const QString name = requireText(body, QStringLiteral("customerName")).trimmed();
    if (name.isEmpty())
        throw BadRequest(QStringLiteral("The field \"customerName\" must not be empty."));
    Database &db = request.db();
    db.exec(QStringLiteral("INSERT INTO payment_qr_requests (store_id, amount, customer_name, created_at) "
                           "VALUES (?, ?, ?, ?)"),
            {storeID, static_cast<qint64>(rupees), name, nowIsoUtc()});
    return ApiReply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("sent")}});
}

// The store's companion app is compatible when its version reaches the configured minimum.
ApiReply checkBrivanaMobileVersion(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    Database &db = request.db();
    const auto store = db.get(Kind::Stores, storeID);
    if (!store)
        throw NotFound(QStringLiteral("Store not found"));
    const QString installed = store->doc.value(QStringLiteral("companionAppVersion")).toString();
    const auto config = db.config(QStringLiteral("brivana"), QStringLiteral("brivana_mobile_version"));
    // Without a stored configuration the minimum is an empty string, which parses to a null
    // version and makes the answer "not compatible".
    const QString minimum =
        config ? config->document.toObject().value(QStringLiteral("minimumCompatibleVersion")).toString() : QString();
    const QVersionNumber installedVersion = QVersionNumber::fromString(installed);
    const QVersionNumber minimumVersion = QVersionNumber::fromString(minimum);
    // Versions compare number by number, so 2.10 is above 2.9 although it sorts lower as text. A
    // missing or unreadable version on either side counts as incompatible.
    const bool compatible =
        !installedVersion.isNull() && !minimumVersion.isNull() && installedVersion >= minimumVersion;
    return ApiReply::json(QJsonObject{{QStringLiteral("has_compatible_version"), compatible},
                                      {QStringLiteral("companionAppVersion"), installed},
                                      {QStringLiteral("minimumCompatibleVersion"), minimum}});
}

// Lines sold from the placeholder batch are open negative stock until adjusted; the stock
// ledger keeps them by SKU and by the bill ID reported here, which a return's adjustment names.
ApiReply getCurrentNegativeInventory(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonArray list = requireArray(request.bodyObject(), QStringLiteral("skuIDList"));
    QStringList skuIDs;
    // One entry that is blank or not a string refuses the whole list, so the ledger is never asked
    // about just part of what was sent. An empty list passes through.
    for (const QJsonValue &value : list) {
        if (!value.isString() || value.toString().trimmed().isEmpty())
            throw BadRequest(QStringLiteral("The field \"skuIDList\" must list SKU IDs as texts."));
        skuIDs.append(value.toString().trimmed());
    }
    return ApiReply::json(
        QJsonObject{{QStringLiteral("inventory_details"), StockLedger(request.db(), storeID).openNegativeStock(skuIDs)}});
}

} // namespace

// Binds each path to its handler. All six routes ask for a session and a store, matching the
// requireStore() call that opens each handler. The version check also accepts GET, as it reads
// nothing from a request body.
void registerVoucherHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/getVoucherDetailsForVoucherCode/"), Methods::Post, Access::SessionAndStore,
                    getVoucherDetailsForVoucherCode);
    server.addRoute(QStringLiteral("/generateRedemptionOTP/"), Methods::Post, Access::SessionAndStore,
                    generateRedemptionOTP);
    server.addRoute(QStringLiteral("/verifyRedemptionOTP/"), Methods::Post, Access::SessionAndStore,
                    verifyRedemptionOTP);
    server.addRoute(QStringLiteral("/generatePaymentQrRequest/"), Methods::Post, Access::SessionAndStore,
                    generatePaymentQrRequest);
    server.addRoute(QStringLiteral("/checkBrivanaMobileVersion/"), Methods::GetOrPost, Access::SessionAndStore,
                    checkBrivanaMobileVersion);
    server.addRoute(QStringLiteral("/getCurrentNegativeInventory/"), Methods::Post, Access::SessionAndStore,
                    getCurrentNegativeInventory);
}
