// The purchase list screen offscreen with its requests replaced: what the tabs,
// badges, rows and groups show, the keys through the rows, the dialogs, the
// saving state, and that a long list keeps widgets only for the rows on screen.
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "purchase/list/controllers/purchase_list_controller.h"
#include "purchase/list/views/manage_purchase_order.h"
#include "purchase/list/views/purchase_list_rows.h"
#include "purchase/list/views/supplier_content.h"
#include "purchase/models/purchase_order_model.h"
#include "purchase/models/purchase_view_model.h"
#include "support/app_fixture.h"
#include "support/open_dialog.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dialogs/overlay_dialog.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/search/common_search.h"
#include "widgets/tabs/scrollable_tab_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

using Reply = PurchaseListController::Reply;
// Upper limit in milliseconds for the QTRY_ waits. They poll and go on as soon as the condition
// holds, so a generous value costs time mainly when a test fails.
constexpr int kWait = 3000;

// Builds a row as if it had been read from the server and not edited since. Tests that need
// something to save set isDirty on the result themselves. The name is derived from the SKU, so
// "S1" is shown as "Name S1", which the text checks rely on.
PurchaseOrderModel item(const QString &sku, const QString &status, const QString &supplier,
                        const QString &supplierID = QStringLiteral("SUP-1"))
{
    PurchaseOrderModel m;
    m.skuID = sku;
    m.status = status;
    m.medicineNameInput = QStringLiteral("Name ") + sku;
    m.supplierNameInput = supplier;
    // A row without a supplier name gets no supplier ID either, so the two fields do not
    // contradict each other.
    m.supplierID = supplier.isEmpty() ? QString() : supplierID;
    m.buyingQuantityInput = QStringLiteral("3");
    m.currentQuantityInput = QStringLiteral("7");
    m.isDirty = false;
    m.isFromServer = true;
    return m;
}

// Suspends the calling coroutine for the given time while the event loop keeps running, so the
// screen can repaint and take clicks during a slow fake request. The timer lives in the
// coroutine's frame until it fires.
QCoro::Task<void> pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

} // namespace

