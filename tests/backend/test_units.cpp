// The stand-in backend's pieces in-process: password hashes, cookies, settings, storage, seed.
#include "auth.h"
#include "backend_settings.h"
#include "database.h"
#include "seed_loader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The permission bits of a file or folder, -1 when it is missing.
int modeOf(const QString &path)
{
    // Zeroing st keeps it defined if the call fails. A real mode is never negative, so -1 cannot
    // be mistaken for one, and comparing a missing file with 0600 fails instead of passing by
    // chance.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file type bits and keeps the permission, set-ID and sticky bits. A
    // regular file with st_mode 0100600 gives 0600, and a folder with 040700 gives 0700.
    return static_cast<int>(st.st_mode & 07777);
}

// Sets the process umask for a scope, so files get the widest mode a careless open would give.
class ScopedUmask {
public:
    // umask sets the new mask and returns the old one in the same call, so this one value is
    // enough to undo the change. The mask belongs to the whole process, not to this object or
    // thread.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    // Runs on an early return too, so a failed check inside a test cannot leave the changed mask
    // to the tests after it.
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the rows for the
// test of the same name, which fetches them by column name and exact type. The class has no
// fields: a test that needs storage opens its own database in its own temporary folder, so the
// tests do not depend on each other. In those tests the folder is declared before the database, so
// the database is closed before its folder is deleted.
class TestBackendUnits : public QObject {
    Q_OBJECT

private:
    // Parses the row's "args" and "env" ("NAME=value") over fixed defaults and checks its "ok"
    // (a refusal must say why). The settings when the row expects them.
    static std::optional<BackendSettings> parsedRow()
    {
        // QFETCH finds the current row from here as well as from a slot. Each data slot whose test
        // calls this helper must therefore declare "args", "env" and "ok" with these types.
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(bool, ok);
        // Starts empty, so variables set on the machine that runs the tests cannot change a row's
        // outcome.
        QProcessEnvironment environment;
        // Only the first '=' separates name from value. "A=b=c" would give the name A and the
        // value "b=c".
        for (const QString &e : env)
            environment.insert(e.section('=', 0, 0), e.section('=', 1));
        QString error;
        // The program name leads the list as it does in a real argument list, so the rows hold
        // options only. The two paths are the fallbacks that the "defaults" row expects back.
        auto s = BackendSettings::parse(QStringList{"brivana_backend_server"} + args, environment, "/data/default.db",
                                        "/seed/default", &error);
        // A failing QCOMPARE leaves by a bare return, which a function with a return value cannot
        // contain. The lambda gives it a void function to leave. The failure is recorded, but this
        // function carries on.
        [&] { QCOMPARE(s.has_value(), ok); }();
        if (!ok)
            [&] { QVERIFY2(!error.isEmpty(), "a refusal must say why"); }();
        // If the row expects success and parsing failed, s is empty itself. The callers thus get a
        // value only when both agree, and can dereference it after one check.
        return ok ? s : std::nullopt;
    }

private slots:
    void passwordHashRoundTrip()
    {
        const QString encoded = PasswordHasher::hash(QStringLiteral("demo@123"));
        // Scheme and iteration count are part of the stored text. This pins both, so a change to
        // either in the hasher shows up here.
        QVERIFY(encoded.startsWith(QStringLiteral("pbkdf2_sha256$150000$")));
        QVERIFY(PasswordHasher::isWellFormed(encoded));
        QVERIFY(PasswordHasher::verify(QStringLiteral("demo@123"), encoded));
        // Three near misses follow the right password: one character more, one letter in another
        // case, and nothing at all.
        QVERIFY(!PasswordHasher::verify(QStringLiteral("demo@1234"), encoded));
        QVERIFY(!PasswordHasher::verify(QStringLiteral("Demo@123"), encoded));
        QVERIFY(!PasswordHasher::verify(QString(), encoded));
        QVERIFY(!encoded.contains(QStringLiteral("demo@123")));
    }

    void samePasswordGetsFreshSalt()
    {
        const QString a = PasswordHasher::hash(QStringLiteral("same"));
        const QString b = PasswordHasher::hash(QStringLiteral("same"));
        QVERIFY(a != b);
        // The salt is the third of the four parts between the '$' signs, index 2. Comparing it
        // alone shows that the salt is what differs, which the unequal full texts above do not.
        QVERIFY(a.section('$', 2, 2) != b.section('$', 2, 2));
    }

