// The tax invoice and the bill message of a sale at the counter, against the
// stand-in with its demo data: an item taken from the alternates of a salt,
// a doctor chosen for the bill, the bill printed by its key and read back as
// a reader reads the PDF, the sale stored and reopened from the day's
// history, and the WhatsApp message that follows the sale (or does not). The
// steps build on one another and run in order on one signed-in window.
#include "backend/backend_test_client.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/navigation/navigator.h"
#include "core/session/session_context.h"
#include "core/session/store_settings.h"
#include "printing/models/abstract_print_data_model.h"
#include "printing/pdf/pdf_generator.h"
#include "printing/views/common_structure_print.h"
#include "sales/controllers/bill_message.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/grid/sales_item_row.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/alternate_view.h"
#include "sales/view/customer_section.h"
#include "sales/view/doctor_search_field.h"
#include "sales/view/sales_side_view.h"
#include "sales/view/sales_view.h"
#include "sales/view/tabs_section.h"
#include "shortcuts/services/shortcut_manager.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/counter_fixture.h"
#include "support/fake_platform_services.h"
#include "support/open_dialog.h"
#include "support/wait_for.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/buttons/top_action_button.h"
#include "widgets/search/common_search.h"

#include "printing/pdf_reading.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {
const QString kDoctor = QStringLiteral("Ananya Nair");

// The seeded SKU record's HSN: what every bill of that item carries.
QString seededHsn(const QString &skuID)
{
    QFile file(QStringLiteral(BRIVANA_SEED_DIR "/skus.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject sku = value.toObject();
        const QJsonValue id = sku.value(QLatin1String("skuID")).isUndefined() ? sku.value(QLatin1String("_id"))
                                                                               : sku.value(QLatin1String("skuID"));
        if (id.toString() == skuID)
            return sku.value(QLatin1String("hsn")).toString();
    }
    return QString();
}
} // namespace

class TestCounterInvoice : public QObject, public CounterFixture {
    Q_OBJECT
    FakePlatform m_platform;
    QTemporaryDir m_pdfs;
    QString m_altSku;     // the alternate put into the first bill
    QString m_soldInvoice; // the first bill, paid in full
    QString m_billSaved;   // its "You Saved:" as printed

