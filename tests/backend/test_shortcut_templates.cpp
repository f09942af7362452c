// The shortcut templates of the stand-in backend, over HTTP.
#include "backend/backend_test_client.h"
#include "database.h"
#include "seed_loader.h"
#include "shortcuts/models/shortcut_config.h"
#include "support/backend_process.h"

#include <QFile>
#include <QtTest>

namespace {
// Starts a backend process on a newly seeded SQLite file and asks it over HTTP for shortcut
// templates by name. initTestCase writes the file, starts the process and gets the session
// headers; the tests then share that backend and client and send GET requests. query() builds the
// usual request target with both values percent-encoded. Answers are held against the seed's JSON
// file, against fixed values, against the other demo template or against the shared refusal check.
const QString kPath = QStringLiteral("getShortcutsByName/");
// The order counts: this list is compared with the member order of the raw answer and with that of
// the parsed template, so a module added to the seed must be added here at the same place.
const QStringList kSeedModules{"global_navigation", "sales",    "purchase", "purchase_return", "add_inventory",
                               "inventory_transfer", "customer", "global_search"};
// A name that a query built by plain concatenation would split into other parameters.
const QString kAwkwardName = QStringLiteral("a&storeID=STR-0101&b=c #+d%41");

// Each value is encoded on its own, so its special characters cannot end it. kAwkwardName goes out
// as a%26storeID%3DSTR-0101%26b%3Dc%20%23%2Bd%2541; the final %41 becomes %2541, so a server
// decoding twice would read an A there and fail the comparison.
QString query(const QString &templateName, const QString &storeID = kDemoStore)
{
    return kPath + "?templateName=" + QString::fromLatin1(QUrl::toPercentEncoding(templateName))
           + "&storeID=" + QString::fromLatin1(QUrl::toPercentEncoding(storeID));
}

// Takes the expected template straight from the seed file, without going through the database or
// the backend. An unreadable file and an unknown name both give an empty object.
QJsonObject seededTemplate(const QString &name)
{
    // The seed directory macro must expand to a string literal, because it is joined to the file
    // name at compile time.
    QFile file(QStringLiteral(BRIVANA_SEED_DIR "/shortcut_templates.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QJsonValue &record : QJsonDocument::fromJson(file.readAll()).array())
        if (record.toObject().value("templateName").toString() == name)
            return record.toObject();
    return {};
}
} // namespace

class TestShortcutTemplates : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the client goes before the process it talks to.
    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_session;

private slots:
    void initTestCase()
    {
        // The demo data plus a template whose name only survives when the query is read decoded.
        const QString path = m_backend.scratchDir() + QStringLiteral("/templates.sqlite3");
        {
            // The inner block closes and destroys the database object before the backend is
            // started on the same file.
            Database db;
            db.open(path);
            SeedLoader::load(db, QStringLiteral(BRIVANA_SEED_DIR));
            StoredDocument awkward;
            awkward.id = kAwkwardName;
            awkward.doc = QJsonObject{{"templateName", kAwkwardName},
                                      {"displayName", "Awkward"},
                                      {"shortcuts", QJsonObject{{"sales", QJsonArray{}}}}};
            db.put(Kind::ShortcutTemplates, awkward);
            db.close();
        }
        // A failed check leaves initTestCase at once, and Qt Test then runs none of the tests, so
        // none of them meets a null m_client.
        QVERIFY2(m_backend.start(path), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_session = m_client->sessionHeaders(kDemoPhone, kDemoStore);
    }

    void answersTheStoredTemplateInItsOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("firstBinding"); // of "open_sales"
        QTest::newRow("default") << "default" << "Alt+S";
        QTest::newRow("function keys") << "function_keys" << "Ctrl+F1";
    }
    void answersTheStoredTemplateInItsOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, firstBinding);
        const HttpResult r = m_client->get(query(name), m_session);
        QCOMPARE(r.status, 200);
        QVERIFY2(r.isJsonObject(), r.body.constData());
        // QJsonObject keeps its members sorted by key, so this equality says nothing about order.
        // That is why the raw body is searched below.
        QCOMPARE(r.object(), seededTemplate(name));
        // Members in the order the app writes them, then the modules as the seed lists them.
        qsizetype last = -1;
        // indexOf gives -1 for a missing member. As last also starts at -1 and the test is
        // strictly greater, even a missing first member fails, and an empty {} cannot pass.
        for (const char *member : {"templateName", "displayName", "description", "isActive", "shortcuts"}) {
            const qsizetype at = r.body.indexOf(QByteArray("\"") + member + "\":");
            QVERIFY2(at > last, member);
            last = at;
        }
        QCOMPARE(jsonMemberOrder(r.body, QStringLiteral("shortcuts")), kSeedModules);
        const QJsonArray navigation = r.object().value("shortcuts").toObject().value("global_navigation").toArray();
        QCOMPARE(navigation.first().toObject().value("action").toString(), QStringLiteral("open_sales"));
        QCOMPARE(navigation.first().toObject().value("keyCombination").toString(), firstBinding);
        QCOMPARE(ShortcutTemplate::fromJsonText(r.body).getAvailableModules(), kSeedModules);
    }

    // Every action the counter acts on is bound in both demo templates, never to the same keys.
    void theSecondTemplateBindsEveryActionElsewhere()
    {
        const ShortcutTemplate standard = ShortcutTemplate::fromJsonText(m_client->get(query("default"), m_session).body);
        const ShortcutTemplate other = ShortcutTemplate::fromJsonText(m_client->get(query("function_keys"), m_session).body);
        QCOMPARE(other.templateName, QStringLiteral("function_keys"));
        QCOMPARE(other.displayName, QStringLiteral("Function keys"));
        int compared = 0;
        // Pairs the bindings by module and action: open_sales, for instance, has Alt+S in one
        // template and Ctrl+F1 in the other. Different actions may still share keys across the two
        // templates.
        for (const QString &module : standard.getAvailableModules()) {
            for (const ShortcutConfig &config : standard.getShortcutsForModule(module)) {
                const auto counterpart = other.getShortcutForAction(module, config.action);
                // Must come before the next check, which dereferences counterpart; a failed
                // QVERIFY2 returns from the test.
                QVERIFY2(counterpart, qPrintable(module + " " + config.action));
                // Case is ignored, so Alt+S against alt+s would count as the same keys.
                QVERIFY2(counterpart->keyCombination.compare(config.keyCombination, Qt::CaseInsensitive) != 0,
                         qPrintable(module + " " + config.action));
                ++compared;
            }
        }
        // A default template without modules would skip both loops and pass unnoticed.
        QVERIFY(compared > 0);
    }

    // Names match exactly: neither case nor a trailing blank is forgiven. The last row sends no
    // parameters at all, not even a store ID, and still gets the empty object.
    void unknownNamesGetAnEmptyObject_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("unknown") << query("no_such_template");
        QTest::newRow("other case") << query("Default");
        QTest::newRow("trailing blank") << query("default ");
        QTest::newRow("empty name") << query("");
        QTest::newRow("no query") << kPath;
    }
    void unknownNamesGetAnEmptyObject()
    {
        QFETCH(QString, target);
        const HttpResult r = m_client->get(target, m_session);
        QCOMPARE(r.status, 200);
        // Comparing bytes rather than parsed JSON also rules out null, an empty list or an empty
        // body, which object() could blur.
        QCOMPARE(r.body, QByteArray("{}"));
    }

    void queryValuesAreReadDecoded()
    {
        const HttpResult r = m_client->get(query(kAwkwardName), m_session);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("templateName").toString(), kAwkwardName);
        QCOMPARE(r.object().value("displayName").toString(), QStringLiteral("Awkward"));
        // Concatenated instead of encoded, the name is cut at its "&" and its store ID is taken.
        verifyRefused(m_client->get(kPath + "?templateName=" + kAwkwardName + "&storeID=" + kDemoStore, m_session));
        // An encoded store ID is one value too: with "&" it names no store of this user.
        verifyRefused(m_client->get(query("default", kDemoStore + "&storeID=" + kDemoStore), m_session));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("phone"); // empty: no session
        QTest::addColumn<QString>("headerStore");
        QTest::addColumn<QString>("queryStore");
        QTest::newRow("no cookie") << "" << kDemoStore << kDemoStore;
        QTest::newRow("another business's store in the header") << kDemoPhone << kOtherStore << kOtherStore;
        // The header names the user's own store here, so the query value alone must cause the
        // refusal.
        QTest::newRow("another business's store in the query") << kDemoPhone << kDemoStore << kOtherStore;
        QTest::newRow("other owner on the demo store") << kOtherPhone << kDemoStore << kDemoStore;
    }
    void refusals()
    {
        QFETCH(QString, phone);
        QFETCH(QString, headerStore);
        QFETCH(QString, queryStore);
        // Without a phone the store header is still sent, so the session is all that is missing.
        const Headers headers = phone.isEmpty() ? Headers{{"storeID", headerStore.toUtf8()}}
                                                : m_client->sessionHeaders(phone, headerStore);
        // The template exists, and an unknown name would get 200 with {}, so a refusal here is
        // about access and not about the name.
        verifyRefused(m_client->get(query("default", queryStore), headers));
    }

    void eachUserReadsOnOwnStores_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("headerStore");
        QTest::addColumn<QString>("queryStore");
        QTest::newRow("other owner on his store") << kOtherPhone << kOtherStore << kOtherStore;
        // The store in the query may differ from the one in the header as long as both belong to
        // the user.
        QTest::newRow("owner names his second store") << kDemoPhone << kDemoStore << kDemoSecondStore;
    }
    void eachUserReadsOnOwnStores()
    {
        QFETCH(QString, phone);
        QFETCH(QString, headerStore);
        QFETCH(QString, queryStore);
        const HttpResult r = m_client->get(query("function_keys", queryStore), m_client->sessionHeaders(phone, headerStore));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("templateName").toString(), QStringLiteral("function_keys"));
    }
};

// The tests need no GUI, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestShortcutTemplates)
#include "test_shortcut_templates.moc"
