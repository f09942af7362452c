/*
 * Feeds hand-made JSON records to SupplierTransactionsModel and checks what comes back, with no
 * view and no service involved. Small builders make purchase and return records. The cell rules
 * are checked on the model's static functions, while the filter, sort and search tests load a
 * model, change its state and read the visible rows back in order. Each test that needs a model
 * builds its own, so no filter or sort carries over. Within a test the order of calls matters,
 * since loading, filtering and sorting affect one another.
 */
#include "supplier/models/supplier_transactions_model.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Text that does not parse gives an empty object and no error, so a typing slip in a literal shows
// up as a record without fields.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The amount is a QJsonValue so that a test can send it as a number or as text. One date fills
// both the invoice date and the upload time. An empty status is still stored under its key, which
// differs from a record that lacks the key.
QJsonObject purchase(const QString &no, const QString &date, QJsonValue amount, const QString &status,
                     const QString &by = QStringLiteral("asha"))
{
    return QJsonObject{{QStringLiteral("invoiceNo"), no},
                       {QStringLiteral("invoiceDate"), date},
                       {QStringLiteral("invoiceType"), QStringLiteral("Purchase")},
                       {QStringLiteral("invoiceNetValue"), amount},
                       {QStringLiteral("createdTime"), date},
                       {QStringLiteral("createdBy"), by},
                       {QStringLiteral("PaidAmount"), 0},
                       {QStringLiteral("paymentStatus"), status}};
}

// Leaves out any status on purpose of the rows that expect "Unsettled": the model supplies that
// word for a return. The uploader is fixed, so a filter on "asha" drops these rows.
QJsonObject returned(const QString &no, const QString &date, double amount)
{
    return QJsonObject{{QStringLiteral("returnNo"), no},
                       {QStringLiteral("returnDate"), date},
                       {QStringLiteral("invoiceType"), QStringLiteral("Return")},
                       {QStringLiteral("totalReturnValue"), amount},
                       {QStringLiteral("createdBy"), QStringLiteral("ravi")}};
}

// Reads the display text through data(), as a view would, so it reflects the current filter,
// search and sort. For a return the text is its return number.
QStringList shownNumbers(const SupplierTransactionsModel &model)
{
    QStringList numbers;
    for (int row = 0; row < model.rowCount(); ++row)
        numbers << model.data(model.index(row, SupplierTransactionsModel::InvoiceNo)).toString();
    return numbers;
}

} // namespace

