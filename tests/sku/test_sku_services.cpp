#include "core/models/drop_down_list_values.h"
#include "core/network/api_constants.h"
#include "sku/services/drop_down_values_loader.h"
#include "sku/services/sku_services.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QtTest>

namespace {
const QString kUploadPath = QStringLiteral("/uploadOrRequestNewSku/");
}

// Creating a SKU on the server, and the choice lists of the SKU forms.
class TestSkuServices : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
    }
    void cleanup()
    {
        m_server.reset();
        m_fixture.reset();
        DropDownListValues::fillFrom({});
    }

    void uploadSendsJsonTextAndGivesTheReply()
    {
        m_server->setReply(kUploadPath, {200, R"({"skuID":"SKU-000400","gst":12})"});
        const QJsonObject sku{{QStringLiteral("skuName"), QStringLiteral("Pyrexol 650 15 Tablets")},
                              {QStringLiteral("hsn"), QStringLiteral("30049099")}};
        const auto reply = waitForTask(uploadOrRequestNewSku(sku, m_fixture->pushPage()));
        QVERIFY(reply);
        QCOMPARE(reply->value(QStringLiteral("skuID")).toString(), QStringLiteral("SKU-000400"));
        const RecordedRequest &sent = m_server->requests().last();
        QCOMPARE(sent.path, kUploadPath);
        QVERIFY(sent.header("content-type").startsWith("text/plain"));
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(), sku);
    }

    void failuresGiveNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("logged");
        QTest::newRow("refused with JSON") << 400 << QByteArray(R"({"error":"hsn is required"})") << false;
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"down"})") << false;
        QTest::newRow("not JSON") << 200 << QByteArray("ok") << true;
        QTest::newRow("refused, not JSON") << 502 << QByteArray("<html>gateway</html>") << true;
        QTest::newRow("a list") << 200 << QByteArray(R"([{"skuID":"SKU-1"}])") << true;
    }
    void failuresGiveNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, logged);
        m_server->setReply(kUploadPath, {status, body});
        QVERIFY(!waitForTask(uploadOrRequestNewSku(QJsonObject{}, m_fixture->pushPage())));
        QCOMPARE(logContains(QStringLiteral("Error in uploading sku: ")), logged);
    }

    void unreachableServiceIsLogged()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        ApiConstants::setBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        QVERIFY(!waitForTask(uploadOrRequestNewSku(QJsonObject{}, m_fixture->pushPage())));
        QVERIFY(logContains(QStringLiteral("Error in uploading sku: ")));
    }

    void choiceListsComeFromTheDocument()
    {
        const QJsonObject document = QJsonDocument::fromJson(R"({
            "categories": {"Medicine": ["Allopathy"]},
            "packs": ["Tablets", "ml"], "packagingType": ["Strip", "Bottle"],
            "gst": ["Nil", 5, 12.5, null, true], "strength": "not a list",
            "sellLooseRestrictions": {"pack": ["ml"]}})").object();
        QVERIFY(fillDropDownListValues(document));
        QCOMPARE(DropDownListValues::packs, (QStringList{"Tablets", "ml"}));
        QCOMPARE(DropDownListValues::packagingType, (QStringList{"Strip", "Bottle"}));
        QCOMPARE(DropDownListValues::gst, (QStringList{"Nil", "5", "12.5"}));
        QVERIFY(DropDownListValues::strength.isEmpty());
        QVERIFY(DropDownListValues::formList.isEmpty());
        QCOMPARE(DropDownListValues::categories.value(QStringLiteral("Medicine")).toArray().size(), 1);
        QCOMPARE(DropDownListValues::sellLooseRestrictions.value(QStringLiteral("pack")).toArray().first().toString(),
                 QStringLiteral("ml"));

        // A failed fetch keeps what was there.
        QVERIFY(!fillDropDownListValues(QJsonValue()));
        QVERIFY(!fillDropDownListValues(QJsonArray{}));
        QCOMPARE(DropDownListValues::packs, (QStringList{"Tablets", "ml"}));

        // An added packaging type lasts until the next fill.
        QVERIFY(DropDownListValues::addPackagingType(QStringLiteral("Respule")));
        QVERIFY(!DropDownListValues::addPackagingType(QStringLiteral("Strip")));
        QVERIFY(!DropDownListValues::addPackagingType(QString()));
        QCOMPARE(DropDownListValues::packagingType, (QStringList{"Strip", "Bottle", "Respule"}));
        QVERIFY(fillDropDownListValues(document));
        QCOMPARE(DropDownListValues::packagingType, (QStringList{"Strip", "Bottle"}));
    }
};

QTEST_MAIN(TestSkuServices)
#include "test_sku_services.moc"
