// The systematic return: past purchases read into the popup's rows, the paid
// and free split, the checks on Return, the rows it makes, and the popup
// worked from the keys over a scripted purchase history.
#include "core/network/api_constants.h"
#include "purchase/controllers/purchase_return_controller.h"
#include "purchase/returns/controllers/systematic_return_controller.h"
#include "purchase/returns/models/systematic_return_popup_model.h"
#include "purchase/returns/views/systematic_return_input_popup.h"
#include "support/app_fixture.h"
#include "support/flash_text.h"
#include "support/scripted_server.h"
#include "widgets/buttons/highlighted_button.h"

#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// Builds one purchase history record as the server would send it. Price 100, MRP 120 and discount
// 10 % are fixed because the expected amounts rest on them: 100 less 10 % is 90, and with 12 % GST
// that is 100.8 a unit. An empty date leaves its key out of the record rather than sending an
// empty text, which is how the "no dates" case is made.
QJsonObject purchase(const QString &invoice, double available, double paid, double free, bool aux = false,
                     const QString &pDate = QStringLiteral("2025-01-05"),
                     const QString &expDate = QStringLiteral("2026-03-31T00:00:00.000Z"))
{
    QJsonObject record{{"invoiceNo", invoice},
                       {"batchNo", "B-" + invoice},
                       {"totalAvailableQty", available},
                       {"purchasedPrice", 100},
                       {"MRP", 120},
                       {"purchasedQuantity", paid},
                       {"freeQuantity", free},
                       {"aux", aux},
                       {"purchaseDiscountPercent", 10}};
    if (!pDate.isEmpty())
        record.insert("purchaseDate", pDate);
    if (!expDate.isEmpty())
        record.insert("expDate", expDate);
    return record;
}

// Turns a record into a popup row with the given text already typed, so a test can submit without
// opening the popup. The parse result is unwrapped without a check, so the record has to be a
// readable one; unreadable records are tested through the model instead.
InventoryReturnOptionRow option(const QJsonObject &record, const QString &entry)
{
    InventoryReturnOptionRow row = InventoryReturnOptionRow::fromHistoryRecord(record).value();
    row.returnQuantityInput = entry;
    return row;
}

// The item picked in the search. Its values repeat those of the chosen row in
// returnWithTemplateRow(), so SKU "11" is expected at row 1 whether a test goes through choose()
// or submits directly.
PurchaseReturnSuggestion dolo()
{
    return PurchaseReturnSuggestion{"Dolo 650", "11", "3004", "15 Tablets", "12", "strip"};
}

QByteArray body(const QJsonArray &history)
{
    return QJsonDocument(history).toJson(QJsonDocument::Compact);
}

} // namespace

