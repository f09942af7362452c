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
    // registered terminals. For this terminal it also switches compact sales
    // and, when switched on, puts a compact-sales tab first in the open tabs;
    // switched off, the tab stays until the sales screen next opens. Then
    // notifies, so the sales tab row shows the change at once.
    QCoro::Task<void> toggleSystemStatus(int index, bool value, QWidget *context);
};
