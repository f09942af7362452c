#pragma once

#include <QString>

// What the splash screen shows while the start-up sequence runs.
struct SplashScreenModel {
    // Only written to the log: the sequence clears it when the fetches end.
    bool isLoggedIn = false;
    QString statusText = QStringLiteral("Checking connectivity to the backend server...");
};
