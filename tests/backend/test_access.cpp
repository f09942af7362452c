// Sign-in, session cookies and the store check of the stand-in backend, over HTTP. Every route
// the server registers is read from its route table and tried without a session, with a forged
// cookie and with sessions of another business, so a new path cannot be left out.
#include "backend/backend_test_client.h"
#include "core/test_rows_biff.h"
#include "database.h"
#include "handlers.h"
#include "seed_loader.h"
#include "server.h"
#include "support/backend_process.h"

#include <QHostAddress>
#include <QNetworkCookieJar>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The paths anyone may call, each for its reason; every other route needs a session.
const QSet<QString> kPublicPaths{
    QStringLiteral("/loginUserBrivanaWebVersion/"),            // sign-in
    QStringLiteral("/logoutSession/"),                         // ends whatever session it names
    QStringLiteral("/verifyEmailAndSendOtp/"),                 // password reset
    QStringLiteral("/changePassword/"),                        // password reset, by its code
    QStringLiteral("/healthCheck/"),
    QStringLiteral("/versionDetails/"),
    QStringLiteral("/downloadBrivanaInstaller/"),
    QStringLiteral("/register/"),                              // the sign-up page
    QStringLiteral("/getBrivanaConfig/"),                      // public keys only without a session
    QStringLiteral("/getHalvestraConfigByKey/"),               // the ordering platform's public keys
    QStringLiteral("/medicineSearch/searchMedicineFromWeb/"),  // a foreign service's path
    QStringLiteral("/pincode/"),                               // the postal look-up
    QStringLiteral("/mybill/"),                                // a shared bill, by its token
};
// Needs a signed-in user but no store header: the user sets up a business and store through the
// first; the order page names its store in the query and checks it is the user's.
const QSet<QString> kSessionOnlyPaths{QStringLiteral("/saveBrivanaOnboardingData/"), QStringLiteral("/filter_orders/")};
// A value that the segment of a protected segment route takes, so the check is reached.
const QMap<QString, QString> kSegmentSamples{{QStringLiteral("/getSkuDetailsBySkuId/"), QStringLiteral("SKU-000001/")}};

// The stand-in in this process, over a seeded file of its own, so the test reads the very
// route table it serves.
struct InProcessBackend {
    // Members are destroyed in reverse order, so the order here matters: the server, which was
    // built over db, goes first, then the database, and last the temporary directory, which
    // deletes the file in it.
    QTemporaryDir dir;
    Database db;
    std::unique_ptr<BackendServer> server;
    // Stays 0 until start() has got the server listening, so baseUrl() is of use only after
    // start() returned true.
    quint16 port = 0;

    // Brings the backend up in a fixed order: open the file, load the seed, build the server,
    // register the real handlers, add the test's own routes, listen. The extra routes come after
    // the real ones and before listening, so they stand in the same route table and are served
    // like the rest. Returns false when no port was obtained.
    bool start(const std::function<void(BackendServer &)> &addRoutes = {})
    {
        // The file lies in this object's own temporary directory, so a test that rewrites stored
        // documents, such as the cashier's role, changes nothing for another test or for the
        // backend process the other slots share.
        db.open(dir.filePath(QStringLiteral("access.sqlite3")));
        SeedLoader::load(db, QStringLiteral(BRIVANA_SEED_DIR));
        server = std::make_unique<BackendServer>(db);
        registerAllHandlers(*server);
        // The default argument is an empty std::function, which tests as false; calling it
        // unchecked would throw std::bad_function_call.
        if (addRoutes)
            addRoutes(*server);
        // Port 0 lets the system choose a free port, so several backends can run side by side. The
        // port actually taken comes back from listen() and has to be kept, because baseUrl() is
        // built from it.
        port = server->listen(QHostAddress(QHostAddress::LocalHost), 0);
        return port != 0;
    }
    // Ends in a slash, while the paths in the route table begin with one; that is why callers cut
    // the first character with mid(1) before they send a path.
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port); }
};

// The three signs a refusal must show together: status 403, the code "BR403" and a message with
// some text in it. A bare 403, or one whose message is only spaces, does not count, so
// accessFaults() reports it like a wrong answer.
bool isRefusal(const HttpResult &r)
{
    return r.status == 403 && r.object().value("errorCode").toString() == QLatin1String("BR403")
           && !r.object().value("message").toString().trimmed().isEmpty();
}

// A short form of a reply for failure messages: the status and the first 120 bytes of the body,
// enough to recognise an error without printing a whole page or list. The cut is by bytes, so a
// character at its end may come out damaged.
QString describe(const HttpResult &r)
{
    return QString::number(r.status) + QLatin1Char(' ') + QString::fromUtf8(r.body.left(120));
}

// What is wrong with the access of the server's routes, one line each: a public route that is
// not one of the public paths, a route without the store check that is not meant to go without
// it, and any protected route that answers a caller without a session, with a forged cookie,
// without a store, or with a session of another business, other than with 403 and "BR403".
QStringList accessFaults(const BackendServer &server, BackendTestClient &client)
{
    // sessionHeaders() signs the phone in and gives the cookie first and the store header second.
    // This pair is a real session of the demo owner that names a store of the other business; the
    // next one is the reverse, the other business's user naming the demo store.
    const Headers ownerElsewhere = client.sessionHeaders(kDemoPhone, kOtherStore);
    const Headers otherBusiness = client.sessionHeaders(kOtherPhone, kDemoStore);
    // Only the first header, the cookie, is taken over, so the session is real and the store
    // header is missing altogether.
    const Headers ownerNoStore{client.sessionHeaders(kDemoPhone, kDemoStore).first()};
    const QByteArray store = kDemoStore.toUtf8();
    // Callers without a real session. Each still names the demo store, so a refusal can come only
    // from the session. The forged value of 64 letters "a" has the form of a real token, 64
    // lowercase hex digits, so checking the form alone would let it through; the last entry leaves
    // out the "sessionid=" name.
    const QList<QPair<QString, Headers>> strangers{
        {QStringLiteral("without a session"), {{"storeID", store}}},
        {QStringLiteral("with a forged cookie"), {{"cookie", "sessionid=" + QByteArray(64, 'a')}, {"storeID", store}}},
        {QStringLiteral("with a cookie of SQL"), {{"cookie", "sessionid=' OR 1=1 --"}, {"storeID", store}}},
        {QStringLiteral("with a bare forged token"), {{"cookie", QByteArray(64, 'b')}, {"storeID", store}}},
    };
    // Callers with a real session but no right to the store. They are tried only on routes that
    // promise the store check, since a route with session access alone has no reason to refuse
    // them.
    const QList<QPair<QString, Headers>> wrongStore{
        {QStringLiteral("without a store"), ownerNoStore},
        {QStringLiteral("with the owner on another business's store"), ownerElsewhere},
        {QStringLiteral("with another business's session"), otherBusiness},
    };

    // Faults are gathered instead of asserted one by one, so a single run names every route that
    // needs attention, and the test with deliberately wrong routes can look at the list itself.
    QStringList faults;
    // Each fault begins with the route's path and a space. The test that counts faults by path
    // relies on that form, so a new kind of fault should keep it.
    for (const BackendServer::RouteEntry &route : server.routeTable()) {
        // A public route is checked against the list only and is not called.
        if (route.access == Access::Public) {
            if (!kPublicPaths.contains(route.path))
                faults << route.path + QStringLiteral(" is public but is no public path");
            // Going on would send the stranger calls too, and a public route would be reported
            // again for answering them. Stopping here keeps it to one fault, which the test with
            // the wrong routes expects.
            continue;
        }
        // There is no continue after this fault: the route still has to turn away callers without
        // a session, so it goes on to the stranger calls below.
        if (route.access == Access::Session && !kSessionOnlyPaths.contains(route.path))
            faults << route.path + QStringLiteral(" takes any signed-in user without checking the store");
        // A copy, because a segment route gets a sample value appended for the request while the
        // faults keep naming the path as registered.
        QString path = route.path;
        // A segment route is reached only with a value after its path, so "/getSkuDetailsBySkuId/"
        // is called as "/getSkuDetailsBySkuId/SKU-000001/".
        if (route.segment) {
            // A segment route without a sample is reported and not quietly passed over. Whoever
            // adds such a protected route must add a value to kSegmentSamples that the route's
            // pattern accepts.
            if (!kSegmentSamples.contains(route.path)) {
                faults << route.path + QStringLiteral(" carries a segment this test has no value for");
                // Without a value the request could not be formed, so the calls are left out and
                // the route has just this one fault.
                continue;
            }
            path += kSegmentSamples.value(route.path);
        }
        // The methods are bit flags, hence the cast before the test. A route that takes both GET
        // and POST is tried with GET; anything without GET is tried with POST.
        const QByteArray verb = (int(route.methods) & int(Methods::Get)) ? "GET" : "POST";
        // Sends one request as the given caller and notes a fault unless it is refused. The body
        // is a bare "{}", which few handlers could work with, so the access check has to come
        // before the body is looked at: a route that complained about missing fields first would
        // be reported.
        auto tryAs = [&](const QPair<QString, Headers> &caller) {
            const HttpResult r = client.send(verb, path.mid(1), "{}", "text/plain", caller.second);
            if (!isRefusal(r))
                faults << route.path + QLatin1Char(' ') + caller.first + QStringLiteral(" answered ") + describe(r);
        };
        // These run for both kinds of protected route. One with session access alone gets these
        // four calls; one with the store check gets the three below as well, seven in all.
        for (const auto &caller : strangers)
            tryAs(caller);
        // A route with session access alone stops at the stranger calls. It either stands in
        // kSessionOnlyPaths for a reason given there or has already been reported above.
        if (route.access == Access::SessionAndStore)
            for (const auto &caller : wrongStore)
                tryAs(caller);
    }
    return faults;
}
// Enough rows that the workbook stream is stored in ordinary sectors.
QByteArray accessXls()
{
    BiffWorkbook workbook;
    QList<BiffWorkbook::Cell> cells;
    // One text cell in column 0 for each row, from "Item 0" to "Item 199". The count is what
    // carries the size: in a compound file small streams are kept in the mini stream, so far fewer
    // rows would take the parser down a different path.
    for (quint16 r = 0; r < 200; ++r)
        cells.append({r, 0, QStringLiteral("Item %1").arg(r)});
    workbook.addSheet(QStringLiteral("Stock"), cells);
    return workbook.bytes();
}
} // namespace

