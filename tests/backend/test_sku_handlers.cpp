// The medicine lookup and SKU creation paths of the stand-in backend, over HTTP.
#include "backend/backend_test_client.h"
#include "database.h"
#include "support/backend_process.h"

#include <QRegularExpression>
#include <QtTest>

namespace {
// The search alone sits under the "medicineSearch/" prefix; searchIsOnlyUnderItsPrefix checks that
// the bare path gives 404.
const QString kSearch = QStringLiteral("medicineSearch/searchMedicineFromWeb/");
const QString kScrap = QStringLiteral("scrapMedicineFromWeb/");
const QString kUpload = QStringLiteral("uploadOrRequestNewSku/");

// A complete creation body that the service accepts as it stands; badCreationsAreRefused spoils
// one key of it at a time. All values are text, "false" included. The "skuName" is the product
// name plus the pack, and it is the name by which repeats are recognised.
QJsonObject newSku(const QString &name, const QString &hsn = QStringLiteral("30049099"))
{
    return QJsonObject{{"skuName", name + " 10 Tablets"},
                       {"product_name", name},
                       {"marketed_by", "Test Remedies"},
                       {"packagingType", "Strip"},
                       {"pack", "10 Tablets"},
                       {"hsn", hsn},
                       {"salt_composition", "Paracetamol (500mg)"},
                       {"category", "Medicine"},
                       {"strength", "500 mg"},
                       {"form", "Tablet"},
                       {"prescription_req", "false"},
                       {"imageLink", "https://medicine-lookup.example/medicine/x"}};
}

// A body that is not an array gives an empty list, the same as a search without hits, so check the
// status before comparing with an empty list.
QStringList namesOf(const HttpResult &r)
{
    QStringList names;
    for (const QJsonValue &v : r.json().array())
        names << v.toObject().value("medicine_name").toString();
    return names;
}
} // namespace

class TestSkuHandlers : public QObject {
    Q_OBJECT

private:
    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_session;

    // Needs a running service and must be called again after a restart. A failing QVERIFY here
    // leaves only this function: the failure is recorded, but the calling test runs on.
    void connect()
    {
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_session = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        QVERIFY(!m_session.first().second.isEmpty());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        connect();
    }

    void searchNeedsNoSession()
    {
        // No headers are passed at all, unlike for the other two paths, which refuse such a
        // request with 403.
        const HttpResult r = m_client->postForm(kSearch, {{"medicine_name", "pyrexol"}});
        QCOMPARE(r.status, 200);
        QVERIFY(r.json().isArray());
        QCOMPARE(namesOf(r), (QStringList{"Pyrexol 500 Tablet", "Pyrexol 650 Tablet"}));
        for (const QJsonValue &v : r.json().array()) {
            const QJsonObject candidate = v.toObject();
            // QJsonObject returns its keys sorted, so comparing the whole list also shows that
            // there are no further keys.
            QCOMPARE(candidate.keys(), (QStringList{"medicine_name", "medicine_url"}));
            QVERIFY(candidate.value("medicine_url").toString().startsWith("https://"));
        }
    }

