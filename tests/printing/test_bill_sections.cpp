/*
 * Checks the top, grid and bottom sections of a printed bill by building each from a fixture model
 * and reading back the texts, sizes and styles of its child boxes. Many tests flatten a section
 * into a text list and look a value up by the label before it, so the order of the child boxes is
 * itself under test. Store data lives in static fields shared by the whole program, so a test that
 * needs other store data writes it first and builds the section afterwards. The grid tests go a
 * level deeper, to the data sources that turn bill items into cell texts and to the functions that
 * share out column widths.
 */
#include "core/calculations/price_calculation_functions.h"
#include "core/session/session_context.h"
#include "core/session/store_details.h"
#include "core/session/store_settings.h"
#include "printing/models/purchase_return_print_model.h"
#include "printing/models/sales_aux_bill_model.h"
#include "printing/models/sales_bill_model.h"
#include "printing/models/sales_return_bill_model.h"
#include "printing/views/bill_bottom_section.h"
#include "printing/views/bill_grid_columns.h"
#include "printing/views/bill_grid_section.h"
#include "printing/views/bill_top_section.h"
#include "printing/views/purchase_data_source.h"
#include "printing/views/sales_aux_data_source.h"
#include "printing/views/sales_data_source.h"
#include "support/app_fixture.h"
#include "support/png_base64.h"
#include "support/print_model_fixtures.h"
#include "widgets/text/text_widget.h"

#include <QGridLayout>
#include "printing/styling/print_styling.h"
#include <QPainter>
#include <QImage>
#include <QtTest>
#include <numeric>

using print_fixtures::Kind;
// Lets a Kind travel inside a QVariant, which is how test data rows store their columns. The macro
// has to be used outside any namespace, so it stands before the anonymous one.
Q_DECLARE_METATYPE(print_fixtures::Kind)

