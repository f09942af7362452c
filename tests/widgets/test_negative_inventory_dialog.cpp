/*
 * Checks how bought packs are set against negative stock: first the proposals, balances and limits
 * as plain functions, then the dialog that shows and edits them. Rows live in the session's
 * provider; the dialog fills in its proposals there when it opens, typing writes back to the same
 * rows, and the balances are worked out from them again. Rows must therefore be in place before a
 * dialog is opened, and the provider is emptied around each test. Update runs a coroutine given by
 * the test, whose run counter shows whether a press was accepted, refused or ignored.
 */
#include "core/logging/logger.h"
#include "core/models/negativeinventory_provider.h"
#include "root/app_states.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dialogs/negative_inventory_adjust_dialog.h"
#include "widgets/dialogs/negative_inventory_adjustment.h"
#include "widgets/responsive.h"

#include <QCoroTimer>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QtTest>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

using Adjustment = NegativeInventoryAdjustment;

// Builds a row whose SKU and batch come from the name: "Pan 40" gets batch "B-Pan 40", which the
// table and log checks rely on. The negative amounts are given as positive numbers.
DummyBatchInventory rowOf(const QString &name, qint64 bought, qint64 packs, qint64 loose, const QString &pack)
{
    DummyBatchInventory row;
    row.skuID = QStringLiteral("SKU-") + name;
    row.medicineName = name;
    row.batchNo = QStringLiteral("B-") + name;
    row.pack = pack;
    row.boughtQuantity = bought;
    row.quantityToAdjust = packs;
    row.tabletsToAdjust = loose;
    return row;
}

} // namespace

class TestNegativeInventoryDialog : public QObject {
    Q_OBJECT

    // The session's objects the dialog reads its rows from.
    AppStates m_states;
    // Parent of the dialogs. Tests that use only the plain functions leave it null.
    std::unique_ptr<QWidget> m_window;

    void openWindow()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1200, 800);
        m_window->show();
    }

    // Three rows: the two cases of a pack left over or not, and one without loose units.
    static QList<DummyBatchInventory> threeRows()
    {
        // With 5 bought against 3 and 4, three packs settle the bulk, one of the two left is
        // opened for 4 of its 10 units, and 1 | 6 remains. With 2 bought all go to the bulk, so 1
        // | 4 stays negative. The last row settles 2 of 6 packs and needs none opened.
        return {rowOf(QStringLiteral("Dolo 650"), 5, 3, 4, QStringLiteral("1x10")),
                rowOf(QStringLiteral("Azee 500"), 2, 3, 4, QStringLiteral("1x10")),
                rowOf(QStringLiteral("Pan 40"), 6, 2, 0, QStringLiteral("1x15"))};
    }

    // The caller owns the dialog although the window is its parent. Held in a local variable it is
    // destroyed at the end of the test, before cleanup() deletes the window, and so is not deleted
    // twice. open() returns at once, so the test can go on to use the dialog.
    std::unique_ptr<NegativeInventoryAdjustDialog> openOver(NegativeInventoryAdjustDialog::UpdateAction action)
    {
        auto dialog = std::make_unique<NegativeInventoryAdjustDialog>(1200, std::move(action), m_window.get());
        dialog->open();
        return dialog;
    }

