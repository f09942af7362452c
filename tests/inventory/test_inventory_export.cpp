// The export of the by-expiry table to a spreadsheet, read back as the import reads files:
// the rows as shown (filtered, sorted), texts as texts whatever they start with, missing
// values empty or 0, packs cut to whole ones, no margin that is not a number; the folder
// asked for, the file opened, the loading state cleared on every path.
#include "core/calculations/calculation_clock.h"
#include "core/utils/reusable_methods.h"
#include "core/views/flash_bar.h"
#include "inventory/by_expiry/controllers/expiry_inventory_services.h"
#include "inventory/by_expiry/controllers/inventory_controller.h"
#include "support/app_fixture.h"
#include "support/comma_decimal_locale.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>
#include <memory>

using namespace InventoryByExpiry;

namespace {

const QDateTime kMoment(QDate(2026, 3, 14), QTime(10, 30, 5));
const QString kFileName = QStringLiteral("inventory_export_2026-03-14_10-30-05.xlsx");

InventoryRecordPtr batch(const QJsonObject &json)
{
    return InventoryRecordPtr::create(InventoryModel::fromJson(json));
}

QJsonObject full(const QString &id, const QString &name, const QString &supplier, const QString &expiry)
{
    return QJsonObject{
        {"inventoryID", id},
        {"aux", id == "3" ? 1 : 0},
        {"purchaseDate", "2026-01-05"},
        {"expiry", expiry},
        {"quantityBulk", 2.7},
        {"quantityLoose", 4},
        {"supplier", QJsonObject{{"supplierID", "SUP-" + supplier}, {"entityName", supplier}}},
        {"sku", QJsonObject{{"skuID", "SKU-" + id}, {"medicine_name", name}}},
        {"pack", "10 Tablets"},
        {"batchNo", "B" + id},
        {"mrp", 12.5},
        {"effectivePurchasePrice", 8.25},
        {"margin", 34},
        {"status", "Sellable"},
        {"regLoosePrice", 1.19},
        {"regBulkPrice", 11.88},
        {"preLoosePrice", 1.13},
        {"preBulkPrice", 11.25},
        {"regLooseDiscount", "5"},
        {"regBulkDiscount", "12.5"},
        {"preLooseDiscount", "abc"},
        {"preBulkDiscount", 10},
    };
}

QString text(const FileRow &row, int col)
{
    return row.value(col).toString();
}

bool isText(const FileRow &row, int col)
{
    return row.value(col).typeId() == QMetaType::QString;
}

double number(const FileRow &row, int col)
{
    return row.value(col).toDouble();
}

} // namespace

