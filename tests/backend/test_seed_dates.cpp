// The demo data counts from the day a database is seeded: its expiries, past bills, drafts,
// orders and purchases move by the days between the seed files' base date and that day, each
// in the form it is written in; birth dates stay. Its purchase invoices name the batches the
// stock came from, and a batch keeps what was bought apart from its stock.
#include "backend/backend_test_client.h"
#include "backend_settings.h"
#include "database.h"
#include "seed_loader.h"
#include "support/backend_process.h"
#include "support/seed_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSet>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QDate baseDate()
{
    // A missing or unreadable date gives an invalid QDate, which datesMoveByTheDaysFromTheBaseDate
    // checks before it counts from it.
    return QDate::fromString(seedJson(QStringLiteral("seed_dates.json")).toObject().value("baseDate").toString(),
                             Qt::ISODate);
}

// Fixed English names, so the expected text does not change with the locale of the machine that
// runs the tests.
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString shortExpiry(const QDate &day)
{
    // Two digits with a leading zero: 2027-03-31 gives "Mar-27" and a day in January 2005 gives
    // "Jan-05". The day has to be valid, because its month is the index into kMonths.
    return QString::fromLatin1(kMonths[day.month() - 1]) + QStringLiteral("-%1").arg(day.year() % 100, 2, 10, QLatin1Char('0'));
}

QDate isoDay(const QJsonValue &text)
{
    // The first ten characters are the date, so "2027-03-01 18:40:00" and "2027-03-01" give the
    // same day. A time of day has to be compared separately.
    return QDate::fromString(text.toString().left(10), Qt::ISODate);
}

QMap<QString, QJsonObject> byID(const QJsonArray &records, const char *key)
{
    QMap<QString, QJsonObject> out;
    // If two records share an ID the later one stays. Looking up an ID that is not there gives an
    // empty object, which then fails the comparisons of the callers.
    for (const QJsonValue &r : records)
        out.insert(r.toObject().value(QLatin1String(key)).toString(), r.toObject());
    return out;
}

} // namespace

class TestSeedDates : public QObject {
    Q_OBJECT

    // Opens the stand-in's file while it runs; the store is in WAL mode, so reading is safe.
    static std::optional<StoredDocument> stored(const BackendProcess &backend, Kind kind, const QString &id)
    {
        // Each call opens the file anew and reads what the backend has stored, not what its
        // replies say. The callers check that a record was found before they use it.
        Database db;
        db.open(backend.dbPath());
        return db.get(kind, id);
    }

    static QList<StoredDocument> storeRecords(const BackendProcess &backend, Kind kind, const QString &storeID)
    {
        Database db;
        db.open(backend.dbPath());
        return db.listByStore(kind, storeID);
    }

    // Each sellable batch of the store expires after the day, each one marked expired before it,
    // and some expire within the next three months.
    static void verifyExpiriesAreCurrent(const BackendProcess &backend, const QDate &day)
    {
        int soon = 0;
        int expired = 0;
        for (const StoredDocument &b : storeRecords(backend, Kind::InventoryBatches, kDemoStore)) {
            const QDate expiry = isoDay(b.doc.value("expDate"));
            QVERIFY2(expiry.isValid(), qPrintable(b.id));
            // Status 3 marks an expired batch. It must lie strictly before the day, and the loop
            // then moves on, so it is not held to the rule for sellable stock.
            if (b.doc.value("inventoryStatus").toInt() == 3) {
                QVERIFY2(expiry < day, qPrintable(b.id + " " + expiry.toString(Qt::ISODate)));
                ++expired;
                continue;
            }
            // A batch that expires on the day itself still counts as sellable. One without stock
            // may have any valid date.
            if (b.doc.value("sellableInventory").toInt() > 0)
                QVERIFY2(expiry >= day, qPrintable(b.id + " " + expiry.toString(Qt::ISODate)));
            // The window includes the day and leaves out its end: for 2027-03-01 it runs to
            // 2027-05-31.
            if (expiry >= day && expiry < day.addMonths(3))
                ++soon;
        }
        // Without these two counts the method would also pass on a store with no expired batches
        // or none that expire soon, as the loop would have nothing to check.
        QVERIFY(soon > 0);
        QVERIFY(expired > 0);
    }

