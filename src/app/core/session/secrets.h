#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Key material of the remembered-password encryption and the cipher itself
// (AES-256-CTR over PKCS#7-padded UTF-8, stored as Base64).
//
// The key and the IV are settings of the installation, kept apart from the
// preferences (whose logout clean-up would drop them): the environment
// (BRIVANA_PASS_KEY, BRIVANA_IV, Base64) wins, else the installation file
// beside the preferences ("security/passKey", "security/iv"). When neither
// names a value, a random pair is made once and kept in that file. A value
// that is not Base64 of 32 (key) or 16 (IV) bytes turns remembering off.
struct Secrets {
    struct KeyMaterial {
        QByteArray passKey; // 32 bytes
        QByteArray iv;      // 16 bytes
    };

    // Nothing when remembering is off (a malformed setting, or no pair could be kept).
    static std::optional<KeyMaterial> keyMaterial();
    static QByteArray passKey(); // 32 bytes, empty when remembering is off
    static QByteArray iv();      // 16 bytes, empty when remembering is off
    static bool rememberingAvailable() { return keyMaterial().has_value(); }

    // The Base64 cipher text of the password; nothing when remembering is off.
    static std::optional<QString> encryptPassword(const QString &password);
    // The password of a Base64 cipher text; nothing when the text does not
    // decode, its padding is wrong or remembering is off.
    static std::optional<QString> decryptPassword(const QString &saved);

    // With explicit key material, for the two above and their tests.
    static QByteArray encrypt(const QByteArray &plain, const KeyMaterial &keys);
    static std::optional<QByteArray> decrypt(const QByteArray &cipher, const KeyMaterial &keys);

    // The installation file; by default "installation.ini" in the folder of the preferences.
    static QString installationFile();
    static void useInstallationFileForTesting(const QString &path);
};
