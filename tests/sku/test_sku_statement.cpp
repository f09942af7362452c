/*
 * Tests the stock statement of a SKU at two levels. The model is given movements directly, to
 * check the opening line, which is worked out from the first one, and the text of the cells. The
 * screen is opened on the navigator and talks to a server that answers from m_reply, or holds the
 * request while m_reply is empty; a test sets m_reply, presses "View" and waits for the rows, the
 * total or a log line. The clock is fixed before a screen is made, because its first range counts
 * back from today.
 */
#include "core/calculations/calculation_clock.h"
#include "core/calculations/date_selection.h"
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "sku/models/sku_statement_model.h"
#include "sku/views/sku_statement.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "widgets/dates/date_picker_dialog.h"

#include "held_reply_server.h"

#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTableView>
#include <QtTest>

namespace {

const QString kPath = QStringLiteral("/getskuReoprtByDateRange/");

// Amounts are JSON values, not numbers, so that a test can pass a fraction or an empty text the
// way a reply might.
QJsonObject movement(const QString &type, QJsonValue quantity, QJsonValue tablets, QJsonValue balance,
                     QJsonValue balanceTab, const QString &date = QStringLiteral("2025-03-01T10:15:00.000Z"))
{
    return QJsonObject{{QStringLiteral("date"), date},
                       {QStringLiteral("party"), QStringLiteral("Halvestra Distributors")},
                       {QStringLiteral("transactionType"), type},
                       {QStringLiteral("quantity"), quantity},
                       {QStringLiteral("tablets"), tablets},
                       {QStringLiteral("balance"), balance},
                       {QStringLiteral("balanceTab"), balanceTab}};
}

// Compact JSON with status 200; an empty array stands for a range without movements.
ScriptedReply arrayReply(const QJsonArray &records)
{
    return ScriptedReply{200, QJsonDocument(records).toJson(QJsonDocument::Compact)};
}

// A cell without a value and a cell with an empty text both read as an empty string.
QString cell(const SkuStatementModel *model, int row, int column)
{
    return model->data(model->index(row, column)).toString();
}

} // namespace

// The stock statement of a SKU: its range, the opening line, the total, the
// refusals of the pickers and which reply it shows.
class TestSkuStatement : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;
    // Holds a request back when the handler gives it no reply, and sends the answer on release().
    std::unique_ptr<HeldReplyServer> m_server;
    // What the next statement request is answered with; nothing holds it back.
    std::optional<ScriptedReply> m_reply;

    // Opening already sends the first request, so m_reply must be set before this is called.
    SKUStatementScreen *open(const QString &skuID = QStringLiteral("SKU-000123"))
    {
        auto *screen = new SKUStatementScreen(skuID, QStringLiteral("Pyrexol 650 15 Tablets"));
        m_fixture->navigator()->push(screen);
        return screen;
    }

    // A filter for release() that takes whichever request is held.
    static bool any(const RecordedRequest &) { return true; }

    // The statement requests among everything the page asked for.
    QList<RecordedRequest> statements() const
    {
        // A copy of those received so far; the tests ask again to see later ones.
        QList<RecordedRequest> list;
        for (const RecordedRequest &r : m_server->requests())
            if (r.path == kPath)
                list.append(r);
        return list;
    }