    static QJsonArray dayHistory(BackendTestClient &client, const QDate &day)
    {
        const HttpResult r = client.postForm("getSalesDetailsFromUserID/", {{"date", day.toString(Qt::ISODate)}},
                                             client.sessionHeaders(kDemoPhone, kDemoStore));
        // A refused or failed request looks like a day without bills, so callers that expect bills
        // check the size first.
        return r.status == 200 ? r.json().array() : QJsonArray();
    }

    static QStringList invoiceIDs(const QJsonArray &history)
    {
        QStringList ids;
        for (const QJsonValue &bill : history)
            ids << bill.toObject().value("invoiceID").toString();
        return ids;
    }

private Q_SLOTS:
    // The demo as its script starts it: seeded today.
    void demoSeededTodayIsCurrent()
    {
        // Read once and passed on, so the backend and the checks use the same day even if midnight
        // passes during the test.
        const QDate today = QDate::currentDate();
        BackendProcess backend;
        // The option and its value are two arguments here, while datesMoveByTheDaysFromTheBaseDate
        // joins them with "=", so both forms reach a real backend.
        QVERIFY2(backend.start({}, true, {QStringLiteral("--seed-date"), today.toString(Qt::ISODate)}),
                 backend.output().constData());
        BackendTestClient client(backend.baseUrl());
        const QJsonArray yesterday = dayHistory(client, today.addDays(-1));
        QVERIFY2(yesterday.size() >= 2, QJsonDocument(yesterday).toJson().constData());
        for (const QJsonValue &bill : yesterday)
            QCOMPARE(isoDay(bill.toObject().value("salesDatetime")), today.addDays(-1));
        // No bill of the demo lies ahead of its day.
        for (const StoredDocument &bill : storeRecords(backend, Kind::Sales, kDemoStore)) {
            // A bill without an invoiceDate is judged by its createdTime.
            const QJsonValue when = bill.doc.contains("invoiceDate") ? bill.doc.value("invoiceDate")
                                                                      : bill.doc.value("createdTime");
            QVERIFY2(isoDay(when) <= today, qPrintable(bill.id));
        }
        verifyExpiriesAreCurrent(backend, today);
    }

