// A salt's medicines chosen at the counter by keys alone, on the demo data of
// the stand-in: "/salt Paracetamol" in the item cell, the salt taken with the
// arrows and Enter, then its medicines in the side view walked with the
// arrows, Escape back to the item cell, and Enter putting one into the row.
// The steps build on one another and run in order on one signed-in window.
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "sales/grid/sales_batch_cell.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/grid/sales_item_cell.h"
#include "sales/grid/sales_item_row.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/alternate_view.h"
#include "sales/view/sales_side_view.h"
#include "sales/view/sales_view.h"
#include "support/counter_fixture.h"
#include "widgets/search/common_search.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

class TestCounterSaltKeys : public QObject, public CounterFixture {
    Q_OBJECT
    // The medicine the keys put into the row.
    QString m_chosenSku;

    AlternateView *alternates() const
    {
        return sell() && sell()->sideView() ? sell()->sideView()->alternateView() : nullptr;
    }
    int alternateWithKeys() const { return alternates() ? alternates()->focusedAlternate() : -1; }
    // Types the salt search into the first row's item cell (it has the keys)
    // and takes the salt entry with the arrows and Enter.
    void chooseTheSaltByKeys()
    {
        QLineEdit *field = itemRow(0)->item->field();
        QTRY_VERIFY2(field->hasFocus(), qPrintable(describe(QApplication::focusWidget())));
        // Emptied by keys first: the cell may still show the last search.
        for (int guard = 0; guard < 40 && !field->text().isEmpty(); ++guard)
            QTest::keyClick(field, Qt::Key_Backspace);
        QVERIFY(field->text().isEmpty());
        QTest::keyClicks(field, QStringLiteral("/salt Paracetamol"));
        CommonSearchBase *search = itemSearch(0);
        QTRY_VERIFY2_WITH_TIMEOUT(search->isListShown() && search->optionCount() > 0 && !sell()->isSearchPending(),
                                  "no salts offered", kServerWait);
        int index = -1;
        QStringList labels;
        for (int i = 0; i < search->optionCount(); ++i) {
            labels << search->optionLabelAt(i);
            if (index < 0 && search->optionLabelAt(i) == QLatin1String("Paracetamol"))
                index = i;
        }
        QVERIFY2(index >= 0, qPrintable(labels.join(QStringLiteral(" | "))));
        while (search->highlightedIndex() < index)
            QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!bill()->isLoading && bill()->showAlternateOnly
                                     && sell()->sideView()->shown() == SalesSideView::Shown::AlternatesOnly
                                     && alternates() && alternates()->alternateCount() >= 3,
                                 kServerWait);
    }

private Q_SLOTS:
    void initTestCase() { setUp(QSize(1366, 768)); }
    void cleanupTestCase() { tearDown(); }

    void signInByKeys()
    {
        m_fixture->navigator()->replaceAll(
            ScreenFactory::create(QStringLiteral("PhoneNumberScreen"), {false, QString()}));
        m_fixture->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        CounterFixture::signInByKeys();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY2_WITH_TIMEOUT(itemRow(0) && itemRow(0)->item->field()->hasFocus(), "the first item cell has no focus",
                                  2000);
    }

    void theSaltsMedicinesTakeTheKeys()
    {
        QVERIFY(sell());
        chooseTheSaltByKeys();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY2(alternateWithKeys() == 0,
                     qPrintable(QStringLiteral("after the salt the keys are on ") + describe(QApplication::focusWidget())));
        // The screen's deferred focus moves do not take them away again.
        QTest::qWait(300);
        QCOMPARE(alternateWithKeys(), 0);
        for (const AlternativeMedicineData &medicine : bill()->itemsList.first()->alternativeMedicines)
            QCOMPARE(medicine.saltComposition, QStringLiteral("Paracetamol"));
    }

    void theArrowsWalkThemAndEscapeGoesBackToTheItemCell()
    {
        QVERIFY(alternates());
        pressKeysInWindow(Qt::Key_Down);
        QCOMPARE(alternateWithKeys(), 1);
        pressKeysInWindow(Qt::Key_Down);
        QCOMPARE(alternateWithKeys(), 2);
        pressKeysInWindow(Qt::Key_Up);
        QCOMPARE(alternateWithKeys(), 1);
        QVERIFY(alternates()->tiles().at(1)->hasKeys());
        // Nothing was put into the row meanwhile.
        QVERIFY(bill()->itemsList.first()->skuID.isEmpty());
        pressKeysInWindow(Qt::Key_Escape);
        QTRY_VERIFY2(itemRow(0)->item->field()->hasFocus(),
                     qPrintable(QStringLiteral("after Escape the keys are on ") + describe(QApplication::focusWidget())));
        // Escape only handed the keys back: the screen and the salt's medicines stay.
        QCOMPARE(screenClass(m_fixture->navigator()), QStringLiteral("SalesView"));
        QCOMPARE(sell()->sideView()->shown(), SalesSideView::Shown::AlternatesOnly);
        QVERIFY(bill()->itemsList.first()->skuID.isEmpty());
    }

    void enterPutsTheChosenMedicineIntoTheRow()
    {
        QVERIFY(sell());
        chooseTheSaltByKeys();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(alternateWithKeys(), 0);
        pressKeysInWindow(Qt::Key_Down);
        pressKeysInWindow(Qt::Key_Down);
        QCOMPARE(alternateWithKeys(), 2);
        const QList<AlternativeMedicineData> offered = bill()->itemsList.first()->alternativeMedicines;
        m_chosenSku = offered.at(2).skuID;
        QVERIFY(!m_chosenSku.isEmpty());
        pressKeysInWindow(Qt::Key_Return);
        std::shared_ptr<SalesGridData> first = bill()->itemsList.first();
        QTRY_COMPARE_WITH_TIMEOUT(first->skuID, m_chosenSku, kServerWait);
        QTRY_VERIFY_WITH_TIMEOUT(!bill()->isLoading, kServerWait);
        QCOMPARE(first->selectedItem.medicineName, offered.at(2).medicineName);
        QCOMPARE(first->itemName, offered.at(2).medicineName);
        // The medicine's own stock and alternates show, and the keys go on to its batch.
        QTRY_COMPARE(sell()->sideView()->shown(), SalesSideView::Shown::StockAndAlternates);
        QTRY_VERIFY2(itemRow(0)->batch->field()->hasFocus(),
                     qPrintable(QStringLiteral("after the medicine the keys are on ")
                                + describe(QApplication::focusWidget())));
        QTRY_COMPARE(itemRow(0)->item->field()->text(), offered.at(2).medicineName);
    }
};

QTEST_MAIN(TestCounterSaltKeys)
#include "test_counter_salt_keys.moc"
