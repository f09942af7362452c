#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Which grid screen was opened last, so the grid-focus key reaches its grid.
class ScreenTrackingService {
public:
    ScreenTrackingService() = delete;

    // The identifier the last screen registered; none before the first
    // registration and after that screen is destroyed.
    static std::optional<QString> currentScreen();
    static const QStringList &validScreens();
    static const QStringList &gridScreens();

    // Records the identifier; one outside validScreens() is recorded after a
    // warning. When the screen is given, its destruction clears the record
    // unless another screen has registered since.
    static void setCurrentScreen(const QString &identifier, QWidget *screen = nullptr);
    static bool hasGridFunctionality();

    static void resetForTesting();
};
