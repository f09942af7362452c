/*
 * Rewrites bodies, headers and addresses for the log, hiding sensitive values while names stay
 * readable. A field is judged by its name against three sets: secret, personal and attached files.
 * JSON is walked as a tree, form fields and headers as a flat map, text that doesn't parse by a
 * regular expression, and an address by cutting up its query. The work is done on copies, so the
 * data being sent is unchanged.
 */
#include "core/network/log_masking.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Lookups lower and trim the name first, so an entry written with a capital would never match.
const QSet<QString> &secretKeys()
{
    // Lower case; whole names only.
    static const QSet<QString> keys{QStringLiteral("password"),        QStringLiteral("newpassword"),
                                    QStringLiteral("oldpassword"),     QStringLiteral("confirmpassword"),
                                    QStringLiteral("otp"),             QStringLiteral("redemption_otp"),
                                    QStringLiteral("cookie"),          QStringLiteral("pin"),
                                    QStringLiteral("apppasskey"),      QStringLiteral("token"),
                                    QStringLiteral("secret"),
                                    // a supplier's bank account and tax numbers
                                    QStringLiteral("bankaccnumber"),   QStringLiteral("bankifsc"),
                                    QStringLiteral("pan")};
    return keys;
}

// Customers' personal data: contact numbers, health ID, address, birth date.
const QSet<QString> &personalKeys()
{
    static const QSet<QString> keys{
        QStringLiteral("mobileno"),     QStringLiteral("phoneno"),       QStringLiteral("phonenumber"),
        QStringLiteral("patienwhno"),   QStringLiteral("whatsappno"),    QStringLiteral("contactno"),
        QStringLiteral("doctorphonenumber"), QStringLiteral("customerphone"), QStringLiteral("abhanumber"),
        QStringLiteral("address"),      QStringLiteral("dob"),           QStringLiteral("dateofbirth")};
    return keys;
}

// Attached files: logged as their size only.
const QSet<QString> &attachmentKeys()
{
    static const QSet<QString> keys{QStringLiteral("attachedprescription"), QStringLiteral("prescription")};
    return keys;
}

bool isAttachmentKey(const QString &key)
{
    return attachmentKeys().contains(key.trimmed().toLower());
}

// Counts the UTF-16 units of the text, not the bytes of a file encoded in it.
QString sizeText(qsizetype size)
{
    return QStringLiteral("(%1 characters)").arg(size);
}

QJsonValue maskMember(const QString &key, const QJsonValue &value);

// Only a member's name makes a value sensitive, so a bare scalar comes back as it is and
// containers are descended into.
QJsonValue maskJson(const QJsonValue &v)
{
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        // Assigning through the iterator changes the copy o; v keeps its values.
        for (auto it = o.begin(); it != o.end(); ++it)
            it.value() = maskMember(it.key(), it.value());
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

// The order matters: a secret is masked first, whatever its type, even a whole object. A personal
// field is masked as text or number; an empty text stays, showing that nothing was entered. An
// address given as an object is walked instead, so a "pin" inside it is masked there.
QJsonValue maskMember(const QString &key, const QJsonValue &value)
{
    if (LogMasking::isSecretKey(key))
        return LogMasking::mask();
    if (isAttachmentKey(key) && value.isString())
        return sizeText(value.toString().size());
    if (LogMasking::isPersonalKey(key) && (value.isString() || value.isDouble()))
        return (value.isString() && value.toString().isEmpty()) ? value : QJsonValue(LogMasking::mask());
    return maskJson(value);
}

// Gives {a: 1, b: 2}. Nothing is escaped, so the result is for reading, not for parsing back.
QString mapText(const QMap<QString, QString> &map)
{
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << it.key() + QStringLiteral(": ") + it.value();
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

// A secret is masked even when empty, so the log doesn't tell whether it was set; an empty
// personal value stays empty, as in maskMember.
QMap<QString, QString> maskedMap(QMap<QString, QString> map)
{
    for (auto it = map.begin(); it != map.end(); ++it)
        if (LogMasking::isSecretKey(it.key()) || (LogMasking::isPersonalKey(it.key()) && !it.value().isEmpty()))
            it.value() = LogMasking::mask();
        else if (isAttachmentKey(it.key()))
            it.value() = sizeText(it.value().size());
    return map;
}

} // namespace

// One fixed width for every value, so the mask doesn't give away the length of what it hides.
const QString &LogMasking::mask()
{
    static const QString m = QStringLiteral("********");
    return m;
}

// " NewPassword " becomes "newpassword" and matches.
bool LogMasking::isSecretKey(const QString &key)
{
    return secretKeys().contains(key.trimmed().toLower());
}

bool LogMasking::isPersonalKey(const QString &key)
{
    return personalKeys().contains(key.trimmed().toLower());
}

// JSON that parses is printed anew: compact, with members in QJsonObject's key order, so the
// logged text may differ in layout from the one sent.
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
    // In each match, capture 2 is the bare name and capture 3 the value, either a quoted string
    // with its escapes or a run up to a comma, closing bracket or space. last marks the end of the
    // text already dealt with.
    QString out;
    qsizetype last = 0;
    for (auto it = member.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString key = m.captured(2);
        QString replacement;
        if (isSecretKey(key) || isPersonalKey(key))
            replacement = QLatin1Char('"') + mask() + QLatin1Char('"');
        else if (isAttachmentKey(key))
            replacement = QLatin1Char('"') + sizeText(m.captured(3).size()) + QLatin1Char('"');
        else
            continue;
        // Copies everything since the last replacement, the member's name included; members
        // skipped above are carried along here or by the tail. {"pin": 12, "a": 1 becomes {"pin":
        // "********", "a": 1.
        out += text.mid(last, m.capturedStart(3) - last);
        out += replacement;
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

// Edits the address as text, so parts that aren't masked keep their exact spelling:
// /x?otp=1234&id=7#t becomes /x?otp=********&id=7#t.
QString LogMasking::url(const QString &uri)
{
    const qsizetype q = uri.indexOf(QLatin1Char('?'));
    if (q < 0)
        return uri;
    const qsizetype hash = uri.indexOf(QLatin1Char('#'), q);
    // Stops before the fragment; in that example q is 2 and hash 16, giving 13 characters. Without
    // a fragment, -1 takes the rest.
    const QString query = uri.mid(q + 1, hash < 0 ? -1 : hash - q - 1);
    QStringList parts = query.split(QLatin1Char('&'));
    bool changed = false;
    for (QString &part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // A "+" is a space; a literal plus arrives as %2B.
        QByteArray rawKey = (eq < 0 ? part : part.left(eq)).toUtf8();
        rawKey.replace('+', ' ');
        // Names are compared decoded, so %6Ftp=1 is recognised as otp, while the part keeps the
        // name as it was written.
        const QString key = QUrl::fromPercentEncoding(rawKey);
        if (eq >= 0 && (isSecretKey(key) || isPersonalKey(key))) {
            part = part.left(eq + 1) + mask();
            changed = true;
        }
    }
    if (!changed)
        return uri;
    return uri.left(q + 1) + parts.join(QLatin1Char('&')) + (hash < 0 ? QString() : uri.mid(hash));
}
