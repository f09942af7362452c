// The bulk upload's request body, its submission against the stand-in and a scripted
// server, and the migration's booking with its retry.
#include "core/network/api_constants.h"
#include "core/session/session_context.h"
#include "sku/models/sku.h"
#include "sku/services/sku_services.h"
#include "sku/services/sku_upload_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// Builds a row from the three values the tests vary. The skip flag is text, "false" or "true", and
// the old name follows from the product: "Alpha" gives "OLD Alpha".
Sku uploadRow(const QString &product, const QString &skip = QStringLiteral("false"),
              const QString &hsn = QStringLiteral("30049099"))
{
    // The arguments go by position and are all QStrings, so a swapped pair still compiles. Trade
    // status comes before packaging here, the reverse of their order in kBodyKeys.
    Sku sku(QStringLiteral("Bulk Remedies"), product, QString(), QStringLiteral("500mg"), QStringLiteral("10 Tablets"),
            QStringLiteral("Paracetamol"), QStringLiteral("Active"), QStringLiteral("Strip"), hsn,
            QStringLiteral("18%"), QStringLiteral("OLD ") + product, skip);
    // Called before the row is used for its name: the tests then expect product, strength and pack
    // joined, "Alpha 500mg 10 Tablets", the empty variant leaving no extra space.
    sku.assignSku();
    return sku;
}

// The order matters as much as the names: keyOrder searches in this order, and a written object
// has to yield the same list.
const QStringList kBodyKeys{"skuName", "sourcemedicine_name", "company", "product", "variant", "strength", "pack",
                            "salt",    "package", "tradeStatus", "hsn", "GST", "skipNewSkuCreation"};

// The keys of each object of the array in the order written.
QList<QStringList> keyOrder(const QByteArray &body)
{
    QList<QStringList> objects;
    QJsonParseError error;
    // The parsed array serves only to count the objects; the order is read from the raw text
    // below.
    const QJsonArray array = QJsonDocument::fromJson(body, &error).array();
    // Re-read each object's text for its key order, which QJsonObject does not keep.
    qsizetype at = 0;
    for (qsizetype i = 0; i < array.size(); ++i) {
        QStringList keys;
        // An object's text is cut at the next closing brace, so this holds for flat objects whose
        // values contain no brace, as in these tests.
        const qsizetype end = body.indexOf('}', at);
        const QByteArray text = body.mid(at, end - at);
        qsizetype p = 0;
        for (const QString &key : kBodyKeys) {
            // The search starts at the last key found and never goes back, so a key written too
            // early drops out. With "company" written before "sourcemedicine_name", finding the
            // latter moves p past "company", which is then missing from the list.
            const qsizetype found = text.indexOf('"' + key.toUtf8() + "\":", p);
            if (found >= 0 && found >= p) {
                keys << key;
                p = found;
            }
        }
        objects << keys;
        at = end + 1;
    }
    return objects;
}

// A search that yields no value gives false, the same as a search without a match.
bool hasSku(const QString &name)
{
    const std::optional<QJsonArray> found = waitForTask(searchProductBySKUService(name, nullptr));
    if (!found)
        return false;
    // The whole name has to be equal, so a record that merely resembles the search text does not
    // count.
    for (const QJsonValue &v : *found)
        if (v.toObject().value(QStringLiteral("skuName")).toString() == name)
            return true;
    return false;
}
} // namespace

// Qt Test runs init before and cleanup after each slot, so each test has its own AppFixture. The
// service address and the two booking operations are static and outlive a test: the tests set the
// address they need, and cleanup empties the operations.
class TestSkuUploadServices : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