private Q_SLOTS:
    void init()
    {
        // Stops the clock at 5 March 2025, 11:00, so that the dates expected below do not move
        // with the day of the run.
        CalculationClock::setNow([] { return QDateTime(QDate(2025, 3, 5), QTime(11, 0)); });
        m_fixture = std::make_unique<AppFixture>();
        m_reply = arrayReply({});
        // m_reply is read when a request arrives, not when the server is made, so a test can
        // change it between two clicks.
        m_server = std::make_unique<HeldReplyServer>([this](const RecordedRequest &request) {
            // Requests for other addresses get a 404 at once and are never held, so they do not
            // count in heldCount().
            return request.path == kPath ? m_reply : std::optional<ScriptedReply>(ScriptedReply{404, "{}"});
        });
        ApiConstants::setBaseUrl(m_server->baseUrl());
    }
    void cleanup()
    {
        // The screen goes before the server it asks, and the real clock comes back last, for
        // whatever runs next.
        m_fixture.reset();
        m_server.reset();
        CalculationClock::reset();
    }

    void openingAsksForTheLastThirtyDays()
    {
        SKUStatementScreen *screen = open();
        // Thirty days back from 5 March 2025: five days reach 28 February, 25 more reach 3
        // February.
        QCOMPARE(screen->fromDate(), QStringLiteral("03-Feb-25"));
        QCOMPARE(screen->toDate(), QStringLiteral("05-Mar-25"));
        QCOMPARE(screen->fromButton()->text(), QStringLiteral("03-Feb-25"));
        QCOMPARE(screen->toButton()->text(), QStringLiteral("05-Mar-25"));
        // Sent by opening alone; "View" has not been pressed.
        QTRY_COMPARE(statements().size(), 1);
        const RecordedRequest &sent = statements().first();
        QCOMPARE(sent.path, kPath);
        QCOMPARE(sent.method, QByteArray("GET"));
        // Compared as one text, so the order of the keys and the form of the dates count too.
        QCOMPARE(sent.query, QStringLiteral("fromDate=03-Feb-25&toDate=05-Mar-25&skuID=SKU-000123"));
    }

    void theOpeningLineUndoesTheFirstMovement_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<bool>("incoming");
        // Incoming stock is taken off again: a balance of 25 and 2 after a movement of 10 and 2
        // opens at 25 - 10 = 15 and 2 - 2 = 0.
        QTest::newRow("purchase") << QStringLiteral("purchase") << QStringLiteral("15|0") << true;
        QTest::newRow("sale return") << QStringLiteral("saleReturn") << QStringLiteral("15|0") << true;
        QTest::newRow("seeded stock") << QStringLiteral("manualInventoryUpload") << QStringLiteral("15|0") << true;
        QTest::newRow("stock from another store") << QStringLiteral("inventoryTransferIn") << QStringLiteral("15|0")
                                                  << true;
        // Outgoing stock is added back: 25 + 10 = 35 and 2 + 2 = 4.
        QTest::newRow("stock to another store") << QStringLiteral("inventoryTransferOut") << QStringLiteral("35|4")
                                                << false;
        QTest::newRow("sale") << QStringLiteral("sale") << QStringLiteral("35|4") << false;
        QTest::newRow("purchase return") << QStringLiteral("purchaseReturn") << QStringLiteral("35|4") << false;
        // A type the model does not know counts as outgoing.
        QTest::newRow("anything else") << QStringLiteral("stockAdjustment") << QStringLiteral("35|4") << false;
    }
    void theOpeningLineUndoesTheFirstMovement()
    {
        QFETCH(QString, type);
        QFETCH(QString, opening);
        QFETCH(bool, incoming);
        SkuStatementModel model;
        model.setRecords({movement(type, 10, 2, 25, 2)});
        // One movement gives two rows, as the opening line is put in front of it.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(cell(&model, 0, SkuStatementModel::Party), QStringLiteral("Opening Balance"));
        // The opening line has a name and a balance only; its date and both amount cells stay
        // empty.
        QCOMPARE(cell(&model, 0, SkuStatementModel::Date), QString());
        QCOMPARE(cell(&model, 0, SkuStatementModel::Incoming), QString());
        QCOMPARE(cell(&model, 0, SkuStatementModel::Outgoing), QString());
        QCOMPARE(cell(&model, 0, SkuStatementModel::Balance), opening);
        // The amount stands in one of the two columns by its type, and the other must be empty,
        // not "0|0".
        QCOMPARE(cell(&model, 1, SkuStatementModel::Incoming), incoming ? QStringLiteral("10|2") : QString());
        QCOMPARE(cell(&model, 1, SkuStatementModel::Outgoing), incoming ? QString() : QStringLiteral("10|2"));
        QCOMPARE(cell(&model, 1, SkuStatementModel::Balance), QStringLiteral("25|2"));
        QVERIFY(logContains(QStringLiteral("openbalance is ")));
    }

    void cellsShowTheReplyAsItCame_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        // 12.5 is neither rounded nor cut.
        QTest::newRow("fractions stay") << movement(QStringLiteral("sale"), 1.5, 0, 12.5, 3) << int(SkuStatementModel::Balance)
                                        << QStringLiteral("12.5|3");
        // An empty text for the loose units reads as 0, so the bar always has a number after it.
        QTest::newRow("empty loose units read 0")
            << movement(QStringLiteral("sale"), 1, 0, 12, QString()) << int(SkuStatementModel::Balance)
            << QStringLiteral("12|0");
        // The time is not moved into the zone of the machine: 10:15 UTC stays 10:15.
        QTest::newRow("UTC time as written")
            << movement(QStringLiteral("sale"), 1, 0, 1, 0, QStringLiteral("2025-03-01T10:15:00.000Z"))
            << int(SkuStatementModel::Date) << QStringLiteral("01-Mar-25 10:15");
        // In UTC this would be 18:15; the cell keeps the 23:45 that was written.
        QTest::newRow("offset time as written")
            << movement(QStringLiteral("sale"), 1, 0, 1, 0, QStringLiteral("2025-03-01T23:45:00+05:30"))
            << int(SkuStatementModel::Date) << QStringLiteral("01-Mar-25 23:45");
        // A date that cannot be read leaves the cell empty instead of showing the raw text.
        QTest::newRow("not a date-time") << movement(QStringLiteral("sale"), 1, 0, 1, 0, QStringLiteral("yesterday"))
                                         << int(SkuStatementModel::Date) << QString();
        QTest::newRow("no date") << movement(QStringLiteral("sale"), 1, 0, 1, 0, QString())
                                 << int(SkuStatementModel::Date) << QString();
        QJsonObject noParty = movement(QStringLiteral("sale"), 1, 0, 1, 0);
        // Removes the key altogether, which differs from a party sent as an empty text.
        noParty.remove(QStringLiteral("party"));
        QTest::newRow("no party") << noParty << int(SkuStatementModel::Party) << QString();
    }
    void cellsShowTheReplyAsItCame()
    {
        QFETCH(QJsonObject, record);
        QFETCH(int, column);
        QFETCH(QString, text);
        // Asked of one record without a model, so no opening line is in the way.
        QCOMPARE(SkuStatementModel::cellText(record, column), text);
    }

    void threeMovementsGiveFourLinesAndTheTotal()
    {
        m_reply = arrayReply({movement(QStringLiteral("manualInventoryUpload"), 20, 0, 20, 0),
                              movement(QStringLiteral("sale"), 2, 5, 17, 5),
                              movement(QStringLiteral("purchase"), 10, 0, 27, 5)});
        SKUStatementScreen *screen = open();
        QTRY_COMPARE(screen->model()->rowCount(), 4);
        // The total is the balance of the last record, 27 and 5, not a sum over the movements.
        QCOMPARE(screen->total(), QStringLiteral("27 strips 5 tablets"));
        QCOMPARE(screen->totalLabel()->text(), QStringLiteral("27 strips 5 tablets"));
        // The first movement brought in 20 and left 20, so the range opens at 20 - 20 = 0 and 0 -
        // 0 = 0.
        QCOMPARE(cell(screen->model(), 0, SkuStatementModel::Balance), QStringLiteral("0|0"));
        QCOMPARE(screen->table()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Bought/Sell Return"));
        QCOMPARE(screen->table()->model()->headerData(3, Qt::Horizontal).toString(),
                 QStringLiteral("Sold/Purchase Return"));
        // Lines alternate, the opening line light.
        QCOMPARE(screen->model()->data(screen->model()->index(0, 0), Qt::BackgroundRole).value<QColor>(),
                 QColor(SkuStatementModel::kEvenLine));
        QCOMPARE(screen->model()->data(screen->model()->index(1, 0), Qt::BackgroundRole).value<QColor>(),
                 QColor(SkuStatementModel::kOddLine));
        // Working out the total leaves this line in the log.
        QVERIFY(logContains(QStringLiteral("closing balance  is")));
    }

    void aRangeWithoutMovementsShowsNoTotal()
    {
        m_reply = arrayReply({movement(QStringLiteral("purchase"), 10, 0, 10, 0)});
        SKUStatementScreen *screen = open();
        // A total must be showing first, or its removal would prove nothing.
        QTRY_COMPARE(screen->total(), QStringLiteral("10 strips 0 tablets"));
        m_reply = arrayReply({});
        screen->viewButton()->click();
        QTRY_COMPARE(statements().size(), 2);
        // Without movements there is no opening line either, so the table is quite empty.
        QTRY_COMPARE(screen->model()->rowCount(), 0);
        QCOMPARE(screen->total(), QString());
        QCOMPARE(screen->totalLabel()->text(), QString());
    }

    void failuresChangeNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged");
        // The status ends up in the log line; the body plays no part in it.
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"down"})")
                                      << QStringLiteral("Failed to fetch data: 500");
        // A good status with an object, where the statement needs a bare list.
        QTest::newRow("an object") << 200 << QByteArray(R"({"data":[]})")
                                   << QStringLiteral("An error occurred while fetching data: ");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>")
                                  << QStringLiteral("An error occurred while fetching data: ");
        // A list, but its item is not an object, so the whole reply is turned down.
        QTest::newRow("a number in the list") << 200 << QByteArray("[1]")
                                              << QStringLiteral("An error occurred while fetching data: ");
    }
    void failuresChangeNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);
        // Loads a statement that works, which must still be there after the failure.
        m_reply = arrayReply({movement(QStringLiteral("purchase"), 10, 0, 10, 0)});
        SKUStatementScreen *screen = open();
        QTRY_COMPARE(screen->model()->rowCount(), 2);
        m_reply = ScriptedReply{status, body};
        screen->viewButton()->click();
        // Nothing on the screen changes, so the log line is the sign that the reply has been
        // handled.
        QTRY_VERIFY(logContains(logged));
        QCOMPARE(screen->model()->rowCount(), 2);
        QCOMPARE(screen->total(), QStringLiteral("10 strips 0 tablets"));
    }

    void onlyTheLatestRequestsReplyIsShown()
    {
        SKUStatementScreen *screen = open();
        // The first request must have its answer before m_reply is emptied, or it would be held as
        // well.
        QTRY_COMPARE(statements().size(), 1);
        // From here the next request gets no reply and waits on the server.
        m_reply.reset();
        screen->viewButton()->click();
        QTRY_COMPARE(m_server->heldCount(), 1);
        QCOMPARE(screen->viewColour(), QColor(SKUStatementScreen::kViewBusy));
        // Only new requests read this; the one already held stays held.
        m_reply = arrayReply({movement(QStringLiteral("purchase"), 4, 0, 4, 0)});
        screen->viewButton()->click();
        QTRY_COMPARE(screen->total(), QStringLiteral("4 strips 0 tablets"));
        // The older request answers last, for another range: it is not shown.
        m_server->release(any, [](const RecordedRequest &) {
            // A balance of 99 cannot be mistaken for the 4 on the screen if the late reply were
            // shown.
            return std::optional<ScriptedReply>(arrayReply({movement(QStringLiteral("purchase"), 9, 0, 99, 0)}));
        });
        QTRY_COMPARE(screen->viewColour(), QColor(SKUStatementScreen::kViewIdle));
        // Gives a late reply time to do harm; without the wait the checks below could pass too
        // early.
        QTest::qWait(100);
        QCOMPARE(screen->total(), QStringLiteral("4 strips 0 tablets"));
        QCOMPARE(screen->model()->rowCount(), 2);
    }

    void aReversedRangeIsRefused()
    {
        SKUStatementScreen *screen = open();
        // 6 March is after the end of the range, 5 March. The call gives false and both dates stay
        // as they were.
        QVERIFY(!screen->takeFromDate(QDate(2025, 3, 6)));
        QCOMPARE(FlashBar::current(m_fixture->window())->text(),
                 QStringLiteral("The 'From' date must be before the 'To' date."));
        QCOMPARE(screen->fromDate(), QStringLiteral("03-Feb-25"));
        QCOMPARE(screen->toDate(), QStringLiteral("05-Mar-25"));
        // The same day at both ends is allowed, in spite of the word "before" in the message.
        QVERIFY(screen->takeFromDate(QDate(2025, 3, 5)));
        QCOMPARE(screen->fromDate(), QStringLiteral("05-Mar-25"));
        // The start is now 5 March, so an end on 4 March is refused in the same way.
        QVERIFY(!screen->takeToDate(QDate(2025, 3, 4)));
        QCOMPARE(FlashBar::current(m_fixture->window())->text(),
                 QStringLiteral("The 'To' date must be after the 'From' date."));
        QCOMPARE(screen->toDate(), QStringLiteral("05-Mar-25"));
        // The end may lie after today, which the clock puts in March 2025.
        QVERIFY(screen->takeToDate(QDate(2026, 1, 2)));
        QCOMPARE(screen->toButton()->text(), QStringLiteral("02-Jan-26"));
    }

    void pickingADateDoesNotFetch()
    {
        SKUStatementScreen *screen = open();
        // Waits for the request made on opening, so that the count at the end shows only what the
        // picker caused.
        QTRY_COMPARE(statements().size(), 1);
        screen->fromButton()->click();
        DatePickerDialog *picker = nullptr;
        // The dialog may open after the click has returned, so it is looked for until found; the
        // assignment inside the check keeps the pointer.
        QTRY_VERIFY((picker = openDialog<DatePickerDialog>(m_fixture->window())) != nullptr);
        QCOMPARE(picker->dateEdit()->minimumDate(), QDate(2022, 1, 1));
        QCOMPARE(picker->dateEdit()->maximumDate(), DateSelection::defaultFinalDate());
        // The picker starts on today's date, not on the 3 February the button shows.
        QCOMPARE(picker->selectedDate(), QDate(2025, 3, 5));
        picker->dateEdit()->setDate(QDate(2025, 1, 10));
        picker->accept();
        QTRY_COMPARE(screen->fromDate(), QStringLiteral("10-Jan-25"));
        // Time for an unwanted request to arrive before the count is checked.
        QTest::qWait(100);
        QCOMPARE(statements().size(), 1);
        // The new range goes out with "View".
        screen->viewButton()->click();
        QTRY_COMPARE(statements().size(), 2);
        QCOMPARE(statements().last().query, QStringLiteral("fromDate=10-Jan-25&toDate=05-Mar-25&skuID=SKU-000123"));
    }

    void theSkuIdCannotAddAKey()
    {
        // No connection is made: only the address is built, from this base.
        ApiConstants::setBaseUrl(QStringLiteral("http://127.0.0.1:9/"));
        // The id carries characters that mean something in a query. "&" becomes %26, "=" %3D and
        // "+" %2B, and "%" becomes %25, so "%41" goes out as "%2541" and is not read as "A".
        QCOMPARE(SKUStatementScreen::statementAddress(QStringLiteral("01-Mar-25"), QStringLiteral("05-Mar-25"),
                                                      QStringLiteral("SKU-1&toDate=01-Jan-30+%41")),
                 QStringLiteral("http://127.0.0.1:9/getskuReoprtByDateRange/?fromDate=01-Mar-25&toDate=05-Mar-25"
                                "&skuID=SKU-1%26toDate%3D01-Jan-30%2B%2541"));
    }

    void theTopBarsPickReplacesTheStatement()
    {
        // A page underneath, to show that the pick takes away the statement and nothing below it.
        QWidget *below = m_fixture->pushPage(QStringLiteral("list"));
        SKUStatementScreen *screen = open();
        const QJsonObject picked{{QStringLiteral("skuID"), QStringLiteral("SKU-9")}};
        screen->onRecordPicked(picked);
        Navigator *navigator = m_fixture->navigator();
        QCOMPARE(Navigator::routeName(navigator->currentPage()), QStringLiteral("ViewSKU"));
        // The picked record goes to the view whole, as the first argument of its route.
        QCOMPARE(Navigator::routeArguments(navigator->currentPage()).value(0).toJsonObject(), picked);
        // Waited for, as the statement may leave the stack after the view has come up; the page
        // below and the view remain.
        QTRY_COMPARE(navigator->depth(), 2);
        QCOMPARE(navigator->widget(0), below);
    }
};

QTEST_MAIN(TestSkuStatement)
#include "test_sku_statement.moc"