    void unicodePassword()
    {
        const QString password = QStringLiteral("दवा-मेडिसिन ₹500");
        const QString encoded = PasswordHasher::hash(password);
        QVERIFY(PasswordHasher::verify(password, encoded));
        // Differs from the right password in the last digit only. A conversion that cut the text
        // short at the Devanagari letters or the rupee sign would accept it.
        QVERIFY(!PasswordHasher::verify(QStringLiteral("दवा-मेडिसिन ₹501"), encoded));
    }

    void badEncodingsNeverVerify_data()
    {
        QTest::addColumn<QString>("encoded");
        const QString good = PasswordHasher::hash(QStringLiteral("pw"));
        // Gives scheme, iterations, salt and hash as parts 0 to 3. The rows built from them change
        // or drop one part and keep the others good.
        const QStringList parts = good.split('$');
        QTest::newRow("empty") << QString();
        // The stored text equals the password that the test tries, so a plain comparison of the
        // two would wrongly accept it.
        QTest::newRow("plain text") << QStringLiteral("pw");
        QTest::newRow("other scheme") << QStringList{"pbkdf2_sha1", parts[1], parts[2], parts[3]}.join('$');
        QTest::newRow("too few iterations") << QStringList{parts[0], "1000", parts[2], parts[3]}.join('$');
        QTest::newRow("iterations not a number") << QStringList{parts[0], "lots", parts[2], parts[3]}.join('$');
        QTest::newRow("salt not base64") << QStringList{parts[0], parts[1], "!!!", parts[3]}.join('$');
        // Four base64 characters carry three bytes at most, while a SHA-256 result has 32. A
        // comparison over the shorter length only would be wrong here.
        QTest::newRow("hash too short") << QStringList{parts[0], parts[1], parts[2], "AAAA"}.join('$');
        QTest::newRow("missing part") << QStringList{parts[0], parts[1], parts[3]}.join('$');
        // Right shape, other hash: the comparison itself must say no.
        QByteArray flipped = QByteArray::fromBase64(parts[3].toLatin1());
        // Turns over the lowest bit of the first byte. The length stays the same and encoding it
        // again gives valid base64, so the checks on the form have nothing to object to.
        flipped[0] = static_cast<char>(flipped[0] ^ 1);
        QTest::newRow("one bit changed") << QStringList{parts[0], parts[1], parts[2], QString::fromLatin1(flipped.toBase64())}.join('$');
    }
    void badEncodingsNeverVerify()
    {
        QFETCH(QString, encoded);
        // This is the password the good encoding was made from, so a refusal comes from the change
        // to the encoding and not from a wrong password.
        QVERIFY(!PasswordHasher::verify(QStringLiteral("pw"), encoded));
    }

    void sessionTokensFromCookieHeaders_data()
    {
        QTest::addColumn<QList<QByteArray>>("values");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("one cookie") << QList<QByteArray>{"sessionid=abc"} << QStringList{"abc"};
        QTest::newRow("among others") << QList<QByteArray>{"csrftoken=x; sessionid=abc; theme=dark"} << QStringList{"abc"};
        // A header value without a name is taken whole as the token.
        QTest::newRow("bare token") << QList<QByteArray>{"abc"} << QStringList{"abc"};
        QTest::newRow("quoted") << QList<QByteArray>{"sessionid=\"abc\""} << QStringList{"abc"};
        // Cookies are present but none has the right name. The result is an empty list, not a list
        // with an empty token in it.
        QTest::newRow("other cookies only") << QList<QByteArray>{"csrftoken=x; theme=dark"} << QStringList{};
        // Both tokens come back in the order of the headers, so the stale first one does not hide
        // the second.
        QTest::newRow("two headers") << QList<QByteArray>{"sessionid=old", "sessionid=new"} << QStringList{"old", "new"};
        // The wanted name is the tail of this one. Names have to be compared whole, since a search
        // for "sessionid=" inside the header would find a token here.
        QTest::newRow("name is a prefix") << QList<QByteArray>{"xsessionid=abc"} << QStringList{};
    }
    void sessionTokensFromCookieHeaders()
    {
        QFETCH(QList<QByteArray>, values);
        QFETCH(QStringList, tokens);
        // The list starts with a header that is not a cookie. If its value were read as one, it
        // would come out as a bare token and no row would match.
        QList<QPair<QByteArray, QByteArray>> headers{{"Host", "127.0.0.1"}};
        for (const QByteArray &v : values)
            headers.append({"Cookie", v});
        QCOMPARE(SessionAuth::tokensFromHeaders(headers), tokens);
    }

