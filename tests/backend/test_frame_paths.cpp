// The paths behind the application frame: notifications, the user's profile, the version
// document with its installer, and the store's order page.
#include "backend/backend_test_client.h"
#include "database.h"
#include "support/backend_process.h"
#include "support/seed_files.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Holds <, >, double quotes and &, so one customer name shows whether the order page escapes each
// of them.
const QString kTrickyName = QStringLiteral("<script>alert(\"x\")</script> & Co");
const QString kHiddenPhone = QStringLiteral("+919999912345");
// The order matters: pidFileAndMailAccountOfAnotherInstance pairs these by index with its values
// for mailID, appPassKey and recieverMailID.
const char *const kMailVariables[] = {"BRIVANA_BACKEND_MAIL_SENDER", "BRIVANA_BACKEND_MAIL_APP_PASSWORD",
                                      "BRIVANA_BACKEND_MAIL_RECEIVER"};

// Dates are relative to the moment of the run, so the tests hold on any day. A negative
// deliverInDays makes an overdue order, and a smaller orderedHoursAgo a newer one. The phone and
// street are there so that the order page can be checked for leaving them out.
StoredDocument order(const QString &id, const QString &storeID, const QString &status, int deliverInDays,
                     int orderedHoursAgo, const QString &customer = QStringLiteral("Test Customer"))
{
    const QDateTime ordered = QDateTime::currentDateTime().addSecs(-3600LL * orderedHoursAgo);
    StoredDocument record;
    record.id = id;
    record.storeID = storeID;
    record.doc = QJsonObject{{"orderID", id},
                             {"storeID", storeID},
                             {"customerName", customer},
                             {"customerPhone", kHiddenPhone},
                             {"deliveryAddress", "12, Hidden Street"},
                             {"orderedAt", ordered.toString(Qt::ISODate)},
                             {"deliverBy", QDate::currentDate().addDays(deliverInDays).toString(Qt::ISODate)},
                             {"status", status},
                             {"itemCount", 2},
                             {"totalAmount", 310.5}};
    return record;
}

// Every key of a JSON value, at any depth.
void collectKeys(const QJsonValue &value, QStringList &keys)
{
    // An array adds no key of its own but is searched item by item, and a plain value ends the
    // recursion. For {"bank": {"cards": [{"pinHash": "h"}]}} the keys gathered are bank, cards and
    // pinHash.
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            collectKeys(item, keys);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            keys.append(it.key());
            collectKeys(it.value(), keys);
        }
    }
}

} // namespace

// The tests share one backend and database, and QtTest runs them in the order declared. That order
// counts: notificationListsOnlyUploadedDrafts compares the reply with the full seed file, so it
// has to run before closedDraftLeavesTheNotifications, which closes DRF-0002 for good.
// initTestCase prepares the orders and the planted secrets that later tests look for.
class TestFramePaths : public QObject {
    Q_OBJECT

private:
    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;

    // Takes the client as an argument because two instances are asked: the shared one and the one
    // with its own mail account. A reply other than 200 becomes an empty object, whose fields read
    // as empty texts, so the callers' comparisons fail rather than crash.
    static QJsonObject mailDetails(BackendTestClient &client)
    {
        const HttpResult r = client.postForm("getBrivanaConfig/", {{"key", "mailDetails"}},
                                             client.sessionHeaders(kDemoPhone, kDemoStore));
        return r.status == 200 ? r.object() : QJsonObject();
    }

