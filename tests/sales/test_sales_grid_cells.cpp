/*
 * Drives the editing cells of the sales grid as a clerk would, by typing, pasting, moving the
 * focus and choosing suggestions, and checks their text, their colours and the signals they send.
 * The plain editor filters what is entered, binds to a row's focus handle and can be marked
 * invalid; the quantity, item and batch cells are tested through the editors inside them. The
 * checks that produce error messages are plain functions from text to message and run from a
 * table. Tests that depend on focus show a real window and wait for it to become active, since a
 * widget gets the keyboard focus only there.
 */
#include "sales/grid/sales_batch_cell.h"
#include "widgets/table/grid_cell_filter.h"
#include "sales/grid/sales_grid_cell_checks.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_grid_icon_button.h"
#include "sales/grid/sales_item_cell.h"
#include "sales/grid/sales_quantity_cell.h"
#include "widgets/focus_handle.h"
#include "widgets/search/common_search.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// One pixel of exactly this colour is enough, and alpha is ignored. Blended pixels at the edges of
// a glyph do not count, so the drawing must be large enough to have some solid ones. An empty
// image gives false.
bool drawsColour(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

} // namespace
// The spies store signal arguments as QVariant; these declarations let the tests read them back as
// their own types with value().
Q_DECLARE_METATYPE(SalesItemSearchModel)
Q_DECLARE_METATYPE(SalesInventoryItemData)

class TestSalesGridCells : public QObject {
    Q_OBJECT

private slots:
    // Paste goes through the same kind of filter as typing: the letters are dropped and a third
    // decimal is cut, not rounded, so 99.999abc becomes 99.99 and not 100.00.
    void pasteFromTheClipboardIsFiltered()
    {
        SalesGridCellEditor cell(GridCellFilter::Kind::Decimal);
        QApplication::clipboard()->setText(QStringLiteral("99.999abc"));
        cell.paste();
        QCOMPARE(cell.text(), QStringLiteral("99.99"));
        // Attached only after the paste, so the count covers the model write alone.
        QSignalSpy edited(&cell, &QLineEdit::textEdited);
        cell.setModelText(QStringLiteral("7"));
        QCOMPARE(cell.text(), QStringLiteral("7"));
        QCOMPARE(edited.count(), 0); // a model write is not the clerk's edit
    }