    void sessionsStoreOnlyTheHash()
    {
        QTemporaryDir dir;
        Database db;
        db.open(dir.filePath("s.sqlite3"));
        SessionAuth auth(db);
        const QString token = auth.createSession(QStringLiteral("U1"));
        QCOMPARE(token.size(), 64);
        // Checked before the next line dereferences the result, which is empty for a token that
        // does not resolve.
        QVERIFY(auth.resolve(token));
        QCOMPARE(auth.resolve(token)->userID, QStringLiteral("U1"));
        // Reads the table directly, past SessionAuth, because the point is what lies in the column
        // and not what the class reports.
        const auto rows = db.select(QStringLiteral("SELECT token_hash FROM sessions"));
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first().value("token_hash").toString() != token);
        // Tokens are compared with regard to case, so the upper-case spelling does not open the
        // session.
        QVERIFY(!auth.resolve(token.toUpper()));
        // Returns true because the session existed. After that the same token must stop resolving,
        // although nothing about the token itself has changed.
        QVERIFY(auth.endSession(token));
        QVERIFY(!auth.resolve(token));
    }

    void idleSessionsExpire()
    {
        QTemporaryDir dir;
        Database db;
        db.open(dir.filePath("s.sqlite3"));
        SessionAuth auth(db);
        const QString token = auth.createSession(QStringLiteral("U1"));
        // Sets the last use back instead of waiting for the limit to pass. The five extra seconds
        // keep the time clear of the exact limit. Sessions are stored by hash, so the token has to
        // be hashed to name the row.
        db.touchSession(SessionAuth::tokenHash(token), nowEpochSeconds() - SessionAuth::kIdleLimitSeconds - 5);
        QVERIFY(!auth.resolve(token));
        // The lookup above is the only call since the session was aged, so an empty table means
        // that resolve deletes an expired session as well as refusing it.
        QCOMPARE(db.select(QStringLiteral("SELECT 1 FROM sessions")).size(), 0);
    }