    // Types part of the doctor's name into the doctor box and takes the
    // doctor of that registration number with the arrows and Enter.
    void chooseDoctor(const QString &typed, const QString &registration, const QString &name)
    {
        CustomerSection *section = sell()->customerSection();
        QTRY_VERIFY2(section->doctorField() && section->doctorField()->isVisible(), "no doctor box");
        QLineEdit *doctor = section->doctorField()->input();
        replaceText(doctor, typed);
        CommonSearchBase *box = section->doctorField()->searchBox();
        QTRY_VERIFY2_WITH_TIMEOUT(box->isListShown() && box->optionCount() > 1,
                                  qPrintable(QStringLiteral("no doctors offered for ") + typed), kServerWait);
        QStringList offered;
        int index = -1;
        for (int i = 0; i < box->optionCount(); ++i) {
            offered << box->optionLabelAt(i);
            if (index < 0 && box->optionLabelAt(i) == registration)
                index = i;
        }
        QVERIFY2(index >= 0, qPrintable(joined(offered)));
        while (box->highlightedIndex() < index)
            QTest::keyClick(doctor, Qt::Key_Down);
        QTest::keyClick(doctor, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(bill()->doctorNameController, name, kServerWait);
        QTest::qWait(150);
    }
    // Prints the bill on show by the store's key and reads the PDF of the
    // bill the preview shows, as a reader would; the preview is closed again.
    QString printShownBill(QStringList *qrCodes = nullptr, QString *raw = nullptr)
    {
        const auto binding = ShortcutManager::getShortcutForAction(QStringLiteral("sales"), QStringLiteral("print_bill"));
        if (!binding || binding->keyCombination != QLatin1String("Ctrl+P"))
            return QStringLiteral("no Ctrl+P for print_bill");
        backToTheWindow();
        QWidget *target = itemField(0) && itemField(0)->isEnabled() ? static_cast<QWidget *>(itemField(0))
                                                                     : static_cast<QWidget *>(sell());
        target->setFocus();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target, Qt::Key_P,
                        Qt::ControlModifier);
        CommonStructurePrint *preview = nullptr;
        QDeadlineTimer deadline(kServerWait);
        while (!deadline.hasExpired() && !preview) {
            preview = qobject_cast<CommonStructurePrint *>(m_fixture->navigator()->currentPage());
            QTest::qWait(20);
        }
        if (!preview)
            return QStringLiteral("no preview opened");
        const QString billType = preview->billType();
        const std::shared_ptr<const AbstractPrintDataModel> model = preview->printModel();
        const QByteArray bytes = waitForTask(pdf_generator::generatePDFBytes(billType, model));
        const QString path = m_pdfs.filePath(QStringLiteral("bill_%1.pdf").arg(QDateTime::currentMSecsSinceEpoch()));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QStringLiteral("the PDF was not written");
        file.close();
        if (qrCodes)
            *qrCodes = pdf_reading::qrCodes(path);
        if (raw)
            *raw = pdf_reading::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
        const QString text = pdf_reading::squeezed(pdf_reading::text(path, 0, true));
        m_fixture->navigator()->pop();
        QTest::qWait(50);
        return text;
    }
    // Submits the bill and waits for the stand-in to hold it.
    QJsonObject submitAndStore()
    {
        const QSet<QString> before = todaysInvoices();
        if (!grid()->isSubmitEnabled())
            return {};
        click(grid()->submitButton());
        return waitForNewSale(before);
    }
    QStringList chatTexts() const
    {
        QStringList out;
        for (const QUrl &url : m_platform.urls->opened)
            out << QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
        return out;
    }
    // The amount a printed "label value" pair shows, "" without it.
    static QString printedAfter(const QString &text, const QString &label)
    {
        const QRegularExpression pattern(QRegularExpression::escape(label) + QStringLiteral(" ([-0-9.]+)"));
        return pattern.match(text).captured(1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_pdfs.isValid());
        setUp(QSize(1366, 850));
        m_platform = FakePlatform::install();
    }
    void cleanupTestCase()
    {
        tearDown();
        PlatformServices::clear();
    }

    void signIn()
    {
        submitSignIn(kDemoPhone, kDemoPassword);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(sell(), kServerWait);
        QTRY_VERIFY_WITH_TIMEOUT(ShortcutManager::isInitialized(), kServerWait);
        QTRY_VERIFY2_WITH_TIMEOUT(itemField(0) && itemField(0)->hasFocus(), "the first row's item cell has no focus",
                                  2000);
        // The demo store does not send its bills by itself.
        QVERIFY(!StoreSettings::autoSendBillWithDefaultWhatsappMsg);
        QVERIFY(!StoreSettings::upiID.isEmpty());
        BillMessage::session().whatsappDelayMs = 100;
    }

    // An item taken from a salt's alternates is billed with its SKU's HSN.
    void anAlternateOfASaltCarriesItsHsn()
    {
        QVERIFY(sell());
        QVERIFY2(searchInRow(0, QStringLiteral("/salt Paracetamol")), "no suggestions for the salt");
        QVERIFY2(chooseOption(0, QStringLiteral("Paracetamol")), qPrintable(joined(itemOptions(0))));
        AlternateView *alternates = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((alternates = sell()->sideView()->alternateView()) && !alternates->tiles().isEmpty()
                                      && !bill()->isLoading,
                                  "no alternates of the salt shown", kServerWait);
        std::shared_ptr<SalesGridData> row = bill()->itemsList.first();
        QVERIFY(!row->alternativeMedicines.isEmpty());
        m_altSku = row->alternativeMedicines.first().skuID;
        const QString expected = seededHsn(m_altSku);
        QVERIFY2(!expected.isEmpty(), qPrintable(m_altSku));
        // The first alternate's replace button, by the keyboard.
        QToolButton *replace = alternates->tiles().first()->replaceButton();
        QVERIFY(replace);
        replace->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(replace->hasFocus());
        QTest::keyClick(replace, Qt::Key_Space);
        QTRY_VERIFY2_WITH_TIMEOUT(row->skuID == m_altSku && !bill()->isLoading && !row->sellableBatches.items().isEmpty(),
                                  qPrintable(QStringLiteral("row after the alternate: ") + row->skuID), kServerWait);
        QCOMPARE(row->selectedItem.hsn, expected);
        replaceText(bulkField(0), QStringLiteral("2"));
        QTRY_COMPARE(row->quantityBulk, QStringLiteral("2"));
        QTRY_VERIFY_WITH_TIMEOUT(!grid()->isQuantityPending() && !grid()->isRecalculationPending(), 3000);
        QTRY_VERIFY(bill()->totalAmountNet.toDouble() > 0);
    }

