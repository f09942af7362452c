#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>
#include <QString>

class QWidget;

// State of the administration screen.
class SetupModuleProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    // The "Small Sales" switch of the terminal in row `index` of the
    // registered terminals. For this terminal it also writes the terminal's
    // record (PosTerminalState), which the sales session follows: switched on,
    // a compact-sales tab goes first in the open tabs; switched off, the tab
    // stays until the sales screen next opens. Then notifies.
    QCoro::Task<void> toggleSystemStatus(int index, bool value, QWidget *context);

    // Renames a terminal through "updatePos/" and, once the service took the
    // name, in the registered terminals (by its ID: the list may have changed
    // while the request ran). True when renamed; then notifies.
    QCoro::Task<bool> renameTerminal(QString posID, QString posName, QWidget *context);
};