// Most slots talk to one backend process that initTestCase() starts and all of them share. The
// three slots that need the route table or extra routes start an InProcessBackend of their own.
// The slots with a row for each path send it through callProtected(), with headers that differ by
// slot, and what an allowed call stores stays there for the slots after it.
class TestBackendAccess : public QObject {
    Q_OBJECT

private:
    // One process with one database for the whole run, so slots must not use up each other's data.
    // The purchase drafts are shared out for that reason: DRF-0001 is closed by the role refusal
    // test, DRF-0002 by callProtected(), DRF-0003 and DRF-0004 by the test of roles with purchase.
    BackendProcess m_backend;
    // A pointer, because the client needs the base URL, which is asked for only after the process
    // has started.
    std::unique_ptr<BackendTestClient> m_client;
    // Numbers the invoices and batches of the purchases made here. It counts refused calls too, so
    // numbers are skipped but not used twice. In a full run the first pass over the paths sends
    // ACCESS-U1, ACCESS-E2 and ACCESS-D3, with the batches ACCESS-B1, ACCESS-B2 and ACCESS-B3.
    int m_purchases = 0;
    int m_formats = 0; // each saved format needs a name of its own
    int m_returns = 0; // each purchase return needs a number of its own
    int m_suppliers = 0; // each registered supplier needs a name of its own

    // A purchase of a single line: two packs of SKU-000001 at an MRP of 30 from supplier SUP-0007.
    // Callers pass an invoice and a batch number made from m_purchases. The deletion request names
    // the same supplier, so changing it here means changing it there.
    static QJsonObject accessPurchase(const QString &invoiceNo, const QString &batchNo)
    {
        return {{"invoiceNo", invoiceNo}, {"invoiceDate", "2026-12-01"}, {"supplierID", "SUP-0007"},
                {"purchaseInventory", QJsonArray{QJsonObject{{"skuID", "SKU-000001"}, {"batchNo", batchNo}, {"MRP", "30"},
                                                             {"purchasedQuantity", "2"}, {"freeQuantity", "0"}}}}};
    }
    // The batch a stored purchase's one line brought in; empty when there is none.
    QString inventoryOf(const QString &purchaseID)
    {
        // Opens the running backend's database file directly instead of asking over HTTP, so the
        // caller's headers play no part in the look-up.
        Database db;
        db.open(m_backend.dbPath());
        // An empty ID is what a refused upsert_purchase/ leaves behind; it skips the look-up and
        // gives an empty string.
        const auto purchase = purchaseID.isEmpty() ? std::nullopt : db.get(Kind::Purchases, purchaseID);
        return purchase ? purchase->doc.value("purchaseInventory").toArray().first().toObject().value("inventoryID").toString()
                        : QString();
    }

