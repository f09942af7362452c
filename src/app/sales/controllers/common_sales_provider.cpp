#include "sales/controllers/common_sales_provider.h"

#include "sales/controllers/common_sales_controller.h"

CommonSalesProvider::CommonSalesProvider() : m_controller(std::make_unique<CommonSalesController>()) {}

CommonSalesProvider::~CommonSalesProvider() = default;
