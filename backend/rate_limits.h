#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>
#include <optional>

// How much may be asked or guessed per hour: voucher redemption codes, password-reset mails,
// sign-ins with a wrong password. Each count is kept per user, per address (voucher, e-mail
// address, phone number) and per client address.
struct RateLimitSettings {
    qint64 windowMs = 60 * 60 * 1000; // the span the counts run over

    int voucherCodesPerVoucher = 3;  // codes sent for one voucher
    int voucherCodesPerUser = 20;    // codes a signed-in user asks for
    int voucherCodesPerClient = 30;  // codes asked for from one client address
    int voucherGuessesPerCode = 5;   // wrong guesses that spend a code

    int resetCodesPerAddress = 3;    // reset mails to one e-mail address
    int resetCodesPerClient = 10;    // reset mails asked for from one client address

    // Wrong passwords before sign-in waits: then signInDelayMs, doubled with each further wrong
    // password, at most signInMaxDelayMs.
    int signInFailuresPerPhone = 5;
    int signInFailuresPerClient = 20;
    qint64 signInDelayMs = 60 * 1000;
    qint64 signInMaxDelayMs = 60 * 60 * 1000;

    // Rupees one bill may add to a customer's balance: what was paid beyond a bill is not on
    // the bill, so a figure the client overstates is bounded here.
    qint64 addBalancePerBill = 100000;

    // The defaults with the BRIVANA_BACKEND_LIMIT_* variables that are set; nothing and error
    // for a value that is not a whole number in range.
    static std::optional<RateLimitSettings> fromEnvironment(const QProcessEnvironment &env, QString *error);
    static QString usage();
};

// The counts, in memory: they start empty with the service. One instance per server, used
// from its thread only.
class RateLimiter {
public:
    explicit RateLimiter(const RateLimitSettings &settings = RateLimitSettings()) : m_settings(settings) {}
    const RateLimitSettings &settings() const { return m_settings; }

    // One event (a code sent) under each key, at most its limit per window. Returns 0 and counts
    // it under every key when all have room; otherwise counts nothing and returns how long until
    // there is room under all of them.
    qint64 take(const QList<QPair<QString, int>> &limits, qint64 nowMs);

    // Failures with growing waits: how long the key must wait; 0 when it may try.
    qint64 waitAfterFailures(const QString &key, qint64 nowMs) const;
    // Counts a failure; from the freeFailures-th on, the key waits, twice as long each time.
    void recordFailure(const QString &key, int freeFailures, qint64 nowMs);
    // Takes one failure back (an attempt counted before its outcome was known that succeeded).
    void forgiveOne(const QString &key, int freeFailures);
    void clearFailures(const QString &key);

    // "Too many attempts, try again in N minutes", N rounded up.
    static QString tooManyText(qint64 waitMs);

private:
    struct Failures {
        int count = 0;
        qint64 lastMs = 0;
        qint64 waitUntilMs = 0;
    };
    void prune(qint64 nowMs);
    // Keys carry what a client sent (an e-mail address, a phone number): long ones are kept by digest.
    static QString boundedKey(const QString &key);

    RateLimitSettings m_settings;
    QHash<QString, QList<qint64>> m_events; // each key's event times within the window, oldest first
    QHash<QString, Failures> m_failures;
    qint64 m_lastPruneMs = 0;
};
