// The SKU upload rows and the grid's model: names, cell checks and their texts, edits.
#include "sku/models/sku.h"
#include "sku/models/sku_constants.h"
#include "sku/models/sku_profile1.h"
#include "sku/models/sku_upload_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Builds a row that passes every check with its default arguments, so a test breaks only the field
// it passes or edits. The variant is empty, which makes the composed name for "Alpha" read "Alpha
// 500mg 10 Tablets".
Sku row(const QString &product, const QString &pack = QStringLiteral("10 Tablets"),
        const QString &hsn = QStringLiteral("30049099"))
{
    // The order is company, product, variant, strength, pack, salt, trade status, package, HSN,
    // GST. All are strings, so two swapped arguments would still compile and only show up as wrong
    // cells.
    Sku sku(QStringLiteral("Acme"), product, QString(), QStringLiteral("500mg"), pack, QStringLiteral("Paracetamol"),
            QStringLiteral("Active"), QStringLiteral("Strip"), hsn, QStringLiteral("5%"));
    // The constructor leaves the name empty, so it must be composed here before rows are compared
    // or handed to a model.
    sku.assignSku();
    return sku;
}

// Reads through data() as a view does. toString() turns the serial number into text, and also
// turns an invalid QVariant into an empty text, so an expected empty text does not tell "no value"
// from "empty value".
QString cell(const SkuUploadModel &model, int r, int column, int role = Qt::DisplayRole)
{
    return model.data(model.index(r, column), role).toString();
}
} // namespace

// Drives the Sku row type and the grid model directly, without a view. Most tests load rows with
// setRows(), edit through setData() as a delegate would, then read back both the cell and the Sku
// behind it, since the two must agree. Functions ending in _data feed the function of the same
// name without the suffix, once per table row. Every test builds its own model, so no state passes
// from one to the next.
class TestSkuUploadModel : public QObject {
    Q_OBJECT

private slots:
    void nameIsComposedTrimmed_data()
    {
        // The column names and types must match the QFETCH lines of the test below, since Qt Test
        // looks them up by text at run time and not when compiling.
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("strength");
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QString>("name");
        QTest::newRow("all four") << "Pyrexol" << "Forte" << "650mg" << "15 Tablets" << "Pyrexol Forte 650mg 15 Tablets";
        QTest::newRow("no variant: no leading or double blank") << "Paracetamol" << "" << "500mg" << "10 Tablets"
                                                                << "Paracetamol 500mg 10 Tablets";
        QTest::newRow("no product") << "" << "" << "500mg" << "10 Tablets" << "500mg 10 Tablets";
        // A variant of blanks only counts as empty, and the blanks at the ends of the product and
        // pack go. The blanks inside "Ravi's Balm" and "25 g" stay.
        QTest::newRow("blanks around parts") << " Ravi's Balm " << "  " << "" << "25 g " << "Ravi's Balm 25 g";
        QTest::newRow("nothing") << "" << "" << "" << "" << "";
    }
    void nameIsComposedTrimmed()
    {
        QFETCH(QString, product);
        QFETCH(QString, variant);
        QFETCH(QString, strength);
        QFETCH(QString, pack);
        QFETCH(QString, name);
        Sku sku(QString(), product, variant, strength, pack, QString(), QString(), QString(), QString(), QString());
        QCOMPARE(sku.skuNameText(), QString()); // not composed until assigned
        sku.assignSku();
        QCOMPARE(sku.skuNameText(), name);
        QVERIFY(!sku.skuNameText().startsWith(QLatin1Char(' ')));
        // A typed text replaces the composed name, but updateSkuName() works from the parts and
        // not from the current name, so it gives the composed one again.
        sku.setSkuNameText(QStringLiteral("typed"));
        QCOMPARE(sku.updateSkuName(), name);
    }

