/*
 * Checks how a remembered password is encrypted and decrypted, and where the key and IV for it
 * come from. The cipher tests put a fixed pair into the environment and compare with texts made by
 * openssl, which holds the saved format to AES-256-CTR over PKCS#7-padded UTF-8, written as
 * Base64. The key tests use the environment or an installation file in a temporary directory.
 * Environment, preferences and log are shared by the whole process, so init() resets them before
 * each test function and data row.
 */
#include "core/logging/logger.h"
#include "core/session/secrets.h"
#include "core/utils/preferences.h"
#include "support/log_lines.h"
#include "support/machine_skip.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Key 00 01 … 1f and IV f0 f1 … ff, as the openssl command takes them in hex.
const QByteArray kKeyHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const QByteArray kIvHex = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";

Secrets::KeyMaterial fixedKeys()
{
    return {QByteArray::fromHex(kKeyHex), QByteArray::fromHex(kIvHex)};
}

void setKeysInEnvironment(const Secrets::KeyMaterial &keys)
{
    qputenv("BRIVANA_PASS_KEY", keys.passKey.toBase64());
    qputenv("BRIVANA_IV", keys.iv.toBase64());
}

// PKCS#7 padding: each added byte holds the number of bytes added. 8 bytes of text get eight bytes
// of value 8; 16 bytes get a whole further block of value 16, so there is always a last byte to
// read the length from.
QByteArray padded(const QByteArray &plain)
{
    const int pad = 16 - int(plain.size() % 16);
    return plain + QByteArray(pad, char(pad));
}
} // namespace