    // Signs in anew for each call. Phone and store are separate arguments so that the refusal
    // tests can pair a user with a store that is not theirs.
    HttpResult notifications(const QString &phone, const QString &store)
    {
        return m_client->get("getBrivanaNotification/", m_client->sessionHeaders(phone, store));
    }

private slots:
    void initTestCase()
    {
        // The backend takes its mail settings from the environment it is started with. Values left
        // in the caller's shell would replace the defaults that mailDetailsDefaultToTheDemoSink
        // expects, so they are cleared before the first start.
        for (const char *name : kMailVariables)
            qunsetenv(name);
        // Seed once, then, with the service stopped, give the second store and the other business
        // orders of known dates and slip secrets into a user's document.
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_backend.stop();
        {
            Database db;
            db.open(m_backend.dbPath());
            // With the seeded orders gone, the second store's counts come from T-1 to T-5 alone.
            // The other business's store gets no new ones, which is what notificationWithoutOrders
            // needs.
            for (const QString &store : {kDemoSecondStore, kOtherStore})
                for (const StoredDocument &seeded : db.listByStore(Kind::OnlineOrders, store))
                    db.remove(Kind::OnlineOrders, seeded.id, store);
            // By age the orders run T-5 (2 hours), T-4 (10), T-1 (30), T-2 (90), T-3 (100).
            // Delivery dates lie three days from today, so a run that crosses midnight turns 3
            // into 2 and -3 into -4, and no order changes sides.
            db.put(Kind::OnlineOrders, order("T-1", kDemoSecondStore, "placed", 3, 30));
            db.put(Kind::OnlineOrders, order("T-2", kDemoSecondStore, "packed", -3, 90));
            db.put(Kind::OnlineOrders, order("T-3", kDemoSecondStore, "delivered", -3, 100));
            db.put(Kind::OnlineOrders, order("T-4", kDemoSecondStore, "cancelled", 3, 10));
            db.put(Kind::OnlineOrders, order("T-5", kDemoSecondStore, "outForDelivery", 3, 2, kTrickyName));
            // Secrets are planted at three depths: appPassKey at the top, salt inside an object,
            // and pinHash inside an object in an array. The harmless ifsc sits beside them to show
            // that filtering does not drop the whole branch. json() makes SQLite store bank as an
            // object rather than as a text. The expected 1 is the number of rows changed, so a
            // missing USR-0004 fails here.
            QCOMPARE(db.exec("UPDATE users SET doc = json_set(doc, '$.appPassKey', 'secret-key', '$.bank', "
                             "json('{\"salt\": \"s1\", \"ifsc\": \"DEMO0001\", \"cards\": [{\"pinHash\": \"h\"}]}')) "
                             "WHERE id = ?",
                             {QStringLiteral("USR-0004")}),
                     1);
            db.close();
        }
        // Started again on the same database file, so the changes above are what it serves. The
        // client is made only now, from the address of this second start.
        QVERIFY2(m_backend.start(m_backend.dbPath()), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
    }

    void notificationCountsOpenOrdersByDeliveryDate()
    {
        const HttpResult r = notifications(kDemoPhone, kDemoSecondStore);
        QCOMPARE(r.status, 200);
        const QJsonObject o = r.object();
        // T-1 and T-5 are due ahead, T-2 is overdue; delivered and cancelled ones do not count.
        QCOMPARE(o.value("count_delivery_in").toInt(-1), 2);
        QCOMPARE(o.value("count_delivery_by").toInt(-1), 1);
        // A JSON number is a double to Qt, so this rules out a count sent as text.
        QVERIFY(o.value("count_delivery_in").isDouble());
        QCOMPARE(o.value("orderID").toString(), QStringLiteral("T-5"));
        QVERIFY(o.value("purchase_drafts").isArray());
    }

    void notificationWithoutOrders()
    {
        const HttpResult r = notifications(kOtherPhone, kOtherStore);
        QCOMPARE(r.status, 200);
        const QJsonObject o = r.object();
        // The fallback of -1 tells a missing count from a real zero; with toInt's usual 0 a
        // missing field would pass.
        QCOMPARE(o.value("count_delivery_in").toInt(-1), 0);
        QCOMPARE(o.value("count_delivery_by").toInt(-1), 0);
        // The key has to be present and hold null; leaving it out is not accepted.
        QVERIFY(o.contains("orderID"));
        QVERIFY(o.value("orderID").isNull());
        // The other business's own uploaded draft is there.
        const QJsonArray drafts = o.value("purchase_drafts").toArray();
        QCOMPARE(drafts.size(), 1);
        QCOMPARE(drafts.at(0).toObject().value("draftID").toString(), QStringLiteral("DRF-0005"));
    }

    void notificationOfSeededOrders()
    {
        // The demo store's newest seeded order, and no more open orders counted than it has.
        QString newest;
        QString newestAt;
        int open = 0;
        for (const QJsonValue &v : seedFile("online_orders.json")) {
            const QJsonObject o = v.toObject();
            if (o.value("storeID").toString() != kDemoStore)
                continue;
            // ISO date texts of one format sort as their times do, so comparing strings is enough.
            // newestAt starts empty, which is less than any text, so the first order with a time
            // is taken. On equal times the earlier one in the file stays.
            if (o.value("orderedAt").toString() > newestAt) {
                newestAt = o.value("orderedAt").toString();
                newest = o.value("orderID").toString();
            }
            const QString status = o.value("status").toString();
            // The condition adds 1 for an order that is neither delivered nor cancelled, and 0
            // otherwise.
            open += status != "delivered" && status != "cancelled";
        }
        QVERIFY(!newest.isEmpty());
        const QJsonObject o = notifications(kDemoPhone, kDemoStore).object();
        QCOMPARE(o.value("orderID").toString(), newest);
        // Only the sum is compared, because how open orders split into due and overdue depends on
        // today's date. The -1 fallbacks pull the sum down if a count is missing.
        QCOMPARE(o.value("count_delivery_in").toInt(-1) + o.value("count_delivery_by").toInt(-1), open);
    }

    void notificationListsOnlyUploadedDrafts()
    {
        QMap<QString, QString> expected; // draftID to invoiceNo
        bool otherKindSeeded = false;
        for (const QJsonValue &v : seedFile("purchase_drafts.json")) {
            const QJsonObject d = v.toObject();
            if (d.value("storeID").toString() != kDemoStore)
                continue;
            if (d.value("draftType").toString() == "aiUpload")
                expected.insert(d.value("draftID").toString(), d.value("invoiceNo").toString());
            else
                otherKindSeeded = true;
        }
        // These two guard the test itself: without several uploaded drafts and at least one of
        // another kind in the seed, the comparison below would say nothing about the filter.
        QVERIFY(expected.size() >= 2);
        QVERIFY(otherKindSeeded);

        const QJsonArray drafts = notifications(kDemoPhone, kDemoStore).object().value("purchase_drafts").toArray();
        QMap<QString, QString> listed;
        for (const QJsonValue &v : drafts) {
            const QJsonObject d = v.toObject();
            QVERIFY(d.value("draftID").isString());
            QVERIFY(d.value("invoiceNo").isString());
            QVERIFY2(!d.contains("line_items"), "the list carries summaries only");
            listed.insert(d.value("draftID").toString(), d.value("invoiceNo").toString());
        }
        // The maps must match in both directions, so an extra draft fails as a missing one does.
        // QMap sorts by draftID, so the order of the reply is not checked.
        QCOMPARE(listed, expected);
    }

    void closedDraftLeavesTheNotifications()
    {
        const Headers owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        // Asks the backend again on each call, so the checks before and after closing see its
        // current state and not a kept list.
        auto listed = [&] {
            QStringList ids;
            for (const QJsonValue &v : m_client->get("getBrivanaNotification/", owner).object().value("purchase_drafts").toArray())
                ids.append(v.toObject().value("draftID").toString());
            return ids;
        };
        // Shows that the draft is listed at first; without this its absence later would prove
        // nothing.
        QVERIFY(listed().contains("DRF-0002"));
        const HttpResult closed =
            m_client->postJson("updatePurchaseDraftStatus/", {{"draftID", "DRF-0002"}, {"invoiceNo", "INV/2026/1"}}, owner);
        QCOMPARE(closed.status, 200);
        QCOMPARE(closed.object().value("draftID").toString(), QStringLiteral("DRF-0002"));
        QCOMPARE(closed.object().value("invoiceNo").toString(), QStringLiteral("INV/2026/1"));
        QCOMPARE(closed.object().value("status").toString(), QStringLiteral("closed"));
        QVERIFY(!listed().contains("DRF-0002"));
        QVERIFY(listed().contains("DRF-0001"));
        // A closed draft cannot be closed twice: the second request finds no open one and gets
        // 404.
        QCOMPARE(m_client->postJson("updatePurchaseDraftStatus/", {{"draftID", "DRF-0002"}}, owner).status, 404);
    }

    void notificationRefusals()
    {
        // Three kinds of refusal: a store named without a session, the owner of another business,
        // and a cashier signed in for the second store.
        verifyRefused(m_client->get("getBrivanaNotification/", {{"storeID", kDemoStore.toUtf8()}}));
        verifyRefused(notifications(kOtherPhone, kDemoSecondStore));
        verifyRefused(notifications(kCashierPhone, kDemoSecondStore));
    }

    void userProfile_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("userID");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QStringList>("roles");
        QTest::newRow("owner") << kDemoPhone << "USR-0001" << "Anil" << QStringList{"Owner"};
        QTest::newRow("cashier") << kCashierPhone << "USR-0002" << "Revathi"
                                 << QStringList{"Pharmacist Front Desk (Cashier)"};
        // USR-0004 is the user whose document initTestCase filled with secrets, so this row is the
        // one that puts the key and value checks below to the hardest test.
        QTest::newRow("manager") << QStringLiteral("9876543213") << "USR-0004" << "Deepa" << QStringList{"Store Manager"};
    }
    void userProfile()
    {
        QFETCH(QString, phone);
        QFETCH(QString, userID);
        QFETCH(QString, firstName);
        QFETCH(QStringList, roles);
        // The user comes from the session; a userID in the query changes nothing.
        const HttpResult r =
            m_client->get("getUserDataBasedOnUserID/?userID=USR-0101", m_client->sessionHeaders(phone, kDemoStore));
        QCOMPARE(r.status, 200);
        const QJsonObject result = r.object().value("result").toObject();
        QCOMPARE(result.value("userID").toString(), userID);
        QCOMPARE(result.value("firstName").toString(), firstName);
        // Sign-in takes the ten digits, while the profile holds the number with its country code:
        // 9876543213 comes back as +919876543213.
        QCOMPARE(result.value("phoneNumber").toString(), QStringLiteral("+91") + phone);
        QVERIFY(result.value("lastName").isString());
        QVERIFY(result.contains("email"));
        QStringList replied;
        for (const QJsonValue &v : r.object().value("roles").toArray())
            replied.append(v.toString());
        QCOMPARE(replied, roles);

        QStringList keys;
        collectKeys(r.json().object(), keys);
        // Matched anywhere in a key and in either case, so appPassKey, pinHash and salt are all
        // caught. A new profile field whose name merely contains one of these words would fail the
        // test too.
        static const QRegularExpression secret(QStringLiteral("pass|hash|salt"), QRegularExpression::CaseInsensitiveOption);
        for (const QString &key : std::as_const(keys))
            QVERIFY2(!secret.match(key).hasMatch(), qPrintable(key));
        // The raw body is searched as well, since a secret value could stand under a key with a
        // harmless name.
        QVERIFY(!r.body.contains("pbkdf2"));
        QVERIFY(!r.body.contains("secret-key"));
    }

