/*
 * Remembers the identifier of the screen that registered last and tells whether that screen has a
 * grid. One static record holds the identifier, a registration count and the watch on the screen's
 * widget. Registering replaces all three, and the widget's destruction empties the identifier
 * again. Of the two fixed name lists, one decides whether a warning is logged and the other
 * decides the grid answer.
 */
#include "shortcuts/services/screen_tracking_service.h"

#include "core/logging/logger.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace {
struct Record {
    std::optional<QString> screen;
    // Bumped at every registration, so an older screen's destruction leaves a newer record alone.
    quint64 generation = 0;
    QMetaObject::Connection watch;
};

Record &record()
{
    static Record r;
    return r;
}
} // namespace

std::optional<QString> ScreenTrackingService::currentScreen()
{
    return record().screen;
}

const QStringList &ScreenTrackingService::validScreens()
{
    static const QStringList screens{
        QStringLiteral("Sell"),          QStringLiteral("SmallSales"),        QStringLiteral("Purchase"),
        QStringLiteral("PurchaseReturn"), QStringLiteral("Inventory"),        QStringLiteral("InventoryTransfer"),
        QStringLiteral("AddInventory"),  QStringLiteral("EditInventory"),     QStringLiteral("EditSku"),
        QStringLiteral("Customer"),      QStringLiteral("Reports"),           QStringLiteral("Sku"),
        QStringLiteral("Accounting"),    QStringLiteral("Setup"),             QStringLiteral("Performance"),
        QStringLiteral("Delivery"),      QStringLiteral("Promotions")};
    return screens;
}

const QStringList &ScreenTrackingService::gridScreens()
{
    static const QStringList screens{QStringLiteral("Sell"),           QStringLiteral("SmallSales"),
                                     QStringLiteral("Purchase"),       QStringLiteral("PurchaseReturn"),
                                     QStringLiteral("InventoryTransfer"), QStringLiteral("AddInventory"),
                                     QStringLiteral("EditInventory"),  QStringLiteral("EditSku")};
    return screens;
}

void ScreenTrackingService::setCurrentScreen(const QString &identifier, QWidget *screen)
{
    if (!validScreens().contains(identifier))
        Logger::writeLog(QStringLiteral("SCREEN_TRACKING: Warning - Invalid screen identifier \"") + identifier
                             + QStringLiteral("\". Valid screens: [") + validScreens().join(QStringLiteral(", "))
                             + QStringLiteral("]"),
                         true);
    Record &r = record();
    // Ends the watch on the previous screen before its handle is overwritten. On the first call
    // the handle is empty and disconnecting does nothing.
    QObject::disconnect(r.watch);
    r.screen = identifier;
    // If "Sell" registers as 1 and "Purchase" as 2, a handler from "Sell" compares 1 with 2 and
    // leaves "Purchase" in place.
    const quint64 generation = ++r.generation;
    // Without a widget nothing clears the identifier until the next registration or reset.
    if (screen)
        r.watch = QObject::connect(screen, &QObject::destroyed, [generation] {
            if (record().generation == generation)
                record().screen.reset();
        });
}

// False when no screen is recorded. "Inventory" is a valid screen but not in the grid list, so it
// gives false too.
bool ScreenTrackingService::hasGridFunctionality()
{
    const std::optional<QString> &screen = record().screen;
    return screen && gridScreens().contains(*screen);
}

void ScreenTrackingService::resetForTesting()
{
    Record &r = record();
    QObject::disconnect(r.watch);
    r.screen.reset();
    // The count moves on instead of returning to zero, so a number captured earlier cannot match
    // again.
    ++r.generation;
}
