#pragma once

#include <QString>

// Switches the C library's LC_NUMERIC to German, whose decimal separator is a
// comma, as QCoreApplication adopts it from the environment on such a
// machine. A machine without that locale gets it compiled from the locales
// sources into `folder` (localedef), found through LOCPATH. Returns the
// reason when no comma-decimal locale could be set, an empty text otherwise.
class CommaDecimalLocale {
public:
    static QString activate(const QString &folder);
    // Back to the "C" numbers.
    static void restore();
};
