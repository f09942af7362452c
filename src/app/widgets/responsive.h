#pragma once

#include <QSizeF>

class QWidget;

// Sizes from the design (drawn for a window 390 units wide) scaled to the
// present window. Every shared size goes through f(), so screens never carry
// their own pixel numbers.
class Responsive {
public:
    static constexpr double kBaseWidth = 390.0;
    static constexpr double kCollapsedFactor = 1.3;

    // 1.3 while the side panel of a collapsible page is collapsed, 1.0 otherwise.
    // One value for the whole application; the page scaffold and a few views write it.
    static inline double widthScaleFactor = 1.0;

    // Records the window width that later f() calls scale by.
    static void init(double windowWidth);
    // Records the logical width of the window the context belongs to.
    static void init(const QWidget *context);

    // x × (window width ÷ 390) × widthScaleFactor, read at the moment of the call.
    static double f(double x);

    static void updateWidthScaleFactor(double x) { widthScaleFactor = x; }

    static bool isInitialized();
    static double screenWidth();

    // Logical size of the window the context belongs to; falls back to the
    // application's active window, then to the primary screen.
    static QSizeF windowSize(const QWidget *context);

    // Forgets the recorded width and resets the factor to 1.0 (tests).
    static void resetForTesting();
};