    void valuesAreReachedByTheirKeys()
    {
        // The last two arguments, source name and skip flag, have defaults: row() above passes
        // only the first ten.
        Sku sku(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("v"), QStringLiteral("s"), QStringLiteral("pk"),
                QStringLiteral("sa"), QStringLiteral("Banned"), QStringLiteral("pg"), QStringLiteral("1234"),
                QStringLiteral("Nil"), QStringLiteral("OLD"), QStringLiteral("true"));
        const QStringList keys{"company", "product", "variant", "strength", "pack",
                               "salt",    "tradeStatus", "package", "hsn", "GST"};
        const QStringList values{"c", "p", "v", "s", "pk", "sa", "Banned", "pg", "1234", "Nil"};
        // The index is cast to Field, so this pins the numeric order of the enum as well as the
        // key texts. Reordering the enum, or renaming a key without its reader, fails here.
        for (int i = 0; i < keys.size(); ++i) {
            QCOMPARE(Sku::key(static_cast<Sku::Field>(i)), keys.at(i));
            QCOMPARE(sku.value(keys.at(i)), values.at(i));
        }
        QCOMPARE(sku.value(u"skuName"), QString());
        // An unknown key is refused with false instead of being stored somewhere. A known one, set
        // by its text key, is then read back through the enum, which shows that both ways reach
        // the same value.
        QVERIFY(!sku.setValue(u"unknown", QStringLiteral("x")));
        QVERIFY(sku.setValue(u"GST", QStringLiteral("18%")));
        QCOMPARE(sku.value(Sku::Field::GST), QStringLiteral("18%"));
        QCOMPARE(sku.sourceMedicineName(), QStringLiteral("OLD"));
        QCOMPARE(sku.skipNewSkuCreation(), QStringLiteral("true"));
        // The skip flag is a text and not a bool; a row that was never given one says "false", not
        // an empty text.
        QCOMPARE(Sku().skipNewSkuCreation(), QStringLiteral("false"));
    }

    void theGridsListsAndTheFixedFormats()
    {
        // These texts are compared exactly elsewhere, so case and order matter: "On Hold" is not
        // an entry, and "5" is not "5%".
        QCOMPARE(SkuConstants::tradeList(), QStringList({"Active", "On hold", "Banned"}));
        QCOMPARE(SkuConstants::gstList(), QStringList({"Nil", "0%", "5%", "12%", "18%", "28%"}));
        const SkuProfile1 &m = migrationSkuProfile();
        QCOMPARE(m.profileName, QStringLiteral("Migration New Sku"));
        QCOMPARE(m.rowStartIndex, QStringLiteral("2"));
        // The conversion gives a list holding one map from field key to column letters. The
        // profile's name is not among the keys, while the first row is carried along with the
        // letters.
        const QList<QMap<QString, QString>> list = convertSkuProfileToList(m);
        QCOMPARE(list.size(), 1);
        // Product and SKU name both point at column B. Comparing the whole map also fails on an
        // extra key, not just on a missing or changed one.
        const QMap<QString, QString> expected{
            {"sourceMedicineName", "A"}, {"skuName", "B"}, {"product", "B"}, {"pack", "C"}, {"salt", "D"},
            {"tradeStatus", "E"},        {"hsn", "F"},     {"GST", "G"},     {"strength", "H"}, {"company", "I"},
            {"variant", "K"},            {"package", "L"}, {"rowStartIndex", "2"}};
        QCOMPARE(list.first(), expected);
        // No field reads column J.
        QVERIFY(!list.first().values().contains(QStringLiteral("J")));
        const SkuProfile1 create = createNewFormatEntry();
        QCOMPARE(create.profileName, QStringLiteral("+ Create New Format"));
        // Clearing the name and comparing with a default profile proves that the entry differs
        // from an empty format in its name alone, so picking it brings no column letters along.
        SkuProfile1 rest = create;
        rest.profileName.clear();
        QCOMPARE(rest, SkuProfile1());
    }