// The transactions table's rules: what each cell shows, what it sorts and filters by, the
// filter choices of a load, and that a new load keeps the filters set.
class TestViewSupplierTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each case gives the text a cell shows and, separately, the value behind it. The two can
    // differ, so a change to one must not be assumed to carry over to the other.
    void cellsAndValues_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("shown");
        // A QVariant, because the value behind a cell may be a number or a text.
        QTest::addColumn<QVariant>("value");
        // A return that also names an invoice. The cell prefers the return's fields, while the
        // value behind it prefers the invoice's: "R-3" is shown over "INV-7". It has no status
        // field, which the third case relies on.
        const QJsonObject both = json(R"({"invoiceNo":"INV-7","returnNo":"R-3","invoiceDate":"2025-01-02",)"
                                      R"("returnDate":"2025-02-03","totalReturnValue":50})");
        QTest::newRow("return with an invoice number shows the return's")
            << both << int(SupplierTransactionsModel::InvoiceNo) << "R-3" << QVariant(QStringLiteral("INV-7"));
        QTest::newRow("its date shows the return's, sorts by the invoice's")
            << both << int(SupplierTransactionsModel::InvoiceDate) << "2025-02-03"
            << QVariant(QStringLiteral("2025-01-02"));
        QTest::newRow("return without a status is unsettled")
            << both << int(SupplierTransactionsModel::PaymentStatus) << "Unsettled"
            << QVariant(QStringLiteral("Unsettled"));
        // A null number becomes the text "0" in both places, not an empty cell.
        QTest::newRow("return without a number")
            << json(R"({"returnNo":null})") << int(SupplierTransactionsModel::InvoiceNo) << "0"
            << QVariant(QStringLiteral("0"));
        QTest::newRow("purchase without a status")
            << json(R"({"invoiceNo":"A1"})") << int(SupplierTransactionsModel::PaymentStatus) << ""
            << QVariant(QString());
        // Rounding to two decimals is for show only, and the value stays the number as sent.
        QTest::newRow("amount with two decimals")
            << json(R"({"invoiceNetValue":1234.5})") << int(SupplierTransactionsModel::InvoiceAmount) << "1234.50"
            << QVariant(1234.5);
        // The shown text is rounded, 99.999 to 100.00, but the value remains the original text.
        // The sorting of such an amount is covered by anAmountSentAsTextEqualsAnyNumber.
        QTest::newRow("amount sent as text stays a text")
            << json(R"({"invoiceNetValue":"99.999"})") << int(SupplierTransactionsModel::InvoiceAmount) << "100.00"
            << QVariant(QStringLiteral("99.999"));
        // The same column takes its amount from totalReturnValue for a return and from
        // invoiceNetValue for a purchase.
        QTest::newRow("return amount")
            << json(R"({"returnNo":"R1","totalReturnValue":12})") << int(SupplierTransactionsModel::InvoiceAmount)
            << "12.00" << QVariant(12.0);
        // A missing amount is the number zero and not an empty text, so it can be compared with
        // other amounts.
        QTest::newRow("absent paid amount")
            << json(R"({"invoiceNo":"A1"})") << int(SupplierTransactionsModel::PaidAmount) << "0.00"
            << QVariant(0.0);
        QTest::newRow("upload date and uploader")
            << json(R"({"createdTime":"2025-03-01 10:00"})") << int(SupplierTransactionsModel::UploadDate)
            << "2025-03-01 10:00" << QVariant(QStringLiteral("2025-03-01 10:00"));
    }
    void cellsAndValues()
    {
        QFETCH(QJsonObject, record);
        QFETCH(int, column);
        QFETCH(QString, shown);
        QFETCH(QVariant, value);
        QCOMPARE(SupplierTransactionsModel::shownText(record, column), shown);
        // Going through columnKey also checks that the column number leads to the key that filters
        // and sorts use.
        QCOMPARE(SupplierTransactionsModel::columnValue(record, SupplierTransactionsModel::columnKey(column)), value);
    }

    // A key the model doesn't know gives an empty text, even when the record has other fields.
    void unknownKeyIsEmpty()
    {
        QCOMPARE(SupplierTransactionsModel::columnValue(json(R"({"invoiceNo":"A"})"), QStringLiteral("other")),
                 QVariant(QString()));
    }

    void filterChoicesComeFromEveryLoadedRow()
    {
        SupplierTransactionsModel model;
        // Set while the model is still empty: the filter has to be remembered and applied when the
        // rows arrive.
        model.setColumnFilter(QStringLiteral("invoiceType"), {QStringLiteral("Return")});
        model.setTransactions({purchase(QStringLiteral("b2"), QStringLiteral("2025-01-02"), 10, QStringLiteral("Paid")),
                               purchase(QStringLiteral("B1"), QStringLiteral("2025-01-01"), 10, QString()),
                               purchase(QStringLiteral("a3"), QStringLiteral("2025-01-02"), 10, QStringLiteral("Unpaid")),
                               returned(QStringLiteral("R9"), QStringLiteral("2025-01-05"), 5)});
        // Only the return is shown, yet the choices are those of the whole load.
        QCOMPARE(model.rowCount(), 1);
        // Capitals come before small letters, so "R9" precedes "a3". A sort that ignored case
        // would give a3, B1, b2, R9.
        QCOMPARE(model.filterChoices(QStringLiteral("invoiceNo")),
                 QStringList({"B1", "R9", "a3", "b2"})); // by character code
        // B1 has an empty status and adds no choice, while R9 has no status field and adds
        // "Unsettled".
        QCOMPARE(model.filterChoices(QStringLiteral("paymentStatus")),
                 QStringList({"Paid", "Unpaid", "Unsettled"})); // no empty choice
        // Two purchases share 2025-01-02 but it is offered once. The last date is the return's
        // own.
        QCOMPARE(model.filterChoices(QStringLiteral("invoiceDate")),
                 QStringList({"2025-01-01", "2025-01-02", "2025-01-05"}));
    }

    // Filters on different columns must all match, while the values within one column are
    // alternatives. Setting a column again replaces its earlier values.
    void filtersHoldTogetherAndReplaceTheirColumn()
    {
        SupplierTransactionsModel model;
        model.setTransactions({purchase(QStringLiteral("P1"), QStringLiteral("d1"), 10, QStringLiteral("Paid"), QStringLiteral("asha")),
                               purchase(QStringLiteral("P2"), QStringLiteral("d1"), 20, QStringLiteral("Unpaid"), QStringLiteral("ravi")),
                               purchase(QStringLiteral("P3"), QStringLiteral("d2"), 30, QStringLiteral("Unpaid"), QStringLiteral("asha")),
                               returned(QStringLiteral("R1"), QStringLiteral("d2"), 5)});
        model.setColumnFilter(QStringLiteral("paymentStatus"), {QStringLiteral("Unpaid")});
        QCOMPARE(shownNumbers(model), QStringList({"P2", "P3"}));
        // P2 is unpaid but uploaded by "ravi", so only P3 meets both filters. The key "uploadBy"
        // is matched against the record's createdBy.
        model.setColumnFilter(QStringLiteral("uploadBy"), {QStringLiteral("asha")});
        QCOMPARE(shownNumbers(model), QStringList({"P3"}));
        // P1 comes back because "Paid" is now allowed too. P2 stays hidden, which shows that the
        // uploader filter was left alone.
        model.setColumnFilter(QStringLiteral("paymentStatus"), {QStringLiteral("Paid"), QStringLiteral("Unpaid")});
        QCOMPARE(shownNumbers(model), QStringList({"P1", "P3"}));
        // An empty list removes the column's filter; it does not mean that nothing matches.
        model.setColumnFilter(QStringLiteral("uploadBy"), {});
        model.setColumnFilter(QStringLiteral("paymentStatus"), {});
        QCOMPARE(shownNumbers(model), QStringList({"P1", "P2", "P3", "R1"}));
    }

    void sorting_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("order");
        // The rows are loaded as B2, A1, D4, C3. None of the expected orders equals that, so a
        // sort that did nothing would fail every case.
        QTest::newRow("number a-z") << "invoiceNo" << true << QStringList({"A1", "B2", "C3", "D4"});
        QTest::newRow("number z-a") << "invoiceNo" << false << QStringList({"D4", "C3", "B2", "A1"});
        // 100 < 25.5 as texts would put them the other way.
        QTest::newRow("amount as numbers") << "invoiceAmount" << true << QStringList({"C3", "A1", "D4", "B2"});
        // The amounts run 100, 30, 25.5, 3, the exact reverse of the ascending case.
        QTest::newRow("amount descending") << "invoiceAmount" << false << QStringList({"B2", "D4", "A1", "C3"});
        // Dates written year first sort correctly even as plain text.
        QTest::newRow("dates") << "invoiceDate" << true << QStringList({"D4", "B2", "A1", "C3"});
    }
    void sorting()
    {
        QFETCH(QString, key);
        QFETCH(bool, ascending);
        QFETCH(QStringList, order);
        SupplierTransactionsModel model;
        model.setTransactions({purchase(QStringLiteral("B2"), QStringLiteral("2025-01-02"), 100, QStringLiteral("Paid")),
                               purchase(QStringLiteral("A1"), QStringLiteral("2025-01-03"), 25.5, QStringLiteral("Paid")),
                               purchase(QStringLiteral("D4"), QStringLiteral("2025-01-01"), 30, QStringLiteral("Paid")),
                               purchase(QStringLiteral("C3"), QStringLiteral("2025-01-04"), 3, QStringLiteral("Paid"))});
        model.sortByColumn(key, ascending);
        QCOMPARE(shownNumbers(model), order);
        // Clearing returns to the order of the load, not to the order of some earlier sort.
        model.clearSorting();
        QCOMPARE(shownNumbers(model), QStringList({"B2", "A1", "D4", "C3"}));
    }

    void anAmountSentAsTextEqualsAnyNumber()
    {
        SupplierTransactionsModel model;
        model.setTransactions({purchase(QStringLiteral("N1"), QStringLiteral("d"), 50, QString()),
                               purchase(QStringLiteral("T1"), QStringLiteral("d"), QStringLiteral("5"), QString()),
                               purchase(QStringLiteral("N2"), QStringLiteral("d"), 10, QString())});
        model.sortByColumn(QStringLiteral("invoiceAmount"), true);
        // The text counts as equal to both numbers: every row stays and the numbers keep
        // their own order.
        const QStringList order = shownNumbers(model);
        // Only the two numbers have a fixed order, 10 before 50. The text may land in any of the
        // three places, so its position is not checked, only that the row survives.
        QCOMPARE(order.size(), 3);
        QVERIFY(order.contains(QStringLiteral("T1")));
        QVERIFY(order.indexOf(QStringLiteral("N2")) < order.indexOf(QStringLiteral("N1")));
    }

    void aFilterAfterASortShowsServerOrder()
    {
        SupplierTransactionsModel model;
        model.setTransactions({purchase(QStringLiteral("B"), QStringLiteral("d"), 1, QStringLiteral("Unpaid")),
                               purchase(QStringLiteral("A"), QStringLiteral("d"), 2, QStringLiteral("Unpaid")),
                               purchase(QStringLiteral("C"), QStringLiteral("d"), 3, QStringLiteral("Paid"))});
        model.sortByColumn(QStringLiteral("invoiceNo"), true);
        QCOMPARE(shownNumbers(model), QStringList({"A", "B", "C"}));
        // Applying a filter rebuilds the rows from the load and drops the sort: B was loaded
        // before A, so it comes first again. Keeping the sort would give A, B.
        model.setColumnFilter(QStringLiteral("paymentStatus"), {QStringLiteral("Unpaid")});
        QCOMPARE(shownNumbers(model), QStringList({"B", "A"}));
    }

    void aNewLoadKeepsTheActiveFilters()
    {
        SupplierTransactionsModel model;
        model.setTransactions({purchase(QStringLiteral("P1"), QStringLiteral("d"), 1, QStringLiteral("Paid"))});
        model.setColumnFilter(QStringLiteral("paymentStatus"), {QStringLiteral("Unpaid")});
        // The only row is paid, so the filter hides it and the table is empty before the second
        // load.
        QCOMPARE(model.rowCount(), 0);
        model.setTransactions({purchase(QStringLiteral("P2"), QStringLiteral("d"), 1, QStringLiteral("Paid")),
                               purchase(QStringLiteral("P3"), QStringLiteral("d"), 1, QStringLiteral("Unpaid"))});
        QCOMPARE(shownNumbers(model), QStringList({"P3"}));
        // The full list keeps the hidden P2, so a filter narrows what is shown without discarding
        // loaded records.
        QCOMPARE(model.allTransactions().size(), 2);
    }

    void payControlOnUnpaidPurchasesOnly_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<bool>("payable");
        QTest::newRow("unpaid") << purchase(QStringLiteral("P"), QStringLiteral("d"), 1, QStringLiteral("Unpaid")) << true;
        // A part payment leaves an amount owing, so the row can still be paid.
        QTest::newRow("partly paid") << purchase(QStringLiteral("P"), QStringLiteral("d"), 1, QStringLiteral("Partially Paid")) << true;
        QTest::newRow("paid") << purchase(QStringLiteral("P"), QStringLiteral("d"), 1, QStringLiteral("Paid")) << false;
        QTest::newRow("return") << returned(QStringLiteral("R"), QStringLiteral("d"), 1) << false;
        // Starts from an unpaid purchase, which is payable by itself, so the loading flag alone
        // must account for the refusal. This keeps a second payment from being started on a row
        // while one is running.
        QJsonObject busy = purchase(QStringLiteral("P"), QStringLiteral("d"), 1, QStringLiteral("Unpaid"));
        busy.insert(QStringLiteral("isIconLoading"), true);
        QTest::newRow("payment under way") << busy << false;
    }
    void payControlOnUnpaidPurchasesOnly()
    {
        QFETCH(QJsonObject, record);
        QFETCH(bool, payable);
        SupplierTransactionsModel model;
        model.setTransactions({record});
        // Asks through data() and the pay column's index, so the test covers the answer a view
        // gets from the model and not just the rule itself.
        QCOMPARE(model.data(model.index(0, SupplierTransactionsModel::PayAction), SupplierTransactionsModel::PayableRole)
                     .toBool(),
                 payable);
    }

    void returnRowsAreOrange()
    {
        SupplierTransactionsModel model;
        model.setTransactions({purchase(QStringLiteral("P"), QStringLiteral("d"), 1, QString()),
                               returned(QStringLiteral("R"), QStringLiteral("d"), 1)});
        // Compares with the model's own constants, so a change of shade needs no change here. What
        // is fixed is which kind of row gets which colour.
        QCOMPARE(model.data(model.index(0, 0), Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(SupplierTransactionsModel::kPurchaseRow));
        QCOMPARE(model.data(model.index(1, 0), Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(SupplierTransactionsModel::kReturnRow));
    }

    void columnSearch()
    {
        SupplierTransactionsModel model;
        model.setTransactions({purchase(QStringLiteral("INV-10"), QStringLiteral("d"), 1, QString()),
                               purchase(QStringLiteral("abc"), QStringLiteral("d"), 1, QString()),
                               purchase(QStringLiteral("inv-11"), QStringLiteral("d"), 1, QString())});
        // The search ignores case: "Inv" finds both "INV-10" and "inv-11" and leaves out "abc".
        // The matches keep their load order.
        model.searchInColumn(QStringLiteral("invoiceNo"), QStringLiteral("Inv"));
        QCOMPARE(shownNumbers(model), QStringList({"INV-10", "inv-11"}));
        // An empty search text brings every row back.
        model.searchInColumn(QStringLiteral("invoiceNo"), QString());
        QCOMPARE(model.rowCount(), 3);
    }

    // The shares are fractions of the table's width and must add up to one. Widening a column, or
    // adding one, means taking the same share from others.
    void widthsFillTheTable()
    {
        double sum = 0;
        for (int c = 0; c < SupplierTransactionsModel::ColumnCount; ++c)
            sum += SupplierTransactionsModel::columnWidthShare(c);
        // A sum of decimal fractions in floating point may miss 1 by a tiny amount, hence the
        // tolerance in place of an exact comparison.
        QVERIFY(qAbs(sum - 1.0) < 1e-9);
        QCOMPARE(SupplierTransactionsModel::columnWidthShare(SupplierTransactionsModel::InvoiceAmount), 0.14);
    }
};

QTEST_MAIN(TestViewSupplierTable)
#include "test_view_supplier_table.moc"