private slots:
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        // Tests install lambdas that refer to their own locals, which are gone by now. Clearing
        // them here rather than at a test's end also covers a QCOMPARE that fails and returns
        // early.
        SkuUploadServices::setInsertFinalInventory({});
        SkuUploadServices::setUpdateMigrationStatus({});
        m_fixture.reset();
    }

    void anEmptyGridIsAnEmptyArray() { QCOMPARE(SkuUploadServices::buildUploadBody({}), QByteArray("[]")); }

    void aFullGridKeepsItsOrderKeysAndTexts()
    {
        // The texts hold what JSON has to escape: quotes, a backslash, a line break, a tab and the
        // control character 0x01. Beside them stand characters outside ASCII, among them an emoji
        // that takes two QChars.
        Sku tricky(QStringLiteral("Ravi's \"Best\" Labs"), QStringLiteral("Back\\slash"), QStringLiteral("Line\nbreak"),
                   QStringLiteral("₹ 5 \t tab"), QStringLiteral("10 Tablets"), QString(QChar(0x01)) + QStringLiteral("ctl"),
                   QStringLiteral("On hold"), QStringLiteral("Strip"), QStringLiteral("3004"), QStringLiteral("Nil"),
                   QStringLiteral("दवा 🙂"), QStringLiteral("true"));
        tricky.assignSku();
        const QList<Sku> rows{uploadRow(QStringLiteral("Alpha")), tricky, uploadRow(QStringLiteral("Gamma"))};
        const QByteArray body = SkuUploadServices::buildUploadBody(rows);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        // Checked before any value is read, so a badly escaped text is reported with the parser's
        // own message and not as a wrong array size.
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QJsonArray array = doc.array();
        QCOMPARE(array.size(), 3);
        QCOMPARE(keyOrder(body).first(), kBodyKeys);
        QCOMPARE(keyOrder(body).last(), kBodyKeys);
        // isString is false for a missing key as well as for a number or a boolean. Together with
        // the equal key count, this proves that each object has exactly these keys, all as text,
        // the skip flag included.
        for (const QJsonValue &v : array) {
            QCOMPARE(v.toObject().keys().size(), kBodyKeys.size());
            for (const QString &key : kBodyKeys)
                QVERIFY2(v.toObject().value(key).isString(), qPrintable(key));
        }
        QCOMPARE(array.at(0).toObject().value("product").toString(), QStringLiteral("Alpha"));
        QCOMPARE(array.at(2).toObject().value("product").toString(), QStringLiteral("Gamma"));
        const QJsonObject t = array.at(1).toObject();
        // Compared with what the Sku holds and not with the literals above, so these lines test
        // how the body is written and not what the constructor makes of a text.
        QCOMPARE(t.value("company").toString(), tricky.value(Sku::Field::company));
        QCOMPARE(t.value("product").toString(), tricky.value(Sku::Field::product));
        QCOMPARE(t.value("variant").toString(), tricky.value(Sku::Field::variant));
        QCOMPARE(t.value("strength").toString(), tricky.value(Sku::Field::strength));
        QCOMPARE(t.value("salt").toString(), tricky.value(Sku::Field::salt));
        QCOMPARE(t.value("sourcemedicine_name").toString(), QStringLiteral("दवा 🙂"));
        QCOMPARE(t.value("skuName").toString(), tricky.skuNameText());
        QCOMPARE(t.value("tradeStatus").toString(), QStringLiteral("On hold"));
        QCOMPARE(t.value("GST").toString(), QStringLiteral("Nil"));
        QCOMPARE(t.value("skipNewSkuCreation").toString(), QStringLiteral("true"));
        QCOMPARE(array.at(0).toObject().value("skuName").toString(), QStringLiteral("Alpha 500mg 10 Tablets"));
    }

    // The rows go to the stand-in, which creates all but the skipped one; the SKU search finds them.
    void rowsAreCreatedOnTheStandIn()
    {
        BackendProcess backend;
        QVERIFY2(backend.start(), backend.output().constData());
        QVERIFY(useStandInSession(backend));
        QWidget *page = m_fixture->pushPage();
        const QList<Sku> rows{uploadRow(QStringLiteral("Upzenta")), uploadRow(QStringLiteral("Upzentskip"), "true"),
                              uploadRow(QStringLiteral("Upzentor"))};
        // Accepted stands for the whole upload, though the middle row creates nothing.
        QCOMPARE(waitForTask(SkuUploadServices::uploadOrRequestNewMultipleSku(page, rows)),
                 SkuUploadServices::UploadOutcome::Accepted);
        QVERIFY(hasSku(QStringLiteral("Upzenta 500mg 10 Tablets")));
        QVERIFY(hasSku(QStringLiteral("Upzentor 500mg 10 Tablets")));
        QVERIFY(!hasSku(QStringLiteral("Upzentskip 500mg 10 Tablets")));

        // A row the service refuses: refused, nothing of the upload made.
        const QList<Sku> refused{uploadRow(QStringLiteral("Upquilla")), uploadRow(QStringLiteral("Upquillb"), "false", "12")};
        // One row with the two-digit HSN "12" is enough to refuse the upload, so the search below
        // looks for the other, valid row.
        QCOMPARE(waitForTask(SkuUploadServices::submit(page, refused, false)), SkuUploadServices::SubmitResult::Refused);
        QVERIFY(!hasSku(QStringLiteral("Upquilla 500mg 10 Tablets")));
        // Outside the migration an empty list counts as uploaded.
        QCOMPARE(waitForTask(SkuUploadServices::submit(page, {}, false)), SkuUploadServices::SubmitResult::Uploaded);
    }

    void aServerThatIsDownFailsTheUpload()
    {
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QWidget *page = m_fixture->pushPage();
        QCOMPARE(waitForTask(SkuUploadServices::uploadOrRequestNewMultipleSku(page, {uploadRow("Alpha")})),
                 SkuUploadServices::UploadOutcome::Failed);
        QVERIFY(logContains(QStringLiteral("Error: ")));
        // With the migration flag on, a failed upload is still Failed and not BookingFailed, which
        // keeps rows that never arrived apart from rows taken but not booked.
        QCOMPARE(waitForTask(SkuUploadServices::submit(page, {uploadRow("Alpha")}, true)),
                 SkuUploadServices::SubmitResult::Failed);
    }

    // The root wires the migration's two operations at start.
    void theMigrationsOperationsAreWired()
    {
        // cleanup empties both operations after each test, so finding them set here relies on the
        // fixture made in init.
        QVERIFY(SkuUploadServices::insertFinalInventory());
        QVERIFY(SkuUploadServices::updateMigrationStatus());
    }

    // A failed booking keeps the rows; the next press books alone, without sending the rows again.
    void aFailedBookingIsRetriedAlone()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        QWidget *page = m_fixture->pushPage();
        int bookings = 0;
        bool bookingWorks = false;
        QStringList statuses;
        SkuUploadServices::setInsertFinalInventory([&](QPointer<QWidget>) -> QCoro::Task<std::optional<QJsonObject>> {
            ++bookings;
            if (!bookingWorks)
                co_return std::nullopt;
            // Success is that the optional holds a value; the object in it may be empty. Only
            // nullopt above reads as a failed booking.
            co_return QJsonObject{};
        });
        SkuUploadServices::setUpdateMigrationStatus([&](QString status, QPointer<QWidget>) -> QCoro::Task<void> {
            statuses << status;
            co_return;
        });
        const QString path = QStringLiteral("/uploadOrRequestNewMultipleSku/");
        const QList<Sku> rows{uploadRow("Alpha"), uploadRow("Beta", "true")};

        QCOMPARE(waitForTask(SkuUploadServices::submit(page, rows, true)), SkuUploadServices::SubmitResult::BookingFailed);
        QCOMPARE(server.countFor(path), 1);
        // Both rows are in the request, the one marked "true" too: skipping is left to the server.
        QCOMPARE(QJsonDocument::fromJson(server.requests().first().body).array().size(), 2);
        QCOMPARE(bookings, 1);
        // The status is written only after a booking that worked.
        QVERIFY(statuses.isEmpty());

        // Still failing: booked again, rows not sent again.
        QCOMPARE(waitForTask(SkuUploadServices::submit(page, rows, true, true)),
                 SkuUploadServices::SubmitResult::BookingFailed);
        // The fourth argument says the rows were already taken, so submit goes straight to the
        // booking: requests stay at 1 while bookings go from 1 to 2.
        QCOMPARE(server.countFor(path), 1);
        QCOMPARE(bookings, 2);

        bookingWorks = true;
        QCOMPARE(waitForTask(SkuUploadServices::submit(page, rows, true, true)),
                 SkuUploadServices::SubmitResult::MigrationCompleted);
        QCOMPARE(server.countFor(path), 1);
        QCOMPARE(bookings, 3);
        // The single entry also shows that the two failed attempts wrote no status. The check
        // waits, so it does not need the write to be done when submit returns.
        QTRY_COMPARE(statuses, QStringList{QStringLiteral("completed")});

        // Outside the migration nothing is booked; the rows are sent each time.
        QCOMPARE(waitForTask(SkuUploadServices::submit(page, rows, false, true)), SkuUploadServices::SubmitResult::Uploaded);
        // Without the migration flag the fourth argument has no effect: requests go from 1 to 2
        // and bookings stay at 3.
        QCOMPARE(server.countFor(path), 2);
        QCOMPARE(bookings, 3);

        // Refused rows are never booked.
        server.setReply(path, ScriptedReply{400, R"({"error":"Row 1: no"})"});
        // An answer of 400 gives Refused, where a server out of reach gives Failed.
        QCOMPARE(waitForTask(SkuUploadServices::submit(page, rows, true)), SkuUploadServices::SubmitResult::Refused);
        QCOMPARE(bookings, 3);
    }

    void aBookingThatThrowsOrIsMissingIsAFailedBooking()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        QWidget *page = m_fixture->pushPage();
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is then kept in the task and surfaces when that is awaited; without it the
        // lambda would be a plain function.
        SkuUploadServices::setInsertFinalInventory([](QPointer<QWidget>) -> QCoro::Task<std::optional<QJsonObject>> {
            throw std::runtime_error("booking broke");
            co_return std::nullopt;
        });
        QCOMPARE(waitForTask(SkuUploadServices::submit(page, {uploadRow("Alpha")}, true)),
                 SkuUploadServices::SubmitResult::BookingFailed);
        QVERIFY(logContains(QStringLiteral("booking broke")));
        SkuUploadServices::setInsertFinalInventory({});
        // With the operation unset the result is the same failed booking. The rows count as sent,
        // so the empty list plays no part.
        QCOMPARE(waitForTask(SkuUploadServices::submit(page, {}, true, true)),
                 SkuUploadServices::SubmitResult::BookingFailed);
    }
};

// The test class is declared in this .cpp, so its moc output has to be included below for the
// Q_OBJECT members to be defined.
QTEST_MAIN(TestSkuUploadServices)
#include "test_sku_upload_services.moc"
