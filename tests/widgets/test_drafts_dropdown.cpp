/*
 * Tests the drafts dropdown: how records turn into row texts, how the panel opens and closes, and
 * how a draft is selected or deleted. Most tests build a Screen, which owns the window and the
 * list of drafts and records what the dropdown's callbacks receive. A delete goes from the row's
 * button through a confirmation dialog to an awaited callback, and the list is changed after that
 * callback answers. Several tests alter the list or remove the dropdown during that wait. The
 * window must be active before clicks are sent.
 */
#include "core/views/flash_bar.h"
#include "purchase/models/purchase_draft_model.h"
#include "purchase/models/purchase_return_draft_model.h"
#include "sales/model/sales_draft_model.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/drafts/drafts_drop_down_widget.h"
#include "widgets/dropdowns/dropdown_layer.h"
#include "widgets/responsive.h"

#include <QCoroTimer>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
SalesDraftModel salesDraft(const QString &id, const QString &name, const QString &mobile, int items, double total)
{
    SalesDraftModel d;
    d.draftID = id;
    d.name = name;
    d.mobileNo = mobile;
    d.itemCount = items;
    d.totalAmount = total;
    return d;
}

// Differs from returnDraft in name, count, amount and date, so a text taken from the wrong record
// kind shows up in the comparison.
PurchaseDraftModel invoiceDraft()
{
    PurchaseDraftModel d;
    d.supplierName = QStringLiteral("Medline");
    d.itemCount = 4;
    d.totalValue = 1200;
    d.invoiceDate = QStringLiteral("12-Mar-24");
    return d;
}

PurchaseReturnDraftModel returnDraft()
{
    PurchaseReturnDraftModel d;
    d.supplierName = QStringLiteral("Pharma Co");
    d.itemCount = 2;
    d.returnAmount = 99.9;
    d.returnDate = QStringLiteral("01-Apr-24");
    return d;
}

// Collects the texts of the labels with this object name below the row. An empty result means that
// the label was not made at all, as a label with an empty text would still add an entry.
QStringList labelTexts(QWidget *row, const QString &name)
{
    QStringList texts;
    for (QLabel *label : row->findChildren<QLabel *>(name))
        texts << label->text();
    return texts;
}

// A screen with a sales drafts dropdown at its top right.
struct Screen {
    // Members are destroyed in reverse order, so the window and the dropdown inside it go last,
    // after the lists. The dropdown must not read its drafts while it is being destroyed.
    QWidget window;
    // The dropdown is given the address of this list, so a test that changes it here also changes
    // what the dropdown shows and deletes from.
    QList<SalesDraftModel> drafts;
    QList<int> selected;
    // Notes for each selection whether the panel was still open at that moment, which could not be
    // told afterwards.
    QList<bool> openWhenSelected;
    QList<SalesDraftModel> deleteCalls;
    int refreshes = 0;
    // The server's answer to a delete; the delete waits `deleteDelayMs` first.
    bool deleteResult = true;
    int deleteDelayMs = 0;
    // Runs after the delete has been recorded and before its delay, so it stands for a change to
    // the list while the answer is still on its way.
    std::function<void()> duringDelete;
    DraftsDropDownWidget *dropdown = nullptr;

