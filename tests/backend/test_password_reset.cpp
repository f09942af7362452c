// Password reset by a mailed code: the outbox, wrong codes, tries, expiry and the new password.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
// Written in lower case and without spaces because the tests compare the outbox's "to" field with
// this exact text, also when the address was typed differently.
const QString kOwnerEmail = QStringLiteral("owner@trivanademo.example");
// requestCode() and the test for an unknown address both compare with this one text, which is how
// the two replies are held to be the same.
const QString kSent = QStringLiteral("OTP sent successfully");
const QString kUpdated = QStringLiteral("Password updated succesfully");
} // namespace

// Runs password reset over HTTP against a real backend process and checks its side effects in the
// outbox file and the reset table. init() starts a backend and client before each test or data
// row, and cleanup() stops it and deletes its files, so a password changed in one test cannot
// reach the next. Most tests get a code through requestCode(), hand it or its wrongCode() to
// change(), and then sign in to see which password holds. The two files are read straight from
// disk, so both paths hang on the database path of the running backend.
class TestPasswordReset : public QObject {
    Q_OBJECT

private:
    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;

    // The outbox lies in the database's own folder: for a database /tmp/a/x.sqlite3 this gives
    // /tmp/a/password_reset_outbox.jsonl.
    QString outboxPath() const
    {
        return QFileInfo(m_backend.dbPath()).absoluteDir().filePath(QStringLiteral("password_reset_outbox.jsonl"));
    }
    // Reads the whole file again at each call, so lists taken before and after a request can be
    // compared. A file that cannot be opened gives an empty list, which the tests take as no mail
    // sent.
    QList<QJsonObject> outbox() const
    {
        QList<QJsonObject> messages;
        QFile file(outboxPath());
        if (!file.open(QIODevice::ReadOnly))
            return messages;
        // The newline after the last message leaves an empty piece, which the trim check drops:
        // "a\nb\n" splits into three pieces but gives two messages. A line that is not a JSON
        // object still counts, as an empty object.
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                messages.append(QJsonDocument::fromJson(line).object());
        return messages;
    }
    // Asks for a code and returns the one the outbox received for the address.
    QString requestCode(const QString &email)
    {
        // Counted before the request, so that a code left by an earlier request in the same test
        // is not taken for the new one.
        const qsizetype before = outbox().size();
        const HttpResult r = m_client->postForm(QStringLiteral("verifyEmailAndSendOtp/"), {{"email", email}});
        if (r.status != 200 || r.object().value("message").toString() != kSent)
            return {};
        const QList<QJsonObject> messages = outbox();
        // Exactly one message must have been added. None or two give an empty code, the same as a
        // failed request, so callers have to check for empty.
        if (messages.size() != before + 1)
            return {};
        return messages.last().value("code").toString();
    }
    // The text fields of the stored reset record for the address; empty when there is none.
    QStringList resetRecord(const QString &email) const
    {
        QStringList fields;
        const QString name = QStringLiteral("reset-record-check");
        {
            // The database and query objects live in this inner block because they must be
            // destroyed before removeDatabase(); Qt warns that the connection is still in use
            // otherwise.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_backend.dbPath());
            // Read-only, so that looking at the record can neither change the database nor create
            // a missing one.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT email, user_id, code_hash FROM password_reset_codes WHERE email = ?"));
                q.addBindValue(email);
                // A failed open, a failed query and a missing row all end in the same empty list.
                if (q.exec() && q.next())
                    for (int i = 0; i < q.record().count(); ++i)
                        fields.append(q.value(i).toString());
            }
        }
        QSqlDatabase::removeDatabase(name);
        return fields;
    }
    HttpResult change(const QString &email, const QString &password, const QString &otp)
    {
        return m_client->postForm(QStringLiteral("changePassword/"),
                                  {{"email", email}, {"password", password}, {"otp", otp}});
    }
    // Adds one, wraps at a million and pads to six digits, so the result keeps the form of a code
    // but differs from the given one: "000041" gives "000042" and "999999" gives "000000".
    static QString wrongCode(const QString &code)
    {
        return QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_backend.start());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
    }
    void cleanup()
    {
        m_client.reset();
        m_backend.stop();
        // Every test starts from the demo passwords.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(m_backend.dbPath() + suffix);
        // Messages left here would be counted by the next test; the one for an unknown address
        // expects an empty outbox.
        QFile::remove(outboxPath());
    }

    void codeGoesToTheOutboxAndOnlyAsAHashIntoTheDatabase()
    {
        const QString code = requestCode(kOwnerEmail);
        // This also catches a failed request, as the empty text requestCode() then returns does
        // not match.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(code).hasMatch());
        const QJsonObject message = outbox().last();
        QCOMPARE(message.value("to").toString(), kOwnerEmail);
        QVERIFY(message.value("text").toString().contains(code));
        QVERIFY(QFileInfo(outboxPath()).permissions().testFlag(QFileDevice::ReadOwner));
        // The outbox holds the code in clear text, so other users of the machine must not be able
        // to read it. Group access is not checked.
        QVERIFY(!QFileInfo(outboxPath()).permissions().testFlag(QFileDevice::ReadOther));
        // Stopped first, so the record is read while no server is writing to the file. cleanup()
        // calls stop() again afterwards.
        m_backend.stop();
        // The stored reset record holds a hash, never the code. (The raw file is full of
        // other digit runs, so a byte search of it would match six digits by chance.)
        const QStringList record = resetRecord(kOwnerEmail);
        // Without this check the loop below would pass on an empty list, having compared nothing.
        QVERIFY(!record.isEmpty());
        for (const QString &field : record)
            QVERIFY2(!field.contains(code), qPrintable(field));
        // Neither the server's console nor its own log names the code.
        QVERIFY(!m_backend.output().contains(code.toUtf8()));
    }

    // The same reply whether or not the address is registered; only a known one gets mail.
    void unknownAddressGetsTheSameReplyAndNoMail()
    {
        const HttpResult r = m_client->postForm(QStringLiteral("verifyEmailAndSendOtp/"),
                                                {{"email", QStringLiteral("nobody@example.com")}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object(), QJsonObject({{"message", kSent}}));
        QVERIFY(outbox().isEmpty());
        QVERIFY(change(QStringLiteral("nobody@example.com"), QStringLiteral("x"), QStringLiteral("123456")).status != 200);
    }

    void addressIsMatchedWithoutRegardToCaseOrSpaces()
    {
        const QString code = requestCode(QStringLiteral("  Owner@TrivanaDemo.example "));
        QVERIFY(!code.isEmpty());
        // The mail goes to the plain lower-case address, not to the text as it was typed.
        QCOMPARE(outbox().last().value("to").toString(), kOwnerEmail);
    }

    void newPasswordSignsInAndTheOldOneNoLonger()
    {
        // Signing in before the reset gives a session that was opened with the old password; its
        // cookie is tried again after the change.
        const HttpResult before = m_client->signIn(kDemoPhone, kDemoPassword);
        QCOMPARE(before.status, 200);
        const QString oldCookie = before.object().value("cookie").toString();
        const QString code = requestCode(kOwnerEmail);
        QVERIFY(!code.isEmpty());
        const HttpResult r = change(kOwnerEmail, QStringLiteral("n3w-Secret!"), code);
        QCOMPARE(r.status, 200);
        // The reply is a bare JSON string and not an object, so the raw body is compared, quotes
        // included.
        QCOMPARE(QString::fromUtf8(r.body), QStringLiteral("\"Password updated succesfully\""));
        QCOMPARE(m_client->signIn(kDemoPhone, QStringLiteral("n3w-Secret!")).status, 200);
        QCOMPARE(m_client->signIn(kDemoPhone, kDemoPassword).status, 401);
        // The session opened with the old password has ended.
        const HttpResult stale = m_client->get(QStringLiteral("getStoreDetails/"),
                                               {{"Cookie", oldCookie.toUtf8()}, {"storeID", kDemoStore.toUtf8()}});
        QCOMPARE(stale.status, 403);
        // A code is good for one change only.
        QVERIFY(change(kOwnerEmail, QStringLiteral("again"), code).status != 200);
        // The refused second use must also leave the password alone, so "again" may not sign in.
        QCOMPARE(m_client->signIn(kDemoPhone, QStringLiteral("again")).status, 401);
    }

    void wrongCodeIsRefusedAndChangesNothing()
    {
        const QString code = requestCode(kOwnerEmail);
        const HttpResult r = change(kOwnerEmail, QStringLiteral("other"), wrongCode(code));
        QCOMPARE(r.status, 400);
        QVERIFY(r.object().value("error").toString().size() > 0);
        // The refusal must not give away the right code.
        QVERIFY(!r.body.contains(code.toUtf8()));
        QCOMPARE(m_client->signIn(kDemoPhone, kDemoPassword).status, 200);
        QCOMPARE(m_client->signIn(kDemoPhone, QStringLiteral("other")).status, 401);
        // The right code still works after a wrong one.
        QCOMPARE(change(kOwnerEmail, QStringLiteral("other"), code).status, 200);
    }

    // A code of another address does not open this one.
    void codeBelongsToItsAddress()
    {
        const QString ownerCode = requestCode(kOwnerEmail);
        // The cashier gets a code too, so the refusal cannot come from there being none for that
        // address. It has to be asked for last, because the check below reads it from the end of
        // the outbox.
        QVERIFY(!requestCode(QStringLiteral("cashier@trivanademo.example")).isEmpty());
        const HttpResult r = change(QStringLiteral("cashier@trivanademo.example"), QStringLiteral("x"), ownerCode);
        // Only a one-in-a-million draw gives both addresses the same code.
        if (outbox().last().value("code").toString() != ownerCode)
            QCOMPARE(r.status, 400);
    }

    // The two rows stand on either side of the limit: after four wrong tries the right code still
    // works, after the fifth it is refused.
    void fiveWrongTriesSpendTheCode_data()
    {
        QTest::addColumn<int>("wrongTries");
        QTest::addColumn<bool>("rightCodeWorks");
        QTest::newRow("four wrong") << 4 << true;
        QTest::newRow("five wrong") << 5 << false;
    }
    void fiveWrongTriesSpendTheCode()
    {
        QFETCH(int, wrongTries);
        QFETCH(bool, rightCodeWorks);
        const QString code = requestCode(kOwnerEmail);
        // The same wrong code is sent each time, so repeats must count as separate tries. The
        // fifth is answered with 400 like the first four.
        for (int i = 0; i < wrongTries; ++i)
            QCOMPARE(change(kOwnerEmail, QStringLiteral("guess"), wrongCode(code)).status, 400);
        QCOMPARE(change(kOwnerEmail, QStringLiteral("mine"), code).status == 200, rightCodeWorks);
        QCOMPARE(m_client->signIn(kDemoPhone, QStringLiteral("mine")).status == 200, rightCodeWorks);
    }

    // A resend replaces the code and its tries.
    void newCodeReplacesTheOldOne()
    {
        const QString first = requestCode(kOwnerEmail);
        const QString second = requestCode(kOwnerEmail);
        QVERIFY(!second.isEmpty());
        // Two draws can give the same code by chance, and then the first one is rightly accepted.
        // When they differ, this refusal costs one try, which the second code must survive.
        if (first != second)
            QCOMPARE(change(kOwnerEmail, QStringLiteral("x"), first).status, 400);
        QCOMPARE(change(kOwnerEmail, QStringLiteral("x"), second).status, 200);
    }

    void codeExpires()
    {
        // The backend from init() runs with the usual validity. The setting has to be in the
        // environment when the process starts, so that backend is replaced by a new one.
        m_client.reset();
        m_backend.stop();
        qputenv("BRIVANA_BACKEND_RESET_CODE_VALIDITY", "1");
        const bool started = m_backend.start();
        // Unset before the result is checked: a failing QVERIFY returns at once and would leave
        // the short validity in place for the tests that follow.
        qunsetenv("BRIVANA_BACKEND_RESET_CODE_VALIDITY");
        QVERIFY(started);
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        const QString code = requestCode(kOwnerEmail);
        QVERIFY(!code.isEmpty());
        // The 1.2 seconds only need to outlast the validity set above; a longer validity needs a
        // longer wait here.
        QTest::qWait(1200);
        QCOMPARE(change(kOwnerEmail, QStringLiteral("late"), code).status, 400);
        QCOMPARE(m_client->signIn(kDemoPhone, kDemoPassword).status, 200);
    }

    // Each row lists the fields that are sent; the one named in its title is left out.
    void missingFieldsAreBadRequests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("send without email") << "verifyEmailAndSendOtp/" << QStringList{};
        QTest::newRow("change without otp") << "changePassword/" << QStringList{"email", "password"};
        QTest::newRow("change without password") << "changePassword/" << QStringList{"email", "otp"};
    }
    void missingFieldsAreBadRequests()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, fields);
        // The email field gets a registered address and the others a fixed text, so that nothing
        // but the missing field is wrong with the request.
        QList<QPair<QString, QString>> form;
        for (const QString &f : fields)
            form.append({f, f == "email" ? kOwnerEmail : QStringLiteral("123456")});
        QCOMPARE(m_client->postForm(path, form).status, 400);
    }
};

// Makes a program without a GUI application, so it runs with no display. The moc file is included
// below because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestPasswordReset)
#include "test_password_reset.moc"
