/*
 * Pins what PurchaseBillModel answers to the operations used for printing, and how the bill's row
 * and payment records are reached by field name. Each operation is wrapped in a function that
 * turns its answer into text, so a single table can hold expectations for strings, numbers, flags
 * and error results. Every operation is run on an empty model and on a filled one with the same
 * expected text, which shows that the records do not feed the answers. The remaining tests cover a
 * new model's contents, the error text, and the exact field names accepted for reading and
 * writing.
 */
#include "printing/models/purchase_bill_model.h"

#include <QtTest>
#include <functional>

namespace {

// A model operation's answer in one comparable text: the value, or
// "unsupported" for an error result.
using Operation = std::function<QString(const PurchaseBillModel &)>;

// Pass a QString, not a string literal: a literal would convert to bool in preference to QString
// and come out as "true".
QString text(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
// Uses QString::number's default of six significant digits, so zero reads "0" and not "0.0".
// Integers must be cast to double first, since they convert equally well to bool and the call
// would be ambiguous.
QString text(double x) { return QString::number(x); }
QString text(const QString &s) { return s; }

template <typename T>
QString text(const PrintAnswer<T> &answer)
{
    // The value is read only after ok() confirms there is one. It then goes through the text()
    // overload for its own type, so a new answer type needs such an overload.
    return answer.ok() ? text(answer.value()) : QStringLiteral("unsupported");
}

const QHash<QString, Operation> &operationTable()
{
    // Built once on first use, so the returned reference stays valid. The lambdas capture nothing
    // and get the model as an argument, which lets the same entry run on the empty and the filled
    // model. The keys must match the names in operations_data().
    static const QHash<QString, Operation> ops{
        {"isReturnBill", [](const PurchaseBillModel &m) { return text(m.isReturnBill()); }},
        {"isPurchaseBill", [](const PurchaseBillModel &m) { return text(m.isPurchaseBill()); }},
        {"getCounterPartyName", [](const PurchaseBillModel &m) { return m.getCounterPartyName(); }},
        {"getBillGridItems", [](const PurchaseBillModel &m) { return text(double(m.getBillGridItems().size())); }},
        {"getInvoiceId", [](const PurchaseBillModel &m) { return m.getInvoiceId(); }},
        {"supportsCloudUpload", [](const PurchaseBillModel &m) { return text(m.supportsCloudUpload()); }},
        {"isOnlineDiscountSelected", [](const PurchaseBillModel &m) { return text(m.isOnlineDiscountSelected()); }},
        {"getCounterPartyWhatsappNumber",
         [](const PurchaseBillModel &m) { return m.getCounterPartyWhatsappNumber(); }},
        {"getBillName", [](const PurchaseBillModel &m) { return m.getBillName(); }},
        {"getVoucherAmount", [](const PurchaseBillModel &m) { return text(m.getVoucherAmount()); }},
        {"isAuxBill", [](const PurchaseBillModel &m) { return text(m.isAuxBill()); }},
        {"getBillDateTime", [](const PurchaseBillModel &m) { return m.getBillDateTime(); }},
        {"getPremiumSavings", [](const PurchaseBillModel &m) { return text(m.getPremiumSavings()); }},
        {"getNetTotalAmount", [](const PurchaseBillModel &m) { return text(m.getNetTotalAmount()); }},
        {"getAggregatedGSTInfo", [](const PurchaseBillModel &m) { return text(m.getAggregatedGSTInfo()); }},
        {"getDoctorRegistrationNumber", [](const PurchaseBillModel &m) { return m.getDoctorRegistrationNumber(); }},
        {"getDoctorName", [](const PurchaseBillModel &m) { return m.getDoctorName(); }},
        {"getPosName", [](const PurchaseBillModel &m) { return m.getPosName(); }},
        {"isCustomerPremium", [](const PurchaseBillModel &m) { return text(m.isCustomerPremium()); }},
        {"getTotalBillAmount", [](const PurchaseBillModel &m) { return text(m.getTotalBillAmount()); }},
        {"getCounterPartyAddress", [](const PurchaseBillModel &m) { return m.getCounterPartyAddress(); }},
        {"getTotalSavings", [](const PurchaseBillModel &m) { return text(m.getTotalSavings()); }},
        {"getCounterPartyGSTIN", [](const PurchaseBillModel &m) { return m.getCounterPartyGSTIN(); }},
        {"getCounterPartyPhoneNumber", [](const PurchaseBillModel &m) { return m.getCounterPartyPhoneNumber(); }},
        {"getRoundingOnNetTotalAmount",
         [](const PurchaseBillModel &m) { return text(m.getRoundingOnNetTotalAmount()); }},
        {"isRoundingPresent", [](const PurchaseBillModel &m) { return text(m.isRoundingPresent()); }},
        {"getPremiumSavingsMessage", [](const PurchaseBillModel &m) { return text(m.getPremiumSavingsMessage()); }},
    };
    return ops;
}

// A model filled as a print fills it, so that no answer can come from its records.
void fill(PurchaseBillModel &model)
{
    // These values would surface in the counterparty, invoice and date answers if the model took
    // them from its records; the expected answers there are empty strings.
    model.party.supplierName = QStringLiteral("Acme Pharma");
    model.party.supplierAddress = QStringLiteral("12, MG Road, Pune");
    model.party.supplierContactNo = QStringLiteral("9876543210");
    model.party.supplierGst = QStringLiteral("27ABCDE1234F1Z5");
    model.party.invoiceNo = QStringLiteral("PI/77");
    model.party.invoiceDate = QStringLiteral("07-Mar-25");
    // Not a whole amount, so a total or a rounding derived from it would differ from the expected
    // "0" and "false".
    model.payment.totalAmount = QStringLiteral("1180.46");
    model.payment.totalGoodsValue = QStringLiteral("1000.00");
    // With one row present, a grid that came from the records would count 1 where "0" is expected.
    BillPurchaseGridData row;
    row.skuName = QStringLiteral("Dolo 650");
    model.rows.append(row);
}

// A row as the purchase screens fill it from an invoice row.
BillPurchaseGridData gridRow()
{
    BillPurchaseGridData row;
    // Set although field() does not offer it, so that the "skuName" case shows a refused name and
    // not merely an empty value.
    row.skuName = QStringLiteral("Dolo 650");
    row.pack = QStringLiteral("15 Tablets");
    row.expiry = QStringLiteral("31/12/26");
    row.mrp = QStringLiteral("30.5");
    return row;
}

} // namespace

// Runs as a Qt Test class; slots ending in _data supply the rows for their namesakes. Each test
// builds its own models or records, so none depends on the order of the others.
class TestPurchaseBillModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newModelIsEmpty()
    {
        const PurchaseBillModel model;
        QCOMPARE(model.billName, QStringLiteral("PURCHASE INVOICE"));
        // QCOMPARE leaves the function at the first mismatch, so later fields are not looked at
        // once one fails. It treats null and empty strings as equal, so either passes.
        for (const QString &value : {model.party.supplierName, model.party.supplierAddress,
                                     model.party.supplierContactNo, model.party.supplierEmail, model.party.supplierGst,
                                     model.party.invoiceNo, model.party.invoiceDate, model.payment.totalTax,
                                     model.payment.totalAmount, model.payment.amountInWords,
                                     model.payment.totalGoodsValue, model.payment.totalDiscount,
                                     model.payment.additionalCost})
            QCOMPARE(value, QString());
        QVERIFY(model.rows.isEmpty());
    }

