/*
 * Encrypts and decrypts remembered passwords with a key and IV belonging to the installation. Both
 * password methods first fetch the pair through keyMaterial(), which takes it from the environment
 * or the installation file, or creates it on first use. Text is padded, run through the cipher and
 * stored as Base64; reading reverses these steps and checks each one. Nothing is cached here, so
 * the pair is looked up again on each call, and a failure yields an empty result.
 */
#include "core/session/secrets.h"

#include "core/logging/logger.h"
#include "core/utils/preferences.h"

#include <QFileInfo>
#include <QSettings>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {
constexpr int kKeySize = 32;
constexpr int kIvSize = 16;
constexpr int kBlock = 16;
const QString kKeySetting = QStringLiteral("security/passKey");
const QString kIvSetting = QStringLiteral("security/iv");

// An empty path means no override, so the default location applies.
QString &fileOverride()
{
    static QString path;
    return path;
}

// Strict Base64 of exactly `size` bytes, else nothing.
std::optional<QByteArray> decodedOf(const QByteArray &text, int size)
{
    // Surrounding white space, such as a final newline, is tolerated; other stray characters make
    // decoding fail instead of being skipped.
    const auto result = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.size() != size)
        return std::nullopt;
    return result.decoded;
}

void logOff(const QString &why)
{
    Logger::writeLog(QStringLiteral("SECURITY   | remembering passwords is off: ") + why);
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    // RAND_bytes reports success with 1; the empty array tells the caller that no usable bytes
    // exist.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), size) != 1)
        return {};
    return bytes;
}

// CTR is symmetric: the same pass encrypts and decrypts.
QByteArray ctrPass(const QByteArray &in, const Secrets::KeyMaterial &keys)
{
    // OpenSSL receives bare pointers and reads 32 and 16 bytes from them whatever the arrays hold,
    // so shorter material must stop here.
    if (keys.passKey.size() != kKeySize || keys.iv.size() != kIvSize)
        return {};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx)
        return {};
    const auto *key = reinterpret_cast<const unsigned char *>(keys.passKey.constData());
    const auto *iv = reinterpret_cast<const unsigned char *>(keys.iv.constData());
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, key, iv) != 1)
        return {};
    // One spare block covers the most the cipher calls may write; the resize below cuts the buffer
    // back to the bytes produced.
    QByteArray out(in.size() + kBlock, '\0');
    int written = 0;
    int last = 0;
    if (EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                          reinterpret_cast<const unsigned char *>(in.constData()), static_cast<int>(in.size()))
            != 1
        || EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + written, &last) != 1)
        return {};
    out.resize(written + last);
    return out;
}
} // namespace

QString Secrets::installationFile()
{
    if (!fileOverride().isEmpty())
        return fileOverride();
    return QFileInfo(Preferences::store().fileName()).absolutePath() + QStringLiteral("/installation.ini");
}

void Secrets::useInstallationFileForTesting(const QString &path)
{
    fileOverride() = path;
}