    void headerAndCells()
    {
        SkuUploadModel model;
        // Attached before the rows are set, so the tester also watches the signals of that change
        // and reports a broken model contract as a failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList header;
        for (int c = 0; c < model.columnCount(); ++c)
            header << model.headerData(c, Qt::Horizontal).toString();
        // Thirteen columns, the last with an empty heading. Inserting or moving a column changes
        // this list and must go with the model's column enum.
        QCOMPARE(header, QStringList({"S. No.", "SKU Name", "Company Name", "Product Name", "Variant", "Strength", "Pack",
                                      "Salt", "Packaging Type", "Trade Status", "HSN", "GST", ""}));
        model.setRows({row("Alpha"), row("Beta")});
        // The serial number is the row index plus one, so index 1 shows "2". It is derived from
        // the position, which is why its cell is not editable.
        QCOMPARE(cell(model, 1, SkuUploadModel::SerialNo), QStringLiteral("2"));
        QCOMPARE(cell(model, 1, SkuUploadModel::SkuName), QStringLiteral("Beta 500mg 10 Tablets"));
        QCOMPARE(cell(model, 0, SkuUploadModel::PackagingType), QStringLiteral("Strip"));
        QVERIFY(!(model.flags(model.index(0, SkuUploadModel::SerialNo)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(0, SkuUploadModel::Gst)) & Qt::ItemIsEditable);
    }

    void editingComposesTheNameAtOnce()
    {
        SkuUploadModel model;
        model.setRows({row("Alpha")});
        // Created after setRows(), so it counts only what the edits emit.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The pack is part of the name, so one edit has to change two cells: the pack itself and
        // the name composed from it, here "Alpha 500mg 20 Tablets".
        QVERIFY(model.setData(model.index(0, SkuUploadModel::Pack), QStringLiteral("20 Tablets")));
        QCOMPARE(cell(model, 0, SkuUploadModel::SkuName), QStringLiteral("Alpha 500mg 20 Tablets"));
        QCOMPARE(model.rows().first().value(Sku::Field::pack), QStringLiteral("20 Tablets"));
        QVERIFY(!changed.isEmpty());
        // The variant was empty; once filled it takes its place between product and strength, and
        // the pack edited before is kept.
        QVERIFY(model.setData(model.index(0, SkuUploadModel::Variant), QStringLiteral("Forte")));
        QCOMPARE(model.rows().first().skuNameText(), QStringLiteral("Alpha Forte 500mg 20 Tablets"));
        // Salt and company are no part of the name.
        QVERIFY(model.setData(model.index(0, SkuUploadModel::Salt), QStringLiteral("Other")));
        QCOMPARE(model.rows().first().skuNameText(), QStringLiteral("Alpha Forte 500mg 20 Tablets"));
    }

    // A typed name stays until a choice redraws the grid, which brings back the composed names of every row.
    void aChoiceBringsBackTheComposedNames()
    {
        SkuUploadModel model;
        model.setRows({row("Alpha"), row("Beta")});
        QVERIFY(model.setData(model.index(0, SkuUploadModel::SkuName), QStringLiteral("My own name")));
        QCOMPARE(cell(model, 0, SkuUploadModel::SkuName), QStringLiteral("My own name"));
        QCOMPARE(model.rows().first().skuNameText(), QStringLiteral("My own name"));
        // The choice is made in row 1, yet the typed name lost is the one in row 0: a choice
        // recomposes all rows, not only its own.
        QVERIFY(model.setData(model.index(1, SkuUploadModel::Gst), QStringLiteral("18%")));
        QCOMPARE(cell(model, 0, SkuUploadModel::SkuName), QStringLiteral("Alpha 500mg 10 Tablets"));
        QCOMPARE(model.rows().at(1).value(Sku::Field::GST), QStringLiteral("18%"));

        // An emptied name's message goes with the text it stood for.
        QVERIFY(model.setData(model.index(1, SkuUploadModel::SkuName), QString()));
        QCOMPARE(model.cellMessage(1, SkuUploadModel::SkuName), SkuUploadModel::kRequiredMessage);
        // Again a choice in the other row. It refills the emptied name from its parts, and the
        // "required" message must go too, or it would stand under a filled cell.
        QVERIFY(model.setData(model.index(0, SkuUploadModel::TradeStatus), QStringLiteral("Banned")));
        QCOMPARE(cell(model, 1, SkuUploadModel::SkuName), QStringLiteral("Beta 500mg 10 Tablets"));
        QCOMPARE(model.cellMessage(1, SkuUploadModel::SkuName), QString());
    }

    void choiceCellsTakeOnlyTheirListOrEmpty_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("taken");
        QTest::newRow("GST of the list") << int(SkuUploadModel::Gst) << "Nil" << true;
        QTest::newRow("GST empty") << int(SkuUploadModel::Gst) << "" << true;
        // The grid does not add the percent sign. Turning "5" into "5%" is the reader's work, so
        // the model takes only texts exactly as listed.
        QTest::newRow("GST without %") << int(SkuUploadModel::Gst) << "5" << false;
        QTest::newRow("GST not offered") << int(SkuUploadModel::Gst) << "40%" << false;
        QTest::newRow("trade of the list") << int(SkuUploadModel::TradeStatus) << "On hold" << true;
        QTest::newRow("trade empty") << int(SkuUploadModel::TradeStatus) << "" << true;
        QTest::newRow("trade in other case") << int(SkuUploadModel::TradeStatus) << "On Hold" << false;
    }
    void choiceCellsTakeOnlyTheirListOrEmpty()
    {
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(bool, taken);
        SkuUploadModel model;
        model.setRows({row("Alpha")});
        // Kept because a refused edit must leave the cell as it was: "5%" or "Active" from row().
        const QString before = cell(model, 0, column);
        QCOMPARE(model.setData(model.index(0, column), value), taken);
        QCOMPARE(cell(model, 0, column), taken ? value : before);
    }

