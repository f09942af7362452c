// The choice of the bill to print: its buttons, its first focus, and coming back from a preview.
#include "core/navigation/navigator.h"
#include "core/utils/dialog_await.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/bill_option_dialog.h"
#include "support/app_fixture.h"
#include "support/open_dialog.h"
#include "widgets/responsive.h"

#include <QPushButton>
#include <QtTest>
#include <memory>

// Opens the bill choice over a page of a live navigator and follows what a key, a click or a
// navigation does to it. Four flags on a tab model decide the buttons; a pressed button hides the
// dialog and puts a preview on the navigator, recognised by its first route argument. Two ways of
// opening are used: open() where only the dialog matters, and awaitDialog() where the pending task
// must show whether the choice is still undecided. The fixture and page are rebuilt for each run,
// as the dialogs take the page as parent.
class TestBillOptionDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    QWidget *m_page = nullptr;

    // The flags come in the order of the buttons: sale, auxiliary, return, return auxiliary. So
    // tabWith(true, false, true, false) stands for "GST Invoice" and "Return Slip".
    static std::shared_ptr<SalesTabModel> tabWith(bool sale, bool aux, bool ret, bool retAux)
    {
        auto tab = std::make_shared<SalesTabModel>();
        tab->hasSalesBill = sale;
        tab->hasAuxBill = aux;
        tab->hasReturnBill = ret;
        tab->hasReturnAuxBill = retAux;
        return tab;
    }
    // Keeps the dialog's own button order, so a comparison also fails when the right buttons stand
    // in the wrong order.
    static QStringList labels(const BillOptionDialog &dialog)
    {
        QStringList texts;
        for (QPushButton *b : dialog.buttons())
            texts << b->text();
        return texts;
    }
    // A page without route arguments gives an empty string, so a test that is still on the plain
    // page fails its comparison instead of calling first() on an empty list.
    static QString previewOf(Navigator *nav)
    {
        const QVariantList args = Navigator::routeArguments(nav->currentPage());
        return args.isEmpty() ? QString() : args.first().toString();
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        Responsive::init(1200);
        m_page = m_fixture->pushPage();
    }
    void cleanup() { m_fixture.reset(); }

    void buttonsAndFirstFocus_data()
    {
        QTest::addColumn<bool>("sale");
        QTest::addColumn<bool>("aux");
        QTest::addColumn<bool>("ret");
        QTest::addColumn<bool>("retAux");
        QTest::addColumn<QStringList>("shown");
        // Empty means that no button may hold the focus; buttonsAndFirstFocus() branches on it.
        QTest::addColumn<QString>("focused");
        QTest::newRow("sale and return") << true << false << true << false
                                         << QStringList{"GST Invoice", "Return Slip"} << "GST Invoice";
        // Without a "GST Invoice" button nothing is focused, so Enter does not pick one of the
        // auxiliary bills by default.
        QTest::newRow("both auxiliary bills") << false << true << false << true
                                              << QStringList{"Other Product Information", "Return Aux Slip"}
                                              << QString();
        QTest::newRow("all four") << true << true << true << true
                                  << QStringList{"GST Invoice", "Other Product Information", "Return Slip",
                                                 "Return Aux Slip"}
                                  << "GST Invoice";
        QTest::newRow("sale and aux") << true << true << false << false
                                      << QStringList{"GST Invoice", "Other Product Information"} << "GST Invoice";
    }
    void buttonsAndFirstFocus()
    {
        QFETCH(bool, sale);
        QFETCH(bool, aux);
        QFETCH(bool, ret);
        QFETCH(bool, retAux);
        QFETCH(QStringList, shown);
        QFETCH(QString, focused);
        const auto tab = tabWith(sale, aux, ret, retAux);
        BillOptionDialog dialog(1200, 800, tab, m_page);
        // Compared before open(): the buttons exist as soon as the dialog is constructed.
        QCOMPARE(labels(dialog), shown);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (focused.isEmpty()) {
            // That something does not happen cannot be polled for, so a focus change still in the
            // event queue gets 20 ms to arrive before the buttons are checked.
            QTest::qWait(20);
            for (QPushButton *b : dialog.buttons())
                QVERIFY2(!b->hasFocus(), qPrintable(b->text()));
        } else {
            QTRY_VERIFY(dialog.button(focused)->hasFocus());
        }
        // The box: 0.3 of the width and 0.5 of the height of the window.
        QCOMPARE(dialog.card()->size(), QSize(360, 400));
    }

    // Enter on the focused "GST Invoice" opens the sales bill at once.
    void enterOpensTheSalesBill()
    {
        const auto tab = tabWith(true, false, true, false);
        BillOptionDialog dialog(1200, 800, tab, m_page);
        dialog.open();
        QTRY_VERIFY(dialog.button(QStringLiteral("GST Invoice"))->hasFocus());
        // The key event goes straight to the named button, focused or not; the wait for focus
        // before it is what shows that a typed Enter would land there.
        QTest::keyClick(dialog.button(QStringLiteral("GST Invoice")), Qt::Key_Return);
        QCOMPARE(previewOf(m_fixture->navigator()), QStringLiteral("GST INVOICE"));
        QVERIFY(!dialog.isVisible());
        // 0 is QDialog::Rejected, so going to the preview hides the dialog without accepting it.
        QCOMPARE(dialog.result(), 0);
    }

    // Closing the preview returns to the choice, and another bill can be opened.
    void previewAndBackToTheChoice()
    {
        const auto tab = tabWith(true, false, true, false);
        auto *dialog = new BillOptionDialog(1200, 800, tab, m_page);
        // Not awaited yet: the task stays pending while the test clicks, and awaitDialog() itself
        // shows the dialog.
        QCoro::Task<std::optional<int>> waiting = awaitDialog(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->button(QStringLiteral("Return Slip")), Qt::LeftButton);
        QCOMPARE(previewOf(m_fixture->navigator()), QStringLiteral("RETURN INVOICE"));
        QVERIFY(!dialog->isVisible());
        // Hidden is not finished: whoever awaits the choice must not go on while the preview is
        // open.
        QVERIFY(!waiting.isReady());

        m_fixture->navigator()->pop();
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page);
        // The focus comes back to the button that was used, not to "GST Invoice" as on the first
        // opening.
        QTRY_VERIFY(dialog->button(QStringLiteral("Return Slip"))->hasFocus());

        QTest::mouseClick(dialog->button(QStringLiteral("GST Invoice")), Qt::LeftButton);
        QCOMPARE(previewOf(m_fixture->navigator()), QStringLiteral("GST INVOICE"));
        m_fixture->navigator()->pop();
        QTRY_VERIFY(dialog->isVisible());
        // Escape closes the choice itself.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(QCoro::waitFor(std::move(waiting)), std::optional<int>(QDialog::Rejected));
        // Deleted only after the task has ended, as awaitDialog() was given the raw pointer.
        delete dialog;
    }

    // A preview that leaves for another page takes the choice with it.
    void previewReplacedClosesTheChoice()
    {
        const auto tab = tabWith(true, true, false, false);
        auto *dialog = new BillOptionDialog(1200, 800, tab, m_page);
        QCoro::Task<std::optional<int>> waiting = awaitDialog(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->button(QStringLiteral("Other Product Information")), Qt::LeftButton);
        QCOMPARE(previewOf(m_fixture->navigator()), QStringLiteral("PRODUCT INFORMATION"));
        // Nothing touches the dialog from here on, so the wait can end only through the change of
        // pages. It ends with the same result as Escape.
        m_fixture->navigator()->replaceAll(new QWidget);
        QCOMPARE(QCoro::waitFor(std::move(waiting)), std::optional<int>(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
        delete dialog;
    }

    void clickBesideCloses()
    {
        const auto tab = tabWith(true, false, true, false);
        BillOptionDialog dialog(1200, 800, tab, m_page);
        QCoro::Task<std::optional<int>> waiting = awaitDialog(&dialog);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The dialog's surface reaches beyond its card, and (5, 5) must lie on that surface but
        // outside the card for the click to count as beside it.
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(QCoro::waitFor(std::move(waiting)), std::optional<int>(QDialog::Rejected));
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page);
    }
};

QTEST_MAIN(TestBillOptionDialog)
#include "test_bill_option_dialog.moc"
