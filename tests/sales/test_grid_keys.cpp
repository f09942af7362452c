// The main grid worked by Tab on the billing screen: each cell the keys
// reach shows the focus frame, and a cell reached by Tab that holds text
// takes what is typed in place of it.
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/session/store_settings.h"
#include "sales/grid/sales_batch_cell.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/grid/sales_item_cell.h"
#include "sales/grid/sales_item_row.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_list.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/sales_view.h"
#include "support/app_fixture.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QtTest>

namespace {

// A manual return of an item, its batch and expiry typed by the clerk.
std::shared_ptr<SalesGridData> manualReturn()
{
    auto row = std::make_shared<SalesGridData>();
    row->skuID = row->selectedItem.skuID = QStringLiteral("SKU-000001");
    row->itemName = row->selectedItem.medicineName = QStringLiteral("Parsanvo 500 10 Tablets");
    row->pack = row->packController = row->selectedItem.pack = QStringLiteral("10 Tablets");
    row->isReturnRow = true;
    row->isManualReturn = true;
    row->batchNo = QStringLiteral("RP20242");
    row->expiry = QStringLiteral("Mar-28");
    row->mrp = QStringLiteral("42.55");
    row->quantityBulk = QStringLiteral("1");
    row->gst = QStringLiteral("5");
    auto batch = std::make_shared<SalesMultipleBatchGridData>();
    batch->batchNo = row->batchNo;
    batch->expiry = row->expiry;
    batch->quantityBulk = QStringLiteral("1");
    row->multipleBatches.append(batch);
    return row;
}

// Pixels of the focus colour along the widget's edges, as drawn.
int framePixels(QWidget *widget)
{
    const QImage shot = widget->grab().toImage();
    const QColor focus(AppColors::focus);
    int count = 0;
    const auto isFocus = [&](int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        return qAbs(c.red() - focus.red()) < 40 && qAbs(c.green() - focus.green()) < 40
               && qAbs(c.blue() - focus.blue()) < 40;
    };
    for (int x = 0; x < shot.width(); ++x)
        count += int(isFocus(x, 0)) + int(isFocus(x, 1)) + int(isFocus(x, shot.height() - 1));
    for (int y = 0; y < shot.height(); ++y)
        count += int(isFocus(0, y)) + int(isFocus(shot.width() - 1, y));
    return count;
}

QString nameOf(const QWidget *widget)
{
    return widget ? widget->objectName() + QLatin1Char('/') + QLatin1String(widget->metaObject()->className())
                  : QStringLiteral("nothing");
}

} // namespace

class TestGridKeys : public QObject {
    Q_OBJECT
    std::unique_ptr<AppFixture> m_fixture;
    std::shared_ptr<SalesTabModel> m_tab;

    SalesView *showBill(QList<std::shared_ptr<SalesGridData>> rows)
    {
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().smallSalesEnabled = false;
        m_tab = std::make_shared<SalesTabModel>();
        m_tab->itemsList = std::move(rows);
        SalesModel::session().tabs().clear();
        SalesModel::session().tabs().append(SalesTab{m_tab, nullptr});
        SalesModel::session().currentSalesTabIndex = 0;
        auto *view = qobject_cast<SalesView *>(ScreenFactory::create(QStringLiteral("SalesView")));
        if (!view)
            return nullptr;
        m_fixture->navigator()->push(view);
        if (!QTest::qWaitFor([view] { return view->isVisible() && view->gridSection(); }))
            return nullptr;
        m_fixture->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(m_fixture->window()))
            return nullptr;
        // The screen's own focus moves of its opening are over before the clerk starts.
        QTest::qWait(400);
        return view;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        StoreSettings::isCrossSalesAllowed = false;
        m_fixture->window()->resize(1366, 768);
        m_fixture->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
    }
    void cleanup()
    {
        m_fixture.reset();
        m_tab.reset();
    }

    void everyCellReachedByTabShowsTheFocusFrame()
    {
        SalesView *view = showBill({manualReturn(), std::make_shared<SalesGridData>()});
        QVERIFY(view);
        SalesItemRow *row = view->gridSection()->ensureItemRow(0);
        QVERIFY(row);
        row->batch->field()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(row->batch->field()->hasFocus());
        // The text cells of the row, one Tab after another (the icons at its end show focus their own way).
        QStringList reached;
        for (int step = 0; step < 10; ++step) {
            QWidget *focused = QApplication::focusWidget();
            QVERIFY2(focused, qPrintable(QStringLiteral("no focus after ") + reached.join(QStringLiteral(", "))));
            if (!qobject_cast<QLineEdit *>(focused))
                break;
            reached << nameOf(focused);
            QVERIFY2(framePixels(focused) > focused->width(),
                     qPrintable(QStringLiteral("no focus frame on ") + nameOf(focused)));
            QTest::keyClick(focused, Qt::Key_Tab);
            // The grid takes the focus off the cell first and gives it to the next one a turn later.
            QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != focused);
        }
        QVERIFY2(reached.size() >= 4, qPrintable(reached.join(QStringLiteral(", "))));
        // The frame goes with the focus.
        QVERIFY2(framePixels(row->batch->field()) == 0, qPrintable(reached.join(QStringLiteral(", "))));
    }

    void typingOverAnExpiryReachedByTabReplacesIt()
    {
        SalesView *view = showBill({manualReturn(), std::make_shared<SalesGridData>()});
        QVERIFY(view);
        SalesItemRow *row = view->gridSection()->ensureItemRow(0);
        row->batch->field()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(row->batch->field()->hasFocus());
        QTest::keyClick(row->batch->field(), Qt::Key_Tab);
        QTRY_VERIFY2(row->expiry->hasFocus(), qPrintable(nameOf(QApplication::focusWidget())));
        QTest::keyClicks(row->expiry, QStringLiteral("Sep-29"));
        QCOMPARE(row->expiry->text(), QStringLiteral("Sep-29"));
        QCOMPARE(m_tab->itemsList.first()->expiry, QStringLiteral("Sep-29"));
        // The MRP, reached by Tab past the quantities, is typed over too.
        row->mrp->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(row->mrp, QStringLiteral("45"));
        QCOMPARE(row->mrp->text(), QStringLiteral("45"));
    }
};

QTEST_MAIN(TestGridKeys)
#include "test_grid_keys.moc"
