// The purchase and expiry return screen over the stand-in: what follows the
// screen's own kind, the form's checks, the totals panel, view mode, the
// pre-fill map, the keys to the first row and the grid-focus key, closing,
// and a screen shown again after another return screen over it closed.
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include <QJsonDocument>
#include "core/navigation/screen_factory.h"
#include "core/session/session_utils.h"
#include "purchase/controllers/purchase_return_controller.h"
#include "purchase/returns/views/purchase_return_form.h"
#include "purchase/returns/views/purchase_return_grid.h"
#include "purchase/returns/views/systematic_return_input_popup.h"
#include "purchase/returns/models/systematic_return_popup_model.h"
#include "purchase/returns/controllers/systematic_return_controller.h"
#include "purchase/services/purchase_services.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/search/common_search.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/global_keyboard_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "shortcuts/services/shortcut_manager.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/role_controls.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/drafts/drafts_drop_down_widget.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/dropdowns/screen_switching_dropdown.h"
#include "core/state/shared_states.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

constexpr int kWait = 10000;

// Fills the inputs only and calculates nothing. A test that needs amounts has to call
// calculateAmount for the row and then calculateTotal, as anInvalidFormSubmitsNothing does.
PurchaseReturnGridRowModel namedRow(const QString &sku, const QString &name)
{
    PurchaseReturnGridRowModel row(sku);
    row.skuNameInput = name;
    row.quantityInput = QStringLiteral("1");
    row.pRateInput = QStringLiteral("10");
    return row;
}

} // namespace

class TestPurchaseReturnForm : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendProcess> m_backend;
    // Exists only between init() and cleanup(), which QtTest calls around every data row and not
    // just around every test function. The helpers below use it without a check.
    std::unique_ptr<AppFixture> m_app;
    FakePlatform m_platform;

    // Looked up at each call and not kept, because the application around it is rebuilt per test.
    // The form shows this same controller's state, so a test can write to model() and call
    // notifyListeners() to make the form follow.
    PurchaseReturnController *controller() const { return SharedStates::get<PurchaseReturnController>(); }

    // The supplier's GSTIN as the stand-in keeps it.
    QString gstinOf(const QString &supplierID) const
    {
        // waitFor runs the event loop until the coroutine is done, so the helper reads like a
        // plain call.
        const std::optional<QJsonValue> reply = QCoro::waitFor(getSuppliersService(m_app->window()));
        if (reply)
            for (const QJsonValue &entry : reply->toArray())
                if (entry.toObject().value("supplierID").toString() == supplierID)
                    return entry.toObject().value("gst").toString();
        // A failed request and an unknown supplier both end here with an empty string, so the
        // caller must check for it before typing it.
        return {};
    }
    // A batch's sellable stock on the stand-in, through the return's own history request.
    double stockOf(const QString &skuID, const QString &batch, bool expiry) const
    {
        // The expiry flag must be that of the screen under test, since the batches offered differ
        // by kind. The supplier is fixed, so the helper works only for batches of SUP-0001.
        const std::optional<QJsonValue> reply =
            QCoro::waitFor(getPurchaseHistoryService(skuID, QStringLiteral("SUP-0001"), m_app->window(), expiry));
        if (reply)
            for (const QJsonValue &entry : reply->toArray())
                if (entry.toObject().value("batchNo").toString() == batch) {
                    const QJsonObject record = entry.toObject();
                    // A record may carry its stock under either of two names, and
                    // totalAvailableQty wins when it is there.
                    const QJsonValue qty = record.contains("totalAvailableQty") ? record.value("totalAvailableQty")
                                                                                 : record.value("sellableInventory");
                    return qty.isString() ? qty.toString().toDouble() : qty.toDouble();
                }
        // No answer or no such batch gives -1, which stays distinct from a sold-out batch's 0 and
        // fails the caller's check for at least 3 and 2 in stock.
        return -1;
    }
    // Goes through every widget of the application, so it needs no knowledge of the popup's
    // parent. A popup that is hidden but not yet deleted does not count, so !openPopup() holds as
    // soon as it has closed.
    static SystematicReturnInputPopup *openPopup()
    {
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *popup = qobject_cast<SystematicReturnInputPopup *>(widget); popup && popup->isVisible())
                return popup;
        return nullptr;
    }
    // Types into whatever has the focus and not into a named widget, so a focus that went to the
    // wrong place makes the test fail as it would fail a user.
    static void keys(const QString &text)
    {
        QWidget *target = QApplication::focusWidget();
        // On failure the macro returns from this helper only: the test is marked as failed, but
        // its function goes on with the next line.
        QVERIFY2(target, "no widget has the keys");
        QTest::keyClicks(target, text);
        // Delivers what the keys have posted, such as queued calls, before the caller looks at the
        // result.
        QCoreApplication::processEvents();
    }
    // The counterpart of keys() for one key that is not text, such as Tab or Return, again sent to
    // the widget with the focus.
    static void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget();
        QVERIFY2(target, "no widget has the keys");
        QTest::keyClick(target, static_cast<Qt::Key>(k), modifiers);
        QCoreApplication::processEvents();
    }

    // Pushes the screen as the purchase home does and waits for its start.
    PurchaseReturnForm *open(bool isExpiryReturn, const QVariant &data = {})
    {
        // The first argument is the kind, the optional second the pre-fill map. A default QVariant
        // is invalid and is left out, so the factory then gets a list of one.
        QVariantList args{isExpiryReturn};
        if (data.isValid())
            args.append(data);
        // Made by its registered name, so the factory's entry is tested too. The page is the
        // wrapper, and the form is taken from it below.
        QWidget *page = ScreenFactory::create(QStringLiteral("PurchaseReturnViewWrapper"), args);
        auto *wrapper = qobject_cast<PurchaseReturnViewWrapper *>(page);
        if (!wrapper)
            return nullptr;
        m_app->navigator()->push(wrapper);
        // A widget gets the keyboard focus only in the active window, and nearly all tests here
        // look at QApplication::focusWidget().
        m_app->window()->activateWindow();
        PurchaseReturnForm *form = wrapper->form();
        // Becomes null if the form is destroyed during the wait. The condition then stays false
        // until the time runs out, and the caller gets nullptr in place of a dangling pointer.
        const QPointer<PurchaseReturnForm> guard(form);
        if (!QTest::qWaitFor([this, guard] { return guard && !controller()->isLoading(); }, kWait))
            return nullptr;
        // Lets the events posted at the end of loading run, so the caller finds the form settled.
        QCoreApplication::processEvents();
        return form;
    }