    // A day far from the base date moves every kind of date by the same days, each in its form.
    void datesMoveByTheDaysFromTheBaseDate()
    {
        const QDate base = baseDate();
        QVERIFY(base.isValid());
        // More than a year, so that day, month and year all change: a base date of 2026-03-01
        // would give 2027-04-05. The checks below repeat the 400, so a new distance has to be
        // changed there too.
        const QDate day = base.addDays(400);
        BackendProcess backend;
        QVERIFY2(backend.start({}, true, {QStringLiteral("--seed-date=") + day.toString(Qt::ISODate)}),
                 backend.output().constData());

        // Bills: the day and its time of day.
        for (const QJsonValue &v : seedJson("sales.json").toArray()) {
            const QJsonObject seeded = v.toObject();
            const auto bill = stored(backend, Kind::Sales, seeded.value("invoiceID").toString());
            QVERIFY(bill);
            QCOMPARE(isoDay(bill->doc.value("invoiceDate")), isoDay(seeded.value("invoiceDate")).addDays(400));
            // From the tenth character on only the time is left, such as " 18:40:00". It must be
            // the same as in the file while the day in front of it moves.
            QCOMPARE(bill->doc.value("salesDatetime").toString().mid(10), seeded.value("salesDatetime").toString().mid(10));
            QCOMPARE(isoDay(bill->doc.value("salesDatetime")), isoDay(seeded.value("salesDatetime")).addDays(400));
            // A line's "MMM-yy" expiry is the month of its batch's expiry, moved alike.
            for (const QJsonValue &l : bill->doc.value("medicineArray").toArray()) {
                // "MMM-yy" has no day to add 400 to, so the expected text comes from the moved
                // date of the batch: an expiry of 2026-11-30 becomes 2028-01-04, and the line must
                // read "Jan-28".
                const auto batch = stored(backend, Kind::InventoryBatches, l.toObject().value("inventoryID").toString());
                QVERIFY(batch);
                QCOMPARE(l.toObject().value("expDate").toString(), shortExpiry(isoDay(batch->doc.value("expDate"))));
            }
            // The customer does not age with the demo.
            QCOMPARE(bill->doc.value("userDetails").toObject().value("dob"), seeded.value("userDetails").toObject().value("dob"));
        }
        // Batches: expiry and purchase day.
        const auto batches = byID(seedJson("inventory_batches.json").toArray(), "inventoryID");
        for (const StoredDocument &b : storeRecords(backend, Kind::InventoryBatches, kDemoStore)) {
            // The stored batches are matched to those of the file by their inventoryID, as the
            // store need not list them in the order of the file.
            const QJsonObject seeded = batches.value(b.id);
            QCOMPARE(isoDay(b.doc.value("expDate")), isoDay(seeded.value("expDate")).addDays(400));
            QCOMPARE(isoDay(b.doc.value("purchaseDate")), isoDay(seeded.value("purchaseDate")).addDays(400));
        }
        // Drafts keep the expiry as "dd/MM/yyyy" beside "MMM-yy".
        for (const QJsonValue &v : seedJson("sales_drafts.json").toArray()) {
            const auto draft = stored(backend, Kind::Drafts, v.toObject().value("draftID").toString());
            QVERIFY(draft);
            const QJsonArray seededLines = v.toObject().value("medicineArray").toArray();
            const QJsonArray lines = draft->doc.value("medicineArray").toArray();
            // The lines are compared by position below, so both lists must have the same length.
            QCOMPARE(lines.size(), seededLines.size());
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // This form is parsed with its own pattern, since isoDay would not understand it.
                // If the loader wrote the moved date in another form, parsing it below would fail
                // and the comparison with it.
                const QDate was = QDate::fromString(seededLines.at(i).toObject().value("originalExpiryDate").toString(),
                                                    QStringLiteral("dd/MM/yyyy"));
                const QDate now = QDate::fromString(lines.at(i).toObject().value("originalExpiryDate").toString(),
                                                    QStringLiteral("dd/MM/yyyy"));
                QCOMPARE(now, was.addDays(400));
                // The short form must agree with the moved full date of the same line, so the two
                // cannot drift into different months.
                QCOMPARE(lines.at(i).toObject().value("expDate").toString(), shortExpiry(now));
            }
            QCOMPARE(draft->doc.value("createdAt").toString().mid(10), v.toObject().value("createdAt").toString().mid(10));
        }
        // Vouchers: an expiry with its time; customers' birth dates stay.
        for (const QJsonValue &v : seedJson("vouchers.json").toArray()) {
            const auto voucher = stored(backend, Kind::Vouchers, v.toObject().value("voucherCode").toString());
            QVERIFY(voucher);
            QCOMPARE(isoDay(voucher->doc.value("dateOfExpiry")), isoDay(v.toObject().value("dateOfExpiry")).addDays(400));
            // isoDay has only looked at the date, so the time is checked here: a voucher still
            // lasts to the last second of its moved day.
            QVERIFY(voucher->doc.value("dateOfExpiry").toString().endsWith(" 23:59:59"));
        }
        for (const QJsonValue &v : seedJson("customers.json").toArray()) {
            const auto customer = stored(backend, Kind::Customers, v.toObject().value("userID").toString());
            QVERIFY(customer);
            // The whole value is compared, so neither the date nor its form may change.
            QCOMPARE(customer->doc.value("dateOfBirth"), v.toObject().value("dateOfBirth"));
        }
        // Purchases and their lines' expiries; online orders.
        for (const QJsonValue &v : seedJson("purchases.json").toArray()) {
            const auto purchase = stored(backend, Kind::Purchases, v.toObject().value("purchaseID").toString());
            QVERIFY(purchase);
            QCOMPARE(isoDay(purchase->doc.value("invoiceDate")), isoDay(v.toObject().value("invoiceDate")).addDays(400));
            const QJsonArray lines = purchase->doc.value("purchaseInventory").toArray();
            for (qsizetype i = 0; i < lines.size(); ++i)
                QCOMPARE(isoDay(lines.at(i).toObject().value("expiryDate")),
                         isoDay(v.toObject().value("purchaseInventory").toArray().at(i).toObject().value("expiryDate")).addDays(400));
        }
        for (const QJsonValue &v : seedJson("online_orders.json").toArray()) {
            const auto order = stored(backend, Kind::OnlineOrders, v.toObject().value("orderID").toString());
            QVERIFY(order);
            QCOMPARE(isoDay(order->doc.value("deliverBy")), isoDay(v.toObject().value("deliverBy")).addDays(400));
        }

