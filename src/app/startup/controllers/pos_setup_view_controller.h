#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

class QWidget;

struct POSSetupViewModel {
    bool busy = false;
    QVariantMap deviceMap;
    QString posName;
    QString deviceName;
    QString deviceID;
    QString os;
    QString osBuild;
    QString statusText;
};

// State of the point-of-sale registration screen; quick onboarding makes its
// own instance for the device facts.
class POSSetupViewController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    POSSetupViewModel model;

    // Reads the machine's facts into the device map and the derived fields.
    QCoro::Task<void> initPlatformState();
};