    // Each authenticated path with a well-formed request, so only the checks can refuse it.
    HttpResult callProtected(const QString &path, const Headers &headers)
    {
        // The branches compare the path exactly as protectedPaths() lists it, without a leading
        // slash. The same request is sent with bad headers, where it must be refused, and with the
        // owner's, where it must answer 200, so each body has to be one the handler accepts. Over
        // the four refusal slots a path is called seven times, and one of those calls is allowed.
        if (path == "getStoreList/")
            return m_client->postJson(path, {{"storeList", QJsonArray{kDemoStore}}}, headers);
        if (path == "get_supplier_all_invoices/")
            return m_client->get(path + "?fromDate=2026-01-01&toDate=2026-12-31&supplierID=SUP-0003", headers);
        if (path == "add_supplier_invoice_payment/") {
            // The one line pays 1 and the payment as a whole is 1, so the parts and the total
            // agree.
            const QJsonArray lines{QJsonObject{{"purchaseID", "PUR-0003"}, {"amountPaying", 1}}};
            const QJsonObject data{{"supplierID", "SUP-0003"}, {"paymentMethod", "Cash"}, {"paymentAmount", 1},
                                   {"paymentDate", "09-Dec-26"}, {"paymentArray", lines}};
            return m_client->postJson(path, {{"data", data}}, headers);
        }
        // DRF-0002 is kept for this request. The role tests close other drafts, so neither side
        // finds its draft already closed by the other.
        if (path == "updatePurchaseDraftStatus/")
            return m_client->postJson(path, {{"draftID", "DRF-0002"}, {"invoiceNo", "X-1"}}, headers);
        // This path is on the public list because some keys may be read without a session, so the
        // table test does not try it. "mailDetails" is a key that does need one; with a public key
        // the refusal slots would get an answer instead of a 403.
        if (path == "getBrivanaConfig/")
            return m_client->postForm(path, {{"key", "mailDetails"}}, headers);
        // Here orderID carries a SKU number and skuID the name of an image file. Go by the values,
        // not by the field names, when changing this request.
        if (path == "fetchResourceFromGcp/")
            return m_client->get(path + "?orderID=SKU-000001&skuID=image_0.png&bucket=product_sku_images&userID=",
                                 headers);
        if (path == "uploadResourceToGcp/")
            return m_client->postForm(path, {{"md5Hash", "aGVsbG8="}, {"orderID", ""}, {"skuID", ""},
                                             {"userID", "USR-0002"}, {"bucket", "brivana_user_profile"}},
                                      headers);
        if (path == "uploadDocumentToGCPStorage/")
            return m_client->postMultipart(
                path, {{"file_name", "bill.pdf"}, {"folder_path", "ACCESS-1"}, {"bucket", "brivana_sales_bills"}},
                {{"file", "bill.pdf", "%PDF-1.4", "application/pdf"}}, headers);
        // A real workbook and not a few stray bytes, because the owner's call must get through the
        // parser and answer 200.
        if (path == "parseXlsFormatFile/")
            return m_client->postMultipart(path, {}, {{"file", "stock.xls", accessXls(), "application/vnd.ms-excel"}},
                                           headers);
        if (path == "getDocumentFromGCPStorage/")
            return m_client->postForm(
                path, {{"file_name", "bill_logo.png"}, {"bucket", "brivana_store_documents"}, {"folder_path", kDemoStore}},
                headers);
        if (path == "syncReferentialData/")
            return m_client->postJson(path,
                                      {{"data", QJsonObject{{"source", "test"},
                                                            {"target", "local"},
                                                            {"storeID", kDemoStore},
                                                            {"entityID", "ENT-0001"},
                                                            {"isIncrementSync", true}}}},
                                      headers);
        if (path == "registerNewDoctor/")
            return m_client->postForm(path, {{"registrationNumber", "ACC-1"}, {"firstName", "Access"},
                                             {"lastName", "Check"}, {"doctorPhoneNumber", ""}, {"doctorEmail", ""},
                                             {"address", ""}, {"city", ""}, {"pincode", ""}, {"specialty", ""},
                                             {"qualification", ""}, {"commission", ""}},
                                      headers);
        if (path == "scrapMedicineFromWeb/")
            return m_client->postForm(path, {{"medicine_url", "https://medicine-lookup.example/medicine/pyrexol-650-tablet"},
                                             {"medicine_name", "Pyrexol 650 Tablet"}},
                                      headers);
        if (path == "uploadOrRequestNewSku/")
            return m_client->postJson(path, {{"skuName", "Accesscheck 10 Tablets"}, {"product_name", "Accesscheck"},
                                             {"marketed_by", "Check Labs"}, {"packagingType", "Strip"},
                                             {"pack", "10 Tablets"}, {"hsn", "30049099"}},
                                      headers);
        // The body is a JSON array at the top level, while postJson() is given an object in each
        // of its uses here, so this one is written out and posted as text.
        if (path == "uploadOrRequestNewMultipleSku/")
            return m_client->postText(path, R"([{"skuName":"Accesscheck Bulk 10 Tablets","product":"Accesscheck Bulk",)"
                                             R"("company":"Check Labs","package":"Strip","pack":"10 Tablets",)"
                                             R"("hsn":"30049099","skipNewSkuCreation":"false"}])",
                                      headers);
        if (path == "insertMigrationInventory/")
            return m_client->postJson(path, {{"entityID", "ENT-0001"}}, headers);
        if (path == "updateMigrationStatus/")
            return m_client->postJson(path, {{"storeID", kDemoStore}, {"status", "completed"}}, headers);
        if (path == "searchProductForSku/")
            return m_client->postJson(path, {{"search_data", "paracetamol"}, {"resultCount", "10"}, {"requestID", "10"}},
                                      headers);
        if (path == "getStoreSpecificDetails/")
            return m_client->postForm(path, {{"skuID", "SKU-000001"}}, headers);
        // Asks for the check only. Many other requests here name SKU-000001, so it has to be there
        // after this call.
        if (path == "checkAndDeleteSku/")
            return m_client->postJson(path, {{"skuID", "SKU-000001"}, {"onlyCheck", true}}, headers);
        // Two SKUs that no other request in this test names, so marking one as a duplicate of the
        // other does not disturb the rest.
        if (path == "markSkuDuplicate/")
            return m_client->postJson(path, {{"skuID", "SKU-000300"}, {"aliasSkuID", "SKU-000301"}, {"skuName", "x"}},
                                      headers);
        if (path == "getProductStartingWith/")
            return m_client->get(path + "?letter=A&page=0&pageSize=20&code=0", headers);
        if (path == "getskuReoprtByDateRange/")
            return m_client->get(path + "?fromDate=01-Jan-22&toDate=05-Mar-25&skuID=SKU-000001", headers);
        if (path == "getTotalInventoryByskuID/")
            return m_client->get(path + "?skuID=SKU-000001", headers);
        // The list holds this path with its segment value already in place, the same value that
        // kSegmentSamples gives the table test.
        if (path == "getSkuDetailsBySkuId/SKU-000001/")
            return m_client->get(path, headers);
        if (path == "getTotalInventoryByskuIDList/")
            return m_client->postJson(path + "?reportableInventory=1&isAllInventory=false",
                                      {{"skuID_list", QJsonArray{"SKU-000001"}}}, headers);
        if (path == "editInventory/")
            return m_client->postJson(path, {{"data", QJsonArray{QJsonObject{{"inventoryID", "INV-000001"}, {"mrp", 29.02}}}},
                                             {"negativeInventoryToAdjust", QJsonArray()}},
                                      headers);
        if (path == "addInventory/")
            return m_client->postJson(path, {{"data", QJsonArray{QJsonObject{{"skuID", "SKU-000001"}, {"batch", "ACCESS01"},
                                                                            {"quantity", "1"}, {"tablets", ""}}}},
                                             {"test", false}, {"negativeInventoryToAdjust", QJsonArray()}, {"draftID", ""}},
                                      headers);
        if (path == "changeInventoryStatus/")
            return m_client->postJson(path, {{"data", QJsonArray{QJsonObject{{"inventoryID", "INV-000001"}, {"inventoryStatus", 1}}}}},
                                      headers);
        if (path == "updateDiscountDetails/")
            return m_client->postJson(path, {{"data", QJsonArray{QJsonObject{{"inventoryID", "INV-000001"}, {"aux", 0},
                                                                            {"updatedDiscounts", QJsonObject{{"regularBulk", 8}}}}}}},
                                      headers);
        if (path == "updatePurchaseList/")
            return m_client->postJson(path, {{"skuID", "SKU-000001"}, {"buyingQuantity", 2}, {"supplierID", "SUP-0002"},
                                             {"medicine_name", "Parsanvo"}},
                                      headers);
        if (path == "updatePurchaseListStatus/")
            return m_client->postJson(path, {{"skuIDs", QJsonArray{"SKU-000001"}}, {"status", "BuyLater"}}, headers);
        if (path == "savePurchaseDraftFromInventory/")
            return m_client->postJson(path, {{"invoiceNo", "added from inventory"}, {"supplierID", "SUP-0002"},
                                             {"lineItems", QJsonArray{QJsonObject{{"skuID", "SKU-000001"}, {"purchasedQuantity", 1}}}}},
                                      headers);
        if (path == "handlePurchaseReturnFromInventory/")
            return m_client->postJson(path, {{"items", QJsonArray{QJsonObject{{"inventoryID", "INV-000001"}, {"supplierID", "SUP-0002"},
                                                                              {"quantityReturning", 1}}}}},
                                      headers);
        if (path == "getSupplierByGst/")
            return m_client->postForm(path, {{"gst", "29AAAAA0000A1Z5"}}, headers);
        if (path == "registerSupplier/")
            return m_client->postJson(path, {{"supplierID", ""}, {"isUpdate", false},
                                             {"entityName", QStringLiteral("Access Supplier %1").arg(++m_suppliers)}},
                                      headers);
        if (path == "getEntitiesByGST/")
            return m_client->postJson(path, {{"gstin", "29WDTFP9974H1ZB"}, {"onlySuppliers", true}}, headers);
        if (path == "getEntitiesByAddress/")
            return m_client->postJson(path, {{"entityName", "Zorvik Pharma Distributors"}, {"area", "Rajajinagar"},
                                             {"onlySuppliers", true}},
                                      headers);
        if (path == "getPurchaseHistory/")
            return m_client->get(path + "?skuID=SKU-000103&supplierID=SUP-0001&isExpiryReturn=false", headers);
        if (path == "createPurchaseReturn/") {
            // A number of its own each time: one pack of a batch bought from the supplier.
            const QJsonObject returned{{"skuID", "SKU-000103"}, {"batch", "RT26102"}, {"quantity", "1"}, {"freeQuantity", "0"}};
            return m_client->postJson(path, {{"supplierID", "SUP-0001"}, {"returnNo", QStringLiteral("ACCESS-R%1").arg(++m_returns)},
                                             {"returnDate", "2026-12-01"}, {"returnSKU", QJsonArray{returned}}},
                                      headers);
        }
        if (path == "getPurchaseReturnDrafts/")
            return m_client->postForm(path, {}, headers);
        if (path == "savePurchaseReturnDraft/")
            return m_client->postJson(path, {{"draftID", ""}, {"draftType", "purchaseReturn"}, {"gridData", QJsonArray()}},
                                      headers);
        // Both paths need a draft that exists. Making one for each call means the deletion does
        // not take away a draft that another request reads. The save goes out with the caller's
        // own headers, so a caller who is to be refused is refused here as well.
        if (path == "getPurchaseReturnDraftById/" || path == "deletePurchaseReturnDraft/") {
            // A draft of its own, saved when the caller may.
            const HttpResult saved = m_client->postJson(
                "savePurchaseReturnDraft/", {{"draftID", ""}, {"draftType", "purchaseReturn"}, {"gridData", QJsonArray()}}, headers);
            const QString draftID = saved.object().value("draftID").toString();
            // After a refused save the reply holds no draftID. The request then falls back on
            // PRD-0001, so it is still well formed and its refusal is that of the path itself and
            // not of an empty field.
            return m_client->postJson(path, {{"draftID", draftID.isEmpty() ? QStringLiteral("PRD-0001") : draftID}}, headers);
        }
        if (path == "getAllPurchaseReturnDateWise/")
            return m_client->postForm(path, {{"date", "2026-12-01"}, {"dateType", "Return Date"}, {"isExpiryReturn", "false"}},
                                      headers);
        if (path == "getSupplierByID/")
            return m_client->postForm(path, {{"supplierID", "SUP-0002"}}, headers);
        if (path == "get_suppliers/" || path == "getPurchaseDrafts/")
            return m_client->postForm(path, {}, headers);
        if (path == "getPurchaseDraftById/")
            return m_client->postJson(path, {{"draftID", "DRF-0001"}}, headers);
        if (path == "savePurchaseDraft/")
            return m_client->postJson(path, {{"supplierID", "SUP-0002"}, {"invoiceNo", "A-1"}, {"lineItems", QJsonArray()}},
                                      headers);
        if (path == "getInventoryTransferableStores/")
            return m_client->get(path + "?entityID=ENT-0001", headers);
        // Asks for no whole pack and one loose tablet, a very small amount, since INV-000001 is
        // the batch that several other requests here work on.
        if (path == "submitInventoryTransferOrder/")
            return m_client->postJson(
                path,
                {{"target_storeID", "STR-0002"},
                 {"inventoryList", QJsonArray{QJsonObject{{"inventoryID", "INV-000001"}, {"skuID", "SKU-000001"},
                                                          {"batchNo", "MH20001"}, {"quantity", 0}, {"tablet", 1}}}}},
                headers);
        // This path has no slash at its end, unlike the others, and the row in protectedPaths() is
        // written the same way. Adding one to either alone would send the call to the plain GET at
        // the end.
        if (path == "getInventoryTransferHistory")
            return m_client->get(path + "?date=2026-12-01", headers);
        if (path == "upsert_purchase/") {
            // Counted up in a statement of its own because the number is used in two arguments
            // below. C++ leaves open which argument is evaluated first, so an increment inside one
            // of them could give the invoice and the batch different numbers.
            ++m_purchases;
            return m_client->postJson(path,
                                      accessPurchase(QStringLiteral("ACCESS-U%1").arg(m_purchases),
                                                     QStringLiteral("ACCESS-B%1").arg(m_purchases)),
                                      headers);
        }
        // An edit needs a stored purchase and the ID of the batch it brought in. The branch stores
        // a purchase, reads the batch ID from the database, puts both IDs into the same body and
        // posts it again, so the edit changes nothing. For a caller who is refused both IDs stay
        // empty, and the edit must be refused before anyone looks at them.
        if (path == "editPurchase/") {
            // A purchase of its own, stored when the caller may; its one line kept as it is.
            const QString invoiceNo = QStringLiteral("ACCESS-E%1").arg(++m_purchases);
            QJsonObject body = accessPurchase(invoiceNo, QStringLiteral("ACCESS-B%1").arg(m_purchases));
            const HttpResult stored = m_client->postJson("upsert_purchase/", body, headers);
            const QString purchaseID = stored.object().value("purchaseID").toString();
            // This is a copy of the line: Qt's JSON classes have value semantics, so inserting
            // into it leaves the body as it was. That is why the array is rebuilt and put back
            // below.
            QJsonObject line = body.value("purchaseInventory").toArray().first().toObject();
            // Ties the posted line to the batch that the purchase created, so that the line stands
            // for the stored one.
            line.insert("inventoryID", inventoryOf(purchaseID));
            body.insert("purchaseID", purchaseID);
            body.insert("purchaseInventory", QJsonArray{line});
            return m_client->postJson(path, body, headers);
        }
        // Stores a purchase only to delete it, so no seeded purchase is lost.
        if (path == "deleteCompletePurchase/") {
            const QString invoiceNo = QStringLiteral("ACCESS-D%1").arg(++m_purchases);
            const HttpResult stored = m_client->postJson(
                "upsert_purchase/", accessPurchase(invoiceNo, QStringLiteral("ACCESS-B%1").arg(m_purchases)), headers);
            // The ID is passed on as the JSON value it came as. After a refused upsert that value
            // is undefined, and a QJsonObject drops a key given an undefined value, so the body
            // then goes without purchaseID.
            return m_client->postJson(path, {{"purchaseID", stored.object().value("purchaseID")}, {"supplierID", "SUP-0007"}},
                                      headers);
        }
        if (path == "searchProductForPurchases/")
            return m_client->postJson(path, {{"search_data", "par"}, {"resultCount", "10"}, {"requestID", "3"}}, headers);
        if (path == "getSupplierExcelFormat/")
            return m_client->postJson(path, {{"supplierID", "SUP-0001"}}, headers);
        if (path == "saveSupplierLocalFormat/")
            return m_client->postJson(path, {{"supplierID", "SUP-0007"}, {"skuNameIndex", "A"}}, headers);
        if (path == "getLatestPurchaseForSkuID/")
            return m_client->postJson(path, {{"skuIDList", QJsonArray{"SKU-000002"}}, {"supplierID", "SUP-0001"}}, headers);
        if (path == "getRetailPurchaseLastMargin/")
            return m_client->postJson(path, {{"skuIDList", QJsonArray{"SKU-000002"}}, {"supplierID", "SUP-0001"},
                                             {"invoiceDate", "2026-12-10"}},
                                      headers);
        // Only the name, rowStartIndex and skuNameIndex are filled in; the other columns go as
        // empty strings. The empty inventoryExcelFormatID goes with a new name for each call.
        if (path == "saveExcelLocalFormat/")
            return m_client->postJson(path, {{"inventoryExcelFormatID", ""}, {"formatName", QStringLiteral("Access check %1").arg(++m_formats)},
                                             {"rowStartIndex", "2"}, {"skuNameIndex", "A"}, {"packIndex", ""},
                                             {"purchaseDateIndex", ""}, {"supplierIndex", ""}, {"batchIndex", ""},
                                             {"mfgDateIndex", ""}, {"expiryIndex", ""}, {"statusIndex", ""},
                                             {"quantityBulkIndex", ""}, {"quantityLooseIndex", ""}, {"MRPIndex", ""},
                                             {"effPPriceIndex", ""}, {"marginIndex", ""}, {"regLDIndex", ""},
                                             {"regBDIndex", ""}, {"preLDIndex", ""}, {"preBDIndex", ""}},
                                      headers);
        if (path == "saveInventoryDraft/") {
            // The three fields with a value of their own are set first. The loop below fills in
            // the remaining keys as empty strings, and its list must not name these three or it
            // would wipe them.
            QJsonObject row{{"skuID", "SKU-000001"}, {"sellLoose", true}, {"aux", false}};
            for (const char *key : {"mfgDate", "tablets", "effectivePurchasePrice", "inventoryStatus", "editorVisibility",
                                    "packagingType", "skuName", "pack", "batch", "expDate", "quantity", "mrp", "pRate",
                                    "margin", "regBD", "preBD", "regLD", "preLD", "regLSP", "regBSP", "preLSP", "preBSP",
                                    "supplierID", "supplierName", "purchaseDate", "bill_product", "draftID"})
                row.insert(QLatin1String(key), QString());
            return m_client->postJson(path, {{"inventoryData", QJsonArray{row}}, {"skuIDsList", QJsonArray{"SKU-000001"}}},
                                      headers);
        }
        if (path == "getInventoryDrafts/")
            return m_client->postForm(path, {}, headers);
        if (path == "getAllPurchaseDateWise/")
            return m_client->postForm(path, {{"date", "2026-12-01"}, {"dateType", "Invoice Date"}}, headers);
        if (path == "checkDuplicatePurchaseInvoice/")
            return m_client->postJson(path, {{"supplierID", "SUP-0001"}, {"invoiceNo", "INV-1"}}, headers);
        if (path == "getPurchaseSkuMapping/")
            return m_client->postJson(path, {{"bill_products", QJsonArray{QJsonObject{{"product", "Parsanvo 500 10 Tablets"}}}},
                                             {"supplierID", ""}},
                                      headers);
        // The same uuid as in createPos/. The row for this path comes before that one, so in a
        // full run its allowed call is made before this test has created the counter, and it must
        // answer 200 all the same.
        if (path == "posExistsWithUuidStoreID/")
            return m_client->postForm(path, {{"uuid", "ACCESS-CHECK-UUID"}}, headers);
        if (path == "createPos/")
            return m_client->postForm(path, {{"posName", "Access Counter"}, {"uuid", "ACCESS-CHECK-UUID"}}, headers);
        if (path == "updatePos/")
            return m_client->postForm(path, {{"posID", "POS-0001"}, {"posName", "Counter 1"}}, headers);
        if (path == "getShortcutsByName/")
            return m_client->get(path + "?templateName=default&storeID=" + kDemoStore, headers);
        // Paths without a branch above, such as getStoreDetails/ or getExpiredInventory/, need no
        // more than a plain GET. A new path that takes a body or a query needs a branch of its
        // own, or its check for 200 fails.
        return m_client->get(path, headers);
    }