std::optional<Secrets::KeyMaterial> Secrets::keyMaterial()
{
    const QByteArray envKey = qgetenv("BRIVANA_PASS_KEY");
    const QByteArray envIv = qgetenv("BRIVANA_IV");
    const QString path = installationFile();
    QSettings file(path, QSettings::IniFormat);
    // Key and IV are chosen separately, so a key from the environment can be paired with an IV
    // from the file.
    QByteArray keyText = envKey.isEmpty() ? file.value(kKeySetting).toByteArray() : envKey;
    QByteArray ivText = envIv.isEmpty() ? file.value(kIvSetting).toByteArray() : envIv;

    // A pair is made only when both are missing. If just one is, the empty text fails the length
    // check below and remembering is off; replacing the other half would make passwords already
    // saved unreadable.
    if (keyText.isEmpty() && ivText.isEmpty()) {
        // First use on this installation: one random pair, kept for good.
        const QByteArray key = randomBytes(kKeySize);
        const QByteArray iv = randomBytes(kIvSize);
        if (key.isEmpty() || iv.isEmpty()) {
            logOff(QStringLiteral("no random key could be made"));
            return std::nullopt;
        }
        // Comes before the first setValue, so on failure no key has been handed to the file.
        if (!Preferences::makeOwnerOnly(path)) {
            logOff(QStringLiteral("the installation file cannot be written"));
            return std::nullopt;
        }
        file.setValue(kKeySetting, QString::fromLatin1(key.toBase64()));
        file.setValue(kIvSetting, QString::fromLatin1(iv.toBase64()));
        // Forces the write now so that status() reflects it. A pair that was not kept must not be
        // used, since passwords encrypted with it could not be read after a restart.
        file.sync();
        if (file.status() != QSettings::NoError) {
            logOff(QStringLiteral("the installation file cannot be written"));
            return std::nullopt;
        }
        Logger::writeLog(QStringLiteral("SECURITY   | a new key for remembered passwords was made for this installation"));
        // The new pair continues as Base64 text and passes the same checks as one that was read.
        keyText = key.toBase64();
        ivText = iv.toBase64();
    }
    const auto key = decodedOf(keyText, kKeySize);
    const auto iv = decodedOf(ivText, kIvSize);
    if (!key || !iv) {
        // When both values are malformed, the message names the key.
        logOff(QStringLiteral("the %1 is not Base64 of %2 bytes")
                   .arg(!key ? QStringLiteral("key") : QStringLiteral("IV"))
                   .arg(!key ? kKeySize : kIvSize));
        return std::nullopt;
    }
    return KeyMaterial{*key, *iv};
}

QByteArray Secrets::passKey()
{
    const auto keys = keyMaterial();
    return keys ? keys->passKey : QByteArray();
}

QByteArray Secrets::iv()
{
    const auto keys = keyMaterial();
    return keys ? keys->iv : QByteArray();
}

QByteArray Secrets::encrypt(const QByteArray &plain, const KeyMaterial &keys)
{
    QByteArray padded = plain;
    // Adds 1 to 16 bytes, each holding the count: 5 bytes get 11 bytes of value 11, and 16 bytes
    // get a whole extra block, giving 32. The extra block lets decrypt() find the padding without
    // ambiguity.
    const int pad = kBlock - static_cast<int>(plain.size() % kBlock);
    padded.append(QByteArray(pad, static_cast<char>(pad)));
    return ctrPass(padded, keys);
}

std::optional<QByteArray> Secrets::decrypt(const QByteArray &cipher, const KeyMaterial &keys)
{
    // Padding makes each cipher text a non-empty multiple of 16, so other lengths cannot come from
    // encrypt().
    if (cipher.isEmpty() || cipher.size() % kBlock != 0)
        return std::nullopt;
    QByteArray plain = ctrPass(cipher, keys);
    // A failed pass returns an empty array, on which back() below would be invalid.
    if (plain.size() != cipher.size())
        return std::nullopt;
    // Read as unsigned because char may be signed, which would turn bytes from 128 up into
    // negative counts.
    const int pad = static_cast<unsigned char>(plain.back());
    if (pad < 1 || pad > kBlock)
        return std::nullopt;
    // Each of the last pad bytes must repeat the count: a final 3 needs 3, 3, 3.
    for (qsizetype i = plain.size() - pad; i < plain.size(); ++i)
        if (static_cast<unsigned char>(plain.at(i)) != pad)
            return std::nullopt;
    plain.chop(pad);
    return plain;
}

std::optional<QString> Secrets::encryptPassword(const QString &password)
{
    const auto keys = keyMaterial();
    if (!keys)
        return std::nullopt;
    const QByteArray cipher = encrypt(password.toUtf8(), *keys);
    // An empty password still encrypts to 16 bytes, so an empty result here means the cipher
    // failed.
    if (cipher.isEmpty())
        return std::nullopt;
    return QString::fromLatin1(cipher.toBase64());
}

std::optional<QString> Secrets::decryptPassword(const QString &saved)
{
    const auto keys = keyMaterial();
    if (!keys)
        return std::nullopt;
    const auto cipher =
        QByteArray::fromBase64Encoding(saved.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!cipher)
        return std::nullopt;
    const auto plain = decrypt(cipher.decoded, *keys);
    if (!plain)
        return std::nullopt;
    // A malformed sequence reads as the replacement character.
    return QString::fromUtf8(*plain);
}
