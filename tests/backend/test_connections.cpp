// How the stand-in backend handles connections: keep-alive, pipelining, idle and
// "Connection: close" endings, bounded bodies, hostile request heads, and requests that
// go on while passwords are being checked.
#include "backend/backend_test_client.h"
#include "backend/raw_http_connection.h"
#include "support/backend_process.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

// Header lines are written whole, name and value together, because rawRequest takes a list of
// ready lines and not pairs. HttpResult requests through BackendTestClient name the content type
// on its own instead.
const QByteArray kFormType = "Content-Type: application/x-www-form-urlencoded";
const QByteArray kTextType = "Content-Type: text/plain; charset=utf-8";
// Form-encoded by hand: %2B stands for a plus sign and %40 for an at sign. A bare plus would
// decode to a space and the number would no longer match. Other tests pad this text or cut it into
// chunks, so its length matters to them only through size().
const QByteArray kSignInForm = "phoneNumber=%2B919876543210&password=demo%40123";

// A signed-in owner's cookie and store headers as request lines.
QList<QByteArray> sessionLines(BackendTestClient &client)
{
    // The client hands out name and value pairs, while raw requests need text lines. Each pair
    // becomes "name: value", without the line ending.
    QList<QByteArray> lines;
    for (const auto &h : client.sessionHeaders(kDemoPhone, kDemoStore))
        lines << h.first + ": " + h.second;
    return lines;
}

} // namespace

// Most tests share the one server started in initTestCase, whose idle time is half a second, so a
// raw connection left unused for longer than that may be closed under a test. Tests that need
// other limits or a slow client start a server of their own. A slot whose name ends in _data fills
// the rows for the slot of the same name.
class TestBackendConnections : public QObject {
    Q_OBJECT

private:
    // Declared before the client, so it is destroyed after it: members go in reverse order, and
    // the server outlives the client that talks to it.
    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    QList<QByteArray> m_session; // cookie and store header lines of a signed-in owner

    // Run after a refusal or a cut connection, to show that the server still answers others. A
    // failed QCOMPARE in a helper returns from the helper only: the test is marked as failed, but
    // the calling slot goes on.
    void verifyAlive()
    {
        const HttpResult r = m_client->get("healthCheck/");
        QCOMPARE(r.status, 200);
    }

    // A refusal needs more than its status: the body must be a JSON object whose "error" has some
    // text. The trim makes a message of blanks fail too. When the body is not JSON it is printed
    // as the failure message.
    static void verifyJsonError(const RawReply &reply, int status)
    {
        QCOMPARE(reply.status, status);
        QVERIFY2(reply.isJsonObject(), reply.body.constData());
        QVERIFY(!reply.object().value("error").toString().trimmed().isEmpty());
    }

