#pragma once

#include <QSettings>
#include <memory>

// The remembered preferences on this machine ("savePassword", "password",
// "phoneNumber", "userID", "storeIDs", "cookie").
class Preferences {
public:
    static QSettings &store();
    // Tests keep their preferences in a scratch ini file.
    static void useFileForTesting(const QString &iniPath);
};