    void settings_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("db");
        QTest::addColumn<bool>("seed");
        QTest::addColumn<QString>("seedDir");
        QTest::newRow("defaults") << QStringList{} << QStringList{} << true << "127.0.0.1" << 8765 << "/data/default.db"
                                  << true << "/seed/default";
        QTest::newRow("environment") << QStringList{}
                                     << QStringList{"BRIVANA_BACKEND_HOST=0.0.0.0", "BRIVANA_BACKEND_PORT=9001",
                                                    "BRIVANA_BACKEND_DB=/env.db", "BRIVANA_BACKEND_SEED_DIR=/env/seed"}
                                     << true << "0.0.0.0" << 9001 << "/env.db" << true << "/env/seed";
        // The port and database given as options win over the variables. The row also mixes the
        // two spellings, "--name value" and "--name=value", and shows that port 0 is a valid
        // choice.
        QTest::newRow("options over environment")
            << QStringList{"--host", "127.0.0.2", "--port=0", "--db", "/opt.db", "--seed-dir=/opt/seed", "--no-seed"}
            << QStringList{"BRIVANA_BACKEND_PORT=9001", "BRIVANA_BACKEND_DB=/env.db"} << true << "127.0.0.2" << 0
            << "/opt.db" << false << "/opt/seed";
        // 65536 is one more than the largest port. Cut to 16 bits it would become 0, which is
        // itself accepted. In refused rows the columns after "ok" are only fillers, as the test
        // returns before it fetches them.
        QTest::newRow("bad port option") << QStringList{"--port", "65536"} << QStringList{} << false << "" << 0 << ""
                                         << true << "";
        QTest::newRow("bad port variable") << QStringList{} << QStringList{"BRIVANA_BACKEND_PORT=eighty"} << false << ""
                                           << 0 << "" << true << "";
        QTest::newRow("option without value") << QStringList{"--db"} << QStringList{} << false << "" << 0 << "" << true
                                              << "";
        QTest::newRow("unknown option") << QStringList{"--verbose"} << QStringList{} << false << "" << 0 << "" << true
                                        << "";
    }
    void settings()
    {
        const auto s = parsedRow();
        // parsedRow has already recorded a mismatch, so there is nothing left to report or to
        // compare.
        if (!s)
            return;
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, db);
        QFETCH(bool, seed);
        QFETCH(QString, seedDir);
        QCOMPARE(s->host, host);
        // QCOMPARE wants the same type on both sides, so the port is converted to the type of the
        // column.
        QCOMPARE(int(s->port), port);
        QCOMPARE(s->dbPath, db);
        QCOMPARE(s->seed, seed);
        QCOMPARE(s->seedDir, seedDir);
    }

    void limitSettings_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<qint64>("maxUpload");
        // The type matters: a row's values must have the type of their column, so these products
        // are qint64 and the fillers below are written qint64(0) instead of 0.
        const qint64 MiB = 1024 * 1024;
        QTest::newRow("defaults") << QStringList{} << QStringList{} << true << 30000 << 128 * MiB;
        // The option is in seconds and may have a fraction, while the setting is in milliseconds:
        // 0.5 becomes 500.
        QTest::newRow("options") << QStringList{"--idle-timeout", "0.5", "--max-upload=256M"} << QStringList{} << true
                                 << 500 << 256 * MiB;
        // A size without a unit is in bytes: 2097152 = 2 * 1024 * 1024, or 2 MiB.
        QTest::newRow("environment") << QStringList{}
                                     << QStringList{"BRIVANA_BACKEND_IDLE_TIMEOUT=5", "BRIVANA_BACKEND_MAX_UPLOAD=2097152"}
                                     << true << 5000 << 2 * MiB;
        // Units may be in lower case. 1g is 1024 MiB and replaces the 2M of the variable.
        QTest::newRow("options over environment")
            << QStringList{"--idle-timeout=2", "--max-upload", "1g"}
            << QStringList{"BRIVANA_BACKEND_IDLE_TIMEOUT=5", "BRIVANA_BACKEND_MAX_UPLOAD=2M"} << true << 2000 << 1024 * MiB;
        QTest::newRow("in K") << QStringList{"--max-upload", "2048K"} << QStringList{} << true << 30000 << 2 * MiB;
        QTest::newRow("idle zero") << QStringList{"--idle-timeout", "0"} << QStringList{} << false << 0 << qint64(0);
        QTest::newRow("idle negative") << QStringList{"--idle-timeout", "-3"} << QStringList{} << false << 0 << qint64(0);
        QTest::newRow("idle not a number") << QStringList{} << QStringList{"BRIVANA_BACKEND_IDLE_TIMEOUT=soon"} << false << 0
                                           << qint64(0);
        // A day has 86400 seconds, so 90000 is just past the longest timeout taken.
        QTest::newRow("idle over a day") << QStringList{"--idle-timeout", "90000"} << QStringList{} << false << 0 << qint64(0);
        // 512K is half a MiB and refused, while 2048K above is taken. The lower bound lies between
        // them, and these rows do not pin it more closely.
        QTest::newRow("upload below the public bound") << QStringList{"--max-upload", "512K"} << QStringList{} << false << 0
                                                       << qint64(0);
        // 3G is 3221225472 bytes, more than a signed 32-bit number holds, so the size must be
        // worked out in 64 bits for the comparison with the bound to be right.
        QTest::newRow("upload over 2G") << QStringList{"--max-upload", "3G"} << QStringList{} << false << 0 << qint64(0);
        QTest::newRow("upload with a strange unit") << QStringList{} << QStringList{"BRIVANA_BACKEND_MAX_UPLOAD=12X"} << false
                                                    << 0 << qint64(0);
        QTest::newRow("upload without a value") << QStringList{"--max-upload"} << QStringList{} << false << 0 << qint64(0);
    }
    void limitSettings()
    {
        const auto s = parsedRow();
        if (!s)
            return;
        QFETCH(int, idleMs);
        QFETCH(qint64, maxUpload);
        QCOMPARE(s->idleTimeoutMs, idleMs);
        QCOMPARE(s->maxUploadBytes, maxUpload);
    }

    void bodyLimitSettings_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("maxJson");
        QTest::addColumn<qint64>("held");
        const qint64 MiB = 1024 * 1024;
        QTest::newRow("defaults") << QStringList{} << QStringList{} << true << 8 * MiB << 256 * MiB;
        QTest::newRow("options") << QStringList{"--max-json", "2M", "--max-held-bodies=512M"} << QStringList{} << true
                                 << 2 * MiB << 512 * MiB;
        QTest::newRow("environment")
            << QStringList{} << QStringList{"BRIVANA_BACKEND_MAX_JSON=4M", "BRIVANA_BACKEND_MAX_HELD_BODIES=300M"} << true
            << 4 * MiB << 300 * MiB;
        // Only the JSON limit is given, so the cap on held bodies keeps its default of 256 MiB.
        QTest::newRow("options over environment")
            << QStringList{"--max-json=3M"} << QStringList{"BRIVANA_BACKEND_MAX_JSON=4M"} << true << 3 * MiB << 256 * MiB;
        // Unless it is named, the cap grows with a larger upload limit, so the upload can be held.
        QTest::newRow("held follows a large upload limit") << QStringList{"--max-upload", "1G"} << QStringList{} << true
                                                           << 8 * MiB << 1024 * MiB;
        // No upload limit is named, yet 64M is refused, because the default upload limit of 128
        // MiB is already larger than the cap.
        QTest::newRow("held below the upload limit") << QStringList{"--max-held-bodies", "64M"} << QStringList{} << false
                                                     << qint64(0) << qint64(0);
        // The upload limit is lowered to 2M so that the 4M cap covers it. Only the JSON limit of
        // 8M is then above the cap, which makes it the reason for the refusal.
        QTest::newRow("held below the JSON limit")
            << QStringList{"--max-upload", "2M", "--max-json", "8M", "--max-held-bodies", "4M"} << QStringList{} << false
            << qint64(0) << qint64(0);
        QTest::newRow("JSON below the public bound") << QStringList{"--max-json", "100K"} << QStringList{} << false
                                                     << qint64(0) << qint64(0);
        QTest::newRow("JSON not a size") << QStringList{} << QStringList{"BRIVANA_BACKEND_MAX_JSON=big"} << false
                                         << qint64(0) << qint64(0);
        QTest::newRow("held without a value") << QStringList{"--max-held-bodies"} << QStringList{} << false << qint64(0)
                                              << qint64(0);
    }
    void bodyLimitSettings()
    {
        const auto s = parsedRow();
        if (!s)
            return;
        QFETCH(qint64, maxJson);
        QFETCH(qint64, held);
        QCOMPARE(s->maxJsonBytes, maxJson);
        // Asked through a method because the cap depends on the upload limit when it is not named:
        // 256 MiB by default, 1024 MiB with an upload limit of 1G.
        QCOMPARE(s->heldBodyBytes(), held);
    }

    void mongoPortSetting_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("mongoPort");
        // Without an option or variable the port is 0, the same value that "--mongo-port=0" gives
        // below.
        QTest::newRow("off by default") << QStringList{} << QStringList{} << true << 0;
        QTest::newRow("option") << QStringList{"--mongo-port", "27017"} << QStringList{} << true << 27017;
        QTest::newRow("option with =") << QStringList{"--mongo-port=0"} << QStringList{} << true << 0;
        QTest::newRow("variable") << QStringList{} << QStringList{"BRIVANA_BACKEND_MONGO_PORT=27018"} << true << 27018;
        QTest::newRow("option over variable")
            << QStringList{"--mongo-port", "27019"} << QStringList{"BRIVANA_BACKEND_MONGO_PORT=27018"} << true << 27019;
        // Cut to 16 bits, 70000 would turn into 70000 - 65536 = 4464, which looks like a good
        // port. The range has to be checked before the number is narrowed.
        QTest::newRow("too large") << QStringList{"--mongo-port", "70000"} << QStringList{} << false << 0;
        QTest::newRow("no number") << QStringList{"--mongo-port", "mongo"} << QStringList{} << false << 0;
        QTest::newRow("missing value") << QStringList{"--mongo-port"} << QStringList{} << false << 0;
        QTest::newRow("bad variable") << QStringList{} << QStringList{"BRIVANA_BACKEND_MONGO_PORT=x"} << false << 0;
    }

    void mongoPortSetting()
    {
        const auto s = parsedRow();
        if (!s)
            return;
        QFETCH(int, mongoPort);
        QCOMPARE(int(s->mongoPort), mongoPort);
    }

    void databaseFilesAreOwnerOnly()
    {
        // Under this mask a file created with 0666 gets 0644 and a folder created with 0777 gets
        // 0755. The stricter modes checked below must therefore come from the database code, not
        // from the umask of the shell that runs the tests.
        ScopedUmask wide(022);
        QTemporaryDir dir;
        // Neither level exists yet, so open has to create both, and both are checked.
        const QString folder = dir.filePath("data/backend");
        const QString path = folder + "/owner.sqlite3";
        Database db;
        db.open(path);
        // SQLite keeps the -wal and -shm files beside the database while it is in use. The writes
        // here bring them into being, and their modes are read while db is still open, since
        // closing the last connection normally removes them.
        db.put(Kind::Drafts, {"D1", "S1", {}, "purchase", QJsonObject{{"draftID", "D1"}}});
        SessionAuth(db).createSession(QStringLiteral("U1"));
        QCOMPARE(modeOf(dir.filePath("data")), 0700);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(path + "-wal"), 0600);
        QCOMPARE(modeOf(path + "-shm"), 0600);
    }

    void existingDatabaseFilesAreTightened()
    {
        ScopedUmask wide(022);
        QTemporaryDir dir;
        const QString path = dir.filePath("old.sqlite3");
        {
            // The inner scope closes the first connection, so the mode is changed on a file at
            // rest and the second open starts afresh.
            Database db;
            db.open(path);
            db.put(Kind::Drafts, {"D1", "S1", {}, "purchase", QJsonObject{}});
        }
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        // Confirms the starting point. If the mode had not been widened, the 0600 below would
        // prove nothing.
        QCOMPARE(modeOf(path), 0644);
        const QString folder = dir.path();
        // Recorded before the second open, because the mode of this folder is chosen by
        // QTemporaryDir and not by the test.
        const int folderMode = modeOf(folder);
        Database db;
        db.open(path);
        QCOMPARE(modeOf(path), 0600);
        // The draft from the first connection is still there, so the mode was changed on the file
        // itself and not by replacing it with an empty one.
        QVERIFY(db.get(Kind::Drafts, "D1"));
        // A folder the server did not create is left as it was.
        QCOMPARE(modeOf(folder), folderMode);
    }

    void storesAmongAListInItsOrder()
    {
        QTemporaryDir dir;
        Database db;
        db.open(dir.filePath("stores.sqlite3"));
        SeedLoader::load(db, QStringLiteral(BRIVANA_SEED_DIR));
        QStringList wanted;
        // These IDs belong to no store. There are far more of them than the 32766 values SQLite
        // binds to one statement by default, so a query with one placeholder for each ID would not
        // get through.
        for (int i = 0; i < 200000; ++i)
            wanted << QStringLiteral("STR-X%1").arg(i);
        // STR-0002 stands near the front and STR-0001 at the very end, so sorting by ID would give
        // the opposite of the order expected below.
        wanted.insert(5, "STR-0002");
        wanted.insert(150000, "STR-0101"); // another business's store
        wanted.append("STR-0001");
        QStringList ids;
        for (const StoredDocument &store : db.userStoresAmong("USR-0001", wanted))
            ids << store.id;
        QCOMPARE(ids, (QStringList{"STR-0002", "STR-0001"}));
        // The same IDs the other way round must turn the result round too. The order thus comes
        // from the list and not from the table.
        std::reverse(wanted.begin(), wanted.end());
        ids.clear();
        for (const StoredDocument &store : db.userStoresAmong("USR-0001", wanted))
            ids << store.id;
        QCOMPARE(ids, (QStringList{"STR-0001", "STR-0002"}));
        QVERIFY(db.userStoresAmong("USR-0001", {}).isEmpty());
        QVERIFY(db.userStoresAmong("NO-SUCH-USER", wanted).isEmpty());
        QCOMPARE(db.userStoresAmong("USR-0002", {"STR-0002", "STR-0001"}).size(), 1); // the cashier: first store only
    }

    void documentsPersistAcrossReopen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("d.sqlite3");
        {
            // This connection is closed at the end of the block, so what the second one finds has
            // been read from the file.
            Database db;
            db.open(path);
            db.put(Kind::Drafts, {"D1", "S1", "E1", "purchase", QJsonObject{{"draftID", "D1"}, {"invoiceNo", "7"}}});
            db.put(Kind::Drafts, {"D2", "S2", "E1", "purchase", QJsonObject{{"draftID", "D2"}}});
            // A config document need not be a JSON object. A bare text has to come back as the
            // same text.
            db.putConfig({"doc", "brivana", false, QJsonValue(QStringLiteral("a bare text")), {}});
        }
        Database db;
        db.open(path);
        QCOMPARE(db.get(Kind::Drafts, "D1")->doc.value("invoiceNo").toString(), QStringLiteral("7"));
        QCOMPARE(db.listByStore(Kind::Drafts, "S1").size(), 1);
        // The draft exists but in S1, so asking for it in S2 finds nothing.
        QVERIFY(!db.getInStore(Kind::Drafts, "D1", "S2"));
        // A removal with the wrong store reports false and must leave the draft alone. The next
        // line shows that it did, since removing it with the right store still succeeds.
        QVERIFY(!db.remove(Kind::Drafts, "D1", "S2"));
        QVERIFY(db.remove(Kind::Drafts, "D1", "S1"));
        QVERIFY(!db.get(Kind::Drafts, "D1"));
        // The lookup names "brivana" first and "doc" second, the reverse of their order in the
        // record above. Both are part of the key, so "doc" under "ordering" is not found.
        QCOMPARE(db.config("brivana", "doc")->document.toString(), QStringLiteral("a bare text"));
        QVERIFY(!db.config("ordering", "doc"));
    }

    void hostileTextIsOnlyData()
    {
        QTemporaryDir dir;
        Database db;
        db.open(dir.filePath("h.sqlite3"));
        // Pasted into a statement, the quote would end the text, the OR would make the condition
        // true for each row, and the rest would drop the table. As a bound value it is an ordinary
        // ID.
        const QString hostile = QStringLiteral("x' OR '1'='1'; DROP TABLE drafts; --");
        db.put(Kind::Drafts, {hostile, "S1", {}, "purchase", QJsonObject{{"draftID", hostile}}});
        db.put(Kind::Drafts, {"D2", "S1", {}, "purchase", QJsonObject{}});
        // D2 exists in S1. With the text pasted in as the store, the condition would hold and D2
        // would come back.
        QVERIFY(!db.getInStore(Kind::Drafts, "D2", hostile));
        QCOMPARE(db.get(Kind::Drafts, hostile)->doc.value("draftID").toString(), hostile);
        QVERIFY(!db.userByPhone(QStringLiteral("' OR 1=1 --")));
        // Both drafts were stored and the table is still there.
        QCOMPARE(db.count(Kind::Drafts), 2);
    }

    void demoSeedLoadsOnce()
    {
        QTemporaryDir dir;
        Database db;
        db.open(dir.filePath("seed.sqlite3"));
        QVERIFY(SeedLoader::isEmpty(db));
        QVERIFY(SeedLoader::loadIfEmpty(db, QStringLiteral(BRIVANA_SEED_DIR)) > 0);
        QVERIFY(db.count(Kind::Skus) >= 300);
        QVERIFY(db.count(Kind::InventoryBatches) >= db.count(Kind::Skus));
        QCOMPARE(db.count(Kind::Entities), 2);
        QVERIFY(db.count(Kind::Suppliers) > 0 && db.count(Kind::Customers) > 0 && db.count(Kind::Doctors) > 0);
        QVERIFY(db.get(Kind::ShortcutTemplates, "default"));
        QVERIFY(db.config("brivana", "dropdown_values"));
        // The second call finds data and loads nothing, so starting on a filled database adds no
        // second copy.
        QCOMPARE(SeedLoader::loadIfEmpty(db, QStringLiteral(BRIVANA_SEED_DIR)), 0);

        // The users' documents carry no password material; the hash sits beside them.
        const auto login = db.userByPhone(QStringLiteral("+919876543210"));
        QVERIFY(login);
        QVERIFY(!login->user.doc.contains("passwordHash"));
        // Shows that the hash from the seed is in the form PasswordHasher reads and belongs to the
        // demo password.
        QVERIFY(PasswordHasher::verify(QStringLiteral("demo@123"), login->passwordHash));
        QVERIFY(db.userHasStore(login->user.id, "STR-0001"));
        QVERIFY(!db.userHasStore(login->user.id, "STR-0101"));
    }

    void demoBatchesHaveTheRecordKeys()
    {
        QTemporaryDir dir;
        Database db;
        db.open(dir.filePath("seed.sqlite3"));
        SeedLoader::load(db, QStringLiteral(BRIVANA_SEED_DIR));
        const auto batches = db.listByStore(Kind::InventoryBatches, "STR-0001");
        // Without this, a store that has no batches would pass, as the loop below would check
        // nothing.
        QVERIFY(!batches.isEmpty());
        for (const StoredDocument &b : batches) {
            const QJsonObject doc = b.doc;
            QVERIFY(db.get(Kind::Skus, doc.value("skuID").toString()));
            // Tested before the day is read, because an invalid date gives day 0 and would hide
            // the real cause.
            QVERIFY(QDate::fromString(doc.value("expDate").toString(), Qt::ISODate).isValid());
            QCOMPARE(QDate::fromString(doc.value("expDate").toString(), Qt::ISODate).day(), 25);
            // isString is needed beside the test for emptiness, as it tells a text from a missing
            // key. The key is passed as the message, so a failure names it.
            for (const char *key : {"inventoryID", "batchID", "batchNo", "skuName"})
                QVERIFY2(doc.value(key).isString() && !doc.value(key).toString().isEmpty(), key);
            // isDouble is true for each JSON number, whole ones included, and false for a number
            // written as text or a missing key.
            for (const char *key : {"mrp", "sellableInventory", "quantity", "tablets", "inventoryStatus"})
                QVERIFY2(doc.value(key).isDouble(), key);
            QVERIFY(doc.value("looseInventoryDetails").toObject().value("sellableInventory").isDouble());
            // A batch sold at its MRP has no prices of its own: no "priceDetails", or an empty one.
            const QJsonObject prices = doc.value("priceDetails").toObject();
            // It is all four prices or none. With only "regularBulk" set, the object is not empty
            // and the check fails at "regularLoose".
            for (const char *key : {"regularBulk", "regularLoose", "premiumBulk", "premiumLoose"})
                QVERIFY2(prices.isEmpty() || prices.value(key).isDouble(), key);
            QVERIFY(doc.value("sellableInventory").toInt() <= doc.value("quantity").toInt());
        }
    }

    void brokenSeedRollsBack()
    {
        QTemporaryDir dir;
        const QString seed = dir.filePath("seed");
        QVERIFY(QDir().mkpath(seed));
        // A good stores file gives the load something it could keep, so zero stores afterwards
        // shows that nothing of the failed load stayed.
        QVERIFY(QFile::copy(QStringLiteral(BRIVANA_SEED_DIR "/stores.json"), seed + "/stores.json"));
        QFile users(seed + "/users.json");
        QVERIFY(users.open(QIODevice::WriteOnly));
        // The user's store is one from the copied file. The password hash is what differs from the
        // hasher's form, with an iteration count of 10 in place of 150000.
        users.write("[{\"userID\": \"U1\", \"storeID\": [\"STR-0001\"], \"passwordHash\": \"pbkdf2_sha256$10$AAAA$AAAA\"}]");
        // Writes out the buffered text, so the loader reads the complete file.
        users.close();
        Database db;
        db.open(dir.filePath("b.sqlite3"));
        // Passes only if a SeedError comes out. A normal return or another kind of exception fails
        // the test.
        QVERIFY_THROWS_EXCEPTION(SeedError, SeedLoader::load(db, seed));
        QCOMPARE(db.count(Kind::Stores), 0);
        QVERIFY(SeedLoader::isEmpty(db));
    }
};

// Uses QCoreApplication, so the tests run on a machine without a display. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBackendUnits)
#include "test_units.moc"
