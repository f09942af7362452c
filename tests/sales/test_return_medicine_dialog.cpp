// The return dialog: what is left to return of each past batch, the caps, the hand-over.
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/return_medicine_dialog.h"
#include "support/app_fixture.h"
#include "support/open_dialog.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/responsive.h"
#include "widgets/text/elided_label.h"
#include "support/flash_text.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// Drives the return dialog over a bill row whose past batches are built by hand, and checks what
// the row holds afterwards. pastBatch() and returnRow() make the data, open() shows the dialog and
// leaves its coroutine running in the caller's task, and the test then types, presses a button and
// waits for that task. Text typed in a field goes into the row's returnMedicines entry at once,
// while the row's own batch and quantity values change only when Return succeeds. A test has to
// end the dialog before it waits, since the task finishes only with it.
ReturnMedicineModel pastBatch(const QString &batchNo, qint64 packs, qint64 loose, bool aux = false)
{
    ReturnMedicineModel entry;
    entry.returnableBulk = packs;
    entry.returnableLoose = loose;
    SalesMultipleBatchGridData &batch = *entry.pastBatch;
    batch.batchNo = batchNo;
    batch.expiry = QStringLiteral("Mar-27");
    batch.mrp = QStringLiteral("120");
    batch.discount = QStringLiteral("5");
    batch.gst = QStringLiteral("12");
    batch.batchInventory.batchNo = batchNo;
    // Derived from the batch number, so "B1" becomes "INV-B1" and a test can tell which batch's
    // inventory reached the row.
    batch.batchInventory.inventoryID = QStringLiteral("INV-") + batchNo;
    batch.batchInventory.isAuxSale = aux;
    return entry;
}

std::shared_ptr<SalesGridData> returnRow(bool sellsLoose, QList<ReturnMedicineModel> entries)
{
    auto row = std::make_shared<SalesGridData>();
    row->skuID = QStringLiteral("SKU-000001");
    row->itemName = QStringLiteral("Dolo 650");
    row->selectedItem.medicineName = QStringLiteral("Dolo 650 Tablet 15's");
    row->selectedItem.sellLoose = sellsLoose;
    // "OLD" and the quantity 1 below are marks: no past batch is called "OLD", so a row that still
    // has it was not filled by a return.
    row->batchNo = QStringLiteral("OLD");
    row->quantityBulk = QStringLiteral("1");
    // The order of the entries is the order of the dialog's rows, so index 0 in a test is the
    // first batch given here.
    row->returnMedicines = std::move(entries);
    return row;
}


} // namespace