    // Without withRefresh an empty function is passed, and the dropdown then makes no refresh
    // button.
    explicit Screen(bool withRefresh = false)
    {
        window.resize(1000, 800);
        // D1 has every field filled. D2 has no mobile number, items or amount, so its optional
        // labels are left out. The 0.125 of D3 can be held exactly in binary, so it is a true tie
        // for rounding to two places.
        drafts = {salesDraft(QStringLiteral("D1"), QStringLiteral("Asha Rao"), QStringLiteral("+919800000001"), 3, 245.5),
                  salesDraft(QStringLiteral("D2"), QStringLiteral("Walk-in"), QString(), 0, 0),
                  salesDraft(QStringLiteral("D3"), QStringLiteral("Vikram"), QStringLiteral("+919800000003"), 1, 0.125)};
        auto *column = new QVBoxLayout(&window);
        dropdown = new DraftsDropDownWidget(
            QStringLiteral("Sales Drafts"), &drafts, [this](int i) {
                selected << i;
                openWhenSelected << dropdown->isOpen();
            }, 800, 1000,
            AppIcons::Kind::Drafts,
            DraftsDropDownWidget::DeleteFn<SalesDraftModel>(
                [this](SalesDraftModel draft, QWidget *) -> QCoro::Task<bool> {
                    deleteCalls << draft;
                    if (duringDelete)
                        duringDelete();
                    if (deleteDelayMs > 0) {
                        // The timer repeats, but the first timeout resumes the coroutine, and
                        // leaving the block destroys the timer.
                        QTimer timer;
                        timer.start(deleteDelayMs);
                        co_await timer;
                    }
                    co_return deleteResult;
                }),
            withRefresh ? std::function<void()>([this] { ++refreshes; }) : std::function<void()>());
        column->addWidget(dropdown, 0, Qt::AlignRight | Qt::AlignTop);
        column->addStretch(1);
        window.show();
    }
    bool activate() { return QTest::qWaitForWindowActive(&window); }
    void clickButton() { QTest::mouseClick(dropdown, Qt::LeftButton, {}, QPoint(10, dropdown->height() / 2)); }
    // Opens the panel, presses the delete button of the row at index and returns the confirmation
    // dialog, which is expected to exist as soon as the click returns. The panel must be closed
    // beforehand, since a click on the button toggles it, and index must be within the list.
    WarningDialog *pressDelete(int index)
    {
        clickButton();
        QTest::mouseClick(dropdown->deleteButtons().at(index), Qt::LeftButton);
        return dropdown->confirmDialog();
    }
};
} // namespace

