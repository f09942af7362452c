// The invoice's header fields: taken from the session's copies once, every
// change copied back, cleared together, and the invoice state's accessors
// reaching the form while one is attached and the copies otherwise.
#include "purchase/controllers/purchase_invoice_form_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/models/purchase_invoice_data.h"
#include "support/app_fixture.h"

#include <QSignalSpy>
#include <array>
#include <QtTest>
#include <memory>

// The copies are reached through static functions of PurchaseInvoiceData that return references,
// so a test can read and write them without going through a form.
class TestPurchaseInvoiceForm : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void startsFromTheSessionCopies()
    {
        // The copies have to be filled before the form is constructed, because a form does not
        // follow later writes to them.
        PurchaseInvoiceData::invoiceNo() = "INV-1";
        PurchaseInvoiceData::invoiceDate() = "05-Mar-25";
        PurchaseInvoiceData::supplierSearchText() = "Ram";
        PurchaseInvoiceFormController form;
        QCOMPARE(form.invoiceNoController(), QStringLiteral("INV-1"));
        QCOMPARE(form.invoiceDateController(), QStringLiteral("05-Mar-25"));
        QCOMPARE(form.supplierSearchTextController(), QStringLiteral("Ram"));
    }

    void changesGoToTheCopiesOnly_data()
    {
        QTest::addColumn<int>("field");
        // The number is an index into the three arrays of the test below, which must all list the
        // fields in this same order.
        QTest::newRow("invoice number") << 0;
        QTest::newRow("invoice date") << 1;
        QTest::newRow("supplier") << 2;
    }
    void changesGoToTheCopiesOnly()
    {
        QFETCH(int, field);
        PurchaseInvoiceFormController form;
        const std::array<QString &(*)(), 3> copies{&PurchaseInvoiceData::invoiceNo, &PurchaseInvoiceData::invoiceDate,
                                                   &PurchaseInvoiceData::supplierSearchText};
        // Pointers to the form's own strings, so the check at the end reads their current content
        // and not a value saved before typing.
        const std::array<QString *, 3> fields{&form.invoiceNoController(), &form.invoiceDateController(),
                                              &form.supplierSearchTextController()};
        const std::array<void (PurchaseInvoiceFormController::*)(const QString &), 3> setters{
            &PurchaseInvoiceFormController::setInvoiceNoText, &PurchaseInvoiceFormController::setInvoiceDateText,
            &PurchaseInvoiceFormController::setSupplierSearchText};
        // Three changes in a row show that the copy follows every one of them, as when a user
        // types digit by digit, and not just the first.
        for (const QString &typed : {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("123")}) {
            (form.*setters[field])(typed);
            QCOMPARE(copies[field](), typed);
        }
        // A write to the copy stays there.
        copies[field]() = "other";
        // The link runs one way: the form still holds the last typed text although its copy now
        // says "other".
        QCOMPARE(*fields[field], QStringLiteral("123"));
    }

    void clearAllEmptiesFieldsAndCopies()
    {
        PurchaseInvoiceFormController form;
        form.setInvoiceNoText("INV-1");
        form.setInvoiceDateText("05-Mar-25");
        form.setSupplierSearchText("Ram");
        // The spy starts after the three setters, so the single change expected below belongs to
        // clearAll: one notification for all the fields together, not one per field.
        QSignalSpy changed(&form, &ChangeNotifier::changed);
        form.clearAll();
        QCOMPARE(changed.size(), 1);
        for (const QString *text : {&form.invoiceNoController(), &form.invoiceDateController(),
                                    &form.supplierSearchTextController(), &PurchaseInvoiceData::invoiceNo(),
                                    &PurchaseInvoiceData::invoiceDate(), &PurchaseInvoiceData::supplierSearchText()})
            QVERIFY(text->isEmpty());
    }

    // After dispose the setter may still be called, but its text no longer reaches the copy, which
    // keeps the last value from before: INV-1, not INV-2.
    void disposedFormNoLongerCopies()
    {
        PurchaseInvoiceFormController form;
        form.setInvoiceNoText("INV-1");
        form.dispose();
        form.setInvoiceNoText("INV-2");
        QCOMPARE(PurchaseInvoiceData::invoiceNo(), QStringLiteral("INV-1"));
    }

    void invoiceStateReachesTheFormOrTheCopies()
    {
        PurchaseInvoiceProvider invoice;
        // With no form attached the setter writes directly to the session copy.
        invoice.setInvoiceNoText("INV-9");
        QCOMPARE(PurchaseInvoiceData::invoiceNo(), QStringLiteral("INV-9"));
        // Addresses are compared because the accessor must hand out the very same focus object,
        // not an equal one.
        QCOMPARE(&invoice.invoiceNoFocus(), &PurchaseInvoiceData::invoiceNoFocus());

        // Built after INV-9 was stored, so the form picks that number up from the copy, and the
        // invoice then reads it back through the form.
        PurchaseInvoiceFormController form;
        invoice.setFormController(&form);
        QCOMPARE(invoice.invoiceNoController(), QStringLiteral("INV-9"));
        // Once attached, the text goes to the form, and the form's own copying brings it to the
        // session copy, so both hold "Zen".
        invoice.setSupplierSearchText("Zen");
        QCOMPARE(form.supplierSearchTextController(), QStringLiteral("Zen"));
        QCOMPARE(PurchaseInvoiceData::supplierSearchText(), QStringLiteral("Zen"));
        QCOMPARE(&invoice.invoiceNoFocus(), &form.invoiceNoFocus);
        QCOMPARE(&invoice.processFileFocus(), &form.processFileFocus);
        // Clearing through the invoice has to empty the form as well as the copy; otherwise the
        // old number would stay in one of them.
        invoice.clearAllData();
        QVERIFY(form.invoiceNoController().isEmpty());
        QVERIFY(PurchaseInvoiceData::invoiceNo().isEmpty());
    }
};

// Supplies main() for this test program. The moc output is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestPurchaseInvoiceForm)
#include "test_purchase_invoice_form.moc"