    // All the words must occur in the name, in any order and also as part of a longer word:
    // "derma" finds "Dermaclear". An empty query gives no names rather than all of them, and "%"
    // is looked for as a plain character.
    void searchMatchesEveryWord_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("two words, any case") << "PYREXOL 650" << QStringList{"Pyrexol 650 Tablet"};
        QTest::newRow("words in another order") << "cream derma" << QStringList{"Dermaclear Cream"};
        QTest::newRow("blanks around") << "  ecoprin  " << QStringList{"Ecoprin 75 Tablet"};
        QTest::newRow("nothing matches") << "zzzz" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("quote stays a value") << "' OR 1=1 --" << QStringList{};
        QTest::newRow("like wildcard stays a value") << "%" << QStringList{};
    }
    void searchMatchesEveryWord()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        const HttpResult r = m_client->postForm(kSearch, {{"medicine_name", query}});
        // Comes first because an error body would also give an empty list and so satisfy the rows
        // that expect no names.
        QCOMPARE(r.status, 200);
        QCOMPARE(namesOf(r), names);
    }

    void searchIsOnlyUnderItsPrefix()
    {
        QCOMPARE(m_client->postForm("searchMedicineFromWeb/", {{"medicine_name", "pyrexol"}}, m_session).status, 404);
    }

    void scrapGivesTheElevenKeys()
    {
        // The URL is taken from a search result and not written out, so the test follows the same
        // two steps as a user of the lookup. The name "ignored" matches nothing; details in the
        // answer show that the URL comes first.
        const HttpResult found = m_client->postForm(kSearch, {{"medicine_name", "budecort"}});
        const QJsonObject candidate = found.json().array().first().toObject();
        const HttpResult r = m_client->postForm(
            kScrap, {{"medicine_url", candidate.value("medicine_url").toString()}, {"medicine_name", "ignored"}},
            m_session);
        QCOMPARE(r.status, 200);
        const QJsonObject details = r.object();
        QStringList keys = details.keys();
        QCOMPARE(keys, (QStringList{"category", "form", "gst", "hsn", "marketed_by", "medicine_name", "pack",
                                    "packagingType", "prescription_req", "salt_composition", "strength"}));
        // The rate of its HSN, as the choice list writes it.
        QCOMPARE(details.value("gst").toString(), QStringLiteral("5%"));
        QCOMPARE(details.value("medicine_name").toString(), QStringLiteral("Budecort 0.5 Respules"));
        QCOMPARE(details.value("packagingType").toString(), QStringLiteral("Respule"));
        QCOMPARE(details.value("prescription_req").toString(), QStringLiteral("true"));
        for (const QJsonValue &v : details)
            QVERIFY(v.isString());
    }

    // A URL that the service doesn't know is no error as long as the name finds a medicine, in any
    // case of letters. If neither finds one the answer is 404; an empty URL without a name is a
    // bad request and gives 400.
    void scrapFallsBackToTheName()
    {
        const HttpResult r = m_client->postForm(
            kScrap, {{"medicine_url", "https://elsewhere.example/x"}, {"medicine_name", "ecoprin 75 tablet"}}, m_session);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("salt_composition").toString(), QStringLiteral("Aspirin (75mg)"));

        const HttpResult missing =
            m_client->postForm(kScrap, {{"medicine_url", "https://elsewhere.example/x"}, {"medicine_name", "nothing"}},
                               m_session);
        QCOMPARE(missing.status, 404);
        QCOMPARE(m_client->postForm(kScrap, {{"medicine_url", ""}}, m_session).status, 400);
    }

    void lookupAndCreationNeedTheStore_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("scrap") << kScrap;
        QTest::newRow("upload") << kUpload;
    }
    void lookupAndCreationNeedTheStore()
    {
        QFETCH(QString, path);
        // The same body goes to both paths. It has no "medicine_url", so the lookup could answer
        // 400; expecting 403 shows that access is decided before the body is looked at.
        const QByteArray body = QJsonDocument(newSku("Refused")).toJson(QJsonDocument::Compact);
        QCOMPARE(m_client->postText(path, body, {{"storeID", kDemoStore.toUtf8()}}).status, 403);
        // Naming the store is not enough, and neither is having a session: the headers obtained
        // for this other phone are refused for the demo store too.
        const Headers other = m_client->sessionHeaders(kOtherPhone, kDemoStore);
        QCOMPARE(m_client->postText(path, body, other).status, 403);
    }

    // The rate follows from the HSN. Rates differ between chapters, from 0 for the printed books
    // to 40 for the sweetened drinks, and a code outside the known chapters falls back to 5. The
    // last row also shows that four digits are enough.
    void creationGivesIdAndGst_data()
    {
        QTest::addColumn<QString>("hsn");
        QTest::addColumn<int>("gst");
        QTest::newRow("medicaments") << "30049099" << 5;
        QTest::newRow("vaccines") << "30021400" << 5;
        QTest::newRow("dressings") << "30059040" << 5;
        QTest::newRow("cosmetics chapter") << "33049910" << 18;
        QTest::newRow("food preparations") << "21069099" << 18;
        QTest::newRow("sweetened drinks") << "22029920" << 40;
        QTest::newRow("printed books") << "49011010" << 0;
        QTest::newRow("medical instruments") << "90189099" << 5;
        QTest::newRow("unknown chapter") << "8471" << 5;
    }
    void creationGivesIdAndGst()
    {
        QFETCH(QString, hsn);
        QFETCH(int, gst);
        // The HSN is part of the name so that each row creates a SKU of its own. With one shared
        // name, later rows would get the SKU of the first, as sameNameGivesTheSameSku shows.
        const HttpResult r = m_client->postJson(kUpload, newSku("Gstcheck " + hsn, hsn), m_session);
        QCOMPARE(r.status, 200);
        QVERIFY(QRegularExpression("^SKU-[0-9]{6}$").match(r.object().value("skuID").toString()).hasMatch());
        // The default of -1 matters for the printed books: their rate is 0, and a missing field
        // must not pass for it.
        QCOMPARE(r.object().value("gst").toInt(-1), gst);
    }

    void sameNameGivesTheSameSku()
    {
        const HttpResult first = m_client->postJson(kUpload, newSku("Repeatol"), m_session);
        QCOMPARE(first.status, 200);
        QJsonObject again = newSku("Repeatol");
        // Differs in case, in blanks at both ends and in the run of blanks inside, and must still
        // lead to the first SKU. A further word, as in "Repeatol Forte", makes it another one.
        again.insert("skuName", "  repeatol   10 tablets "); // another spelling of the same name
        const HttpResult second = m_client->postJson(kUpload, again, m_session);
        QCOMPARE(second.status, 200);
        QCOMPARE(second.object().value("skuID"), first.object().value("skuID"));
        const HttpResult other = m_client->postJson(kUpload, newSku("Repeatol Forte"), m_session);
        QVERIFY(other.object().value("skuID") != first.object().value("skuID"));
    }

    // Each row replaces one value of an otherwise valid body; an undefined value stands for a key
    // that is left out. Among the HSN rows, 3 and 9 digits are refused, while 4 and 8 are accepted
    // in creationGivesIdAndGst.
    void badCreationsAreRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("no name") << "skuName" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("blank product") << "product_name" << QJsonValue("   ");
        QTest::newRow("blank company") << "marketed_by" << QJsonValue("");
        QTest::newRow("no packaging type") << "packagingType" << QJsonValue("");
        QTest::newRow("pack without unit") << "pack" << QJsonValue("10 ");
        QTest::newRow("pack of words") << "pack" << QJsonValue("some tablets");
        QTest::newRow("hsn with letters") << "hsn" << QJsonValue("30A49099");
        QTest::newRow("hsn too short") << "hsn" << QJsonValue("300");
        QTest::newRow("hsn too long") << "hsn" << QJsonValue("300490991");
        QTest::newRow("list for a text") << "strength" << QJsonValue(QJsonArray{"500 mg"});
        QTest::newRow("very long text") << "salt_composition" << QJsonValue(QString(400, QLatin1Char('x')));
    }
    void badCreationsAreRefused()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject body = newSku("Badinput");
        if (value.isUndefined())
            body.remove(key);
        else
            body.insert(key, value);
        const HttpResult r = m_client->postJson(kUpload, body, m_session);
        QCOMPARE(r.status, 400);
        // The error must name the offending key. This also shows that the refusal came from the
        // spoiled value and not from some other part of the body.
        QVERIFY(r.object().value("error").toString().contains(key));
    }

    void bodyThatIsNotJsonIsRefused()
    {
        QCOMPARE(m_client->postText(kUpload, "skuName=x", m_session).status, 400);
    }

    // Last: it restarts the service to read the file.
    void createdSkuIsStoredForTheStore()
    {
        const HttpResult r = m_client->postJson(kUpload, newSku("Storedine"), m_session);
        QCOMPARE(r.status, 200);
        const QString skuID = r.object().value("skuID").toString();
        // Kept for the restart below, which must open the same file for the numbering to continue.
        const QString path = m_backend.dbPath();
        m_backend.stop();
        {
            Database db;
            db.open(path);
            const auto sku = db.get(Kind::Skus, skuID);
            // Leaves the test if the SKU was not stored, before the lines below dereference the
            // result.
            QVERIFY(sku);
            QCOMPARE(sku->storeID, kDemoStore);
            QVERIFY(!sku->entityID.isEmpty());
            QCOMPARE(sku->doc.value("skuName").toString(), QStringLiteral("Storedine 10 Tablets"));
            QCOMPARE(sku->doc.value("pack").toString(), QStringLiteral("10 Tablets"));
            QCOMPARE(sku->doc.value("gst").toInt(), 5);
            // The stored document holds half of the GST as text: a rate of 5 gives "2.5%".
            QCOMPARE(sku->doc.value("CGST").toString(), QStringLiteral("2.5%"));
            QCOMPARE(sku->doc.value("hsn").toString(), QStringLiteral("30049099"));
            QCOMPARE(sku->doc.value("marketed_by").toString(), QStringLiteral("Test Remedies"));
            // The maker is kept in the stored document only for the service's own use; the
            // catalogue tests check that list records don't carry it.
            QCOMPARE(sku->doc.value("requestedBy").toObject().value("storeID").toString(), kDemoStore);
            db.close();
        }
        QVERIFY2(m_backend.start(path), m_backend.output().constData());
        connect();
        // The next SKU takes the next number.
        const HttpResult next = m_client->postJson(kUpload, newSku("Storedine Plus"), m_session);
        // Cutting off the four characters of "SKU-" leaves the number: after "SKU-000400" must
        // come 401. This holds across the restart, so the count has to come from the stored file,
        // and no other SKU may be created between the two requests.
        QCOMPARE(next.object().value("skuID").toString().mid(4).toInt(), skuID.mid(4).toInt() + 1);
    }
};

QTEST_MAIN(TestSkuHandlers)
#include "test_sku_handlers.moc"