    void chooseTheCustomerAndTheDoctor()
    {
        QVERIFY(sell());
        chooseCustomer(QStringLiteral("Siddharth"), QStringLiteral("Siddharth Rao"), QStringLiteral("CUS-0004"));
        if (QTest::currentTestFailed())
            return;
        chooseDoctor(QStringLiteral("Ananya"), QStringLiteral("KMC-68559"), kDoctor);
    }

    // Paid in full: the printed bill names the doctor and the HSN, and asks
    // for nothing more by a payment code.
    void aBillPaidInFullPrintsNoPaymentCode()
    {
        QVERIFY(sell());
        const qint64 due = bill()->totalAmountNet.roundedRupees();
        QVERIFY(due > 0);
        pay({{QStringLiteral("Cash"), due}});
        if (QTest::currentTestFailed())
            return;
        QStringList codes;
        QString raw;
        const QString printed = printShownBill(&codes, &raw);
        QVERIFY2(printed.contains(QStringLiteral("Doctor Name: ") + kDoctor), qPrintable(printed));
        QVERIFY2(printed.contains(seededHsn(m_altSku)), qPrintable(printed));
        // The amount in words reads with one space between its words: the
        // gap before "ONLY" is the gap before "RUPEES".
        QList<QPair<QString, QRectF>> words;
        const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                                     "yMax=\"([\\d.]+)\">([^<]*)</word>"));
        for (auto it = word.globalMatch(raw); it.hasNext();) {
            const auto m = it.next();
            words.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                                QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
        }
        qsizetype rupees = -1;
        for (qsizetype i = 1; i + 1 < words.size() && rupees < 0; ++i)
            if (words.at(i).first == QLatin1String("RUPEES") && words.at(i + 1).first == QLatin1String("ONLY"))
                rupees = i;
        QVERIFY2(rupees > 0, qPrintable(raw));
        const double before = words.at(rupees).second.left() - words.at(rupees - 1).second.right();
        const double after = words.at(rupees + 1).second.left() - words.at(rupees).second.right();
        QVERIFY2(qAbs(after - before) < 0.5, qPrintable(QStringLiteral("gaps %1 and %2").arg(before).arg(after)));
        QVERIFY2(!printed.contains(QStringLiteral("Scan to Pay")), qPrintable(printed));
        QVERIFY2(codes.isEmpty(), qPrintable(joined(codes)));
        m_billSaved = printedAfter(printed, QStringLiteral("You Saved:"));
        QVERIFY2(!m_billSaved.isEmpty(), qPrintable(printed));
    }

    // Stored with its HSN and doctor; no WhatsApp while the store does not
    // send bills by itself.
    void theSaleIsStoredAndNoMessageFollowsIt()
    {
        QVERIFY(sell());
        m_platform.urls->opened.clear();
        backToTheWindow();
        const QJsonObject stored = submitAndStore();
        QVERIFY2(!stored.isEmpty(), qPrintable(QStringLiteral("no sale stored; shown: ") + joined(grid()->shownErrors())));
        m_soldInvoice = firstInvoice(stored);
        const QJsonArray lines = stored.value(QLatin1String("medicineArray")).toArray();
        QVERIFY(!lines.isEmpty());
        for (const QJsonValue &line : lines)
            QCOMPARE(line.toObject().value(QLatin1String("hsn")).toString(), seededHsn(m_altSku));
        QCOMPARE(stored.value(QLatin1String("userDetails")).toObject().value(QLatin1String("doctorName")).toString(),
                 kDoctor);
        QTRY_VERIFY2_WITH_TIMEOUT(sell() && bill()->itemsList.size() == 1 && bill()->itemsList.first()->skuID.isEmpty(),
                                  "the tab was not cleared after the sale", kServerWait);
        // Well past the message's delay.
        QTest::qWait(BillMessage::session().whatsappDelayMs + 1500);
        QVERIFY2(m_platform.urls->opened.isEmpty(), qPrintable(joined(chatTexts())));
    }

    // Reopened from the day's history, the bill still names its doctor, and
    // its reprint asks for no payment.
    void theBillReopenedFromTheHistoryKeepsItsDoctor()
    {
        QVERIFY(!m_soldInvoice.isEmpty());
        openFromTheDaysHistory(m_soldInvoice);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(bill()->doctorNameController, kDoctor);
        QStringList codes;
        const QString printed = printShownBill(&codes);
        QVERIFY2(printed.contains(QStringLiteral("Doctor Name: ") + kDoctor), qPrintable(printed));
        QVERIFY2(!printed.contains(QStringLiteral("Scan to Pay")), qPrintable(printed));
        QVERIFY2(codes.isEmpty(), qPrintable(joined(codes)));
    }

    // Part on credit: the payment code asks for the credit alone. In a store
    // that sends its bills, the message states the bill's own saving.
    void aBillOnCreditAsksForTheCreditAndItsMessageStatesTheBillsSaving()
    {
        QVERIFY(sell());
        backToTheWindow();
        click(sell()->tabsSection()->newTabButton());
        QTRY_VERIFY_WITH_TIMEOUT(sell() && bill() == SalesModel::session().salesViewModel().last().sales
                                     && !bill()->isViewMode,
                                 kServerWait);
        chooseCustomer(QStringLiteral("Siddharth"), QStringLiteral("Siddharth Rao"), QStringLiteral("CUS-0004"));
        if (QTest::currentTestFailed())
            return;
        // A batch sold at a discount, with more off for a member.
        sellItem(QStringLiteral("Parpexa"), QStringLiteral("Parpexa 650 15 Tablets"), QStringLiteral("4"));
        if (QTest::currentTestFailed())
            return;
        const qint64 due = bill()->totalAmountNet.roundedRupees();
        QVERIFY(due > 20);
        const qint64 credit = 20;
        pay({{QStringLiteral("Cash"), due - credit}, {QStringLiteral("Credit"), credit}});
        if (QTest::currentTestFailed())
            return;
        QStringList codes;
        const QString printed = printShownBill(&codes);
        QVERIFY2(printed.contains(QStringLiteral("Scan to Pay")), qPrintable(printed));
        QCOMPARE(codes.size(), 1);
        QVERIFY2(codes.first().contains(QStringLiteral("&am=20.0&")), qPrintable(codes.first()));
        const QString saved = printedAfter(printed, QStringLiteral("You Saved:"));
        QVERIFY2(!saved.isEmpty() && saved.toDouble() > 0, qPrintable(printed));

        StoreSettings::autoSendBillWithDefaultWhatsappMsg = true;
        m_platform.urls->opened.clear();
        backToTheWindow();
        const QJsonObject stored = submitAndStore();
        QVERIFY2(!stored.isEmpty(), "no sale stored");
        QTRY_COMPARE_WITH_TIMEOUT(chatTexts().size(), 1, kServerWait);
        StoreSettings::autoSendBillWithDefaultWhatsappMsg = false;
        const QString message = chatTexts().first();
        QVERIFY2(message.contains(QStringLiteral("You saved Rs. ") + saved + QStringLiteral(" on this bill")),
                 qPrintable(message + QStringLiteral(" / printed: ") + saved));
    }
};

QTEST_MAIN(TestCounterInvoice)
#include "test_counter_invoice.moc"
