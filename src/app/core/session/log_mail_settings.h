#pragma once

#include <QString>

class QJsonValue;

// Sender, SMTP password and receiver of the error-report mail, filled from the
// configuration document "mailDetails" and held in memory only. The password
// is never logged, shown or stored.
struct LogMailSettings {
    static QString mailID;
    static QString appPassKey;
    static QString recieverMailID;

    // Sets the three fields from "mailID", "appPassKey" and "recieverMailID",
    // in that order. Each must be text: at the first key that is missing or
    // not text it stops, and the fields not yet set keep their values. False
    // then, with the offending key in badKey.
    static bool fillFrom(const QJsonValue &document, QString *badKey = nullptr);

    static void resetForTesting();
};
