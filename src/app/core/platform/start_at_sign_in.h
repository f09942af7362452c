#pragma once

#include <QString>
#include <memory>

// Starting the program when the user signs in to the computer. The
// registration holds the executable's path in quotes, so a path with spaces
// starts the program rather than its first word.
class StartAtSignIn {
public:
    virtual ~StartAtSignIn() = default;

    // The executable the registration starts; empty when there is none.
    virtual QString registeredPath(const QString &appName) const = 0;
    // True when the registration starts this executable and is not switched off.
    virtual bool isEnabled(const QString &appName, const QString &executablePath) const = 0;
    // False when the registration could not be written or removed.
    virtual bool enable(const QString &appName, const QString &executablePath) = 0;
    virtual bool disable(const QString &appName) = 0;

    static StartAtSignIn *instance();
    static void setInstance(std::unique_ptr<StartAtSignIn> s);
    static std::unique_ptr<StartAtSignIn> createNative();
};

// A desktop entry's Exec value running the program at `path` without
// arguments, and the program's path read back from one (empty when unusable).
QString desktopExecForPath(const QString &path);
QString pathFromDesktopExec(const QString &exec);
