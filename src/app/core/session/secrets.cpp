#include "core/session/secrets.h"

#include "core/utils/preferences.h"

namespace {
QByteArray decoded(const char *env, const QString &settingKey, int size)
{
    QByteArray text = qgetenv(env);
    if (text.isEmpty())
        text = Preferences::store().value(settingKey).toByteArray();
    const QByteArray bytes = QByteArray::fromBase64(text);
    return bytes.size() == size ? bytes : QByteArray();
}
} // namespace

QByteArray Secrets::passKey()
{
    return decoded("BRIVANA_PASS_KEY", QStringLiteral("security/passKey"), 32);
}

QByteArray Secrets::iv()
{
    return decoded("BRIVANA_IV", QStringLiteral("security/iv"), 16);
}
