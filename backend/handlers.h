#pragma once

#include <QString>
#include <optional>

class BackendServer;
class ApiRequest;
struct ApiReply;
class QJsonObject;

// Each subsystem's paths; registerAllHandlers adds them all. A new subsystem adds its
// function here and one line in handlers.cpp.
void registerCoreHandlers(BackendServer &server);
void registerStartupHandlers(BackendServer &server);
void registerPurchaseHandlers(BackendServer &server);
// The purchase home's cards (handlers_purchase_home.cpp).
void registerPurchaseHomeHandlers(BackendServer &server);
void registerPurchaseListHandlers(BackendServer &server);
// What the store owes its suppliers, their transactions and payments (handlers_supplier.cpp).
void registerSupplierHandlers(BackendServer &server);
// A supplier group of the purchase order ("line_items" and "status"), stored as a purchase
// draft the invoice screen opens like an uploaded one.
bool isPurchaseListGroupDraft(const QJsonObject &body);
ApiReply savePurchaseListGroupDraft(ApiRequest &request);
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
// Customers and the doctor search of a bill (handlers_customer.cpp).
void registerCustomerHandlers(BackendServer &server);
// The main-sales drafts list and deletion (handlers_sales_drafts.cpp).
void registerSalesDraftHandlers(BackendServer &server);
// Vouchers and their redemption OTP, payment QR requests, the companion-app version and
// open negative stock (handlers_vouchers.cpp).
void registerVoucherHandlers(BackendServer &server);
// The item search of the bill rows and the stock of several SKUs (handlers_sales_search.cpp).
void registerSalesSearchHandlers(BackendServer &server);
class ApiRequest;
// An item search's fields: "search_data" (the text), "requestID" (its number, echoed back)
// and "resultCount" (1 to 50, 10 when absent). Throws BadRequest.
struct ItemSearchRequest {
    QString text;
    QString requestID;
    int resultCount = 10;
};
ItemSearchRequest readItemSearch(ApiRequest &request);
// The inventory overview's stock of a SKU (handlers_inventory.cpp).
void registerInventoryHandlers(BackendServer &server);
// The data migration's inventory booking and status (handlers_migration.cpp).
void registerMigrationHandlers(BackendServer &server);
// The day's stored purchases of the purchase invoice's side panel (handlers_purchase_history.cpp).
void registerPurchaseHistoryHandlers(BackendServer &server);

// The day's sales history, updates of stored sales and returns, the compact auto-draft of
// each terminal (handlers_sales_history.cpp).
class ApiRequest;
struct ApiReply;
struct StoredDocument;
void registerSalesHistoryHandlers(BackendServer &server);
// "getSalesDetailsFromUserID/" with the form field "date" asks for the day's history.
bool isDaySalesHistoryRequest(ApiRequest &request);
ApiReply daySalesHistory(ApiRequest &request);
// No "posID" header, or the draft is of that terminal.
bool isDraftOfRequestTerminal(ApiRequest &request, const StoredDocument &draft);
// Sales and return orders, their stock changes and links (handlers_sales_orders.cpp).
void registerSalesOrderHandlers(BackendServer &server);
// The purchase invoice screen's duplicate-invoice check (handlers_purchase_screen.cpp).
void registerPurchaseScreenHandlers(BackendServer &server);
// Purchase and expiry returns, their numbers, drafts and day list (handlers_purchase_return.cpp).
void registerPurchaseReturnHandlers(BackendServer &server);
// Supplier registration and the supplier form's entity look-ups (handlers_supplier_register.cpp).
void registerSupplierRegisterHandlers(BackendServer &server);
class Database;
// The store's supplier of a supplier entity (its "entityID", else its supplier ID).
std::optional<StoredDocument> storeSupplierByEntity(Database &db, const QString &storeID, const QString &entityID);

// Stock transfer between a business's stores and its day list (handlers_transfer.cpp).
void registerTransferHandlers(BackendServer &server);
// Report configurations and the purchase list report (handlers_reports.cpp).
void registerReportHandlers(BackendServer &server);
void registerAllHandlers(BackendServer &server);
