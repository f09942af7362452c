// The check before a purchase is submitted: every message, its row number
// and the order in which the messages stand.
#include "core/calculations/calculation_clock.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_validation_controller.h"
#include "purchase/models/purchase_invoice_data.h"
#include "purchase/models/purchase_invoice_row_data.h"
#include "support/app_fixture.h"

#include <QtTest>
#include <memory>
#include <stdexcept>

namespace {

// Each field passes the row checks under the clock set in init(): HSN 3004 has four digits, GST 5
// is an accepted rate, and 31/03/27 lies after 10 March 2026. The failing cases spoil one field of
// this row, so a message can be traced to that field.
PurchaseInvoiceRowData goodRow()
{
    PurchaseInvoiceRowData row;
    row.skuID = QStringLiteral("K1");
    row.itemSearchText = QStringLiteral("Dolvex");
    row.quantity = QStringLiteral("10");
    row.mrp = QStringLiteral("150");
    row.pRate = QStringLiteral("100");
    row.hsn = QStringLiteral("3004");
    row.gst = QStringLiteral("5");
    row.expiry = QStringLiteral("31/03/27");
    return row;
}

} // namespace

class TestPurchaseValidation : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Controllers get this as a raw pointer, so it has to outlive them; the tests build them on
    // the stack or as temporaries.
    std::unique_ptr<PurchaseInvoiceProvider> m_invoice;

    // A complete invoice: one good row, the trailing empty row, a supplier,
    // a date and a number.
    void fillHeader()
    {
        SupplierSearchModel supplier;
        supplier.supplierID = QStringLiteral("S1");
        m_invoice->setSelectedSupplier(supplier);
        // These accessors hand back references into the provider, so assigning to them changes
        // what a later check reads.
        m_invoice->invoiceDateController() = QStringLiteral("01-Mar-26");
        m_invoice->invoiceNoController() = QStringLiteral("INV-7");
        m_invoice->itemsList() = {goodRow(), PurchaseInvoiceRowData()};
    }