    // Only the bill name applies; the rest answer nothing, and the operations
    // that can say so give an error result rather than throwing.
    void operations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("answer");
        // Answers are written as text() renders them: numbers as "0", flags as words, missing
        // strings as empty text, and error results as "unsupported". A new operation needs an
        // entry both here and in operationTable().
        const QList<std::pair<const char *, const char *>> table{
            {"getBillName", "PURCHASE INVOICE"},
            {"isReturnBill", "false"},
            {"isPurchaseBill", "true"},
            {"supportsCloudUpload", "false"},
            {"isOnlineDiscountSelected", "false"},
            {"isAuxBill", "false"},
            {"getCounterPartyName", ""},
            {"getCounterPartyAddress", ""},
            {"getCounterPartyGSTIN", ""},
            {"getCounterPartyPhoneNumber", ""},
            {"getCounterPartyWhatsappNumber", ""},
            {"getInvoiceId", ""},
            {"getBillDateTime", ""},
            {"getDoctorRegistrationNumber", ""},
            {"getDoctorName", ""},
            {"getPosName", ""},
            {"getBillGridItems", "0"},
            {"getNetTotalAmount", "0"},
            {"getTotalBillAmount", "0"},
            {"getTotalSavings", "0"},
            {"getRoundingOnNetTotalAmount", "0"},
            {"isRoundingPresent", "false"},
            {"getVoucherAmount", "unsupported"},
            {"getPremiumSavings", "unsupported"},
            {"getAggregatedGSTInfo", "unsupported"},
            {"isCustomerPremium", "unsupported"},
            {"getPremiumSavingsMessage", "unsupported"},
        };
        // The operation name also serves as the row's tag, so a failure report shows which
        // operation gave the wrong answer.
        for (const auto &[operation, answer] : table)
            QTest::newRow(operation) << QString::fromLatin1(operation) << QString::fromUtf8(answer);
    }
    void operations()
    {
        QFETCH(QString, operation);
        QFETCH(QString, answer);
        // Must come before the calls below: value() returns an empty std::function for an unknown
        // name, and calling that throws std::bad_function_call.
        QVERIFY2(operationTable().contains(operation), qPrintable(operation));

        PurchaseBillModel empty;
        QCOMPARE(operationTable().value(operation)(empty), answer);
        // Expecting the same answer after filling is what proves that the records are not used;
        // the empty model alone could not show it.
        PurchaseBillModel filled;
        fill(filled);
        QCOMPARE(operationTable().value(operation)(filled), answer);
    }

    void unsupportedAnswerNamesTheOperation()
    {
        const PurchaseBillModel model;
        // One of the operations that answer with an error result. The caller can ask ok(), read
        // the reason, or use valueOr() to carry on with a replacement.
        const PrintAnswer<QString> answer = model.getVoucherAmount();
        QVERIFY(!answer.ok());
        // The operation's name has to appear in the error so that a caller can tell which one was
        // not supported; the rest of the wording is left open.
        QVERIFY2(answer.error().contains(QStringLiteral("getVoucherAmount")), qPrintable(answer.error()));
        QCOMPARE(answer.valueOr(QStringLiteral("fallback")), QStringLiteral("fallback"));
    }

    // Just pack, expiry and mrp can be read by name, and the match is case-sensitive. Other names,
    // including the empty one, give no value.
    void gridFieldsByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("value");
        QTest::newRow("pack") << "pack" << true << "15 Tablets";
        QTest::newRow("expiry") << "expiry" << true << "31/12/26";
        QTest::newRow("mrp") << "mrp" << true << "30.5";
        QTest::newRow("other field") << "skuName" << false << "";
        QTest::newRow("letter case") << "MRP" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void gridFieldsByName()
    {
        QFETCH(QString, name);
        QFETCH(bool, known);
        QFETCH(QString, value);
        const BillPurchaseGridData row = gridRow();
        const std::optional<QString> read = row.field(name);
        QCOMPARE(read.has_value(), known);
        // An unknown name leaves the optional empty, so it must not be dereferenced; the value
        // column plays no part in those rows.
        if (known)
            QCOMPARE(*read, value);
    }

    void paymentTotalWrittenByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("written");
        QTest::newRow("totalAmount") << "totalAmount" << true;
        // totalTax is a real member of the record, yet it cannot be written by name; totalAmount
        // is the one name accepted here.
        QTest::newRow("another field") << "totalTax" << false;
        QTest::newRow("letter case") << "TotalAmount" << false;
        QTest::newRow("unknown") << "grandTotal" << false;
    }
    void paymentTotalWrittenByName()
    {
        QFETCH(QString, name);
        QFETCH(bool, written);
        BillPurchasePaymentData payment;
        // Both fields start with distinct values, so a write that hits the wrong field or happens
        // despite a refusal can be seen.
        payment.totalAmount = QStringLiteral("10.00");
        payment.totalTax = QStringLiteral("1.00");
        // The return value tells whether the name was accepted. A refused name must leave the
        // record as it was, so the total stays at 10.00 and becomes 99.50 only for "totalAmount".
        QCOMPARE(payment.setField(name, QStringLiteral("99.50")), written);
        QCOMPARE(payment.totalAmount, written ? QStringLiteral("99.50") : QStringLiteral("10.00"));
        QCOMPARE(payment.totalTax, QStringLiteral("1.00"));
    }
};

// Needs no more than a core application, as these tests handle strings and records without fonts
// or images, so no display is required.
QTEST_GUILESS_MAIN(TestPurchaseBillModels)
#include "test_purchase_bill_models.moc"
