// The extra costs of a purchase invoice: the dialog that adds one, by keys, refusing bad
// names and amounts; the chips that show and remove them; the total and the submission.
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/views/additional_cost_chips.h"
#include "purchase/views/additional_cost_dialog.h"
#include "support/app_fixture.h"
#include "support/flash_text.h"
#include "support/open_dialog.h"
#include "support/purchase_stand_in.h"
#include "widgets/buttons/focusable_button.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

// Runs each test on a fresh fixture, page and provider bundle. Tests change the invoice through
// its provider or through the dialog and chips, then read the result back from the provider, so no
// cost carries over from one test or data row to the next.
class TestAdditionalCosts : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Page pushed by the fixture. Dialogs are opened on it and the bundle is built on it, so it
    // has to outlive both; nothing here deletes it.
    QWidget *m_screen = nullptr;
    // Built on m_screen in init() and only set to null in cleanup(), never deleted here.
    PurchaseInvoiceMultiProvider *m_bundle = nullptr;

    PurchaseInvoiceProvider *invoice() { return m_bundle->invoice(); }

    // Starts the dialog's coroutine and keeps it in the caller's task while the test works the
    // dialog. The caller must wait for that task after closing the dialog, and must check the
    // result for null, which means no dialog showed up in time.
    AdditionalCostDialog *openCostDialog(QCoro::Task<void> &task)
    {
        task = showAdditionalCostDialog(m_screen);
        AdditionalCostDialog *dialog = nullptr;
        // QTRY_VERIFY leaves its function with a bare return on failure, which a function
        // returning a pointer can't compile. The lambda takes that return, so a timeout is
        // recorded as a failure and dialog stays null.
        [&] { QTRY_VERIFY((dialog = openDialog<AdditionalCostDialog>(m_screen->window()))); }();
        return dialog;
    }

    // Asks a temporary controller over the given state for the costs and copies them into a plain
    // array, so a test can compare names, amounts, choices and their order in one go.
    static QJsonArray submittedCosts(PurchaseInvoiceProvider *state)
    {
        // What the submission sends as its "additionalCosts".
        QJsonArray costs;
        for (const auto &entry : PurchaseInvoiceMainController(state).additionalCostsJson())
            costs.append(entry.toObject());
        return costs;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row. The window is
    // shown last because the focus checks need a visible window.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_screen = m_fixture->pushPage();
        m_bundle = new PurchaseInvoiceMultiProvider(m_screen);
        m_bundle->wire();
        m_fixture->window()->show();
    }
    // Runs after a failed test too. The bundle pointer is dropped before the fixture goes, so it
    // never points into a page that has been torn down.
    void cleanup()
    {
        m_bundle = nullptr;
        m_fixture.reset();
    }

    // Typed from the keyboard alone: name, Enter, amount, Enter, the choice, Enter, Submit.
    void aCostTypedByKeysBecomesAChipTheTotalAndTheSubmission()
    {
        typePurchaseInvoice(*invoice(), "SUP-0001", "29AB", "A-1", "05-Mar-26",
                            typedPurchaseRow("SKU-000001", "100", "2", "0", "150"));
        PurchaseInvoiceMainController(invoice()).completeCalculationFunction();
        // Taken after the calculation has run, so the later difference of 150 can only come from
        // the added cost.
        const double before = invoice()->displayTotal();
        // Built before the cost exists: the chip checked below has to appear through the
        // provider's change, not through a first build.
        AdditionalCostChips chips(invoice());

        QCoro::Task<void> task;
        AdditionalCostDialog *dialog = openCostDialog(task);
        QVERIFY(dialog);
        // Focus arrives through the event loop after the dialog opens, hence the retry. The later
        // focus moves answer a key directly and are checked at once.
        QTRY_VERIFY(dialog->nameField()->hasFocus());
        QTest::keyClicks(dialog->nameField(), "Freight");
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
        QVERIFY(dialog->amountField()->hasFocus());
        QTest::keyClicks(dialog->amountField(), "150");
        QTest::keyClick(dialog->amountField(), Qt::Key_Return);
        QVERIFY(dialog->quantityChoice()->hasFocus());
        // Right moves from the quantity choice to the rupee one and checks it. Without this step
        // the cost would go out with the default choice, and the "rupee_value" below would not
        // match.
        QTest::keyClick(dialog->quantityChoice(), Qt::Key_Right);
        QVERIFY(dialog->rupeeValueChoice()->isChecked());
        // Enter on a choice only moves on to Submit; the next Enter, on the button itself, is what
        // submits.
        QTest::keyClick(dialog->rupeeValueChoice(), Qt::Key_Return);
        QVERIFY(dialog->submitButton()->hasFocus());
        QTest::keyClick(dialog->submitButton(), Qt::Key_Return);
        // Lets the coroutine run to its end before the invoice is read. The task is moved in, so
        // it can't be used again.
        QCoro::waitFor(std::move(task));

        QCOMPARE(invoice()->additionalCosts().size(), 1);
        QCOMPARE(chips.chips().size(), 1);
        QCOMPARE(chips.chips().first()->textLabel()->text(), QStringLiteral("Add: Freight Rs. 150"));
        QVERIFY(chips.chips().first()->closeButton());
        QCOMPARE(invoice()->displayTotal(), before + 150);
        // The amount is sent as the text "150", not as a number, and the choice as a word.
        QCOMPARE(submittedCosts(invoice()),
                 (QJsonArray{QJsonObject{{"name", "Freight"}, {"amount", "150"}, {"distributeBy", "rupee_value"}}}));
    }

    void badNamesAndAmountsAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("zero") << "Freight" << "0" << false;
        QTest::newRow("zero with decimals") << "Freight" << "0.0" << false;
        QTest::newRow("a lone point") << "Freight" << "." << false;
        QTest::newRow("empty amount") << "Freight" << "" << false;
        QTest::newRow("blank name") << "   " << "10" << false;
        QTest::newRow("empty name") << "" << "10" << false;
        // No digit is needed before the point, and the text is stored as ".5" rather than
        // rewritten as "0.5".
        QTest::newRow("half a rupee") << "Handling" << ".5" << true;
        // Together with the "blank name" row this fixes the rule: a name of blanks alone is
        // refused, but an accepted name keeps its outer blanks.
        QTest::newRow("blanks kept as typed") << " Freight " << "12.50" << true;
    }
    // Builds the dialog directly instead of through the coroutine, so its result and fields can
    // still be read after the click.
    void badNamesAndAmountsAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QFETCH(bool, accepted);
        AdditionalCostDialog dialog(m_screen, invoice());
        dialog.show();
        dialog.nameField()->setText(name);
        dialog.amountField()->setText(amount);
        dialog.submitButton()->click();
        if (!accepted) {
            QCOMPARE(flashText(&dialog), AdditionalCostDialog::kInvalidMessage);
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.nameField()->text(), name);
            QCOMPARE(dialog.amountField()->text(), amount);
            QVERIFY(invoice()->additionalCosts().isEmpty());
            // A refused row ends here; the checks below hold only for a cost that was added.
            return;
        }
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(invoice()->additionalCosts().size(), 1);
        QCOMPARE(invoice()->additionalCosts().first().name, name);
        QCOMPARE(invoice()->additionalCosts().first().amount, amount);
        // Nobody touched the choices, so this is the dialog's default.
        QCOMPARE(invoice()->additionalCosts().first().distributeBy, int(AdditionalCost::ByQuantity));
    }

    // Each wrong key is dropped by itself and the rest still land: "1.2.3" loses only its second
    // point and stands as "1.23".
    void theAmountTakesOnlyDigitsAndOnePoint_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stands");
        QTest::newRow("letters") << "1a2b" << "12";
        QTest::newRow("second point") << "1.2.3" << "1.23";
        QTest::newRow("minus") << "-5" << "5";
        QTest::newRow("comma") << "1,5" << "15";
    }
    void theAmountTakesOnlyDigitsAndOnePoint()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stands);
        AdditionalCostDialog dialog(m_screen, invoice());
        dialog.show();
        QTest::keyClicks(dialog.amountField(), typed);
        QCOMPARE(dialog.amountField()->text(), stands);
        // Pasted text passes the same check: refused whole.
        dialog.amountField()->clear();
        // insert() puts the whole text in at once, unlike the single keys above. The check accepts
        // either the filtered text or an empty field, but no stray character.
        dialog.amountField()->insert(typed);
        QVERIFY(dialog.amountField()->text() == stands || dialog.amountField()->text().isEmpty());
        QVERIFY(!dialog.amountField()->text().contains(QRegularExpression("[^0-9.]")));
    }

    void closingAddsNothingAndHandsTheKeysBack_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("close button") << false;
        QTest::newRow("escape") << true;
    }
    void closingAddsNothingAndHandsTheKeysBack()
    {
        QFETCH(bool, escape);
        // Lives on the stack as a child of m_screen. It is destroyed when the test returns, before
        // cleanup() takes the page down, so the page doesn't delete it a second time.
        QLineEdit supplierField(m_screen);
        supplierField.show();
        invoice()->supplierTextFocus().bind(&supplierField);
        QCoro::Task<void> task;
        AdditionalCostDialog *dialog = openCostDialog(task);
        QVERIFY(dialog);
        // Both fields hold values that Submit would accept, so an empty list afterwards shows that
        // closing itself discards them.
        QTest::keyClicks(dialog->nameField(), "Freight");
        dialog->amountField()->setText("40");
        if (escape)
            QTest::keyClick(dialog->nameField(), Qt::Key_Escape);
        else
            dialog->closeButton()->click();
        QCoro::waitFor(std::move(task));
        QVERIFY(invoice()->additionalCosts().isEmpty());
        // No supplier yet: the supplier field gets the keys.
        QTRY_VERIFY(supplierField.hasFocus());
    }

    void inViewModeNothingIsAddedOrRemoved()
    {
        invoice()->pushAdditionalCost({"Freight", "10", AdditionalCost::ByQuantity});
        AdditionalCostChips chips(invoice());
        QVERIFY(chips.chips().first()->closeButton());
        invoice()->setIsViewMode(true);
        QCOMPARE(chips.chips().size(), 1);
        // The chip is fetched anew after the switch to view mode instead of being held from before
        // it.
        QVERIFY(!chips.chips().first()->closeButton());
        chips.chips().first()->setFocus();
        QTest::keyClick(chips.chips().first(), Qt::Key_Delete);
        QCOMPARE(invoice()->additionalCosts().size(), 1);
        // Nobody closes a dialog here, so the coroutine has to finish on its own; if it waited for
        // an open dialog, this line would not return.
        QCoro::waitFor(showAdditionalCostDialog(m_screen));
        QVERIFY(!openDialog<AdditionalCostDialog>(m_screen->window()));
    }

    void twoEqualCostsAreTwoChipsAndOneGoesAtATime()
    {
        invoice()->pushAdditionalCost({"Freight", "10", AdditionalCost::ByQuantity});
        invoice()->pushAdditionalCost({"Loading", "5", AdditionalCost::ByRupeeValue});
        invoice()->pushAdditionalCost({"Freight", "10", AdditionalCost::ByQuantity});
        AdditionalCostChips chips(invoice(), m_screen);
        chips.show();
        QCOMPARE(chips.chips().size(), 3);
        // No rows are typed, so the total is the costs alone: 10 + 5 + 10.
        QCOMPARE(invoice()->displayTotal(), 25.0);
        // Keys: Right moves along the chips, Delete removes the focused one.
        chips.chips().first()->setFocus();
        QTRY_VERIFY(chips.chips().first()->hasFocus());
        QTest::keyClick(chips.chips().first(), Qt::Key_Right);
        QTest::keyClick(chips.chips().at(1), Qt::Key_Right);
        QVERIFY(chips.chips().at(2)->hasFocus());
        QTest::keyClick(chips.chips().at(2), Qt::Key_Delete);
        QCOMPARE(invoice()->additionalCosts().size(), 2);
        // Freight before Loading shows that the third cost went. Removing the first one equal to
        // it would have left Loading in front.
        QCOMPARE(invoice()->additionalCosts().at(0).name, QStringLiteral("Freight"));
        QCOMPARE(invoice()->additionalCosts().at(1).name, QStringLiteral("Loading"));
        QCOMPARE(chips.chips().size(), 2);
        // The last chip was deleted, so the focus falls back to the one that is now last, at place
        // 1.
        QVERIFY(chips.chips().at(1)->hasFocus());
        QCOMPARE(invoice()->displayTotal(), 15.0);
        chips.chips().first()->closeButton()->click();
        QCOMPARE(invoice()->additionalCosts().size(), 1);
        QCOMPARE(invoice()->additionalCosts().first().name, QStringLiteral("Loading"));
    }

    void aStaleChipRemovesNothing()
    {
        invoice()->pushAdditionalCost({"Freight", "10", AdditionalCost::ByQuantity});
        invoice()->pushAdditionalCost({"Loading", "5", AdditionalCost::ByQuantity});
        // Made for place 1, which is Loading at this moment. Removing place 0 then moves Loading
        // to 0, and Octroi takes place 1, so going by place alone would remove Octroi.
        AdditionalCostChip stale(invoice(), 1);
        invoice()->removeAdditionalCost(0);
        invoice()->pushAdditionalCost({"Octroi", "7", AdditionalCost::ByQuantity});
        // Place 1 now holds another cost.
        stale.removeCost();
        QCOMPARE(invoice()->additionalCosts().size(), 2);
    }

    void aCostWithoutNameOrAmountShowsNoChipButCounts()
    {
        // Appended straight to the provider's list, going round pushAdditionalCost(), to get
        // half-filled costs in.
        invoice()->additionalCosts().append({"", "30", AdditionalCost::ByQuantity});
        invoice()->additionalCosts().append({"Freight", " ", AdditionalCost::ByQuantity});
        invoice()->pushAdditionalCost({"Loading", "5", AdditionalCost::ByQuantity});
        AdditionalCostChips chips(invoice());
        QCOMPARE(chips.chips().size(), 1);
        // A cost that can't be shown gives a widget of no size rather than a null pointer.
        QWidget *none = showAdditionalCostWidget(0, invoice(), &chips);
        QCOMPARE(none->size(), QSize(0, 0));
        QCOMPARE(invoice()->additionalCosts().size(), 3);
        // The nameless 30 counts, the blank amount counts 0, and Loading adds 5.
        QCOMPARE(invoice()->displayTotal(), 35.0);
    }
};

QTEST_MAIN(TestAdditionalCosts)
#include "test_additional_costs.moc"
