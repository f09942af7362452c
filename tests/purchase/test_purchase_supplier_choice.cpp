// Choosing the invoice's supplier: its column formats, aux mode for a
// supplier without GSTIN (GST cells emptied as the Aux checkbox does, so the
// amounts leave GST out), the create-new entry that opens the supplier
// registration, the Aux checkbox itself and the purchase bill filled for printing.
#include "core/views/flash_bar.h"
#include "purchase/controllers/excel_format_provider.h"
#include "purchase/controllers/purchase_data_controller.h"
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/controllers/purchase_supplier_provider.h"
#include "purchase/models/purchase_invoice_data.h"
#include "purchase/models/purchase_view_model.h"
#include "support/log_lines.h"
#include "support/scripted_rest.h"

#include <QApplication>
#include <QDialog>
#include <QJsonDocument>
#include <QPointer>
#include <QtTest>
#include <memory>

namespace {

// Runs supplier choices against a scripted server and checks what they leave in the invoice, the
// format provider, the margin cache and the bill for printing. A choice is a coroutine that the
// tests wait for, while margin requests and the outcome of the registration popup come later and
// are polled for. A supplier without GSTIN must give the same amounts as the Aux checkbox, so a
// second provider is switched by the checkbox and compared. Some state sits in
// PurchaseInvoiceData, which belongs to the session and not to one provider, and several tests
// fill it directly.
SupplierSearchModel supplierWith(const QString &id, const QString &gstin)
{
    SupplierSearchModel supplier;
    supplier.supplierID = id;
    supplier.entityName = "Supplier " + id;
    supplier.gstin = gstin;
    supplier.city = "Pune";
    supplier.area = "Camp";
    supplier.contactNo = "9876543210";
    return supplier;
}

// The worked row: 10 + 2 free at 100, discounts 10 and 5, GST 12.
PurchaseInvoiceRowData workedRow()
{
    // The discounts apply one after the other: 1000 less 10% is 900, less 5% of that is 855, where
    // a single 15% would give 850. The free quantity does not raise the amount. With GST left out,
    // 855 is the row's amount.
    PurchaseInvoiceRowData row;
    row.skuID = "K1";
    row.itemSearchText = "Dolo 650";
    row.quantity = "10";
    row.free = "2";
    row.mrp = "150";
    row.pRate = "100";
    row.disc1 = "10";
    row.disc2 = "5";
    row.gst = "12";
    return row;
}

} // namespace

class TestPurchaseSupplierChoice : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    // Borrowed from m_rest, so it is valid only until cleanup drops m_rest. The page and bundle
    // pointers are likewise set anew by init for each test.
    ScriptedServer *m_server = nullptr;
    QWidget *m_page = nullptr;
    QWidget *m_child = nullptr;
    PurchaseInvoiceMultiProvider *m_bundle = nullptr;

    PurchaseInvoiceProvider *invoice() const { return m_bundle->invoice(); }

    void choose(const SupplierSearchModel &supplier)
    {
        // waitFor runs an event loop until the choice has finished, so the formats are in place
        // when this returns. The margin request is not covered by this wait.
        QCoro::waitFor(m_bundle->supplier()->selectSupplier(supplier, m_child));
    }

