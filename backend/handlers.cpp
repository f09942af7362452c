#include "handlers.h"

#include "server.h"

namespace {

// Writes tied to the role key of the screen that makes them; their reads stay open to every
// role of the store. The counter's writes (bills, returns, their drafts and links, the
// vouchers and payment requests of a bill) need the key that shows the Sell icon.
struct RoleWrite {
    const char *path;
    const char *key;
    const char *action;
    const char *orKey = nullptr; // the other screen that makes the same write
};
constexpr RoleWrite kRoleWrites[] = {
    {"/createSalesOrderWrapper/", "sales", "record a sale"},
    {"/salesReturnWrapper/", "sales", "record a sales return"},
    {"/updateSalesLinkTable/", "sales", "link the bills of a sale"},
    {"/updateSalesDetails/", "sales", "change a stored sale"},
    {"/updateReturnDetails/", "sales", "change a stored return"},
    {"/saveOrEditSalesDraft/", "sales", "save a sales draft"},
    {"/deleteMainSalesDrafts/", "sales", "delete a sales draft"},
    {"/saveSmallSalesAutoDraft/", "sales", "save a counter draft"},
    {"/deleteSmallSalesDrafts/", "sales", "delete a counter draft"},
    {"/generateRedemptionOTP/", "sales", "redeem a voucher"},
    {"/verifyRedemptionOTP/", "sales", "redeem a voucher"},
    {"/generatePaymentQrRequest/", "sales", "ask for a payment QR code"},
    // Customers and doctors are registered at the counter and on the customer screen.
    {"/registerNewUser/", "sales", "register a customer", "customer"},
    {"/updateUser/", "sales", "change a customer", "customer"},
    {"/registerNewDoctor/", "sales", "register a doctor", "customer"},
    // Terminals are renamed on the set-up screen; registering this machine stays open to
    // every role, since it is a step of the first sign-in.
    {"/updatePos/", "setup", "rename a terminal"},
};

} // namespace

void registerAllHandlers(BackendServer &server)
{
    registerCoreHandlers(server);
    registerStartupHandlers(server);
    registerPurchaseHandlers(server);
    registerPurchaseHomeHandlers(server);
    registerSupplierHandlers(server);
    registerPurchaseListHandlers(server);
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
    registerInventoryHandlers(server);
    registerSalesHistoryHandlers(server);
    registerSalesOrderHandlers(server);
    registerMigrationHandlers(server);
    registerPurchaseHistoryHandlers(server);
    registerPurchaseScreenHandlers(server);
    registerPurchaseReturnHandlers(server);
    registerSupplierRegisterHandlers(server);
    registerTransferHandlers(server);
    registerReportHandlers(server);

    for (const RoleWrite &write : kRoleWrites) {
        QStringList orKeys;
        if (write.orKey)
            orKeys << QString::fromLatin1(write.orKey);
        server.setRoleRule(QString::fromLatin1(write.path),
                           RoleRule{QString::fromLatin1(write.key), QString::fromLatin1(write.action), orKeys});
    }
}
