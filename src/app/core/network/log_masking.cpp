#include "core/network/log_masking.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QSet<QString> &secretKeys()
{
    // Lower case; whole names only.
    static const QSet<QString> keys{QStringLiteral("password"),        QStringLiteral("newpassword"),
                                    QStringLiteral("oldpassword"),     QStringLiteral("confirmpassword"),
                                    QStringLiteral("otp"),             QStringLiteral("redemption_otp"),
                                    QStringLiteral("cookie"),          QStringLiteral("pin"),
                                    QStringLiteral("apppasskey"),      QStringLiteral("token"),
                                    QStringLiteral("secret")};
    return keys;
}

QJsonValue maskJson(const QJsonValue &v)
{
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            it.value() = LogMasking::isSecretKey(it.key()) ? QJsonValue(LogMasking::mask()) : maskJson(it.value());
        return o;
    }
    if (v.isArray()) {
        QJsonArray a = v.toArray();
        for (auto it = a.begin(); it != a.end(); ++it)
            *it = maskJson(*it);
        return a;
    }
    return v;
}

QString mapText(const QMap<QString, QString> &map)
{
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << it.key() + QStringLiteral(": ") + it.value();
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

QMap<QString, QString> maskedMap(QMap<QString, QString> map)
{
    for (auto it = map.begin(); it != map.end(); ++it)
        if (LogMasking::isSecretKey(it.key()))
            it.value() = LogMasking::mask();
    return map;
}

} // namespace

const QString &LogMasking::mask()
{
    static const QString m = QStringLiteral("********");
    return m;
}

bool LogMasking::isSecretKey(const QString &key)
{
    return secretKeys().contains(key.trimmed().toLower());
}

QString LogMasking::jsonText(const QString &text)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error == QJsonParseError::NoError && (doc.isObject() || doc.isArray())) {
        const QJsonValue masked = maskJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
        return QString::fromUtf8(masked.isObject() ? QJsonDocument(masked.toObject()).toJson(QJsonDocument::Compact)
                                                   : QJsonDocument(masked.toArray()).toJson(QJsonDocument::Compact));
    }
    // Not JSON: still hide the value of any member whose whole name is secret.
    static const QRegularExpression member(QStringLiteral("(\"([^\"\\\\]*)\"\\s*:\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}\\]\\s]+)"));
    QString out;
    qsizetype last = 0;
    for (auto it = member.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!isSecretKey(m.captured(2)))
            continue;
        out += text.mid(last, m.capturedStart(3) - last);
        out += QLatin1Char('"') + mask() + QLatin1Char('"');
        last = m.capturedEnd(3);
    }
    out += text.mid(last);
    return out;
}

QString LogMasking::body(const RequestBody &body)
{
    if (const auto *text = std::get_if<QString>(&body))
        return jsonText(*text);
    return mapText(maskedMap(std::get<FormFields>(body)));
}

QString LogMasking::headers(const QMap<QString, QString> &headers)
{
    return mapText(maskedMap(headers));
}

QString LogMasking::url(const QString &uri)
{
    const qsizetype q = uri.indexOf(QLatin1Char('?'));
    if (q < 0)
        return uri;
    const qsizetype hash = uri.indexOf(QLatin1Char('#'), q);
    const QString query = uri.mid(q + 1, hash < 0 ? -1 : hash - q - 1);
    QStringList parts = query.split(QLatin1Char('&'));
    bool changed = false;
    for (QString &part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // A "+" is a space; a literal plus arrives as %2B.
        QByteArray rawKey = (eq < 0 ? part : part.left(eq)).toUtf8();
        rawKey.replace('+', ' ');
        const QString key = QUrl::fromPercentEncoding(rawKey);
        if (eq >= 0 && isSecretKey(key)) {
            part = part.left(eq + 1) + mask();
            changed = true;
        }
    }
    if (!changed)
        return uri;
    return uri.left(q + 1) + parts.join(QLatin1Char('&')) + (hash < 0 ? QString() : uri.mid(hash));
}