// The remembered-password cipher and the installation's key material.
class TestSecrets : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;

    // Where the tests expect Secrets to keep its file: in the same temporary directory as the
    // preferences file that init() sets.
    QString installation() const { return m_dir->filePath(QStringLiteral("installation.ini")); }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        Preferences::useFileForTesting(m_dir->filePath(QStringLiteral("preferences.ini")));
        Secrets::useInstallationFileForTesting(QString());
        // The environment outranks the file, so a pair inherited from the shell would hide what
        // the file tests look at.
        qunsetenv("BRIVANA_PASS_KEY");
        qunsetenv("BRIVANA_IV");
        Logger::resetForTesting();
    }
    void cleanup()
    {
        qunsetenv("BRIVANA_PASS_KEY");
        qunsetenv("BRIVANA_IV");
    }

    // Cipher texts made with
    //   printf '<text><PKCS#7 padding>' | openssl enc -aes-256-ctr -K <key> -iv <iv> -nopad | base64
    void decryptsWhatOpensslMade_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("password");
        QTest::newRow("eight bytes and eight of padding") << "9mWg4mOnsvhSYe5cSDprHA==" << "demo@123";
        QTest::newRow("a whole block and a block of padding")
            << "4Wm1+Ubz7uY5AYcmMx8TY9pPa1DhOiTRfrdFMVpnlp4=" << "sixteen-chars-pw";
        QTest::newRow("empty password, padding only") << "ghDdnTOGkNtKefZEUCJzBA==" << "";
        // Five characters but eight UTF-8 bytes (1+2+1+1+3), so the padding is eight bytes as in
        // the first row. Key stream and padding are the same in both, hence the same ending of the
        // two Base64 texts.
        QTest::newRow("UTF-8 beyond ASCII") << "4MNv4GN2JHJSYe5cSDprHA==" << QString::fromUtf8("râm@ह");
    }
    void decryptsWhatOpensslMade()
    {
        QFETCH(QString, saved);
        QFETCH(QString, password);
        setKeysInEnvironment(fixedKeys());
        QCOMPARE(Secrets::decryptPassword(saved), std::optional<QString>(password));
        // And the way back gives the same text.
        QCOMPARE(Secrets::encryptPassword(password), std::optional<QString>(saved));
    }

    // The same, with the openssl command run now on a padded text of our own.
    void agreesWithTheOpensslCommand()
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            SKIP_WITHOUT_PROGRAM(QStringLiteral("openssl"));
        // 22 characters, of which ä and ö take two bytes each: 24 bytes, padded to 32.
        const QByteArray plain = QStringLiteral("Pässwörd with 23 chars").toUtf8();
        QProcess proc;
        proc.start(openssl, {QStringLiteral("enc"), QStringLiteral("-aes-256-ctr"), QStringLiteral("-K"),
                             QString::fromLatin1(kKeyHex), QStringLiteral("-iv"), QString::fromLatin1(kIvHex),
                             QStringLiteral("-nopad")});
        QVERIFY(proc.waitForStarted());
        proc.write(padded(plain));
        // openssl reads until end of input; with the channel left open, waitForFinished() would
        // run into its timeout.
        proc.closeWriteChannel();
        QVERIFY(proc.waitForFinished());
        QCOMPARE(proc.exitCode(), 0);
        const QByteArray cipher = proc.readAllStandardOutput();
        QCOMPARE(cipher.size(), padded(plain).size());
        QCOMPARE(Secrets::decrypt(cipher, fixedKeys()), std::optional<QByteArray>(plain));
        QCOMPARE(Secrets::encrypt(plain, fixedKeys()), cipher);
    }

    void refusesSavedTextsThatDoNotDecrypt_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::newRow("empty") << "";
        QTest::newRow("not Base64") << "not*base64!";
        // 15 bytes decode well as Base64 but do not fill a 16-byte block.
        QTest::newRow("not a whole block") << QString::fromLatin1(QByteArray(15, 'x').toBase64());
        // Made with another key: the padding does not come out right.
        QTest::newRow("another key") << QString::fromLatin1(
            Secrets::encrypt("demo@123", {QByteArray(32, '\x7f'), QByteArray::fromHex(kIvHex)}).toBase64());
        QTest::newRow("cut short") << QStringLiteral("9mWg4mOnsvhSYe5c");
    }
    void refusesSavedTextsThatDoNotDecrypt()
    {
        QFETCH(QString, saved);
        setKeysInEnvironment(fixedKeys());
        QCOMPARE(Secrets::decryptPassword(saved), std::nullopt);
    }

    // No setting anywhere: one random pair, kept in the installation file, not in the preferences.
    void makesAPairOnceAndKeepsItApartFromThePreferences()
    {
        QVERIFY(!QFile::exists(installation()));
        const auto first = Secrets::keyMaterial();
        QVERIFY(first);
        QCOMPARE(first->passKey.size(), 32);
        QCOMPARE(first->iv.size(), 16);
        QVERIFY(first->passKey != QByteArray(32, '\0'));
        QVERIFY(QFile::exists(installation()));
        // The mask leaves only the group and other read bits: mode 0600 gives nothing, 0644 would
        // give both and fail.
        QCOMPARE(QFile::permissions(installation()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions{});
        QVERIFY(!Preferences::store().contains(QStringLiteral("security/passKey")));
        QVERIFY(!Preferences::store().contains(QStringLiteral("security/iv")));

        const auto saved = Secrets::encryptPassword(QStringLiteral("demo@123"));
        QVERIFY(saved);
        // The logout clean-up empties the preferences; the key does not live there.
        Preferences::store().clear();
        // QSettings delays its writing; sync() puts the emptied preferences on disk before the
        // pair is asked for again.
        Preferences::store().sync();
        const auto again = Secrets::keyMaterial();
        QVERIFY(again);
        QCOMPARE(again->passKey, first->passKey);
        QCOMPARE(again->iv, first->iv);
        // This holds only with the same pair: had keyMaterial() made a new one, the text saved
        // above would no longer give the password.
        QCOMPARE(Secrets::decryptPassword(*saved), std::optional<QString>(QStringLiteral("demo@123")));
    }

    void theEnvironmentWinsOverTheFile()
    {
        QVERIFY(Secrets::keyMaterial()); // the file now holds a random pair
        setKeysInEnvironment(fixedKeys());
        QCOMPARE(Secrets::passKey(), fixedKeys().passKey);
        QCOMPARE(Secrets::iv(), fixedKeys().iv);
    }

    void aMalformedValueTurnsRememberingOff_data()
    {
        QTest::addColumn<bool>("inEnvironment");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("iv");
        const QByteArray goodKey = QByteArray(32, 'k').toBase64();
        const QByteArray goodIv = QByteArray(16, 'i').toBase64();
        // Keys of 31, 32 and 33 bytes all come to 44 Base64 characters, so the size has to be
        // checked after decoding.
        for (bool env : {true, false}) {
            const char *where = env ? "environment: " : "file: ";
            QTest::addRow("%skey not Base64", where) << env << QByteArray("####") << goodIv;
            QTest::addRow("%skey of 31 bytes", where) << env << QByteArray(31, 'k').toBase64() << goodIv;
            QTest::addRow("%skey of 33 bytes", where) << env << QByteArray(33, 'k').toBase64() << goodIv;
            QTest::addRow("%sIV of 15 bytes", where) << env << goodKey << QByteArray(15, 'i').toBase64();
            // A decoder that skips unknown characters would still find 16 good bytes here; the
            // whole value must be refused.
            QTest::addRow("%sIV with a stray character", where) << env << goodKey << goodIv + "$";
        }
        // An empty iv tells the test body to leave the entry out, so the file holds half a pair.
        QTest::newRow("file: IV missing") << false << goodKey << QByteArray();
    }
    void aMalformedValueTurnsRememberingOff()
    {
        QFETCH(bool, inEnvironment);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, iv);
        if (inEnvironment) {
            qputenv("BRIVANA_PASS_KEY", key);
            qputenv("BRIVANA_IV", iv);
        } else {
            // The object writes its file when it goes out of scope at the end of this block,
            // before Secrets is asked for the pair.
            QSettings file(installation(), QSettings::IniFormat);
            file.setValue(QStringLiteral("security/passKey"), QString::fromLatin1(key));
            if (!iv.isEmpty())
                file.setValue(QStringLiteral("security/iv"), QString::fromLatin1(iv));
        }
        QVERIFY(!Secrets::rememberingAvailable());
        QVERIFY(Secrets::passKey().isEmpty());
        QCOMPARE(Secrets::encryptPassword(QStringLiteral("demo@123")), std::nullopt);
        QVERIFY(logContains(QStringLiteral("remembering passwords is off")));
        // Never replaced behind the user's back.
        if (!inEnvironment)
            QCOMPARE(QSettings(installation(), QSettings::IniFormat).value(QStringLiteral("security/passKey")).toByteArray(),
                     key);
    }
};

// No widgets are used here, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestSecrets)
#include "test_secrets.moc"
