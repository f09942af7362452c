/*
 * Writes bills of each kind to PDF files and reads them back as text, QR codes, fonts and images,
 * so the checks are made on the finished document. A test takes a model from the print fixtures,
 * changes the few fields it is about, writes it and compares the page with expected rows built by
 * the small helpers at the top. The store's details and the session are global state: init() sets
 * them before each test, and changes for one test have to be made after that and before the bill
 * is written.
 */
#include "core/calculations/money_utils.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/utils/upi_link.h"
#include "pdf_bill_fixture.h"
#include "printing/models/purchase_return_print_model.h"
#include "printing/models/sales_aux_bill_model.h"
#include "printing/models/sales_bill_model.h"
#include "support/log_lines.h"
#include "support/png_base64.h"

#include <QtTest>

using print_fixtures::Kind;
using namespace pdf_bill_fixture;

namespace {

// Uses the application's own formatting, so the expected rows check which amount is printed where
// and not how an amount is written.
QString money(double x)
{
    return PriceCalculationFunctions::applyPrecisionOnStringDouble(x);
}

// Brings the words into the single-spaced form that the expected lines have, so that spacing alone
// cannot fail a comparison.
QString words(double amount)
{
    return pdf_reading::squeezed(MoneyUtils::convertAmountToWords(amount)).trimmed();
}

// Rebuilds the line for the fixture's item i, counted from 0. The price is 100 + 10 * i and two
// packs are sold at 5% off: item 0 gives 2 * 100 * 0.95 = 190, item 1 gives 209 and item 2 gives
// 228. The fixture's numbers are repeated here, so a change there has to be made here too.
QString saleRow(int i)
{
    const double mrp = 100 + 10 * i;
    // The padded number fills both places marked %2, the item name and the batch, giving "Item 01"
    // and "B01". The tax and discount signs are followed by a space, so arg() does not take them
    // for places to fill.
    return QStringLiteral("%1 Item %2 3004 2-0 B%2 08/28 %3 5.00% 6.0% 6.0% %4")
        .arg(i + 1)
        .arg(i + 1, 2, 10, QLatin1Char('0'))
        .arg(money(mrp), money(2 * mrp * 0.95));
}

// The same items and amounts as saleRow(), without HSN, batch, expiry and tax rates, which
// auxiliary bills leave out.
QString auxRow(int i)
{
    const double mrp = 100 + 10 * i;
    return QStringLiteral("%1 Item %2 2-0 %3 5.00% %4")
        .arg(i + 1)
        .arg(i + 1, 2, 10, QLatin1Char('0'))
        .arg(money(mrp), money(2 * mrp * 0.95));
}

// Here the amount comes from the purchase rate and not from the MRP: three pieces at 60 + 5 * i
// give 180 for the first row and 195 for the second.
QString purchaseRow(int i)
{
    return QStringLiteral("%1 Item %2 SI-%3 3004 3.00 0.00 P%2 01/27 %4 %5 0.00% 6.0% 6.0% %6")
        .arg(i + 1)
        .arg(i + 1, 2, 10, QLatin1Char('0'))
        .arg(900 + i)
        .arg(money(100 + 10 * i), money(60 + 5 * i), money(3 * (60 + 5 * i)));
}

// One sequence, so these have to appear in this order. Auxiliary bills print only the CIN of them,
// so their rows name it on its own.
const QStringList kLicences{QStringLiteral("GSTIN: 27ABCDE1234F1Z5"), QStringLiteral("CIN: U24230MH2020PTC000111"),
                            QStringLiteral("FSSAI: 11521999000123"), QStringLiteral("DL No.: MH-PZ-12345")};
const QStringList kPatient{QStringLiteral("Patient Name: Asha Verma"), QStringLiteral("Patient No.: 9812345670"),
                           QStringLiteral("Patient Address: 12 MG Road, Pune")};
const QStringList kDoctor{QStringLiteral("Dr. Reg No: MCI-4521"), QStringLiteral("Doctor Name: Dr. R. Mehta")};
// The terms printed when the store has none of its own; storeTermsAreNumbered() checks that the
// store's own text takes their place.
const QStringList kTerms{QStringLiteral("1. Goods once sold cannot be taken back or exchanged."),
                         QStringLiteral("2. Insulins & Vaccines will not be taken back.")};
// Closes the totals sequence of every kind, so the signature has to come after the last total.
const QStringList kSignature{QStringLiteral("For City Care Pharmacy - Pharmacist"), QStringLiteral("Authorised Signatory")};
// One string for the whole header, so a column that is missing, added or moved breaks the match.
const QString kSalesHeader = QStringLiteral("SN. Item Sch. HSN Qty Batch Exp MRP Disc CGST SGST Amt");
const QString kAuxHeader = QStringLiteral("SN. Item Name Quantity MRP Discount Estimate");
const QString kPurchaseHeader =
    QStringLiteral("SN. Item Name Invoice No HSN Quantity Free Batch No. Expiry MRP P.rate Discount CGST SGST Amt");

// Gives an empty text when all needles are found in order, otherwise a message naming the first
// that is not. It returns the text instead of checking it, because QVERIFY2 leaves only the
// function it stands in and would let the test run on.
QString orderFailure(const QString &text, const QStringList &needles)
{
    const int missing = pdf_reading::firstOutOfOrder(text, needles);
    if (missing < 0)
        return {};
    // Both values go into one arg() call. The page text is full of percent signs, and filling the
    // places one after the other could take part of an inserted text for a place.
    return QStringLiteral("\"%1\" missing or out of order in:\n%2").arg(needles[missing], text);
}

} // namespace