class TestDraftsDropdown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Responsive::init(1000.0); }

    void rowInfoPerRecordKind()
    {
        const DraftRowInfo p = draftRowInfo(invoiceDraft());
        QCOMPARE(p.name, QStringLiteral("Medline"));
        QCOMPARE(p.itemCount, 4);
        QCOMPARE(p.amount, 1200.0);
        QCOMPARE(p.secondaryText, QStringLiteral("12-Mar-24"));

        const DraftRowInfo r = draftRowInfo(returnDraft());
        QCOMPARE(r.name, QStringLiteral("Pharma Co"));
        QCOMPARE(r.amount, 99.9);
        QCOMPARE(r.secondaryText, QStringLiteral("01-Apr-24"));

        // A type with no row info of its own falls back to its plain text, so 42 gives the name
        // "42" with no count, amount or second line.
        const DraftRowInfo other = draftRowInfo(42);
        QCOMPARE(other.name, QStringLiteral("42"));
        QCOMPARE(other.itemCount, 0);
        QCOMPARE(other.amount, 0.0);
        QVERIFY(other.secondaryText.isEmpty());
    }

    void buttonSizesAndToggling()
    {
        Screen s;
        QVERIFY(s.activate());
        // With the window at 1000 x 800 this is 0.12 x 1000 = 120 by 0.03 x 800 = 24.
        QCOMPARE(s.dropdown->size(), QSize(120, 24)); // 0.12 W × 0.03 H
        QCOMPARE(s.dropdown->label(), QStringLiteral("Sales Drafts"));
        QVERIFY(!s.dropdown->arrowPointsUp());
        s.clickButton();
        QVERIFY(s.dropdown->isOpen());
        QVERIFY(s.dropdown->arrowPointsUp());
        QCOMPARE(s.dropdown->rows().size(), 3);
        // The layer covers the window, so the next click on the button lands outside the panel.
        QCOMPARE(s.dropdown->panelLayer()->geometry(), s.window.rect());
        // The layer has the same geometry as the window's rect, so a point mapped to the window
        // can be used unchanged as a point in the layer.
        const QPoint buttonPoint = s.dropdown->mapTo(&s.window, QPoint(10, 5));
        QTest::mouseClick(s.dropdown->panelLayer(), Qt::LeftButton, {}, buttonPoint);
        // The layer may go a little after the click, so its end is waited for before the closed
        // state is checked.
        QTRY_VERIFY(!s.dropdown->panelLayer());
        QVERIFY(!s.dropdown->isOpen());
        QVERIFY(!s.dropdown->arrowPointsUp());
        QVERIFY(s.selected.isEmpty());
        // And another opens it again.
        s.clickButton();
        QVERIFY(s.dropdown->isOpen());
    }

    void panelIsAnchoredUnderTheButtonsRightEdge()
    {
        Screen s;
        QVERIFY(s.activate());
        s.clickButton();
        QWidget *panel = s.dropdown->panel();
        QCOMPARE(panel->width(), 200); // 0.2 W
        const QPoint bottomRight = s.dropdown->mapTo(&s.window, QPoint(s.dropdown->width(), s.dropdown->height()));
        // QRect::right() is left + width - 1, so 1 is added to compare it with the button's outer
        // edge.
        QCOMPARE(panel->geometry().right() + 1, bottomRight.x());
        // The gap is a share of the button's height: 0.004 x 24 = 0.096, which rounds to 0, so the
        // panel starts right at the button's lower edge.
        QCOMPARE(panel->geometry().top(), bottomRight.y() + qRound(0.004 * s.dropdown->height()));
        QVERIFY(panel->height() >= 80);  // at least 0.1 H with drafts
        QVERIFY(panel->height() <= 320); // at most 0.4 H
    }

    void rowsShowNameCountAmountAndMobile()
    {
        Screen s;
        QVERIFY(s.activate());
        s.clickButton();
        const QList<QWidget *> rows = s.dropdown->rows();
        QCOMPARE(labelTexts(rows[0], QStringLiteral("draftName")), QStringList{QStringLiteral("Asha Rao")});
        QCOMPARE(labelTexts(rows[0], QStringLiteral("draftItems")), QStringList{QStringLiteral("3 items")});
        QCOMPARE(labelTexts(rows[0], QStringLiteral("draftAmount")), QStringList{QStringLiteral("₹245.50")});
        QCOMPARE(labelTexts(rows[0], QStringLiteral("draftSecondary")), QStringList{QStringLiteral("+919800000001")});
        // No lines and no total: only the name.
        QCOMPARE(labelTexts(rows[1], QStringLiteral("draftName")), QStringList{QStringLiteral("Walk-in")});
        QVERIFY(labelTexts(rows[1], QStringLiteral("draftItems")).isEmpty());
        QVERIFY(labelTexts(rows[1], QStringLiteral("draftAmount")).isEmpty());
        QVERIFY(labelTexts(rows[1], QStringLiteral("draftSecondary")).isEmpty());
        // One line reads "1 items"; the amount rounds half away from zero.
        QCOMPARE(labelTexts(rows[2], QStringLiteral("draftItems")), QStringList{QStringLiteral("1 items")});
        // 0.125 lies exactly between 0.12 and 0.13. Rounding half to even would give 0.12, so this
        // tells the two rules apart.
        QCOMPARE(labelTexts(rows[2], QStringLiteral("draftAmount")), QStringList{QStringLiteral("₹0.13")});
    }

    void purchaseListsShowTheirOwnTexts()
    {
        // The dropdown reads each record kind through the row info declared beside it.
        QList<PurchaseDraftModel> invoices{invoiceDraft()};
        QList<PurchaseReturnDraftModel> returns{returnDraft()};
        QWidget window;
        window.resize(1000, 800);
        auto *column = new QVBoxLayout(&window);
        // The template argument of DeleteFn names the record type and must match the list. The
        // delete callbacks are not triggered in this test, so their answer has no effect.
        auto *invoiceDrafts = new DraftsDropDownWidget(
            QStringLiteral("Invoice Drafts"), &invoices, [](int) {}, 800, 1000, AppIcons::Kind::FileCopy,
            DraftsDropDownWidget::DeleteFn<PurchaseDraftModel>(
                [](PurchaseDraftModel, QWidget *) -> QCoro::Task<bool> { co_return false; }));
        auto *returnDrafts = new DraftsDropDownWidget(
            QStringLiteral("Purchase Return Drafts"), &returns, [](int) {}, 800, 1000, AppIcons::Kind::FileCopy,
            DraftsDropDownWidget::DeleteFn<PurchaseReturnDraftModel>(
                [](PurchaseReturnDraftModel, QWidget *) -> QCoro::Task<bool> { co_return false; }));
        column->addWidget(invoiceDrafts);
        column->addWidget(returnDrafts);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Opens the panel, copies the first row's texts and closes it again. The texts are
        // gathered before removeOverlay because the labels belong to the panel.
        const auto shownTexts = [](DraftsDropDownWidget *dropdown) {
            dropdown->showOverlay();
            QStringList texts;
            // value(0) gives null for an empty list where at(0) would assert, so a missing row
            // ends as a failed comparison.
            if (QWidget *row = dropdown->rows().value(0))
                for (const char *name : {"draftName", "draftItems", "draftAmount", "draftSecondary"})
                    texts << labelTexts(row, QString::fromLatin1(name));
            dropdown->removeOverlay();
            return texts;
        };
        QCOMPARE(shownTexts(invoiceDrafts), (QStringList{QStringLiteral("Medline"), QStringLiteral("4 items"),
                                                         QStringLiteral("₹1200.00"), QStringLiteral("12-Mar-24")}));
        QCOMPARE(shownTexts(returnDrafts), (QStringList{QStringLiteral("Pharma Co"), QStringLiteral("2 items"),
                                                        QStringLiteral("₹99.90"), QStringLiteral("01-Apr-24")}));
    }

    void clickingARowClosesThenSelects()
    {
        Screen s;
        QVERIFY(s.activate());
        s.clickButton();
        QTest::mouseClick(s.dropdown->rows().at(2), Qt::LeftButton, {}, QPoint(30, 10));
        // The callback gets the position in the list: index 2 is D3, the third draft.
        QCOMPARE(s.selected, QList<int>{2});
        QCOMPARE(s.openWhenSelected, QList<bool>{false}); // the panel had closed first
        QTRY_VERIFY(!s.dropdown->panelLayer());
        QVERIFY(!s.dropdown->arrowPointsUp());
    }

    void emptyListShowsNoDrafts()
    {
        Screen s;
        s.drafts.clear();
        QVERIFY(s.activate());
        s.clickButton();
        QVERIFY(s.dropdown->noDraftsLabel());
        QCOMPARE(s.dropdown->noDraftsLabel()->text(), QStringLiteral("No Drafts"));
        QVERIFY(s.dropdown->rows().isEmpty());
        QVERIFY(s.dropdown->deleteButtons().isEmpty());
        // 80 px is the least height of a panel with drafts, 0.1 x 800, so the empty panel has to
        // ignore that minimum.
        QVERIFY(s.dropdown->panel()->height() < 80); // a low panel
        // A click on the panel does nothing.
        QTest::mouseClick(s.dropdown->noDraftsLabel(), Qt::LeftButton);
        QVERIFY(s.dropdown->isOpen());
        QVERIFY(s.selected.isEmpty());
    }

    void refreshDoesNotOpen()
    {
        Screen s(/*withRefresh=*/true);
        QVERIFY(s.activate());
        QVERIFY(s.dropdown->refreshButton());
        QTest::mouseClick(s.dropdown->refreshButton(), Qt::LeftButton);
        QCOMPARE(s.refreshes, 1);
        // The refresh button sits inside the dropdown, so its click must not also count as a click
        // that opens the panel.
        QVERIFY(!s.dropdown->isOpen());
        Screen plain;
        QVERIFY(!plain.dropdown->refreshButton());
    }

    void deleteConfirmedRemovesTheDraft()
    {
        Screen s;
        QVERIFY(s.activate());
        WarningDialog *dialog = s.pressDelete(0);
        QVERIFY(!s.dropdown->isOpen()); // the panel went first
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Delete Draft"));
        QCOMPARE(dialog->message(), QStringLiteral("Are you sure you want to delete this draft?"));
        QCOMPARE(dialog->proceedButton()->text(), QStringLiteral("Delete"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        QVERIFY(s.deleteCalls.isEmpty()); // nothing before the confirmation
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        // The delete callback is a coroutine, so the list shrinks some time after the click and
        // has to be polled.
        QTRY_COMPARE(s.drafts.size(), 2);
        QCOMPARE(s.deleteCalls.size(), 1);
        // The callback receives the record itself, not its index, so the check is made on the ID.
        QCOMPARE(s.deleteCalls.first().draftID, QStringLiteral("D1"));
        QCOMPARE(s.drafts.first().draftID, QStringLiteral("D2"));
        FlashBar *bar = FlashBar::current(&s.window);
        QVERIFY(bar);
        QCOMPARE(bar->kind(), FlashBar::Kind::Success);
        QCOMPARE(bar->text(), QStringLiteral("Draft deleted successfully!"));
    }

    void deletingTheLastDraftLeavesNoDrafts()
    {
        Screen s;
        // The braces build a new list from a copy of the first draft before the old list is
        // replaced.
        s.drafts = {s.drafts.first()};
        QVERIFY(s.activate());
        WarningDialog *dialog = s.pressDelete(0);
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        QTRY_VERIFY(s.drafts.isEmpty());
        s.clickButton();
        QVERIFY(s.dropdown->noDraftsLabel());
    }

    void cancelOrDismissKeepsTheDraft_data()
    {
        QTest::addColumn<bool>("viaCancel");
        QTest::newRow("cancel") << true;
        QTest::newRow("escape") << false;
    }
    void cancelOrDismissKeepsTheDraft()
    {
        QFETCH(bool, viaCancel);
        Screen s;
        QVERIFY(s.activate());
        // The dialog is destroyed some time after it closes, so a QPointer is used here in place
        // of a raw pointer.
        QPointer<WarningDialog> dialog = s.pressDelete(1);
        QVERIFY(dialog);
        if (viaCancel)
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!s.dropdown->confirmDialog());
        // The checks below are about things that must not happen. The extra 20 ms gives a wrongly
        // started delete or message time to show up.
        QTest::qWait(20);
        QVERIFY(s.deleteCalls.isEmpty());
        QCOMPARE(s.drafts.size(), 3);
        QVERIFY(!FlashBar::current(&s.window));
    }

    void failedDeleteWarnsAndKeepsTheList()
    {
        Screen s;
        s.deleteResult = false;
        QVERIFY(s.activate());
        WarningDialog *dialog = s.pressDelete(2);
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        QTRY_VERIFY(FlashBar::current(&s.window));
        QCOMPARE(FlashBar::current(&s.window)->kind(), FlashBar::Kind::Warning);
        QCOMPARE(FlashBar::current(&s.window)->text(), QStringLiteral("Failed to delete draft. Please try again."));
        QCOMPARE(s.drafts.size(), 3);
        QCOMPARE(s.deleteCalls.first().draftID, QStringLiteral("D3"));
    }

    // The delete was asked for at index 0, which was D1. After the reload the list is D2, D3, D1,
    // so removing index 0 would drop D2 and leave D3, D1. The dropdown has to find the record
    // again in the current list, which leaves D2, D3.
    void listReloadedDuringDeleteLosesTheRightRecord()
    {
        Screen s;
        s.deleteDelayMs = 30;
        // The screen reloads its list while the server deletes: D1 now stands last.
        s.duringDelete = [&s] {
            s.drafts = {s.drafts[1], s.drafts[2], s.drafts[0]};
        };
        QVERIFY(s.activate());
        WarningDialog *dialog = s.pressDelete(0);
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        QTRY_COMPARE(s.drafts.size(), 2);
        QCOMPARE(s.drafts[0].draftID, QStringLiteral("D2"));
        QCOMPARE(s.drafts[1].draftID, QStringLiteral("D3"));
    }

    // The callback itself takes D1 out, which leaves D2 and D3. When the answer comes, the record
    // is not found and nothing more may go; removing by the old index 0 would also drop D2. The
    // message bar still appears and marks the end of the delete.
    void recordGoneDuringDeleteRemovesNothing()
    {
        Screen s;
        s.deleteDelayMs = 30;
        s.duringDelete = [&s] { s.drafts.removeFirst(); };
        QVERIFY(s.activate());
        WarningDialog *dialog = s.pressDelete(0);
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        QTRY_VERIFY(FlashBar::current(&s.window));
        QCOMPARE(s.drafts.size(), 2);
        QCOMPARE(s.drafts[0].draftID, QStringLiteral("D2"));
    }

    // Deletes just the dropdown while its delete is pending. The window and the list stay alive,
    // so the test can check that the resumed coroutine neither changed the list nor showed a
    // message.
    void screenGoneBeforeDeleteFinishes()
    {
        auto *s = new Screen;
        s->deleteDelayMs = 50;
        QVERIFY(s->activate());
        QList<SalesDraftModel> *drafts = &s->drafts;
        WarningDialog *dialog = s->pressDelete(0);
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        // Waits until the callback has really started. If the dropdown went earlier, the delete
        // might never begin and the test would show nothing.
        QTRY_COMPARE(s->deleteCalls.size(), 1);
        // The dropdown goes while the server works; the list must not be touched.
        QPointer<DraftsDropDownWidget> dropdown = s->dropdown;
        delete s->dropdown;
        QVERIFY(!dropdown);
        // 100 ms is longer than the 50 ms delay of the delete, so its answer has come by the time
        // the list is checked.
        QTest::qWait(100);
        QCOMPARE(drafts->size(), 3);
        QVERIFY(!FlashBar::current(&s->window));
        delete s;
    }
};

QTEST_MAIN(TestDraftsDropdown)
#include "test_drafts_dropdown.moc"
