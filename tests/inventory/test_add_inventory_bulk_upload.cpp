// The bulk-upload panel of adding inventory: what is enabled for which choice, the
// tab, choosing a format (a copy), Browse through the file dialog, the format dialog
// opened editable or read-only, and Process File with and without the data-loss alert.
#include "core/calculations/calculation_clock.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/views/bulk_upload_view_add_inventory.h"
#include "inventory/add/views/excel_format_dialog.h"
#include "inventory/controllers/add_inventory_provider.h"
#include "support/fake_platform_services.h"
#include "support/open_dialog.h"
#include "support/scripted_rest.h"
#include "support/wait_for.h"
#include "widgets/buttons/common_button.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/fields/text_to_text_editing_widget.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace InventoryAdd;

namespace {

const QString kMapping = QStringLiteral("/getPurchaseSkuMapping/");

// A stored format with start row 2, below the header line, the SKU name in column A and the
// quantity in column B. The other indexes stay at their defaults; formatDialog relies on packIndex
// being empty here.
ExcelFormatModel saved(const QString &id, const QString &name)
{
    ExcelFormatModel format;
    format.inventoryExcelFormatID = id;
    format.dropdownName = format.formatName = name;
    format.rowStartIndex = QStringLiteral("2");
    format.skuNameIndex = QStringLiteral("A");
    format.quantityBulkIndex = QStringLiteral("B");
    return format;
}

} // namespace

