// Bill lines as a cashier meets them on the counter, against the stand-in
// with its demo data: a line over two batches sold to the end, the offered
// batch accepted with Enter, the money the rows and the bar show, and the
// marks of failed checks. One signed-in window; each case starts a new tab.
#include "backend/backend_test_client.h"
#include "core/navigation/navigator.h"
#include "sales/grid/sales_batch_cell.h"
#include "sales/grid/sales_batch_row.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/grid/sales_item_row.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/model/sales_error_provider.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/bottom_error_box.h"
#include "sales/view/payment_details_dialog.h"
#include "sales/view/sales_view.h"
#include "sales/view/tabs_section.h"
#include "shortcuts/services/shortcut_manager.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/counter_fixture.h"
#include "support/open_dialog.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/search/common_search.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <memory>

namespace {
const QString kParsanvo = QStringLiteral("Parsanvo 500 10 Tablets");

struct Split {
    QString batchNo;
    QString bulk;
    QString loose;
    bool operator==(const Split &other) const
    {
        return batchNo == other.batchNo && bulk == other.bulk && loose == other.loose;
    }
};

QList<Split> splitOf(const SalesGridData &row)
{
    QList<Split> split;
    for (const auto &batch : row.multipleBatches)
        split.append({batch->batchNo, batch->quantityBulk, batch->quantityLoose});
    return split;
}

QString described(const QList<Split> &split)
{
    QStringList parts;
    for (const Split &s : split)
        parts << s.batchNo + QLatin1Char(' ') + s.bulk + QLatin1Char('+') + s.loose;
    return parts.join(QStringLiteral(", "));
}

// Paise of a money text such as "1114.16" or "-40.00".
qint64 paiseOf(const QString &text)
{
    return qRound64(text.toDouble() * 100);
}
} // namespace

class TestCounterBillLines : public QObject, public CounterFixture {
    Q_OBJECT
    QString m_splitInvoice;

    bool settled() const
    {
        return bill() && !bill()->isLoading && grid() && !grid()->isQuantityPending()
               && !grid()->isRecalculationPending();
    }
    // A fresh tab in front, with the focus in its first item cell.
    void newBill()
    {
        QVERIFY(sell());
        backToTheWindow();
        QTest::qWait(150);
        const int tabs = int(SalesModel::session().salesViewModel().size());
        click(sell()->tabsSection()->newTabButton());
        QTRY_VERIFY_WITH_TIMEOUT(sell() && int(SalesModel::session().salesViewModel().size()) == tabs + 1
                                     && bill() == SalesModel::session().salesViewModel().last().sales
                                     && !bill()->isViewMode,
                                 kServerWait);
        QTRY_VERIFY(itemField(0));
    }
    // Types the item's name into the row, takes it from the list with the
    // arrows and Enter, and waits for its batches.
    void chooseItem(int rowIndex, const QString &typed, const QString &name)
    {
        QLineEdit *field = itemField(rowIndex);
        QVERIFY(field);
        typeInto(field, typed);
        SalesItemRow *row = itemRow(rowIndex);
        auto *search = static_cast<CommonSearchBase *>(row->item->search());
        int index = -1;
        QDeadlineTimer deadline(kServerWait);
        while (index < 0 && !deadline.hasExpired()) {
            if (row->item->isListShown() && !sell()->isSearchPending())
                for (int i = 0; i < search->optionCount() && index < 0; ++i)
                    if (search->optionLabelAt(i).contains(name))
                        index = i;
            QTest::qWait(20);
        }
        QVERIFY2(index >= 0, qPrintable(QStringLiteral("%1 not offered").arg(name)));
        while (search->highlightedIndex() < index)
            QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Return);
        std::shared_ptr<SalesGridData> data = bill()->itemsList.at(rowIndex);
        QTRY_VERIFY_WITH_TIMEOUT(data->itemName == name && !data->sellableBatches.items().isEmpty() && settled(),
                                 kServerWait);
        // The screen's deferred focus moves are over before the clerk goes on.
        QTest::qWait(150);
    }
    // Packs typed into the row's Bulk cell; done once they are allocated.
    void typePacks(int rowIndex, const QString &packs)
    {
        SalesItemRow *row = itemRow(rowIndex);
        QVERIFY(row);
        replaceText(row->quantity->bulk(), packs);
        std::shared_ptr<SalesGridData> data = bill()->itemsList.at(rowIndex);
        QTRY_COMPARE(data->quantityBulk, packs);
        QTRY_VERIFY_WITH_TIMEOUT(grid()->isQuantityPending(), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 3000);
        QTest::qWait(150);
    }
    // The whole net in cash through the payment dialog.
    void payInCash()
    {
        QTRY_VERIFY(grid()->isPaymentDetailsEnabled());
        const qint64 due = bill()->totalAmountNet.roundedRupees();
        click(grid()->paymentDetailsButton());
        PaymentDetailsDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openDialog<PaymentDetailsDialog>(m_fixture->window())), kServerWait);
        for (QLineEdit *field : {dialog->upiField(), dialog->cardField()})
            if (field && field->isVisible() && !field->text().isEmpty())
                replaceText(field, QString());
        replaceText(dialog->cashField(), QString::number(due));
        QTest::keyClick(dialog->cashField(), Qt::Key_Return);
        QTRY_VERIFY2(dialog->submitButton()->isEnabled(),
                     qPrintable(QStringLiteral("balance left: ") + dialog->netBalanceText()));
        click(dialog->submitButton());
        QTRY_VERIFY(!openDialog<PaymentDetailsDialog>(m_fixture->window()));
        backToTheWindow();
        QTRY_VERIFY(grid()->isSubmitEnabled());
    }
    int shownErrorBoxes() const
    {
        int shown = 0;
        for (BottomErrorBox *box : m_fixture->window()->findChildren<BottomErrorBox *>())
            shown += box->isVisible() ? 1 : 0;
        return shown;
    }