    void userProfileKeepsHarmlessNestedFields()
    {
        const HttpResult r = m_client->get("getUserDataBasedOnUserID/", m_client->sessionHeaders("9876543213", kDemoStore));
        const QJsonObject bank = r.object().value("result").toObject().value("bank").toObject();
        QCOMPARE(bank.value("ifsc").toString(), QStringLiteral("DEMO0001"));
        QVERIFY(!bank.contains("salt"));
        // Filtering removes keys, not array items: [{"pinHash": "h"}] becomes [{}], so the array
        // keeps its one element and that element is empty.
        QCOMPARE(bank.value("cards").toArray().size(), 1);
        QVERIFY(bank.value("cards").toArray().at(0).toObject().isEmpty());
    }

    void userProfileRefusals()
    {
        verifyRefused(m_client->get("getUserDataBasedOnUserID/", {{"storeID", kDemoStore.toUtf8()}}));
        verifyRefused(m_client->get("getUserDataBasedOnUserID/", m_client->sessionHeaders(kDemoPhone, kOtherStore)));
    }

    void versionDetailsPointsAtTheServedInstaller()
    {
        const HttpResult r = m_client->get("versionDetails/");
        QCOMPARE(r.status, 200);
        const QJsonObject o = r.object();
        QVERIFY(o.value("version").toString().startsWith("BRIVANA_WEB_APP:"));
        QVERIFY(o.contains("release_notes"));
        const QString sha = o.value("sha256").toString();
        // Only lower-case digits are accepted, since the text is compared below with toHex(),
        // which writes lower case.
        QVERIFY2(QRegularExpression("^[0-9a-f]{64}$").match(sha).hasMatch(), qPrintable(sha));
        const QString url = o.value("download_url").toString();
        // Must hold before the fetch below, which cuts the base address off by its length to get
        // the path the client takes.
        QVERIFY2(url.startsWith(m_backend.baseUrl()), qPrintable(url));

        // Fetched without a session, as the updater does.
        BackendTestClient plain(m_backend.baseUrl());
        const HttpResult file = plain.get(url.mid(m_backend.baseUrl().size()));
        QCOMPARE(file.status, 200);
        QVERIFY(file.header("content-type").startsWith("application/octet-stream"));
        QVERIFY2(file.body.size() >= 1024 && file.body.size() <= 64 * 1024, QByteArray::number(file.body.size()));
        QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(file.body, QCryptographicHash::Sha256).toHex()), sha);
        // The same bytes on every fetch.
        QCOMPARE(plain.get(url.mid(m_backend.baseUrl().size())).body, file.body);
    }

    void orderPageListsTheStoresOrdersEscaped()
    {
        // A signed-in user of the store (the owner); the store is named by the query.
        const Headers owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        const HttpResult r = m_client->get("filter_orders/?isProd=false&storeID=" + kDemoSecondStore, owner);
        QCOMPARE(r.status, 200);
        QVERIFY(r.header("content-type").startsWith("text/html"));
        const QString page = QString::fromUtf8(r.body);
        // Looks for the whole cell, so an id cannot match inside other text. All five are
        // expected: unlike the notification counts, the page also lists delivered and cancelled
        // orders.
        for (const char *id : {"T-1", "T-2", "T-3", "T-4", "T-5"})
            QVERIFY2(page.contains(QStringLiteral("<td>%1</td>").arg(QLatin1String(id))), id);
        QVERIFY(page.contains("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; Co"));
        // This covers the whole page, so the page itself cannot carry a plain script tag either.
        QVERIFY(!page.contains("<script>"));
        QVERIFY(!page.contains(kHiddenPhone));
        QVERIFY(!page.contains("Hidden Street"));
        // The loop above has found both cells, so neither indexOf is -1 and the comparison is a
        // real one.
        QVERIFY(page.indexOf("<td>T-5</td>") < page.indexOf("<td>T-1</td>")); // newest first
        // Only that store's orders.
        for (const QJsonValue &v : seedFile("online_orders.json"))
            QVERIFY(!page.contains(v.toObject().value("orderID").toString()));
        QVERIFY(page.contains("test environment"));
        QVERIFY(QString::fromUtf8(m_client->get("filter_orders/?isProd=true&storeID=" + kDemoSecondStore, owner).body)
                    .contains("production environment"));
    }

    void mailDetailsDefaultToTheDemoSink()
    {
        // The seeded document is filled from the settings, here their defaults.
        const QJsonObject mail = mailDetails(*m_client);
        QCOMPARE(mail.value("mailID").toString(), QStringLiteral("brivana-logs@localhost"));
        QCOMPARE(mail.value("appPassKey").toString(), QStringLiteral("brivana-demo-mail"));
        QCOMPARE(mail.value("recieverMailID").toString(), QStringLiteral("support@localhost"));
    }

    void pidFileAndMailAccountOfAnotherInstance()
    {
        const QString values[] = {"logs@mail.test", "app-pass-7", "desk@mail.test"};
        for (int i = 0; i < 3; ++i)
            qputenv(kMailVariables[i], values[i].toUtf8());
        BackendProcess other;
        const bool started = other.start();
        // The variables are needed only while the other instance starts. They are cleared before
        // its result is checked, because a failed QVERIFY2 returns at once and would leave them
        // set for later tests.
        for (const char *name : kMailVariables)
            qunsetenv(name);
        QVERIFY2(started, other.output().constData());

        BackendTestClient client(other.baseUrl());
        const QJsonObject mail = mailDetails(client);
        QCOMPARE(mail.value("mailID").toString(), values[0]);
        QCOMPARE(mail.value("appPassKey").toString(), values[1]);
        QCOMPARE(mail.value("recieverMailID").toString(), values[2]);

        QFile pidFile(other.dbPath() + ".pid");
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const QByteArray text = pidFile.readAll();
        pidFile.close();
        QVERIFY2(text.endsWith('\n'), text.constData());
        bool isNumber = false;
        const qint64 pid = text.trimmed().toLongLong(&isNumber);
        // toLongLong gives 0 when the text is not a number, so the flag and the range are both
        // checked before the pid goes into a path.
        QVERIFY2(isNumber && pid > 0, text.constData());
        // That process is the instance on this database.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QVERIFY(cmdline.open(QIODevice::ReadOnly));
        QVERIFY(cmdline.readAll().split('\0').contains(QFile::encodeName(other.dbPath())));

        other.stop(); // SIGTERM: a clean exit
        // The pid file has to be gone once the instance has stopped, so one that is still there
        // points to a running instance or an unclean end.
        QVERIFY(!QFile::exists(other.dbPath() + ".pid"));
    }

    void orderPageRefusesBadQueries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::newRow("isProd missing") << "storeID=" + kDemoStore << 400;
        QTest::newRow("isProd not a truth value") << "isProd=yes&storeID=" + kDemoStore << 400;
        // isProd is judged as input, so a missing or odd value is 400. A missing store is treated
        // as one that is not found, the same 404 as for an unknown id.
        QTest::newRow("store missing") << QStringLiteral("isProd=true") << 404;
        QTest::newRow("unknown store") << QStringLiteral("isProd=true&storeID=STR-9999") << 404;
        // Decodes to ' OR 1=1 -- and has to be looked up as an ordinary store id that does not
        // exist.
        QTest::newRow("injection as store") << QStringLiteral("isProd=true&storeID=%27%20OR%201%3D1%20--") << 404;
    }
    void orderPageRefusesBadQueries()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        const HttpResult r = m_client->get("filter_orders/?" + query, m_client->sessionHeaders(kDemoPhone, kDemoStore));
        QCOMPARE(r.status, status);
        // A refusal is still an HTML page, and the missing table shows that no order list was sent
        // with it.
        QVERIFY(r.header("content-type").startsWith("text/html"));
        QVERIFY(!r.body.contains("<table>"));
    }
};

QTEST_GUILESS_MAIN(TestFramePaths)
#include "test_frame_paths.moc"
