// GST rates of the stand-in are those the bill grids take: the seeded SKUs, batches and choice
// list, and the rate a SKU gets when the bill's "+ Create New Sku" makes it, which the bill can
// then sell.
#include "backend/backend_test_client.h"
#include "sales/grid/sales_grid_cell_checks.h"
#include "sku/services/sku_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/rest_targets.h"
#include "support/wait_for.h"
#include "widgets/search/create_new_sku_dialog.h"
#include "support/seed_files.h"

#include <QFile>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// The rate as the bill row holds it: the text of the number.
QString rateText(const QJsonValue &gst)
{
    // A number and its text have to compare equal: 12 and 12.0 both give "12", and 2.5 gives
    // "2.5". A text passes unchanged, and a missing rate gives an empty one, which callers check
    // for.
    return gst.isDouble() ? QString::number(gst.toDouble()) : gst.toString();
}

} // namespace

// The backend lives for the whole class, while the app fixture and its session are made anew for
// each test and data row. SKUs created by one test therefore stay in the backend for the next, so
// each creation uses a name of its own.
class TestGstRates : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;

    // The create-SKU form filled as a clerk fills it from the bill, then sent as its Submit does.
    QVariantMap createFromTheBill(const QString &name, const QString &hsn)
    {
        // The form's fields are static and outlive a call, so whatever an earlier row left in them
        // has to go before this one is filled.
        NewSkuCreationPopupModel::resetForTesting();
        NewSkuCreationPopupModel::productNameController = name;
        NewSkuCreationPopupModel::packController = QStringLiteral("10");
        NewSkuCreationPopupModel::setPackDropDownValue(QStringLiteral("Tablets"));
        NewSkuCreationPopupModel::setPackagingType(QStringLiteral("Strip"));
        NewSkuCreationPopupModel::hsnController = hsn;
        NewSkuCreationPopupModel::companyNameController = QStringLiteral("Test Remedies");
        // No GST rate is filled in, so the one in the result is not the clerk's choice. No reply
        // gives an empty map, which callers notice by the empty skuID.
        const std::optional<QJsonObject> reply =
            waitForTask(uploadOrRequestNewSku(NewSkuCreationPopupModel::requestBody(), m_fixture->pushPage()));
        return reply ? NewSkuCreationPopupModel::resultFor(*reply) : QVariantMap();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        QVERIFY(useStandInSession(m_backend));
    }
    // QtTest calls this after a failed test too, so the static form never carries over. It is
    // cleared while the fixture still exists.
    void cleanup()
    {
        NewSkuCreationPopupModel::resetForTesting();
        m_fixture.reset();
    }

    void seededRatesAreTheGridsRates()
    {
        for (const char *file : {"skus.json", "inventory_batches.json"})
            for (const QJsonValue &v : seedJson(QLatin1String(file)).toArray()) {
                const QJsonObject record = v.toObject();
                const QString rate = rateText(record.value("gst"));
                // The grid's check returns an empty text when it accepts a rate and a message
                // otherwise. Emptiness of the rate is tested apart, so that a record without one
                // is reported and not left to the check.
                QVERIFY2(!rate.isEmpty() && SalesGridCellChecks::gst(rate).isEmpty(),
                         qPrintable(QLatin1String(file) + ' ' + record.value("skuID").toString() + ": " + rate));
            }
        // The SKU form's choice list offers those rates only.
        QStringList offered;
        for (const QJsonValue &v : seedJson("config_documents.json").toArray())
            if (v.toObject().value("key").toString() == QLatin1String("dropdown_values"))
                for (const QJsonValue &rate : v.toObject().value("document").toObject().value("gst").toArray())
                    offered << rate.toString();
        // An empty or renamed list would make the loop below pass without checking anything.
        QVERIFY(!offered.isEmpty());
        for (const QString &rate : std::as_const(offered)) {
            // The choices are labels, the grid wants numbers: "Nil" becomes "0" and "12%" becomes
            // "12". remove() changes its string in place, so it works on a copy of the const
            // label.
            const QString number = rate == QLatin1String("Nil") ? QStringLiteral("0") : QString(rate).remove('%');
            QVERIFY2(SalesGridCellChecks::gst(number).isEmpty(), qPrintable(rate));
        }
    }

    void hsnTableGivesTheGridsRates_data()
    {
        QTest::addColumn<QString>("hsn");
        // The codes cover different chapters and two lengths, eight digits and four, so the short
        // ones must find a rate as well. Each code is also the row's name and shows up in a
        // failure.
        for (const char *hsn : {"30049099", "30021400", "30039011", "30059040", "30069990", "38089400", "40151900",
                                "90189099", "96190010", "21069099", "34011190", "22029920", "33049910", "49011010",
                                "8471", "1006"})
            QTest::newRow(hsn) << QString::fromLatin1(hsn);
    }
    void hsnTableGivesTheGridsRates()
    {
        QFETCH(QString, hsn);
        const QVariantMap created = createFromTheBill(QStringLiteral("Ratecheck ") + hsn, hsn);
        QVERIFY(!created.value("skuID").toString().isEmpty());
        const QString rate = created.value("gst").toString();
        QVERIFY2(!rate.isEmpty() && SalesGridCellChecks::gst(rate).isEmpty(), qPrintable(hsn + ": " + rate));
    }

    // A medicine made from the bill, as most are, passes the bill's check and sells: the store
    // allows negative stock, so the sale of an item without stock stays open against it.
    void skuCreatedFromTheBillIsSold()
    {
        const QVariantMap created = createFromTheBill(QStringLiteral("Billmade 250"), QStringLiteral("30049099"));
        const QString skuID = created.value("skuID").toString();
        QVERIFY(skuID.startsWith(QStringLiteral("SKU-")));
        const QString rate = created.value("gst").toString();
        QCOMPARE(SalesGridCellChecks::gst(rate), QString());

        BackendTestClient client(m_backend.baseUrl());
        const Headers owner = client.sessionHeaders(kDemoPhone, kDemoStore);
        const double price = 42.5;
        // Two whole packs at 42.5 make a total of 85. The new SKU has no batch yet, so the line
        // carries the placeholder Dummy001 as batch and inventory id, with no expiry date.
        const QJsonObject line{{"skuID", skuID},
                               {"medicineName", created.value("skuName").toString()},
                               {"pack", created.value("pack").toString()},
                               {"hsn", created.value("hsn").toString()},
                               {"gst", rate},
                               {"batchNo", "Dummy001"},
                               {"inventoryID", "Dummy001"},
                               {"expDate", ""},
                               {"quantity", 2},
                               {"tablets", 0},
                               {"mrp", price},
                               {"unitPrice", price},
                               {"discount", 0},
                               {"totalAmount", 2 * price}};
        // The payment is sent as a whole number, rounded from the bill: 2 * 42.5 gives 85. With
        // another price the two amounts could differ by the rounding.
        const QJsonObject order{{"userID", "CUS-0003"},
                                {"salesInvoiceNumber", "GST-S-1"},
                                {"medicineArray", QJsonArray{line}},
                                {"billAmount", 2 * price},
                                {"paymentArray", QJsonArray{QJsonObject{{"paymentMethod", "Cash"},
                                                                        {"paymentAmount", qint64(std::llround(2 * price))}}}},
                                {"saleType", "mainSales"},
                                {"userDetails", QJsonObject{{"userID", "CUS-0003"}}}};
        const HttpResult sold = client.postJson("createSalesOrderWrapper/", {{"mainOrderObject", order}}, owner);
        QVERIFY2(sold.status == 200, sold.body.constData());
        const QString invoiceID = sold.object().value("mainInvoiceID").toString();
        QVERIFY(!invoiceID.isEmpty());

        // The sale is the customer's bill of that SKU, at the rate the grid took.
        const HttpResult bills =
            client.postForm("getSalesDetailsFromUserID/", {{"userID", "CUS-0003"}, {"skuID", skuID}}, owner);
        QCOMPARE(bills.status, 200);
        // The SKU was made in this test, so asking by customer and SKU together can find only the
        // sale above.
        QCOMPARE(bills.json().array().size(), 1);
        const QJsonObject bill = bills.json().array().first().toObject();
        QCOMPARE(bill.value("invoiceID").toString(), invoiceID);
        // rateText is applied to the reply because the rate may come back as a number or as text,
        // while the one kept from creation is text.
        QCOMPARE(rateText(bill.value("medicineArray").toArray().first().toObject().value("gst")), rate);
        // And its two packs stand open against the stock to come.
        const HttpResult open =
            client.postJson("getCurrentNegativeInventory/", {{"skuIDList", QJsonArray{skuID}}}, owner);
        QCOMPARE(open.status, 200);
        const QJsonArray details = open.object().value("inventory_details").toArray();
        QCOMPARE(details.size(), 1);
        QCOMPARE(details.first().toObject().value("skuID").toString(), skuID);
        QCOMPARE(details.first().toObject().value("salesID").toString(), invoiceID);
        // With no stock to take from, the full quantity of the line remains to be adjusted, under
        // the invoice id as salesID.
        QCOMPARE(details.first().toObject().value("quantityToAdjust").toInt(), 2);
    }
};

// Unlike the guiless backend tests, this one creates an app fixture with pages, so it needs the
// GUI application object that this macro sets up.
QTEST_MAIN(TestGstRates)
#include "test_gst_rates.moc"
