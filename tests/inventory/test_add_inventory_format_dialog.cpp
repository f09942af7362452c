// The column format dialog of the inventory import: a new format opens editable and a
// saved one read-only until Edit; typing edits the page's selected format in place;
// Save checks its three fields and the name, sends the record once, reloads the list
// and closes; no reply keeps it open; the keys (first field focused, Tab, Enter, Esc).
#include "core/views/flash_bar.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/views/excel_format_dialog.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "support/rest_targets.h"
#include "support/scripted_rest.h"
#include "support/wait_for.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/fields/text_to_text_editing_widget.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QtTest>
#include <memory>

using namespace InventoryAdd;

namespace {

// The tests use these paths both to script a reply and to count the requests that arrived, so they
// must match what the dialog calls.
const QString kSave = QStringLiteral("/saveExcelLocalFormat/");
const QString kList = QStringLiteral("/getExcelFormat/");

// Builds a format with the three required fields filled and the other columns blank, so a test can
// save it without typing more than it is about.
ExcelFormatModel saved(const QString &id, const QString &name, const QString &itemColumn)
{
    ExcelFormatModel format;
    format.inventoryExcelFormatID = id;
    format.dropdownName = format.formatName = name;
    format.rowStartIndex = QStringLiteral("2");
    format.skuNameIndex = itemColumn;
    return format;
}

// Builds the server's answer from the model's own record, so its keys are the same ones the model
// writes when it saves.
QByteArray listReply(const QList<ExcelFormatModel> &formats)
{
    QJsonArray records;
    for (const ExcelFormatModel &f : formats)
        records.append(f.toRecord().toJsonObject());
    return QJsonDocument(QJsonObject{{"excelFormats", records}}).toJson();
}

QString flashText(QWidget *window)
{
    FlashBar *bar = FlashBar::current(window);
    // No bar gives an empty text, so a test can keep polling until the message appears.
    return bar ? bar->text() : QString();
}

} // namespace

// Each test opens the real dialog over a page served by a scripted server, works it with keys and
// clicks, then checks three things: the dialog's answer, the page's selected format and the
// requests the server received.
class TestAddInventoryFormatDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    // The dialog gets a bare pointer to this model and edits it in place, so the model has to live
    // until the dialog has closed.
    std::unique_ptr<AddInventoryModel> m_page;
    QWidget *m_screen = nullptr;
    // The running show() call, kept while its dialog is open. It is empty before open() and again
    // once answer() has taken the result.
    std::optional<QCoro::Task<bool>> m_shown;

    ScriptedServer &server() { return *m_rest->server; }
    QWidget *window() { return m_rest->fixture->window(); }

    ExcelFormatDialog *open(bool editable)
    {
        // show() finishes when the dialog closes, so its task is stored and not waited for here.
        // The dialog is then looked up on the window, for up to five seconds; a null result means
        // it did not open.
        m_shown.emplace(ExcelFormatDialog::show(m_screen, m_page.get(), 800, 1766, editable));
        if (!QTest::qWaitFor([this] { return openDialog<ExcelFormatDialog>(window()) != nullptr; }, 5000))
            return nullptr;
        return openDialog<ExcelFormatDialog>(window());
    }
    // What show() answered once the dialog closed.
    std::optional<bool> answer()
    {
        // Nothing to report when no dialog was opened or its answer was already taken.
        if (!m_shown)
            return std::nullopt;
        // The task is moved out and the member cleared before the wait, so cleanup() does not wait
        // for the same task again. Something must have closed the dialog, or be about to, when
        // this is called.
        QCoro::Task<bool> task = std::move(*m_shown);
        m_shown.reset();
        return waitForTask(std::move(task));
    }
    QLineEdit *input(ExcelFormatDialog *dialog, const char *key)
    {
        // The keys are those of the saved record, such as "skuNameIndex". The first field() finds
        // the labelled widget, the second the line edit inside it.
        return dialog->field(QLatin1String(key))->field();
    }
    void type(ExcelFormatDialog *dialog, const char *key, const QString &text)
    {
        QLineEdit *edit = input(dialog, key);
        // Clearing first makes the typed text replace the old one. With an empty text no keys
        // follow, which is how requiredFields() leaves a field blank.
        edit->clear();
        QTest::keyClicks(edit, text);
    }