private Q_SLOTS:
    void initTestCase()
    {
        setUp(QSize(1366, 850));
        if (QTest::currentTestFailed())
            return;
        submitSignIn(kDemoPhone, kDemoPassword);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(sell(), kServerWait);
        QTRY_VERIFY_WITH_TIMEOUT(ShortcutManager::isInitialized(), kServerWait);
        QTRY_VERIFY_WITH_TIMEOUT(itemField(0) && itemField(0)->hasFocus(), 2000);
    }
    void cleanupTestCase() { tearDown(); }

    // Enter on the batch the row offers takes it as offered: the packs typed
    // next are spread as they are without that Enter.
    void enterOnTheOfferedBatchKeepsTheSplit()
    {
        newBill();
        if (QTest::currentTestFailed())
            return;
        chooseItem(0, QStringLiteral("Parsanvo"), kParsanvo);
        if (QTest::currentTestFailed())
            return;
        typePacks(0, QStringLiteral("20"));
        if (QTest::currentTestFailed())
            return;
        const QList<Split> offered = splitOf(*bill()->itemsList.first());
        QVERIFY2(!offered.isEmpty(), "20 packs were not allocated");

        newBill();
        if (QTest::currentTestFailed())
            return;
        chooseItem(0, QStringLiteral("Parsanvo"), kParsanvo);
        if (QTest::currentTestFailed())
            return;
        std::shared_ptr<SalesGridData> row = bill()->itemsList.first();
        QLineEdit *batch = itemRow(0)->batch->field();
        QVERIFY(batch->isEnabled());
        QCOMPARE(batch->text(), row->batchNo);
        const QString shown = batch->text();
        QTest::mouseClick(batch, Qt::LeftButton, {}, QPoint(4, batch->height() / 2));
        QTRY_VERIFY(batch->hasFocus());
        QTest::keyClick(batch, Qt::Key_Return);
        QCOMPARE(row->batchNo, shown);
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 3000);
        typePacks(0, QStringLiteral("20"));
        if (QTest::currentTestFailed())
            return;
        const QList<Split> accepted = splitOf(*row);
        QVERIFY2(accepted == offered, qPrintable(QStringLiteral("offered: ") + described(offered)
                                                  + QStringLiteral("; after Enter: ") + described(accepted)));
    }

    // Packs in one batch, Enter, then more than one batch holds: the line is
    // sold as its batch rows say, and the rows and bar show its money.
    void aLineOverTwoBatchesIsSoldAndShowsItsMoney()
    {
        newBill();
        if (QTest::currentTestFailed())
            return;
        chooseCustomer(QStringLiteral("Siddharth"), QStringLiteral("Siddharth Rao"));
        if (QTest::currentTestFailed())
            return;
        chooseItem(0, QStringLiteral("Parsanvo"), kParsanvo);
        if (QTest::currentTestFailed())
            return;
        std::shared_ptr<SalesGridData> row = bill()->itemsList.first();
        typePacks(0, QStringLiteral("5"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(row->multipleBatches.size(), 1);
        pressKeys(Qt::Key_Return);
        // The seeded batches hold 11, 38 and 16 packs: 40 need more than one.
        typePacks(0, QStringLiteral("40"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(row->multipleBatches.size() >= 2, qPrintable(described(splitOf(*row))));
        QTRY_VERIFY(grid()->batchRowWidget(0, 1));

        // The item row shows what its batch rows come to, to the paisa.
        qint64 batchPaise = 0;
        double goods = 0;
        for (int k = 0; k < row->multipleBatches.size(); ++k) {
            SalesBatchRow *shownBatch = grid()->batchRowWidget(0, k);
            QVERIFY(shownBatch);
            batchPaise += paiseOf(shownBatch->amount->text());
            // A pack holds 10 tablets.
            const double mrp = shownBatch->mrp->text().toDouble();
            goods += mrp * shownBatch->quantity->bulk()->text().toDouble()
                     + mrp / 10 * shownBatch->quantity->loose()->text().toDouble();
        }
        const QString rowAmount = itemRow(0)->amount->text();
        QCOMPARE(paiseOf(rowAmount), batchPaise);
        QVERIFY2(rowAmount.contains(QLatin1Char('.')) && rowAmount.section(QLatin1Char('.'), 1).size() == 2,
                 qPrintable(rowAmount));
        // The savings tag gives the bill's discount, not a difference of whole rupees.
        const double discount = goods - double(batchPaise) / 100;
        QVERIFY2(discount > 0.1, qPrintable(QString::number(discount)));
        const QStringList tags = grid()->tagTexts();
        QString savings;
        for (const QString &tag : tags)
            if (tag.startsWith(QStringLiteral("Rs. ")) && tag.endsWith(QStringLiteral(" saved")))
                savings = tag.mid(4, tag.size() - 10);
        QVERIFY2(!savings.isEmpty(), qPrintable(tags.join(QStringLiteral(" | "))));
        QVERIFY2(savings.section(QLatin1Char('.'), 1).size() == 1, qPrintable(savings));
        QVERIFY2(qAbs(savings.toDouble() - discount) <= 0.1,
                 qPrintable(savings + QStringLiteral(" for a discount of ") + QString::number(discount)));

        payInCash();
        if (QTest::currentTestFailed())
            return;
        const int batchRows = int(row->multipleBatches.size());
        const QSet<QString> before = todaysInvoices();
        click(grid()->submitButton());
        const QJsonObject stored =
            waitForNewSale(before, [this] { return bill() && !bill()->errorProvider->errors.isEmpty(); });
        QVERIFY2(!stored.isEmpty(), qPrintable(QStringLiteral("not sold: ")
                                               + bill()->errorProvider->errors.join(QStringLiteral(" | "))));
        QSet<QString> soldBatches;
        for (const QJsonValue &line : stored.value(QLatin1String("medicineArray")).toArray())
            if (line.toObject().value(QLatin1String("skuID")).toString() == QLatin1String("SKU-000001"))
                soldBatches.insert(line.toObject().value(QLatin1String("batchNo")).toString());
        QCOMPARE(int(soldBatches.size()), batchRows);
        m_splitInvoice = firstInvoice(stored);
        backToTheWindow();
        QTRY_VERIFY_WITH_TIMEOUT(sell() && bill()->itemsList.size() == 1 && bill()->itemsList.first()->skuID.isEmpty(),
                                 kServerWait);
    }

    // The sale above reopened from the day's history shows its cells as they
    // were billed: MRP with two decimals, GST as its number.
    void aSaleReopenedFromTheHistoryShowsItsCellsAsBilled()
    {
        QVERIFY(!m_splitInvoice.isEmpty());
        openFromTheDaysHistory(m_splitInvoice);
        if (QTest::currentTestFailed())
            return;
        std::shared_ptr<SalesGridData> row = bill()->itemsList.first();
        QCOMPARE(row->skuID, QStringLiteral("SKU-000001"));
        QVERIFY2(row->multipleBatches.size() >= 2, qPrintable(described(splitOf(*row))));
        QTRY_VERIFY(itemRow(0) && grid()->batchRowWidget(0, 1));
        QCOMPARE(itemRow(0)->gst->text(), QStringLiteral("5"));
        for (int k = 0; k < row->multipleBatches.size(); ++k) {
            SalesBatchRow *shownBatch = grid()->batchRowWidget(0, k);
            QVERIFY(shownBatch);
            const QString mrp = shownBatch->mrp->text();
            QVERIFY2(mrp.section(QLatin1Char('.'), 1).size() == 2, qPrintable(mrp));
            QCOMPARE(shownBatch->gst->text(), QStringLiteral("5"));
        }
    }

    // A failed check marks its cell, in one list of messages; the mark goes
    // once the cell is put right, and when the bill is cleared.
    void aMarkGoesWithItsError()
    {
        newBill();
        if (QTest::currentTestFailed())
            return;
        chooseCustomer(QStringLiteral("Siddharth"), QStringLiteral("Siddharth Rao"));
        if (QTest::currentTestFailed())
            return;
        chooseItem(0, QStringLiteral("Parsanvo"), kParsanvo);
        if (QTest::currentTestFailed())
            return;
        typePacks(0, QStringLiteral("2"));
        if (QTest::currentTestFailed())
            return;
        const auto failTheGst = [this] {
            SalesGridCellEditor *gst = itemRow(0)->gst;
            QVERIFY(gst->isEnabled());
            replaceText(gst, QStringLiteral("12"));
            QTRY_VERIFY_WITH_TIMEOUT(settled(), 3000);
            payInCash();
            if (QTest::currentTestFailed())
                return;
            click(grid()->submitButton());
            QTRY_VERIFY_WITH_TIMEOUT(bill()->errorProvider->errors.contains(
                                         QStringLiteral("Row-1 Please enter correct value in GST column, it can be "
                                                        "only 0%, 5%, 18% and 40%")),
                                     kServerWait);
            backToTheWindow();
            QTRY_VERIFY(itemRow(0)->gst->isInvalid());
            // The messages stand once, in the box under the grid.
            QTRY_COMPARE(shownErrorBoxes(), 1);
        };
        failTheGst();
        if (QTest::currentTestFailed())
            return;

        // Put right by keys: the mark goes with its error.
        replaceText(itemRow(0)->gst, QStringLiteral("5"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 3000);
        QTRY_VERIFY(!itemRow(0)->gst->isInvalid());

        // Marked again, then the bill cleared with F5.
        failTheGst();
        if (QTest::currentTestFailed())
            return;
        QLineEdit *field = itemField(0);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        pressKeys(Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(sell() && bill()->itemsList.first()->skuID.isEmpty(), kServerWait);
        QTRY_VERIFY(itemRow(0));
        QTRY_VERIFY(!itemRow(0)->gst->isInvalid());
        QTRY_COMPARE(shownErrorBoxes(), 0);
    }
};

QTEST_MAIN(TestCounterBillLines)
#include "test_counter_bill_lines.moc"
