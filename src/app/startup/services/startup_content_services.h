#pragma once

#include <QCoroTask>

class QWidget;

// Store content the start-up and administration screens load on demand.
class StartupContentServices {
public:
    // Loads the store's bill logo (Base64 text of a PNG) into
    // SessionContext::storeLogoImage; any other reply leaves it as it was.
    // Nothing is sent for a screen that is gone; failures are only logged.
    static QCoro::Task<void> getBrivanaStoreBillLogoService(QWidget *context);
};