private Q_SLOTS:
    // One process serves the whole run. If it does not start, QtTest skips the test functions, and
    // the process's own output is shown as the reason.
    void initTestCase()
    {
        m_backend = std::make_unique<BackendProcess>();
        QVERIFY2(m_backend->start(), m_backend->output().constData());
    }
    void cleanupTestCase() { m_backend.reset(); }

    void init()
    {
        m_app = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        QVERIFY(useStandInSession(*m_backend));
        SessionUtils::markSignedIn();
        allowOnlyRoles({"purchase", "purchase_edit"});
        // These services keep their state in statics, which outlive the application object.
        // Without the resets a shortcut or a navigator of the test before could still be
        // registered.
        ShortcutManager::resetForTesting();
        GlobalKeyboardService::resetForTesting();
        GlobalKeyboardService::initialize(m_app->navigator());
    }
    // The application goes first, so its widgets are gone by the time the services they use are
    // emptied.
    void cleanup()
    {
        m_app.reset();
        ShortcutManager::resetForTesting();
        GlobalKeyboardService::resetForTesting();
        SessionUtils::resetSignedInForTesting();
    }

    // The heading, the drafts' title and kind, and the "Go to" choices follow the
    // screen's own kind, also after a draft of the other kind has been loaded.
    void theKindOfTheScreenRulesItsHeading_data()
    {
        // draftType is the kind of the third draft, which the test makes to match the screen. goTo
        // names the other kind and the invoice, never the screen's own kind.
        QTest::addColumn<bool>("expiry");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("drafts");
        QTest::addColumn<QStringList>("goTo");
        QTest::addColumn<QString>("draftType");
        QTest::newRow("purchase return") << false << "Manage Purchases: Create Purchase Return"
                                         << "Purchase Return Drafts"
                                         << QStringList{"Purchase Invoice", "Expiry Return"} << "purchaseReturn";
        QTest::newRow("expiry return") << true << "Manage Purchases: Create Expiry Return" << "Expiry Return Drafts"
                                       << QStringList{"Purchase Invoice", "Purchase Return"} << "expiryReturn";
    }
    void theKindOfTheScreenRulesItsHeading()
    {
        QFETCH(bool, expiry);
        QFETCH(QString, heading);
        QFETCH(QString, drafts);
        QFETCH(QStringList, goTo);
        QFETCH(QString, draftType);
        PurchaseReturnForm *form = open(expiry);
        QVERIFY(form);
        QCOMPARE(controller()->model().isExpiryReturn, expiry);
        // Both kinds are tracked under the same name, so the tracked screen alone does not tell a
        // purchase return from an expiry return.
        QCOMPARE(ScreenTrackingService::currentScreen().value_or(QString()), QStringLiteral("PurchaseReturn"));
        QCOMPARE(form->headingLabel()->text(), heading);
        // A new return starts with its supplier.
        QTRY_COMPARE(QApplication::focusWidget(), form->gstinField());
        QCOMPARE(form->draftsDropdown()->label(), drafts);
        DropdownComboBox *box = form->goToDropdown()->dropdown()->comboBox();
        QStringList labels;
        for (int i = 0; i < box->count(); ++i)
            labels << box->itemText(i);
        // Compares the order as well as the names, since both are lists.
        QCOMPARE(labels, goTo);

        // Drafts of both kinds: only this screen's kind is offered, in order.
        PurchaseReturnDraftModel a{"D-1", "A", "R1", "01-Dec-26", "purchaseReturn", 1, 10.0};
        PurchaseReturnDraftModel b{"D-2", "B", "R2", "02-Dec-26", "expiryReturn", 2, 20.0};
        PurchaseReturnDraftModel c{"D-3", "C", "R3", "03-Dec-26", draftType, 3, 30.0};
        controller()->model().draftsList = {a, b, c};
        // A draft of the other kind switches the return's kind, not the screen's.
        controller()->model().isExpiryReturn = !expiry;
        // Writing to the model alone changes nothing on the screen; the form follows on this call.
        controller()->notifyListeners();
        QStringList shown;
        for (const PurchaseReturnDraftModel &d : form->shownDrafts())
            shown << d.draftID;
        // For a purchase return D-1 and D-3 match and D-2 is dropped; for an expiry return D-2 and
        // D-3 match and D-1 is dropped. The model's flag says the opposite kind at this point, so
        // a filter that read the flag would give a different list.
        QCOMPARE(shown, (QStringList{draftType == "purchaseReturn" ? "D-1" : "D-2", "D-3"}));
        QCOMPARE(form->draftsDropdown()->draftCount(), 2);
        QCOMPARE(form->headingLabel()->text(), heading);
    }

    // The GSTIN check of submit and preview; an auxiliary return takes any text.
    void theGstinCheck_data()
    {
        // An empty message means that the text is accepted. Each refused row but the empty one
        // departs from the valid number in a single respect: the letters' case, a 0 in the 13th
        // place, a Y in the 14th, or a 16th character.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("aux");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << false << PurchaseReturnForm::kGstRequired;
        QTest::newRow("valid") << "29ABCDE1234F1Z5" << false << "";
        QTest::newRow("lower case") << "29abcde1234f1z5" << false << PurchaseReturnForm::kGstInvalid;
        QTest::newRow("zero where 1-9 or a letter") << "29ABCDE1234F0Z5" << false << PurchaseReturnForm::kGstInvalid;
        QTest::newRow("no Z") << "29ABCDE1234F1Y5" << false << PurchaseReturnForm::kGstInvalid;
        QTest::newRow("too long") << "29ABCDE1234F1Z55" << false << PurchaseReturnForm::kGstInvalid;
        QTest::newRow("aux, empty") << "" << true << "";
        QTest::newRow("aux, anything") << "abc" << true << "";
    }
    void theGstinCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, aux);
        QFETCH(QString, message);
        // The static check is tried on its own first, then through the form, so a failure shows
        // whether the rule or its display is at fault.
        QCOMPARE(PurchaseReturnForm::gstinError(text, aux), message);
        PurchaseReturnForm *form = open(false);
        QVERIFY(form);
        // Set in the model and not typed, which keeps the supplier search out of this test.
        controller()->model().gstinInput = text;
        controller()->model().isAux = aux;
        controller()->notifyListeners();
        QCOMPARE(form->validateForm(), message.isEmpty());
        // isVisibleTo() asks whether the label would show if the form did, so the answer does not
        // depend on the window being on the screen.
        QCOMPARE(form->gstinErrorLabel()->isVisibleTo(form), !message.isEmpty());
        QCOMPARE(form->gstinErrorLabel()->text(), message);
        // The date is checked alongside.
        controller()->model().returnDateInput.clear();
        // The date fails the form even where the GSTIN passes. Where the GSTIN is wrong too, the
        // date's message must still appear, so the check may not stop at the first error.
        QVERIFY(!form->validateForm());
        QCOMPARE(form->dateErrorLabel()->text(), PurchaseReturnForm::kDateRequired);
    }

    // A submit the form refuses sends nothing and keeps what was typed.
    void anInvalidFormSubmitsNothing()
    {
        PurchaseReturnForm *form = open(false);
        QVERIFY(form);
        // Supplier, item and totals are filled in, which leaves the malformed GSTIN as the reason
        // for the refusal that is checked below.
        controller()->model().supplierID = QStringLiteral("SUP-0001");
        controller()->model().gstinInput = QStringLiteral("29abc");
        controller()->model().rows = {namedRow("SKU-000103", "Glizorin 2 10 Tablets")};
        // The row's amount has to come first, because the total is built from the amounts of the
        // rows.
        controller()->calculateAmount(0);
        controller()->calculateTotal();
        controller()->notifyListeners();
        // The log may already hold such lines from earlier, so the test compares counts before and
        // after and does not expect zero.
        const int sent = logCount(QStringLiteral("createPurchaseReturn"));
        // Waits for the button's whole action. Counting the log lines right after a mere click
        // could miss a request sent a moment later.
        QCoro::waitFor(form->submitButton()->runAction());
        QCOMPARE(form->gstinErrorLabel()->text(), PurchaseReturnForm::kGstInvalid);
        QCOMPARE(controller()->model().rows.size(), 1);
        QCOMPARE(controller()->model().gstinInput, QStringLiteral("29abc"));
        QCOMPARE(logCount(QStringLiteral("createPurchaseReturn")), sent);
    }

    // Totals with two decimals; "Return Value:" in the shortest form.
    void theTotalsPanel_data()
    {
        // Amounts are given in whole paise, so no rounding of a double can blur the expected
        // texts.
        QTest::addColumn<qint64>("gstPaise");
        QTest::addColumn<qint64>("totalPaise");
        QTest::addColumn<QString>("sgst");
        QTest::addColumn<QString>("cgst");
        QTest::addColumn<QString>("returnValue");
        // The shortest form still keeps one decimal: 10000 paise show as 100.0, 5050 as 50.5 and
        // 11225 as 112.25.
        QTest::newRow("whole") << 1200ll << 10000ll << "6.00" << "6.00" << "100.0";
        // An odd paisa: the halves still add up to the GST.
        QTest::newRow("odd paisa") << 1201ll << 11225ll << "6.00" << "6.01" << "112.25";
        QTest::newRow("one decimal") << 500ll << 5050ll << "2.50" << "2.50" << "50.5";
    }
    void theTotalsPanel()
    {
        QFETCH(qint64, gstPaise);
        QFETCH(qint64, totalPaise);
        QFETCH(QString, sgst);
        QFETCH(QString, cgst);
        QFETCH(QString, returnValue);
        PurchaseReturnForm *form = open(false);
        QVERIFY(form);
        PurchaseReturnModel &model = controller()->model();
        // Worked out so that goods plus GST give the total. In the odd row 11225 less 1201 is
        // 10024 paise, shown as 100.24, and the GST of 12.01 splits into 6.00 and 6.01, the odd
        // paisa going to CGST.
        model.valueOfGoods = Money::fromPaise(totalPaise - gstPaise);
        model.totalDiscount = Money::fromPaise(0);
        model.totalGst = Money::fromPaise(gstPaise);
        model.totalReturnValue = Money::fromPaise(totalPaise);
        // Stands for an open message of the controller, which the panel has to show as it is.
        model.errorList = {PurchaseReturnController::kAddSupplier};
        controller()->notifyListeners();
        QCOMPARE(form->valueOfGoodsLabel()->text(), Money::fromPaise(totalPaise - gstPaise).toText(2));
        QCOMPARE(form->discountLabel()->text(), QStringLiteral("0.00"));
        QCOMPARE(form->sgstLabel()->text(), sgst);
        QCOMPARE(form->cgstLabel()->text(), cgst);
        QCOMPARE(form->returnValueLabel()->text(), returnValue);
        QCOMPARE(form->messagesLabel()->text(), PurchaseReturnController::kAddSupplier);
    }

    // A past return: read-only header, Print, no submit buttons, Aux and the date locked.
    void aPastReturnIsShownReadOnly()
    {
        PurchaseReturnForm *form = open(false);
        QVERIFY(form);
        // Hands the record straight to the controller without going through the day's list. Its
        // numbers agree: one item at 100 with 5 percent GST makes 105.
        controller()->loadHistoricalRecord(QJsonObject{
            {"returnNo", "PR-7"},
            {"returnDate", "2026-12-01"},
            {"totalReturnValue", 105.0},
            {"supplierDetails", QJsonObject{{"entityName", "Zorvik"}, {"address", "MG Road"}, {"gst", "29ABCDE1234F1Z5"}}},
            {"returnSKU", QJsonArray{QJsonObject{{"skuName", "Glizorin 2 10 Tablets"}, {"skuID", "SKU-000103"},
                                                 {"quantity", "1"}, {"pRate", "100"}, {"gst", "5"}, {"amount", "105"}}}}});
        QCoreApplication::processEvents();
        // It is the same button in both modes and only its text changes, so the test finds it
        // under previewButton() each time.
        QCOMPARE(form->previewButton()->text(), QStringLiteral("Print"));
        QVERIFY(!form->submitButton()->isVisibleTo(form));
        QVERIFY(!form->submitPreviewButton()->isVisibleTo(form));
        QVERIFY(!form->auxCheckbox()->isEnabled());
        QVERIFY(!form->calendarButton()->isEnabled());
        QVERIFY(form->gstinField()->isReadOnly());
        QCOMPARE(form->supplierField()->text(), QStringLiteral("Zorvik"));
        QCOMPARE(form->returnNoField()->text(), QStringLiteral("PR-7"));
        QCOMPARE(form->returnValueLabel()->text(), QStringLiteral("105.0"));
        // The refresh icon starts a new return.
        form->refreshButton()->click();
        // Leaving view mode may take a turn of the event loop, so this is waited for; the checks
        // after it rely on it having happened.
        QTRY_VERIFY(!controller()->model().isViewMode);
        QCOMPARE(form->previewButton()->text(), QStringLiteral("Preview"));
        QVERIFY(form->submitButton()->isVisibleTo(form));
        QVERIFY(!form->gstinField()->isReadOnly());
    }

    // The pre-fill map of the global search shows after the start.
    void aPrefillMapFillsTheForm()
    {
        // The map mixes two styles of key, such as supplierID and supplier_name. They have to be
        // spelled exactly so, or the value is not found.
        const QVariantMap data{{"supplierID", "SUP-0001"},
                               {"supplier_name", "Zorvik Pharma Distributors"},
                               {"supplier_gst", "29ABCDE1234F1Z5"},
                               {"supplier_address", "MG Road"},
                               {"invoiceDate", "01-Dec-26"},
                               {"invoiceNo", "INV-9"},
                               {"returnSKU", QVariantList{QVariantMap{{"skuID", "SKU-000103"},
                                                                      {"skuName", "Glizorin 2 10 Tablets"},
                                                                      {"quantity", "2"},
                                                                      {"pRate", "50"},
                                                                      {"gst", "5"}}}}};
        PurchaseReturnForm *form = open(false, data);
        QVERIFY(form);
        QTRY_COMPARE(form->supplierField()->text(), QStringLiteral("Zorvik Pharma Distributors"));
        // The return date comes from the map's invoiceDate.
        QCOMPARE(form->returnDateField()->text(), QStringLiteral("01-Dec-26"));
        // Just the one row of the map: no empty row is added behind it.
        QCOMPARE(controller()->model().rows.size(), 1);
        QCOMPARE(controller()->model().rows.first().skuNameInput, QStringLiteral("Glizorin 2 10 Tablets"));
        QVERIFY(controller()->isGridEditable());
    }

    // The move-to-first-row key and the grid-focus key go to the first row
    // without an item, or row 0 when every row has one.
    void theKeysGoToTheFirstRowWithoutAnItem_data()
    {
        // An empty name makes a wholly empty row, any other text a row with a SKU. The name of two
        // blanks thus gives a row that has a SKU and still counts as having no item.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("expected");
        QTest::newRow("second empty") << QStringList{"Glizorin", "", ""} << 1;
        QTest::newRow("blank counts as empty") << QStringList{"Glizorin", "  ", "Glisanvo"} << 1;
        QTest::newRow("all named") << QStringList{"Glizorin", "Glisanvo"} << 0;
    }
    void theKeysGoToTheFirstRowWithoutAnItem()
    {
        QFETCH(QStringList, names);
        QFETCH(int, expected);
        PurchaseReturnForm *form = open(false);
        QVERIFY(form);
        QList<PurchaseReturnGridRowModel> rows;
        // The SKU carries the row's index, so the rows of one test differ from each other.
        for (int i = 0; i < names.size(); ++i)
            rows.append(names.at(i).isEmpty() ? PurchaseReturnGridRowModel()
                                              : namedRow(QStringLiteral("SKU-%1").arg(i), names.at(i)));
        controller()->model().rows = rows;
        controller()->notifyListeners();
        QCoreApplication::processEvents();

        // Takes the focus out of the grid first. Otherwise a focus that was already on the
        // expected row would pass without the key doing anything.
        form->refreshButton()->setFocus();
        QTRY_VERIFY(form->refreshButton()->hasFocus());
        form->moveToFirstRow();
        // The first half guards against two nulls: with no focus and no widget for the row, the
        // comparison alone would hold.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() == form->grid()->itemFocus(expected));

        form->refreshButton()->setFocus();
        QTRY_VERIFY(form->refreshButton()->hasFocus());
        // The second way to the same row, through the service that is given the current page and
        // has to find the form from there.
        GlobalGridFocusService::focusOnGrid(m_app->navigator()->currentPage());
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() == form->grid()->itemFocus(expected));
    }

    // The store template's key of the screen, pressed wherever the keys are on it.
    void theTemplatesKeyGoesToTheFirstRow()
    {
        // Loads the store's shortcuts, which init() has only reset. It is done before the screen
        // opens, so the key is known by then.
        QCoro::waitFor(ShortcutManager::initialize(m_app->window()));
        // The module has a single shortcut, so the key pressed below has nothing else of this
        // module to trigger.
        QCOMPARE(ShortcutManager::getShortcutsForModule(QStringLiteral("purchase_return")).size(), 1);
        PurchaseReturnForm *form = open(false);
        QVERIFY(form);
        controller()->model().rows = {namedRow("SKU-1", "Glizorin"), PurchaseReturnGridRowModel()};
        controller()->notifyListeners();
        QCoreApplication::processEvents();
        // A checkbox outside the grid has the keys, which shows that the shortcut works from
        // elsewhere on the screen.
        form->auxCheckbox()->setFocus();
        QTRY_VERIFY(form->auxCheckbox()->hasFocus());
        QTest::keyClick(form->auxCheckbox(), Qt::Key_Home, Qt::ControlModifier);
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() == form->grid()->itemFocus(1));
        // The key must be used up by the shortcut and not act on the checkbox as well.
        QVERIFY(!form->auxCheckbox()->isChecked());
    }

    // Closing the screen drops the return; the grid-focus key then finds no form.
    void closingDropsTheReturn()
    {
        // A page below, so that pop() has something to go back to.
        m_app->navigator()->push(new QLabel(QStringLiteral("Purchase home")));
        PurchaseReturnForm *form = open(false);
        QVERIFY(form);
        controller()->model().rows = {namedRow("SKU-1", "Glizorin")};
        controller()->model().supplierNameInput = QStringLiteral("Zorvik");
        QCOMPARE(PurchaseReturnForm::currentInstance(), form);
        m_app->navigator()->pop();
        // The form goes away in a later turn of the event loop, so this is waited for. The
        // controller lives on after the form, so its rows and supplier are empty only if closing
        // clears them.
        QTRY_VERIFY(!PurchaseReturnForm::currentInstance());
        QVERIFY(controller()->model().rows.isEmpty());
        QVERIFY(controller()->model().supplierNameInput.isEmpty());
        // The key asked for this screen with no form open finds none.
        ScreenTrackingService::setCurrentScreen(PurchaseReturnForm::kTrackingName);
        // The tracked name is set by hand above because the home page is now on top. The service
        // then takes the way of this screen, finds no form and logs one line, which the count
        // shows.
        const int before = logCount(QStringLiteral("Purchase return instance not available"));
        GlobalGridFocusService::focusOnGrid(m_app->navigator()->currentPage());
        QCOMPARE(logCount(QStringLiteral("Purchase return instance not available")), before + 1);
    }

    // A return made by keys as a new user would: the supplier by GSTIN, the
    // item by its name, the popup's quantities split over two past purchases,
    // Submit confirmed; the stand-in stores it and lowers both batches' stock.
    void aReturnMadeByKeys_data()
    {
        // The second row runs on the stock that the first has already lowered, which is why the
        // stock is read anew inside the test.
        QTest::addColumn<bool>("expiry");
        QTest::newRow("purchase return") << false;
        QTest::newRow("expiry return") << true;
    }
    void aReturnMadeByKeys()
    {
        QFETCH(bool, expiry);
        const QString gstin = gstinOf(QStringLiteral("SUP-0001"));
        QVERIFY(!gstin.isEmpty());
        PurchaseReturnForm *form = open(expiry);
        QVERIFY(form);
        // Shortens the pause between typing and searching to 20 ms, so the test does not wait for
        // it.
        form->grid()->searchDebounceTimer().setInterval(20);
        QLineEdit *gst = form->gstinField();
        gst->setFocus();
        QTRY_VERIFY(gst->hasFocus());
        // Part of the number is enough to open the list. The whole GSTIN checked below must then
        // come from the chosen supplier and not from the typing.
        keys(gstin.left(8));
        QTRY_VERIFY(form->gstinSearch()->isListShown());
        key(Qt::Key_Return);
        QTRY_COMPARE(form->supplierField()->text(), QStringLiteral("Zorvik Pharma Distributors"));
        QCOMPARE(controller()->model().gstinInput, gstin);
        // The first row comes with the supplier and takes the keys.
        QTRY_COMPARE(controller()->model().rows.size(), 1);
        // cellOf() has a value only for a widget inside the grid, so this tells that the focus has
        // moved there without asking for a certain cell.
        QTRY_VERIFY(QApplication::focusWidget() && form->grid()->cellOf(QApplication::focusWidget()).has_value());
        keys(QStringLiteral("Glizorin"));
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->model().searchSuggestions.isEmpty(), kWait);
        QTRY_VERIFY(QApplication::focusWidget());
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(openPopup(), kWait);
        SystematicReturnInputPopup *popup = openPopup();
        // A reference into the popup's own state, good only while the popup lives. The two batch
        // numbers are copied out of it before the popup closes.
        const QList<InventoryReturnOptionRow> &options = popup->state()->popupModel().optionRows;
        QVERIFY2(options.size() >= 2, qPrintable(QString::number(options.size())));
        QStringList batches;
        for (const InventoryReturnOptionRow &option : options)
            batches << option.batchNo;
        // Only an expiry return offers the expired batch.
        QCOMPARE(batches.contains(QStringLiteral("RT24101")), expiry);
        const QString firstBatch = options.at(0).batchNo;
        const QString secondBatch = options.at(1).batchNo;
        const double firstStock = stockOf(QStringLiteral("SKU-000103"), firstBatch, expiry);
        const double secondStock = stockOf(QStringLiteral("SKU-000103"), secondBatch, expiry);
        // Makes sure the quantities typed below can be taken, and also catches the -1 of a failed
        // request.
        QVERIFY(firstStock >= 3 && secondStock >= 2);

        // The keys wait in the first field: 3, then 2 in the second, then "Return".
        QTRY_VERIFY(popup->currentField() && popup->currentField()->hasFocus());
        // The typed digit must replace what the field already holds; appended to it, it would give
        // another quantity.
        popup->currentField()->selectAll();
        keys(QStringLiteral("3"));
        key(Qt::Key_Tab);
        QTRY_VERIFY(popup->currentField() && popup->currentFieldRow() == 1);
        popup->currentField()->selectAll();
        keys(QStringLiteral("2"));
        // One Tab for each further option, then one more to the button. With four options the loop
        // takes the keys from row 1 to row 3, and the Tab after it reaches "Return"; with two the
        // loop does nothing.
        for (int i = 2; i < options.size(); ++i)
            key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        QTRY_VERIFY(popup->returnButton()->hasFocus());
        key(Qt::Key_Return);
        QTRY_VERIFY(!openPopup());
        QTRY_VERIFY(!controller()->isProcessing());
        const QList<PurchaseReturnGridRowModel> &rows = controller()->model().rows;
        // One row for each batch with a quantity, in the order of the popup, and an empty one
        // behind them for the next item.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).batchInput, firstBatch);
        QCOMPARE(rows.at(1).batchInput, secondBatch);
        QVERIFY(rows.at(2).isEmpty());
        QVERIFY(!rows.at(0).isManualReturn);
        QVERIFY(controller()->model().totalReturnValue.paise() > 0);

        // Submit, confirmed by Enter.
        form->submitButton()->setFocus();
        QTRY_VERIFY(form->submitButton()->hasFocus());
        key(Qt::Key_Return);
        WarningDialog *confirm = nullptr;
        // The dialog appears only after the action has begun, so the search is repeated inside the
        // condition, and the pointer is set anew at each try.
        QTRY_VERIFY_WITH_TIMEOUT((confirm = m_app->window()->findChild<WarningDialog *>()) && confirm->isVisible(), kWait);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // After a submit the grid may be empty or hold a single fresh row; both count as done.
        QTRY_VERIFY_WITH_TIMEOUT(controller()->model().rows.size() <= 1 && !controller()->model().isSubmitting, kWait);
        // The next return starts with its supplier.
        QTRY_COMPARE(QApplication::focusWidget(), form->gstinField());
        QTRY_COMPARE(stockOf(QStringLiteral("SKU-000103"), firstBatch, expiry), firstStock - 3);
        QCOMPARE(stockOf(QStringLiteral("SKU-000103"), secondBatch, expiry), secondStock - 2);
        // The day's list shows it.
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->model().historyModel.records.isEmpty(), kWait);
    }

    // A batch sent back from the inventory screens waits as a row of its
    // supplier's draft, which this screen lists and opens.
    void aDraftFromTheInventoryScreensOpensHere()
    {
        QString inventoryID;
        const std::optional<QJsonValue> history = QCoro::waitFor(
            getPurchaseHistoryService(QStringLiteral("SKU-000104"), QStringLiteral("SUP-0001"), m_app->window(), false));
        QVERIFY(history);
        for (const QJsonValue &entry : history->toArray())
            if (entry.toObject().value("batchNo").toString() == QStringLiteral("RT26202"))
                inventoryID = entry.toObject().value("inventoryID").toString();
        QVERIFY(!inventoryID.isEmpty());
        const QJsonObject request{
            {"items", QJsonArray{QJsonObject{{"inventoryID", inventoryID},
                                             {"supplierID", "SUP-0001"},
                                             {"skuName", "Glisanvo 2 10 Tablets"},
                                             {"skuID", "SKU-000104"},
                                             {"quantityReturning", 2},
                                             {"batchNo", "RT26202"}}}}};
        // Sent directly in place of the inventory screen. It has to come before the form is
        // opened, so that the drafts the form loads include this one.
        const HttpResponse sent = QCoro::waitFor(CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("handlePurchaseReturnFromInventory/"),
            RequestBody(QJsonDocument(request).toJson()), m_app->window()));
        QCOMPARE(sent.statusCode, 200);

        PurchaseReturnForm *form = open(false);
        QVERIFY(form);
        int at = -1;
        // The lambda runs at each try and leaves the index of the last draft of this supplier in
        // "at", or -1 while there is none.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (int i = 0; i < form->shownDrafts().size(); ++i)
                if (form->shownDrafts().at(i).supplierName == QStringLiteral("Zorvik Pharma Distributors"))
                    at = i;
            return at >= 0;
        }(), kWait);
        // The ID is copied before the draft is chosen, as the list of drafts may change once it is
        // loaded.
        const QString draftID = form->shownDrafts().at(at).draftID;
        form->draftsDropdown()->selectDraft(at);
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->model().rows.isEmpty(), kWait);
        QCOMPARE(controller()->currentReturnDraftID(), draftID);
        QCOMPARE(form->supplierField()->text(), QStringLiteral("Zorvik Pharma Distributors"));
        const PurchaseReturnGridRowModel &row = controller()->model().rows.first();
        QCOMPARE(row.batchInput, QStringLiteral("RT26202"));
        QCOMPARE(row.quantityInput, QStringLiteral("2"));
        // A row from such a draft counts as manual, unlike the rows the popup makes, for which
        // aReturnMadeByKeys checks the opposite.
        QVERIFY(row.isManualReturn);
        QVERIFY(QCoro::waitFor(controller()->deletePurchaseReturnDraft(form, draftID)));
    }

    // Back from a page laid over it (the bill preview), the keys come back to the form.
    void theKeysComeBackAfterAPageOverIt_data()
    {
        // The keys have two places to return to: the GSTIN field when there are no rows, else the
        // first row without an item, which is row 1 here.
        QTest::addColumn<bool>("withRows");
        QTest::newRow("emptied by Submit & Preview") << false;
        QTest::newRow("previewed with rows") << true;
    }
    void theKeysComeBackAfterAPageOverIt()
    {
        QFETCH(bool, withRows);
        PurchaseReturnForm *form = open(false);
        QVERIFY(form);
        if (withRows) {
            controller()->model().rows = {namedRow("SKU-1", "Glizorin"), PurchaseReturnGridRowModel()};
            controller()->notifyListeners();
        }
        // Any page that takes the focus will do for the preview; a line edit makes it easy to see
        // that the form has lost it.
        auto *over = new QLineEdit;
        m_app->navigator()->push(over);
        over->setFocus();
        QTRY_VERIFY(over->hasFocus());
        m_app->navigator()->pop();
        QTRY_VERIFY(QApplication::focusWidget());
        if (withRows)
            QTRY_COMPARE(QApplication::focusWidget(), form->grid()->itemFocus(1));
        else
            QTRY_COMPARE(QApplication::focusWidget(), form->gstinField());
    }

    // Back from an expiry return laid over it by "Go to", a purchase return
    // screen is the current one again and returns as a purchase return.
    void shownAgainAfterAnotherReturnScreenItKeepsItsKind()
    {
        PurchaseReturnForm *first = open(false);
        QVERIFY(first);
        // Popping destroys this form, and the QPointer turns null then, which the wait below uses
        // to tell.
        QPointer<PurchaseReturnForm> second = open(true);
        QVERIFY(second);
        QVERIFY(controller()->model().isExpiryReturn);
        QCOMPARE(PurchaseReturnForm::currentInstance(), second.data());
        m_app->navigator()->pop();
        QTRY_VERIFY(!second);
        QTRY_COMPARE(PurchaseReturnForm::currentInstance(), first);
        // Both screens share one controller, and the second has switched it to expiry. The first
        // must set its own kind again when it is shown, or its return would be stored as the wrong
        // kind.
        QTRY_VERIFY(!controller()->model().isExpiryReturn);
        QTRY_VERIFY(!controller()->isLoading());
        QCOMPARE(ScreenTrackingService::currentScreen().value_or(QString()), QStringLiteral("PurchaseReturn"));
        // Being shown again must also leave the grid open for typing, once the loading waited for
        // above has ended.
        QVERIFY(controller()->isGridEditable());
    }
};

// Makes a main() with a QApplication, which the widgets and the focus checks need, and runs the
// private slots. The moc file is included after it because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TestPurchaseReturnForm)
#include "test_purchase_return_form.moc"