// Each test runs between init() and cleanup() with a new window and server. There are three ways
// in: submitting option rows straight to the controller, building a popup directly on a model, and
// choosing an item through choose() so that the history request, the popup and the grid run
// together. A slot ending in _data fills the table that the slot of the same name reads with
// QFETCH, once per row.
class TestPurchaseReturnSystematic : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Declared after the fixture so that it is also destroyed before it, the order cleanup()
    // follows.
    std::unique_ptr<ScriptedServer> m_server;
    // Borrowed from the fixture: set again in init(), not deleted here, and not to be used once
    // the fixture is gone.
    QWidget *m_page = nullptr;

    // A return with a supplier, a finished row and the row an item was chosen for.
    std::unique_ptr<PurchaseReturnController> returnWithTemplateRow(bool isAux = false)
    {
        // Row 0 is the finished row and row 1 the chosen one, which is why tests pass index 1 when
        // they submit or choose. Row 0 also shows whether a submit disturbs its neighbours.
        auto controller = std::make_unique<PurchaseReturnController>();
        PurchaseReturnModel &model = controller->model();
        model.supplierID = "S1";
        model.gstinInput = "29ABCDE1234F1Z5";
        model.isAux = isAux;
        PurchaseReturnGridRowModel other(QStringLiteral("OTHER"));
        other.skuNameInput = "Crocin";
        PurchaseReturnGridRowModel chosen(QStringLiteral("11"));
        chosen.skuNameInput = "Dolo 650";
        chosen.packInput = "15 Tablets";
        chosen.hsnInput = "3004";
        chosen.packagingType = "strip";
        // The same 12 % goes into a different field depending on the kind of return.
        // auxFromThePurchase() relies on this to tell a carried hidden GST from a visible one.
        if (isAux)
            chosen.hiddenGst = "12";
        else
            chosen.gstInput = "12";
        model.rows = {other, chosen};
        return controller;
    }

    // The popup the chosen item opened, once it shows.
    SystematicReturnInputPopup *openPopup()
    {
        SystematicReturnInputPopup *popup = nullptr;
        // QTRY_VERIFY leaves its function with a plain return on failure, which would not compile
        // in a function returning a pointer, hence the void lambda. A timeout is recorded as a
        // failure but only ends the lambda, so callers still check the pointer before using it.
        [&] {
            QTRY_VERIFY((popup = m_fixture->window()->findChild<SystematicReturnInputPopup *>()) && popup->isVisible());
        }();
        return popup;
    }

    // Installs the real popup on the controller and then starts the choice of an item. The popup
    // function keeps a reference to the controller, so the controller must outlive the returned
    // task. When a popup is expected, the caller must hold the task, work the popup, and only then
    // wait.
    QCoro::Task<void> choose(PurchaseReturnController &controller, int rowIndex)
    {
        controller.setSystematicPopup([&controller](int r, QJsonArray h, QWidget *w) {
            return showSystematicReturnPopup(controller, r, std::move(h), w);
        });
        return controller.onSelectSearchSuggestionSku(dolo(), rowIndex, m_page);
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        // Every test has a new server, so the address has to be set again before anything sends a
        // request.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_page = m_fixture->pushPage();
        m_fixture->window()->resize(1200, 800);
        m_fixture->window()->show();
        // Focus and visibility checks need a window that is really on screen; without this wait
        // the first key presses could go nowhere.
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
    }
    void cleanup()
    {
        m_server.reset();
        m_fixture.reset();
    }

    // The entry is divided in the ratio of the paid and free units bought. With 10 + 2 and entry
    // 6, paid is 6 x 10/12 = 5 and free is 1; entry 5 gives 4.1667 and 0.8333, rounded to two
    // decimals. With 0 + 0 there is no ratio to divide by, and the whole entry counts as paid.
    // Entry 7 against 1 + 1 shows that the split is not capped at what was bought: 3.5 each.
    void paidAndFreeSplit_data()
    {
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("free");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("freeQuantity");
        QTest::newRow("10 + 2, entry 6") << 10.0 << 2.0 << "6" << "5.0" << "1.0";
        QTest::newRow("10 + 2, entry 5") << 10.0 << 2.0 << "5" << "4.17" << "0.83";
        QTest::newRow("no free units") << 10.0 << 0.0 << "5" << "5.0" << "0.0";
        QTest::newRow("neither paid nor free") << 0.0 << 0.0 << "5" << "5.0" << "0.0";
        QTest::newRow("entry above what was bought") << 1.0 << 1.0 << "7" << "3.5" << "3.5";
    }
    // 50 units are available so that no entry is refused for stock and only the ratio decides the
    // result.
    void paidAndFreeSplit()
    {
        QFETCH(double, paid);
        QFETCH(double, free);
        QFETCH(QString, entry);
        QFETCH(QString, quantity);
        QFETCH(QString, freeQuantity);
        auto controller = returnWithTemplateRow();
        QVERIFY(controller->onSubmitSystematicReturnPopup({option(purchase("INV1", 50, paid, free), entry)}, 1,
                                                          nullptr));
        const PurchaseReturnGridRowModel &row = controller->model().rows[1];
        QCOMPARE(row.quantityInput, quantity);
        QCOMPARE(row.freeQuantityInput, freeQuantity);
    }

    // Several keys can carry the same figure, and the order in which they are tried matters.
    void historyKeysAndNumbers_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("mrp");
        QTest::addColumn<QString>("invoice");
        QTest::addColumn<bool>("aux");
        // Each figure is given under more than one key with different values, so the expected 7,
        // 4.5 and 12 show which key wins.
        QTest::newRow("first keys") << QByteArray(R"({"totalAvailableQty":7,"sellableInventory":9,"purchasedPrice":4.5,)"
                                                  R"("i_pRate":9,"MRP":12,"mrp":13,"i_mrp":14,"invoiceNo":"A1","aux":true})")
                                    << 7.0 << 4.5 << 12.0 << "A1" << true;
        QTest::newRow("fallback keys") << QByteArray(R"({"sellableInventory":9,"i_pRate":3,"i_mrp":14})") << 9.0 << 3.0
                                       << 14.0 << "" << false;
        // A key that is present but null must count as absent; reading it as 0 would hide the 2, 3
        // and 11 given under the later keys.
        QTest::newRow("null first keys fall back")
            << QByteArray(R"({"totalAvailableQty":null,"sellableInventory":2,"purchasedPrice":null,"i_pRate":3,)"
                          R"("MRP":null,"mrp":11})")
            << 2.0 << 3.0 << 11.0 << "" << false;
        // Numbers may arrive as text, with blanks around them that have to be ignored.
        QTest::newRow("available as a number text") << QByteArray(R"({"totalAvailableQty":" 12.5 "})") << 12.5 << 0.0
                                                    << 0.0 << "" << false;
        QTest::newRow("nothing given") << QByteArray("{}") << 0.0 << 0.0 << 0.0 << "" << false;
        // A numeric invoice number has to become the plain text "1042", without a decimal part.
        QTest::newRow("invoice number as a number") << QByteArray(R"({"invoiceNo":1042})") << 0.0 << 0.0 << 0.0
                                                    << "1042" << false;
    }
    void historyKeysAndNumbers()
    {
        QFETCH(QByteArray, record);
        QFETCH(double, available);
        QFETCH(double, rate);
        QFETCH(double, mrp);
        QFETCH(QString, invoice);
        QFETCH(bool, aux);
        // The 3 has nothing to do with the history: it is the grid row the popup was opened for,
        // and reading the records must leave it as it is.
        SystematicReturnPopupModel model(3);
        QVERIFY(model.initModelFromPurchaseHistory(QJsonArray{QJsonDocument::fromJson(record).object()}));
        QCOMPARE(model.gridRowIndex, 3);
        QCOMPARE(model.optionRows.size(), 1);
        const InventoryReturnOptionRow &row = model.optionRows[0];
        QCOMPARE(row.availableQuantity, available);
        QCOMPARE(row.pRate, rate);
        QCOMPARE(row.mrp, mrp);
        QCOMPARE(row.invoiceNo, invoice);
        QCOMPARE(row.aux, aux);
        // Reading leaves the entry empty. The "0" a clerk sees is put in later, when the popup is
        // shown, as popupLayout() checks.
        QVERIFY(row.returnQuantityInput.isEmpty());
    }

    // One bad record is enough to refuse the whole history: in the first case "5" is readable and
    // only the second record is not. A partial list would leave purchases out without telling the
    // clerk.
    void unreadableHistoryRecord_data()
    {
        QTest::addColumn<QByteArray>("history");
        QTest::newRow("available as words") << QByteArray(R"([{"totalAvailableQty":"5"},{"totalAvailableQty":"many"}])");
        QTest::newRow("available as a map") << QByteArray(R"([{"sellableInventory":{"n":5}}])");
        QTest::newRow("rate as words") << QByteArray(R"([{"purchasedPrice":"cheap"}])");
        QTest::newRow("record not a map") << QByteArray(R"([7])");
    }
    void unreadableHistoryRecord()
    {
        QFETCH(QByteArray, history);
        SystematicReturnPopupModel model(0);
        // A row is put in beforehand so that the empty list at the end proves that a failed read
        // clears what was there, and not merely that nothing was added.
        model.optionRows.append(InventoryReturnOptionRow());
        QVERIFY(!model.initModelFromPurchaseHistory(QJsonDocument::fromJson(history).array()));
        QVERIFY(model.optionRows.isEmpty());
    }

    // Through the controller: no popup, the row kept as a manual return, the message said.
    void unreadableHistoryKeepsManualRow()
    {
        auto controller = returnWithTemplateRow();
        m_server->setReply("/getPurchaseHistory/", {200, R"([{"totalAvailableQty":"many","batchNo":"B1"}])"});
        // Waiting straight away works only because no popup is expected; an open popup would hold
        // the task until somebody closed it.
        QCoro::waitFor(choose(*controller, 1));
        QVERIFY(!m_fixture->window()->findChild<SystematicReturnInputPopup *>());
        QCOMPARE(controller->model().rows[1].skuID, QStringLiteral("11"));
        QVERIFY(controller->model().rows[1].isManualReturn);
        QVERIFY(!controller->isProcessing());
        // Counted, not just looked up, so that a message added twice fails the test.
        QCOMPARE(controller->model().errorList.count(PurchaseReturnController::kHistoryFailed), 1);
        QCOMPARE(flashText(m_fixture->window()), PurchaseReturnController::kHistoryFailed);
    }

    // With 5 available, 5 passes and 6 does not. Zero, negative numbers and a lone minus are not
    // errors: they pass here, and rowsMade() shows that entries of 0 or below simply make no row.
    void validationMessages_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << InventoryReturnOptionRow::kEmpty;
        QTest::newRow("one above available") << "6" << InventoryReturnOptionRow::kAboveInventory;
        QTest::newRow("equal to available") << "5" << "";
        QTest::newRow("zero") << "0" << "";
        QTest::newRow("negative") << "-3" << "";
        QTest::newRow("lone minus") << "-" << "";
    }
    void validationMessages()
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        const InventoryReturnOptionRow row = option(purchase("INV1", 5, 10, 2), entry);
        QCOMPARE(row.validationMessage(), message);
        // The wording is spelled out, line break included, because the other checks compare
        // against the constant itself and would not notice a change to it.
        QCOMPARE(InventoryReturnOptionRow::kAboveInventory,
                 QStringLiteral("Return value can not\nexceed sellable inventory"));

        // An invalid entry changes nothing in the grid.
        auto controller = returnWithTemplateRow();
        // The second row is valid on purpose. When the first is refused the grid must stay as it
        // was, so a good row may not slip in beside a bad one.
        const bool taken = controller->onSubmitSystematicReturnPopup({row, option(purchase("INV2", 5, 1, 0), "1")}, 1,
                                                                     nullptr);
        QCOMPARE(taken, message.isEmpty());
        if (!taken) {
            QCOMPARE(controller->model().rows.size(), 2);
            // Still the chosen row as it was set up, with no invoice filled in.
            QCOMPARE(controller->model().rows[1].invoiceNoInput, QString());
        }
    }

    // The chosen row is replaced by one row for each entry above 0. If there is none, the submit
    // is still accepted and the chosen row disappears without a replacement.
    void rowsMade_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("invoices"); // rows of SKU 11, in grid order
        QTest::newRow("3 and 2") << QStringList{"3", "2"} << QStringList{"INV1", "INV2"};
        QTest::newRow("3 and 0") << QStringList{"3", "0"} << QStringList{"INV1"};
        QTest::newRow("0 and 2") << QStringList{"0", "2"} << QStringList{"INV2"};
        QTest::newRow("none above 0") << QStringList{"0", "-2"} << QStringList{};
    }
    void rowsMade()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, invoices);
        auto controller = returnWithTemplateRow();
        // A row after the chosen one shows that the new rows go in at its place and are not added
        // at the end.
        controller->model().rows.append(PurchaseReturnGridRowModel(QStringLiteral("LAST")));
        int focused = -1;
        connect(controller.get(), &PurchaseReturnController::itemFocusRequested, this, [&focused](int r) { focused = r; });
        // Records the busy state at each change signal, so the test can see that it was switched
        // on during the submit and was off at the last signal.
        QList<bool> processing;
        connect(controller.get(), &PurchaseReturnController::changed, this,
                [&] { processing.append(controller->isProcessing()); });
        const QJsonArray history{purchase("INV1", 5, 10, 0), purchase("INV2", 5, 10, 0)};
        SystematicReturnPopupModel model(1);
        QVERIFY(model.initModelFromPurchaseHistory(history));
        for (int i = 0; i < entries.size(); ++i)
            model.optionRows[i].returnQuantityInput = entries[i];
        QVERIFY(controller->onSubmitSystematicReturnPopup(model.optionRows, 1, nullptr));

        const QList<PurchaseReturnGridRowModel> &rows = controller->model().rows;
        // Three rows before, less the chosen one, plus a new blank row at the end, gives 3 again;
        // the rows made come on top. Entries 3 and 2 thus give 5 rows: OTHER, INV1, INV2, LAST and
        // the blank one.
        QCOMPARE(rows.size(), 3 + invoices.size());
        QCOMPARE(rows.first().skuID, QStringLiteral("OTHER"));
        for (int i = 0; i < invoices.size(); ++i) {
            const PurchaseReturnGridRowModel &row = rows[1 + i];
            QCOMPARE(row.skuID, QStringLiteral("11"));
            QCOMPARE(row.invoiceNoInput, invoices[i]);
            QCOMPARE(row.batchInput, "B-" + invoices[i]);
            QCOMPARE(row.skuNameInput, QStringLiteral("Dolo 650"));
            QCOMPARE(row.packInput, QStringLiteral("15 Tablets"));
            QCOMPARE(row.hsnInput, QStringLiteral("3004"));
            QCOMPARE(row.gstInput, QStringLiteral("12"));
            QCOMPARE(row.packagingType, QStringLiteral("strip"));
            QCOMPARE(row.mrpInput, QStringLiteral("120.0"));
            QCOMPARE(row.pRateInput, QStringLiteral("100.0"));
            QCOMPARE(row.pDiscInput, QStringLiteral("10.0"));
            QVERIFY(!row.isManualReturn);
            // (1 - 10/100) x 100 x 1.12 x q
            const QString amount = QString::number(100.8 * row.quantityInput.toDouble(), 'f', 2);
            // The whole entry is paid here because the purchases had no free units: entry 3 gives
            // 302.40 and entry 2 gives 201.60.
            QCOMPARE(row.amountInput, amount);
        }
        QCOMPARE(rows[rows.size() - 2].skuID, QStringLiteral("LAST"));
        QVERIFY(rows.last().isEmpty());
        // The clerk carries on in the blank row, so its index is the one the focus request must
        // name, not that of a row just made.
        QCOMPARE(focused, int(rows.size()) - 1);
        double total = 0;
        for (const PurchaseReturnGridRowModel &row : rows)
            total += row.amountInput.toDouble();
        QCOMPARE(controller->model().totalReturnValue.toText(2), QString::number(total, 'f', 2));
        QVERIFY(!controller->isProcessing());
        QVERIFY(processing.contains(true));
        QCOMPARE(processing.last(), false);
    }

    // Two marks that must not be mixed up: the row's aux mark comes from the purchase, while the
    // GST treatment comes from the return. The two mixed cases are the ones that would reveal a
    // swap.
    void auxFromThePurchase_data()
    {
        QTest::addColumn<bool>("returnIsAux");
        QTest::addColumn<bool>("purchaseIsAux");
        QTest::newRow("aux purchase, plain return") << false << true;
        QTest::newRow("plain purchase, aux return") << true << false;
        QTest::newRow("aux both") << true << true;
        QTest::newRow("plain both") << false << false;
    }
    void auxFromThePurchase()
    {
        QFETCH(bool, returnIsAux);
        QFETCH(bool, purchaseIsAux);
        auto controller = returnWithTemplateRow(returnIsAux);
        // Two units at 100 less 10 % make 180.00; a plain return adds 12 % GST, which makes
        // 201.60.
        QVERIFY(controller->onSubmitSystematicReturnPopup({option(purchase("INV1", 5, 1, 0, purchaseIsAux), "2")}, 1,
                                                          nullptr));
        const PurchaseReturnGridRowModel &row = controller->model().rows[1];
        QCOMPARE(row.aux, purchaseIsAux);
        QCOMPARE(row.hiddenGst, returnIsAux ? QStringLiteral("12") : QString());
        // An auxiliary return carries no GST in the amount.
        QCOMPARE(row.amountInput, returnIsAux ? QStringLiteral("180.00") : QStringLiteral("201.60"));
    }

    // One expiry date is shown in two ways: month and year in the grid, the full date in the
    // popup's table. A missing date must give an empty text in both places, not a made-up date.
    void dates_data()
    {
        QTest::addColumn<QString>("purchaseDate");
        QTest::addColumn<QString>("expDate");
        QTest::addColumn<QString>("pDateInput");
        QTest::addColumn<QString>("expDateInput");
        QTest::addColumn<QString>("expiryCell");
        QTest::newRow("iso dates") << "2025-01-05" << "2026-03-31T00:00:00.000Z" << "05-Jan-25" << "03/26"
                                   << "2026-03-31";
        QTest::newRow("no dates") << "" << "" << "" << "" << "";
    }
    void dates()
    {
        QFETCH(QString, purchaseDate);
        QFETCH(QString, expDate);
        QFETCH(QString, pDateInput);
        QFETCH(QString, expDateInput);
        QFETCH(QString, expiryCell);
        auto controller = returnWithTemplateRow();
        const QJsonObject record = purchase("INV1", 5, 1, 0, false, purchaseDate, expDate);
        QVERIFY(controller->onSubmitSystematicReturnPopup({option(record, "1")}, 1, nullptr));
        QCOMPARE(controller->model().rows[1].pDateInput, pDateInput);
        QCOMPARE(controller->model().rows[1].expDateInput, expDateInput);

        // The same record now goes in by the popup's route. The popup need not be opened, as its
        // table can be read once it is constructed; column 2 is "Expiry".
        SystematicReturnPopupModel model(1);
        QVERIFY(model.initModelFromPurchaseHistory({record}));
        SystematicReturnInputPopup popup(new SystematicReturnController(model), {}, m_page);
        QCOMPARE(popup.table()->model()->index(0, 2).data().toString(), expiryCell);
    }

    // 40 % of 1200 is 480; 40 % of 2400 would be 960, so the limit of 800 applies.
    void popupLayout_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("40 % of the window") << QSize(1200, 800) << 480;
        QTest::newRow("at most 800") << QSize(2400, 900) << 800;
    }
    void popupLayout()
    {
        QFETCH(QSize, window);
        QFETCH(int, cardWidth);
        m_fixture->window()->resize(window);
        SystematicReturnPopupModel model(1);
        QVERIFY(model.initModelFromPurchaseHistory({purchase("INV1", 5, 1, 0, true), purchase("INV2", 3, 1, 0)}));
        SystematicReturnInputPopup popup(new SystematicReturnController(model), {}, m_page);
        popup.open();
        // The first field gets the keys only after the event loop has run, so the layout is
        // measured once that has happened.
        QTRY_VERIFY(popup.currentField() && popup.currentField()->hasFocus());
        QCOMPARE(popup.card()->width(), cardWidth);
        QCOMPARE(popup.table()->height(), window.height() / 2);
        QAbstractItemModel *table = popup.table()->model();
        QStringList headings;
        for (int c = 0; c < table->columnCount(); ++c)
            headings << table->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headings, (QStringList{"Aux", "Batches", "Expiry", "P.Rate", "Total Inventory", "Return Quant."}));
        // Relative widths 2, 5, 5, 3, 6, 7.
        const QHeaderView *header = popup.table()->horizontalHeader();
        // Section widths are whole pixels, so the ratios hold only roughly. In the next check both
        // sides are multiplied out (3 x 7 = 7 x 3), which enlarges a rounding difference up to
        // seven times; 21 therefore stands for about 3 pixels.
        QVERIFY(qAbs(header->sectionSize(1) - header->sectionSize(0) * 5 / 2) <= 3);
        QVERIFY(qAbs(header->sectionSize(3) * 7 - header->sectionSize(5) * 3) <= 21);
        // The Aux box shows the purchase's mark and cannot be changed.
        QCOMPARE(table->index(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        QCOMPARE(table->index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        QVERIFY(!(table->flags(table->index(0, 0)) & Qt::ItemIsUserCheckable));
        // The flag only stops the user; setData() must refuse as well, so that no code can alter
        // the mark through the table.
        QVERIFY(!table->setData(table->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(table->index(0, 3).data().toString(), QStringLiteral("100.0"));
        QCOMPARE(table->index(0, 4).data().toString(), QStringLiteral("5.0"));
        // After the first frame the entries read "0" and the keys are on the first field.
        QCOMPARE(popup.state()->popupModel().optionRows[1].returnQuantityInput, QStringLiteral("0"));
        QCOMPARE(popup.currentFieldRow(), 0);
        QCOMPARE(popup.currentField()->text(), QStringLiteral("0"));
        popup.reject();
    }

    // Each key press is judged by itself, so a refused character is dropped and the ones after it
    // still count: "4.5" becomes 45, not 4. A minus is accepted only at the front, and of eleven
    // digits the first nine stay.
    void wholeNumberFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digits") << "12" << "12";
        QTest::newRow("negative") << "-3" << "-3";
        QTest::newRow("letters refused") << "1a2" << "12";
        QTest::newRow("decimal point refused") << "4.5" << "45";
        QTest::newRow("minus only in front") << "3-" << "3";
        QTest::newRow("plus refused") << "+4" << "4";
        QTest::newRow("words") << "abc" << "";
        QTest::newRow("at most nine digits") << "12345678901" << "123456789";
    }
    void wholeNumberFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        SystematicReturnPopupModel model(1);
        QVERIFY(model.initModelFromPurchaseHistory({purchase("INV1", 5, 1, 0)}));
        SystematicReturnInputPopup popup(new SystematicReturnController(model), {}, m_page);
        popup.open();
        QTRY_VERIFY(popup.currentField() && popup.currentField()->hasFocus());
        QLineEdit *field = popup.currentField();
        // The field starts with "0". It is emptied first because refused letters would otherwise
        // leave that "0" standing, and "abc" is expected to end in an empty field.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), kept);
        QCOMPARE(popup.state()->popupModel().optionRows[0].returnQuantityInput, kept);
        // Pasted text goes through the same filter.
        field->clear();
        // An insert is judged as a whole, unlike typing: "7x" is refused altogether and does not
        // leave a 7 behind.
        field->insert(QStringLiteral("7x"));
        QCOMPARE(field->text(), QString());
        popup.reject();
    }

    void flashWhileTypingAboveAvailable()
    {
        SystematicReturnPopupModel model(1);
        QVERIFY(model.initModelFromPurchaseHistory({purchase("INV1", 5, 1, 0)}));
        SystematicReturnInputPopup popup(new SystematicReturnController(model), {}, m_page);
        popup.open();
        QTRY_VERIFY(popup.currentField() && popup.currentField()->hasFocus());
        // 5 is exactly what is available, so nothing may flash yet. One more, typed below, must
        // flash at once, without Return being pressed.
        QTest::keyClicks(popup.currentField(), "5");
        QCOMPARE(flashText(&popup), QString());
        QTest::keyClick(popup.currentField(), Qt::Key_Backspace);
        QTest::keyClicks(popup.currentField(), "6");
        QCOMPARE(flashText(&popup), SystematicReturnInputPopup::kAboveInventoryFlash);
        // The text stays in the field.
        QCOMPARE(popup.currentField()->text(), QStringLiteral("6"));
        popup.reject();
    }

    void closeButtonKeepsManualRow()
    {
        auto controller = returnWithTemplateRow();
        m_server->setReply("/getPurchaseHistory/", {200, body({purchase("INV1", 5, 10, 2)})});
        // The task is kept and not waited for yet: it ends only after the popup closes, and
        // closing it is up to this test.
        QCoro::Task<void> task = choose(*controller, 1);
        SystematicReturnInputPopup *popup = openPopup();
        QVERIFY(popup);
        // The controller stays busy for as long as the popup is open.
        QVERIFY(controller->isProcessing());
        QTRY_VERIFY(popup->currentField() && popup->currentField()->hasFocus());
        // A valid entry, so that the unchanged row below is due to the closing and not to a
        // refused number.
        QTest::keyClicks(popup->currentField(), "3");
        popup->closeButton()->click();
        QCoro::waitFor(std::move(task));
        const QList<PurchaseReturnGridRowModel> &rows = controller->model().rows;
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].skuID, QStringLiteral("11"));
        QVERIFY(rows[1].isManualReturn);
        QVERIFY(rows[1].quantityInput.isEmpty());
        QVERIFY(!controller->isProcessing());
    }

    // The popup worked from the keys alone, as a clerk would.
    void keyboardEndToEnd_data()
    {
        QTest::addColumn<QString>("finish"); // how the popup is left
        QTest::addColumn<bool>("returned");
        QTest::newRow("Enter in the last field") << "enter-last" << true;
        QTest::newRow("Enter on Return") << "enter-button" << true;
        QTest::newRow("Esc") << "escape" << false;
    }
    // Three purchases with 8, 3 and 4 available. The clerk enters 6, then 4, which is too many,
    // and leaves the third at 0; the first attempt to return is refused, the second entry is
    // corrected to 2, and the popup is then left in one of three ways.
    void keyboardEndToEnd()
    {
        QFETCH(QString, finish);
        QFETCH(bool, returned);
        auto controller = returnWithTemplateRow();
        m_server->setReply("/getPurchaseHistory/",
                           {200, body({purchase("INV1", 8, 10, 2), purchase("INV2", 3, 10, 0), purchase("INV3", 4, 1, 0)})});
        QCoro::Task<void> task = choose(*controller, 1);
        SystematicReturnInputPopup *popup = openPopup();
        QVERIFY(popup);
        QTRY_VERIFY(popup->currentField() && popup->currentField()->hasFocus());
        QCOMPARE(popup->currentField()->text(), QStringLiteral("0"));
        // Keys go to whichever widget has the focus, not to a named field, so a wrong step in the
        // Tab order shows up as an entry in the wrong place.
        const auto type = [&](const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); };
        const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), k, m);
        };
        // Shift+Tab from the first field goes round to "Return", Tab back to the first field.
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), popup->returnButton());
        key(Qt::Key_Tab);
        QCOMPARE(popup->currentFieldRow(), 0);
        QVERIFY(popup->currentField()->hasFocus());
        type("6"); // the "0" was selected: the entry reads 6
        key(Qt::Key_Tab);
        QCOMPARE(popup->currentFieldRow(), 1);
        type("4"); // above the 3 available
        QCOMPARE(flashText(popup), SystematicReturnInputPopup::kAboveInventoryFlash);
        // An entry that is too high does not hold the focus: the clerk may move on, and the
        // refusal comes only on Return.
        key(Qt::Key_Tab);
        QCOMPARE(popup->currentFieldRow(), 2);
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), popup->returnButton());
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(popup->currentFieldRow(), 2);
        QVERIFY(popup->currentField()->hasFocus());
        key(Qt::Key_Enter); // the last field: Return, refused for the second entry
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->validationMessage(1), InventoryReturnOptionRow::kAboveInventory);
        QCOMPARE(popup->validationMessage(0), QString());
        // After a refusal the focus jumps back to the entry at fault, from row 2 to row 1.
        QCOMPARE(popup->currentFieldRow(), 1);
        QCOMPARE(controller->model().rows.size(), 2);
        // Typed without clearing the field. The 2 has to replace the 4, since 42 would be refused
        // again; the text must therefore be selected when the focus comes back.
        type("2");
        if (finish == "enter-last") {
            key(Qt::Key_Tab);
            key(Qt::Key_Return);
        } else if (finish == "enter-button") {
            // Two Tabs from row 1: the first reaches the last field, the second the button.
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), popup->returnButton());
            key(Qt::Key_Return);
        } else {
            key(Qt::Key_Escape);
        }
        // Safe to wait for only now, because each of the three endings should have closed the
        // popup.
        QCoro::waitFor(std::move(task));
        QVERIFY(!controller->isProcessing());
        const QList<PurchaseReturnGridRowModel> &rows = controller->model().rows;
        if (returned) {
            // OTHER, INV1, INV2 and the new blank row. INV3 was left at 0 and makes none.
            QCOMPARE(rows.size(), 4);
            QCOMPARE(rows[1].invoiceNoInput, QStringLiteral("INV1"));
            // Entry 6 on a purchase of 10 + 2: 6 x 10/12 = 5 paid and 1 free.
            QCOMPARE(rows[1].quantityInput, QStringLiteral("5.0"));
            QCOMPARE(rows[1].freeQuantityInput, QStringLiteral("1.0"));
            QCOMPARE(rows[2].invoiceNoInput, QStringLiteral("INV2"));
            QCOMPARE(rows[2].quantityInput, QStringLiteral("2.0"));
            QVERIFY(!rows[1].isManualReturn && !rows[2].isManualReturn);
            QVERIFY(rows[3].isEmpty());
        } else {
            // Both entries were valid by then, yet Esc drops them and keeps the chosen row as a
            // manual return, like the close button.
            QCOMPARE(rows.size(), 2);
            QVERIFY(rows[1].isManualReturn);
            QCOMPARE(rows[1].skuID, QStringLiteral("11"));
        }
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file has to follow because
// the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestPurchaseReturnSystematic)
#include "test_purchase_return_systematic.moc"
