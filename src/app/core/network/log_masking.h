#pragma once

#include "core/network/http_response.h"

#include <QMap>
#include <QString>

// What reaches the log of a request: the value of every secret field is
// replaced by a mask. A field is secret by its whole name, compared without
// regard to case ("password", "otp", "cookie", "appPassKey", ...), so
// "otpSent" or "hotpDisplay" stay readable.
class LogMasking {
public:
    static const QString &mask();
    static bool isSecretKey(const QString &key);
    // A customer's contact numbers, ABHA number, address or birth date; masked
    // like secrets. Attached files ("attachedPrescription") are logged as their size.
    static bool isPersonalKey(const QString &key);

    // A body as the request log shows it: JSON text with secret members
    // masked at any depth, form fields in their map form with secret values masked.
    static QString body(const RequestBody &body);
    // Any JSON text (a reply or a document a service logs); text that is not
    // JSON keeps its shape with the values of secret-looking members masked.
    static QString jsonText(const QString &text);
    static QString headers(const QMap<QString, QString> &headers);
    // A request address with the values of secret query keys masked.
    static QString url(const QString &uri);
};