    // The vector owns the connections, and each sits behind a unique_ptr so that the returned
    // pointer stays valid when the vector grows. On a failed connect the result is null, but the
    // entry stays in the vector, so callers check the pointer before they count on positions.
    RawHttpConnection *open(std::vector<std::unique_ptr<RawHttpConnection>> &into)
    {
        into.push_back(std::make_unique<RawHttpConnection>());
        if (!into.back()->connectTo(m_backend.port()))
            return nullptr;
        return into.back().get();
    }

private slots:
    // Qt Test calls this before the other slots and runs none of them if it fails. The order
    // inside matters: the base URL is asked for once the server has started, and the session lines
    // need the client.
    void initTestCase()
    {
        // A short idle time, so the tests of it need not wait long.
        QVERIFY2(m_backend.start({}, true, {"--idle-timeout", "0.5"}), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_session = sessionLines(*m_client);
        // Catches an empty or cut-off cookie early. For scale, the forged cookie line used further
        // down has 18 characters up to the equals sign and 64 after it, 82 in all; a line without
        // a value would be far shorter.
        QVERIFY(m_session.first().size() > 80);
    }

    void keepAliveServesRequestsInTurn()
    {
        RawHttpConnection c;
        QVERIFY(c.connectTo(m_backend.port()));
        // Four rounds of two requests, so one connection carries eight. A quick request alternates
        // with one that needs a password check, which shows that the connection comes back into
        // use after both kinds.
        for (int i = 0; i < 4; ++i) {
            const auto health = c.exchange(rawRequest("GET", "healthCheck/"));
            QVERIFY(health);
            QCOMPARE(health->status, 200);
            // The header may be missing altogether, since HTTP/1.1 connections persist by default.
            // Only an announced close is wrong here.
            QVERIFY(health->header("connection") != "close");
            const auto signIn = c.exchange(rawRequest("POST", "loginUserBrivanaWebVersion/", {kFormType}, kSignInForm));
            QVERIFY(signIn);
            QCOMPARE(signIn->status, 200);
            QCOMPARE(signIn->object().value("userID").toString(), QStringLiteral("USR-0001"));
        }
        QVERIFY(c.isOpen());
    }

    void pipelinedRequestsAnswerInOrder()
    {
        // The sign-in is answered later than what follows would be: its reply must still come first.
        RawHttpConnection c;
        QVERIFY(c.connectTo(m_backend.port()));
        // All five requests go out in one write, so the later ones can reach the server before the
        // first is answered. They differ in kind on purpose: no session, a password check, a
        // session, an unknown path and a body. Each reply can then be told apart by its content.
        c.send(rawRequest("GET", "healthCheck/") +
               rawRequest("POST", "loginUserBrivanaWebVersion/", {kFormType}, kSignInForm) +
               rawRequest("GET", "getStoreDetails/", m_session) + rawRequest("GET", "noSuchPath/") +
               rawRequest("POST", "getStoreList/", m_session + QList<QByteArray>{kTextType},
                          R"({"storeList": ["STR-0002"]})"));
        // Replies carry no mark of the request they belong to; only their order says so. They are
        // therefore read one by one in sending order and examined after all five are in.
        const auto health = c.nextReply();
        const auto signIn = c.nextReply();
        const auto details = c.nextReply();
        const auto unknown = c.nextReply();
        const auto list = c.nextReply();
        QVERIFY(health && signIn && details && unknown && list);
        QCOMPARE(health->object().value("status").toString(), QStringLiteral("ok"));
        QCOMPARE(signIn->object().value("userID").toString(), QStringLiteral("USR-0001"));
        QCOMPARE(details->object().value("storeID").toString(), kDemoStore);
        QCOMPARE(unknown->status, 404);
        // This path answers with a bare JSON array, so the body is parsed here instead of through
        // object(). Its first entry must be the store that was asked for.
        QCOMPARE(QJsonDocument::fromJson(list->body).array().at(0).toObject().value("storeID").toString(),
                 kDemoSecondStore);
        QVERIFY(c.isOpen());
    }

    void pipelinedFloodIsServedAsItIsRead()
    {
        // More replies than the server holds for a client that does not read: it pauses, and
        // goes on once they are read, every reply in its place.
        // Its own server with the default idle time: this client is slow to read on purpose.
        BackendProcess backend;
        QVERIFY2(backend.start(), backend.output().constData());
        BackendTestClient client(backend.baseUrl());
        const QList<QByteArray> session = sessionLines(client);
        // The bodies must add up to more than 4 MiB for the test to mean anything, which the last
        // check confirms. Spread over 4000 replies that is about 1049 bytes each.
        constexpr int kRequests = 4000;
        RawHttpConnection c;
        QVERIFY(c.connectTo(backend.port()));
        QByteArray all;
        // Odd and even requests lead with different stores, so a reply that is lost, doubled or
        // out of place shows at once: request 0 expects STR-0002 first, request 1 STR-0001,
        // request 2 STR-0002 again.
        for (int i = 0; i < kRequests; ++i)
            all += rawRequest("POST", "getStoreList/", session + QList<QByteArray>{kTextType},
                              i % 2 ? R"({"storeList": ["STR-0001", "STR-0002"]})" : R"({"storeList": ["STR-0002"]})");
        c.send(all);
        QVERIFY(c.waitSent());
        QTest::qWait(200); // not reading yet
        qint64 replyBytes = 0;
        for (int i = 0; i < kRequests; ++i) {
            const auto reply = c.nextReply();
            QVERIFY2(reply, qPrintable(QStringLiteral("reply %1 missing").arg(i)));
            QCOMPARE(reply->status, 200);
            // The store asked for first leads; the user's other store of the business follows.
            const QJsonArray stores = QJsonDocument::fromJson(reply->body).array();
            QCOMPARE(stores.size(), 2);
            QCOMPARE(stores.first().toObject().value("storeID").toString(),
                     QString::fromLatin1(i % 2 ? "STR-0001" : "STR-0002"));
            replyBytes += reply->body.size();
        }
        // Guards the test itself. If the replies ever became much smaller, they might all fit in
        // the buffers on the way, and the pause this test is about would not happen.
        QVERIFY2(replyBytes > 4 * 1024 * 1024, qPrintable(QString::number(replyBytes)));
    }

    void idleConnectionsAreClosed_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("firstStatus"); // 0: no reply expected
        // No request was begun, so there is nothing to answer with a 408: the connection is just
        // closed. The two rows with 408 differ in that part of a request had arrived.
        QTest::newRow("never sent a byte") << QByteArray() << 0;
        QTest::newRow("after a reply") << rawRequest("GET", "healthCheck/") << 200;
        QTest::newRow("half a request head") << QByteArray("GET /healthCheck/ HTTP/1.1\r\nHost: x\r\n") << 408;
        // The head promises 100 bytes and five arrive, so the server is left waiting for 95 more.
        // The row before it stops earlier, without the blank line that ends a head.
        QTest::newRow("body never finished")
            << QByteArray("POST /loginUserBrivanaWebVersion/ HTTP/1.1\r\nContent-Length: 100\r\n\r\nphone") << 408;
    }
    void idleConnectionsAreClosed()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, firstStatus);
        RawHttpConnection c;
        QVERIFY(c.connectTo(m_backend.port()));
        if (!sent.isEmpty())
            c.send(sent);
        // The reply is read first, so that the close awaited below is the one for idleness and not
        // part of the answer.
        if (firstStatus == 200) {
            const auto reply = c.nextReply();
            QVERIFY(reply);
            QCOMPARE(reply->status, 200);
            QVERIFY(c.isOpen()); // kept alive for the next request...
        }
        // The 20 seconds are an upper bound for a slow machine, not the time expected: the shared
        // server's idle time is 0.5 s. The test goes on as soon as the close is seen.
        QVERIFY2(c.waitForClose(20000), "the server kept an idle connection open"); // ...but not for ever
        // The connection has ended by now, so the 408 has to be among the bytes that came before
        // the close.
        if (firstStatus == 408) {
            const auto reply = c.takeReply();
            QVERIFY(reply);
            verifyJsonError(*reply, 408);
        }
        verifyAlive();
    }

    void connectionCloseIsHonoured_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("Connection: close") << rawRequest("GET", "healthCheck/", {"Connection: close"});
        // Connection holds a comma-separated list and its tokens ignore case, so a comparison with
        // the whole value "close" would miss this one.
        QTest::newRow("close among other tokens") << rawRequest("GET", "healthCheck/", {"Connection: Upgrade, Close"});
        // HTTP/1.0 has the opposite default from 1.1: without an explicit keep-alive the
        // connection ends after the reply.
        QTest::newRow("HTTP/1.0 without keep-alive") << QByteArray("GET /healthCheck/ HTTP/1.0\r\n\r\n");
        // This reply waits for a password check, so the wish to close has to be remembered until
        // the answer is written.
        QTest::newRow("close on a sign-in")
            << rawRequest("POST", "loginUserBrivanaWebVersion/", {kFormType, "Connection: close"}, kSignInForm);
    }
    void connectionCloseIsHonoured()
    {
        QFETCH(QByteArray, request);
        RawHttpConnection c;
        QVERIFY(c.connectTo(m_backend.port()));
        const auto reply = c.exchange(request);
        QVERIFY(reply);
        QCOMPARE(reply->status, 200);
        // The server must announce the close as well as carry it out. The value is lowered first
        // because its case carries no meaning.
        QCOMPARE(reply->header("connection").toLower(), QByteArray("close"));
        QVERIFY2(c.waitForClose(20000), "the server did not close after the reply");
    }

    void http10KeepAliveStaysOpen()
    {
        RawHttpConnection c;
        QVERIFY(c.connectTo(m_backend.port()));
        // The second round is the real test: it succeeds only if the connection outlived the first
        // reply. HTTP/1.0 clients rely on the keep-alive answer header to know that, so it is
        // checked both times.
        for (int i = 0; i < 2; ++i) {
            const auto reply = c.exchange("GET /healthCheck/ HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
            QVERIFY(reply);
            QCOMPARE(reply->status, 200);
            QCOMPARE(reply->header("connection").toLower(), QByteArray("keep-alive"));
        }
    }

    // The number of sign-ins follows the machine: with 8 threads it is 24, with 2 threads the
    // floor of 12 applies. Too few would all be checked at once and leave no queue for the cheap
    // request to overtake.
    void signInsDoNotHoldUpOtherRequests()
    {
        // Password checks, right and wrong, on connections of their own; then a cheap
        // signed-in request. It must not wait for all of them.
        // Three rounds of the server's password threads at least.
        const int kSignIns = std::max(12, 3 * QThread::idealThreadCount());
        std::vector<std::unique_ptr<RawHttpConnection>> connections;
        // Each sign-in has its own connection because replies on a shared one must keep their
        // order, which would hide any overtaking. Even numbers send a wrong password, odd ones the
        // right one.
        for (int i = 0; i < kSignIns; ++i) {
            RawHttpConnection *c = open(connections);
            QVERIFY(c);
            const QByteArray form = i % 2 ? kSignInForm : QByteArray("phoneNumber=%2B919876543210&password=wrong");
            c->send(rawRequest("POST", "loginUserBrivanaWebVersion/", {kFormType}, form));
        }
        // Every sign-in has been handed over before the cheap request is even connected, so the
        // cheap one starts from the worst place.
        for (auto &c : connections)
            QVERIFY(c->waitSent());
        RawHttpConnection *cheap = open(connections);
        QVERIFY(cheap);
        cheap->send(rawRequest("GET", "getStoreDetails/", m_session));

        QList<int> answered;
        QList<int> statuses(kSignIns + 1, 0);
        for (int i = 0; i <= kSignIns; ++i) {
            RawHttpConnection *c = connections[i].get();
            // The pointer and the index are captured by value because they change with each turn
            // of the loop; the two lists are shared by reference, so that all handlers write to
            // the same record of arrival.
            connect(&c->socket(), &QTcpSocket::readyRead, this, [c, i, &answered, &statuses] {
                // The signal can come several times for one reply, as its bytes arrive in pieces.
                // A status of 0 means not answered yet, so each connection is entered in the order
                // of arrival once only.
                if (statuses[i] == 0)
                    if (const auto reply = c->takeReply()) {
                        statuses[i] = reply->status;
                        answered << i;
                    }
            });
        }
        // The wait runs the event loop, which is what lets the handlers above be called. One more
        // than the sign-ins is expected, for the cheap request.
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), kSignIns + 1, 60000);
        for (int i = 0; i < kSignIns; ++i)
            QCOMPARE(statuses[i], i % 2 ? 200 : 401);
        QCOMPARE(statuses[kSignIns], 200);
        // The cheap request is the last connection, with index kSignIns. With 12 sign-ins there
        // are 13 places, 0 to 12: place 12 means it came after all of them and fails, while any
        // earlier place passes. Being first is not demanded, as that would depend on timing.
        QVERIFY2(answered.indexOf(kSignIns) < kSignIns, "the cheap request waited for every sign-in");
    }

    void oversizedBodiesRefusedFromTheirHead_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("cookie"); // "session", "forged" or ""
        QTest::addColumn<QByteArray>("length");
        QTest::newRow("sign-in of 50 MB") << QByteArray("loginUserBrivanaWebVersion/") << "" << QByteArray("50000000");
        // 1 MiB is 1048576 bytes, so this is the smallest length that is too large for a public
        // path.
        QTest::newRow("sign-in one byte over 1 MiB") << QByteArray("loginUserBrivanaWebVersion/") << "" << QByteArray("1048577");
        // The bound goes by the path and not only by the caller: a valid session does not buy a
        // larger sign-in body.
        QTest::newRow("sign-in with a session still public")
            << QByteArray("loginUserBrivanaWebVersion/") << "session" << QByteArray("2097152");
        // 2 MiB is over the public bound but under the 8 MiB for signed-in documents, so in this
        // row and the next the refusal comes from the missing or false session, not from the
        // path's own limit.
        QTest::newRow("signed-in path without a session") << QByteArray("getStoreList/") << "" << QByteArray("2097152");
        QTest::newRow("signed-in path with a forged cookie") << QByteArray("getStoreList/") << "forged" << QByteArray("2097152");
        QTest::newRow("signed in, over the upload limit")
            << QByteArray("getStoreList/") << "session" << QByteArray::number(200LL * 1024 * 1024);
        // Size is judged before the path is looked up: the answer is 413 here, where a small
        // request to the same path gets 404.
        QTest::newRow("unknown path") << QByteArray("noSuchPath/") << "session" << QByteArray("2097152");
        // Documents have a bound of their own, far below that of file uploads.
        QTest::newRow("signed in, a document over its limit")
            << QByteArray("getStoreList/") << "session" << QByteArray::number(8LL * 1024 * 1024 + 1);
        // A number with 26 digits does not fit into 64 bits. It must count as too large and not
        // wrap round to a small value, nor be called malformed.
        QTest::newRow("length beyond 64 bits") << QByteArray("getStoreList/") << "session"
                                               << QByteArray("99999999999999999999999999");
    }
    void oversizedBodiesRefusedFromTheirHead()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, cookie);
        QFETCH(QByteArray, length);
        QList<QByteArray> headers{kTextType, "Content-Length: " + length};
        // The forged cookie has the right name and a long value, but belongs to no session. It has
        // to be treated like no cookie at all, so the low public bound applies.
        if (cookie == "session")
            headers += m_session;
        else if (cookie == "forged")
            headers += QList<QByteArray>{"Cookie: sessionid=" + QByteArray(64, 'a'), "storeID: STR-0001"};
        // Only the head is sent: the answer must not wait for a body the server would have to hold.
        RawHttpConnection c;
        QVERIFY(c.connectTo(m_backend.port()));
        c.send(rawRequest("POST", path, headers));
        const auto reply = c.nextReply();
        QVERIFY2(reply, "no answer before the body");
        verifyJsonError(*reply, 413);
        // The promised body was never read, so the server could not tell where a next request
        // would begin. Ending the connection is the way out.
        QVERIFY(c.waitForClose(20000));
        verifyAlive();
    }

    void bodiesWithinTheLimitsAreRead()
    {
        // Just under the public bound: a sign-in whose form carries padding.
        QByteArray form = kSignInForm + "&pad=";
        // Fills the form up to 1048576 - 16 = 1048560 bytes, whatever the length of the sign-in
        // part. The size is taken before the padding is added.
        form += QByteArray(1024 * 1024 - form.size() - 16, 'x');
        const HttpResult signIn = m_client->send("POST", "loginUserBrivanaWebVersion/", form,
                                                 "application/x-www-form-urlencoded", {});
        QCOMPARE(signIn.status, 200);

        // Signed in, well over the public bound.
        QJsonArray many;
        for (int i = 0; i < 200000; ++i)
            many.append(QStringLiteral("STR-X%1").arg(i));
        // The one real store stands at the very end, after 200000 made-up IDs. It can only be
        // found if the whole body was read and the unknown IDs were passed over.
        many.append(kDemoStore);
        const QByteArray body = QJsonDocument(QJsonObject{{"storeList", many}}).toJson(QJsonDocument::Compact);
        QVERIFY(body.size() > 2 * 1024 * 1024);
        const HttpResult list = m_client->postText("getStoreList/", body, m_client->sessionHeaders(kDemoPhone, kDemoStore));
        QCOMPARE(list.status, 200);
        QCOMPARE(list.json().array().first().toObject().value("storeID").toString(), kDemoStore);
    }

    void fileUploadsTakeTheLargerLimit()
    {
        // A body well over the documents' bound is read on an upload path.
        const QByteArray boundary = "b0undary";
        QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"big.xls\"\r\n"
                          "Content-Type: application/vnd.ms-excel\r\n\r\n";
        // 9 MiB is chosen to lie above the 8 MiB for documents, so a server that applied the wrong
        // limit would answer 413.
        body += QByteArray(9 * 1024 * 1024, 'x');
        body += "\r\n--" + boundary + "--\r\n";
        RawHttpConnection c;
        QVERIFY(c.connectTo(m_backend.port()));
        c.send(rawRequest("POST", "parseXlsFormatFile/",
                          m_session + QList<QByteArray>{"Content-Type: multipart/form-data; boundary=" + boundary}, body));
        // Its reading process may be slow to start on a busy machine.
        const auto reply = c.nextReply(60000);
        QVERIFY(reply);
        QCOMPARE(reply->status, 400); // read, and found not to be a workbook
        // The start of the message tells this 400 from one for a broken form: the upload was taken
        // apart and its file was really tried.
        QVERIFY2(reply->object().value("error").toString().startsWith("The .xls file cannot be read"), reply->body.constData());
    }

    void bodiesHeldAtOnceAreCapped()
    {
        // Its own server: uploads of 2 MiB, 3 MiB held at once.
        BackendProcess backend;
        QVERIFY2(backend.start({}, true, {"--max-upload", "2M", "--max-json", "1M", "--max-held-bodies", "3M"}),
                 backend.output().constData());
        BackendTestClient client(backend.baseUrl());
        const QList<QByteArray> session = sessionLines(client);
        // The length equals --max-upload, so each upload is admissible alone. Two of them would
        // hold 4 MiB, over the 3 MiB allowed at once.
        const QByteArray length = QByteArray::number(2 * 1024 * 1024);
        const QList<QByteArray> upload =
            session + QList<QByteArray>{"Content-Type: multipart/form-data; boundary=x", "Content-Length: " + length};

        // One upload on its way holds its 2 MiB...
        RawHttpConnection first;
        QVERIFY(first.connectTo(backend.port()));
        first.send(rawRequest("POST", "parseXlsFormatFile/", upload) + QByteArray(1000, 'x'));
        QVERIFY(first.waitSent());
        // The next request comes over another connection, and nothing orders the two. The pause
        // gives the server time to read the first head and set its room aside.
        QTest::qWait(200);
        // ...so a second is refused from its head, while a small request still fits.
        RawHttpConnection second;
        QVERIFY(second.connectTo(backend.port()));
        const auto refused = second.exchange(rawRequest("POST", "parseXlsFormatFile/", upload));
        QVERIFY(refused);
        verifyJsonError(*refused, 413);
        const HttpResult small = client.postText("getStoreList/", R"({"storeList": ["STR-0002"]})",
                                                 client.sessionHeaders(kDemoPhone, kDemoStore));
        QCOMPARE(small.status, 200);

        // Once the first is answered, its room is free again.
        first.send(QByteArray(2 * 1024 * 1024 - 1000, 'x'));
        const auto answered = first.nextReply();
        QVERIFY(answered);
        QCOMPARE(answered->status, 400); // not multipart at all
        RawHttpConnection third;
        QVERIFY(third.connectTo(backend.port()));
        third.send(rawRequest("POST", "parseXlsFormatFile/", upload) + QByteArray(1000, 'x'));
        QVERIFY(third.waitSent());
        // A client that goes away in the middle of its body frees its room too.
        QTest::qWait(200);
        // Drops the connection at once, with most of the promised body unsent. The pauses before
        // and after let the server first admit this upload and then notice that it is gone.
        third.socket().abort();
        QTest::qWait(200);
        // The first round would get 413 if the broken upload still held its 2 MiB, as 2 + 2 is
        // more than 3. The second shows that the first round gave its own room back as well.
        for (int i = 0; i < 2; ++i) {
            RawHttpConnection again;
            QVERIFY(again.connectTo(backend.port()));
            const auto reply = again.exchange(rawRequest("POST", "parseXlsFormatFile/", upload) +
                                              QByteArray(2 * 1024 * 1024, 'x'));
            QVERIFY(reply);
            QCOMPARE(reply->status, 400);
        }
    }

    void trickledBodyIsCut()
    {
        // Each byte comes well within the idle time-out (0.5 s), the body as a whole never would.
        RawHttpConnection c;
        QVERIFY(c.connectTo(m_backend.port()));
        // Only the head goes out here. At one byte every 200 ms, the 60 bytes promised would take
        // about 12 seconds.
        c.send(rawRequest("POST", "loginUserBrivanaWebVersion/", {kFormType, "Content-Length: 60"}));
        std::optional<RawReply> reply;
        int sent = 0;
        for (; sent < 60 && !reply; ++sent) {
            c.send("x");
            // The wait for a reply doubles as the pause between two bytes: it lasts up to 200 ms
            // when nothing comes and ends early when the 408 arrives.
            reply = c.nextReply(200);
            if (!c.isOpen())
                break;
        }
        QVERIFY2(reply, "the trickling body was not cut");
        verifyJsonError(*reply, 408);
        // 40 steps of 200 ms are about 8 seconds, so the cut must come well before the body could
        // have been finished.
        QVERIFY2(sent < 40, qPrintable(QString::number(sent)));
        verifyAlive();
    }

    void expectContinue()
    {
        // A body is asked for only once its head has been admitted...
        RawHttpConnection c;
        QVERIFY(c.connectTo(m_backend.port()));
        // The head goes out alone and the server must react to it. Were the body sent along, a 100
        // would prove nothing.
        const auto go = c.exchange(rawRequest("POST", "loginUserBrivanaWebVersion/",
                                              {kFormType, "Expect: 100-continue",
                                               "Content-Length: " + QByteArray::number(kSignInForm.size())}));
        QVERIFY(go);
        QCOMPARE(go->status, 100);
        // Only the bare body follows, as its head was sent before. The 100 was an interim answer,
        // and the final one still has to come for the same request.
        const auto signIn = c.exchange(kSignInForm);
        QVERIFY(signIn);
        QCOMPARE(signIn->status, 200);

        // ...and one too large is refused without it.
        RawHttpConnection big;
        QVERIFY(big.connectTo(m_backend.port()));
        // 5000000 bytes are over the public bound. The first answer must already be the 413, so
        // that the client never starts on the body.
        const auto refused = big.exchange(rawRequest("POST", "loginUserBrivanaWebVersion/",
                                                     {kFormType, "Expect: 100-continue", "Content-Length: 5000000"}));
        QVERIFY(refused);
        verifyJsonError(*refused, 413);
    }

    // When a socket is closed with unread bytes waiting, TCP may send a reset, and the client can
    // lose a reply that was already on its way. A client that writes first and reads later would
    // then see an error in place of the 413.
    void clientSendingAnOversizedBodyReadsThe413()
    {
        // A client that sends the whole body regardless still gets the answer, not a reset.
        const QByteArray form = kSignInForm + "&pad=" + QByteArray(3 * 1024 * 1024, 'x');
        const HttpResult r = m_client->send("POST", "loginUserBrivanaWebVersion/", form,
                                            "application/x-www-form-urlencoded", {});
        QCOMPARE(r.status, 413);
        QVERIFY(!r.object().value("error").toString().isEmpty());
        verifyAlive();
    }

    void chunkedBodies()
    {
        // Within the bound a chunked body reads as any other...
        RawHttpConnection small;
        QVERIFY(small.connectTo(m_backend.port()));
        // Cut after 20 bytes, in the middle of the phone number, so the sign-in works only if the
        // chunks are joined without a gap. Sizes are written in hexadecimal: 20 becomes 14, and
        // the remaining 27 become 1b.
        const QByteArray first = kSignInForm.left(20);
        const QByteArray rest = kSignInForm.mid(20);
        // Also covers the optional parts of the coding: an extension after the first size and a
        // trailer field after the closing chunk of size 0. Both must be skipped without getting
        // into the form.
        small.send(rawRequest("POST", "loginUserBrivanaWebVersion/", {kFormType, "Transfer-Encoding: chunked"}) +
                   QByteArray::number(first.size(), 16) + ";ext=1\r\n" + first + "\r\n" +
                   QByteArray::number(rest.size(), 16) + "\r\n" + rest + "\r\n0\r\nX-Trailer: 1\r\n\r\n");
        const auto ok = small.nextReply();
        QVERIFY(ok);
        QCOMPARE(ok->status, 200);
        QCOMPARE(ok->object().value("userID").toString(), QStringLiteral("USR-0001"));

        // ...and one that runs over is refused while it streams, before its end.
        RawHttpConnection big;
        QVERIFY(big.connectTo(m_backend.port()));
        // With this coding the head gives no length, so it cannot be refused straight away. The
        // server has to count while the chunks come in.
        big.send(rawRequest("POST", "loginUserBrivanaWebVersion/", {kFormType, "Transfer-Encoding: chunked"}));
        const QByteArray chunk(64 * 1024, 'x');
        // 20 chunks of 64 KiB make 1.25 MiB. Sixteen of them reach 1 MiB exactly and the
        // seventeenth goes over. The closing chunk is never sent, so the refusal cannot have
        // waited for the end.
        for (int i = 0; i < 20; ++i)
            big.send(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        const auto refused = big.nextReply();
        QVERIFY(refused);
        verifyJsonError(*refused, 413);
        QVERIFY(big.waitForClose(20000));
        verifyAlive();
    }

    void malformedHeadsRefused_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray post = "POST /loginUserBrivanaWebVersion/ HTTP/1.1\r\n";
        // The length is given because the bytes include zeros, at which a plain C string would
        // end: 11 bytes and then two line ends, 15 in all.
        QTest::newRow("TLS hello") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15) << 400;
        QTest::newRow("no version") << QByteArray("GET /healthCheck/\r\n\r\n") << 400;
        QTest::newRow("HTTP/2.0") << QByteArray("GET /healthCheck/ HTTP/2.0\r\n\r\n") << 400;
        QTest::newRow("two spaces") << QByteArray("GET  /healthCheck/ HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("length not a number") << post + "Content-Length: abc\r\n\r\n" << 400;
        QTest::newRow("negative length") << post + "Content-Length: -5\r\n\r\n" << 400;
        // With a body end that can be read in two ways, either choice could take part of the body
        // for the next request. That is why this row and the next expect a refusal and not a
        // preference.
        QTest::newRow("two different lengths") << post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nabcdef" << 400;
        QTest::newRow("length and chunked") << post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n" << 400;
        QTest::newRow("gzip coding") << post + "Transfer-Encoding: gzip\r\n\r\n" << 400;
        QTest::newRow("header without colon") << QByteArray("GET /healthCheck/ HTTP/1.1\r\nHost\r\n\r\n") << 400;
        QTest::newRow("space before colon") << QByteArray("GET /healthCheck/ HTTP/1.1\r\nHost : x\r\n\r\n") << 400;
        QTest::newRow("folded header") << QByteArray("GET /healthCheck/ HTTP/1.1\r\nX-A: 1\r\n  2\r\n\r\n") << 400;
        QTest::newRow("bad chunk size") << post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" << 400;
        // The chunk is said to have two bytes, so the "c" stands where its line end belongs.
        QTest::newRow("chunk longer than said") << post + "Transfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n" << 400;
        QTest::newRow("head too large") << "GET /healthCheck/ HTTP/1.1\r\nX-Big: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n"
                                        << 431;
        QByteArray many = "GET /healthCheck/ HTTP/1.1\r\n";
        // 150 short fields come to less than 2 KB, so this row is refused for their number, while
        // the row before it is refused for its size.
        for (int i = 0; i < 150; ++i)
            many += "X-" + QByteArray::number(i) + ": 1\r\n";
        QTest::newRow("too many header fields") << many + "\r\n" << 431;
    }
    void malformedHeadsRefused()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        RawHttpConnection c;
        QVERIFY(c.connectTo(m_backend.port()));
        const auto reply = c.exchange(request);
        QVERIFY(reply);
        verifyJsonError(*reply, status);
        // After a head that cannot be understood there is no telling where the next request
        // starts. The reply must say that the connection ends, and the connection must then really
        // end.
        QCOMPARE(reply->header("connection").toLower(), QByteArray("close"));
        QVERIFY(c.waitForClose(20000));
        verifyAlive();
    }

    void moreIdleClientsThanOpenFiles()
    {
        // With few descriptors, idle clients give way to new ones instead of locking everyone out.
        QTemporaryDir dir;
        // Declared after the temporary directory, so it is destroyed first and the process is gone
        // before its database is removed.
        QProcess backend;
        backend.setProcessChannelMode(QProcess::MergedChannels);
        // The limit set by ulimit in the shell passes on to the program that exec puts in its
        // place. As exec keeps the process, terminate() later reaches the server and not a shell
        // around it. The path arrives as $0 and the options as $@, which spares any quoting. Port
        // 0 lets the system choose a free one.
        backend.start(QStringLiteral("/bin/sh"),
                      {"-c", "ulimit -n 128 && exec \"$0\" \"$@\"", QStringLiteral(BRIVANA_BACKEND_PATH), "--port", "0",
                       "--db", dir.filePath("fd.sqlite3"), "--seed-dir", BRIVANA_SEED_DIR});
        QVERIFY(backend.waitForStarted(10000));
        static const QRegularExpression line(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)/"));
        QByteArray output;
        QDeadlineTimer deadline(20000);
        QRegularExpressionMatch m;
        // Seeding takes a while on a busy machine: a second without output is no failure.
        while (!(m = line.match(QString::fromUtf8(output))).hasMatch() && !deadline.hasExpired() &&
               backend.state() != QProcess::NotRunning) {
            backend.waitForReadyRead(1000);
            output += backend.readAll();
        }
        QVERIFY2(m.hasMatch(), output.constData());
        // The port the system chose is known only from the server's own output, where the pattern
        // captures it.
        const quint16 port = static_cast<quint16>(m.captured(1).toUInt());

        std::vector<std::unique_ptr<QTcpSocket>> idle;
        // 200 connections are more than the 128 descriptors the server may have. The result of
        // each connect is left unchecked, since the server may already be dropping some; the
        // vector keeps this side of them open.
        for (int i = 0; i < 200; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
            idle.back()->waitForConnected(2000);
        }
        BackendTestClient client(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        // A newcomer must get in while the idle ones are still held here. The sign-in after it
        // shows that the server can still do real work and not only answer the health check.
        QCOMPARE(client.get("healthCheck/").status, 200);
        QCOMPARE(client.signIn(kDemoPhone, kDemoPassword).status, 200);
        backend.terminate();
        QVERIFY(backend.waitForFinished(10000));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in this source file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(TestBackendConnections)
#include "test_connections.moc"
