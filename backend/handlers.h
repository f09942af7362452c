#pragma once

class BackendServer;

// Each subsystem's paths; registerAllHandlers adds them all. A new subsystem adds its
// function here and one line in handlers.cpp.
void registerCoreHandlers(BackendServer &server);
void registerStartupHandlers(BackendServer &server);
void registerPurchaseHandlers(BackendServer &server);
void registerCloudHandlers(BackendServer &server);
void registerSalesHandlers(BackendServer &server);
void registerSkuHandlers(BackendServer &server);
void registerFileHandlers(BackendServer &server);
void registerOrderHandlers(BackendServer &server);
void registerShortcutHandlers(BackendServer &server);
void registerOnboardingHandlers(BackendServer &server);
void registerPasswordResetHandlers(BackendServer &server);
void registerPosHandlers(BackendServer &server);
void registerSalesItemHandlers(BackendServer &server);
// Stored sales, returns, compact sales and sales drafts (handlers_sales.cpp).
void registerSalesDocumentHandlers(BackendServer &server);
void registerInvoiceNumberHandlers(BackendServer &server);
// Sales and return orders, their stock changes and links (handlers_sales_orders.cpp).
void registerSalesOrderHandlers(BackendServer &server);

void registerAllHandlers(BackendServer &server);
