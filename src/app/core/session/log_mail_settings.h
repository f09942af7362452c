#pragma once

#include <QString>

// The account the error report is mailed with, filled from the "mailDetails"
// configuration document. Held in memory only: the password is never logged,
// shown or stored.
struct LogMailSettings {
    static QString mailID;
    static QString appPassKey;
    static QString recieverMailID;

    static void resetForTesting();
};