private Q_SLOTS:
    void init()
    {
        m_rest = std::make_unique<ScriptedRest>();
        m_server = m_rest->server.get();
        // Default replies for each test; a test that needs another answer sets its own for the
        // same path before it chooses.
        m_server->setReply("/getSupplierExcelFormat/",
                           {200, R"({"globalFormat":{"batch":"Batch No"},"localFormat":{"batch":"BATCH"}})"});
        m_server->setReply("/getRetailPurchaseLastMargin/", {200, R"({"lastMargins":{}})"});
        m_page = m_rest->fixture->pushPage(QStringLiteral("purchase"));
        m_child = new QWidget(m_page);
        m_bundle = new PurchaseInvoiceMultiProvider(m_page);
        // Wiring comes before any choice, since the tests read the result of the supplier section
        // through the bundle's other providers.
        m_bundle->wire();
    }
    void cleanup() { m_rest.reset(); }

    void supplierWithGstinLoadsFormats()
    {
        invoice()->itemsList() = {workedRow(), PurchaseInvoiceRowData()};
        invoice()->invoiceDateController() = "05-Mar-25";
        choose(supplierWith("S1", "29ABCDE1234F1Z5"));
        QCOMPARE(invoice()->selectedSupplier().supplierID, QStringLiteral("S1"));
        QCOMPARE(invoice()->selectedSupplier().supplierAddress(), QStringLiteral("Camp, Pune"));
        // The request carries the supplier ID and nothing else. The extra parentheses around the
        // expected object keep the macro from splitting it at the comma inside the braces.
        QCOMPARE(QJsonDocument::fromJson(m_server->requests().first().body).object(),
                 (QJsonObject{{"supplierID", "S1"}}));
        QCOMPARE(m_bundle->excelFormat()->globalFormat(), (QJsonObject{{"batch", "Batch No"}}));
        QCOMPARE(m_bundle->excelFormat()->localFormat(), (QJsonObject{{"batch", "BATCH"}}));
        // The reply's localFormat has an entry, which is what selects the supplier's own format.
        QVERIFY(m_bundle->excelFormat()->ownFormatSelected());
        QVERIFY(!invoice()->isAux());
        QCOMPARE(invoice()->itemsList().first().gst, QStringLiteral("12"));
        // The rows' last margins are asked for again, for this supplier.
        QTRY_COMPARE(m_server->countFor("/getRetailPurchaseLastMargin/"), 1);
    }

    void emptyPersonalFormatIsNotOwn()
    {
        m_server->setReply("/getSupplierExcelFormat/", {200, R"({"globalFormat":{"a":"A"},"localFormat":{}})"});
        // Set to true beforehand, so the check proves that choosing a supplier with an empty
        // localFormat resets it.
        m_bundle->excelFormat()->setOwnFormatSelected(true);
        choose(supplierWith("S1", "29AB"));
        QVERIFY(!m_bundle->excelFormat()->ownFormatSelected());
    }

    void failedFormatsStillChooseTheSupplier()
    {
        // A format left from an earlier supplier. When the request fails it has to be emptied, or
        // the new supplier would be used with another supplier's columns.
        m_bundle->excelFormat()->setLocalFormat(QJsonObject{{"old", "x"}});
        m_server->setReply("/getSupplierExcelFormat/", {500, "{}"});
        choose(supplierWith("S1", "29AB"));
        QCOMPARE(invoice()->selectedSupplier().supplierID, QStringLiteral("S1"));
        QVERIFY(m_bundle->excelFormat()->localFormat().isEmpty());
        QVERIFY(m_bundle->excelFormat()->globalFormat().isEmpty());
    }

    // Without a GSTIN the invoice turns aux and its rows lose their GST, as
    // the checkbox does, so the amounts are those of the checkbox.
    void supplierWithoutGstinMakesTheRowsAux_data()
    {
        QTest::addColumn<QString>("gstin");
        QTest::newRow("empty") << "";
        // A GSTIN of blanks counts as none, so it must be trimmed before the test for empty.
        QTest::newRow("blanks") << "   ";
    }
    void supplierWithoutGstinMakesTheRowsAux()
    {
        QFETCH(QString, gstin);
        // A row without skuID has no chosen item. Its GST cell must survive the switch, unlike
        // that of the two worked rows.
        PurchaseInvoiceRowData unchosen;
        unchosen.itemSearchText = "typed";
        unchosen.gst = "5";
        invoice()->itemsList() = {workedRow(), workedRow(), unchosen, PurchaseInvoiceRowData()};
        invoice()->itemsList()[1].skuGst = "18"; // kept from an earlier aux switch

        choose(supplierWith("S2", gstin));
        QVERIFY(invoice()->isAux());
        QCOMPARE(invoice()->itemsList().at(0).gst, QString());
        // The GST is moved to skuGst and not lost, so that switching aux off can bring it back.
        QCOMPARE(invoice()->itemsList().at(0).skuGst, QStringLiteral("12"));
        // A value already kept in skuGst wins over the cell: this row's cell held 12, yet 18
        // stays.
        QCOMPARE(invoice()->itemsList().at(1).skuGst, QStringLiteral("18"));
        QCOMPARE(invoice()->itemsList().at(2).gst, QStringLiteral("5"));
        PurchaseInvoiceMainController(invoice()).completeCalculationFunction();
        // A copy, as is the total below, so both results stay fixed while the second provider is
        // filled and calculated.
        const PurchaseInvoiceRowData bySupplier = invoice()->itemsList().first();
        const Money amount = invoice()->totalAmount();

        // The same rows switched by the checkbox.
        PurchaseInvoiceProvider byCheckbox;
        byCheckbox.itemsList() = {workedRow(), workedRow(), unchosen, PurchaseInvoiceRowData()};
        byCheckbox.itemsList()[1].skuGst = "18";
        PurchaseSupplierProvider section;
        // Links this section to the second provider, so the checkbox call changes byCheckbox and
        // not the bundle's invoice.
        section.setInvoiceProvider(&byCheckbox);
        section.handleAuxCheckboxChange(true);
        PurchaseInvoiceMainController(&byCheckbox).completeCalculationFunction();
        QCOMPARE(bySupplier.amount, byCheckbox.itemsList().first().amount);
        QCOMPARE(bySupplier.effectivePurchasePrice, byCheckbox.itemsList().first().effectivePurchasePrice);
        QCOMPARE(bySupplier.margin, byCheckbox.itemsList().first().margin);
        QCOMPARE(amount, byCheckbox.totalAmount());
        QCOMPARE(invoice()->totalTaxes(), Money());
        // 1000 less 10% and then 5%, with no GST added, so the agreement above cannot come from
        // two equally wrong results.
        QCOMPARE(bySupplier.amount, 855.0);

        // A supplier with GSTIN afterwards leaves aux on.
        choose(supplierWith("S1", "29AB"));
        QVERIFY(invoice()->isAux());
    }

    void auxCheckboxOnAndOff()
    {
        PurchaseInvoiceRowData unchosen;
        unchosen.gst = "5";
        invoice()->itemsList() = {workedRow(), unchosen};
        PurchaseSupplierProvider *section = m_bundle->supplier();
        section->handleAuxCheckboxChange(true);
        QCOMPARE(invoice()->itemsList().at(0).gst, QString());
        QCOMPARE(invoice()->itemsList().at(1).gst, QStringLiteral("5"));
        // This value does not survive. Switching off puts back the 12 kept when aux went on.
        invoice()->itemsList()[0].gst = "28"; // typed while aux
        section->handleAuxCheckboxChange(false);
        QVERIFY(!invoice()->isAux());
        QCOMPARE(invoice()->itemsList().at(0).gst, QStringLiteral("12"));

        // Never wired: only the session's rows change.
        PurchaseInvoiceData::itemsList() = {workedRow()};
        // With no invoice provider set, the section falls back to the session's rows, and the
        // bundle's invoice keeps its aux state.
        PurchaseSupplierProvider unwired;
        unwired.handleAuxCheckboxChange(true);
        QCOMPARE(PurchaseInvoiceData::itemsList().first().gst, QString());
        QVERIFY(!invoice()->isAux());
    }

    void createNewSupplierOpensTheRegistrationAndKeepsTheSupplier()
    {
        choose(supplierWith("S1", "29AB"));
        invoice()->itemsList() = {workedRow()};
        // The margin is put both in the row and in the cache, since the create-new entry has to
        // clear the two of them.
        invoice()->itemsList()[0].lastMargin = 12.5;
        invoice()->lastMarginCache().insert("K1", 12.5);
        // Forgets the format request made for S1, so the count of 0 further down speaks only of
        // the create-new entry.
        m_server->clearRequests();
        // The typed text is handed to the registration with its outer blanks removed.
        PurchaseInvoiceData::supplierSearchText() = "  Ram Medicals  ";
        SupplierSearchModel createNew;
        createNew.entityName = PurchaseDataController::kCreateNewSupplier;
        choose(createNew);
        QCOMPARE(PurchaseViewModel::session().supplierController(), QStringLiteral("Ram Medicals"));
        QVERIFY(logContains("PURCHASE   |  user selected to create new supplier"));
        // The registration form opens over the invoice, by its screen name.
        QDialog *popup = nullptr;
        // The popup is found by its class name among the visible top-level widgets. The choice has
        // already returned while it is open, so the test can go on to close it.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && QByteArray(widget->metaObject()->className()) == "RegisterSupplierPopup")
                popup = qobject_cast<QDialog *>(widget);
        QVERIFY(popup);
        QCOMPARE(invoice()->selectedSupplier().supplierID, QStringLiteral("S1"));
        // QPointer turns null when the dialog is destroyed, so the wait below ends only once the
        // popup is really gone.
        QPointer<QDialog> closing = popup;
        popup->reject();
        QTRY_VERIFY(!closing);
        QVERIFY(m_bundle->excelFormat()->localFormat().isEmpty());
        QVERIFY(m_bundle->excelFormat()->globalFormat().isEmpty());
        QCOMPARE(m_server->countFor("/getSupplierExcelFormat/"), 0);
        QVERIFY(!invoice()->itemsList().first().lastMargin);
        QVERIFY(invoice()->lastMarginCache().isEmpty());
    }

    // The registration saved (the popup accepted after its write-back into the session's
    // invoice data) makes the stored supplier this invoice's choice, name shown and formats
    // loaded; closed without a save, the invoice keeps its supplier.
    void aSavedRegistrationBecomesTheInvoicesSupplier_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("supplierID");
        QTest::newRow("saved") << true << "S9";
        QTest::newRow("closed") << false << "S1";
    }
    void aSavedRegistrationBecomesTheInvoicesSupplier()
    {
        QFETCH(bool, saved);
        QFETCH(QString, supplierID);
        choose(supplierWith("S1", "29ABCDE1234F1Z5"));
        invoice()->setSupplierSearchText("Supplier S1");
        SupplierSearchModel createNew;
        createNew.entityName = PurchaseDataController::kCreateNewSupplier;
        choose(createNew);
        QDialog *popup = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && QByteArray(widget->metaObject()->className()) == "RegisterSupplierPopup")
                popup = qobject_cast<QDialog *>(widget);
        QVERIFY(popup);
        m_server->clearRequests();
        // What the form's write-back leaves after "registerSupplier/" stored the supplier.
        PurchaseInvoiceData::selectedSupplier() = supplierWith("S9", "27AAPFN4321K1Z3");
        PurchaseInvoiceData::supplierSearchText() = "Supplier S9";
        QPointer<QDialog> closing = popup;
        if (saved)
            popup->accept();
        else
            popup->reject();
        QTRY_VERIFY(!closing);
        QTRY_COMPARE(invoice()->selectedSupplier().supplierID, supplierID);
        // In the closed case the supplier is S1 from the start, so the polling check passes at
        // once. The pause gives a late change time to show before the second check.
        QTest::qWait(50);
        QCOMPARE(invoice()->selectedSupplier().supplierID, supplierID);
        QCOMPARE(invoice()->supplierSearchTextController(), "Supplier " + supplierID);
        // A saved supplier is chosen like a listed one and asks for its formats once; a closed
        // form asks for nothing.
        QCOMPARE(m_server->countFor("/getSupplierExcelFormat/"), saved ? 1 : 0);
    }

    void skippedMarginFetchKeepsTheMargins()
    {
        invoice()->itemsList() = {workedRow()};
        invoice()->itemsList()[0].lastMargin = 12.5;
        invoice()->lastMarginCache().insert("K1", 12.5);
        // The last argument skips the margin fetch. The row's margin and the cache then stay as
        // they are, where the create-new choice empties them.
        QCoro::waitFor(PurchaseDataController(invoice()).onSelectSupplier(supplierWith("S1", "29AB"), m_child, true));
        QCOMPARE(invoice()->itemsList().first().lastMargin, std::optional<double>(12.5));
        QCOMPARE(invoice()->lastMarginCache().value("K1"), 12.5);
        // Margin requests come after the choice has ended, so a count taken at once would prove
        // little.
        QTest::qWait(50);
        QCOMPARE(m_server->countFor("/getRetailPurchaseLastMargin/"), 0);
    }

    void billTakesTheInvoice_data()
    {
        QTest::addColumn<QStringList>("costs");
        QTest::addColumn<QString>("additional");
        QTest::addColumn<QString>("total");
        // Texts that are not numbers add nothing: 100, "abc" and an empty text sum to 100.00, and
        // the total is 1000 + 100.
        QTest::newRow("readable and not") << QStringList{"100", "abc", ""} << "100.00" << "1100.00";
        // A sum below zero is printed as it is, -80 + 30 = -50.00, but is not taken off the total.
        QTest::newRow("below zero") << QStringList{"-80", "30"} << "-50.00" << "1000.00";
        QTest::newRow("none") << QStringList{} << "0.00" << "1000.00";
    }
    void billTakesTheInvoice()
    {
        QFETCH(QStringList, costs);
        QFETCH(QString, additional);
        QFETCH(QString, total);
        invoice()->setSelectedSupplier(supplierWith("S1", "29AB"));
        // Differs from the supplier's own name, "Supplier S1", to show that the bill prints the
        // text of the search field.
        invoice()->supplierSearchTextController() = "Ram Medicals (Camp)";
        invoice()->invoiceNoController() = "INV-5";
        invoice()->invoiceDateController() = "05-Mar-25";
        PurchaseInvoiceRowData typed;
        typed.itemSearchText = "typed only";
        invoice()->itemsList() = {workedRow(), typed, PurchaseInvoiceRowData()};
        for (const QString &amount : costs)
            invoice()->pushAdditionalCost(AdditionalCost{.name = "Freight", .amount = amount});
        // Totals are set directly in paise and no calculation runs, so 100000 is 1000.00 and 1234
        // is 12.34 whatever the rows add up to.
        invoice()->setTotalAmount(Money::fromPaise(100000));
        invoice()->setTotalDiscount(Money::fromPaise(1234));
        PurchaseDataController(invoice()).setDataToBillModel();
        const PurchaseBillModel &bill = PurchaseInvoiceData::purchaseBillData();
        // Only the row with an item is printed; the typed text without skuID and the blank row are
        // left out.
        QCOMPARE(bill.rows.size(), 1);
        QCOMPARE(bill.party.supplierName, QStringLiteral("Ram Medicals (Camp)"));
        QCOMPARE(bill.party.supplierAddress, QStringLiteral("Camp, Pune"));
        QCOMPARE(bill.party.supplierGst, QStringLiteral("29AB"));
        QCOMPARE(bill.party.invoiceDate, QStringLiteral("05-Mar-25"));
        QCOMPARE(bill.payment.additionalCost, additional);
        QCOMPARE(bill.payment.totalAmount, total);
        QCOMPARE(bill.payment.totalDiscount, QStringLiteral("12.34"));
        QVERIFY(!bill.payment.amountInWords.isEmpty());
    }
};

QTEST_MAIN(TestPurchaseSupplierChoice)
#include "test_purchase_supplier_choice.moc"
