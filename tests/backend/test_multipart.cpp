// File uploads: what the app's multipart request sends is what the stand-in reads back.
#include "core/network/multipart_request.h"
#include "multipart_body.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QtTest>

// Sends uploads through MultipartRequest::post to a local ScriptedServer and reads the recorded
// bytes back with MultipartBody::parse, so the writer and the parser check each other. The round
// trip covers part order, names and raw bytes, and two more tests separate an HTTP refusal, which
// is a reply, from a failed connection, which throws. The remaining tests feed hand-written bodies
// to the parser alone: malformed ones must throw MultipartError, unusual but valid ones must
// parse. Each test builds its own server or body, so their order does not matter.
class TestMultipart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void uploadRoundTrip()
    {
        ScriptedServer server;
        // The reply is keyed by the path "/upload/" while the URL below is baseUrl() plus
        // "upload/", so baseUrl() has to end in a slash.
        server.setReply(QStringLiteral("/upload/"), {200, R"({"ok": true})"});
        QByteArray bytes;
        // The counter is an int because a char could not reach 256 and the loop would never end.
        for (int i = 0; i < 256; ++i)
            bytes += char(i); // every byte value, CR LF and "--" among them
        // Looks like a delimiter line but carries another boundary. A parser that cut at CR LF and
        // two dashes alone would end the file part here and lose the tail.
        bytes += "\r\n--not-the-boundary\r\n";
        const HttpResponse reply = waitForTask(MultipartRequest::post(
            server.baseUrl() + QStringLiteral("upload/"),
            HeaderMap{{QStringLiteral("storeID"), QStringLiteral("S1")}, {QStringLiteral("Content-Type"), QStringLiteral("text/plain")}},
            {{QStringLiteral("file_name"), "bill.pdf"}, {QStringLiteral("folder_path"), "INV_1"}},
            {{QStringLiteral("file"), QStringLiteral("a \"quoted\"\nname.xls"), bytes, "application/vnd.ms-excel"}}));
        QCOMPARE(reply.statusCode, 200);
        QCOMPARE(reply.body, QByteArray(R"({"ok": true})"));

        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &sent = server.requests().first();
        QCOMPARE(sent.header("storeID"), QByteArray("S1"));
        const QByteArray contentType = sent.header("content-type");
        // The caller's own Content-Type of text/plain must lose: without the multipart type and
        // its boundary parameter the receiver could not split the body.
        QVERIFY2(contentType.startsWith("multipart/form-data"), contentType.constData());

        // The boundary is taken from the recorded header, so this also proves that header and body
        // agree on it.
        const QList<MultipartPart> parts = MultipartBody::parse(contentType, sent.body);
        // One file and two fields. The file part comes first although the fields are the earlier
        // argument.
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0].name, QStringLiteral("file"));
        // The quotes survive, but the line feed arrives as a space, since a raw one would break
        // the part's header line in two.
        QCOMPARE(parts[0].fileName, QStringLiteral("a \"quoted\" name.xls"));
        QCOMPARE(parts[0].contentType, QByteArray("application/vnd.ms-excel"));
        QCOMPARE(parts[0].data, bytes);
        QCOMPARE(parts[1].name, QStringLiteral("file_name"));
        QVERIFY(parts[1].fileName.isEmpty());
        QCOMPARE(parts[1].data, QByteArray("bill.pdf"));
        QCOMPARE(parts[2].data, QByteArray("INV_1"));
    }

    // An HTTP error status comes back as an ordinary response; post() throws only when no reply
    // arrives, as the next test shows.
    void refusedUploadIsAReplyNotAnError()
    {
        ScriptedServer server;
        server.setReply(QStringLiteral("/upload/"), {403, R"({"errorCode": "BR403"})"});
        const HttpResponse reply = waitForTask(MultipartRequest::post(server.baseUrl() + QStringLiteral("upload/"), {},
                                                                      {}, {{QStringLiteral("file"), "x.xls", "x"}}));
        QCOMPARE(reply.statusCode, 403);
    }

    void unreachableServerThrows()
    {
        quint16 port = 0;
        {
            // The port is read while the server lives, and the end of this block destroys it,
            // which leaves a port number on which nothing listens.
            ScriptedServer closed;
            port = closed.port();
        }
        QVERIFY_THROWS_EXCEPTION(HttpTransportError,
                                 waitForTask(MultipartRequest::post(
                                     QStringLiteral("http://127.0.0.1:%1/upload/").arg(port), {}, {}, {})));
    }

    void malformedBodies_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        // A good header shared by most rows, so that in those rows only the body can be the reason
        // for the error.
        const QByteArray ct = "multipart/form-data; boundary=XyZ";
        QTest::newRow("no boundary parameter") << QByteArray("multipart/form-data") << QByteArray("--XyZ--");
        QTest::newRow("not multipart") << QByteArray("text/plain; boundary=XyZ") << QByteArray("--XyZ--");
        // A boundary may hold 70 characters; 71 is the first length over.
        QTest::newRow("boundary too long") << ("multipart/form-data; boundary=" + QByteArray(71, 'a'))
                                           << QByteArray("--");
        QTest::newRow("no opening boundary") << ct << QByteArray("hello");
        QTest::newRow("no closing boundary")
            << ct << QByteArray("--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nvalue");
        // No blank line follows the header, so the closing delimiter arrives while the part's head
        // is still open.
        QTest::newRow("no header block end") << ct << QByteArray("--XyZ\r\nContent-Disposition: form-data\r\n--XyZ--");
        QTest::newRow("part without name")
            << ct << QByteArray("--XyZ\r\nContent-Disposition: form-data\r\n\r\nv\r\n--XyZ--");
        QTest::newRow("not form data")
            << ct << QByteArray("--XyZ\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\nv\r\n--XyZ--");
        QTest::newRow("garbage after boundary") << ct << QByteArray("--XyZjunk\r\n\r\n--XyZ--");
        QByteArray many;
        // The <= makes kMaxParts + 1 parts. Each is well formed, so only their number can be
        // refused.
        for (int i = 0; i <= MultipartBody::kMaxParts; ++i)
            many += "--XyZ\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\nv\r\n";
        many += "--XyZ--";
        QTest::newRow("too many parts") << ct << many;
        // The name alone uses up kMaxPartHeadBytes; the header text around it takes the head over
        // the limit.
        QTest::newRow("huge part header")
            << ct
            << ("--XyZ\r\nContent-Disposition: form-data; name=\"" + QByteArray(MultipartBody::kMaxPartHeadBytes, 'n')
                + "\"\r\n\r\nv\r\n--XyZ--");
    }

    void malformedBodies()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(MultipartError, MultipartBody::parse(contentType, body));
    }

    // Also accepted here: spaces after a delimiter, header names and the form-data type in other
    // letter case, filename ahead of name, and an epilogue.
    void wellFormedVariants()
    {
        // A preamble, an unquoted name, a quoted boundary and an empty part are all fine.
        const QByteArray body = "preamble\r\n--a b\r\nContent-Disposition: form-data; name=plain\r\n\r\n"
                                "\r\n--a b  \r\ncontent-disposition: FORM-DATA; filename=\"x.csv\"; name=\"file\"\r\n\r\n"
                                "1,2\r\n--a b--\r\nepilogue";
        // The boundary contains a space, so it has to be quoted in the header, and the quotes are
        // not part of it.
        const QList<MultipartPart> parts = MultipartBody::parse("multipart/form-data; boundary=\"a b\"", body);
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].name, QStringLiteral("plain"));
        // The delimiter's own CR LF directly follows the blank line after the header, so the data
        // is empty rather than a line break.
        QVERIFY(parts[0].data.isEmpty());
        QCOMPARE(parts[1].name, QStringLiteral("file"));
        QCOMPARE(parts[1].fileName, QStringLiteral("x.csv"));
        QCOMPARE(parts[1].data, QByteArray("1,2"));
    }
};

QTEST_MAIN(TestMultipart)
#include "test_multipart.moc"