private Q_SLOTS:
    void init()
    {
        m_rest = std::make_unique<ScriptedRest>();
        m_page = std::make_unique<AddInventoryModel>();
        // The list starts with the blank "Create New Format" entry, followed by two saved formats
        // whose names the name checks can collide with.
        m_page->availableExcelFormats = {ExcelFormatModel::getDefaultNewFormat(), saved("F1", "Medorra bill", "A"),
                                         saved("F2", "CSV bills", "C")};
        m_screen = m_rest->page();
        window()->show();
        window()->activateWindow();
        // QApplication::focusWidget() reports the focus of the active window, so the focus checks
        // would fail if the window were not active.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // The usual reply to a save. Tests that need a refusal or a delay change it; the list
        // reply is set by the tests that expect a reload.
        server().setReply(kSave, {200, R"({"inventoryExcelFormatID": "F3"})"});
    }
    void cleanup()
    {
        // A test that failed halfway leaves its dialog open. It is closed first and its show()
        // call awaited, and then the page and the server are dropped, so the dialog does not
        // outlive the objects it uses.
        if (ExcelFormatDialog *d = openDialog<ExcelFormatDialog>(window()))
            d->reject();
        if (m_shown)
            answer();
        m_page.reset();
        m_rest.reset();
    }

    // A new format opens editable with what was typed before, the keys in its name.
    void newFormatOpensEditable()
    {
        // Set before opening, because the dialog takes its first texts from the page's selected
        // format.
        m_page->selectedExcelFormat.formatName = QStringLiteral("Half typed");
        m_page->selectedExcelFormat.packIndex = QStringLiteral("D");
        ExcelFormatDialog *dialog = open(true);
        QVERIFY(dialog);
        QVERIFY(dialog->isEditable());
        QCOMPARE(dialog->actionButton()->text(), QStringLiteral("Save"));
        QCOMPARE(input(dialog, "formatName")->text(), QStringLiteral("Half typed"));
        QCOMPARE(input(dialog, "packIndex")->text(), QStringLiteral("D"));
        QCOMPARE(dialog->field("MRPIndex")->label(), QStringLiteral("MRP"));
        // One field for each key of the saved record except inventoryExcelFormatID, which has no
        // field: 20 keys, 19 fields. A new column changes this count, the number of Tabs in keys()
        // and the body in saves().
        QCOMPARE(dialog->fieldsInOrder().size(), 19);
        for (TextToTextEditingWidget *f : dialog->fieldsInOrder()) {
            QVERIFY(f->field()->isEnabled());
            QVERIFY(f->isEditing());
        }
        // The focus may arrive shortly after the dialog shows, so it is polled for and not read
        // once.
        QTRY_COMPARE(QApplication::focusWidget(), input(dialog, "formatName"));
    }

    // Tab walks the fields in the order shown, then the button; Enter in a field saves
    // nothing; Esc closes without an answer and the typing stays in the format.
    void keys()
    {
        ExcelFormatDialog *dialog = open(true);
        QVERIFY(dialog);
        QTRY_COMPARE(QApplication::focusWidget(), input(dialog, "formatName"));
        QStringList walked;
        // Each name is noted before its Tab, so the nineteenth Tab leaves the last field and must
        // land on the button.
        for (int i = 0; i < 19; ++i) {
            QWidget *now = QApplication::focusWidget();
            walked.append(now->objectName());
            QTest::keyClick(now, Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), dialog->actionButton());
        QCOMPARE(walked.mid(0, 6), (QStringList{"excelFormatInput_formatName", "excelFormatInput_rowStartIndex",
                                                "excelFormatInput_skuNameIndex", "excelFormatInput_packIndex",
                                                "excelFormatInput_purchaseDateIndex",
                                                "excelFormatInput_supplierIndex"}));
        QCOMPARE(walked.last(), QStringLiteral("excelFormatInput_preBDIndex"));

        input(dialog, "skuNameIndex")->setFocus();
        // With the name and the first row typed next, all three required fields are filled. Enter
        // would then have a format fit to save, so a count of 0 shows that the key itself does
        // nothing.
        QTest::keyClicks(input(dialog, "skuNameIndex"), "B");
        type(dialog, "formatName", "Apex bills");
        type(dialog, "rowStartIndex", "2");
        QTest::keyClick(input(dialog, "rowStartIndex"), Qt::Key_Return);
        // Gives a request that should not happen time to reach the server before the count is
        // read.
        QTest::qWait(50);
        QCOMPARE(server().countFor(kSave), 0);
        QVERIFY(dialog->isVisible());

        QTest::keyClick(input(dialog, "rowStartIndex"), Qt::Key_Escape);
        QCOMPARE(answer(), std::optional<bool>(false));
        // Closing with Esc answers false but undoes nothing: each keystroke went straight into the
        // page's format, and it is still there when the dialog opens again.
        QCOMPARE(m_page->selectedExcelFormat.formatName, QStringLiteral("Apex bills"));
        QCOMPARE(m_page->selectedExcelFormat.skuNameIndex, QStringLiteral("B"));
        QCOMPARE(server().countFor(kSave), 0);
    }

    // A saved format opens read-only with the keys on Edit; Enter there makes it editable.
    void savedFormatOpensReadOnly()
    {
        m_page->selectedExcelFormat = saved("F1", "Medorra bill", "A");
        ExcelFormatDialog *dialog = open(false);
        QVERIFY(dialog);
        QCOMPARE(dialog->actionButton()->text(), QStringLiteral("Edit"));
        for (TextToTextEditingWidget *f : dialog->fieldsInOrder()) {
            QVERIFY(!f->field()->isEnabled());
            QVERIFY(!f->isEditing());
        }
        QCOMPARE(input(dialog, "skuNameIndex")->text(), QStringLiteral("A"));
        QTRY_COMPARE(QApplication::focusWidget(), dialog->actionButton());
        // The same button first unlocks the fields and later saves. This press must do the first
        // alone, so the request count at the end is still 0.
        QTest::keyClick(dialog->actionButton(), Qt::Key_Return);
        QTRY_VERIFY(dialog->isEditable());
        QCOMPARE(dialog->actionButton()->text(), QStringLiteral("Save"));
        QVERIFY(input(dialog, "skuNameIndex")->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), input(dialog, "formatName"));
        QCOMPARE(server().countFor(kSave), 0);
    }

    // The three required fields: each missing one shows its message and sends nothing;
    // blanks count as text.
    void requiredFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "" << "2" << "A" << "formatName" << "Format name is required";
        QTest::newRow("no first row") << "Apex" << "" << "A" << "rowStartIndex"
                                      << "Please put the no of row of beginning data.";
        QTest::newRow("no item column") << "Apex" << "2" << "" << "skuNameIndex" << "Item name is required";
        // The name is checked for being empty and is not trimmed, so three blanks are accepted.
        // The empty "failing" column marks this row as one that saves.
        QTest::newRow("a name of blanks passes") << "   " << "2" << "A" << "" << "";
    }
    void requiredFields()
    {
        QFETCH(QString, name);
        QFETCH(QString, row);
        QFETCH(QString, item);
        QFETCH(QString, failing);
        QFETCH(QString, message);
        ExcelFormatDialog *dialog = open(true);
        QVERIFY(dialog);
        type(dialog, "formatName", name);
        type(dialog, "rowStartIndex", row);
        type(dialog, "skuNameIndex", item);
        // Used just by the row that passes, where the save is followed by fetching the list again.
        server().setReply(kList, {200, listReply({saved("F1", "Medorra bill", "A")})});
        dialog->actionButton()->click();
        if (failing.isEmpty()) {
            QCOMPARE(answer(), std::optional<bool>(true));
            QCOMPARE(server().countFor(kSave), 1);
            return;
        }
        QTest::qWait(50);
        QCOMPARE(server().countFor(kSave), 0);
        QVERIFY(dialog->isVisible());
        // The message belongs to the field that failed, and its text is compared exactly.
        QCOMPARE(dialog->field(failing)->errorText(), message);
        QVERIFY(logContains(QStringLiteral("while creating new format")));
    }

    // Names: another format's name is refused, a saved format keeps its own, and the
    // blank entry's name is never taken.
    void names_data()
    {
        QTest::addColumn<QString>("editing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("new under a listed name") << "" << "CSV bills" << false;
        QTest::newRow("new under the blank entry's name") << "" << "Create New Format" << false;
        // The comparison is case-sensitive: "csv bills" may stand beside "CSV bills".
        QTest::newRow("new under a name differing in case") << "" << "csv bills" << true;
        // The name is already in the list, but as the entry of the very format being edited, F1,
        // so it does not count as taken.
        QTest::newRow("saved under its own name") << "Medorra bill" << "Medorra bill" << true;
        QTest::newRow("saved renamed to another's") << "Medorra bill" << "CSV bills" << false;
        QTest::newRow("saved renamed to a new name") << "Medorra bill" << "Medorra 2027" << true;
    }
    void names()
    {
        QFETCH(QString, editing);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        // A new format gets its first row and item column filled in here. Otherwise a
        // required-field message would stop the save before the name could decide the outcome.
        if (!editing.isEmpty())
            m_page->selectedExcelFormat = saved("F1", editing, "A");
        else
            m_page->selectedExcelFormat.skuNameIndex = m_page->selectedExcelFormat.rowStartIndex = "1";
        ExcelFormatDialog *dialog = open(true);
        QVERIFY(dialog);
        type(dialog, "formatName", name);
        // The reloaded list holds the format under its new name, as a server would return it after
        // the save.
        server().setReply(kList, {200, listReply({saved("F1", name, "A")})});
        dialog->actionButton()->click();
        if (accepted) {
            QCOMPARE(answer(), std::optional<bool>(true));
            return;
        }
        // A refusal is shown on the dialog, which stays open. The success message in saves()
        // appears on the window behind, since the dialog is gone by then.
        QTRY_COMPARE(flashText(dialog),
                     QStringLiteral("Format name already exists. Please choose a different name."));
        QCOMPARE(server().countFor(kSave), 0);
        QVERIFY(dialog->isVisible());
    }

    // A save: the record in its key order, the list fetched anew, the saved format
    // chosen with the server's ID, the dialog closed with true and "Format saved".
    void saves()
    {
        ExcelFormatDialog *dialog = open(true);
        QVERIFY(dialog);
        type(dialog, "formatName", "Apex bills");
        type(dialog, "rowStartIndex", "3");
        type(dialog, "skuNameIndex", "B");
        type(dialog, "preBDIndex", "AA");
        server().setReply(kList, {200, listReply({saved("F1", "Medorra bill", "A"), saved("F9", "Apex bills", "B")})});
        // Waits for the opening focus to settle before moving it, so that it cannot arrive late
        // and pull the focus back to the first field.
        QTRY_COMPARE(QApplication::focusWidget(), input(dialog, "formatName"));
        input(dialog, "preBDIndex")->setFocus();
        QTest::keyClick(input(dialog, "preBDIndex"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->actionButton());
        QTest::keyClick(dialog->actionButton(), Qt::Key_Return);
        QCOMPARE(answer(), std::optional<bool>(true));

        QByteArray body;
        for (const RecordedRequest &r : server().requests())
            if (r.path == kSave)
                body = r.body;
        // Compared byte for byte, so the order of the keys counts too. Values go out as text, "3"
        // and not 3, columns left blank are sent as "", and a new format has an empty ID.
        QCOMPARE(body, QByteArray(R"({"inventoryExcelFormatID":"","formatName":"Apex bills","rowStartIndex":"3",)"
                                  R"("skuNameIndex":"B","packIndex":"","purchaseDateIndex":"","supplierIndex":"",)"
                                  R"("batchIndex":"","mfgDateIndex":"","expiryIndex":"","statusIndex":"",)"
                                  R"("quantityBulkIndex":"","quantityLooseIndex":"","MRPIndex":"",)"
                                  R"("effPPriceIndex":"","marginIndex":"","regLDIndex":"","regBDIndex":"",)"
                                  R"("preLDIndex":"","preBDIndex":"AA"})"));
        QCOMPARE(server().countFor(kList), 1);
        // The fetched list replaces the old one: "CSV bills" is gone because the reply leaves it
        // out, while the blank entry is back in front although the server did not send it.
        QCOMPARE(ExcelFormatModel::getAvailableExcelFormatNameForDropDown(m_page->availableExcelFormats),
                 (QStringList{"Create New Format", "Medorra bill", "Apex bills"}));
        QCOMPARE(m_page->selectedFormatName, QStringLiteral("Apex bills"));
        QCOMPARE(m_page->selectedExcelFormat.dropdownName, QStringLiteral("Apex bills"));
        // The save replied with F3 but the list has F9 for this name. F9 is expected, so the
        // chosen format is taken from the fetched list and not from the save reply.
        QCOMPARE(m_page->selectedExcelFormat.inventoryExcelFormatID, QStringLiteral("F9"));
        QVERIFY(!m_page->selectedExcelFormat.isSaving);
        QCOMPARE(flashText(window()), QStringLiteral("Format saved"));
        QVERIFY(logContains(
            QStringLiteral("INVENTORY  |  : Excel format saved successfully and fetched available formats")));
        QVERIFY(!openDialog<ExcelFormatDialog>(window()));
    }

    // No reply: the dialog stays open with what was typed, no longer busy.
    void noReplyKeepsItOpen_data()
    {
        QTest::addColumn<bool>("reachable");
        // "refused" reaches the server and gets a 500, "unreachable" points the app at an address
        // that does not answer. Both must end the same way.
        QTest::newRow("refused") << true;
        QTest::newRow("unreachable") << false;
    }
    void noReplyKeepsItOpen()
    {
        QFETCH(bool, reachable);
        ExcelFormatDialog *dialog = open(true);
        QVERIFY(dialog);
        type(dialog, "formatName", "Apex bills");
        type(dialog, "rowStartIndex", "2");
        type(dialog, "skuNameIndex", "B");
        if (reachable)
            server().setReply(kSave, {500, R"({"error": "down"})"});
        else
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        // Called directly and not through a click, so the test can wait for the attempt itself and
        // read its false. The show() call is still running, because the dialog stays open.
        QCoro::Task<bool> saving = dialog->onAction();
        QVERIFY(!waitForTask(std::move(saving)));
        QVERIFY(dialog->isVisible());
        // The busy state must be lifted after a failure, on the button and in the format, or the
        // user could not try again.
        QVERIFY(!dialog->actionButton()->isLoading());
        QVERIFY(!m_page->selectedExcelFormat.isSaving);
        QCOMPARE(input(dialog, "formatName")->text(), QStringLiteral("Apex bills"));
        QCOMPARE(server().countFor(kList), 0);
    }

    // One press, one request: presses while the format is saved do nothing.
    void onePressOneRequest()
    {
        ExcelFormatDialog *dialog = open(true);
        QVERIFY(dialog);
        type(dialog, "formatName", "Apex bills");
        type(dialog, "rowStartIndex", "2");
        type(dialog, "skuNameIndex", "B");
        // The server keeps the reply back, which holds the dialog in its saving state for as long
        // as the test needs.
        server().hold(kSave);
        dialog->actionButton()->click();
        // The first request must have arrived before the second press, or the test would not show
        // that a save in progress blocks it.
        QTRY_COMPARE(server().heldCount(kSave), 1);
        QVERIFY(dialog->actionButton()->isLoading());
        dialog->actionButton()->click();
        // A second call returns false at once while the first is still held. Had it sent its own
        // request, it would be waiting for a reply too.
        QVERIFY(!waitForTask(dialog->onAction()));
        // Must be set before the release, because the dialog asks for the list as soon as the save
        // is answered.
        server().setReply(kList, {200, listReply({saved("F9", "Apex bills", "B")})});
        QVERIFY(server().release(kSave));
        QCOMPARE(answer(), std::optional<bool>(true));
        QCOMPARE(server().countFor(kSave), 1);
    }

    // A click beside the dialog closes it without an answer.
    void clickBesideCloses()
    {
        ExcelFormatDialog *dialog = open(true);
        QVERIFY(dialog);
        // The point is given in the dialog's own coordinates: the dialog widget reaches beyond its
        // visible panel, and a press near its top left corner counts as beside it.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(answer(), std::optional<bool>(false));
        QCOMPARE(server().countFor(kSave), 0);
    }
};

// Supplies main() with the application object that the widgets need before any of them is created.
QTEST_MAIN(TestAddInventoryFormatDialog)
#include "test_add_inventory_format_dialog.moc"