// Drives a real ManagePurchaseOrder inside the fixture's window with mouse clicks and key presses.
// A test calls open() with its rows, finds widgets through rows() and rowShowing(), and then
// checks the widgets, the model and the calls recorded by the services from fakes(). Qt Test uses
// one object of this class for all its test functions, so init() has to put the members back to
// their starting values.
class TestPurchaseListScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    // Made in init() with the fixture's window as its parent, so nothing here deletes it directly.
    PurchaseViewModel *m_model = nullptr;
    // Becomes null when the screen is destroyed, so cleanup() can delete it again without harm
    // after a test has closed the screen itself.
    QPointer<ManagePurchaseOrder> m_screen;
    int m_listLoads = 0;
    // With 0 the fake save finishes without suspending. A test sets a delay when it has to look at
    // the screen during the save.
    int m_saveDelayMs = 0;
    int m_draftDelayMs = 0;
    // Filled at the start of a save, before any delay, so a save still under way is already
    // counted.
    QList<QJsonObject> m_savedRows;
    // One pair for each status request: the SKU list as passed in, then the status asked for.
    QList<std::pair<QStringList, QString>> m_statuses;
    QList<QJsonObject> m_drafts;

    // Starts from the standard services and replaces those listed, so any service not assigned
    // here keeps its normal behaviour. The lambdas that capture this are coroutines, and their
    // captures live in the lambda object and not in the coroutine's frame. The Services holding
    // them must therefore outlive a call that is still suspended.
    PurchaseListController::Services fakes()
    {
        PurchaseListController::Services s = ManagePurchaseOrder::standardServices();
        s.getPurchaseList = [this](QWidget *) -> QCoro::Task<Reply> {
            ++m_listLoads;
            co_return QJsonValue(QJsonObject{{"purchase_list", QJsonArray()}});
        };
        // An empty reply stands for a failed load. Tests that need supplier suggestions therefore
        // put them into the model themselves, after open().
        s.getSuppliers = [](QWidget *) -> QCoro::Task<Reply> { co_return std::nullopt; };
        s.searchProduct = [](QString, int, QWidget *) -> QCoro::Task<QJsonObject> { co_return QJsonObject(); };
        s.saveRow = [this](QJsonObject row, QWidget *) -> QCoro::Task<void> {
            m_savedRows.append(row);
            if (m_saveDelayMs > 0)
                co_await pause(m_saveDelayMs);
            // The merge plays the part of the stored row coming back, and it is what makes the row
            // clean again. Without it the row would stay dirty after its save.
            m_model->mergeStoredEntry(row);
        };
        s.updateStatus = [this](QStringList ids, QString status, QWidget *) -> QCoro::Task<Reply> {
            m_statuses.append({ids, status});
            co_return QJsonValue(QJsonObject{{"success", true}});
        };
        // The draft is kept as a plain QJsonObject, so its key order is not available to the
        // checks.
        s.saveDraft = [this](PurchaseRequest::OrderedJson draft, QWidget *) -> QCoro::Task<Reply> {
            m_drafts.append(draft.toObject());
            if (m_draftDelayMs > 0)
                co_await pause(m_draftDelayMs);
            co_return QJsonValue(QJsonObject{{"draftID", "PDR-1"}});
        };
        // The two message services do nothing, so a test sees the outcome in the widgets, the
        // model and the recorded calls.
        s.warn = [](QWidget *, const QString &) {};
        s.success = [](QWidget *, const QString &) {};
        return s;
    }

    // Puts the rows into the model before the screen is built, so the first build already shows
    // them. The window is then shown and activated, because keyboard focus, which many tests
    // check, needs an active window. Call it once in a test, before rows() or rowShowing().
    ManagePurchaseOrder *open(QList<PurchaseOrderModel> items, QSize size = {1300, 800})
    {
        m_model->setAllPurchaseItems(std::move(items));
        m_model->setPurchaseListLoading(false);
        auto *screen = new ManagePurchaseOrder(*m_model, fakes(), {40, 80, 20, 60});
        m_app->navigator()->push(screen);
        m_app->window()->resize(size);
        m_app->window()->show();
        m_app->window()->activateWindow();
        // The frame hands the keys to its own field once shown; let that settle first.
        QTest::qWait(100);
        // rows() and rowShowing(rows(), ...) go through this pointer, so they can be used once it
        // is set.
        m_screen = screen;
        return screen;
    }

    PurchaseListRows *rows() const { return m_screen->listPanel()->rows(); }

    // Finds the visible row widget at a zero-based position within the given list, not within the
    // model. Rows outside the viewport have no visible widget, so nullptr means the row is
    // scrolled away or absent. Hidden widgets are passed over even if their position matches.
    PurchaseListRow *rowShowing(PurchaseListRows *list, int position) const
    {
        for (PurchaseListRow *row : list->findChildren<PurchaseListRow *>())
            if (row->position() == position && row->isVisible())
                return row;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        // The fixture comes first because the model needs its window as parent.
        m_app = std::make_unique<AppFixture>();
        m_model = new PurchaseViewModel(m_app->window());
        m_listLoads = 0;
        m_saveDelayMs = 0;
        m_draftDelayMs = 0;
        m_savedRows.clear();
        m_statuses.clear();
        m_drafts.clear();
    }
    void cleanup()
    {
        // The screen goes before the fixture, since it uses the model and the window that the
        // fixture keeps alive. Deleting a null pointer does nothing, which covers tests that
        // opened no screen.
        delete m_screen;
        m_app.reset();
    }

    void registeredByName()
    {
        // The text is the key under which the factory knows the screen, so it has to stay the same
        // even if the class gets another name.
        QVERIFY(ScreenFactory::isRegistered(QStringLiteral("managePurchaseOrder")));
    }

    void formatDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utc with ms") << "2025-03-05T10:20:30.123Z" << "5 Mar 2025";
        // Converted to local time on a machine at UTC+9 this would be 1 January, 03:29:59. The
        // expected 31 December holds the formatter to the day as written.
        QTest::newRow("offset keeps its own day") << "2025-12-31T23:59:59+05:30" << "31 Dec 2025";
        QTest::newRow("no zone") << "2024-02-29T08:00:00" << "29 Feb 2024";
        QTest::newRow("date only") << "2025-07-01" << "1 Jul 2025";
        // Text that cannot be read as a date is shown as it is and not replaced by an empty
        // string.
        QTest::newRow("not a date stays") << "yesterday" << "yesterday";
        QTest::newRow("empty") << "" << "";
    }
    void formatDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(PurchaseListRow::formatDate(text), shown);
    }

    void infoText_data()
    {
        QTest::addColumn<QString>("createdBy");
        QTest::addColumn<QString>("updatedBy");
        QTest::addColumn<QString>("createdTime");
        QTest::addColumn<QString>("updatedTime");
        QTest::addColumn<QString>("tip");
        // An empty creator decides the text by itself: the updater and the update time are both
        // set here and still do not appear.
        QTest::newRow("systematic") << "" << "Ravi" << "" << "2025-03-05T10:00:00Z" << "Systematic creation";
        // Without an updater, the creator and the creation date fill the "Last Updated" text.
        QTest::newRow("created only") << "Asha" << "" << "2025-03-05T10:00:00Z" << ""
                                      << "Last Updated by Asha on 5 Mar 2025";
        // With both present, name and date must come from the same pair: Ravi with 9 Apr, not Ravi
        // with 5 Mar.
        QTest::newRow("updated wins") << "Asha" << "Ravi" << "2025-03-05T10:00:00Z" << "2025-04-09T10:00:00Z"
                                      << "Last Updated by Ravi on 9 Apr 2025";
    }
    void infoText()
    {
        QFETCH(QString, createdBy);
        QFETCH(QString, updatedBy);
        QFETCH(QString, createdTime);
        QFETCH(QString, updatedTime);
        QFETCH(QString, tip);
        PurchaseOrderModel m;
        m.createdBy = createdBy;
        m.updatedBy = updatedBy;
        m.createdTime = createdTime;
        m.updatedTime = updatedTime;
        QCOMPARE(PurchaseListRow::infoText(m), tip);
    }

    // The list badge counts what filter and search let through; the order badge every moved item.
    void badges_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("listBadge");
        QTest::addColumn<QString>("orderBadge");
        QTest::addColumn<QString>("laterLabel");
        // From the six rows opened below: S1, S2 and S3 are in the list, S5 and S6 are moved, and
        // S4 is saved for later.
        QTest::newRow("none") << "" << "" << "3" << "2" << "Saved for later (1 items)";
        // Acme leaves S1 and S2 in the list. The order badge stays at 2 although S6 has no
        // supplier and would not pass the filter.
        QTest::newRow("supplier filter") << "Acme" << "" << "2" << "2" << "Saved for later (1 items)";
        // The search also applies to the saved-for-later rows: S4 does not match "S3", so that
        // label drops to 0.
        QTest::newRow("sku search") << "" << "S3" << "1" << "2" << "Saved for later (0 items)";
    }
    void badges()
    {
        QFETCH(QString, filter);
        QFETCH(QString, search);
        QFETCH(QString, listBadge);
        QFETCH(QString, orderBadge);
        QFETCH(QString, laterLabel);
        ManagePurchaseOrder *screen =
            open({item("S1", "BuyNow", "Acme"), item("S2", "BuyNow", "Acme"), item("S3", "BuyNow", "Zen"),
                  item("S4", "BuyLater", "Acme"), item("S5", "MovedToPurchaseOrder", "Acme"),
                  item("S6", "MovedToPurchaseOrder", "")});
        m_model->setFilters(filter, search);
        m_model->itemsChanged();
        QCOMPARE(screen->badge(0)->text(), listBadge);
        QCOMPARE(screen->badge(1)->text(), orderBadge);
        QCOMPARE(screen->listPanel()->buyLaterLabel()->text(), laterLabel);
    }

    void serverRowsReadOnlyAddedRowEditable()
    {
        open({item("S1", "BuyNow", "Acme")});
        PurchaseListRow *first = rowShowing(rows(), 0);
        QVERIFY(first);
        QVERIFY(first->skuSearch()->field()->isReadOnly());
        QCOMPARE(first->skuSearch()->field()->text(), QStringLiteral("Name S1"));
        QTest::mouseClick(m_screen->listPanel()->addRowButton(), Qt::LeftButton);
        // The new row is expected at the end of the list, at position 1 after the one server row.
        PurchaseListRow *added = rowShowing(rows(), 1);
        QVERIFY(added);
        QVERIFY(!added->skuSearch()->field()->isReadOnly());
    }

    // A click puts the keys into a row's SKU name and supplier fields, as it does into its quantity.
    void clickedRowFieldsTakeTheKeys()
    {
        open({item("S1", "BuyNow", "Acme")});
        QTest::mouseClick(m_screen->listPanel()->addRowButton(), Qt::LeftButton);
        PurchaseListRow *added = rowShowing(rows(), 1);
        QVERIFY(added);
        QLineEdit *sku = added->skuSearch()->field();
        QLineEdit *supplier = added->supplierSearch()->field();
        QTest::mouseClick(sku, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sku->hasFocus(), kWait);
        // The keys go to whichever widget has the focus, not straight to the field. Sending them
        // to the field would let the test pass even if the click had not moved the focus.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Pa"));
        QCOMPARE(sku->text(), QStringLiteral("Pa"));
        QTest::mouseClick(supplier, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(supplier->hasFocus(), kWait);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ac"));
        QCOMPARE(supplier->text(), QStringLiteral("Ac"));
    }

    // The search icon puts the keys into the box it opens; closing it gives them back to the icon.
    void searchIconHandsTheKeysToTheBox()
    {
        open({item("S1", "BuyNow", "Acme"), item("S2", "BuyNow", "Acme")});
        PurchaseListPanel *panel = m_screen->listPanel();
        QTest::mouseClick(panel->searchToggle(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(panel->searchBox()->hasFocus(), kWait);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("S2"));
        // Typing alone filters the list, with no further key: of the two rows just S2 matches.
        QCOMPARE(m_screen->badge(0)->text(), QStringLiteral("1"));
        auto *close = panel->findChild<QToolButton *>(QStringLiteral("closeSearch"));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(panel->searchToggle()->hasFocus(), kWait);
        // Closing the box also drops its search, so both rows count again.
        QCOMPARE(m_screen->badge(0)->text(), QStringLiteral("2"));
    }

    // "Add row" clears the search text; the box keeps what was typed until it is closed.
    void addRowKeepsSearchBoxText()
    {
        open({item("S1", "BuyNow", "Acme"), item("S2", "BuyNow", "Acme")});
        PurchaseListPanel *panel = m_screen->listPanel();
        QTest::mouseClick(panel->searchToggle(), Qt::LeftButton);
        QVERIFY(panel->searchBox()->isVisible());
        // Focus is set by hand because this test is about the text and not about how the box gets
        // the keys.
        panel->searchBox()->setFocus();
        QTest::keyClicks(panel->searchBox(), QStringLiteral("S2"));
        QCOMPARE(m_screen->badge(0)->text(), QStringLiteral("1"));
        QTest::mouseClick(panel->addRowButton(), Qt::LeftButton);
        QCOMPARE(m_model->skuSearchText(), QString());
        // The two opened rows plus the new one. The count would be lower if "S2" were still
        // filtering, since neither S1 nor the empty new row matches it.
        QCOMPARE(m_screen->badge(0)->text(), QStringLiteral("3"));
        QCOMPARE(panel->searchBox()->text(), QStringLiteral("S2"));
    }

    // Tab visits each listed row's stops left to right, scrolling down the list.
    void tabWalksRowsInVisualOrder()
    {
        QList<PurchaseOrderModel> items;
        // Thirty rows are more than the 700 pixel window can show, so the walk below has to
        // scroll.
        for (int i = 0; i < 30; ++i)
            items << item(QStringLiteral("S%1").arg(i), "BuyNow", "Acme");
        open(items, {1300, 700});
        PurchaseListRows *list = rows();
        QVERIFY(list->count() == 30);
        // Step 0 of the walk: the first stop of the first row, focused directly.
        QVERIFY(list->focusCell(0, PurchaseListRows::Tick, Qt::OtherFocusReason));
        const QList<PurchaseListRows::Cell> &cells = PurchaseListRows::cellsOf(PurchaseListRows::Kind::PurchaseList);
        // One Tab leads to each stop after the first, so the last step lands on the last stop of
        // row 29. With n stops in a row, step n is position 1, cell 0, and step 30n - 1 is
        // position 29, cell n - 1.
        const int steps = int(cells.size()) * 30 - 1;
        for (int step = 1; step <= steps; ++step) {
            // Read again at every step, because each Tab must have moved the focus to another
            // widget.
            QWidget *from = QApplication::focusWidget();
            QVERIFY(from);
            QTest::keyClick(from, Qt::Key_Tab);
            const int position = step / int(cells.size());
            const PurchaseListRows::Cell cell = cells.at(step % cells.size());
            // Looked up after the key press, so it also proves that the row was scrolled into view
            // before its stop took the focus.
            PurchaseListRow *row = rowShowing(list, position);
            QVERIFY2(row, qPrintable(QStringLiteral("row %1 not on screen").arg(position)));
            QVERIFY2(QApplication::focusWidget() == row->stop(cell),
                     qPrintable(QStringLiteral("step %1: keys at %2").arg(step).arg(
                         QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString())));
        }
        // The first visible row is no longer row 0, which confirms that the walk really scrolled.
        QVERIFY(list->firstShown() > 0);
        // Back again with Shift+Tab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), rowShowing(list, 29)->stop(PurchaseListRows::Delete));
        // Past the last stop the keys go on to "Add row".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The first of these two Tabs returns from Delete to the row's last stop, the second
        // leaves the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_screen->listPanel()->addRowButton());
    }

    // Heading, purchase list rows, "Add row", saved-for-later rows, and back, by Tab and Shift+Tab.
    void tabCrossesThePanel()
    {
        open({item("S1", "BuyNow", "Acme"), item("S2", "BuyNow", "Acme"), item("S3", "BuyLater", "Acme")});
        PurchaseListPanel *panel = m_screen->listPanel();
        auto *headingMove = panel->findChild<QToolButton *>(QStringLiteral("headingMove"));
        QVERIFY(headingMove);
        headingMove->setFocus();
        // Looks up the focused widget at every call, so a run of presses follows the focus from
        // widget to widget.
        auto press = [](Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        };
        press();
        QCOMPARE(QApplication::focusWidget(), rowShowing(rows(), 0)->stop(PurchaseListRows::Tick));
        press(Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), headingMove);
        // Jumps to the last stop of the last listed row, so a single Tab has to leave the list.
        QVERIFY(rows()->focusCell(1, PurchaseListRows::Move, Qt::OtherFocusReason));
        press();
        QCOMPARE(QApplication::focusWidget(), panel->addRowButton());
        press();
        // Positions start again at 0 in the saved-for-later list, so S3 is row 0 there although it
        // is the third item in the model.
        PurchaseListRow *later = rowShowing(panel->buyLaterRows(), 0);
        QVERIFY(later);
        QCOMPARE(QApplication::focusWidget(), later->stop(PurchaseListRows::BuyLaterOrNow));
        press();
        // A saved-for-later row has three stops: one Tab reaches the first and two more reach
        // Move. That is why three Shift+Tabs are needed below to get back to "Add row".
        press();
        QCOMPARE(QApplication::focusWidget(), later->stop(PurchaseListRows::Move));
        press(Qt::ShiftModifier);
        press(Qt::ShiftModifier);
        press(Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), panel->addRowButton());
        press(Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), rowShowing(rows(), 1)->stop(PurchaseListRows::Move));
        // Enter on a focused button presses it.
        QVERIFY(rows()->focusCell(0, PurchaseListRows::BuyLaterOrNow, Qt::OtherFocusReason));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(m_model->allPurchaseItems().at(0).status, QStringLiteral("BuyLater"));
    }

    // The supplier cell offers the suppliers containing the typed text; Down and Enter choose.
    void supplierCellTakesUpDownEnter()
    {
        // The two suppliers have different IDs, so the ID check below can tell which one was
        // really chosen.
        m_model->supplierDetailsOrder().insert(QStringLiteral("Acme Labs"),
                                               QJsonObject{{"supplierID", "SUP-9"}, {"supplierGST", "GST9"}});
        m_model->supplierDetailsOrder().insert(QStringLiteral("Acme Pharma"),
                                               QJsonObject{{"supplierID", "SUP-8"}, {"supplierGST", "GST8"}});
        open({item("S1", "BuyNow", "")});
        // After opening: the screen's own supplier load (failing here) sets the suggestions.
        m_model->supplierSuggestions() = {QStringLiteral("Acme Pharma"), QStringLiteral("Zen Medico"),
                                          QStringLiteral("Acme Labs")};
        PurchaseListRow *row = rowShowing(rows(), 0);
        QLineEdit *field = row->supplierSearch()->field();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("acme"));
        QTRY_VERIFY_WITH_TIMEOUT(row->supplierSearch()->isListShown(), kWait);
        // "acme" in lower case must match Acme Pharma and Acme Labs but not Zen Medico.
        QCOMPARE(row->supplierSearch()->optionCount(), 2);
        QTest::keyClick(field, Qt::Key_Down);
        // The highlighted option is read before Enter closes the list. The expected name comes
        // from its label, so the test does not depend on the order in which the two matches are
        // offered.
        const int highlighted = row->supplierSearch()->highlightedIndex();
        QVERIFY(highlighted >= 0);
        const QString expected = row->supplierSearch()->optionLabelAt(highlighted);
        QVERIFY(expected.startsWith(QStringLiteral("Acme")));
        QTest::keyClick(field, Qt::Key_Return);
        const PurchaseOrderModel &chosen = m_model->allPurchaseItems().at(0);
        QCOMPARE(chosen.supplierNameInput, expected);
        QCOMPARE(chosen.supplierID,
                 m_model->supplierDetailsOrder().value(expected).value(QStringLiteral("supplierID")).toString());
        QCOMPARE(field->text(), expected);
    }

    // A SKU chosen in a new row that is already saved for later: the red message, the row unchanged.
    void duplicateSkuShowsBottomMessage()
    {
        ManagePurchaseOrder *screen = open({item("S1", "BuyNow", "Acme"), item("S2", "BuyLater", "Acme")});
        QTest::mouseClick(screen->listPanel()->addRowButton(), Qt::LeftButton);
        // Products are keyed by the label offered in the suggestions. Choosing "Name S2" therefore
        // leads to skuID S2, which the second opened row already holds as BuyLater.
        m_model->allProductsPR().insert(QStringLiteral("Name S2"), QJsonObject{{"skuID", "S2"}, {"pack", "10"}});
        m_model->skuSuggestions() = {QStringLiteral("Name S2")};
        PurchaseListRow *added = rowShowing(rows(), 1);
        QLineEdit *field = added->skuSearch()->field();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Na"));
        QTRY_VERIFY_WITH_TIMEOUT(added->skuSearch()->isListShown(), kWait);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(screen->bottomMessage()->isVisible(), kWait);
        QCOMPARE(screen->bottomMessage()->text(), QStringLiteral("SKU is already present in buy later"));
        // The new row is index 2 in the model but position 1 in the purchase list, because S2 is
        // shown among the saved-for-later rows.
        QVERIFY(m_model->allPurchaseItems().at(2).skuID.isEmpty());
        // It goes after its time.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->bottomMessage()->isVisible(), kWait);
    }

    // A row without a supplier is not moved: an OK-only warning names its S.No.
    void moveWithoutSupplierShowsOkOnlyWarning()
    {
        open({item("S1", "BuyNow", "Acme"), item("S2", "BuyNow", "")});
        PurchaseListRow *row = rowShowing(rows(), 1);
        QTest::mouseClick(qobject_cast<QAbstractButton *>(row->stop(PurchaseListRows::Move)), Qt::LeftButton);
        WarningDialog *dialog = nullptr;
        // The dialog opens after the click has been handled, so it is polled for. The assignment
        // inside the condition keeps the pointer from the successful try for the checks below.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openDialog<WarningDialog>(m_app->window())), kWait);
        // The number shown counts from 1, so the row at position 1 is named as S.No. 2.
        QCOMPARE(dialog->message(),
                 QStringLiteral("Supplier is empty in item at S.No. 2. Please add first then move the item."));
        QCOMPARE(dialog->title(), QStringLiteral("Warning"));
        // isHidden() is true for a widget hidden in its own right, so this cannot pass merely
        // because a parent is not showing.
        QVERIFY(dialog->cancelButton()->isHidden());
        QCOMPARE(dialog->proceedButton()->text(), QStringLiteral("OK"));
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!openDialog<WarningDialog>(m_app->window()), kWait);
        QCOMPARE(m_model->allPurchaseItems().at(1).status, QStringLiteral("BuyNow"));
        // The move must stop before any request: neither the model's status nor the server's is
        // touched.
        QVERIFY(m_statuses.isEmpty());
    }

    void refreshAsksFirst_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("loads");
        // Opening the screen itself must not load the list either, as the count stays at 0 here.
        QTest::newRow("list tab, no") << 0 << false << 0;
        QTest::newRow("list tab, yes") << 0 << true << 1;
        QTest::newRow("order tab, yes") << 1 << true << 1;
    }
    void refreshAsksFirst()
    {
        QFETCH(int, tab);
        QFETCH(bool, yes);
        QFETCH(int, loads);
        ManagePurchaseOrder *screen = open({item("S1", "BuyNow", "Acme")});
        screen->setCurrentTab(tab);
        QTest::mouseClick(screen->refreshButton(tab), Qt::LeftButton);
        WarningDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openDialog<WarningDialog>(m_app->window())), kWait);
        QCOMPARE(dialog->title(), QStringLiteral("Do you want to refresh the list?"));
        QCOMPARE(dialog->message(), QStringLiteral("Once list is refreshed unsaved changes can not be retrieved."));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("No"));
        QCOMPARE(dialog->proceedButton()->text(), QStringLiteral("Yes"));
        QTest::mouseClick(yes ? dialog->proceedButton() : dialog->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_listLoads, loads, kWait);
        // With "no" the comparison above holds at once, so this wait gives an unwanted load time
        // to start. With "yes" it would catch a second load.
        QTest::qWait(50);
        QCOMPARE(m_listLoads, loads);
    }

    // "Saving..." stands in for the save icon while a run is under way.
    void savingStateReplacesSaveIcon()
    {
        // Long enough for the saving state to be seen before the fake save completes.
        m_saveDelayMs = 200;
        PurchaseOrderModel dirty = item("S1", "BuyNow", "Acme");
        // The row needs an unsaved change, since rows from item() start clean and would give the
        // save nothing to do.
        dirty.isDirty = true;
        ManagePurchaseOrder *screen = open({dirty});
        QVERIFY(screen->saveButton()->isVisible());
        QVERIFY(!screen->savingIndicator()->isVisible());
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(screen->savingIndicator()->isVisible(), kWait);
        QVERIFY(!screen->saveButton()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(screen->saveButton()->isVisible(), kWait);
        QVERIFY(!screen->savingIndicator()->isVisible());
        // One press on one dirty row must make exactly one save call.
        QCOMPARE(m_savedRows.size(), 1);
    }

    void loadingPictureWhileLoading()
    {
        // open() sets the loading flag to false, which is the starting state checked next.
        ManagePurchaseOrder *screen = open({item("S1", "BuyNow", "Acme")});
        QVERIFY(!screen->listPanel()->showsLoading());
        m_model->setPurchaseListLoading(true);
        m_model->itemsChanged();
        QVERIFY(screen->listPanel()->showsLoading());
    }

    // One tab per supplier group in order; none and no "Create Purchase" without moved items.
    void orderPanelGroups_data()
    {
        QTest::addColumn<QStringList>("suppliers");
        QTest::addColumn<QStringList>("tabs");
        QTest::newRow("none moved") << QStringList{} << QStringList{};
        QTest::newRow("one group") << QStringList{"Acme", "Acme"} << QStringList{"Acme"};
        // Groups follow the first appearance of their supplier, so the second "Zen" joins the
        // first group and adds no tab. The empty name is shown as "Unknown Supplier" and keeps its
        // place in between.
        QTest::newRow("groups in order, unknown") << QStringList{"Zen", "", "Acme", "Zen"}
                                                  << QStringList{"Zen", "Unknown Supplier", "Acme"};
    }
    void orderPanelGroups()
    {
        QFETCH(QStringList, suppliers);
        QFETCH(QStringList, tabs);
        // A row that has not been moved is present in all cases, so "none moved" still opens a
        // list that is not empty.
        QList<PurchaseOrderModel> items{item("S0", "BuyNow", "Acme")};
        for (int i = 0; i < suppliers.size(); ++i)
            items << item(QStringLiteral("M%1").arg(i), "MovedToPurchaseOrder", suppliers.at(i));
        ManagePurchaseOrder *screen = open(items);
        screen->setCurrentTab(1);
        PurchaseOrderPanel *panel = screen->orderPanel();
        // With no groups there is no tab bar, and tabs.first() below must not be called on an
        // empty list, so this case ends here.
        if (tabs.isEmpty()) {
            QVERIFY(!panel->tabBar());
            QVERIFY(panel->findChildren<QPushButton *>(QStringLiteral("createPurchase")).isEmpty());
            return;
        }
        QVERIFY(panel->tabBar());
        QCOMPARE(panel->tabBar()->tabs(), tabs);
        QCOMPARE(panel->currentContent()->groupName(), tabs.first());
        // There is one return button for each row of the group. The shown "Unknown Supplier" is
        // turned back into the empty name before counting. For Zen, empty, Acme, Zen the first tab
        // must have 2 buttons.
        QCOMPARE(panel->currentContent()->rowReturnButtons().size(), int(suppliers.count(tabs.first() == "Unknown Supplier" ? QString() : tabs.first())));
        // Each tab shows its own group, built when chosen.
        for (int t = 0; t < tabs.size(); ++t) {
            panel->tabBar()->setCurrentIndex(t);
            QCOMPARE(panel->currentContent()->groupName(), tabs.at(t));
        }
    }

    // The groups are built once their tab comes to the front, and follow a change made while
    // the tab was behind.
    void orderGroupsBuiltWhenTheirTabIsShown()
    {
        ManagePurchaseOrder *screen = open({item("S0", "BuyNow", "Acme"), item("S1", "BuyNow", "Zen"),
                                            item("M0", "MovedToPurchaseOrder", "Acme")});
        PurchaseOrderPanel *panel = screen->orderPanel();
        QVERIFY(!panel->tabBar());
        QVERIFY(!panel->currentContent());
        // The badge is right before any group has been built, so it cannot depend on the order
        // panel's widgets.
        QCOMPARE(screen->badge(1)->text(), QStringLiteral("1"));

        screen->setCurrentTab(1);
        QVERIFY(panel->tabBar());
        QCOMPARE(panel->tabBar()->tabs(), QStringList{"Acme"});

        screen->setCurrentTab(0);
        // Moves S1, supplier Zen, while the order tab is behind. The badge follows at once, the
        // tabs when the panel is shown again.
        screen->controller()->moveRow(1);
        QCOMPARE(screen->badge(1)->text(), QStringLiteral("2"));
        screen->setCurrentTab(1);
        QStringList shown = panel->tabBar()->tabs();
        // Sorted so that the check is about which groups exist and not about their order.
        shown.sort();
        QCOMPARE(shown, (QStringList{"Acme", "Zen"}));
    }

    // "Create Purchase" is disabled while its draft is saved, so a second press makes no second draft.
    void createPurchaseDisabledWhileSaving()
    {
        // Keeps the draft request open long enough for the second press to arrive during it.
        m_draftDelayMs = 200;
        ManagePurchaseOrder *screen = open({item("S1", "MovedToPurchaseOrder", "Acme"),
                                            item("S2", "MovedToPurchaseOrder", "Acme")});
        screen->setCurrentTab(1);
        QPushButton *create = screen->orderPanel()->currentContent()->createPurchaseButton();
        QVERIFY(create->isEnabled());
        QTest::mouseClick(create, Qt::LeftButton);
        // The button is fetched again through the panel instead of being kept, so the checks read
        // the one the current content holds.
        create = screen->orderPanel()->currentContent()->createPurchaseButton();
        QVERIFY(!create->isEnabled());
        // Qt does not deliver clicks to a disabled button, so this press must leave no trace in
        // m_drafts.
        QTest::mouseClick(create, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(screen->orderPanel()->currentContent()->createPurchaseButton()->isEnabled(), kWait);
        QCOMPARE(m_drafts.size(), 1);
        // Both rows of the group go into one status request, and it is sent once the draft has
        // been saved.
        QCOMPARE(m_statuses.size(), 1);
        QCOMPARE(m_statuses.first().second, QStringLiteral("PO"));
    }

    void returnArrowsSendBack()
    {
        ManagePurchaseOrder *screen = open({item("S1", "MovedToPurchaseOrder", "Acme"),
                                            item("S2", "MovedToPurchaseOrder", "Acme")});
        screen->setCurrentTab(1);
        // Button 1 belongs to the second row of the group, S2, which is also index 1 in the model.
        // The badge falls from 2 to 1.
        QTest::mouseClick(screen->orderPanel()->currentContent()->rowReturnButtons().at(1), Qt::LeftButton);
        QCOMPARE(m_model->allPurchaseItems().at(1).status, QStringLiteral("BuyNow"));
        QCOMPARE(screen->badge(1)->text(), QStringLiteral("1"));
        // The content is asked for again after the change. The group arrow sends back the
        // remaining row, which empties the panel and takes its tab bar away.
        QTest::mouseClick(screen->orderPanel()->currentContent()->groupReturnButton(), Qt::LeftButton);
        QCOMPARE(screen->badge(1)->text(), QStringLiteral("0"));
        QVERIFY(!screen->orderPanel()->tabBar());
    }

    // The dialog's chosen name filters the list; the icon then takes the filter off.
    void filterDialogFilters()
    {
        ManagePurchaseOrder *screen =
            open({item("S1", "BuyNow", "Acme"), item("S2", "BuyNow", "Zen"), item("S3", "BuyNow", "Zen")});
        // Set after open(), because the supplier load started by the screen fails here and sets
        // the suggestions itself.
        m_model->supplierSuggestions() = {QStringLiteral("Acme"), QStringLiteral("Zen")};
        QTest::mouseClick(screen->listPanel()->filterButton(), Qt::LeftButton);
        OverlayDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openDialog<OverlayDialog>(m_app->window())), kWait);
        QCOMPARE(dialog->objectName(), QStringLiteral("filterDialog"));
        auto *search = dialog->findChild<CommonSearchBase *>(QStringLiteral("filterSearch"));
        search->field()->setFocus();
        QTest::keyClicks(search->field(), QStringLiteral("ze"));
        QTRY_VERIFY_WITH_TIMEOUT(search->isListShown(), kWait);
        // Enter without a Down before it takes the single match for "ze".
        QTest::keyClick(search->field(), Qt::Key_Return);
        // Choosing a name stores it in the model, but the list is filtered when the dialog's
        // filter button is pressed below.
        QCOMPARE(m_model->supplierNameToFilter(), QStringLiteral("Zen"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("filterButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(screen->badge(0)->text(), QStringLiteral("2"), kWait);
        QVERIFY(m_model->supplierFilterApplied());
        // With a filter applied the same icon acts at once and opens no dialog, so the badge can
        // be read without waiting.
        QTest::mouseClick(screen->listPanel()->filterButton(), Qt::LeftButton);
        QCOMPARE(screen->badge(0)->text(), QStringLiteral("3"));
        QVERIFY(!m_model->supplierFilterApplied());
    }

    // Typing a name without choosing it leaves the filter's name as it was.
    void filterDialogTypingAloneKeepsName()
    {
        ManagePurchaseOrder *screen = open({item("S1", "BuyNow", "Acme")});
        m_model->supplierSuggestions() = {QStringLiteral("Acme")};
        // Stands for a name chosen earlier, which gives the checks below something that could be
        // lost.
        m_model->supplierNameToFilter() = QStringLiteral("Acme");
        QTest::mouseClick(screen->listPanel()->filterButton(), Qt::LeftButton);
        OverlayDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openDialog<OverlayDialog>(m_app->window())), kWait);
        auto *search = dialog->findChild<CommonSearchBase *>(QStringLiteral("filterSearch"));
        QTest::keyClicks(search->field(), QStringLiteral("Zx"));
        QCOMPARE(m_model->supplierNameToFilter(), QStringLiteral("Acme"));
        // Emptying the field is different from typing a name: it does clear the stored one.
        search->field()->selectAll();
        QTest::keyClick(search->field(), Qt::Key_Backspace);
        QCOMPARE(m_model->supplierNameToFilter(), QString());
        // Closes the dialog before cleanup() deletes the screen that opened it.
        dialog->reject();
    }

    // Thousands of rows get widgets only for those on screen.
    void longListKeepsRowWidgetsFew()
    {
        QList<PurchaseOrderModel> items;
        // Far more rows than fit into the window, so one widget for each row would go well past
        // the limit of 40.
        for (int i = 0; i < 3000; ++i)
            items << item(QStringLiteral("S%1").arg(i), "BuyNow", "Acme");
        open(items);
        const int widgets = int(rows()->findChildren<PurchaseListRow *>().size());
        QVERIFY2(widgets < 40, qPrintable(QString::number(widgets)));
        rows()->scrollBar()->setValue(rows()->scrollBar()->maximum());
        // After the jump to the end a row widget must show the last item, both in its position and
        // in its name field. A widget that kept its earlier text would fail the comparison below.
        PurchaseListRow *last = rowShowing(rows(), 2999);
        QVERIFY(last);
        QCOMPARE(last->skuSearch()->field()->text(), QStringLiteral("Name S2999"));
    }

    // Leaving the screen stops its timers: nothing is saved after it closes.
    void closingStopsTimers()
    {
        PurchaseOrderModel dirty = item("S1", "BuyNow", "Acme");
        // An unsaved change is needed for the screen to plan an automatic save.
        dirty.isDirty = true;
        open({dirty});
        // Waits until a save is really pending. Without this the test would pass even if the timer
        // had not been started yet.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->controller()->autoSavePending(), kWait);
        // Also clears the QPointer, so cleanup() finds nothing left to delete.
        delete m_screen;
        // Gives a timer that outlived the screen time to fire and leave a row in m_savedRows.
        QTest::qWait(200);
        QVERIFY(m_savedRows.isEmpty());
    }
};

// Supplies main() with a QApplication, which the widgets need before any of them is made. The moc
// output follows because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestPurchaseListScreen)
#include "test_purchase_list_screen.moc"
