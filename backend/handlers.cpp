#include "handlers.h"

#include "server.h"

namespace {

// The counter's writes: bills, returns, their drafts and links, and the vouchers and payment
// requests of a bill. They need the role key that shows the Sell icon; their reads stay open
// to every role of the store.
struct SalesWrite {
    const char *path;
    const char *action;
};
constexpr SalesWrite kSalesWrites[] = {
    {"/createSalesOrderWrapper/", "record a sale"},
    {"/salesReturnWrapper/", "record a sales return"},
    {"/updateSalesLinkTable/", "link the bills of a sale"},
    {"/updateSalesDetails/", "change a stored sale"},
    {"/updateReturnDetails/", "change a stored return"},
    {"/saveOrEditSalesDraft/", "save a sales draft"},
    {"/deleteMainSalesDrafts/", "delete a sales draft"},
    {"/saveSmallSalesAutoDraft/", "save a counter draft"},
    {"/deleteSmallSalesDrafts/", "delete a counter draft"},
    {"/generateRedemptionOTP/", "redeem a voucher"},
    {"/verifyRedemptionOTP/", "redeem a voucher"},
    {"/generatePaymentQrRequest/", "ask for a payment QR code"},
};

} // namespace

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

    for (const SalesWrite &write : kSalesWrites)
        server.setRoleRule(QString::fromLatin1(write.path),
                          RoleRule{QStringLiteral("sales"), QString::fromLatin1(write.action)});
}
