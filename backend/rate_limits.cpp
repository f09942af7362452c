/*
 * Reads the limits on codes, guesses and sign-ins from the environment and keeps the counts they
 * apply to. RateLimiter holds two tables: take() records events in a sliding window, while
 * recordFailure() sets a growing wait that waitAfterFailures() reports and forgiveOne() or
 * clearFailures() eases. Keys pass through boundedKey() first, so one method finds the entry
 * another wrote. Times are milliseconds given by the caller, who must use one clock throughout,
 * and prune() runs from the two methods that add entries.
 */
#include "rate_limits.h"

#include <QCryptographicHash>
#include <algorithm>

namespace {

// A whole number from min to max.
std::optional<qint64> parseCount(const QString &text, qint64 min, qint64 max)
{
    // ok is false for an empty text too, so a variable that is set but blank is refused and does
    // not fall back to the default.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

constexpr qint64 kMaxCount = 1000000;
constexpr qint64 kMaxSeconds = 7 * 24 * 3600;
constexpr qint64 kMaxRupees = 1000000000;

// Ties a variable to the int field it fills, so a new count limit needs only its field and a row
// in kCounts. The kMaxCount bound keeps the narrowing to int lossless.
struct CountVariable {
    const char *name;
    int RateLimitSettings::*field;
};
constexpr CountVariable kCounts[] = {
    {"BRIVANA_BACKEND_LIMIT_VOUCHER_CODES", &RateLimitSettings::voucherCodesPerVoucher},
    {"BRIVANA_BACKEND_LIMIT_VOUCHER_CODES_USER", &RateLimitSettings::voucherCodesPerUser},
    {"BRIVANA_BACKEND_LIMIT_VOUCHER_CODES_CLIENT", &RateLimitSettings::voucherCodesPerClient},
    {"BRIVANA_BACKEND_LIMIT_VOUCHER_GUESSES", &RateLimitSettings::voucherGuessesPerCode},
    {"BRIVANA_BACKEND_LIMIT_RESET_CODES", &RateLimitSettings::resetCodesPerAddress},
    {"BRIVANA_BACKEND_LIMIT_RESET_CODES_CLIENT", &RateLimitSettings::resetCodesPerClient},
    {"BRIVANA_BACKEND_LIMIT_SIGNIN_FAILURES", &RateLimitSettings::signInFailuresPerPhone},
    {"BRIVANA_BACKEND_LIMIT_SIGNIN_FAILURES_CLIENT", &RateLimitSettings::signInFailuresPerClient},
};

struct SecondsVariable {
    const char *name;
    qint64 RateLimitSettings::*field;
};
constexpr SecondsVariable kSpans[] = {
    {"BRIVANA_BACKEND_LIMIT_WINDOW", &RateLimitSettings::windowMs},
    {"BRIVANA_BACKEND_LIMIT_SIGNIN_DELAY", &RateLimitSettings::signInDelayMs},
    {"BRIVANA_BACKEND_LIMIT_SIGNIN_MAX_DELAY", &RateLimitSettings::signInMaxDelayMs},
};

// Entries are dropped once they can no longer refuse anything; checked at most this often.
constexpr qint64 kPruneEveryMs = 60 * 1000;
constexpr int kPruneAboveKeys = 10000;

} // namespace

std::optional<RateLimitSettings> RateLimitSettings::fromEnvironment(const QProcessEnvironment &env, QString *error)
{
    RateLimitSettings s;
    for (const CountVariable &v : kCounts) {
        if (!env.contains(QLatin1String(v.name)))
            continue;
        const auto value = parseCount(env.value(QLatin1String(v.name)), 1, kMaxCount);
        if (!value) {
            if (error)
                *error = QStringLiteral("%1 must be a whole number from 1 to %2").arg(QLatin1String(v.name)).arg(kMaxCount);
            return std::nullopt;
        }
        s.*v.field = static_cast<int>(*value);
    }
    for (const SecondsVariable &v : kSpans) {
        if (!env.contains(QLatin1String(v.name)))
            continue;
        const auto value = parseCount(env.value(QLatin1String(v.name)), 1, kMaxSeconds);
        if (!value) {
            if (error)
                *error = QStringLiteral("%1 must be a whole number of seconds from 1 to %2")
                             .arg(QLatin1String(v.name))
                             .arg(kMaxSeconds);
            return std::nullopt;
        }
        // Spans are given in seconds and kept in milliseconds: 3600 becomes 3600000.
        s.*v.field = *value * 1000;
    }
    const QLatin1String addBalance("BRIVANA_BACKEND_LIMIT_ADD_BALANCE");
    if (env.contains(addBalance)) {
        const auto value = parseCount(env.value(addBalance), 1, kMaxRupees);
        if (!value) {
            if (error)
                *error = QStringLiteral("%1 must be a whole number of rupees from 1 to %2").arg(addBalance).arg(kMaxRupees);
            return std::nullopt;
        }
        s.addBalancePerBill = *value;
    }
    // A first wait longer than the longest one raises the latter: a delay of 7200 seconds with the
    // default maximum of 3600 makes both 7200.
    s.signInMaxDelayMs = std::max(s.signInMaxDelayMs, s.signInDelayMs);
    return s;
}

QString RateLimitSettings::usage()
{
    return QStringLiteral(
        "Limits, from the environment (counts per BRIVANA_BACKEND_LIMIT_WINDOW seconds, default 3600):\n"
        "  BRIVANA_BACKEND_LIMIT_VOUCHER_CODES (per voucher, 3), _VOUCHER_CODES_USER (20),\n"
        "  _VOUCHER_CODES_CLIENT (per client address, 30), _VOUCHER_GUESSES (wrong guesses per code, 5),\n"
        "  _RESET_CODES (reset mails per e-mail address, 3), _RESET_CODES_CLIENT (10),\n"
        "  _SIGNIN_FAILURES (wrong passwords per phone number before waits, 5), _SIGNIN_FAILURES_CLIENT (20),\n"
        "  _SIGNIN_DELAY (first wait in seconds, 60, doubled each time), _SIGNIN_MAX_DELAY (3600);\n"
        "  _ADD_BALANCE (rupees one bill may add to a customer's balance, 100000).\n");
}

qint64 RateLimiter::take(const QList<QPair<QString, int>> &limits, qint64 nowMs)
{
    prune(nowMs);
    const qint64 windowStart = nowMs - m_settings.windowMs;
    qint64 wait = 0;
    // The first pass only drops expired times and measures the wait; nothing is counted until
    // every key has room, so a refused request uses up no allowance. Each limit must be at least
    // 1.
    for (const auto &[key, limit] : limits) {
        auto it = m_events.find(boundedKey(key));
        if (it == m_events.end())
            continue;
        QList<qint64> &times = *it;
        while (!times.isEmpty() && times.first() <= windowStart)
            times.removeFirst();
        // Room returns when the limit-th newest time leaves the window. With limit 3, events at
        // minutes 10, 20 and 30 and a window of 60, a call at minute 40 waits 10 + 60 - 40 = 30
        // minutes.
        if (times.size() >= limit)
            wait = std::max(wait, times.at(times.size() - limit) + m_settings.windowMs - nowMs);
    }
    if (wait > 0)
        return wait;
    for (const auto &[key, limit] : limits) {
        QList<qint64> &times = m_events[boundedKey(key)];
        times.append(nowMs);
        // Only the newest `limit` times can refuse anything.
        while (times.size() > limit)
            times.removeFirst();
    }
    return 0;
}

qint64 RateLimiter::waitAfterFailures(const QString &key, qint64 nowMs) const
{
    const auto it = m_failures.constFind(boundedKey(key));
    if (it == m_failures.constEnd())
        return 0;
    return std::max<qint64>(0, it->waitUntilMs - nowMs);
}

void RateLimiter::recordFailure(const QString &key, int freeFailures, qint64 nowMs)
{
    // Pruning comes before the reference is taken, since erasing from the hash could invalidate
    // it.
    prune(nowMs);
    Failures &f = m_failures[boundedKey(key)];
    // A window without failures starts the count afresh.
    if (f.count > 0 && nowMs - f.lastMs > m_settings.windowMs && nowMs >= f.waitUntilMs)
        f = Failures();
    ++f.count;
    f.lastMs = nowMs;
    if (f.count >= freeFailures) {
        // With 5 free failures and the default delays, the 5th failure waits 60 seconds, the 6th
        // 120, the 10th 1920, and the 11th would reach 3840 but is capped at 3600. Doubling stops
        // once the maximum is reached, so delay cannot overflow.
        const int doublings = std::min(f.count - freeFailures, 30);
        qint64 delay = m_settings.signInDelayMs;
        for (int i = 0; i < doublings && delay < m_settings.signInMaxDelayMs; ++i)
            delay *= 2;
        f.waitUntilMs = nowMs + std::min(delay, m_settings.signInMaxDelayMs);
    }
}

void RateLimiter::forgiveOne(const QString &key, int freeFailures)
{
    const auto it = m_failures.find(boundedKey(key));
    if (it == m_failures.end())
        return;
    it->count = std::max(0, it->count - 1);
    // Below the threshold the wait is lifted at once; at or above it, the wait already set stays
    // and only the count goes down.
    if (it->count < freeFailures)
        it->waitUntilMs = 0;
}

void RateLimiter::clearFailures(const QString &key)
{
    m_failures.remove(boundedKey(key));
}

QString RateLimiter::tooManyText(qint64 waitMs)
{
    // 61000 ms gives 2 minutes, and 0 still gives 1.
    const qint64 minutes = std::max<qint64>(1, (waitMs + 59999) / 60000);
    return QStringLiteral("Too many attempts, try again in %1 %2")
        .arg(minutes)
        .arg(minutes == 1 ? QStringLiteral("minute") : QStringLiteral("minutes"));
}

void RateLimiter::prune(qint64 nowMs)
{
    // More than 10000 keys shorten the pause between sweeps from a minute to a second; entries
    // still in force are kept even then.
    const bool crowded = m_events.size() + m_failures.size() > kPruneAboveKeys;
    if (nowMs - m_lastPruneMs < (crowded ? 1000 : kPruneEveryMs))
        return;
    m_lastPruneMs = nowMs;
    const qint64 windowStart = nowMs - m_settings.windowMs;
    for (auto it = m_events.begin(); it != m_events.end();) {
        if (it->isEmpty() || it->last() <= windowStart)
            it = m_events.erase(it);
        else
            ++it;
    }
    for (auto it = m_failures.begin(); it != m_failures.end();) {
        if (it->lastMs <= windowStart && it->waitUntilMs <= nowMs)
            it = m_failures.erase(it);
        else
            ++it;
    }
}

QString RateLimiter::boundedKey(const QString &key)
{
    constexpr int kMaxKeyLength = 200;
    if (key.size() <= kMaxKeyLength)
        return key;
    // The digest covers the whole key, so long keys that share their first 32 characters stay
    // apart. The result has 97 characters: those 32, the # and 64 hex digits.
    return key.left(32) + QLatin1Char('#')
           + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}
