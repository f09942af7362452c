#pragma once

#include <QByteArray>

// Key material of the remembered-password encryption. The values come from
// the settings "security/passKey" and "security/iv" (Base64), or the
// environment (BRIVANA_PASS_KEY, BRIVANA_IV), never from the source.
struct Secrets {
    static QByteArray passKey(); // 32 bytes, empty when not configured
    static QByteArray iv();      // 16 bytes, empty when not configured
};