    // A price cell selects its whole text when it gets the focus, so that typing replaces the old
    // value; a plain text cell such as the expiry does not, so that its text can be corrected in
    // place.
    void numericCellsSelectTheirTextOnFocus()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *other = new QLineEdit;
        auto *price = new SalesGridCellEditor(GridCellFilter::Kind::Decimal);
        auto *text = new SalesGridCellEditor();
        layout->addWidget(other);
        layout->addWidget(price);
        layout->addWidget(text);
        price->setModelText(QStringLiteral("12.50"));
        text->setModelText(QStringLiteral("Mar-26"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        price->setFocus();
        // Retried and not compared at once, because the focus and the selection may arrive only
        // after some turns of the event loop.
        QTRY_COMPARE(price->selectedText(), QStringLiteral("12.50"));
        QTest::keyClicks(price, QStringLiteral("3"));
        QCOMPARE(price->text(), QStringLiteral("3")); // typing replaced it
        text->setFocus();
        // Gives a delayed selection time to happen; checked immediately, the text could be
        // unselected merely because it was too early.
        QTest::qWait(10);
        QVERIFY(text->selectedText().isEmpty());
    }

    // A handle knows the editor bound to it and an editor serves one handle at a time, so binding
    // it elsewhere must free the first, and destroying it must free the last. Otherwise a row's
    // handle would point to an editor that has moved on or no longer exists.
    void editorsBindToTheRowHandle()
    {
        FocusHandle first;
        FocusHandle second;
        // Made without a parent, so that the test can delete it by hand and see the handle let go.
        auto *cell = new SalesGridCellEditor(GridCellFilter::Kind::Digits);
        cell->bindTo(&first);
        QCOMPARE(first.widget(), cell);
        cell->bindTo(&second);
        QVERIFY(!first.isBound()); // a rebound editor leaves its old row
        QCOMPARE(second.widget(), cell);
        // A read-only cell is disabled altogether, so it cannot take the focus either.
        cell->setReadOnlyCell(true);
        QVERIFY(!cell->isEnabled());
        delete cell;
        QVERIFY(!second.isBound());

        SalesQuantityCell quantity;
        // Both fields take digits only, key by key. In "1.5" the point is refused and the digits
        // around it stay, which gives 15.
        QTest::keyClicks(quantity.bulk(), QStringLiteral("2a"));
        QTest::keyClicks(quantity.loose(), QStringLiteral("1.5"));
        QCOMPARE(quantity.bulk()->text(), QStringLiteral("2"));
        QCOMPARE(quantity.loose()->text(), QStringLiteral("15"));
    }

    // Being invalid is a mark beside the text, set by the caller and not worked out by the cell.
    // The entry stays as typed so that the clerk can correct it.
    void invalidCellsKeepTheirText()
    {
        SalesGridCellEditor cell(GridCellFilter::Kind::Decimal);
        cell.setModelText(QStringLiteral("150"));
        cell.setInvalid(true);
        QVERIFY(cell.isInvalid());
        QCOMPARE(cell.text(), QStringLiteral("150"));
        cell.setInvalid(false);
        QVERIFY(!cell.isInvalid());
    }

    void invalidCellsAreOutlinedRed()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *cell = new SalesGridCellEditor(GridCellFilter::Kind::Decimal);
        layout->addWidget(cell);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor red(0xD3, 0x2F, 0x2F);
        // Takes a fresh picture on each call and reads the pixel at the left edge halfway down,
        // which lies on the outline and away from the text.
        auto edge = [cell] { return cell->grab().toImage().pixelColor(0, cell->height() / 2); };
        // Without this first look, a cell that is red in any state would pass the check after it.
        QVERIFY(edge() != red);
        cell->setInvalid(true);
        QCOMPARE(edge(), red);
        cell->setInvalid(false);
        QVERIFY(edge() != red);
    }