class TestPdfBill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(m_documents.isValid());
        // Has to happen before the first bill is written, so that the files land in the temporary
        // folder and not in the user's documents.
        AppPaths::setDocumentsDirOverride(m_documents.path());
        signInStore();
    }

    // Each sequence is read in order from the page's laid-out text.
    void kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        // Order is checked inside a sequence and not between two of them, because blocks that
        // stand side by side on the page have no fixed order in the text. A line can end one
        // sequence and start the next to tie them together.
        QTest::addColumn<QList<QStringList>>("sequences");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<bool>("hasUpiCode");

        {
            // Needed only for its tax summary, which is taken from the model as the expected text.
            auto m = print_fixtures::sale(3);
            // The totals follow from the rows: 2 * (100 + 110 + 120) = 660, 5% of it is 33, and
            // 660 - 33 = 627, which is also 190 + 209 + 228. The net is a whole number, so no
            // round-off line may appear. "Item 04" must be absent because there are three rows.
            QTest::newRow("sale") << int(Kind::Sale) << 3
                                  << QList<QStringList>{
                                         {QStringLiteral("City Care Pharmacy"), QStringLiteral("5 Station Road, Pune 411001")},
                                         kLicences,
                                         {QStringLiteral("Contact: 020-5550123 | care@citycare.in")},
                                         kPatient,
                                         kDoctor,
                                         {QStringLiteral("Date/Time: 15-12-2026 10:30 AM"), QStringLiteral("Bill No.: INV/24/007"),
                                          QStringLiteral("Pos Name: Counter 1")},
                                         {QStringLiteral("Patient Name:"), QStringLiteral("GST INVOICE"), kSalesHeader,
                                          saleRow(0), saleRow(1), saleRow(2), QStringLiteral("!!! GET WELL SOON !!!")},
                                         {QStringLiteral("!!! GET WELL SOON !!!"), m->paymentData.aggregatedGSTInfo,
                                          QStringLiteral("Total in Words: ") + words(627), kTerms[0], kTerms[1],
                                          QStringLiteral("Scan to Pay")},
                                         QStringList{QStringLiteral("Total: 660.00"), QStringLiteral("You Saved: 33.00"),
                                                     QStringLiteral("Net Total: 627.00")}
                                             + kSignature}
                                  << QStringList{QStringLiteral("Round Off:"), QStringLiteral("Continued"),
                                                 QStringLiteral("Page 1 of"), QStringLiteral("Supplier"),
                                                 QStringLiteral("Return No.:"), QStringLiteral("Item 04"),
                                                 QStringLiteral("No items in this bill")}
                                  << true;
        }
        // Two rows give 420 before the discount, 21 saved and 399 net. The absent list matters as
        // much as the sequences: tax details, the doctor and even the bill's own number must stay
        // off this kind.
        QTest::newRow("auxiliary sale")
            << int(Kind::AuxSale) << 2
            << QList<QStringList>{{QStringLiteral("City Care Pharmacy"), QStringLiteral("CIN: U24230MH2020PTC000111")},
                                  {QStringLiteral("Contact: 020-5550123 | care@citycare.in")},
                                  kPatient,
                                  {QStringLiteral("Date/Time: 15-12-2026 10:30 AM"), QStringLiteral("Pos Name: Counter 1")},
                                  {QStringLiteral("PRODUCT INFORMATION"), kAuxHeader, auxRow(0), auxRow(1),
                                   QStringLiteral("!!! GET WELL SOON !!!"),
                                   QStringLiteral("Total in Words: ") + words(399), QStringLiteral("Scan to Pay")},
                                  QStringList{QStringLiteral("Total: 420.00"), QStringLiteral("You Saved: 21.00"),
                                              QStringLiteral("Net Total: 399.00")}
                                      + kSignature}
            << QStringList{QStringLiteral("GSTIN:"), QStringLiteral("FSSAI:"), QStringLiteral("DL No.:"),
                           QStringLiteral("Dr. Reg No:"), QStringLiteral("Doctor Name:"), QStringLiteral("Bill No.:"),
                           QStringLiteral("BRIA/24/003"), QStringLiteral("GST 12%"), QStringLiteral("3004"),
                           QStringLiteral("B01"), QStringLiteral("6.0%"), QStringLiteral("Round Off:")}
            << true;
        // The total is the amount before discount, 2 * 100 + 2 * 110 = 420, and the words repeat
        // it, while the rows keep their discounted 190 and 209. A return asks for no payment, so
        // it has no QR code.
        QTest::newRow("sales return")
            << int(Kind::SaleReturn) << 2
            << QList<QStringList>{kLicences,
                                  kPatient,
                                  kDoctor,
                                  {QStringLiteral("Date/Time: 15-12-2026 10:30 AM"), QStringLiteral("Bill No.: RET/24/002"),
                                   QStringLiteral("Pos Name: Counter 1")},
                                  {kSalesHeader, saleRow(0), saleRow(1), QStringLiteral("!!! GET WELL SOON !!!"),
                                   QStringLiteral("GST 12%: Taxable"), QStringLiteral("Total in Words: ") + words(420)},
                                  QStringList{QStringLiteral("Total: 420.00")} + kSignature}
            << QStringList{QStringLiteral("You Saved:"), QStringLiteral("Net Total:"), QStringLiteral("Scan to Pay"),
                           QStringLiteral("Round Off:"), QStringLiteral("Item 03")}
            << false;
        // A single row, so the total is 2 * 100 = 200. As on the auxiliary sale, the document's
        // number must not be printed.
        QTest::newRow("auxiliary return")
            << int(Kind::AuxReturn) << 1
            << QList<QStringList>{{QStringLiteral("CIN: U24230MH2020PTC000111")},
                                  kPatient,
                                  {QStringLiteral("Date/Time: 15-12-2026 10:30 AM"), QStringLiteral("Pos Name: Counter 1")},
                                  {kAuxHeader, auxRow(0), QStringLiteral("!!! GET WELL SOON !!!"),
                                   QStringLiteral("Total in Words: ") + words(200)},
                                  QStringList{QStringLiteral("Total: 200.00")} + kSignature}
            << QStringList{QStringLiteral("GSTIN:"), QStringLiteral("FSSAI:"), QStringLiteral("Dr. Reg No:"),
                           QStringLiteral("Bill No.:"), QStringLiteral("RETA/24/001"), QStringLiteral("GST 12%"),
                           QStringLiteral("You Saved:"), QStringLiteral("Net Total:"), QStringLiteral("Scan to Pay")}
            << false;
        // The supplier takes the patient's place and "Return No.:" that of the bill number. The
        // total is the sum of the rows, 180 + 195 = 375.
        QTest::newRow("purchase return")
            << int(Kind::PurchaseReturn) << 2
            << QList<QStringList>{kLicences,
                                  {QStringLiteral("Supplier Name: Shree Pharma Distributors"),
                                   QStringLiteral("Supplier Address: Plot 7, MIDC Bhosari, Pune")},
                                  {QStringLiteral("Date/Time: 15-12-2026 11:00 AM"), QStringLiteral("Return No.: PR/24/011")},
                                  {kPurchaseHeader, purchaseRow(0), purchaseRow(1), QStringLiteral("GST 12%: Taxable"),
                                   QStringLiteral("Total in Words: ") + words(375), kTerms[0]},
                                  QStringList{QStringLiteral("Total: 375.00")} + kSignature}
            << QStringList{QStringLiteral("Patient"), QStringLiteral("Pos Name:"), QStringLiteral("Dr. Reg No:"),
                           QStringLiteral("Bill No.:"), QStringLiteral("GET WELL SOON"), QStringLiteral("Scan to Pay"),
                           QStringLiteral("You Saved:"), QStringLiteral("Net Total:")}
            << false;
    }

    void kinds()
    {
        QFETCH(int, kind);
        QFETCH(int, rows);
        QFETCH(QList<QStringList>, sequences);
        QFETCH(QStringList, absent);
        QFETCH(bool, hasUpiCode);

        // The kind travels through the data table as an int, since the columns are declared that
        // way, and is cast back here.
        const auto model = print_fixtures::model(Kind(kind), rows);
        const QString path = write(print_fixtures::billTypeOf(Kind(kind)), model);
        // So few rows have to fit on one page. The "Continued" and "Page 1 of" marks in the sale's
        // absent list belong to the same rule.
        QCOMPARE(pdf_reading::pageCount(path), 1);
        const QString text = laidOut(path);
        for (const QStringList &sequence : sequences) {
            const QString failure = orderFailure(text, sequence);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        for (const QString &needle : absent)
            QVERIFY2(!text.contains(needle), qPrintable(QStringLiteral("\"%1\" should not be printed").arg(needle)));
        QVERIFY(text.contains(model->getBillName()));

        const QStringList codes = pdf_reading::qrCodes(path);
        if (hasUpiCode) {
            // The expected link is built with the application's own UpiLink from the model's net
            // total and invoice number. The literal start checked below keeps a mistake in UpiLink
            // from passing on both sides.
            QCOMPARE(codes, QStringList{UpiLink::paymentLink(QStringLiteral("citycare@upi"), QStringLiteral("City Care Pharmacy"),
                                                             model->getNetTotalAmountCeil(), model->getInvoiceId())});
            QVERIFY(codes[0].startsWith(QStringLiteral("upi://pay?pa=citycare@upi&pn=City Care Pharmacy&am=")));
        } else {
            QVERIFY2(codes.isEmpty(), qPrintable(codes.join(QLatin1Char('\n'))));
        }
    }

    void pageIsA4WithEmbeddedFonts()
    {
        // The premium voucher line carries a rupee sign.
        SessionContext::currentStoreID = QStringLiteral("BRVS100002");
        auto model = print_fixtures::sale(3);
        model->customerData->isPremium = true;
        const QString path = write(QStringLiteral("GST INVOICE"), model);
        const auto info = pdf_reading::info(path);
        QVERIFY2(info.value(QStringLiteral("Page size")).endsWith(QStringLiteral("(A4)")),
                 qPrintable(info.value(QStringLiteral("Page size"))));
        QVERIFY(laidOut(path).contains(QStringLiteral("(₹ 25.00 Gift Voucher")));
        // Both built-in faces embedded, and no other font for the rupee sign.
        QCOMPARE(pdf_reading::fontNames(path),
                 (QStringList{QStringLiteral("NotoSansBill-Bold"), QStringLiteral("NotoSansBill-Regular")}));
    }

    // The bill prints, words and asks the QR code for the net it is charged:
    // 123.40 is charged 123.
    void upiCodeOfARoundedNetTotal()
    {
        auto model = print_fixtures::sale(1);
        // Replaces only the net total, so the item row still adds up to another amount. What is
        // printed as net therefore has to come from this field.
        model->paymentData.netTotalAmount = QStringLiteral("123.40");
        const QString path = write(QStringLiteral("GST INVOICE"), model);
        const QString text = laidOut(path);
        // The difference is printed with its sign: 123.00 - 123.40 = -0.40.
        QVERIFY2(text.contains(QStringLiteral("Round Off: -0.40")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Net Total: 123.00")));
        QVERIFY(text.contains(QStringLiteral("Total in Words: ") + words(123)));
        // Written out in full instead of built with UpiLink, which fixes the order of the
        // parameters and the amount's form: "123.0" in the link, where the page prints "123.00".
        QCOMPARE(pdf_reading::qrCodes(path),
                 QStringList{QStringLiteral("upi://pay?pa=citycare@upi&pn=City Care Pharmacy&am=123.0&tn=INV/24/007")});
    }

    // Values cannot close themselves and add parameters to the payment link.
    void upiValuesAreEncoded()
    {
        StoreSettings::storeName = QStringLiteral("Care & Cure #1");
        StoreSettings::upiID = QStringLiteral("care+cure@upi");
        auto model = print_fixtures::sale(1);
        // Put in unencoded, the & would end the invoice number and the rest would read as a second
        // amount of 1.
        model->paymentData.invoiceNumber = QStringLiteral("INV=9&am=1");
        const QString path = write(QStringLiteral("GST INVOICE"), model);
        // Inside values + becomes %2B, & becomes %26, # becomes %23 and = becomes %3D, while
        // spaces and the @ stay as they are. Only the separators between parameters may remain as
        // plain & and =.
        QCOMPARE(pdf_reading::qrCodes(path),
                 QStringList{QStringLiteral("upi://pay?pa=care%2Bcure@upi&pn=Care %26 Cure %231&am=")
                             + UpiLink::amountText(model->getNetTotalAmountCeil()) + QStringLiteral("&tn=INV%3D9%26am%3D1")});
    }

    void noUpiCodeWithoutTheStoresUpiId()
    {
        // Without the ID there is nobody to pay, so both the code and its caption have to go.
        StoreSettings::upiID.clear();
        const QString path = write(Kind::Sale, 2);
        QVERIFY(pdf_reading::qrCodes(path).isEmpty());
        QVERIFY(!laidOut(path).contains(QStringLiteral("Scan to Pay")));
    }

    void storeTermsAreNumbered()
    {
        // The store's texts carry no numbers; "1." to "3." are added when the bill is printed, in
        // list order.
        StoreDetails::termsAndCondtion = {QStringLiteral("Bring this bill for returns."), QStringLiteral("Keep cool."),
                                          QStringLiteral("Subject to Pune jurisdiction.")};
        const QString text = laidOut(write(Kind::Sale, 2));
        const QString failure = orderFailure(text, {QStringLiteral("1. Bring this bill for returns."),
                                                    QStringLiteral("2. Keep cool."),
                                                    QStringLiteral("3. Subject to Pune jurisdiction.")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(!text.contains(QStringLiteral("Goods once sold")));
    }

    void premiumSavingsMessage_data()
    {
        QTest::addColumn<QString>("storeID");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("premiumCustomer");
        QTest::addColumn<QString>("message");
        const QString getWell = QStringLiteral("!!! GET WELL SOON !!!");
        const QString couldSave = QStringLiteral("With Halvestra Neighbourhood you could have saved Rs. 25.00 more.");
        // The two store IDs differ in the switch for this line. With it off, the plain wish is
        // printed even on a sale.
        QTest::newRow("switch off") << "BRVS100001" << int(Kind::Sale) << false << getWell;
        QTest::newRow("switch on, sale") << "BRVS100002" << int(Kind::Sale) << false << couldSave;
        QTest::newRow("switch on, auxiliary sale") << "BRVS100002" << int(Kind::AuxSale) << false << couldSave;
        // Returns keep the plain wish although the switch is on.
        QTest::newRow("switch on, return") << "BRVS100002" << int(Kind::SaleReturn) << false << getWell;
        // The voucher line carries the rupee sign.
        QTest::newRow("switch on, premium customer")
            << "BRVS100002" << int(Kind::Sale) << true
            << QStringLiteral("Your Total Savings: Rs. 21.00 (₹ 25.00 Gift Voucher will be added to your a/c)");
    }

    void premiumSavingsMessage()
    {
        QFETCH(QString, storeID);
        QFETCH(int, kind);
        QFETCH(bool, premiumCustomer);
        QFETCH(QString, message);
        // Set after init() has signed the store in, so this row's store is the one in force when
        // the bill is written.
        SessionContext::currentStoreID = storeID;
        // The fixture hands out a general print model, and the customer data is reached through
        // the sales document type. The check below stops the row if a kind without that type is
        // ever added.
        auto model = std::dynamic_pointer_cast<SalesDocumentModel>(print_fixtures::model(Kind(kind), 2));
        QVERIFY(model);
        model->customerData->isPremium = premiumCustomer;
        const QString text = laidOut(write(print_fixtures::billTypeOf(Kind(kind)), model));
        QVERIFY2(text.contains(message), qPrintable(text));
    }

    void partyGstinOnlyOnTaxBills_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("shown");
        QTest::newRow("sale") << int(Kind::Sale) << true;
        QTest::newRow("sales return") << int(Kind::SaleReturn) << true;
        // The number is set on this model as well, so its absence is a choice of the bill kind and
        // not a missing value.
        QTest::newRow("auxiliary sale") << int(Kind::AuxSale) << false;
    }

    void partyGstinOnlyOnTaxBills()
    {
        QFETCH(int, kind);
        QFETCH(bool, shown);
        auto model = std::dynamic_pointer_cast<SalesDocumentModel>(print_fixtures::model(Kind(kind), 1));
        // Differs from the store's own GSTIN, which tax bills print under the same label, so the
        // search cannot hit the wrong one.
        model->customerData->gstin = QStringLiteral("27PQRST6789K1Z2");
        const QString text = laidOut(write(print_fixtures::billTypeOf(Kind(kind)), model));
        QCOMPARE(text.contains(QStringLiteral("GSTIN: 27PQRST6789K1Z2")), shown);
    }

    // Blank values leave no label behind.
    void blankValuesPrintNoRow()
    {
        auto model = print_fixtures::sale(1);
        // Spaces only, to show that a value counts as blank by its content and not just when its
        // length is zero. The other fields are cleared completely.
        model->customerData->address = QStringLiteral("   ");
        model->customerData->doctorName.clear();
        model->customerData->doctorRegistrationNumber.clear();
        model->customerData->posName.clear();
        StoreSettings::FSSAI.clear();
        const QString text = laidOut(write(QStringLiteral("GST INVOICE"), model));
        for (const QString &label : {QStringLiteral("Patient Address:"), QStringLiteral("Doctor Name:"),
                                     QStringLiteral("Dr. Reg No:"), QStringLiteral("Pos Name:"), QStringLiteral("FSSAI:")})
            QVERIFY2(!text.contains(label), qPrintable(label));
        // Makes sure that the rows with values are still there, since an empty page would pass the
        // checks above.
        QVERIFY(text.contains(QStringLiteral("Patient Name: Asha Verma")));
    }

    void numbersThatAreNoNumbersPrintZero()
    {
        auto model = print_fixtures::sale(1);
        // The MRP and the discount cannot be read as numbers and print as 0.00 and 0.00%. The
        // amount stays 190.00, so it is not worked out again from the price shown.
        model->gridItems[0].mrp = QStringLiteral("n/a");
        model->gridItems[0].discount = QString();
        // Together with the two packs this prints as "2-3", where the fixture's own rows have
        // "2-0".
        model->gridItems[0].looseQuantity = QStringLiteral("3");
        model->gridItems[0].schedule = QStringLiteral("H1");
        const QString text = laidOut(write(QStringLiteral("GST INVOICE"), model));
        QVERIFY2(text.contains(QStringLiteral("1 Item 01 H1 3004 2-3 B01 08/28 0.00 0.00% 6.0% 6.0% 190.00")), qPrintable(text));
    }

    void logoIsPrintedFromItsStoredPng()
    {
        SessionContext::storeLogoImage = pngBase64(QSize(60, 30), Qt::blue);
        // The picture is 60 by 30, so these two numbers side by side in the image list identify
        // the logo.
        const QString path = write(Kind::Sale, 1);
        const QString images = pdf_reading::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
        QVERIFY2(images.contains(QStringLiteral(" 60    30 ")), qPrintable(images));
        // Text that is no PNG gives a bill without logo.
        SessionContext::storeLogoImage = QStringLiteral("not a picture");
        const QString plain = write(Kind::Sale, 1);
        // The list always starts with a heading and a line of dashes, so two line ends mean that
        // no image follows. The bill still has its QR code, which therefore cannot be embedded as
        // an image.
        QCOMPARE(pdf_reading::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), plain}).count(QLatin1Char('\n')), 2);
    }

    void fileNameInDocuments()
    {
        const QString path = write(Kind::Sale, 1);
        // The name is made of the customer and the invoice number. The space in "Asha Verma" and
        // the slashes in "INV/24/007" become underscores; a slash left in would point into a
        // subfolder.
        QCOMPARE(path, QDir(m_documents.path()).filePath(QStringLiteral("bill_Asha_Verma_INV_24_007.pdf")));
        QVERIFY(QFile::exists(path));
        // Written again, the file is replaced.
        const QString again = write(Kind::Sale, 2);
        QCOMPARE(again, path);
        // The first bill had one row, so "Item 02" can only come from the second writing.
        QVERIFY(laidOut(path).contains(QStringLiteral("Item 02")));
    }

    void bytesAreTheSameDocument()
    {
        // Takes the other way out of the generator, which returns the document instead of writing
        // it. The test saves the bytes itself so that the same reader can check them.
        const QByteArray bytes = waitForTask(
            pdf_generator::generatePDFBytes(QStringLiteral("GST INVOICE"), print_fixtures::sale(2)));
        QVERIFY(bytes.startsWith("%PDF-"));
        QFile file(QDir(m_documents.path()).filePath(QStringLiteral("bytes.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing writes out what is still buffered, so the reader finds the complete file.
        file.close();
        QVERIFY(laidOut(file.fileName()).contains(saleRow(1)));
    }

    void writesTheLogLines()
    {
        // The two rows asked for here are the "2 items" expected in the log. The customer and
        // invoice lines repeat the fixture's values.
        write(Kind::Sale, 2);
        for (const QString &line :
             {QStringLiteral("=== PDF Generation Started ==="), QStringLiteral("Bill Type: GST INVOICE"),
              QStringLiteral("Invoice ID: INV/24/007"), QStringLiteral("Customer: Asha Verma"),
              QStringLiteral("Fonts loaded successfully"), QStringLiteral("PDF Generator: Building grid with 2 items"),
              QStringLiteral("Sales Table: First item: Item 01")})
            QVERIFY2(logContains(line), qPrintable(line));
    }

    // The model of another kind than the bill type: no exception, a valid page.
    void wrongModelForTheBillType()
    {
        SessionContext::currentStoreID = QStringLiteral("BRVS100002");
        // A purchase return written under the sale's bill type. The type decides the layout, so
        // the sales header is expected, and the rows still show what can be read from the model.
        const QString path = write(QStringLiteral("GST INVOICE"), print_fixtures::purchaseReturn(1));
        const QString text = laidOut(path);
        QVERIFY(text.contains(kSalesHeader));
        QVERIFY(text.contains(QStringLiteral("Item 01")));
    }

private:
    // One folder for all tests of this class, removed with the object. Bills of the same customer
    // and number overwrite each other in it, so a test should read only a file it has just
    // written.
    QTemporaryDir m_documents;
};

QTEST_MAIN(TestPdfBill)
#include "test_pdf_bill.moc"