    // The rows shared by the four refusal slots. They are written by hand because callProtected()
    // has to know a valid request for each. The table test covers all registered routes but sends
    // only "{}", so it cannot show, as these rows do, that the same request succeeds for the right
    // caller.
    void protectedPaths()
    {
        QTest::addColumn<QString>("path");
        // The path also serves as the row's name, so a failure says which path it was. Rows run in
        // this order and share one database, so moving them can change what a request finds.
        for (const char *p : {"getStoreList/", "getStoreDetails/", "getUIComponentsControls/",
                              "updatePurchaseDraftStatus/", "getBrivanaConfig/", "fetchResourceFromGcp/",
                              "uploadResourceToGcp/", "uploadDocumentToGCPStorage/", "getDocumentFromGCPStorage/",
                              "syncReferentialData/", "registerNewDoctor/", "scrapMedicineFromWeb/",
                              "uploadOrRequestNewSku/", "parseXlsFormatFile/", "getBrivanaNotification/",
                              "getUserDataBasedOnUserID/", "getShortcutsByName/", "posExistsWithUuidStoreID/",
                              "createPos/", "updatePos/", "searchProductForSku/", "getStoreSpecificDetails/",
                              "checkAndDeleteSku/", "markSkuDuplicate/", "getProductStartingWith/",
                              "getskuReoprtByDateRange/", "getTotalInventoryByskuID/",
                              "uploadOrRequestNewMultipleSku/", "insertMigrationInventory/", "updateMigrationStatus/",
                              "getSkuDetailsBySkuId/SKU-000001/", "getTotalInventoryByskuIDList/",
                              "getTotalInventoryDetails/", "getExpiredInventory/", "getSlowMovingInventory/",
                              "getInventoryByExpiry/", "editInventory/", "addInventory/", "changeInventoryStatus/",
                              "updateDiscountDetails/", "updatePurchaseList/", "savePurchaseDraftFromInventory/",
                              "handlePurchaseReturnFromInventory/", "getSupplierByID/",
                              "getInventoryTransferableStores/", "get_suppliers/", "getPurchaseDrafts/",
                              "getPurchaseDraftById/", "savePurchaseDraft/", "upsert_purchase/", "editPurchase/",
                              "deleteCompletePurchase/", "searchProductForPurchases/", "getSupplierExcelFormat/",
                              "saveSupplierLocalFormat/", "getLatestPurchaseForSkuID/", "getRetailPurchaseLastMargin/",
                              "saveExcelLocalFormat/", "getExcelFormat/", "saveInventoryDraft/", "getInventoryDrafts/",
                              "getPurchaseSkuMapping/", "getAllPurchaseDateWise/",
                              "checkDuplicatePurchaseInvoice/", "get_purchase_list/", "updatePurchaseListStatus/", "getRecentPurchases/",
                              "getTopSuppliers/", "get_outstanding_suppliers_list/", "getSupplierByGst/",
                              "getPurchaseHistory/", "createPurchaseReturn/", "getPurchaseReturnNumber/",
                              "getPurchaseReturnDrafts/", "savePurchaseReturnDraft/", "getPurchaseReturnDraftById/",
                              "deletePurchaseReturnDraft/", "getAllPurchaseReturnDateWise/",
                              "submitInventoryTransferOrder/", "getInventoryTransferHistory",
                              "registerSupplier/", "getEntitiesByGST/", "getEntitiesByAddress/",
                              "get_supplier_all_invoices/", "add_supplier_invoice_payment/"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }

private slots:
    // Qt Test runs this slot before the others and skips them if it fails, so they may take
    // m_client for granted. When the process does not start, its own output becomes the failure
    // message.
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
    }

    // First makes sure that the route table holds known routes, then lets accessFaults() go
    // through it. All faults come out in one message, a line for each.
    void everyRegisteredRouteRefusesStrangers()
    {
        InProcessBackend backend;
        QVERIFY(backend.start());
        // The table is the server's own: the counter's writes are in it.
        QStringList paths;
        for (const BackendServer::RouteEntry &route : backend.server->routeTable())
            paths << route.path;
        // With an empty or partly filled table accessFaults() would find little or nothing wrong
        // and the test would pass without having tried much. These five paths guard against that.
        for (const char *path : {"/createSalesOrderWrapper/", "/salesReturnWrapper/", "/saveOrEditSalesDraft/",
                                 "/registerNewUser/", "/mybill/"})
            QVERIFY2(paths.contains(QLatin1String(path)), path);
        BackendTestClient client(backend.baseUrl());
        const QStringList faults = accessFaults(*backend.server, client);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Every route with a role rule, read from the table: a role whose keys of the rule are 0 is
    // refused, one that sets any of them to 1 gets past the role check. The cashier's role is
    // rewritten for each rule, so the rule alone makes the difference.
    void everyRoleRuleRefusesARoleWithoutItsKey()
    {
        // A backend of its own, since the loop rewrites the cashier's role again and again and the
        // slots on the shared process count on the role as seeded.
        InProcessBackend backend;
        QVERIFY(backend.start());
        BackendTestClient client(backend.baseUrl());
        // The cashier signs in once and keeps this session through the whole loop. The test
        // therefore counts on a changed role taking effect at the next request, without a new
        // sign-in.
        const Headers cashier = client.sessionHeaders(kCashierPhone, kDemoStore);
        const auto ownerRole = backend.db.get(Kind::UiRoleControls, QStringLiteral("R6"));
        const auto cashierRole = backend.db.get(Kind::UiRoleControls, QStringLiteral("R1"));
        QVERIFY(ownerRole && cashierRole);
        // The owner's controls are the starting point for each rule, with only the rule's own keys
        // taken away. A refusal is then down to those keys and not to something else the cashier
        // lacks.
        const QJsonObject everything = ownerRole->doc.value("role_control").toObject();
        // Works on a copy of the stored role and replaces only its role_control, so the other
        // fields stay and cashierRole keeps the seeded controls for putting them back at the end.
        const auto setCashierControls = [&](const QJsonObject &controls) {
            StoredDocument role = *cashierRole;
            role.doc.insert(QStringLiteral("role_control"), controls);
            backend.db.put(Kind::UiRoleControls, role);
        };

        // Collects the routes that have a rule, so the end of the test can tell whether the loop
        // met the ones it should.
        QStringList guarded;
        for (const BackendServer::RouteEntry &route : backend.server->routeTable()) {
            if (!route.role)
                continue;
            guarded << route.path;
            // Any one of these keys satisfies the rule: the main key or one of the alternatives in
            // orKeys.
            const QStringList keys = QStringList{route.role->key} + route.role->orKeys;
            QJsonObject without = everything;
            for (const QString &key : keys) {
                // The owner's role must hold each key at 1. A key misspelt in a rule is missing
                // from the map, reads as 0 and is caught here; otherwise setting it to 0 and back
                // to 1 would look like a working rule.
                QVERIFY2(everything.value(key).toInt() == 1, qPrintable(route.path + " names the unknown key " + key));
                without.insert(key, 0);
            }
            // A route that takes both methods is tried with POST here, while accessFaults() tries
            // it with GET.
            const QByteArray verb = (int(route.methods) & int(Methods::Post)) ? "POST" : "GET";
            setCashierControls(without);
            const HttpResult refused = client.send(verb, route.path.mid(1), "{}", "text/plain", cashier);
            // The refusal must carry the action text of this very rule, so a refusal that came
            // from another rule does not pass.
            QVERIFY2(refused.status == 400 && refused.object().value("errorCode").toString() == QLatin1String("BR_ROLE")
                         && refused.object().value("error").toString().contains(route.role->action),
                     qPrintable(route.path + QLatin1Char(' ') + describe(refused)));
            // Tries each key by itself. For a rule with keys a and b the role has both at 0 for
            // the refusal above, then a=1 and b=0, then a=0 and b=1. This shows that each key is
            // enough alone and that the rule does not ask for both.
            for (const QString &key : keys) {
                QJsonObject one = without;
                one.insert(key, 1);
                setCashierControls(one);
                const HttpResult allowed = client.send(verb, route.path.mid(1), "{}", "text/plain", cashier);
                // The body is only "{}", so the handler may well answer with an error of its own.
                // What counts is that the request got past the role check and the access check, so
                // no 200 is asked for.
                QVERIFY2(allowed.object().value("errorCode").toString() != QLatin1String("BR_ROLE") && allowed.status != 403,
                         qPrintable(route.path + " with " + key + ": " + describe(allowed)));
            }
        }
        setCashierControls(cashierRole->doc.value("role_control").toObject());
        // If one of these routes lost its rule, the loop would simply pass it over and the test
        // would still succeed. Naming the nine of them makes that a failure.
        for (const char *path : {"/createSalesOrderWrapper/", "/salesReturnWrapper/", "/updateSalesDetails/",
                                 "/updatePurchaseDraftStatus/", "/uploadOrRequestNewSku/", "/updatePos/",
                                 "/registerNewUser/", "/updateUser/", "/registerNewDoctor/"})
            QVERIFY2(guarded.contains(QLatin1String(path)), path);
    }

    // A route registered without the checks it needs is named by the table test.
    void routeRegisteredWithoutItsCheckIsCaught()
    {
        // Checks accessFaults() itself by adding three routes, each with one thing wrong: a public
        // route that is not on the public list, a route that asks for a session but not for the
        // store, and a segment route that has no sample value.
        InProcessBackend backend;
        QVERIFY(backend.start([](BackendServer &server) {
            const auto customers = [](ApiRequest &request) {
                return ApiReply::json(QJsonObject{{"customers", int(request.db().count(Kind::Customers))}});
            };
            server.addRoute(QStringLiteral("/getAllCustomersReport/"), Methods::Get, Access::Public, customers);
            server.addRoute(QStringLiteral("/exportCustomers/"), Methods::Post, Access::Session, customers);
            // The access of this route is right; the missing sample is all that is reported. The
            // inner lambda captures the handler by copy, because requests arrive after the
            // function that adds the routes has returned and its local variables are gone.
            server.addSegmentRoute(QStringLiteral("/customerCard/"), QRegularExpression(QStringLiteral("^CUS-\\d{4}$")),
                                   Methods::Get, Access::SessionAndStore,
                                   [customers](ApiRequest &request, const QString &) { return customers(request); });
        }));
        BackendTestClient client(backend.baseUrl());
        const QStringList faults = accessFaults(*backend.server, client);
        // Counts the faults of one route. The space after the path keeps a longer path with the
        // same beginning from being counted along with it.
        const auto naming = [&](const QString &path) {
            return std::count_if(faults.cbegin(), faults.cend(), [&](const QString &f) { return f.startsWith(path + ' '); });
        };
        // Exactly one, since a public route is reported once and then not called.
        QVERIFY2(naming(QStringLiteral("/getAllCustomersReport/")) == 1, qPrintable(faults.join('\n')));
        // Refused without a session, but it lets any business's user in: named for that.
        QVERIFY2(faults.filter(QStringLiteral("/exportCustomers/ takes any signed-in user")).size() == 1,
                 qPrintable(faults.join('\n')));
        // Exactly one here too: a segment route without a sample is reported and its calls are
        // left out.
        QVERIFY2(naming(QStringLiteral("/customerCard/")) == 1, qPrintable(faults.join('\n')));
        // Nothing else: the registered routes are as sound as in the real table.
        QCOMPARE(naming(QStringLiteral("/getAllCustomersReport/")) + naming(QStringLiteral("/exportCustomers/"))
                     + naming(QStringLiteral("/customerCard/")),
                 faults.size());
    }

    // Qt Test runs the slot ending in _data first and then the test once for each of its rows. The
    // four refusal tests fill their rows from the same list, so a path added there is tried in all
    // of them.
    void refusedWithoutCookie_data() { protectedPaths(); }
    void refusedWithoutCookie()
    {
        QFETCH(QString, path);
        // The store header is a valid one, so the missing cookie is the only reason to refuse.
        verifyRefused(callProtected(path, {{"storeID", kDemoStore.toUtf8()}}));
    }

    void refusedWithUnknownCookie_data() { protectedPaths(); }
    void refusedWithUnknownCookie()
    {
        QFETCH(QString, path);
        // The letter "a" is 61 in hex, so 32 of them become "6161..." with 64 digits, the length
        // and alphabet of a real token. Such a cookie can be told from a real one only by looking
        // the session up.
        const QByteArray forged = "sessionid=" + QByteArray(32, 'a').toHex().left(64);
        verifyRefused(callProtected(path, {{"cookie", forged}, {"storeID", kDemoStore.toUtf8()}}));
        // The quote in this value must be taken as part of an unknown token and end in the same
        // refusal, not in a server error or an open door.
        verifyRefused(callProtected(path, {{"cookie", "sessionid=' OR 1=1 --"}, {"storeID", kDemoStore.toUtf8()}}));
    }

    void refusedForAnotherBusinessStore_data() { protectedPaths(); }
    void refusedForAnotherBusinessStore()
    {
        QFETCH(QString, path);
        // A real session of the demo owner, with the header naming the other business's store. The
        // cookie is the first entry of the list and the store the second, which the change by
        // index below relies on.
        Headers owner = m_client->sessionHeaders(kDemoPhone, kOtherStore);
        verifyRefused(callProtected(path, owner));
        // The same session is fine on its own store, so the store alone made the difference.
        owner[1].second = kDemoStore.toUtf8();
        // Of the calls made for a path in the refusal slots, this is the one that goes through. It
        // also proves that the request from callProtected() is well formed, so the refusals
        // elsewhere are not owed to a bad body. Since it really stores and deletes, those requests
        // use numbers and names of their own.
        QCOMPARE(callProtected(path, owner).status, 200);

        // The same check from the other side: a user of the other business, properly signed in,
        // asks for the demo store.
        Headers other = m_client->sessionHeaders(kOtherPhone, kDemoStore);
        verifyRefused(callProtected(path, other));
    }

    void refusedWithoutStoreHeader_data() { protectedPaths(); }
    void refusedWithoutStoreHeader()
    {
        QFETCH(QString, path);
        Headers h = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        // Takes off the store header, the last of the two, and leaves the real cookie, so the
        // missing store is the only reason to refuse.
        h.removeLast();
        verifyRefused(callProtected(path, h));
    }

    // The order page lists customer names and amounts: a session of that very store only.
    void orderPageNeedsASessionOfItsStore()
    {
        // The store is named in the query and not in a header, since the page checks it itself;
        // that is why the path stands in kSessionOnlyPaths.
        const QString page = "filter_orders/?isProd=true&storeID=" + kDemoStore;
        const HttpResult anonymous = m_client->get(page);
        verifyRefused(anonymous);
        // Looks at the body as well as the status, so that a refusal which still carried the order
        // list would not pass.
        QVERIFY(!anonymous.body.contains("Kavya Nair"));

        // The other business's owner on the first store; the cashier on the store it does not work in.
        const QList<QPair<Headers, QString>> strangers{
            {m_client->sessionHeaders(kOtherPhone, kOtherStore), page},
            {m_client->sessionHeaders(kCashierPhone, kDemoStore), "filter_orders/?isProd=true&storeID=" + kDemoSecondStore},
        };
        for (const auto &[stranger, asked] : strangers) {
            const HttpResult r = m_client->get(asked, stranger);
            // Someone signed in who has no right to the store gets 404, while a caller without a
            // session gets the usual 403. The body must then hold neither the table nor a customer
            // of either store.
            QCOMPARE(r.status, 404);
            QVERIFY2(!r.body.contains("<table>") && !r.body.contains("Kavya Nair") && !r.body.contains("Divya Hegde"),
                     r.body.constData());
        }

        // The store's own cashier sees its orders.
        const HttpResult own = m_client->get(page, m_client->sessionHeaders(kCashierPhone, kDemoStore));
        QCOMPARE(own.status, 200);
        // This name is what the checks above looked for in vain. Finding it here shows that it is
        // in the store's data, so its absence there means something.
        QVERIFY(own.body.contains("<td>Kavya Nair</td>"));
        QVERIFY(!own.body.contains("Divya Hegde")); // the second store's order
    }

    void cashierRefusedOnStoreNotLinked()
    {
        // Same business, but the cashier works only in the first store.
        verifyRefused(m_client->get("getStoreDetails/", m_client->sessionHeaders(kCashierPhone, kDemoSecondStore)));
        QCOMPARE(m_client->get("getStoreDetails/", m_client->sessionHeaders(kCashierPhone, kDemoStore)).status, 200);
    }

    // Each row departs from a valid sign-in in one way only: either the phone is the demo user's
    // and the password is wrong, or the password is right and the phone is not.
    void wrongCredentialsRefused_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << "+91" + kDemoPhone << "demo@124";
        QTest::newRow("password in other case") << "+91" + kDemoPhone << "DEMO@123";
        QTest::newRow("empty password") << "+91" + kDemoPhone << "";
        QTest::newRow("unknown phone") << "+919000000000" << kDemoPassword;
        QTest::newRow("nine digits") << "+91987654321" << kDemoPassword;
        QTest::newRow("injection as phone") << "+91' OR '1'='1" << kDemoPassword;
    }
    void wrongCredentialsRefused()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        const HttpResult r = m_client->postForm("loginUserBrivanaWebVersion/", {{"phoneNumber", phone}, {"password", password}});
        // A failed sign-in is 401 and not the 403 with "BR403" that a missing session gets.
        QCOMPARE(r.status, 401);
        QVERIFY(r.isJsonObject());
        QVERIFY(!r.object().value("error").toString().isEmpty());
        // A session could be handed over in the reply's body or in the Set-Cookie header, as a
        // good sign-in does in both, so both are checked to be without one.
        QVERIFY(!r.object().contains("cookie"));
        QVERIFY(r.header("set-cookie").isEmpty());
        // The same text for an unknown phone and a wrong password: the reply tells nothing about which.
        QCOMPARE(r.object().value("error").toString(), QStringLiteral("Invalid phone number or password."));
    }

