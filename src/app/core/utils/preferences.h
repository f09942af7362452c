#pragma once

#include <QSettings>
#include <memory>

// The remembered preferences on this machine ("savePassword", "password",
// "phoneNumber", "userID", "storeIDs", "cookie"). The file holds the session
// cookie, so it is the user's alone (0600) and so is a folder made for it (0700).
class Preferences {
public:
    static QSettings &store();
    // Tests keep their preferences in a scratch ini file.
    static void useFileForTesting(const QString &iniPath);

    // Creates the file owner-only if it is missing (and any missing folders
    // 0700), or narrows an existing one to 0600. QSettings rewrites the file
    // through a temporary copy that takes over the mode of the file it
    // replaces, so the mode holds across rewrites. False when it failed.
    static bool makeOwnerOnly(const QString &filePath);
};