private Q_SLOTS:
    void init()
    {
        // The fixture is built before the invoice and torn down after it, so the invoice lives
        // wholly within the fixture's lifetime.
        m_fixture = std::make_unique<AppFixture>();
        m_invoice = std::make_unique<PurchaseInvoiceProvider>();
        // The time of day matters for the expiry cases. An expiry of 10/03/26 read as midnight
        // already lies behind 15:00 on that day, yet it has to pass, so the comparison must go by
        // date and not by time.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 3, 10), QTime(15, 0)); });
    }
    void cleanup()
    {
        m_invoice.reset();
        m_fixture.reset();
        // The fixed time is static state that doesn't end with the members, so it is put back by
        // hand.
        CalculationClock::reset();
    }

    void aCompleteInvoicePasses()
    {
        fillHeader();
        PurchaseValidationController check(m_invoice.get());
        QVERIFY2(check.validationBeforePurchaseFunction(), qPrintable(m_invoice->getErrors().join(" | ")));
        // The return value and the stored messages are separate results, and a pass needs both
        // true and an empty list.
        QVERIFY(!m_invoice->hasErrors());
    }

    // The provider is left as constructed, so items, supplier, date and number all fail. Four
    // messages show that the check goes on after a failure, and the list comparison fixes their
    // order.
    void anEmptyInvoiceInOrder()
    {
        PurchaseValidationController check(m_invoice.get());
        QVERIFY(!check.validationBeforePurchaseFunction());
        QCOMPARE(m_invoice->getErrors(),
                 (QStringList{"Please add at least one item to the invoice.",
                              "Please select supplier to submit purchase.", "Please add invoice Date.",
                              "Please add invoice number."}));
    }

    // The header isn't filled, so the four messages of an empty invoice follow the one the form
    // adds: 1 + 4 = 5. The same text stands first and last, so duplicates are kept.
    void theFormsMessagesComeFirst()
    {
        m_invoice->setFormValidator([this] {
            // The validator writes into the provider's own list. That its message survives means
            // the list is emptied before the form runs, not after.
            m_invoice->validationErrors().append(QStringLiteral("Please add invoice number."));
            return false;
        });
        // A temporary controller is enough, because the messages are kept in the provider and can
        // be read once the controller has gone.
        PurchaseValidationController(m_invoice.get()).validationBeforePurchaseFunction();
        QCOMPARE(m_invoice->getErrors().size(), 5);
        QCOMPARE(m_invoice->getErrors().first(), QStringLiteral("Please add invoice number."));
        QCOMPARE(m_invoice->getErrors().last(), QStringLiteral("Please add invoice number."));
    }

    // The exception is caught and becomes a false result. With the header filled nothing else can
    // fail, and the list stays empty, so an empty getErrors() alone doesn't mean that the check
    // passed.
    void aThrowingFormCountsAsInvalid()
    {
        fillHeader();
        // The return type has to be spelled out: a body that only throws would be deduced as void
        // and wouldn't fit a validator returning bool.
        m_invoice->setFormValidator([]() -> bool { throw std::runtime_error("field gone"); });
        QVERIFY(!PurchaseValidationController(m_invoice.get()).validationBeforePurchaseFunction());
        QVERIFY(m_invoice->getErrors().isEmpty());
    }

    // rowIndex counts from 0 and the messages from 1, so index 1 gives "(2)".
    void rowChecks_data()
    {
        QTest::addColumn<int>("rowIndex");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("aux");
        QTest::addColumn<QString>("message"); // empty: passes
        QTest::newRow("manual search") << 0 << "skuID" << "" << false << "Do manual search in Row (1)";
        QTest::newRow("quantity") << 0 << "quantity" << "" << false << "Please enter valid quantity (1).";
        // The quantity check asks only whether there is text, so code that reads the quantity
        // later can't take a number for granted.
        QTest::newRow("any quantity text") << 0 << "quantity" << "x" << false << "";
        QTest::newRow("mrp") << 1 << "mrp" << "" << false << "Please enter valid mrp(2).";
        QTest::newRow("rate") << 1 << "pRate" << "" << false << "Please enter valid purchase rate(2).";
        // One space counts as empty and gives this message, not the one about digits, so the test
        // for emptiness looks past blanks and comes first.
        QTest::newRow("hsn empty") << 0 << "hsn" << " " << false << "Please enter HSN for row (1).";
        QTest::newRow("hsn empty aux") << 0 << "hsn" << "" << true << "";
        // 30A4 has a permitted length, so only the digit rule can refuse it; 30041 in the next
        // case is all digits, so only the length rule can.
        QTest::newRow("hsn letter") << 0 << "hsn" << "30A4" << false << "HSN must contain only digits for row (1).";
        QTest::newRow("hsn five") << 1 << "hsn" << "30041" << false << "HSN must be 4, 6, or 8 digits for row (2).";
        QTest::newRow("hsn eight") << 1 << "hsn" << "30049099" << false << "";
        QTest::newRow("gst 12") << 2 << "gst" << "12" << false
                                << "Row 3: Please enter valid GST rate (0, 5, 18, or 40 only)";
        // The rate is compared as a number, so 18.00 equals the accepted 18.
        QTest::newRow("gst 18.00") << 2 << "gst" << "18.00" << false << "";
        QTest::newRow("gst empty") << 2 << "gst" << "" << false << "";
        QTest::newRow("gst text") << 2 << "gst" << "five" << false
                                  << "Row 3: Please enter valid GST rate (0, 5, 18, or 40 only)";
        QTest::newRow("expiry past") << 0 << "expiry" << "28/02/26" << false
                                     << "Expiry Date should be in future for row (1).";
        QTest::newRow("expiry today") << 0 << "expiry" << "10/03/26" << false << "";
        // Text that gives no date has its own message and isn't taken for a date in the past.
        QTest::newRow("expiry unreadable") << 0 << "expiry" << "31/02/xx" << false
                                           << "Enter a valid Expiry Date (1).";
    }
    void rowChecks()
    {
        QFETCH(int, rowIndex);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, aux);
        QFETCH(QString, message);
        fillHeader();
        m_invoice->itemsList() = {goodRow(), goodRow(), goodRow(), PurchaseInvoiceRowData()};
        m_invoice->setIsAux(aux);
        // This must be a reference into the provider's list; a copy would take the spoiled value
        // and leave the invoice valid.
        PurchaseInvoiceRowData &row = m_invoice->itemsList()[rowIndex];
        // The two lists run in parallel: the position of a name picks the pointer. A new field
        // goes into both at the same place, and each "field" value in the data must be listed,
        // since indexOf() gives -1 for an unknown name.
        QString *cells[] = {&row.skuID, &row.quantity, &row.mrp, &row.pRate, &row.hsn, &row.gst, &row.expiry};
        const QStringList names{"skuID", "quantity", "mrp", "pRate", "hsn", "gst", "expiry"};
        *cells[names.indexOf(field)] = value;

        PurchaseValidationController check(m_invoice.get());
        const bool ok = check.validationBeforePurchaseFunction();
        QCOMPARE(ok, message.isEmpty());
        // Comparing the whole list also shows that the spoiled field sets off no second message
        // and that the good rows stay silent.
        QCOMPARE(m_invoice->getErrors(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    void onlyAnUnchosenItemFailsTheRow()
    {
        PurchaseValidationController check(m_invoice.get());
        PurchaseInvoiceRowData row = goodRow();
        row.quantity.clear();
        // True doesn't mean that the row is good: the missing quantity leaves its message and the
        // result is still true.
        QVERIFY(check.validateItemRow(row, 0));
        QCOMPARE(check.getValidationErrors(), QStringList{"Please enter valid quantity (1)."});
        row.skuID.clear();
        // The quantity is still empty, yet the count of 2 below shows that this call added one
        // message. A row without a chosen item isn't checked further. The row number comes from
        // the index passed in, 4 + 1 = 5, as this row isn't in the invoice.
        QVERIFY(!check.validateItemRow(row, 4));
        QCOMPARE(check.getValidationErrors().last(), QStringLiteral("Do manual search in Row (5)"));
        // An empty trailing row says nothing.
        QVERIFY(check.validateItemRow(PurchaseInvoiceRowData(), 5));
        QCOMPARE(check.getValidationErrors().size(), 2);
    }

    void invoiceDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("typed form") << "01-Mar-26" << true;
        QTest::newRow("blank") << "  " << false;
        // Reads as no date: refused rather than sent unconverted.
        QTest::newRow("no date") << "someday" << false;
        // This fits the typed pattern but names no real day, and it gets the same message as a
        // blank date.
        QTest::newRow("31 Feb") << "31-Feb-26" << false;
    }
    void invoiceDate()
    {
        QFETCH(QString, date);
        QFETCH(bool, accepted);
        fillHeader();
        m_invoice->invoiceDateController() = date;
        QCOMPARE(PurchaseValidationController(m_invoice.get()).validationBeforePurchaseFunction(), accepted);
        QCOMPARE(m_invoice->getErrors(), accepted ? QStringList() : QStringList{"Please add invoice Date."});
    }

    void additionalCosts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("fine") << "Freight" << "120" << QStringList();
        QTest::newRow("negative") << "Freight" << "-5" << QStringList{"Additional cost 2: Amount must be a positive number."};
        QTest::newRow("zero") << "Freight" << "0" << QStringList{"Additional cost 2: Amount must be a positive number."};
        QTest::newRow("text") << "Freight" << "abc" << QStringList{"Additional cost 2: Amount must be a positive number."};
        // An empty amount is reported as missing only, not as a number that isn't positive as
        // well.
        QTest::newRow("both empty") << " " << "" << QStringList{"Additional cost 2: Name is required.",
                                                               "Additional cost 2: Amount is required."};
    }
    void additionalCosts()
    {
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QFETCH(QStringList, messages);
        fillHeader();
        // A valid cost goes in first, so the tested one is second and the "2" in the messages
        // shows that they count from 1.
        m_invoice->pushAdditionalCost({QStringLiteral("Loading"), QStringLiteral("50"), 0});
        m_invoice->pushAdditionalCost({name, amount, 1});
        QCOMPARE(PurchaseValidationController(m_invoice.get()).validationBeforePurchaseFunction(), messages.isEmpty());
        QCOMPARE(m_invoice->getErrors(), messages);
    }

    void aNewCheckStartsEmpty()
    {
        // Put in before the check, this text must be gone afterwards; otherwise an accepted
        // invoice would still show an error from an earlier attempt.
        m_invoice->validationErrors().append(QStringLiteral("old server error"));
        fillHeader();
        QVERIFY(PurchaseValidationController(m_invoice.get()).validationBeforePurchaseFunction());
        QVERIFY(m_invoice->getErrors().isEmpty());
    }
};

// Supplies main() and runs each private slot as a test, apart from init(), cleanup() and the _data
// functions, which feed the slot of the same name.
QTEST_MAIN(TestPurchaseValidation)
#include "test_purchase_validation.moc"