    void checksAndTheirTexts_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // The messages are written out here instead of using the model's constants, so a change to
        // a text the user sees fails the test.
        QTest::newRow("company empty") << int(SkuUploadModel::CompanyName) << "" << "this is required";
        QTest::newRow("company given") << int(SkuUploadModel::CompanyName) << "Acme" << "";
        QTest::newRow("pack empty") << int(SkuUploadModel::Pack) << "" << "this is required";
        QTest::newRow("packaging empty") << int(SkuUploadModel::PackagingType) << "" << "this is required";
        QTest::newRow("name empty") << int(SkuUploadModel::SkuName) << "" << "this is required";
        QTest::newRow("HSN of 4") << int(SkuUploadModel::Hsn) << "3004" << "";
        QTest::newRow("HSN of 6") << int(SkuUploadModel::Hsn) << "300490" << "";
        QTest::newRow("HSN of 8") << int(SkuUploadModel::Hsn) << "30049099" << "";
        QTest::newRow("HSN of 5") << int(SkuUploadModel::Hsn) << "30049" << "Value should be a number with 4, 6, or 8 digits";
        // Six digits in all, but the point makes it fail: counting digits is not enough.
        QTest::newRow("HSN with a point") << int(SkuUploadModel::Hsn) << "3004.90" << "Value should be a number with 4, 6, or 8 digits";
        // A regular expression ending in $ would accept a final newline, so the check has to cover
        // the whole text.
        QTest::newRow("HSN with a newline") << int(SkuUploadModel::Hsn) << "3004\n" << "Value should be a number with 4, 6, or 8 digits";
        // Four characters that QChar::isDigit() accepts, so length and that test together would
        // let them through. Only 0 to 9 count.
        QTest::newRow("HSN of Arabic-Indic digits") << int(SkuUploadModel::Hsn) << QString::fromUtf8("٣٠٠٤")
                                                    << "Value should be a number with 4, 6, or 8 digits";
        // An empty HSN has its own wording, different from "this is required" in the other
        // columns.
        QTest::newRow("HSN empty") << int(SkuUploadModel::Hsn) << "" << "This field is required";
        // Checked only by Submit.
        QTest::newRow("product empty while editing") << int(SkuUploadModel::ProductName) << "" << "";
        QTest::newRow("variant never") << int(SkuUploadModel::Variant) << "" << "";
        QTest::newRow("salt never") << int(SkuUploadModel::Salt) << "" << "";
    }
    void checksAndTheirTexts()
    {
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(QString, message);
        SkuUploadModel model;
        model.setRows({row("Alpha")});
        // Unlike a choice cell, a text cell takes a value that fails its check: setData() returns
        // true, the value is stored and the message tells what is wrong.
        QVERIFY(model.setData(model.index(0, column), value));
        QCOMPARE(model.cellMessage(0, column), message);
        QCOMPARE(cell(model, 0, column, SkuUploadModel::MessageRole), message);
        if (column == SkuUploadModel::Hsn) {
            QCOMPARE(model.hsnMessage(), message);
            // Every HSN cell shows the last HSN check's message.
            QCOMPARE(cell(model, 0, SkuUploadModel::Hsn, Qt::ToolTipRole), message);
        }
    }

    void hsnMessageIsSharedByEveryRow()
    {
        SkuUploadModel model;
        model.setRows({row("Alpha"), row("Beta")});
        QSignalSpy shared(&model, &SkuUploadModel::hsnMessageChanged);
        QVERIFY(model.setData(model.index(0, SkuUploadModel::Hsn), QStringLiteral("12")));
        // The shared message went from empty to the format text, one change and so one signal.
        QCOMPARE(shared.count(), 1);
        // Row 1 holds a good HSN and still shows the tooltip, because the tooltip comes from the
        // model's single HSN message and not from the row.
        QCOMPARE(cell(model, 1, SkuUploadModel::Hsn, Qt::ToolTipRole), SkuUploadModel::kHsnFormatMessage);
        QCOMPARE(model.cellMessage(1, SkuUploadModel::Hsn), QString()); // the message under the cell is its own
        // The latest check wins: a good HSN in row 1 empties the tooltip of row 0 as well,
        // although row 0 still holds "12".
        QVERIFY(model.setData(model.index(1, SkuUploadModel::Hsn), QStringLiteral("1234")));
        QCOMPARE(cell(model, 0, SkuUploadModel::Hsn, Qt::ToolTipRole), QString());
    }

    // Every row is checked, drawn or not, Product Name included; the first failing row is named.
    void validateAllChecksEveryRow()
    {
        SkuUploadModel model;
        QList<Sku> rows;
        for (int i = 0; i < 5000; ++i)
            rows.append(row(QStringLiteral("Item %1").arg(i)));
        rows[3210].setValue(Sku::Field::product, QString());
        // Recomposed after the product was emptied. Strength and pack still give "500mg 10
        // Tablets", so the product cell fails here and not the name.
        rows[3210].assignSku();
        rows[4000].setValue(Sku::Field::hsn, QStringLiteral("123"));
        model.setRows(rows);
        int first = -1;
        QVERIFY(!model.validateAll(&first));
        // The lowest failing index is reported, but the run does not stop there: row 4000 below it
        // gets its message too.
        QCOMPARE(first, 3210);
        QCOMPARE(model.cellMessage(3210, SkuUploadModel::ProductName), SkuUploadModel::kRequiredMessage);
        QCOMPARE(model.cellMessage(4000, SkuUploadModel::Hsn), SkuUploadModel::kHsnFormatMessage);
        QCOMPARE(model.cellMessage(0, SkuUploadModel::ProductName), QString());

        QVERIFY(model.setData(model.index(3210, SkuUploadModel::ProductName), QStringLiteral("Fixed")));
        QVERIFY(model.setData(model.index(4000, SkuUploadModel::Hsn), QStringLiteral("1234")));
        // Here first still holds 3210 from the run before, so a passing run must write -1 itself
        // and not leave the argument alone.
        QVERIFY(model.validateAll(&first));
        QCOMPARE(first, -1);
        QCOMPARE(model.cellMessage(3210, SkuUploadModel::ProductName), QString());

        // With no rows nothing can fail, so an empty grid passes.
        SkuUploadModel empty;
        QVERIFY(empty.validateAll(&first));
        QCOMPARE(first, -1);
    }

    void addAndRemoveRows()
    {
        // (No model tester here: the serial numbers of the rows below a removed one change, as they should.)
        SkuUploadModel model;
        QSignalSpy emptied(&model, &SkuUploadModel::lastRowRemoved);
        model.setRows({row("Alpha"), row("Beta")});
        const int added = model.addRow();
        // addRow() appends and returns the new row's index, here 2 after rows 0 and 1.
        QCOMPARE(added, 2);
        QCOMPARE(model.rowCount(), 3);
        // The added row must equal a default Sku whose name was composed; with no parts that name
        // is empty.
        QCOMPARE(model.rows().at(2), [] { Sku s; s.assignSku(); return s; }());
        QCOMPARE(model.rows().at(2).skipNewSkuCreation(), QStringLiteral("false"));
        model.removeRow(0);
        QCOMPARE(cell(model, 0, SkuUploadModel::SerialNo), QStringLiteral("1"));
        QCOMPARE(cell(model, 0, SkuUploadModel::ProductName), QStringLiteral("Beta"));
        // An index past the end is ignored. The next call then removes the added blank row and
        // leaves Beta, so the signal must not have come yet.
        model.removeRow(7); // no such row
        model.removeRow(1);
        QCOMPARE(emptied.count(), 0);
        // Only the removal that leaves the grid empty emits lastRowRemoved, and just once.
        model.removeRow(0);
        QCOMPARE(emptied.count(), 1);
        QCOMPARE(model.rowCount(), 0);
    }

    // Messages go with their rows when a row above is removed.
    void messagesFollowTheirRows()
    {
        SkuUploadModel model;
        // Only the second row fails, for its empty pack, so a message found at index 0 after the
        // removal must have moved up with Beta.
        model.setRows({row("Alpha"), row("Beta", QString())});
        QVERIFY(!model.validateAll());
        QCOMPARE(model.cellMessage(1, SkuUploadModel::Pack), SkuUploadModel::kRequiredMessage);
        model.removeRow(0);
        QCOMPARE(model.cellMessage(0, SkuUploadModel::Pack), SkuUploadModel::kRequiredMessage);
        // Setting new rows drops the old messages. Were they kept by index, Gamma would show
        // Beta's pack message.
        model.setRows({row("Gamma")});
        QCOMPARE(model.cellMessage(0, SkuUploadModel::Pack), QString());
    }
};

// Makes no application object. The model and the signal spies work by direct calls and need no
// event loop.
QTEST_APPLESS_MAIN(TestSkuUploadModel)
#include "test_sku_upload_model.moc"