        // What the counter sees: yesterday's bills, and stock current on that day.
        BackendTestClient client(backend.baseUrl());
        // The day before the seed day is the day before the base date moved by 400 days, so these
        // are the bills the files place just before their base date.
        const QStringList yesterday = invoiceIDs(dayHistory(client, day.addDays(-1)));
        QVERIFY2(yesterday.size() >= 2, qPrintable(yesterday.join(' ')));
        // The same bills must be gone from the day they have in the files, which shows that they
        // were moved and not copied.
        QVERIFY(invoiceIDs(dayHistory(client, base.addDays(-1))).isEmpty());
        verifyExpiriesAreCurrent(backend, day);
    }

    void seedDaySetting_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("env"); // BRIVANA_BACKEND_SEED_DATE, null: not set
        QTest::addColumn<QString>("day"); // empty: refused; "-": none given
        // A null QString leaves the variable out of the environment altogether, which is not the
        // same as setting it to empty text.
        QTest::newRow("not given") << QStringList{} << QString() << "-";
        QTest::newRow("option") << QStringList{"--seed-date", "2027-06-30"} << QString() << "2027-06-30";
        // 2028 is a leap year, so 29 February is accepted here; the same day in 2027 is refused in
        // a row below.
        QTest::newRow("option with =") << QStringList{"--seed-date=2028-02-29"} << QString() << "2028-02-29";
        QTest::newRow("environment") << QStringList{} << "2027-01-05" << "2027-01-05";
        // The two sources name different days, so the result shows which of them wins.
        QTest::newRow("option over environment") << QStringList{"--seed-date=2027-06-30"} << "2027-01-05" << "2027-06-30";
        QTest::newRow("no such day") << QStringList{"--seed-date", "2027-02-29"} << QString() << "";
        QTest::newRow("other form") << QStringList{"--seed-date", "30/06/2027"} << QString() << "";
        QTest::newRow("no value") << QStringList{"--seed-date"} << QString() << "";
        QTest::newRow("bad environment") << QStringList{} << "tomorrow" << "";
    }
    void seedDaySetting()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, env);
        QFETCH(QString, day);
        QProcessEnvironment environment;
        if (!env.isNull())
            environment.insert(QStringLiteral("BRIVANA_BACKEND_SEED_DATE"), env);
        QString error;
        // The first argument is the program name, as on a real command line, so the options start
        // at the second.
        const auto settings = BackendSettings::parse(QStringList{"brivana_backend_server"} + args, environment,
                                                     "/data/default.db", "/seed/default", &error);
        // A refusal has to name the expected form in its message. The return is needed because the
        // lines below read settings, which is empty here.
        if (day.isEmpty()) {
            QVERIFY(!settings);
            QVERIFY2(error.contains("yyyy-MM-dd"), qPrintable(error));
            return;
        }
        QVERIFY2(settings, qPrintable(error));
        // Not given is a valid outcome of its own: parsing succeeds and seedDate stays empty.
        if (day == QLatin1String("-"))
            QVERIFY(!settings->seedDate);
        else
            QCOMPARE(settings->seedDate, std::optional<QDate>(QDate::fromString(day, Qt::ISODate)));
    }

    // Tests see the files' own dates unless they ask for a day.
    void filesDatesByDefault()
    {
        BackendProcess backend;
        QVERIFY2(backend.start(), backend.output().constData());
        const QJsonObject first = seedJson("sales.json").toArray().first().toObject();
        const auto bill = stored(backend, Kind::Sales, first.value("invoiceID").toString());
        QVERIFY(bill);
        // The whole text is compared and not just the day, so without a seed day the value has to
        // stay exactly as the file has it.
        QCOMPARE(bill->doc.value("invoiceDate"), first.value("invoiceDate"));
    }

    void dateItCannotReadStopsTheSeed_data()
    {
        QTest::addColumn<QByteArray>("expiry");
        // Its form looks right, but there is no month 25, so a check of the pattern alone would
        // let it through.
        QTest::newRow("day and month swapped") << QByteArray("2027-25-11");
        QTest::newRow("words") << QByteArray("next year");
        QTest::newRow("a number") << QByteArray("20271125");
    }
    void dateItCannotReadStopsTheSeed()
    {
        QFETCH(QByteArray, expiry);
        QTemporaryDir dir;
        const QString seed = dir.filePath("seed");
        QVERIFY(QDir().mkpath(seed));
        // The folder gets three files of the demo seed and a vouchers.json written here, so a bad
        // date can be tried without touching the real files.
        for (const char *file : {"stores.json", "users.json", "seed_dates.json"})
            QVERIFY(QFile::copy(QStringLiteral(BRIVANA_SEED_DIR "/") + QLatin1String(file), seed + '/' + QLatin1String(file)));
        QFile vouchers(seed + "/vouchers.json");
        QVERIFY(vouchers.open(QIODevice::WriteOnly));
        // An expiry made of digits alone is written without quotes and becomes a JSON number. The
        // others are quoted and stay text, so both a wrong text and a wrong type are tried.
        const bool isText = !QRegularExpression("^\\d+$").match(QString::fromLatin1(expiry)).hasMatch();
        vouchers.write(R"([{"voucherCode": "5100000999", "storeID": "STR-0001", "dateOfExpiry": )"
                       + (isText ? '"' + expiry + '"' : expiry) + "}]");
        // Closing writes out what is still buffered; the loader opens the file by its path and
        // might otherwise read it incomplete.
        vouchers.close();

        Database db;
        db.open(dir.filePath("seed.sqlite3"));
        try {
            SeedLoader::load(db, seed, QDate(2027, 3, 1));
            // QFAIL marks the test as failed and returns, so the checks after the catch run only
            // when the loader has thrown.
            QFAIL("the seed was loaded");
        } catch (const SeedError &e) {
            // The message has to name both the field and the file, so that someone editing the
            // seed can find the bad date.
            QVERIFY2(QString::fromUtf8(e.what()).contains("dateOfExpiry"), e.what());
            QVERIFY2(QString::fromUtf8(e.what()).contains("vouchers.json"), e.what());
        }
        // Nothing of it was kept.
        QVERIFY(SeedLoader::isEmpty(db));
        // users.json is a copy of the demo's own file, so a count of 0 shows that one bad date
        // keeps out the good records of the other files as well.
        QCOMPARE(db.count(Kind::Users), 0);
    }

    // Each seeded invoice is of a supplier of its store and brings in batches of that store and
    // supplier, bought on its day, as many as the batch says it bought.
    void purchasesNameTheBatchesTheStockCameFrom()
    {
        const QJsonArray purchases = seedJson("purchases.json").toArray();
        QVERIFY(purchases.size() >= 3);
        const auto batches = byID(seedJson("inventory_batches.json").toArray(), "inventoryID");
        const auto suppliers = byID(seedJson("suppliers.json").toArray(), "supplierID");
        // Kept across all purchases and not per purchase, so a batch named by two different
        // invoices is caught too.
        QSet<QString> invoiced;
        for (const QJsonValue &v : purchases) {
            const QJsonObject purchase = v.toObject();
            const QString storeID = purchase.value("storeID").toString();
            const QJsonObject supplier = suppliers.value(purchase.value("supplierID").toString());
            // An unknown supplierID looks up an empty object, whose storeID is empty and does not
            // match the store of the purchase.
            QCOMPARE(supplier.value("storeID").toString(), storeID);
            QCOMPARE(purchase.value("GSTIN"), supplier.value("gst"));
            const QJsonArray lines = purchase.value("purchaseInventory").toArray();
            QVERIFY(!lines.isEmpty());
            QCOMPARE(purchase.value("noOfItems").toInt(), lines.size());
            double goods = 0;
            for (const QJsonValue &l : lines) {
                const QJsonObject line = l.toObject();
                const QString inventoryID = line.value("inventoryID").toString();
                QVERIFY2(!invoiced.contains(inventoryID), qPrintable(inventoryID)); // one invoice per batch
                invoiced.insert(inventoryID);
                // The batch and its invoice line hold the same facts under partly different names,
                // such as expDate and expiryDate, so a change to one seed file has to be made in
                // the other as well.
                const QJsonObject batch = batches.value(inventoryID);
                QCOMPARE(batch.value("storeID").toString(), storeID);
                QCOMPARE(batch.value("supplierID"), purchase.value("supplierID"));
                QCOMPARE(batch.value("skuID"), line.value("skuID"));
                QCOMPARE(batch.value("batchNo"), line.value("batchNo"));
                QCOMPARE(batch.value("expDate"), line.value("expiryDate"));
                QCOMPARE(batch.value("purchaseDate"), purchase.value("invoiceDate"));
                QCOMPARE(batch.value("purchaseID"), purchase.value("purchaseID"));
                // The line holds its amounts as text and the batch as a number. Free packs count
                // as bought: "10" purchased and "2" free must give a batch quantity of 12.
                const int bought = line.value("purchasedQuantity").toString().toInt() + line.value("freeQuantity").toString().toInt();
                QCOMPARE(batch.value("quantity").toInt(), bought);
                QVERIFY(isoDay(batch.value("expDate")) > isoDay(purchase.value("invoiceDate")));
                // Free packs cost nothing, so only the purchased ones are multiplied: 10 packs at
                // 40.50 with 2 free add 405.00.
                goods += line.value("purchasedPrice").toString().toDouble() * line.value("purchasedQuantity").toString().toInt();
            }
            // The sum may be off by less than 0.01 for each line, so an invoice of three lines
            // must agree to within 0.03.
            QVERIFY(std::abs(purchase.value("valueOfGoods").toDouble() - goods) < 0.01 * lines.size());
            QVERIFY(purchase.value("invoiceAmount").toDouble() >= purchase.value("valueOfGoods").toDouble());
        }
    }

    // What was bought stays apart from what is in stock: the stock never exceeds it, and the
    // batches that sold something show less in stock than they bought.
    void batchesKeepWhatWasBought()
    {
        int soldFrom = 0;
        for (const QJsonValue &v : seedJson("inventory_batches.json").toArray()) {
            const QJsonObject b = v.toObject();
            // The digits at the start of the pack text are its size, so "10 Tablets" gives 10. A
            // text without them gives 0, which std::max raises to 1 below so that such a pack
            // counts as one unit.
            const int packSize = QRegularExpression("^\\d+").match(b.value("pack").toString()).captured(0).toInt();
            // Both sides are counted in single units, because opening a pack moves stock from
            // packs to loose units. With packs of 10, a purchase of 12 packs is 120 units, and 11
            // packs with 7 loose units left are 117, so 3 were sold.
            const qint64 bought = qint64(b.value("quantity").toInt()) * std::max(packSize, 1) + b.value("tablets").toInt();
            const qint64 stock = qint64(b.value("sellableInventory").toInt()) * std::max(packSize, 1)
                                 + b.value("looseInventoryDetails").toObject().value("sellableInventory").toInt();
            QVERIFY2(stock <= bought, qPrintable(b.value("inventoryID").toString()));
            if (stock < bought)
                ++soldFrom;
        }
        // If no batch had sold anything, stock and purchase would be equal throughout and the
        // check above would not show that they are kept apart.
        QVERIFY(soldFrom > 0);
    }
};

QTEST_GUILESS_MAIN(TestSeedDates)
#include "test_seed_dates.moc"
