#include "handlers.h"

void registerAllHandlers(BackendServer &server)
{
    registerCoreHandlers(server);
    registerStartupHandlers(server);
    registerPurchaseHandlers(server);
    registerCloudHandlers(server);
    registerSalesHandlers(server);
    registerSkuHandlers(server);
    registerFileHandlers(server);
    registerOrderHandlers(server);
    registerShortcutHandlers(server);
    registerOnboardingHandlers(server);
    registerPasswordResetHandlers(server);
    registerPosHandlers(server);
    registerSalesItemHandlers(server);
    registerSalesDocumentHandlers(server);
    registerInvoiceNumberHandlers(server);
    registerCustomerHandlers(server);
    registerSalesDraftHandlers(server);
    registerVoucherHandlers(server);
    registerSalesSearchHandlers(server);
    registerSalesHistoryHandlers(server);
    registerSalesOrderHandlers(server);
}