    void rowIconsAreGreyAndTealWithAnOutlineWhenFocused()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *icon = new SalesGridIconButton(QStringLiteral("X"));
        QFont font = icon->font();
        // A large glyph has strokes wide enough to contain pixels of the pure colour, which
        // drawsColour needs; a small one might consist of blended pixels only.
        font.setPixelSize(28);
        icon->setFont(font);
        auto *other = new QLineEdit;
        layout->addWidget(icon);
        layout->addWidget(other);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QColor grey(0x7F, 0x7F, 0x7F);
        const QColor teal(0x34, 0xA0, 0xA4);
        const QColor outline(0x00, 0xF0, 0xFF);
        // The focus is put elsewhere first, so the first picture surely shows the icon without it.
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QImage drawn = icon->grab().toImage();
        QVERIFY(drawsColour(drawn, grey));
        QVERIFY(!drawsColour(drawn, teal));
        QVERIFY(drawn.pixelColor(0, 0) != outline);
        icon->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(icon->hasFocus());
        drawn = icon->grab().toImage();
        QVERIFY(drawsColour(drawn, teal));
        QVERIFY(!drawsColour(drawn, grey));
        // The outline reaches the very corner of the widget, which had another colour before the
        // focus came.
        QCOMPARE(drawn.pixelColor(0, 0), outline);
        QCOMPARE(icon->glyphColour(), teal);
    }

    // A row holds the name of a check, the cell text, the MRP where the check needs it, and the
    // expected message. An accepted text expects an empty message, and a null string compares
    // equal to an empty one.
    void checks_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mrp");
        QTest::addColumn<QString>("message");
        const QString noMessage;
        // The discount messages speak of the rate that would result. At an MRP of 100, a discount
        // of 150 gives a rate of -50, while a discount of -1 gives 101, which is above the MRP.
        const QString discountTooHigh =
            QStringLiteral(" The sales rate can't be a -ve number. Please enter a correct sales rate.");
        const QString mrpMessage = QStringLiteral(" Please enter correct value in MRP.");
        const QString gstMessage =
            QStringLiteral(" Please enter correct value in GST column, it can be only 0%, 5%, 18% and 40%");
        QTest::newRow("expiry empty") << "expiry" << "" << "" << " Please select valid expiry.";
        QTest::newRow("expiry blank") << "expiry" << "  " << "" << " Please select valid expiry.";
        QTest::newRow("expiry set") << "expiry" << "Mar-26" << "" << noMessage;
        QTest::newRow("mrp empty") << "mrp" << "" << "" << mrpMessage;
        QTest::newRow("mrp zero") << "mrp" << "0" << "" << mrpMessage;
        QTest::newRow("mrp zero point zero") << "mrp" << "0.00" << "" << mrpMessage;
        // The star stands for differing values over several batches. It is no number, yet it must
        // not be reported as a wrong MRP.
        QTest::newRow("mrp several batches") << "mrp" << "*" << "" << noMessage;
        QTest::newRow("mrp fine") << "mrp" << "0.01" << "" << noMessage;
        QTest::newRow("discount 150") << "discount" << "150" << "" << discountTooHigh;
        // The limit applies to the full decimal value: cut to a whole number, 100.5 would be 100
        // and would pass.
        QTest::newRow("discount 100.5 is above 100 too") << "discount" << "100.5" << "" << discountTooHigh;
        QTest::newRow("discount 150.5") << "discount" << "150.5" << "" << discountTooHigh;
        QTest::newRow("discount 100") << "discount" << "100" << "" << noMessage;
        QTest::newRow("discount empty") << "discount" << "" << "" << noMessage;
        QTest::newRow("discount negative")
            << "discount" << "-1" << ""
            << " The sales rate can't be more than MRP. Please enter a correct sales rate.";
        QTest::newRow("rate above mrp")
            << "sellRate" << "120.5" << "120"
            << " The sales rate can't be greater than mrp. Please enter a correct sales rate.";
        QTest::newRow("rate equal mrp") << "sellRate" << "120" << "120" << noMessage;
        QTest::newRow("rate negative")
            << "sellRate" << "-3" << "120" << " The sales rate can't be negative. Please enter a correct sales rate.";
        QTest::newRow("rate empty") << "sellRate" << "" << "120" << noMessage;
        // The item row of a line over several batches keeps the rate of its first batch beside MRP "*".
        QTest::newRow("rate beside several batches") << "sellRate" << "29.74" << "*" << noMessage;
        // The rate is compared by value and not as text or as a whole number, so 5.0 is accepted
        // as 5 while 5.5 is refused.
        QTest::newRow("gst 12") << "gst" << "12" << "" << gstMessage;
        QTest::newRow("gst 5.5") << "gst" << "5.5" << "" << gstMessage;
        for (const char *fine : {"0", "5", "5.0", "18", "40"})
            QTest::newRow(qPrintable(QStringLiteral("gst %1").arg(QLatin1String(fine))))
                << "gst" << QString::fromLatin1(fine) << "" << noMessage;
        QTest::newRow("gst empty") << "gst" << "" << "" << noMessage;
    }

    // Only the sales rate check uses the MRP column. A name that matches none of the first four
    // runs the GST check, so a new kind of check needs its own branch here.
    void checks()
    {
        QFETCH(QString, check);
        QFETCH(QString, text);
        QFETCH(QString, mrp);
        QFETCH(QString, message);
        QString got;
        if (check == QLatin1String("expiry"))
            got = SalesGridCellChecks::expiry(text);
        else if (check == QLatin1String("mrp"))
            got = SalesGridCellChecks::mrp(text);
        else if (check == QLatin1String("discount"))
            got = SalesGridCellChecks::discount(text);
        else if (check == QLatin1String("sellRate"))
            got = SalesGridCellChecks::sellRate(text, mrp);
        else
            got = SalesGridCellChecks::gst(text);
        QCOMPARE(got, message);
    }

    // The messages begin with a space, so the row prefix can be joined straight to them: "Row-3"
    // and " Please enter..." read as one sentence.
    void rowMessagesStandApart()
    {
        QCOMPARE(SalesGridCellChecks::rowMessage(3, SalesGridCellChecks::mrp(QString())),
                 QStringLiteral("Row-3 Please enter correct value in MRP."));
    }

    void itemCellOffersTheTabSuggestionsAndChooses()
    {
        // The cell asks for this list through the callback, which holds a reference to it, so
        // changing it later changes what the cell offers. It is declared before the window and
        // therefore outlives the cell.
        QList<SalesItemSearchModel> offered;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *cell = new SalesItemCell([&offered] { return offered; });
        layout->addWidget(cell);
        window.resize(400, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        cell->field()->setFocus();
        QTRY_VERIFY(cell->field()->hasFocus());
        QSignalSpy edited(cell, &SalesItemCell::textEdited);
        QSignalSpy chosen(cell, &SalesItemCell::suggestionChosen);
        QSignalSpy create(cell, &SalesItemCell::createNewChosen);

        QTest::keyClicks(cell->field(), QStringLiteral("dol"));
        QCOMPARE(edited.count(), 3);
        QTest::qWait(10);
        QVERIFY(!cell->isListShown()); // nothing found yet: no list

        SalesItemSearchModel dolo;
        dolo.medicineName = QStringLiteral("Dolo 650");
        dolo.skuID = QStringLiteral("SKU1");
        dolo.totalQuantity = 7;
        dolo.totalTablets = 3;
        offered = {dolo, SalesItemCell::createNewEntry()};
        // Replacing the list alone shows nothing, since results arrive after the typing; this call
        // tells the cell to ask for them again and open its list.
        cell->suggestionsArrived();
        QTRY_VERIFY(cell->isListShown());
        QCOMPARE(cell->search()->optionCount(), 2);
        QCOMPARE(cell->search()->optionLabelAt(1), QStringLiteral("+ Create New Sku"));
        QVERIFY(cell->field()->hasFocus()); // the list never takes the focus
        // Each line: the name, and the stock as packs | loose units.
        QStringList stock;
        for (const QLabel *label : cell->search()->optionsList()->findChildren<QLabel *>(QStringLiteral("itemSuggestionStock")))
            stock.append(label->text());
        // The entry for creating a new item has a stock line too, with zeros, because it is an
        // ordinary entry with nothing in stock.
        QCOMPARE(stock, (QStringList{QStringLiteral("7|3"), QStringLiteral("0|0")}));

        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        // While the list is open the cell claims the arrow key for moving through it; once the
        // list is closed the key is free again, as the later check shows.
        QVERIFY(cell->claimsKey(&down));
        // The first entry is already marked when the list opens, so Return without an arrow key
        // chooses it.
        QTest::keyClick(cell->field(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<SalesItemSearchModel>().skuID, QStringLiteral("SKU1"));
        QVERIFY(!cell->isListShown());
        QVERIFY(!cell->claimsKey(&down));

        cell->field()->setFocus();
        QTest::keyClicks(cell->field(), QStringLiteral("x"));
        QTRY_VERIFY(cell->isListShown());
        // One step down from the first entry reaches the create entry. Choosing that sends its own
        // signal, and the count of ordinary choices stays at one.
        QTest::keyClick(cell->field(), Qt::Key_Down);
        QTest::keyClick(cell->field(), Qt::Key_Return);
        QCOMPARE(create.count(), 1);
        QCOMPARE(chosen.count(), 1);
    }

    // The batch is at hand from the start, so typing a single letter opens the list without any
    // call to announce results, and Return chooses the only entry. The label joins batch number
    // and expiry with two spaces.
    void batchCellOffersBatches()
    {
        SalesInventoryItemData batch;
        batch.inventoryID = QStringLiteral("INV1");
        batch.batchNo = QStringLiteral("B12");
        batch.expiry = QStringLiteral("Mar-27");
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *cell = new SalesBatchCell([batch] { return QList<SalesInventoryItemData>{batch}; });
        layout->addWidget(cell);
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        cell->field()->setFocus();
        QSignalSpy chosen(cell, &SalesBatchCell::suggestionChosen);
        QTest::keyClicks(cell->field(), QStringLiteral("B"));
        QTRY_VERIFY(cell->isListShown());
        QTest::keyClick(cell->field(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<SalesInventoryItemData>().inventoryID, QStringLiteral("INV1"));
        QCOMPARE(SalesBatchCell::optionLabel(batch), QStringLiteral("B12  Mar-27"));
    }
};

// This macro creates the QApplication that the widgets and the clipboard need before any test
// runs.
QTEST_MAIN(TestSalesGridCells)
#include "test_sales_grid_cells.moc"