    // The three ways a phone number may be written: with "+91", with "91" alone, and as the bare
    // ten digits.
    void signInAcceptsPhoneForms_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::newRow("with +91") << "+91" + kDemoPhone;
        QTest::newRow("ten digits") << kDemoPhone;
        QTest::newRow("91 without plus") << "91" + kDemoPhone;
    }
    void signInAcceptsPhoneForms()
    {
        QFETCH(QString, phone);
        const HttpResult r = m_client->postForm("loginUserBrivanaWebVersion/", {{"phoneNumber", phone}, {"password", kDemoPassword}});
        QCOMPARE(r.status, 200);
        // Checks the user and not only the status, so all three forms are shown to lead to the
        // same account.
        QCOMPARE(r.object().value("userID").toString(), QStringLiteral("USR-0001"));
    }

    void signInReplyCarriesSessionAndCookie()
    {
        const HttpResult r = m_client->signIn(kDemoPhone, kDemoPassword);
        QCOMPARE(r.status, 200);
        const QJsonObject o = r.object();
        QCOMPARE(o.value("entityID").toString(), QStringLiteral("ENT-0001"));
        QCOMPARE(o.value("storeID").toString(), kDemoStore);
        QCOMPARE(o.value("userID").toString(), QStringLiteral("USR-0001"));
        QCOMPARE(o.value("posID").toString(), QStringLiteral("POS-0001"));
        // No uuid was sent, and the field must still be there as a string; for a machine that is
        // not known the terminal test below expects it to be empty.
        QVERIFY(o.value("uuid").isString());
        QVERIFY(!o.contains("error"));
        const QString cookie = o.value("cookie").toString();
        QVERIFY2(QRegularExpression("^sessionid=[0-9a-f]{64}$").match(cookie).hasMatch(), qPrintable(cookie));
        // The header must start with the very text given in the body and go on with its attributes
        // after the semicolon. A client that reads the body and one that keeps cookies by itself
        // thus hold the same session.
        QVERIFY(r.header("set-cookie").startsWith(cookie.toUtf8() + ";"));
        QVERIFY(r.header("set-cookie").contains("HttpOnly"));
        // The reply must repeat neither the password nor its stored hash, which the name of the
        // hash method would give away.
        QVERIFY(!r.body.contains(kDemoPassword.toUtf8()));
        QVERIFY(!r.body.contains("pbkdf2"));
        // Each sign-in gets its own cookie.
        QVERIFY(m_client->signIn(kDemoPhone, kDemoPassword).object().value("cookie").toString() != cookie);
    }

    // The store header is a wish at sign-in and not a condition. A store of the user's own is
    // taken; with no header, or with a store of another business, the sign-in still succeeds and
    // falls back on the user's first store.
    void signInPicksTheRequestedStore_data()
    {
        QTest::addColumn<QByteArray>("headerStore");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no header") << QByteArray() << kDemoStore;
        QTest::newRow("second own store") << kDemoSecondStore.toUtf8() << kDemoSecondStore;
        QTest::newRow("other business's store") << kOtherStore.toUtf8() << kDemoStore;
    }
    void signInPicksTheRequestedStore()
    {
        QFETCH(QByteArray, headerStore);
        QFETCH(QString, expected);
        Headers h;
        // In the row without a store the header is left out altogether, which is not the same as
        // sending it empty.
        if (!headerStore.isEmpty())
            h.append({"storeID", headerStore});
        const HttpResult r = m_client->signIn(kDemoPhone, kDemoPassword, h);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("storeID").toString(), expected);
    }

    // A machine known by its uuid signs in at its own terminal and gets the uuid back. For an
    // unknown one the sign-in gives POS-0001 and an empty uuid.
    void signInFindsTerminalByMachineUuid_data()
    {
        QTest::addColumn<QByteArray>("uuid");
        QTest::addColumn<QString>("posID");
        QTest::addColumn<QString>("replyUuid");
        QTest::newRow("registered machine") << QByteArray("8F3B2A10-5C6D-4E7F-9A0B-1C2D3E4F5A6B") << "POS-0002"
                                            << "8F3B2A10-5C6D-4E7F-9A0B-1C2D3E4F5A6B";
        QTest::newRow("unknown machine") << QByteArray("00000000-0000-0000-0000-000000000000") << "POS-0001" << "";
    }
    void signInFindsTerminalByMachineUuid()
    {
        QFETCH(QByteArray, uuid);
        QFETCH(QString, posID);
        QFETCH(QString, replyUuid);
        const HttpResult r = m_client->signIn(kDemoPhone, kDemoPassword, {{"uuid", uuid}});
        QCOMPARE(r.object().value("posID").toString(), posID);
        QCOMPARE(r.object().value("uuid").toString(), replyUuid);
    }

    void logoutEndsOnlyThatSession()
    {
        const Headers first = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        const Headers second = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        // Shows that the first session worked before the logout, so the refusal afterwards is due
        // to the logout.
        QCOMPARE(m_client->get("getStoreDetails/", first).status, 200);

        const HttpResult out = m_client->postForm("logoutSession/", {}, first);
        QCOMPARE(out.status, 200);
        QVERIFY(out.object().contains("message"));
        // Max-Age=0 tells a client that keeps cookies to drop this one at once.
        QVERIFY(out.header("set-cookie").contains("Max-Age=0"));

        verifyRefused(m_client->get("getStoreDetails/", first));
        // The second session belongs to the same user, so this fails if the logout ends sessions
        // by user and not by cookie.
        QCOMPARE(m_client->get("getStoreDetails/", second).status, 200);
    }

    void logoutOfEndedSessionStillSucceeds()
    {
        // A client whose session is already gone must still be able to leave.
        const Headers h = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        QCOMPARE(m_client->postForm("logoutSession/", {}, h).status, 200);
        // The first call has ended the session, this one names a session that is gone, and the
        // next sends no cookie at all. All three must succeed, which is why the path is public.
        QCOMPARE(m_client->postForm("logoutSession/", {}, h).status, 200);
        QCOMPARE(m_client->postForm("logoutSession/", {}).status, 200);
    }

    void cookieTravelsThroughTheCookieJar()
    {
        // A client with a cookie jar sends back the cookie that sign-in set.
        BackendTestClient browserLike(m_backend.baseUrl(), true);
        QCOMPARE(browserLike.signIn(kDemoPhone, kDemoPassword).status, 200);
        // Only the store header is given by hand; the session comes from the jar.
        const HttpResult r = browserLike.postJson("getStoreList/", {{"storeList", QJsonArray{kDemoStore}}},
                                                  {{"storeID", kDemoStore.toUtf8()}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().array().first().toObject().value("storeID").toString(), kDemoStore);
        QCOMPARE(browserLike.postForm("logoutSession/", {}, {{"storeID", kDemoStore.toUtf8()}}).status, 200);
        // Must be refused whether the jar has dropped the cookie or still sends it, because the
        // session behind it has ended.
        verifyRefused(browserLike.get("getStoreDetails/", {{"storeID", kDemoStore.toUtf8()}}));
    }

    void cookieAmongOtherCookies()
    {
        Headers h = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        // Puts the session cookie in the middle, with another on each side, so the server has to
        // split the header and find the cookie by name; taking the first one or the whole text
        // would fail.
        h[0].second = "csrftoken=abc; " + h[0].second + "; theme=dark";
        QCOMPARE(m_client->get("getStoreDetails/", h).status, 200);
    }

    // The owner's row has nothing to refuse. The cashier's row has keys on both sides, so it shows
    // that the controls follow the role and are not the same for everybody.
    void roleControlFollowsTheUsersRoles_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("owner") << kDemoPhone << QStringList{"sales", "purchase", "setup", "report_sales_summary"}
                               << QStringList{};
        QTest::newRow("cashier") << kCashierPhone << QStringList{"sales", "customer"}
                                 << QStringList{"purchase", "setup", "inventory", "sku_edit"};
    }
    void roleControlFollowsTheUsersRoles()
    {
        QFETCH(QString, phone);
        QFETCH(QStringList, allowed);
        QFETCH(QStringList, refused);
        const HttpResult r = m_client->get("getUIComponentsControls/", m_client->sessionHeaders(phone, kDemoStore));
        QCOMPARE(r.status, 200);
        const QJsonObject controls = r.object().value("role_control").toObject();
        // An allowed key must be the JSON number 1. toInt() gives 0 for true and for the string
        // "1", so neither would pass.
        for (const QString &key : allowed)
            QVERIFY2(controls.value(key).toInt() == 1 && controls.value(key).isDouble(), qPrintable(key));
        // A key that is missing reads as 0 as well and counts as refused.
        for (const QString &key : refused)
            QVERIFY2(controls.value(key).toInt() == 0, qPrintable(key));
    }

    void roleRefusalKeepsTheUserSignedIn()
    {
        // The cashier's role map says "purchase": 0.
        const Headers cashier = m_client->sessionHeaders(kCashierPhone, kDemoStore);
        const HttpResult refused =
            m_client->postJson("updatePurchaseDraftStatus/", {{"draftID", "DRF-0001"}, {"invoiceNo", "R-1"}}, cashier);
        // Not 403 and not BR403: the app signs the user out on those.
        QCOMPARE(refused.status, 400);
        QVERIFY2(refused.isJsonObject(), refused.body.constData());
        QCOMPARE(refused.object().value("errorCode").toString(), QStringLiteral("BR_ROLE"));
        // The text must name the action that was refused, so the user learns what the role does
        // not permit.
        QVERIFY2(refused.object().value("error").toString().contains("close a purchase draft"), refused.body.constData());
        // No Set-Cookie header means that the refusal does not touch the client's session cookie.
        QVERIFY(refused.header("set-cookie").isEmpty());

        // Still signed in, and reads shared by the modules stay open to the cashier.
        QCOMPARE(m_client->get("getStoreDetails/", cashier).status, 200);
        QCOMPARE(m_client->get("getUIComponentsControls/", cashier).status, 200);
        QCOMPARE(m_client->postJson("getStoreList/", {{"storeList", QJsonArray{kDemoStore}}}, cashier).status, 200);
        QCOMPARE(m_client->postForm("getBrivanaConfig/", {{"key", "mailDetails"}}, cashier).status, 200);

        // The draft was left alone: the owner can still close it.
        const HttpResult owner = m_client->postJson("updatePurchaseDraftStatus/", {{"draftID", "DRF-0001"}},
                                                    m_client->sessionHeaders(kDemoPhone, kDemoStore));
        // Together with the status "closed" this shows that the cashier's attempt was stopped
        // before it changed anything. DRF-0001 is otherwise only read in this test, so it is still
        // open at this point.
        QCOMPARE(owner.status, 200);
        QCOMPARE(owner.object().value("status").toString(), QStringLiteral("closed"));
    }

    // A draft for each role, because the first call closes the one it names. DRF-0001 and DRF-0002
    // are already taken by other tests.
    void rolesWithPurchaseMayCloseDrafts_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("draftID");
        QTest::newRow("purchase executive") << QStringLiteral("9876543212") << "DRF-0003";
        QTest::newRow("store manager") << QStringLiteral("9876543213") << "DRF-0004";
    }
    void rolesWithPurchaseMayCloseDrafts()
    {
        QFETCH(QString, phone);
        QFETCH(QString, draftID);
        const HttpResult r = m_client->postJson("updatePurchaseDraftStatus/", {{"draftID", draftID}},
                                                m_client->sessionHeaders(phone, kDemoStore));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("draftID").toString(), draftID);
    }
};

// Runs the tests with a QCoreApplication: they need its event loop for the network but no display.
// The .moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestBackendAccess)
#include "test_access.moc"
