#include "widgets/responsive.h"

#include "core/logging/logger.h"

#include <QGuiApplication>
#include <QScreen>
#include <QApplication>
#include <QWidget>
#include <optional>

namespace {
std::optional<double> recordedWidth;

QSizeF primaryScreenSize()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry().size();
    return QSizeF(1280, 800);
}
} // namespace

void Responsive::init(double windowWidth)
{
    recordedWidth = windowWidth;
}

void Responsive::init(const QWidget *context)
{
    init(windowSize(context).width());
}

double Responsive::f(double x)
{
    if (!recordedWidth) {
        // A build path that forgot init(): size by the screen instead of
        // scaling by an unset width.
        Logger::writeLog(QStringLiteral("Responsive.f called before Responsive.init; using the screen width"));
        recordedWidth = primaryScreenSize().width();
    }
    return x * (*recordedWidth / kBaseWidth) * widthScaleFactor;
}

bool Responsive::isInitialized()
{
    return recordedWidth.has_value();
}

double Responsive::screenWidth()
{
    return recordedWidth.value_or(0.0);
}

QSizeF Responsive::windowSize(const QWidget *context)
{
    if (context) {
        const QWidget *window = context->window();
        // A widget under construction is its own window with Qt's default size, not
        // the screen it will stand in: only a shown window or one sized on purpose counts.
        if (window && window->width() > 0 && window->height() > 0
            && (window->isVisible() || (window == context && window->testAttribute(Qt::WA_Resized))))
            return window->size();
    }
    if (const QWidget *active = QApplication::activeWindow())
        return active->size();
    return primaryScreenSize();
}

void Responsive::resetForTesting()
{
    recordedWidth.reset();
    widthScaleFactor = 1.0;
}
