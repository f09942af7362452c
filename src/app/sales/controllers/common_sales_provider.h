#pragma once

#include "core/change_notifier.h"

#include <memory>

class CommonSalesController;

// Shared state of the sales screens; owns its own sales controller.
class CommonSalesProvider : public ChangeNotifier {
    Q_OBJECT
public:
    CommonSalesProvider();
    ~CommonSalesProvider() override;
    CommonSalesController *controller() const { return m_controller.get(); }

private:
    std::unique_ptr<CommonSalesController> m_controller;
};
