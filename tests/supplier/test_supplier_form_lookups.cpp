// The supplier form's duplicate look-ups and load against a scripted service: one GSTIN
// look-up a second after the last change, one dialog for Enter and the timer together, a
// superseded reply dropped, the update-mode GSTIN of the supplier itself or of another one,
// the address look-up stopped by clearing the name, the load's messages, and an entity
// without an ID refused.
#include "purchase/models/purchase_view_model.h"
#include "supplier/controllers/supplier_edit_controller.h"
#include "supplier/views/existing_entities_dialog.h"
#include "core/state/shared_states.h"
#include "support/flash_text.h"
#include "support/scripted_rest.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Fifteen characters, the length at which these tests expect a look-up. The 13-character
// "29ABCPE1234F1" below starts none.
const QString kGstin = QStringLiteral("29ABCPE1234F1Z5");
// The second entity has an empty name on purpose, so the dialog has to show a substitute for it.
const QByteArray kTwoEntities =
    R"({"data":{"entities":[{"entityID":"E1","entityName":"Nirava Pharma","address":"Pune"},)"
    R"({"entityID":"E2","entityName":"","address":"Camp"}]}})";

} // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after it, and once
// per row where a slot of the same name ending in _data supplies rows. The tests play the part of
// the form's widgets: they write the fields, then call the controller's handlers or checks
// themselves, and watch the scripted server's request counts, the collected dialogs and the
// controller's model.
class TestSupplierFormLookups : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    // This pointer and m_page are borrowed from m_rest and are set again in init(). They must not
    // be used after cleanup() has reset m_rest.
    ScriptedServer *m_server = nullptr;
    QWidget *m_page = nullptr;
    SupplierEditController *m_ctrl = nullptr;
    // Dialogs in the order shown. The size stays the count of dialogs shown even after one is
    // deleted, because a QPointer turns null but keeps its place in the list.
    QList<QPointer<ExistingEntitiesDialog>> m_dialogs;

    SupplierFormFields &fields() { return PurchaseViewModel::session().supplierForm(); }
    // The field is written first because onGstChanged() takes no argument and has to find the new
    // text there. Tests that must not start the timer set the field directly and call checkGST()
    // instead.
    void typeGstin(const QString &text)
    {
        fields().gstNumberController = text;
        m_ctrl->onGstChanged();
    }
    void closeDialogs()
    {
        // Entries whose dialog is already gone are null and skipped. std::as_const keeps the loop
        // from detaching the implicitly shared list.
        for (const QPointer<ExistingEntitiesDialog> &dialog : std::as_const(m_dialogs))
            if (dialog)
                dialog->reject();
        // Gives work queued by the rejections a chance to run while the page and server still
        // exist.
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void init()
    {
        m_rest = std::make_unique<ScriptedRest>();
        m_server = m_rest->server.get();
        m_page = m_rest->page();
        m_ctrl = SharedStates::get<SupplierEditController>();
        m_dialogs.clear();
        // Dialogs are caught through this signal, so a test can wait for m_dialogs to grow instead
        // of searching the widget tree.
        connect(m_ctrl, &SupplierEditController::entitiesDialogShown, this, [this](QWidget *dialog) {
            m_dialogs.append(qobject_cast<ExistingEntitiesDialog *>(dialog));
        });
        // Default replies for every test: two entities for a GSTIN and none for an address. A test
        // that needs another answer sets its own before it triggers the look-up.
        m_server->setReply("/getEntitiesByGST/", {200, kTwoEntities});
        m_server->setReply("/getEntitiesByAddress/", {200, R"({"data":{"entities":[]}})"});
    }
    // The order matters: dialogs are closed first, then the controller lets go of the form, and
    // only then is m_rest, the source of the page and the server, destroyed.
    void cleanup()
    {
        closeDialogs();
        m_ctrl->detachForm();
        m_rest.reset();
    }

    void typingAGstinLooksItUpOnceASecondAfterTheLastChange()
    {
        m_ctrl->attachForm(false, QString(), m_page);
        typeGstin("29ABCPE1234F1");
        QVERIFY(!m_ctrl->pendingGstLookup());
        typeGstin("29abcpe1234f1z5"); // judged by its upper-case form
        QVERIFY(m_ctrl->pendingGstLookup());
        // The timings prove that a change restarts the delay. The first full GSTIN is typed at 0
        // ms and the next at 500 ms, and the count is read at about 1200 ms. A timer left running
        // from the first change would have fired at 1000 ms, while the restarted one is due at
        // about 1500 ms.
        QTest::qWait(500);
        typeGstin(kGstin);
        QTest::qWait(700);
        QCOMPARE(m_server->countFor("/getEntitiesByGST/"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countFor("/getEntitiesByGST/"), 1, 3000);
        QTRY_COMPARE(m_dialogs.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(m_server->requests().last().body).object();
        QCOMPARE(body.value("gstin").toString(), kGstin);

        ExistingEntitiesDialog *dialog = m_dialogs.first();
        QCOMPARE(dialog->subtitleText(), "GST: " + kGstin);
        QCOMPARE(dialog->messageText(), QStringLiteral("We found 2 existing entities with this GST information. "
                                                       "Choose an existing entity to continue."));
        QVERIFY(dialog->list()->item(1)->text().startsWith("Unknown Entity"));
        // isVisibleTo() asks whether the button would show if the dialog did, so the check holds
        // even when the window itself is not on screen. The button appears only once a row is
        // selected.
        QVERIFY(!dialog->continueButton()->isVisibleTo(dialog));
        dialog->selectRow(0);
        QVERIFY(dialog->continueButton()->isVisibleTo(dialog));
        QVERIFY(m_ctrl->model().isPopupOpen);
        dialog->reject();
        QTRY_VERIFY(!m_ctrl->model().isPopupOpen);
        // Longer than the one-second delay, so a look-up started again by closing the dialog would
        // be counted here.
        QTest::qWait(1200);
        QCOMPARE(m_server->countFor("/getEntitiesByGST/"), 1);
    }

    void enterAndTheTimerShowTheDialogOnce()
    {
        m_ctrl->attachForm(false, QString(), m_page);
        typeGstin(kGstin);
        QVERIFY(m_ctrl->pendingGstLookup());
        QCoro::Task<void> enter = m_ctrl->checkGST(m_page); // Enter, with the timer running
        QTRY_COMPARE(m_dialogs.size(), 1);
        m_dialogs.first()->reject();
        waitForTask(std::move(enter));
        // Outlasts the timer that was running when Enter was pressed. If it still led to a dialog,
        // the list would hold two.
        QTest::qWait(1500);
        QCOMPARE(m_dialogs.size(), 1);
    }

    void aSupersededLookUpIsDropped()
    {
        m_ctrl->attachForm(false, QString(), m_page);
        m_server->hold("/getEntitiesByGST/");
        fields().gstNumberController = "29ABCPE1234F1Z6";
        bool firstDone = false;
        // The lambda captures nothing and takes pointers as parameters, because parameters are
        // copied into the coroutine frame while captures live in the lambda object. The flag tells
        // the test when the first look-up has ended, however its reply was treated.
        auto first = [](SupplierEditController *ctrl, QWidget *page, bool *done) -> QCoro::Task<void> {
            co_await ctrl->checkGST(page);
            *done = true;
        };
        QCoro::Task<void> firstTask = first(m_ctrl, m_page, &firstDone);
        // The first request must be at the server before the second look-up starts. Otherwise the
        // two could not be told apart by age.
        QTRY_COMPARE(m_server->heldCount("/getEntitiesByGST/"), 1);
        fields().gstNumberController = kGstin;
        auto second = m_ctrl->checkGST(m_page);
        QTRY_COMPARE(m_server->heldCount("/getEntitiesByGST/"), 2);
        // Answers the second look-up first, so the older reply arrives last. Both replies have the
        // same body, so the GSTIN in the subtitle shows which look-up opened the dialog.
        QVERIFY(m_server->releaseNewest("/getEntitiesByGST/"));
        QTRY_COMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs.first()->subtitleText(), "GST: " + kGstin);
        QVERIFY(m_server->release("/getEntitiesByGST/"));
        // Waiting for the first look-up to end makes the next count meaningful: its late reply has
        // been handled and has added no dialog.
        QTRY_VERIFY(firstDone);
        QCOMPARE(m_dialogs.size(), 1);
        m_dialogs.first()->reject();
        waitForTask(std::move(second));
    }

    void aReplyAfterTheFormClosedShowsNothing()
    {
        m_ctrl->attachForm(false, QString(), m_page);
        m_server->hold("/getEntitiesByGST/");
        fields().gstNumberController = kGstin;
        QCoro::Task<void> lookUp = m_ctrl->checkGST(m_page);
        QTRY_COMPARE(m_server->heldCount("/getEntitiesByGST/"), 1);
        QVERIFY(m_ctrl->model().isCheckingGst);
        // The form is detached while the request is held, so the reply finds no form. The look-up
        // must still run to its end, show nothing and leave isCheckingGst false.
        m_ctrl->detachForm();
        QVERIFY(m_server->release("/getEntitiesByGST/"));
        waitForTask(std::move(lookUp));
        QCOMPARE(m_dialogs.size(), 0);
        QVERIFY(!m_ctrl->model().isCheckingGst);
    }

    void theEntitiesDialogWorksFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("Escape cancels") << false;
        QTest::newRow("Enter on a row continues with it") << true;
    }
    void theEntitiesDialogWorksFromTheKeyboard()
    {
        QFETCH(bool, choose);
        // The dialog must really be visible and take the focus for key events, so this test shows
        // the window.
        m_rest->fixture->window()->show();
        m_ctrl->attachForm(false, QString(), m_page);
        // The spy is set up before the look-up so that no signal is missed. Enter on the first row
        // must ask to leave the form once, and Escape must not ask at all.
        QSignalSpy leave(m_ctrl, &SupplierEditController::leaveFormRequested);
        fields().gstNumberController = kGstin;
        QCoro::Task<void> lookUp = m_ctrl->checkGST(m_page);
        QTRY_VERIFY(!m_dialogs.isEmpty() && m_dialogs.first()->isVisible());
        ExistingEntitiesDialog *dialog = m_dialogs.first();
        dialog->activateWindow();
        dialog->list()->setFocus();
        if (choose) {
            dialog->list()->setCurrentRow(0);
            QTest::keyClick(dialog->list(), Qt::Key_Return);
        } else {
            QTest::keyClick(dialog->list(), Qt::Key_Escape);
        }
        waitForTask(std::move(lookUp));
        QVERIFY(!m_ctrl->model().isPopupOpen);
        QCOMPARE(leave.count(), choose ? 1 : 0);
    }

    void updateModeGstinOfItselfOrOfAnother_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<QString>("name");
        // The form is attached for SUP-7, so a reply with that ID is the supplier's own GSTIN and
        // raises no flag. SUP-9 is another supplier, so its name is kept. A JSON null means that
        // nobody holds the GSTIN.
        QTest::newRow("its own") << QByteArray(R"({"supplierID":"SUP-7","entityName":"Nirava"})") << false << "";
        QTest::newRow("another") << QByteArray(R"({"supplierID":"SUP-9","entityName":"Other Traders"})") << true
                                 << "Other Traders";
        QTest::newRow("nobody") << QByteArray("null") << false << "";
    }
    void updateModeGstinOfItselfOrOfAnother()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, elsewhere);
        QFETCH(QString, name);
        m_server->setReply("/getSupplierByGst/", {200, reply});
        m_ctrl->attachForm(true, "SUP-7", m_page);
        fields().gstNumberController = kGstin;
        waitForTask(m_ctrl->checkGST(m_page));
        QCOMPARE(m_ctrl->model().gstRegisteredElsewhere, elsewhere);
        // value_or() turns a missing name into a null QString, which compares equal to the empty
        // text in the rows.
        QCOMPARE(m_ctrl->model().registeredEntityName.value_or(QString()), name);
        QCOMPARE(m_ctrl->model().existingSupplier.has_value(), elsewhere);
        QVERIFY(!m_ctrl->model().isCheckingGst);
        // In update mode the GSTIN goes to /getSupplierByGst/, and the entities look-up of a new
        // supplier must not run as well.
        QCOMPARE(m_server->countFor("/getEntitiesByGST/"), 0);
        // Any change of the GSTIN clears the flags.
        typeGstin("29ABCPE1234F1Z");
        QVERIFY(!m_ctrl->model().gstRegisteredElsewhere);
        QVERIFY(!m_ctrl->model().existingSupplier);
    }

    void clearingTheNameStopsAPendingAddressLookUp()
    {
        m_ctrl->attachForm(false, QString(), m_page);
        // The supplier's name is held by the session and not among the form fields, yet the
        // address look-up depends on both.
        PurchaseViewModel::session().supplierController() = "Nirava";
        fields().areaController = "Camp";
        m_ctrl->onAddressChanged();
        QVERIFY(m_ctrl->pendingAddressLookup());
        PurchaseViewModel::session().supplierController().clear();
        m_ctrl->onAddressChanged();
        QVERIFY(!m_ctrl->pendingAddressLookup());
        QTest::qWait(1300);
        QCOMPARE(m_server->countFor("/getEntitiesByAddress/"), 0);
    }

    void anAddressKnownToTheServiceShowsItsEntities()
    {
        m_server->setReply("/getEntitiesByAddress/", {200, R"({"data":{"entities":[{"entityID":"E1","entityName":"Nirava","address":"Camp"}]}})"});
        m_ctrl->attachForm(false, QString(), m_page);
        // The spaces around the name and the empty city test the clean-up: the subtitle reads
        // "Nirava, Camp", the request carries "Nirava", and the city is left out instead of being
        // sent empty.
        PurchaseViewModel::session().supplierController() = " Nirava ";
        fields().areaController = "Camp";
        fields().cityController = "";
        m_ctrl->onAddressChanged();
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs.size(), 1, 3000);
        QCOMPARE(m_dialogs.first()->subtitleText(), QStringLiteral("Address: Nirava, Camp"));
        QCOMPARE(m_dialogs.first()->messageText(),
                 QStringLiteral("We found 1 existing entity with this address information. Choose an existing entity "
                                "to continue."));
        const QJsonObject body = QJsonDocument::fromJson(m_server->requests().last().body).object();
        QCOMPARE(body.value("entityName").toString(), QStringLiteral("Nirava"));
        QVERIFY(!body.contains("city"));
        m_dialogs.first()->reject();
        // The first dialog has to be closed before the repeat, so that an open popup cannot be the
        // reason why no second dialog appears. The direct call also goes past the timer.
        QTRY_VERIFY(!m_ctrl->model().isPopupOpen);
        // The same address again: no second dialog.
        waitForTask(m_ctrl->checkAddress(m_page));
        QCOMPARE(m_dialogs.size(), 1);
    }

    void loadingASupplier_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("flash");
        QTest::addColumn<QString>("button");
        QTest::newRow("stored") << QByteArray(R"({"supplierID":"SUP-7","entityName":"Nirava","gst":"29ABCPE1234F1Z5","supplierCategory":["A","B"]})")
                                << "" << "Update Supplier";
        QTest::newRow("none") << QByteArray("{}") << "Unable to load supplier data" << "Register Supplier";
        QTest::newRow("error") << QByteArray(R"({"error":"no"})") << "Unable to load supplier data" << "Register Supplier";
        // The name is a JSON number here. The load must report the field by name and leave the
        // button at "Register Supplier".
        QTest::newRow("number name") << QByteArray(R"({"supplierID":"SUP-7","entityName":5})")
                                     << "Error loading supplier data: the value of \"entityName\" is not a text"
                                     << "Register Supplier";
    }
    void loadingASupplier()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, flash);
        QFETCH(QString, button);
        m_server->setReply("/getSupplierByID/", {200, reply});
        m_ctrl->attachForm(true, "SUP-7", m_page);
        waitForTask(m_ctrl->loadSupplierData(m_page));
        QCOMPARE(flashText(m_page->window()), flash);
        QCOMPARE(m_ctrl->model().submitButtonText, button);
        if (flash.isEmpty()) {
            QCOMPARE(PurchaseViewModel::session().supplierController(), QStringLiteral("Nirava"));
            QCOMPARE(fields().category, (QStringList{"A", "B"}));
            // The fill's GSTIN starts its look-up a second later.
            QVERIFY(m_ctrl->pendingGstLookup());
        }
        // The first request is checked, not the last, because a stored GSTIN can lead to a look-up
        // of its own. The body is form-encoded, unlike the JSON of the look-ups.
        QCOMPARE(m_server->requests().first().body, QByteArray("supplierID=SUP-7"));
    }

    void anEntityWithoutAnIDIsRefused()
    {
        m_ctrl->attachForm(false, QString(), m_page);
        QSignalSpy leave(m_ctrl, &SupplierEditController::leaveFormRequested);
        m_ctrl->switchToSelectedEntity(m_page, QJsonObject{{"entityID", ""}, {"entityName", "X"}});
        QCOMPARE(flashText(m_page->window()), QStringLiteral("Invalid entity selected"));
        QCOMPARE(leave.count(), 0);
        // An ID alone is enough: the entity has no name and the form is still left, once.
        m_ctrl->switchToSelectedEntity(m_page, QJsonObject{{"entityID", "E1"}});
        QCOMPARE(leave.count(), 1);
    }

    void theControllersClearResetsTheLookUps()
    {
        m_ctrl->attachForm(false, QString(), m_page);
        PurchaseViewModel::session().supplierController() = "Nirava";
        fields().areaController = "Camp";
        fields().bankNumberController = "1234";
        m_ctrl->onAddressChanged();
        // Set by hand so that the clear has something to reset without a look-up having to run
        // first. The pending address look-up comes from the call above.
        m_ctrl->model().lastGstPopupKey = kGstin;
        m_ctrl->model().gstRegisteredElsewhere = true;
        m_ctrl->clearSupplierForm();
        QVERIFY(!m_ctrl->pendingAddressLookup());
        QVERIFY(!m_ctrl->model().lastGstPopupKey);
        QVERIFY(!m_ctrl->model().gstRegisteredElsewhere);
        QVERIFY(fields().bankNumberController.isEmpty());
        QCOMPARE(fields().selectedCreditPeriod, QStringLiteral("None"));
    }
};

QTEST_MAIN(TestSupplierFormLookups)
#include "test_supplier_form_lookups.moc"
