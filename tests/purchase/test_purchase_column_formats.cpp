// The supplier column formats: the format choices by which formats hold keys,
// the holder's texts filled from a format and emptied, and the "Define Data
// Upload Format" dialog: read-only until Edit, what Save sends, the callback and
// the flash after a reply, and the typed texts kept when the save fails.
#include "purchase/controllers/excel_format_provider.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/views/purchase_format_dialog.h"
#include "support/flash_text.h"
#include "support/scripted_rest.h"
#include "support/wait_for.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/fields/text_to_text_editing_widget.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// Stands for a format that holds keys. The choices depend on whether a format is empty, so one key
// is enough, and the same object serves as both the local and the global one.
const QJsonObject kSome{{"skuNameIndex", "B"}};

} // namespace

// Runs each test against a scripted server and a fresh bundle. The invoice provider fills and
// clears the column texts, the format provider holds them, and the dialog shows and edits them, so
// a test can change them in one place and read them in another.
class TestPurchaseColumnFormats : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    // Belongs to the scripted fixture and carries the bundle and the dialogs; it is not deleted
    // here.
    QWidget *m_page = nullptr;
    PurchaseInvoiceMultiProvider *m_bundle = nullptr;

    ExcelFormatProvider *formats() { return m_bundle->excelFormat(); }
    PurchaseInvoiceProvider *invoice() { return m_bundle->invoice(); }

    // Types over whatever the field holds. Real key presses are used because they pass through the
    // field's own filter, which the "4x2" case below relies on. The field must be editable, or the
    // keys change nothing.
    void type(PurchaseFormatDialog &dialog, const QString &key, const QString &text)
    {
        QLineEdit *field = dialog.field(key)->field();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

private Q_SLOTS:
    void init()
    {
        m_rest = std::make_unique<ScriptedRest>();
        m_page = m_rest->page();
        m_page->show();
        m_bundle = new PurchaseInvoiceMultiProvider(m_page);
        m_bundle->wire();
        // The save sends the supplier's ID along with the texts, so a supplier has to be selected
        // before a dialog is used.
        SupplierSearchModel supplier;
        supplier.supplierID = QStringLiteral("SUP-0001");
        invoice()->setSelectedSupplier(supplier);
    }
    // The bundle pointer is dropped before the fixture takes the page down.
    void cleanup()
    {
        m_bundle = nullptr;
        m_rest.reset();
    }

    // "before" is the format selected going in and "after" the one selected once the choices are
    // built. A selection that is still on offer is kept; otherwise the first choice takes its
    // place.
    void formatChoices_data()
    {
        QTest::addColumn<QJsonObject>("local");
        QTest::addColumn<QJsonObject>("global");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QString>("after");
        QTest::newRow("both") << kSome << kSome << QString() << QStringList{"Personal Format", "Predefined Format"}
                              << "Personal Format";
        QTest::newRow("both, predefined kept") << kSome << kSome << "Predefined Format"
                                               << QStringList{"Personal Format", "Predefined Format"}
                                               << "Predefined Format";
        // "Predefined Format" is not on offer without a global format, so the selection falls back
        // to the first choice.
        QTest::newRow("personal only") << kSome << QJsonObject() << "Predefined Format"
                                       << QStringList{"Personal Format"} << "Personal Format";
        // Without a personal format the list also offers to create one, after the predefined
        // format.
        QTest::newRow("predefined only") << QJsonObject() << kSome << "Personal Format"
                                         << QStringList{"Predefined Format", "Create Personal Format"}
                                         << "Predefined Format";
        QTest::newRow("none") << QJsonObject() << QJsonObject() << "Personal Format"
                              << QStringList{"Create Personal Format"} << "Create Personal Format";
    }
    void formatChoices()
    {
        QFETCH(QJsonObject, local);
        QFETCH(QJsonObject, global);
        QFETCH(QString, before);
        QFETCH(QStringList, choices);
        QFETCH(QString, after);
        formats()->setFormatSelected(before);
        // Set up after setFormatSelected(), so that only signals from building the choices are
        // counted.
        QSignalSpy notified(formats(), &ExcelFormatProvider::changed);
        QCOMPARE(invoice()->getFormatsAvailableList(local, global), choices);
        QCOMPARE(formats()->formatSelected(), after);
        // Building the choices may change the selection, but must do so without telling the
        // listeners.
        QCOMPARE(notified.count(), 0);
    }

    // The texts come from a format (missing keys empty, the two extra keys kept);
    // an empty format leaves them; clearing empties them all.
    void textsOfAFormat()
    {
        invoice()->assignValuesFromExcelFormat(QJsonObject{{"rowStartIndex", "3"}, {"skuNameIndex", "b"},
                                                           {"saleRateIndex", "P"}});
        QCOMPARE(formats()->text("rowStartIndex"), QStringLiteral("3"));
        QCOMPARE(formats()->text("skuNameIndex"), QStringLiteral("b"));
        QCOMPARE(formats()->text("saleRateIndex"), QStringLiteral("P"));
        QCOMPARE(formats()->text("packIndex"), QString());
        // An empty format is not the same as clearing: it changes nothing, and only
        // clearExcelFormatData() empties the texts.
        invoice()->assignValuesFromExcelFormat(QJsonObject());
        QCOMPARE(formats()->text("skuNameIndex"), QStringLiteral("b"));
        invoice()->clearExcelFormatData();
        for (const QString &key : ExcelFormatProvider::controllerKeys())
            QCOMPARE(formats()->text(key), QString());
        // Sixteen texts that the dialog sends, plus the two extra keys that it neither shows nor
        // sends.
        QCOMPARE(ExcelFormatProvider::controllerKeys().size(), 18);
    }

    // Save sends the sixteen texts as typed (empty ones empty, none of the two extra
    // keys) and the supplier; the callback gets what was sent, and the dialog closes
    // with "Format saved". The next choices put the personal format first.
    void saveSendsTheTypedFormat()
    {
        m_rest->server->setReply("/saveSupplierLocalFormat/", {200, R"({"message":"Format saved successfully"})"});
        invoice()->setExcelGlobalFormat(QJsonObject{{"skuNameIndex", "A"}, {"saleRateIndex", "P"}});
        // Only the global format is set so far, so the personal one can only be created.
        QCOMPARE(invoice()->getFormatsAvailableList(invoice()->excelLocalFormat(), invoice()->excelGlobalFormat()),
                 (QStringList{"Predefined Format", "Create Personal Format"}));
        // The clerk views the predefined format, then saves it as the store's own.
        invoice()->setFormatSelected(QStringLiteral("Create Personal Format"));
        invoice()->assignValuesFromExcelFormat(invoice()->excelGlobalFormat());
        QJsonObject received;
        // Plays the part of the dialog's caller: it stores the sent format as the local one and
        // ends the loading state. The check that loading is over after the save depends on this
        // callback having run.
        auto afterSave = [this, &received](const QJsonObject &format) {
            received = format;
            invoice()->setExcelLocalFormat(format);
            invoice()->setOwnFormatSelected(true);
            invoice()->setIsExcelFormatSubmitLoading(false);
        };
        auto *dialog = new PurchaseFormatDialog(m_page, false, afterSave, formats(), invoice());
        // The dialog may be gone once it has closed. The guard turns null in that case, so the
        // later check never touches a deleted dialog.
        QPointer<PurchaseFormatDialog> guard(dialog);
        dialog->open();
        QVERIFY(dialog->field("skuNameIndex")->field()->isReadOnly());
        QCOMPARE(dialog->actionButton()->text(), QStringLiteral("Edit"));
        QCOMPARE(dialog->field("skuNameIndex")->text(), QStringLiteral("A"));
        // One of the two extra keys: its text is held by the provider, but the dialog has no field
        // for it.
        QVERIFY(!dialog->field("saleRateIndex"));
        // The first action only switches from viewing to editing. It sends nothing and so gives
        // false.
        QVERIFY(!waitForTask(dialog->onAction()));
        QCOMPARE(dialog->actionButton()->text(), QStringLiteral("Save"));
        QVERIFY(!dialog->field("skuNameIndex")->field()->isReadOnly());

        // The letter is dropped from the row number, leaving "42". Column letters are kept as
        // typed, so the small "c" below is not turned into a capital.
        type(*dialog, "rowStartIndex", "4x2");
        type(*dialog, "skuNameIndex", "c");
        type(*dialog, "quantityIndex", "AB");
        // Enter in a field must not save; the count of requests stays at 0 until the action is
        // run.
        QTest::keyClick(dialog->field("quantityIndex")->field(), Qt::Key_Return);
        QCOMPARE(m_rest->server->countFor("/saveSupplierLocalFormat/"), 0);

        QVERIFY(waitForTask(dialog->onAction()));
        const QJsonObject sent = QJsonDocument::fromJson(m_rest->server->requests().last().body).object();
        QCOMPARE(sent.value("rowStartIndex").toString(), QStringLiteral("42"));
        QCOMPARE(sent.value("skuNameIndex").toString(), QStringLiteral("c"));
        QCOMPARE(sent.value("quantityIndex").toString(), QStringLiteral("AB"));
        QCOMPARE(sent.value("packIndex").toString(), QString());
        // Reading a missing key also gives an empty text, so the check of packIndex alone would
        // not show that unfilled columns are sent. This one shows that the key itself is there.
        QVERIFY(sent.contains("disc1AmountIndex"));
        QCOMPARE(sent.value("supplierID").toString(), QStringLiteral("SUP-0001"));
        QVERIFY(!sent.contains("saleRateIndex") && !sent.contains("amountIndex"));
        // The sixteen column texts and supplierID.
        QCOMPARE(sent.keys().size(), 17);
        QCOMPARE(received, sent);
        QCOMPARE(flashText(m_page->window()), QStringLiteral("Format saved"));
        QTRY_VERIFY(!guard || !guard->isVisible());
        QVERIFY(!formats()->isSubmitLoading());
        // The callback stored a local format, so both are now held: creating one is no longer
        // offered, and the personal format is selected.
        QCOMPARE(invoice()->getFormatsAvailableList(invoice()->excelLocalFormat(), invoice()->excelGlobalFormat()),
                 (QStringList{"Personal Format", "Predefined Format"}));
        QCOMPARE(formats()->formatSelected(), QStringLiteral("Personal Format"));
    }

    // A refused save keeps the dialog open, editable, with what was typed; the
    // close icon then closes it unsaved and the texts stay in the holder.
    void aFailedSaveKeepsTheTexts()
    {
        m_rest->server->setReply("/saveSupplierLocalFormat/", {400, R"({"error":"Supplier not found"})"});
        bool called = false;
        // With true as the second argument the dialog opens ready for editing, so its button says
        // Save at once and the first action already sends.
        auto *dialog = new PurchaseFormatDialog(m_page, true, [&called](const QJsonObject &) { called = true; },
                                                formats(), invoice());
        QPointer<PurchaseFormatDialog> guard(dialog);
        dialog->open();
        QCOMPARE(dialog->actionButton()->text(), QStringLiteral("Save"));
        type(*dialog, "batchIndex", "D");
        QVERIFY(!waitForTask(dialog->onAction()));
        QVERIFY(!called);
        QVERIFY(dialog->isVisible());
        // The callback never ran, so the loading state has to be ended without its help, or the
        // button would go on spinning.
        QVERIFY(!formats()->isSubmitLoading());
        QVERIFY(!dialog->actionButton()->isLoading());
        QCOMPARE(dialog->field("batchIndex")->text(), QStringLiteral("D"));
        dialog->findChild<QToolButton *>("purchaseFormatClose")->click();
        QTRY_VERIFY(!dialog->isVisible());
        // Typed texts reach the provider without a successful save, and closing doesn't take them
        // back.
        QCOMPARE(formats()->text("batchIndex"), QStringLiteral("D"));
        delete dialog;
    }

    // While saving the button shows its spinner.
    void theButtonSpinsWhileSaving()
    {
        // The callback can be empty because nothing is saved here; only the loading flag is
        // switched by hand.
        auto *dialog = new PurchaseFormatDialog(m_page, true, {}, formats(), invoice());
        dialog->open();
        formats()->setIsSubmitLoading(true);
        // Checked without a wait: the button has to follow the provider's flag at once, in both
        // directions.
        QVERIFY(dialog->actionButton()->isLoading());
        formats()->setIsSubmitLoading(false);
        QVERIFY(!dialog->actionButton()->isLoading());
        delete dialog;
    }
};

// The tests type into real widgets, so a full GUI application is needed.
QTEST_MAIN(TestPurchaseColumnFormats)
#include "test_purchase_column_formats.moc"
