#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>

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
};
