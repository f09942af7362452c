#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// WhatsApp Desktop lies outside the system: it is only looked up at its
// install paths, never started, before a bill's PDF is opened beside it.
class WhatsappUtils {
public:
    // Where WhatsApp Desktop installs itself, in the order they are tried.
    static const QStringList &installPaths();
    // The first install path where a file exists; empty when none does or the
    // check fails.
    static QString findWhatsAppPath();

    // Whether a file exists at a path. The system's own check on Windows; on
    // other systems a Windows path names nothing. A test puts its own in place;
    // an empty one restores the default.
    using FileProbe = std::function<bool(const QString &path)>;
    static void setFileProbe(FileProbe probe);
    static bool fileExists(const QString &path);
};