class TestInventoryExport : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    FakePlatform m_platform;
    std::unique_ptr<QTemporaryDir> m_folder;

    QString lastFlash() const
    {
        FlashBar *bar = FlashBar::current(m_fixture->window());
        return bar ? bar->text() : QString();
    }

    QString exported() const { return m_folder->path() + QLatin1Char('/') + kFileName; }

    QList<FileRow> readBack(const QString &path)
    {
        QList<FileRow> rows;
        for (const FileRow &row : waitForTask(ReusableMethods::loadRowsForExcel(path)))
            rows.append(row);
        return rows;
    }

    // Exports through the controller and records the loading flag at each change.
    QList<bool> exportFrom(InventoryController &controller)
    {
        QList<bool> loading;
        QObject::connect(&controller, &ChangeNotifier::changed, &controller,
                         [&] { loading.append(controller.isLoading()); });
        waitForTask(controller.exportInventoryToExcel(m_fixture->pushPage()));
        QObject::disconnect(&controller, &ChangeNotifier::changed, &controller, nullptr);
        return loading;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        m_folder = std::make_unique<QTemporaryDir>();
        m_platform.fileDialogs->folderAnswer = m_folder->path();
        CalculationClock::setNow([] { return kMoment; });
    }
    void cleanup()
    {
        CalculationClock::reset();
        m_folder.reset();
        m_fixture.reset();
    }

    void theFileName()
    {
        QCOMPARE(InventoryExpiryServices::exportFileName(kMoment), kFileName);
        QCOMPARE(InventoryExpiryServices::exportFileName(QDateTime(QDate(2025, 12, 1), QTime(0, 0, 0))),
                 QStringLiteral("inventory_export_2025-12-01_00-00-00.xlsx"));
    }

    // The sheet holds the shown rows in the shown order, every value as the table has it.
    void theShownRowsAsTheyShow()
    {
        QList<InventoryRecordPtr> rows{
            batch(full("1", "Parsanvo", "Medorra", "2027-05-31")),
            batch(full("2", "=SUM(A1:A9)", "Medorra", "2026-09-30")),
            batch(full("3", "Dolizen", "Sunline", "2026-06-30")),
            batch(full("4", "Amoxil", "Medorra", "2028-01-31")),
        };
        rows.at(3)->quantityBulk = 0; // a row showing 0 packs (4 loose) is written too
        InventoryController controller(rows);
        controller.setSupplierFilterText("Medorra");
        controller.filterBySupplier();
        controller.onSortClick();
        QCOMPARE(controller.inventoryItems().size(), 3);

        const QList<bool> loading = exportFrom(controller);
        QVERIFY(!loading.isEmpty());
        QCOMPARE(loading.first(), true);
        QCOMPARE(loading.last(), false);
        QVERIFY(!controller.isLoading());
        QCOMPARE(lastFlash(), QStringLiteral("Inventory exported to ") + exported());
        QCOMPARE(m_platform.urls->opened, QList<QUrl>{QUrl::fromLocalFile(exported())});
        QCOMPARE(m_platform.fileDialogs->requests.size(), 1);
        QCOMPARE(m_platform.fileDialogs->requests.first().kind, QStringLiteral("pickFolder"));

        const QList<FileRow> sheet = readBack(exported());
        QCOMPARE(sheet.size(), 4);
        QStringList titles;
        for (const QVariant &cell : sheet.at(0))
            titles.append(cell.toString());
        QCOMPARE(titles, InventoryExpiryServices::columnTitles());
        QCOMPARE(titles.size(), 23);
        QCOMPARE(titles.last(), QStringLiteral("Is Auxillary"));
        // Earliest expiry first, the other supplier's row left out.
        QCOMPARE(text(sheet.at(1), 0), QStringLiteral("=SUM(A1:A9)"));
        QCOMPARE(text(sheet.at(2), 0), QStringLiteral("Parsanvo"));
        QCOMPARE(text(sheet.at(3), 0), QStringLiteral("Amoxil"));

        const FileRow &r = sheet.at(2);
        QCOMPARE(r.size(), 23);
        const QStringList texts{"Parsanvo", "SKU-1", "Medorra", "SUP-Medorra", "10 Tablets", "B1", "05-01-2026",
                                "31-05-2027"};
        for (int col = 0; col < texts.size(); ++col) {
            QVERIFY2(isText(r, col), qPrintable(QString::number(col)));
            QCOMPARE(text(r, col), texts.at(col));
        }
        QCOMPARE(number(r, 8), 12.5);
        QCOMPARE(number(r, 9), 2.0); // 2.7 packs
        QCOMPARE(number(r, 10), 4.0);
        QCOMPARE(number(r, 11), 1.19);
        QCOMPARE(number(r, 12), 11.88);
        QCOMPARE(number(r, 13), 1.13);
        QCOMPARE(number(r, 14), 11.25);
        const QStringList discounts{"5", "12.5", "abc", "10"};
        for (int col = 15; col < 19; ++col) {
            QVERIFY(isText(r, col));
            QCOMPARE(text(r, col), discounts.at(col - 15));
        }
        QCOMPARE(number(r, 19), 8.25);
        QCOMPARE(number(r, 20), 34.0);
        QCOMPARE(text(r, 21), QStringLiteral("Sellable"));
        QCOMPARE(text(r, 22), QStringLiteral("No"));
        // A name that looks like a formula stays a text.
        QVERIFY(isText(sheet.at(1), 0));
        QCOMPARE(number(sheet.at(3), 9), 0.0);
    }

    // A record without SKU, supplier, dates or prices: empty texts and zeros; an MRP of 0 gives
    // margin 0 whatever the record holds; the auxiliary flag reads "Yes".
    void missingValues()
    {
        const InventoryRecordPtr bare = batch(QJsonObject{{"quantityLoose", 3}, {"aux", 1}});
        const InventoryRecordPtr noMrp = batch(QJsonObject{{"quantityBulk", 1}, {"mrp", 0}, {"margin", 40}});
        const InventoryRecordPtr notANumber = batch(QJsonObject{{"quantityBulk", 1}, {"mrp", 10}});
        notANumber->margin = std::numeric_limits<double>::quiet_NaN();
        notANumber->quantityLoose = std::numeric_limits<double>::infinity();
        InventoryController controller({bare, noMrp, notANumber});
        exportFrom(controller);
        const QList<FileRow> sheet = readBack(exported());
        QCOMPARE(sheet.size(), 4);
        const FileRow &r = sheet.at(1);
        for (int col : {0, 1, 2, 3, 4, 5, 6, 7, 21})
            QCOMPARE(text(r, col), QString());
        for (int col : {8, 9, 11, 12, 13, 14, 19, 20})
            QCOMPARE(number(r, col), 0.0);
        QCOMPARE(number(r, 10), 3.0);
        QCOMPARE(text(r, 15), QStringLiteral("0"));
        QCOMPARE(text(r, 22), QStringLiteral("Yes"));
        QCOMPARE(number(sheet.at(2), 20), 0.0);
        QCOMPARE(number(sheet.at(3), 20), 0.0);
        QCOMPARE(number(sheet.at(3), 10), 0.0);
        QCOMPARE(number(sheet.at(3), 8), 10.0);
    }

    // No folder chosen: told so, nothing written, the table back from its spinner.
    void aCancelledFolder()
    {
        m_platform.fileDialogs->folderAnswer.clear();
        InventoryController controller({batch(full("1", "Parsanvo", "Medorra", "2027-05-31"))});
        const QList<bool> loading = exportFrom(controller);
        QCOMPARE(loading.last(), false);
        QVERIFY(!controller.isLoading());
        QCOMPARE(lastFlash(), QStringLiteral("File save location not selected."));
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList());
        QVERIFY(m_platform.urls->opened.isEmpty());
    }

    // The service calls onStart first and onEnd last, also when the folder is refused.
    void startAndEndOnEveryPath()
    {
        const QString unwritable = m_folder->path() + QStringLiteral("/missing/folder");
        for (const QString &folder : {m_folder->path(), QString(), unwritable}) {
            m_platform.fileDialogs->folderAnswer = folder;
            QStringList calls;
            waitForTask(useInventoryExpiryServices()->exportInventoryToExcel(
                {batch(full("1", "Parsanvo", "Medorra", "2027-05-31"))}, m_fixture->pushPage(),
                [&calls] { calls.append("start"); }, [&calls] { calls.append("end"); }));
            QCOMPARE(calls, (QStringList{"start", "end"}));
        }
        // The last folder does not exist: the failure is told and logged.
        QCOMPARE(lastFlash(), QStringLiteral("ERROR: Export failed."));
        QVERIFY(logContains(QStringLiteral("Export error: ")));
        QVERIFY(!QFileInfo::exists(unwritable));
    }

    // Two exports in the same second: one file, the second's rows, no part file left.
    void theSameSecondReplaces()
    {
        const InventoryRecordPtr record = batch(full("1", "Parsanvo", "Medorra", "2027-05-31"));
        InventoryController controller({record});
        exportFrom(controller);
        record->sku->medicine_name = QStringLiteral("Parsanvo Forte");
        exportFrom(controller);
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{kFileName});
        QCOMPARE(text(readBack(exported()).at(1), 0), QStringLiteral("Parsanvo Forte"));
    }

    // A file no program opens is still exported and said so; the failure is logged.
    void anOpenThatFails()
    {
        m_platform.urls->succeed = false;
        InventoryController controller({batch(full("1", "Parsanvo", "Medorra", "2027-05-31"))});
        exportFrom(controller);
        QVERIFY(QFileInfo::exists(exported()));
        QVERIFY(logContains(QStringLiteral("Auto-open failed: ")));
        QCOMPARE(lastFlash(), QStringLiteral("Inventory exported to ") + exported());
    }

    // A table long enough to be copied over several turns of the event loop comes out whole,
    // in its order.
    void aLongTableComesOutWhole()
    {
        QList<InventoryRecordPtr> rows;
        for (int i = 0; i < 6000; ++i)
            rows.append(batch(QJsonObject{{"quantityBulk", i + 1},
                                          {"sku", QJsonObject{{"medicine_name", QStringLiteral("Item %1").arg(i)}}}}));
        InventoryController controller(rows);
        exportFrom(controller);
        const QList<FileRow> sheet = readBack(exported());
        QCOMPARE(sheet.size(), 6001);
        for (int i = 0; i < 6000; ++i) {
            if (text(sheet.at(i + 1), 0) != QStringLiteral("Item %1").arg(i) || number(sheet.at(i + 1), 9) != i + 1)
                QFAIL(qPrintable(QStringLiteral("row %1 is %2").arg(i + 1).arg(text(sheet.at(i + 1), 0))));
        }
    }

    // No rows: the title row alone.
    void noRows()
    {
        waitForTask(useInventoryExpiryServices()->exportInventoryToExcel({}, m_fixture->pushPage(), {}, {}));
        const QList<FileRow> sheet = readBack(exported());
        QCOMPARE(sheet.size(), 1);
        QCOMPARE(sheet.first().size(), 23);
    }

    // Where the C library writes decimals with a comma, the file's numbers are still numbers.
    void numbersUnderACommaLocale()
    {
        QTemporaryDir locales;
        const QString failure = CommaDecimalLocale::activate(locales.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        InventoryController controller({batch(full("1", "Parsanvo", "Medorra", "2027-05-31"))});
        exportFrom(controller);
        CommaDecimalLocale::restore();
        const QList<FileRow> sheet = readBack(exported());
        QCOMPARE(sheet.size(), 2);
        QCOMPARE(sheet.at(1).value(8).toDouble(), 12.5);
        QCOMPARE(sheet.at(1).value(19).toDouble(), 8.25);
    }
};

QTEST_MAIN(TestInventoryExport)
#include "test_inventory_export.moc"