// Each test gets its own fixture, page and tab. The tests hold the tab through m_tab alone, so
// that resetting it stands for closing the tab.
class TestReturnMedicineDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    QWidget *m_page = nullptr;
    std::shared_ptr<SalesTabModel> m_tab;

    // Opens the dialog as the billing screen does and returns it with the running opener.
    ReturnMedicineDialog *open(const std::shared_ptr<SalesGridData> &row, QCoro::Task<void> &task)
    {
        // Handed back through the parameter because the caller must keep the running task and wait
        // for it after answering the dialog.
        task = ReturnMedicineDialog::show(m_page, 800, 1200, row, m_tab);
        ReturnMedicineDialog *dialog = nullptr;
        // QTRY_VERIFY leaves its function with a plain return on timeout, so it sits in a void
        // lambda; the caller then receives nullptr.
        [&] { QTRY_VERIFY((dialog = openDialog<ReturnMedicineDialog>(m_fixture->window())) != nullptr); }();
        return dialog;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        Responsive::init(1200);
        m_page = m_fixture->pushPage();
        m_tab = std::make_shared<SalesTabModel>();
    }
    void cleanup()
    {
        // The tab goes first, while the fixture it was used with is still alive.
        m_tab.reset();
        m_fixture.reset();
    }

    void columnsFollowLooseSelling_data()
    {
        QTest::addColumn<bool>("sellsLoose");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QStringList>("firstRow");
        // Without loose selling the batch's 7 loose units appear nowhere: the row reads "B1", "3",
        // and there is one column for the sold and one for the returned quantity.
        QTest::newRow("packs only") << false
                                    << QStringList{"Aux", "Batches", "Sale Qty.", "Return Qty."}
                                    << QStringList{"B1", "3"};
        // Bulk and Loose appear twice: the first pair shows what can still be returned, the second
        // holds the input fields. The fields are not part of rowTexts().
        QTest::newRow("sold loose") << true << QStringList{"Aux", "Batches", "Bulk", "Loose", "Bulk", "Loose"}
                                    << QStringList{"B1", "3", "7"};
    }
    void columnsFollowLooseSelling()
    {
        QFETCH(bool, sellsLoose);
        QFETCH(QStringList, headings);
        QFETCH(QStringList, firstRow);
        // B1 is marked aux and B2 is not, so both states of the box are seen in one dialog.
        auto row = returnRow(sellsLoose, {pastBatch("B1", 3, 7, true), pastBatch("B2", 1, 0)});
        QCoro::Task<void> task;
        ReturnMedicineDialog *dialog = open(row, task);
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->fullText(), QStringLiteral("Dolo 650 Tablet 15's"));
        QCOMPARE(dialog->headings(), headings);
        QCOMPARE(dialog->rowCount(), 2);
        QCOMPARE(dialog->rowTexts(0), firstRow);
        QVERIFY(dialog->auxBox(0)->isChecked());
        QVERIFY(!dialog->auxBox(1)->isChecked());
        // An item sold in packs only has no loose field, and looseInput() returns nullptr for it.
        // Callers must check before using it.
        QCOMPARE(dialog->looseInput(0) != nullptr, sellsLoose);
        QCOMPARE(dialog->bulkInput(0)->text(), QStringLiteral("0"));
        // The first row's first return field has the focus.
        QTRY_VERIFY(dialog->bulkInput(0)->hasFocus());
        // The aux mark is shown, not changed here.
        QTest::mouseClick(dialog->auxBox(1), Qt::LeftButton);
        QVERIFY(!dialog->auxBox(1)->isChecked());
        // Closing ends the dialog, without which the wait below would not return.
        dialog->closeButton()->click();
        QCoro::waitFor(std::move(task));
    }

    void capsPerField_data()
    {
        QTest::addColumn<bool>("sellsLoose");
        QTest::addColumn<bool>("looseField");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");
        const QString more = QStringLiteral("Cannot return more quantity than bought quantity");
        const QString bulk = QStringLiteral("Cannot return more bulk quantity than bought");
        const QString loose = QStringLiteral("Cannot return more loose quantity than bought");
        // Returnable: B1 3 packs and 7 loose, B2 1 pack, B3 no packs and 5 loose.
        QTest::newRow("4 of 3 packs") << false << false << 0 << "4" << "0" << more;
        QTest::newRow("3 of 3 packs") << false << false << 0 << "3" << "3" << QString();
        // Each batch has its own cap: 2 is within B1's 3 packs but over B2's single one.
        QTest::newRow("2 of 1 pack, second batch") << false << false << 1 << "2" << "0" << more;
        // Text that is no number is left in the field without a message; Return later counts it as
        // nothing entered.
        QTest::newRow("not a number counts as 0") << false << false << 0 << "x" << "x" << QString();
        // An item with loose selling names the field in its message, where a packs-only item
        // speaks of quantity in general.
        QTest::newRow("loose item: 4 of 3 packs") << true << false << 0 << "4" << "0" << bulk;
        QTest::newRow("loose item: 8 of 7 loose") << true << true << 0 << "8" << "0" << loose;
        QTest::newRow("loose item: 7 of 7 loose") << true << true << 0 << "7" << "7" << QString();
        // Loose units never turn into packs: 12 loose is not one pack and 2.
        QTest::newRow("loose item: 12 loose") << true << true << 0 << "12" << "0" << loose;
        // Row 2 is B3 with 0 packs and 5 loose, so even one pack is too many while all 5 loose
        // units may go back.
        QTest::newRow("packs all returned: 1 pack") << true << false << 2 << "1" << "0" << bulk;
        QTest::newRow("packs all returned: 5 loose") << true << true << 2 << "5" << "5" << QString();
    }
    void capsPerField()
    {
        QFETCH(bool, sellsLoose);
        QFETCH(bool, looseField);
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        auto gridRow = returnRow(sellsLoose, {pastBatch("B1", 3, 7), pastBatch("B2", 1, 0), pastBatch("B3", 0, 5)});
        QCoro::Task<void> task;
        ReturnMedicineDialog *dialog = open(gridRow, task);
        QLineEdit *field = looseField ? dialog->looseInput(row) : dialog->bulkInput(row);
        // The field starts at "0"; selecting it lets the typed text replace that zero instead of
        // joining it.
        field->selectAll();
        QTest::keyClicks(field, typed);
        // Nothing has left the field yet, so the cap works during typing. For 12 loose of 7, the
        // "1" is accepted and the "2" makes it 12, which sets the field to 0.
        QCOMPARE(field->text(), kept);
        const ReturnMedicineModel &entry = gridRow->returnMedicines.at(row);
        // The entry must hold the corrected text and not the rejected number, since it belongs to
        // the row and outlives the dialog.
        QCOMPARE(looseField ? entry.returnLooseController : entry.returnBulkController, kept);
        QCOMPARE(flashText(m_fixture->window()), message);
        dialog->closeButton()->click();
        QCoro::waitFor(std::move(task));
    }

    // Return with packs in one batch: the row takes that batch's values.
    void returnFromOneBatch()
    {
        auto row = returnRow(false, {pastBatch("B1", 3, 0), pastBatch("B2", 1, 0)});
        m_tab->itemsList = {row};
        // Set up before the dialog opens, so a notification sent merely by opening it would also
        // be counted and break the expected two.
        QSignalSpy notified(SharedStates::get<MainSalesControllers>(), &MainSalesControllers::changed);
        QCoro::Task<void> task;
        ReturnMedicineDialog *dialog = open(row, task);
        dialog->bulkInput(0)->setText(QStringLiteral("2"));
        QTest::mouseClick(dialog->returnButton(), Qt::LeftButton);
        QCoro::waitFor(std::move(task));
        QVERIFY(!openDialog<ReturnMedicineDialog>(m_fixture->window()));
        QVERIFY(row->isReturnRow);
        // B2 stayed at 0 and is left out, so the row holds just the batch that something was
        // returned from.
        QCOMPARE(row->multipleBatches.size(), 1);
        QCOMPARE(row->batchNo, QStringLiteral("B1"));
        QCOMPARE(row->expiry, QStringLiteral("Mar-27"));
        QCOMPARE(row->mrp, QStringLiteral("120"));
        // The row's earlier quantity 1 is replaced by the returned 2, not added to it.
        QCOMPARE(row->quantityBulk, QStringLiteral("2"));
        QCOMPARE(row->quantityLoose, QStringLiteral("0"));
        QCOMPARE(row->multipleBatches.first()->batchInventory.inventoryID, QStringLiteral("INV-B1"));
        // Busy while the row was filled, and not after.
        QCOMPARE(notified.size(), 2);
        QVERIFY(!m_tab->isLoading);
    }

    // Quantities in several batches: the row adds them up and shows "*" where one batch's value
    // would otherwise stand.
    void returnFromTwoBatches()
    {
        auto row = returnRow(true, {pastBatch("B1", 3, 7), pastBatch("B2", 1, 0), pastBatch("B3", 0, 5)});
        m_tab->itemsList = {row};
        QCoro::Task<void> task;
        ReturnMedicineDialog *dialog = open(row, task);
        dialog->bulkInput(0)->setText(QStringLiteral("1"));
        dialog->looseInput(0)->setText(QStringLiteral("2"));
        // Index 2 is B3. B2 between them keeps its 0 and is skipped, which leaves two batches.
        dialog->looseInput(2)->setText(QStringLiteral("4"));
        // Keyboard only: Tab to the button, Enter presses it.
        dialog->returnButton()->setFocus();
        QTest::keyClick(dialog->returnButton(), Qt::Key_Return);
        QCoro::waitFor(std::move(task));
        QVERIFY(row->isReturnRow);
        QCOMPARE(row->multipleBatches.size(), 2);
        // The star depends on the number of batches, not on differing values: expiry, MRP and
        // discount are the same in B1 and B3 and still become "*".
        QCOMPARE(row->batchNo, QStringLiteral("*"));
        QCOMPARE(row->expiry, QStringLiteral("*"));
        QCOMPARE(row->mrp, QStringLiteral("*"));
        QCOMPARE(row->discount, QStringLiteral("*"));
        QCOMPARE(row->quantityBulk, QStringLiteral("1"));
        // Loose units are summed over the batches, 2 + 4 = 6, and packs likewise, 1 + 0 = 1. Loose
        // units are not converted into packs.
        QCOMPARE(row->quantityLoose, QStringLiteral("6"));
    }

    // Nothing typed: the dialog stays open, says so, and the row is untouched.
    void returnWithoutQuantityStaysOpen_data()
    {
        QTest::addColumn<bool>("sellsLoose");
        QTest::addColumn<QString>("packs");
        QTest::addColumn<QString>("loose");
        QTest::newRow("all zero") << false << "0" << "0";
        // An empty field and one with letters count as zero, the same as a typed 0.
        QTest::newRow("empty field") << false << "" << "0";
        QTest::newRow("not a number") << false << "abc" << "0";
        QTest::newRow("loose item, all zero") << true << "0" << "0";
    }
    void returnWithoutQuantityStaysOpen()
    {
        QFETCH(bool, sellsLoose);
        QFETCH(QString, packs);
        QFETCH(QString, loose);
        auto row = returnRow(sellsLoose, {pastBatch("B1", 3, 7), pastBatch("B2", 1, 0)});
        m_tab->itemsList = {row};
        QCoro::Task<void> task;
        ReturnMedicineDialog *dialog = open(row, task);
        dialog->bulkInput(0)->setText(packs);
        // The packs-only rows have no loose field, so their "loose" column goes unused.
        if (dialog->looseInput(0))
            dialog->looseInput(0)->setText(loose);
        QTest::mouseClick(dialog->returnButton(), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        // The opener is still waiting, so the refusal has not ended the dialog behind the user's
        // back.
        QVERIFY(!task.isReady());
        QCOMPARE(dialog->noteLabel()->text(), QStringLiteral("Please enter a quantity to return."));
        QVERIFY(dialog->noteLabel()->isVisibleTo(dialog));
        QCOMPARE(flashText(m_fixture->window()), QStringLiteral("Please enter a quantity to return."));
        QVERIFY(!row->isReturnRow);
        QCOMPARE(row->batchNo, QStringLiteral("OLD"));
        // A refused return must not leave the tab marked as busy.
        QVERIFY(!m_tab->isLoading);

        // Typing a quantity then lets it through.
        dialog->bulkInput(1)->setText(QStringLiteral("1"));
        QTest::mouseClick(dialog->returnButton(), Qt::LeftButton);
        QCoro::waitFor(std::move(task));
        QVERIFY(row->isReturnRow);
        QCOMPARE(row->batchNo, QStringLiteral("B2"));
    }

    // The close icon (or Escape) changes nothing of the row.
    void closeChangesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("close icon") << false;
        QTest::newRow("escape") << true;
    }
    void closeChangesNothing()
    {
        QFETCH(bool, escape);
        auto row = returnRow(false, {pastBatch("B1", 3, 0)});
        m_tab->itemsList = {row};
        QCoro::Task<void> task;
        ReturnMedicineDialog *dialog = open(row, task);
        // A valid quantity is entered first, so that closing has something to discard.
        dialog->bulkInput(0)->setText(QStringLiteral("2"));
        // Escape is sent to the input field, where the focus would be, and must still close the
        // dialog from there.
        if (escape)
            QTest::keyClick(dialog->bulkInput(0), Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QCoro::waitFor(std::move(task));
        QVERIFY(!row->isReturnRow);
        // No batch was handed over, and the checks below find the marks "OLD" and 1 from
        // returnRow() still in place.
        QVERIFY(row->multipleBatches.isEmpty());
        QCOMPARE(row->batchNo, QStringLiteral("OLD"));
        QCOMPARE(row->quantityBulk, QStringLiteral("1"));
        QVERIFY(!m_tab->isLoading);
    }

    void clickBesideDoesNotClose()
    {
        auto row = returnRow(false, {pastBatch("B1", 3, 0)});
        QCoro::Task<void> task;
        ReturnMedicineDialog *dialog = open(row, task);
        // The point lies in the dialog widget's own corner, beside its content, so the click
        // reaches the dialog itself.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(dialog->isVisible());
        dialog->closeButton()->click();
        QCoro::waitFor(std::move(task));
    }

    // A tab closed while the dialog is up gets nothing.
    void tabClosedMeanwhile()
    {
        auto row = returnRow(false, {pastBatch("B1", 3, 0)});
        QCoro::Task<void> task;
        ReturnMedicineDialog *dialog = open(row, task);
        dialog->bulkInput(0)->setText(QStringLiteral("1"));
        // Drops the test's reference to the tab while the dialog is open. The row lives on through
        // the local pointer, so it can still be checked at the end.
        m_tab.reset();
        QTest::mouseClick(dialog->returnButton(), Qt::LeftButton);
        // The task must still finish normally without a tab, although a valid quantity was entered
        // and Return was pressed.
        QCoro::waitFor(std::move(task));
        QVERIFY(!row->isReturnRow);
    }
};

QTEST_MAIN(TestReturnMedicineDialog)
#include "test_return_medicine_dialog.moc"