namespace {

// Expected sizes below are fractions of this window: a section that takes 0.25 of the height is
// 200 px high, and a title that takes 0.15 of the width is 192 px wide.
const QSize kWindow(1280, 800);

// The texts of a section's boxes, in the order they are laid out.
QStringList texts(const QWidget *section)
{
    // findChildren walks the whole subtree in child order, so a label is followed by its value
    // only when the boxes were added in that order.
    QStringList list;
    for (const TextWidget *box : section->findChildren<TextWidget *>())
        list << box->text();
    return list;
}

// Returns the first box whose whole text matches, or null when there is none, so check the pointer
// before use. The box belongs to the section and is gone once the section is destroyed.
const TextWidget *box(const QWidget *section, const QString &text)
{
    for (const TextWidget *b : section->findChildren<TextWidget *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The value drawn right after a label, or a null text when the label is not drawn.
QString valueAfter(const QStringList &list, const QString &label)
{
    // indexOf compares whole texts, so "Total:" does not find "Net Total:". A missing label gives
    // -1 and a label in last place has nothing after it; both return a null text. QCOMPARE treats
    // null and empty texts as equal, so this result cannot tell a missing label from an empty
    // value.
    const qsizetype i = list.indexOf(label);
    return i >= 0 && i + 1 < list.size() ? list.at(i + 1) : QString();
}

// The address, the FSSAI number and the CIN start with blanks here, while the tests below expect
// them drawn without. Change these values together with the expected texts.
void signInDemoStore()
{
    StoreSettings::storeName = QStringLiteral("City Care Pharmacy");
    StoreSettings::address = QStringLiteral("   14 Station Road, Nashik");
    StoreSettings::GST = QStringLiteral("27AAACC1234F1Z9");
    StoreSettings::FSSAI = QStringLiteral("  11521999000123");
    StoreSettings::DL = QStringLiteral("MH-NS-20B-1234");
    StoreSettings::storeContact = QStringLiteral("+912532345678");
    StoreSettings::storeEmail = QStringLiteral("citycare@example.in");
    SessionContext::entityCIN = QStringLiteral("  U24230MH2019PTC000111");
}

} // namespace

// A slot whose name has a twin ending in _data runs once per row of that twin. The fixture is
// built and dropped around each of these runs, so rows do not share it.
class TestBillSections : public QObject {
    Q_OBJECT
    std::unique_ptr<AppFixture> m_fixture;

private Q_SLOTS:
    // Qt Test calls this before every test and every data row, so a test may overwrite the store
    // fields set here without putting them back.
    void init()
    {
        // The fixture comes first and the demo store is written on top of it, so these store
        // values are the ones in force when the test starts.
        m_fixture = std::make_unique<AppFixture>();
        signInDemoStore();
    }
    // Dropping the fixture here matters for the order: the assignment in init() builds the new
    // fixture before it releases the old one, so without this reset two would exist at once.
    void cleanup() { m_fixture.reset(); }

    void topSectionRowsPerKind_data()
    {
        // The types and order of the columns must match the values streamed into each row, and the
        // names and types must match the QFETCH lines of the test.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // The exact spelling counts: "GSTIN: " with a trailing blank is the store's row, "GSTIN:"
        // without one is the party's. Since whole texts are compared, one can be expected and the
        // other ruled out in the same section.
        const QStringList storeRows{"GSTIN: ", "CIN:", "FSSAI: ", "DL No.:", "Contact:"};
        const QStringList patientRows{"Patient Name:", "Patient No.:", "Dr. Reg No:", "Doctor Name:",
                                      "Patient Address: ", "Date/Time:", "Bill No.:", "Pos Name:"};
        const QStringList supplierRows{"Supplier Name:", "Supplier Address:", "Return No.:"};
        // The party's "GSTIN:" is expected to be absent because the row appears only when the
        // customer has a number; partyGstinShownWhenPresent() covers the filled case.
        QTest::newRow("sale") << Kind::Sale << storeRows + patientRows << supplierRows + QStringList{"GSTIN:"};
        QTest::newRow("sales return") << Kind::SaleReturn << storeRows + patientRows
                                      << supplierRows + QStringList{"GSTIN:"};
        // Auxiliary bills keep the CIN, the contact line and the patient, but drop the store's
        // GSTIN, its FSSAI and DL numbers, the doctor and the bill number.
        const QStringList auxShown{"CIN:", "Contact:", "Patient Name:", "Patient No.:", "Patient Address: ",
                                   "Date/Time:", "Pos Name:"};
        const QStringList auxHidden{"GSTIN: ", "FSSAI: ", "DL No.:", "Dr. Reg No:", "Doctor Name:", "Bill No.:"};
        QTest::newRow("auxiliary sale") << Kind::AuxSale << auxShown << auxHidden + supplierRows;
        QTest::newRow("auxiliary return") << Kind::AuxReturn << auxShown << auxHidden + supplierRows;
        // The purchase return answers "###" for phone and doctor and "" for its point of sale.
        QTest::newRow("purchase return")
            << Kind::PurchaseReturn << storeRows + supplierRows + QStringList{"Date/Time:"}
            << QStringList{"Patient Name:", "Patient No.:", "Dr. Reg No:", "Doctor Name:", "Patient Address: ",
                           "Bill No.:", "Pos Name:", "GSTIN:", "###"};
    }
    void topSectionRowsPerKind()
    {
        QFETCH(Kind, kind);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        // The model is declared before the section that is built from it, so it is destroyed after
        // the section. Keep this order in all tests here.
        const auto model = print_fixtures::model(kind, 2);
        BillTopSection section(print_fixtures::billTypeOf(kind), *model, kWindow);
        const QStringList drawn = texts(&section);
        for (const QString &label : shown)
            QVERIFY2(drawn.contains(label), qPrintable(label + " missing in " + drawn.join(" / ")));
        // Absence has to be checked on its own: a section that drew every row for every kind would
        // pass the loop above.
        for (const QString &label : hidden)
            QVERIFY2(!drawn.contains(label), qPrintable(label + " drawn in " + drawn.join(" / ")));
    }

    void topSectionValues_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::newRow("store GSTIN") << Kind::Sale << "GSTIN: " << "27AAACC1234F1Z9";
        QTest::newRow("CIN without leading blanks") << Kind::AuxSale << "CIN:" << "U24230MH2019PTC000111";
        QTest::newRow("FSSAI without leading blanks") << Kind::Sale << "FSSAI: " << "11521999000123";
        // Phone and e-mail share one box, joined by " | ", under a single label.
        QTest::newRow("contact line") << Kind::Sale << "Contact:" << "+912532345678 | citycare@example.in";
        QTest::newRow("patient") << Kind::Sale << "Patient Name:" << "Asha Verma";
        QTest::newRow("doctor") << Kind::SaleReturn << "Dr. Reg No:" << "MCI-4521";
        QTest::newRow("bill number") << Kind::Sale << "Bill No.:" << "INV/24/007";
        QTest::newRow("aux POS") << Kind::AuxReturn << "Pos Name:" << "Counter 1";
        QTest::newRow("supplier") << Kind::PurchaseReturn << "Supplier Name:" << "Shree Pharma Distributors";
        QTest::newRow("return number") << Kind::PurchaseReturn << "Return No.:" << "PR/24/011";
    }
    void topSectionValues()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, label);
        QFETCH(QString, value);
        const auto model = print_fixtures::model(kind, 1);
        BillTopSection section(print_fixtures::billTypeOf(kind), *model, kWindow);
        // Every expected value in the rows is non-empty, so a missing label, which yields an empty
        // text, fails the comparison too.
        QCOMPARE(valueAfter(texts(&section), label), value);
    }

    void longValuesStayWhole_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("sale") << Kind::Sale;
        QTest::newRow("auxiliary sale") << Kind::AuxSale;
        QTest::newRow("purchase return") << Kind::PurchaseReturn;
    }
    void longValuesStayWhole()
    {
        // A 21-letter CIN and a date with its time once wrapped below their boxes.
        QFETCH(Kind, kind);
        // Replaces the demo CIN before the section is built, with a value that has no blanks to
        // trim and so needs its full width.
        SessionContext::entityCIN = QStringLiteral("U24230MH2020PTC123456");
        auto model = print_fixtures::model(kind, 1);
        BillTopSection section(print_fixtures::billTypeOf(kind), *model, kWindow);
        section.resize(section.sizeHint());
        for (const TextWidget *b : section.findChildren<TextWidget *>()) {
            const QFontMetricsF metrics(b->style().font());
            // Counts the whole lines that fit in the box: 30 px of height at 14 px per line gives
            // 2, as the fraction is cut off. A box lower than one line still counts as room for
            // one.
            const int room = qMax(1, int(b->height() / metrics.lineSpacing()));
            QVERIFY2(b->shownLines().size() <= room,
                     qPrintable(b->text() + " needs " + QString::number(b->shownLines().size()) + " lines"));
            // A text cut short with an ellipsis would pass the line count above, so the ellipsis
            // character is looked for separately.
            QVERIFY2(!b->shownLines().join(QString()).contains(QChar(0x2026)), qPrintable(b->text()));
        }
        // A failed check returns before this line, but init() writes the same value ahead of the
        // next row anyway.
        SessionContext::entityCIN = QStringLiteral("  U24230MH2019PTC000111");
    }

    void storeNameAndAddress()
    {
        const auto model = print_fixtures::sale(1);
        BillTopSection section(print_fixtures::billTypeOf(Kind::Sale), *model, kWindow);
        const QStringList drawn = texts(&section);
        // The name and the address have no label, so they are checked by position: they must be
        // the first two boxes. value() returns an empty text when the list is too short, which
        // fails the comparison without an out-of-range access.
        QCOMPARE(drawn.value(0), QStringLiteral("City Care Pharmacy"));
        QCOMPARE(drawn.value(1), QStringLiteral("14 Station Road, Nashik"));
        // 0.25 of 800 is 200 px, whatever the number of rows drawn.
        QCOMPARE(section.height(), qRound(0.25 * kWindow.height()));
    }

    void blankValuesVanishWithTheirLabels()
    {
        // Blank-only texts and empty ones must act alike, so the GSTIN gets three blanks while
        // other fields are cleared. All of this has to happen before the section is built.
        StoreSettings::GST = QStringLiteral("   ");
        StoreSettings::FSSAI.clear();
        StoreSettings::DL.clear();
        // The contact line is made of both phone and e-mail, so both are cleared for its label to
        // go.
        StoreSettings::storeContact.clear();
        StoreSettings::storeEmail.clear();
        auto model = print_fixtures::sale(1);
        model->customerData->doctorName.clear();
        model->customerData->doctorRegistrationNumber = QStringLiteral(" ");
        model->customerData->address.clear();
        BillTopSection section(print_fixtures::billTypeOf(Kind::Sale), *model, kWindow);
        const QStringList drawn = texts(&section);
        for (const char *label : {"GSTIN: ", "FSSAI: ", "DL No.:", "Contact:", "Dr. Reg No:", "Doctor Name:",
                                  "Patient Address: "})
            QVERIFY2(!drawn.contains(QString::fromLatin1(label)), label);
        // These two rows still have values. Checking them shows that only blank rows vanish and
        // that the section was not simply left empty.
        QVERIFY(drawn.contains(QStringLiteral("CIN:")));
        QVERIFY(drawn.contains(QStringLiteral("Patient Name:")));
    }

    void partyGstinShownWhenPresent_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("sale") << Kind::Sale;
        QTest::newRow("auxiliary sale keeps the customer's GSTIN") << Kind::AuxSale;
    }
    void partyGstinShownWhenPresent()
    {
        QFETCH(Kind, kind);
        // The customer data is reached through SalesDocumentModel, while the fixture hands out a
        // more general pointer. The cast gives null for any other model, and the check after it
        // stops the test before the pointer is used.
        auto model = std::dynamic_pointer_cast<SalesDocumentModel>(print_fixtures::model(kind, 1));
        QVERIFY(model);
        model->customerData->gstin = QStringLiteral("27BBBBB2222B1Z2");
        BillTopSection section(print_fixtures::billTypeOf(kind), *model, kWindow);
        QCOMPARE(valueAfter(texts(&section), QStringLiteral("GSTIN:")), QStringLiteral("27BBBBB2222B1Z2"));
    }

    void rowDetailsWidgetSizesAndBlank()
    {
        const auto model = print_fixtures::sale(1);
        BillTopSection section(print_fixtures::billTypeOf(Kind::Sale), *model, kWindow);
        // A value made only of white space, tabs included, yields no widget at all, so callers
        // must expect null.
        QVERIFY(!section.rowDetailsWidget(QStringLiteral("Label:"), QStringLiteral(" \t "), 100, 20, 200, 30));
        // The four numbers are label width and height, then value width and height. The final true
        // makes the value bold and leaves the label plain. The unique_ptr deletes the row together
        // with its two boxes.
        std::unique_ptr<QWidget> row(
            section.rowDetailsWidget(QStringLiteral("Label:"), QStringLiteral("Value"), 100, 20, 200, 30, true));
        QVERIFY(row);
        const auto boxes = row->findChildren<TextWidget *>();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(0)->size(), QSize(100, 20));
        QCOMPARE(boxes.at(1)->size(), QSize(200, 30));
        QVERIFY(!boxes.at(0)->style().isBold());
        QVERIFY(boxes.at(1)->style().isBold());
    }

    void logoPlaceOnlyWithALogo()
    {
        const auto model = print_fixtures::sale(1);
        {
            // The first section lives in its own block, so it is gone before the logo is set and
            // the second one is built.
            BillTopSection section(print_fixtures::billTypeOf(Kind::Sale), *model, kWindow);
            QVERIFY(!section.findChild<QWidget *>(QStringLiteral("storeLogo")));
        }
        // The logo is stored as base64 text of a PNG. It is plain blue, so a single pixel at the
        // centre of the box tells whether it was painted; that check repeats the grab until the
        // pixel is blue or time runs out.
        SessionContext::storeLogoImage = pngBase64(QSize(40, 20), Qt::blue);
        BillTopSection section(print_fixtures::billTypeOf(Kind::Sale), *model, kWindow);
        section.resize(kWindow.width(), section.height());
        const QWidget *logo = section.findChild<QWidget *>(QStringLiteral("storeLogo"));
        QVERIFY(logo);
        // 0.08 of 1280 is 102.4, rounded to 102, and 0.08 of 800 is 64, so the logo box is 102 by
        // 64 px.
        QCOMPARE(logo->size(), QSize(qRound(0.08 * kWindow.width()), qRound(0.08 * kWindow.height())));
        // The decoded logo covers its box inside the margin.
        QTRY_VERIFY(section.grab().toImage().pixelColor(logo->geometry().center()) == QColor(Qt::blue));
    }

    void storeStylesFollowTheStore()
    {
        // The store ID selects the print styling, so it is set before the section is built.
        SessionContext::currentStoreID = QStringLiteral("sample");
        const auto model = print_fixtures::sale(1);
        BillTopSection section(print_fixtures::billTypeOf(Kind::Sale), *model, kWindow);
        const TextWidget *name = box(&section, QStringLiteral("City Care Pharmacy"));
        QVERIFY(name);
        // QColor built from a number reads it as red, green and blue bytes, here 76, 175 and 80,
        // and makes the colour opaque.
        QCOMPARE(name->style().color, QColor(0x4CAF50));
        QCOMPARE(name->style().size, 18.0);
    }

    void gridSectionPerKind_data()
    {
        // The bill type text and the kind of model are separate inputs: the text picks the title,
        // its width and the columns, while the kind supplies the items.
        QTest::addColumn<QString>("billType");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("titleWidth");
        QTest::addColumn<QStringList>("columns");
        const QStringList sales{"SN.", "Item Name", "Sch.", "HSN", "Quantity", "Batch No.",
                                "Expiry", "MRP", "Discount", "CGST", "SGST", "Amt"};
        const QStringList aux{"SN.", "Item Name", "Quantity", "MRP", "Discount", "Estimate"};
        const QStringList purchase{"SN.", "Item Name", "Invoice No", "HSN", "Quantity", "Free", "Batch No.",
                                   "Expiry", "MRP", "P.rate", "Discount", "CGST", "SGST", "Amt"};
        // 0.15 of 1280 gives a title box of 192 px; the longer titles below use 0.25, which is 320
        // px.
        QTest::newRow("sale") << "GST INVOICE" << Kind::Sale << "GST INVOICE" << 0.15 << sales;
        QTest::newRow("sales return") << "RETURN INVOICE" << Kind::SaleReturn << "RETURN INVOICE" << 0.15 << sales;
        QTest::newRow("auxiliary sale") << "PRODUCT INFORMATION" << Kind::AuxSale << "PRODUCT INFORMATION" << 0.25
                                        << aux;
        QTest::newRow("auxiliary return") << "RETURN PRODUCT INFORMATION" << Kind::AuxReturn
                                          << "RETURN PRODUCT INFORMATION" << 0.25 << aux;
        QTest::newRow("purchase return") << "PURCHASE RETURN INVOICE" << Kind::PurchaseReturn
                                         << "PURCHASE RETURN INVOICE" << 0.25 << purchase;
        // A text that matches none of the known types still gets the purchase return title and
        // columns, but the title box stays at the narrow 0.15.
        QTest::newRow("unknown text takes the purchase table")
            << "SOMETHING ELSE" << Kind::PurchaseReturn << "PURCHASE RETURN INVOICE" << 0.15 << purchase;
    }
    void gridSectionPerKind()
    {
        QFETCH(QString, billType);
        QFETCH(Kind, kind);
        QFETCH(QString, title);
        QFETCH(double, titleWidth);
        QFETCH(QStringList, columns);
        const auto model = print_fixtures::model(kind, 3);
        BillGridSection section(billType, *model, kWindow);
        QCOMPARE(section.title(), title);
        const TextWidget *titleBox = box(&section, title);
        QVERIFY(titleBox);
        QCOMPARE(titleBox->width(), qRound(titleWidth * kWindow.width()));
        QCOMPARE(section.dataSource()->columnNames(), columns);
        QCOMPARE(section.dataSource()->columnCount(), columns.size());
        // One grid row per bill item; the fixture was asked for three.
        QCOMPARE(section.dataSource()->rowCount(), 3);
        // The header texts that the view reads must follow the same order as columnNames(), or
        // cells would stand under the wrong heading.
        for (int i = 0; i < columns.size(); ++i)
            QCOMPARE(section.dataSource()->headerData(i, Qt::Horizontal).toString(), columns.at(i));
        // 0.517 of 800 is 413.6, which rounds to 414 px.
        QCOMPARE(section.height(), qRound(0.517 * kWindow.height()));
    }

    void expiryReturnShowsItsOwnName()
    {
        // The flag marks the return as an expiry return. The model then decides the title: the
        // section is given the plain purchase return text and still shows the expiry one.
        const auto model = print_fixtures::purchaseReturn(1, true);
        BillGridSection section(QStringLiteral("PURCHASE RETURN INVOICE"), *model, kWindow);
        QCOMPARE(section.title(), QStringLiteral("PURCHASE EXPIRY RETURN INVOICE"));
        QVERIFY(box(&section, QStringLiteral("PURCHASE EXPIRY RETURN INVOICE")));
    }

    void salesSourceCells()
    {
        auto model = print_fixtures::sale(2);
        // A reference into the model's own list, so the edits below reach the source, which is
        // built only after them.
        SalesBillGridData &second = model->gridItems[1];
        second.itemName = 42;            // a value straight from a record
        second.mrp = 120.5;
        // A discount that is not a number must read as zero, "0.00%", and not show the raw text.
        second.discount = QStringLiteral("abc");
        // The loose count is the part after the dash: 2 and 3 are shown as "2-3", and a row with
        // no loose items as "2-0".
        second.looseQuantity = QStringLiteral("3");
        second.batchNumber = QString(); // the dummy batch
        SalesDataSource source(model->getBillGridItems());
        QCOMPARE(source.rows().size(), 2);
        // The figures fit together: 2 at 100.00 less 5% makes 190.00. MRP, discount and amount
        // have two decimals, the tax rates one.
        const QStringList first{"1", "Item 01", "", "3004", "2-0", "B01", "08/28", "100.00", "5.00%", "6.0%", "6.0%",
                                "190.00"};
        for (int c = 0; c < first.size(); ++c) {
            // Each cell carries its column name along with its text, and the two must stay in step
            // with columnNames().
            QCOMPARE(source.rows().at(0).at(c).columnName, source.columnNames().at(c));
            QCOMPARE(source.rows().at(0).at(c).value, first.at(c));
        }
        QCOMPARE(source.cell(1, QStringLiteral("SN.")), QStringLiteral("2"));
        QCOMPARE(source.cell(1, QStringLiteral("Item Name")), QStringLiteral("42"));
        QCOMPARE(source.cell(1, QStringLiteral("MRP")), QStringLiteral("120.50"));
        QCOMPARE(source.cell(1, QStringLiteral("Discount")), QStringLiteral("0.00%"));
        QCOMPARE(source.cell(1, QStringLiteral("Quantity")), QStringLiteral("2-3"));
        QCOMPARE(source.cell(1, QStringLiteral("Batch No.")), QString());
        // Columns count from 0, so 7 is "MRP". The view reads through data() and must get the same
        // text as cell() gives by name.
        QCOMPARE(source.data(source.index(1, 7)).toString(), QStringLiteral("120.50"));
        // Shown only.
        QVERIFY(!(source.flags(source.index(0, 0)) & (Qt::ItemIsEditable | Qt::ItemIsSelectable)));
    }

    void auxSourceCells()
    {
        const auto model = print_fixtures::auxSale(1);
        SalesAuxDataSource source(model->getBillGridItems());
        QCOMPARE(source.rows().size(), 1);
        // Comparing the whole row checks names, texts and their order at once, and shows that an
        // auxiliary bill has no HSN, batch or tax cells.
        const BillGridRow expected{{"SN.", "1"},         {"Item Name", "Item 01"}, {"Quantity", "2-0"},
                                   {"MRP", "100.00"},    {"Discount", "5.00%"},    {"Estimate", "190.00"}};
        QCOMPARE(source.rows().at(0), expected);
    }

    void purchaseSourceCells()
    {
        auto model = print_fixtures::purchaseReturn(2);
        // Quantities on a purchase return are shown with two decimals, so 1.5 becomes "1.50",
        // unlike the dashed form on sales bills.
        model->gridItems[1].freeQuantity = QStringLiteral("1.5");
        PurchaseDataSource source(model->getBillGridItems());
        // The amount agrees with the purchase rate, not the MRP: 3.00 at 60.00 is 180.00.
        const BillGridRow expected{{"SN.", "1"},        {"Item Name", "Item 01"}, {"Invoice No", "SI-900"},
                                   {"HSN", "3004"},     {"Quantity", "3.00"},     {"Free", "0.00"},
                                   {"Batch No.", "P01"}, {"Expiry", "01/27"},      {"MRP", "100.00"},
                                   {"P.rate", "60.00"}, {"Discount", "0.00%"},    {"CGST", "6.0%"},
                                   {"SGST", "6.0%"},    {"Amt", "180.00"}};
        QCOMPARE(source.rows().at(0), expected);
        QCOMPARE(source.cell(1, QStringLiteral("Free")), QStringLiteral("1.50"));
        QCOMPARE(source.cell(1, QStringLiteral("P.rate")), QStringLiteral("65.00"));
    }

    void sourceIsBuiltOnce()
    {
        auto model = print_fixtures::sale(1);
        SalesDataSource source(model->getBillGridItems());
        // The source was filled in its constructor, so neither this change nor clearing the list
        // may alter what it shows. It has to hold its own texts, since the items are gone after
        // the next line.
        model->gridItems[0].itemName = QStringLiteral("Changed");
        model->gridItems.clear();
        QCOMPARE(source.cell(0, QStringLiteral("Item Name")), QStringLiteral("Item 01"));
    }

    void columnListsAndWidths_data()
    {
        // The list name only picks one of the three column functions in the test; sized and
        // fractions go in pairs, by position.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("sized");
        QTest::addColumn<QList<double>>("fractions");
        QTest::newRow("sales") << "sales" << QStringList{"Item Name"} << QList<double>{0.3};
        QTest::newRow("auxiliary") << "aux" << QStringList{"Item Name"} << QList<double>{0.3};
        QTest::newRow("purchase return") << "purchase" << QStringList{"Item Name", "Invoice No"}
                                         << QList<double>{0.3, 0.06};
    }
    void columnListsAndWidths()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, sized);
        QFETCH(QList<double>, fractions);
        // The fixed widths are fractions of this number: 0.3 gives 300 and 0.06 gives 60.
        const double w = 1000;
        const QList<BillGridColumn> columns = list == "sales" ? getColumnHeadersListSales(w)
                                              : list == "aux" ? getColumnHeadersListSalesAux(w)
                                                              : getColumnHeadersListPurchaseReturn(w);
        for (const BillGridColumn &c : columns) {
            // A column either has a fixed width or none at all. One without a width takes an equal
            // share of what is left.
            const qsizetype i = sized.indexOf(c.name);
            if (i < 0)
                QVERIFY2(!c.width, qPrintable(c.name));
            else
                QCOMPARE(c.width.value_or(-1), fractions.at(i) * w);
        }
        // The total differs from the 1000 used above on purpose of the check: fixed widths stay as
        // they were, and only the sharing columns take up the difference.
        const QList<int> widths = billGridColumnWidths(columns, 1234);
        // Rounding to whole pixels must not lose or add any: the widths add up to exactly the
        // total.
        QCOMPARE(std::accumulate(widths.begin(), widths.end(), 0), 1234);
        const qsizetype shared = columns.size() - sized.size();
        // For a list of 12 columns with one fixed at 300, the other 11 share 1234 - 300 = 934,
        // about 84.9 px each.
        const double share = (1234 - std::accumulate(fractions.begin(), fractions.end(), 0.0) * w) / shared;
        for (int i = 0; i < columns.size(); ++i) {
            const double expected = columns.at(i).width ? *columns.at(i).width : share;
            // Widths are whole pixels while a share may be a fraction, so each column may be off
            // by at most one.
            QVERIFY2(std::abs(widths.at(i) - expected) <= 1, qPrintable(columns.at(i).name));
        }
    }

    void narrowGridNeverGivesNegativeWidths()
    {
        // The fixed columns alone need 300 + 60 = 360 px but only 200 are given. The remainder is
        // -160, and a plain division of it would give the other columns negative widths.
        const QList<int> widths = billGridColumnWidths(getColumnHeadersListPurchaseReturn(1000), 200);
        for (int w : widths)
            QVERIFY(w >= 0);
    }

    void gridFillsItsWidthAndRowsFitTheirText()
    {
        auto model = print_fixtures::sale(2);
        // Long enough to need several lines in its column, while the first row keeps its short
        // name. The difference in row height is checked below.
        model->gridItems[1].itemName =
            QStringLiteral("Paracetamol and Caffeine Extended Release Film Coated Tablets Strip of Fifteen "
                           "for Adults Only Keep Away From Children");
        BillGridSection section(QStringLiteral("GST INVOICE"), *model, kWindow);
        section.resize(kWindow.width(), section.height());
        section.show();
        // Column widths and row heights follow the size of the viewport, so they are read only
        // once the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&section));
        BillGridView *grid = section.grid();
        int total = 0;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            total += grid->columnWidth(c);
        // The columns fill the viewport exactly, with no gap at the right and nothing to scroll to
        // sideways.
        QCOMPARE(total, grid->viewport()->width());
        // Column 1 is "Item Name", fixed at 0.3 of the window: 384 px.
        QCOMPARE(grid->columnWidth(1), qRound(0.3 * kWindow.width()));
        QVERIFY(grid->rowHeight(1) > grid->rowHeight(0));
        QCOMPARE(grid->rowHeight(1), grid->rowHeightNeeded(1));
        QCOMPARE(grid->selectionMode(), QAbstractItemView::NoSelection);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!grid->isSortingEnabled());
    }

    // A supplier's invoice number has no spaces: it breaks at its slashes, and
    // its row grows to show every line of it.
    void anInvoiceNumberWithoutSpacesFitsItsRow_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QSize>("window");
        QTest::newRow("long") << "ZPD/2026/14040917" << kWindow;
        // Four numbers at six widths give 24 rows. The column is a fraction of the window, so each
        // width puts the line breaks elsewhere. Heights use whole-number division: 1366 gives 768.
        for (const char *number : {"ZPD/2026/1404", "ZPD/2026/6007", "ZPD/2025/8201", "D/2026/6007"})
            for (int width : {1280, 1366, 1440, 1526, 1600, 1920})
                QTest::newRow(qPrintable(QStringLiteral("%1 at %2").arg(QLatin1String(number)).arg(width)))
                    << number << QSize(width, width * 9 / 16);
    }
    void anInvoiceNumberWithoutSpacesFitsItsRow()
    {
        QFETCH(QString, number);
        QFETCH(QSize, window);
        auto model = print_fixtures::purchaseReturn(2);
        // Only the second row gets the number under test, and it is the row measured below.
        model->gridItems[1].supplierInvoiceNumber = number;
        BillGridSection section(QStringLiteral("PURCHASE RETURN INVOICE"), *model, window);
        section.resize(window.width(), section.height());
        section.show();
        QVERIFY(QTest::qWaitForWindowExposed(&section));
        BillGridView *grid = section.grid();
        const int column = 2;
        QCOMPARE(grid->model()->headerData(column, Qt::Horizontal).toString(), QStringLiteral("Invoice No"));
        // This compares the grid with its own estimate, so a wrong estimate would still pass. The
        // measurement that follows is made apart from the grid's code.
        QCOMPARE(grid->rowHeight(1), grid->rowHeightNeeded(1));
        // Every line the cell draws fits in its row, measured as a painter lays it out.
        const QString shown = grid->model()->index(1, column).data().toString();
        // The measurement is only valid with the font of the cell, so it is built from the same
        // store style and bold rule, starting from the grid's font.
        const QFont font = PrintStyling::billGridSectionRowStyling(SessionContext::currentStoreID,
                                                                   textInGridBool(QStringLiteral("Invoice No")))
                               .font(grid->font());
        // Nothing is drawn here; the image only gives the painter a device to measure on.
        QImage image(grid->columnWidth(column), 400, QImage::Format_ARGB32);
        QPainter painter(&image);
        painter.setFont(font);
        // The 16 px taken off the width are added to the text height in the check below. A 77 px
        // column, for example, leaves 61 px for text.
        const int inner = grid->columnWidth(column) - 16;
        // The rectangle is far higher than any cell, so only the width limits the text and the
        // result is the full height of all its lines.
        const QRect drawn = painter.boundingRect(QRect(0, 0, inner, 100000), Qt::AlignCenter | Qt::TextWordWrap, shown);
        painter.end();
        QVERIFY2(drawn.height() + 16 <= grid->rowHeight(1),
                 qPrintable(QStringLiteral("%1 px of text in a %2 px row, %3 px wide")
                                .arg(drawn.height()).arg(grid->rowHeight(1)).arg(inner)));
    }

    void boldColumns_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("bold");
        // The rule goes by exact names. "Amount" is bold although the column lists above end in
        // "Amt" or "Estimate", which are not.
        for (const char *name : {"Item Name", "Quantity", "MRP", "Discount", "Amount"})
            QTest::newRow(name) << name << true;
        // "item name" is here to show that upper and lower case are told apart.
        for (const char *name : {"Amt", "Estimate", "SN.", "HSN", "CGST", "P.rate", "item name"})
            QTest::newRow(name) << name << false;
    }
    void boldColumns()
    {
        QFETCH(QString, column);
        QFETCH(bool, bold);
        QCOMPARE(textInGridBool(column), bold);
    }

    void gridColumnWidgetNamesItsColumn()
    {
        // The widget comes back without an owner, so the unique_ptr deletes it. The accessible
        // name is how the test identifies the column.
        std::unique_ptr<QWidget> header(gridColumnWidget(QStringLiteral("Item Name")));
        QCOMPARE(header->accessibleName(), QStringLiteral("Item Name"));
        QVERIFY(header->font().bold());
    }

    void bottomSectionPerKind_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // gstShown says whether the GST box has text, not whether the box exists, as it is
        // expected for every kind.
        QTest::addColumn<bool>("gstShown");
        QTest::addColumn<double>("gstHeight");
        const QString greeting = QStringLiteral("!!! GET WELL SOON !!!");
        QTest::newRow("sale") << Kind::Sale << QStringList{greeting, "Total:", "You Saved:", "Net Total:"}
                              << QStringList{"Round Off:"} << true << 0.05;
        QTest::newRow("auxiliary sale") << Kind::AuxSale << QStringList{greeting, "Total:", "You Saved:", "Net Total:"}
                                        << QStringList{"Round Off:"} << false << 0.05;
        // Returns list no "Round Off:" among the hidden rows, since a return may show it;
        // totalsRows() has such a case.
        QTest::newRow("sales return") << Kind::SaleReturn << QStringList{greeting, "Total:"}
                                      << QStringList{"You Saved:", "Net Total:"} << true << 0.05;
        QTest::newRow("auxiliary return") << Kind::AuxReturn << QStringList{greeting, "Total:"}
                                          << QStringList{"You Saved:", "Net Total:"} << false << 0.05;
        // A purchase return has no message line at all, and its GST box takes 0.1 of the height
        // where the others take 0.05.
        QTest::newRow("purchase return") << Kind::PurchaseReturn << QStringList{"Total:"}
                                         << QStringList{greeting, "You Saved:", "Net Total:"} << true << 0.1;
    }
    void bottomSectionPerKind()
    {
        QFETCH(Kind, kind);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        QFETCH(bool, gstShown);
        QFETCH(double, gstHeight);
        const auto model = print_fixtures::model(kind, 3);
        BillBottomSection section(*model, kWindow);
        const QStringList drawn = texts(&section);
        for (const QString &text : shown)
            QVERIFY2(drawn.contains(text), qPrintable(text + " missing in " + drawn.join(" / ")));
        for (const QString &text : hidden)
            QVERIFY2(!drawn.contains(text), qPrintable(text + " drawn in " + drawn.join(" / ")));
        QCOMPARE(section.findChild<QWidget *>(QStringLiteral("messageLine")) != nullptr,
                 kind != Kind::PurchaseReturn);
        // The model holds the total as text, so the expected value goes through the same
        // formatting function that sets the decimals.
        QCOMPARE(valueAfter(drawn, QStringLiteral("Total:")),
                 PriceCalculationFunctions::applyPrecisionOnStringDouble(model->getTotalBillAmount()));
        const QWidget *gst = section.findChild<QWidget *>(QStringLiteral("gstBox"));
        QVERIFY(gst);
        // Even an auxiliary bill keeps its one GST box, with an empty text, so the place in the
        // layout remains.
        const auto gstBoxes = gst->findChildren<TextWidget *>();
        QCOMPARE(gstBoxes.size(), 1);
        // The GST text is asked for only when the bill is not auxiliary; value() needs a result to
        // be there.
        const QString gstText = model->isAuxBill() ? QString() : model->getAggregatedGSTInfo().value();
        QVERIFY(gstShown ? !gstText.isEmpty() : gstText.isEmpty());
        QCOMPARE(gstBoxes.at(0)->text(), gstText);
        // One pixel less than the share of the window: 0.05 of 800 gives 39, and 0.1 gives 79.
        QCOMPARE(gst->sizeHint().height(), qRound(gstHeight * kWindow.height()) - 1);
        QVERIFY(drawn.contains(QStringLiteral("For City Care Pharmacy - Pharmacist")));
        QVERIFY(drawn.contains(QStringLiteral("Authorised Signatory")));
        // 160 px. With the 200 of the top section and the 414 of the grid this makes 774 of the
        // 800 available.
        QCOMPARE(section.height(), qRound(0.2 * kWindow.height()));
    }

    void totalsRows_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("netTotal");
        // The round off is the net shown less the net charged: 123.00 - 123.46 = -0.46, and 124.00
        // - 123.50 = 0.50. A null text means that the label must not be drawn.
        QTest::addColumn<QString>("roundOff");
        QTest::addColumn<QString>("netShown");
        // The net shown is the net charged, rounded halves away from zero.
        QTest::newRow("sale rounded down") << Kind::Sale << "123.46" << "-0.46" << "123.00";
        QTest::newRow("sale rounded up") << Kind::Sale << "123.50" << "0.50" << "124.00";
        QTest::newRow("whole net total has no round off") << Kind::Sale << "124.00" << QString() << "124.00";
        QTest::newRow("return with rounding: round off, no net total") << Kind::SaleReturn << "99.10" << "-0.10"
                                                                       << QString();
        // An empty net total counts as zero: it is still shown, as "0.00", and needs no round off.
        QTest::newRow("empty net total") << Kind::AuxSale << "" << QString() << "0.00";
    }
    void totalsRows()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, netTotal);
        QFETCH(QString, roundOff);
        QFETCH(QString, netShown);
        auto model = std::dynamic_pointer_cast<SalesDocumentModel>(print_fixtures::model(kind, 1));
        // The payment figures are replaced before the section is built, so the rest of the
        // fixture's data does not affect these rows.
        model->paymentData.netTotalAmount = netTotal;
        model->paymentData.totalSavings = QStringLiteral("12.5");
        BillBottomSection section(*model, kWindow);
        const QStringList drawn = texts(&section);
        QCOMPARE(valueAfter(drawn, QStringLiteral("Round Off:")), roundOff);
        QCOMPARE(valueAfter(drawn, QStringLiteral("Net Total:")), netShown);
        // The savings row is left out on returns, so it is checked only on sales; 12.5 also shows
        // that two decimals are filled in.
        if (!model->isReturnBill())
            QCOMPARE(valueAfter(drawn, QStringLiteral("You Saved:")), QStringLiteral("12.50"));
        // With no net total expected there is no such box, and box() would return null. The guard
        // keeps the style checks from using it.
        if (!netShown.isEmpty()) {
            const TextWidget *net = box(&section, QStringLiteral("Net Total:"));
            QVERIFY(net->style().isBold());
            QVERIFY(!box(&section, QStringLiteral("Total:"))->style().isBold());
        }
    }

    void paymentTextWidgetBoxes()
    {
        // The function adds the colon to the label itself. For a 1000 by 800 window the label
        // comes out at 120 px, the value at 100 px, and both at 24 px high.
        std::unique_ptr<QWidget> row(paymentTextWidget(QStringLiteral("Total"), QStringLiteral("10.00"), 1000, 800));
        const auto boxes = row->findChildren<TextWidget *>();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(0)->text(), QStringLiteral("Total:"));
        QCOMPARE(boxes.at(0)->size(), QSize(120, 24));
        QCOMPARE(boxes.at(1)->text(), QStringLiteral("10.00"));
        QCOMPARE(boxes.at(1)->size(), QSize(100, 24));
    }

    void savingsMessageWhereTheStoreShowsIt_data()
    {
        QTest::addColumn<QString>("storeID");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("message");
        // The message replaces the greeting only when both conditions hold: the store shows it and
        // the bill is a sale. The last two rows each break one of them.
        QTest::newRow("store shows it, sale") << "BRVS100002" << Kind::Sale
                                              << "With Halvestra Neighbourhood you could have saved Rs. 25.00 more.";
        QTest::newRow("store shows it, aux sale") << "BRVS100002" << Kind::AuxSale
                                                  << "With Halvestra Neighbourhood you could have saved Rs. 25.00 more.";
        QTest::newRow("store shows it, return") << "BRVS100002" << Kind::SaleReturn << "!!! GET WELL SOON !!!";
        QTest::newRow("default store, sale") << "BRVS100001" << Kind::Sale << "!!! GET WELL SOON !!!";
    }
    void savingsMessageWhereTheStoreShowsIt()
    {
        QFETCH(QString, storeID);
        QFETCH(Kind, kind);
        QFETCH(QString, message);
        // Set before the section is built, because the store decides which message is shown.
        SessionContext::currentStoreID = storeID;
        const auto model = print_fixtures::model(kind, 1);
        BillBottomSection section(*model, kWindow);
        const QWidget *line = section.findChild<QWidget *>(QStringLiteral("messageLine"));
        QVERIFY(line);
        const auto boxes = line->findChildren<TextWidget *>();
        // Exactly one box, so the savings message takes the place of the greeting and is not added
        // beside it.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0)->text(), message);
    }

    void termsGrid_data()
    {
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("columns");
        // With no terms of its own a store gets two fixed lines. They are not placed in a grid,
        // hence 0 columns.
        QTest::newRow("no terms: the two fixed lines")
            << QStringList{}
            << QStringList{"1. Goods once sold cannot be taken back or exchanged.",
                           "2. Insulins & Vaccines will not be taken back."}
            << 0;
        // Two terms per column: five need three columns, and the last one holds a single term.
        QTest::newRow("five terms fill three columns")
            << QStringList{"a", "b", "c", "d", "e"} << QStringList{"1. a", "2. b", "3. c", "4. d", "5. e"} << 3;
        QTest::newRow("one term") << QStringList{"Only cash"} << QStringList{"1. Only cash"} << 1;
    }
    void termsGrid()
    {
        QFETCH(QStringList, terms);
        QFETCH(QStringList, shown);
        QFETCH(int, columns);
        // The list holds the bare terms; the section puts the running number in front of each.
        StoreDetails::termsAndCondtion = terms;
        const auto model = print_fixtures::sale(1);
        BillBottomSection section(*model, kWindow);
        const QWidget *box = section.findChild<QWidget *>(QStringLiteral("terms"));
        QVERIFY(box);
        QCOMPARE(texts(box), shown);
        // Finds the grid layout wherever it sits below the terms widget, and gives null in the
        // case of the fixed lines.
        auto *grid = box->findChild<QGridLayout *>();
        QCOMPARE(grid != nullptr, columns > 0);
        if (!grid)
            return;
        QCOMPARE(grid->columnCount(), columns);
        // Down the first column, then the next.
        for (int i = 0; i < shown.size(); ++i) {
            // Row and column start at -1, which no item can have, so a position that was never
            // filled in fails the comparisons below.
            int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            // The row alternates between 0 and 1 while the column moves on after every second
            // term: the fifth term, i = 4, stands in row 0 of column 2.
            QCOMPARE(row, i % 2);
            QCOMPARE(column, i / 2);
            const auto cellBoxes = grid->itemAt(i)->widget()->findChildren<TextWidget *>();
            QCOMPARE(cellBoxes.value(0)->text(), shown.at(i));
            // Each term box is 0.25 of the window wide, 320 px, however many columns there are.
            QCOMPARE(cellBoxes.value(0)->width(), qRound(0.25 * kWindow.width()));
        }
    }
};

// Provides main() with an application object and runs the slots above. The test class is declared
// in a .cpp, so its generated moc code has to be included at the end, after the class.
QTEST_MAIN(TestBillSections)
#include "test_bill_sections.moc"