private Q_SLOTS:
    void init()
    {
        // Set to the same width as the window and the dialogs, so that sizes worked out from it
        // agree.
        Responsive::init(1200);
        // Some tests count the buffered lines, so lines of an earlier test must not be among them.
        Logger::resetForTesting();
        NegativeinventoryProvider::session().dummyBatchInventory.clear();
    }
    void cleanup()
    {
        // The window goes first, with dialogs it still owns, since they read the rows cleared
        // next.
        m_window.reset();
        NegativeinventoryProvider::session().dummyBatchInventory.clear();
        // Deletions asked for with deleteLater wait for the event loop; this carries them out now,
        // before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void proposalsAndBalances_data()
    {
        QTest::addColumn<qint64>("bought");
        QTest::addColumn<qint64>("packs");
        QTest::addColumn<qint64>("loose");
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QString>("negative");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<bool>("looseLogged");
        // A pack is left over to open for the loose units.
        QTest::newRow("5 bought vs 3|4") << qint64(5) << qint64(3) << qint64(4) << "1x10" << "3|4" << "0 | 0" << "1 | 6"
                                         << true;
        // No pack left to open: the loose units stay negative.
        QTest::newRow("2 bought vs 3|4") << qint64(2) << qint64(3) << qint64(4) << "1x10" << "2|0" << "1 | 4" << "0 | 0"
                                         << true;
        // All three packs go to the bulk and none is left to open, so the proposal for loose units
        // is 0 and the 4 stay negative.
        QTest::newRow("as many bought as negative") << qint64(3) << qint64(3) << qint64(4) << "1x10" << "3|0"
                                                    << "0 | 4" << "0 | 0" << true;
        // 6 - 2 leaves four whole packs. With no loose units negative no pack is opened, and the
        // log line about them is left out.
        QTest::newRow("no loose units negative") << qint64(6) << qint64(2) << qint64(0) << "1x15" << "2|0" << "0 | 0"
                                                 << "4 | 0" << false;
        // Nothing can be settled, so the whole negative amount remains; the loose units are still
        // logged as needed.
        QTest::newRow("nothing bought") << qint64(0) << qint64(3) << qint64(2) << "1x10" << "0|0" << "3 | 2" << "0 | 0"
                                        << true;
        // More loose units settled than a pack holds: the opened pack cannot go below empty.
        QTest::newRow("loose past a pack") << qint64(5) << qint64(3) << qint64(15) << "1x10" << "3|15" << "0 | 0"
                                           << "1 | 0" << true;
    }
    // Runs the proposal on one row and reads the balances from it. In the last data row 5 - 3
    // leaves two packs and one is opened; 10 - 15 would be below zero and is held at 0, so "1 | 0"
    // comes in.
    void proposalsAndBalances()
    {
        QFETCH(qint64, bought);
        QFETCH(qint64, packs);
        QFETCH(qint64, loose);
        QFETCH(QString, pack);
        QFETCH(QString, entries);
        QFETCH(QString, negative);
        QFETCH(QString, incoming);
        QFETCH(bool, looseLogged);
        QList<DummyBatchInventory> rows{rowOf(QStringLiteral("Dolo 650"), bought, packs, loose, pack)};
        rows[0].bulkAdjustController = QStringLiteral("99"); // replaced by the proposal
        Adjustment::proposeEntries(rows);
        const DummyBatchInventory &row = rows.first();
        QCOMPARE(row.bulkAdjustController + QLatin1Char('|') + row.looseAdjustController, entries);
        QCOMPARE(Adjustment::pairText(Adjustment::negativeBalance(row)), negative);
        QCOMPARE(Adjustment::pairText(Adjustment::incomingBalance(row)), incoming);
        // A proposal must keep the rules that are applied to typed entries, or Update would refuse
        // it untouched.
        QVERIFY(Adjustment::isValid(row));

        const QStringList lines = Logger::bufferedLines();
        // The loose line depends on the negative amount and not on the proposal: with 2 bought the
        // proposal is 0, yet two lines are logged.
        QCOMPARE(lines.size(), looseLogged ? 2 : 1);
        if (looseLogged)
            QVERIFY(lines.first().endsWith(QStringLiteral("Loose negative adjustment needed for Dolo 650 (Batch: B-Dolo 650): ")
                                           + QString::number(loose)));
        QVERIFY(lines.last().endsWith(QStringLiteral("Setting bulk adjustment to ") + row.bulkAdjustController
                                      + QStringLiteral(" & loose adjustment to ") + row.looseAdjustController
                                      + QStringLiteral(" for Dolo 650 (Batch: B-Dolo 650)")));
    }

    void entryRules_data()
    {
        QTest::addColumn<qint64>("bought");
        QTest::addColumn<qint64>("packs");
        QTest::addColumn<qint64>("loose");
        QTest::addColumn<QString>("bulkText");
        QTest::addColumn<QString>("looseText");
        QTest::addColumn<QString>("bulkError");
        QTest::addColumn<QString>("looseError");
        const QString overNegative = QStringLiteral("Error: quantity exceeds Negative Inventory");
        const QString overBought = QStringLiteral("Error: quantity exceeds Purchased Quantity");
        const QString overLoose = QStringLiteral("Error: cannot be more than tablets in Negative Inventory");
        // 4 is more than the 3 negative but not more than the 5 bought, so only the first limit is
        // broken.
        QTest::newRow("bulk over negative") << qint64(5) << qint64(3) << qint64(4) << "4" << "0" << overNegative << "";
        // 3 is within the 5 negative but above the 2 bought.
        QTest::newRow("bulk over bought") << qint64(2) << qint64(5) << qint64(0) << "3" << "" << overBought << "";
        // Both broken: the negative stock is named first.
        QTest::newRow("bulk over both") << qint64(2) << qint64(3) << qint64(0) << "4" << "" << overNegative << "";
        QTest::newRow("loose over negative") << qint64(5) << qint64(3) << qint64(4) << "3" << "5" << "" << overLoose;
        // The limits themselves are allowed; only going past them is an error.
        QTest::newRow("at the limits") << qint64(5) << qint64(3) << qint64(4) << "3" << "4" << "" << "";
        // An empty entry counts as 0 and so breaks no rule.
        QTest::newRow("cleared") << qint64(5) << qint64(3) << qint64(4) << "" << "" << "" << "";
        QTest::newRow("zeros") << qint64(0) << qint64(0) << qint64(0) << "0" << "0" << "" << "";
    }
    void entryRules()
    {
        QFETCH(qint64, bought);
        QFETCH(qint64, packs);
        QFETCH(qint64, loose);
        QFETCH(QString, bulkText);
        QFETCH(QString, looseText);
        QFETCH(QString, bulkError);
        QFETCH(QString, looseError);
        // Typed into the dialog, so the marks and the refusal of Update are seen too.
        openWindow();
        // Filled before the dialog is opened, because opening reads these rows and writes the
        // proposals into them.
        NegativeinventoryProvider::session().dummyBatchInventory = {rowOf(QStringLiteral("Dolo 650"), bought, packs, loose,
                                                             QStringLiteral("1x10"))};
        int runs = 0;
        auto dialog = openOver([&runs](QPointer<NegativeInventoryAdjustDialog>) -> QCoro::Task<void> {
            ++runs;
            co_return;
        });
        // Clears the proposal first, as keys would otherwise add to it.
        dialog->bulkInput(0)->clear();
        QTest::keyClicks(dialog->bulkInput(0), bulkText);
        dialog->looseInput(0)->clear();
        QTest::keyClicks(dialog->looseInput(0), looseText);
        const DummyBatchInventory &row = NegativeinventoryProvider::session().dummyBatchInventory.first();
        // The rows keep the text as typed, broken or empty, and not a corrected number.
        QCOMPARE(row.bulkAdjustController, bulkText);
        QCOMPARE(row.looseAdjustController, looseText);
        QCOMPARE(dialog->bulkInput(0)->toolTip(), bulkError);
        QCOMPARE(dialog->looseInput(0)->toolTip(), looseError);
        // The mark and the tool tip must agree: an entry is marked exactly when it has an error to
        // show.
        QCOMPARE(dialog->bulkInput(0)->property("broken").toBool(), !bulkError.isEmpty());
        QCOMPARE(dialog->looseInput(0)->property("broken").toBool(), !looseError.isEmpty());

        QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isLoading());
        // One run when both entries keep their rules, none when either breaks one.
        QCOMPARE(runs, bulkError.isEmpty() && looseError.isEmpty() ? 1 : 0);
    }

    void tableShowsTheRows()
    {
        openWindow();
        NegativeinventoryProvider::session().dummyBatchInventory = threeRows();
        // No action is given, which will do here because Update is not pressed.
        auto dialog = openOver({});
        QCOMPARE(dialog->title(), QStringLiteral("Adjust Negative Inventory"));
        QCOMPARE(dialog->headingText(NegativeInventoryAdjustDialog::BalanceQty), QStringLiteral("Balance Qty\nBulk|Loose"));
        QCOMPARE(dialog->headingText(NegativeInventoryAdjustDialog::SerialNo), QStringLiteral("S.No"));
        QCOMPARE(dialog->rowCount(), 3);
        using C = NegativeInventoryAdjustDialog;
        // Serial numbers start at 1, so the row at index 2 shows 3.
        QCOMPARE(dialog->cellText(2, C::SerialNo), QStringLiteral("3"));
        QCOMPARE(dialog->cellText(2, C::ItemName), QStringLiteral("Pan 40"));
        QCOMPARE(dialog->cellText(2, C::Pack), QStringLiteral("1x15"));
        QCOMPARE(dialog->cellText(2, C::Batch), QStringLiteral("B-Pan 40"));
        QCOMPARE(dialog->cellText(0, C::Bought), QStringLiteral("5"));
        QCOMPARE(dialog->cellText(0, C::Negative), QStringLiteral("3 | 4"));
        // The entries are read here as "bulk|loose" without blanks, while the balances have blanks
        // around the bar.
        QCOMPARE(dialog->cellText(0, C::AdjustNow), QStringLiteral("3|4"));
        QCOMPARE(dialog->cellText(0, C::BalanceNegative), QStringLiteral("0 | 0"));
        QCOMPARE(dialog->cellText(0, C::BalanceQty), QStringLiteral("1 | 6"));
        QCOMPARE(dialog->cellText(1, C::AdjustNow), QStringLiteral("2|0"));
        QCOMPARE(dialog->cellText(1, C::BalanceNegative), QStringLiteral("1 | 4"));
        QCOMPARE(dialog->cellText(1, C::BalanceQty), QStringLiteral("0 | 0"));
        // Only the two rows with loose units negative asked for them.
        int looseLines = 0;
        for (const QString &line : Logger::bufferedLines())
            looseLines += line.contains(QStringLiteral("Loose negative adjustment needed for ")) ? 1 : 0;
        // Two of the three rows have loose units negative. A higher count would mean the proposals
        // were made more than once.
        QCOMPARE(looseLines, 2);
        // While the dialog is open the session points to it; the closing tests below check that
        // this is cleared again.
        QCOMPARE(NegativeinventoryProvider::session().negativeInventoryDialogKey.data(), static_cast<QObject *>(dialog.get()));
        for (int r = 0; r < dialog->rowCount(); ++r) {
            QVERIFY(dialog->bulkInput(r)->width() >= 60 && dialog->bulkInput(r)->width() <= 80);
            QCOMPARE(dialog->bulkInput(r)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        }
    }

    void balancesFollowTheTyping()
    {
        openWindow();
        NegativeinventoryProvider::session().dummyBatchInventory = threeRows();
        auto dialog = openOver({});
        using C = NegativeInventoryAdjustDialog;
        // Clearing both entries counts them as 0.
        dialog->bulkInput(0)->clear();
        // With 0 and 0 the whole 3 | 4 stays negative, and all 5 packs come in unopened.
        dialog->looseInput(0)->clear();
        QCOMPARE(dialog->cellText(0, C::BalanceNegative), QStringLiteral("3 | 4"));
        QCOMPARE(dialog->cellText(0, C::BalanceQty), QStringLiteral("5 | 0"));
        QVERIFY(dialog->bulkInput(0)->toolTip().isEmpty());
        QTest::keyClicks(dialog->bulkInput(0), QStringLiteral("1"));
        QTest::keyClicks(dialog->looseInput(0), QStringLiteral("2"));
        QCOMPARE(dialog->cellText(0, C::BalanceNegative), QStringLiteral("2 | 2"));
        // Of 5 packs one settles the bulk and one is opened for the 2 loose units, which leaves 3
        // packs and 10 - 2 = 8 units.
        QCOMPARE(dialog->cellText(0, C::BalanceQty), QStringLiteral("3 | 8"));
        // The other rows are untouched.
        QCOMPARE(dialog->cellText(1, C::BalanceQty), QStringLiteral("0 | 0"));
    }

    void inputsTakeDigitsOnly()
    {
        openWindow();
        NegativeinventoryProvider::session().dummyBatchInventory = threeRows();
        auto dialog = openOver({});
        dialog->bulkInput(0)->clear();
        // Letters, sign, point and blank are dropped one by one, and the digits around them join
        // up to 12.
        QTest::keyClicks(dialog->bulkInput(0), QStringLiteral("a1-.2 x"));
        QCOMPARE(dialog->bulkInput(0)->text(), QStringLiteral("12"));
        // 12 is above the 3 packs negative and is stored all the same: the filter looks at
        // characters, the limits are a separate check.
        QCOMPARE(NegativeinventoryProvider::session().dummyBatchInventory.first().bulkAdjustController, QStringLiteral("12"));
    }

    void doublePressRunsOnce()
    {
        openWindow();
        NegativeinventoryProvider::session().dummyBatchInventory = threeRows();
        int runs = 0;
        auto dialog = openOver([&runs](QPointer<NegativeInventoryAdjustDialog>) -> QCoro::Task<void> {
            ++runs;
            // Keeps the first update running long enough for the second click and the direct call
            // to meet it.
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        });
        QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
        QVERIFY(dialog->isLoading());
        QVERIFY(dialog->updateButton()->isLoading());
        QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
        // A press that reaches the handler directly is ignored too.
        QCoro::waitFor(dialog->handleUpdate());
        QCOMPARE(runs, 1);
        QTRY_VERIFY(!dialog->isLoading());
        QVERIFY(!dialog->updateButton()->isLoading());
        // The action did not close the dialog, so finishing an update leaves it open.
        QVERIFY(dialog->isVisible());
        QCOMPARE(runs, 1);
    }

    // By keys alone: the first proposal has the focus, selected; Enter in an entry updates
    // once, and not while an entry breaks its rule.
    void keysAloneUpdate()
    {
        openWindow();
        NegativeinventoryProvider::session().dummyBatchInventory = threeRows();
        int runs = 0;
        auto dialog = openOver([&runs](QPointer<NegativeInventoryAdjustDialog>) -> QCoro::Task<void> {
            ++runs;
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        });
        QTRY_COMPARE(QApplication::focusWidget(), dialog->bulkInput(0));
        // The keys replace the proposal because it is selected; otherwise the 3 would remain and
        // the entry would not read "99".
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("99"));
        QCOMPARE(dialog->bulkInput(0)->text(), QStringLiteral("99"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // That nothing happens cannot be waited for, so a late run gets a fixed time to show
        // itself.
        QTest::qWait(50);
        QCOMPARE(runs, 0);
        // Selected again so that the 1 takes the place of the 99 instead of joining it.
        dialog->bulkInput(0)->selectAll();
        QTest::keyClicks(dialog->bulkInput(0), QStringLiteral("1"));
        QTest::keyClick(dialog->bulkInput(0), Qt::Key_Return);
        QTRY_COMPARE(runs, 1);
        QTRY_VERIFY(!dialog->isLoading());
        // Enter could reach the update both through the entry and through a default button; the
        // pause would let such a second run be counted.
        QTest::qWait(50);
        QCOMPARE(runs, 1);
    }

    void failingUpdateKeepsTheDialog()
    {
        openWindow();
        NegativeinventoryProvider::session().dummyBatchInventory = threeRows();
        int runs = 0;
        auto dialog = openOver([&runs](QPointer<NegativeInventoryAdjustDialog>) -> QCoro::Task<void> {
            ++runs;
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            // Thrown after the wait, so it comes out of the awaited task and not out of the click.
            throw std::runtime_error("stock service down");
        });
        QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isLoading());
        QVERIFY(dialog->isVisible());
        QVERIFY(logContains(QStringLiteral("Error updating negative inventory: stock service down")));
        // The entries are as they were, so the user does not have to type them again.
        QCOMPARE(dialog->cellText(0, NegativeInventoryAdjustDialog::AdjustNow), QStringLiteral("3|4"));
        // The user may try again.
        QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
        // The second press is accepted only if the failure ended the loading state; this run
        // throws as well.
        QTRY_COMPARE(runs, 2);
        QTRY_VERIFY(!dialog->isLoading());
    }

    void updateClosesWithItsValue()
    {
        openWindow();
        NegativeinventoryProvider::session().dummyBatchInventory = threeRows();
        QString seenBulk;
        // The task ends when the dialog closes and carries the value given to closeWith().
        auto task = NegativeInventoryAdjustDialog::show(
            m_window.get(), 1200, [&seenBulk](QPointer<NegativeInventoryAdjustDialog> dialog) -> QCoro::Task<void> {
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                // A lambda coroutine reads its captures from the lambda object even after a wait,
                // so whoever holds the action must keep it until the update is over.
                seenBulk = NegativeinventoryProvider::session().dummyBatchInventory.at(1).bulkAdjustController;
                // The dialog may have gone during the wait, so the guarded pointer is tested
                // before use.
                if (dialog)
                    dialog->closeWith(QStringLiteral("adjusted"));
            });
        auto *dialog = openDialog<NegativeInventoryAdjustDialog>(m_window.get());
        QVERIFY(dialog);
        // Put into the second row, so reading it at index 1 in the action shows that an entry
        // reaches its own row before the update runs.
        dialog->bulkInput(1)->setText(QStringLiteral("1"));
        QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
        // Runs the event loop until the dialog has closed; the action's wait and its closeWith()
        // happen in here.
        const std::optional<QVariant> value = QCoro::waitFor(std::move(task));
        QVERIFY(value);
        QCOMPARE(value->toString(), QStringLiteral("adjusted"));
        QCOMPARE(seenBulk, QStringLiteral("1"));
        QVERIFY(!NegativeinventoryProvider::session().negativeInventoryDialogKey);
    }

    void closeIconClosesWithoutAValue()
    {
        openWindow();
        NegativeinventoryProvider::session().dummyBatchInventory = threeRows();
        int runs = 0;
        auto task = NegativeInventoryAdjustDialog::show(m_window.get(), 1200,
                                                        [&runs](QPointer<NegativeInventoryAdjustDialog>) -> QCoro::Task<void> {
                                                            ++runs;
                                                            co_return;
                                                        });
        auto *dialog = openDialog<NegativeInventoryAdjustDialog>(m_window.get());
        QVERIFY(dialog);
        dialog->looseInput(0)->setText(QStringLiteral("2"));
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        // No value at all, which the opener can tell apart from a close that carries one.
        QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<QVariant>());
        QCOMPARE(runs, 0);
        // The entries stay in the rows for the opener.
        QCOMPARE(NegativeinventoryProvider::session().dummyBatchInventory.first().looseAdjustController, QStringLiteral("2"));
        // Closing without an update has to clear the session's pointer too.
        QVERIFY(!NegativeinventoryProvider::session().negativeInventoryDialogKey);
    }
};

QTEST_MAIN(TestNegativeInventoryDialog)
#include "test_negative_inventory_dialog.moc"