// Drives the panel together with a real model and provider, while server replies, file dialog
// answers and the clock are set by the tests. Calls that open a dialog return a QCoro task, so a
// test starts the task, finds and answers the dialog while it is pending, and only then waits for
// the result.
class TestAddInventoryBulkUpload : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    // Handed to the provider and the view as a raw pointer, so it has to outlive both.
    std::unique_ptr<AddInventoryModel> m_page;
    std::unique_ptr<AddInventoryProvider> m_provider;
    FakePlatform m_platform;
    QTemporaryDir m_dir;
    // Becomes null when the view is destroyed with its parent, so the delete in cleanup does
    // nothing for a view that is already gone or was never made.
    QPointer<BulkUploadViewAddInventory> m_view;

    QWidget *window() { return m_rest->fixture->window(); }

    BulkUploadViewAddInventory *makeView()
    {
        QWidget *screen = m_rest->page();
        m_view = new BulkUploadViewAddInventory(m_page.get(), m_provider.get(), 800, 1766, screen);
        m_view->show();
        return m_view;
    }
    QString writeCsv()
    {
        const QString path = m_dir.filePath(QStringLiteral("bill.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("Item,Qty\nZincora,2\nParsanvo,3\n");
        return path;
    }
    // Only the first row can lack a SKU: filledGrid(3, false) gives an empty one, then SKU-T1 and
    // SKU-T2. That lets a test tell a check of the first row from a check of all rows.
    void filledGrid(int rows, bool firstHasSku)
    {
        QList<InventoryRowData> list;
        for (int i = 0; i < rows; ++i) {
            InventoryRowData row;
            row.itemName = QStringLiteral("Typed %1").arg(i);
            row.skuID = (i == 0 && !firstHasSku) ? QString() : QStringLiteral("SKU-T%1").arg(i);
            list.append(row);
        }
        m_page->setItemsList(list);
    }

private Q_SLOTS:
    void init()
    {
        // Set on the class and not on an object, so the fixed time would outlast the test without
        // the reset in cleanup.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); });
        m_rest = std::make_unique<ScriptedRest>();
        m_platform = FakePlatform::install();
        m_page = std::make_unique<AddInventoryModel>();
        // Entry 0 is the blank one, shown as Create New Format, 1 is F1 and 2 is F2; the tests
        // rely on this order and on the count of 3.
        m_page->availableExcelFormats = {ExcelFormatModel::getDefaultNewFormat(), saved("F1", "Medorra bill"),
                                         saved("F2", "CSV bills")};
        m_provider = std::make_unique<AddInventoryProvider>(m_page.get());
        window()->show();
        m_rest->server->setReply(kMapping, {200, QJsonDocument(QJsonArray{QJsonObject{{"skuID", "SKU-Z"}}}).toJson()});
    }
    void cleanup()
    {
        // The view goes first, then the provider, then the page, because each was given pointers
        // to those deleted after it.
        delete m_view;
        m_provider.reset();
        m_page.reset();
        m_rest.reset();
        CalculationClock::reset();
    }

    // Only the blank entry chosen: no Browse, no Process, "Create New Format"; the tab
    // opens and closes the panel.
    void blankEntry()
    {
        BulkUploadViewAddInventory *view = makeView();
        QVERIFY(!view->panel()->isVisible());
        view->tab()->click();
        QVERIFY(m_provider->isBulkUploadView());
        QVERIFY(m_page->isBulkUploadView);
        QVERIFY(view->panel()->isVisible());
        QCOMPARE(view->formatDropdown()->count(), 3);
        QCOMPARE(view->formatDropdown()->currentText(), QStringLiteral("Create New Format"));
        QVERIFY(!view->browseButton()->isEnabled());
        QVERIFY(!view->processButton()->isEnabled());
        QCOMPARE(view->formatButton()->text(), QStringLiteral("Create New Format"));
        QCOMPARE(view->fileLine()->text(), QStringLiteral("Choose File"));
        QVERIFY(!view->progressRow()->isVisible());
        view->tab()->click();
        QVERIFY(!view->panel()->isVisible());
    }

    // A format chosen is a copy; Browse then takes a file, and Process is enabled.
    void formatThenFile()
    {
        BulkUploadViewAddInventory *view = makeView();
        // The panel has to be open, because a hidden button cannot take the keyboard focus checked
        // below.
        m_provider->toggleBulkUploadView();
        view->chooseFormat(QStringLiteral("CSV bills"));
        QCOMPARE(m_page->selectedExcelFormat.inventoryExcelFormatID, QStringLiteral("F2"));
        m_page->selectedExcelFormat.skuNameIndex = QStringLiteral("Q");
        QCOMPARE(m_page->availableExcelFormats.at(2).skuNameIndex, QStringLiteral("A"));
        QVERIFY(view->browseButton()->isEnabled());
        QCOMPARE(view->formatButton()->text(), QStringLiteral("View Format"));
        QVERIFY(!view->processButton()->isEnabled());
        // A widget reports focus only while its window is active, so the focus checks need this
        // first.
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // Cancelled: the keys are back on Browse.
        m_platform.fileDialogs->openAnswer.clear();
        waitForTask(view->browse());
        QTRY_VERIFY(view->browseButton()->hasFocus());
        m_platform.fileDialogs->openAnswer = writeCsv();
        waitForTask(view->browse());
        QCOMPARE(view->fileLine()->text(), QStringLiteral("bill.csv"));
        QVERIFY(view->processButton()->isEnabled());
        // A file chosen: the keys go on to Process File.
        QTRY_VERIFY(view->processButton()->hasFocus());
    }

    // View Format drops edits of an unsaved opening and opens read-only; Create New
    // Format opens editable on what was typed.
    void formatDialog()
    {
        BulkUploadViewAddInventory *view = makeView();
        view->chooseFormat(QStringLiteral("Medorra bill"));
        // An edit that is never saved: openFormat must drop it, so the dialog shows the stored
        // empty packIndex and not Z.
        m_page->selectedExcelFormat.packIndex = QStringLiteral("Z");
        // Not awaited yet: the task finishes only once the dialog is closed, so waiting here would
        // block before the test can close it.
        QCoro::Task<bool> viewing = view->openFormat();
        ExcelFormatDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<ExcelFormatDialog>(window())));
        QVERIFY(!dialog->isEditable());
        QCOMPARE(dialog->field(QStringLiteral("packIndex"))->text(), QString());
        dialog->reject();
        QVERIFY(!waitForTask(std::move(viewing)));

        view->chooseFormat(QStringLiteral("Create New Format"));
        m_page->selectedExcelFormat.formatName = QStringLiteral("Half typed");
        QCoro::Task<bool> creating = view->openFormat();
        QTRY_VERIFY((dialog = openDialog<ExcelFormatDialog>(window())));
        QVERIFY(dialog->isEditable());
        QCOMPARE(dialog->field(QStringLiteral("formatName"))->text(), QStringLiteral("Half typed"));
        // Saved: the panel shows the new name and offers Browse.
        QTest::keyClicks(dialog->field(QStringLiteral("rowStartIndex"))->field(), QStringLiteral("2"));
        QTest::keyClicks(dialog->field(QStringLiteral("skuNameIndex"))->field(), QStringLiteral("A"));
        // Both replies must be in place before the click that saves: the first gives the new id
        // F3, the second a format list that holds it.
        m_rest->server->setReply("/saveExcelLocalFormat/", {200, R"({"inventoryExcelFormatID": "F3"})"});
        QJsonArray records{saved("F3", "Half typed").toRecord().toJsonObject()};
        m_rest->server->setReply("/getExcelFormat/", {200, QJsonDocument(QJsonObject{{"excelFormats", records}}).toJson()});
        dialog->actionButton()->click();
        QTRY_VERIFY(!openDialog<ExcelFormatDialog>(window()));
        QVERIFY(waitForTask(std::move(creating)));
        QCOMPARE(view->formatDropdown()->currentText(), QStringLiteral("Half typed"));
        QVERIFY(view->browseButton()->isEnabled());
    }

    // Process File: a grid whose first row has a SKU asks first; Cancel keeps the grid
    // and forgets the file; Proceed (or a grid without data) replaces the rows.
    void processFile_data()
    {
        // The question needs two conditions together, more than one row and a SKU in the first
        // row. 2 rows with a SKU there ask; 1 row with a SKU does not, nor do 3 rows where only
        // the later ones have a SKU.
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("firstHasSku");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("one filled row and the empty one: asked, cancelled") << 2 << true << "cancel" << false;
        QTest::newRow("asked, proceeded") << 2 << true << "proceed" << true;
        QTest::newRow("a single row: not asked") << 1 << true << "" << true;
        QTest::newRow("first row empty, later filled: not asked") << 3 << false << "" << true;
    }
    void processFile()
    {
        QFETCH(int, rows);
        QFETCH(bool, firstHasSku);
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        BulkUploadViewAddInventory *view = makeView();
        QSignalSpy imported(view, &BulkUploadViewAddInventory::rowsImported);
        view->chooseFormat(QStringLiteral("Medorra bill"));
        // Sets what choosing a file would leave in the model, without going through the file
        // dialog.
        m_page->excelFilePath = writeCsv();
        m_page->selectedFileName = QStringLiteral("bill.csv");
        filledGrid(rows, firstHasSku);
        QCoro::Task<bool> processing = view->processFile();
        if (!answer.isEmpty()) {
            WarningDialog *alert = nullptr;
            QTRY_VERIFY((alert = openDialog<WarningDialog>(window())));
            QCOMPARE(alert->title(), QStringLiteral("Data Loss Alert!"));
            (answer == "proceed" ? alert->proceedButton() : alert->cancelButton())->click();
        }
        QCOMPARE(waitForTask(std::move(processing)), replaced);
        if (replaced) {
            // Two data lines from the file plus one further row, whatever number of rows was typed
            // before.
            QCOMPARE(m_page->rowCount(), 3);
            // Neither the file nor the typed rows contain SKU-Z, so this value comes from the
            // lookup reply set in init.
            QCOMPARE(m_page->itemsList().at(0).skuID, QStringLiteral("SKU-Z"));
            QCOMPARE(imported.count(), 1);
            QCOMPARE(m_page->fileProgress, 1.0);
        } else {
            QCOMPARE(m_page->rowCount(), rows);
            QCOMPARE(m_page->itemsList().at(0).itemName, QStringLiteral("Typed 0"));
            // The question comes before the lookup: after Cancel no request has gone out.
            QCOMPARE(m_rest->server->countFor(kMapping), 0);
        }
        // Holds for both outcomes: cancelled or done, the file is forgotten and has to be chosen
        // again before processing.
        QCOMPARE(view->fileLine()->text(), QStringLiteral("Choose File"));
        QVERIFY(!view->processButton()->isEnabled());
        QVERIFY(!m_provider->isFileProcessing());
    }
};

QTEST_MAIN(TestAddInventoryBulkUpload)
#include "test_add_inventory_bulk_upload.moc"
