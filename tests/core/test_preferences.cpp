/*
 * Checks that the preferences file and the folders made for it stay private to the user, whatever
 * the umask, after each rewrite and for a file that was readable before. Each test works in its
 * own temporary folder, and those that use the store point it there with useFileForTesting()
 * first. Modes and inodes are read with stat(), so the tests see what is on disk and not what the
 * settings object believes.
 */
#include "core/utils/preferences.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {
// Both stay zero when stat() fails, so a missing file cannot pass for one with mode 0600.
struct Stat {
    mode_t mode = 0;
    ino_t inode = 0;
};
Stat statOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // st_mode also holds the file type; the mask keeps only the permission bits and the setuid,
    // setgid and sticky bits.
    return {static_cast<mode_t>(st.st_mode & 07777), st.st_ino};
}

// Sets the process umask for one test and puts the old one back.
struct Umask {
    // The umask belongs to the whole process. The destructor restores it even when a failed check
    // leaves the test early.
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};
} // namespace

// The preferences file holds the session cookie: only its owner may read it.
class TestPreferences : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cookieFileOwnerOnlyAcrossRewrites_data()
    {
        QTest::addColumn<int>("umask");
        // With 022 a plainly created file would come out as 0644 and with 0 as 0666, so a mode of
        // 0600 cannot be owed to the umask.
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 000") << 0;
    }
    void cookieFileOwnerOnlyAcrossRewrites()
    {
        QFETCH(int, umask);
        QTemporaryDir dir;
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        const Umask mask(static_cast<mode_t>(umask));
        const QString folder = dir.filePath(QStringLiteral("config/Brivana"));
        const QString file = folder + QStringLiteral("/brivna_v0.ini");
        Preferences::useFileForTesting(file);

        QSettings &prefs = Preferences::store();
        prefs.setValue(QStringLiteral("cookie"), QStringLiteral("session=first"));
        // Writes at once, so that the checks below look at a file that exists.
        prefs.sync();
        QCOMPARE(prefs.status(), QSettings::NoError);
        const Stat first = statOf(file);
        QCOMPARE(first.mode, mode_t(0600));
        // Folders made for the file are the user's alone; the one that was there keeps its mode.
        QCOMPARE(statOf(folder).mode, mode_t(0700));
        QCOMPARE(statOf(dir.filePath(QStringLiteral("config"))).mode, mode_t(0700));
        QCOMPARE(statOf(dir.path()).mode, mode_t(0755));

        prefs.setValue(QStringLiteral("cookie"), QStringLiteral("session=second"));
        prefs.sync();
        const Stat second = statOf(file);
        QVERIFY(second.inode != first.inode); // the rewrite replaced the file...
        QCOMPARE(second.mode, mode_t(0600));  // ...and the new one kept the mode
        QSettings reread(file, QSettings::IniFormat);
        QCOMPARE(reread.value(QStringLiteral("cookie")).toString(), QStringLiteral("session=second"));

        // Signing out clears the keys and rewrites the file once more.
        prefs.clear();
        prefs.sync();
        QCOMPARE(statOf(file).mode, mode_t(0600));
    }

    void olderReadableFileIsNarrowed()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.ini"));
        {
            // The inner scope ends this object, and with it the file is written, before the mode
            // is widened below.
            QSettings old(file, QSettings::IniFormat);
            old.setValue(QStringLiteral("cookie"), QStringLiteral("session=old"));
            old.setValue(QStringLiteral("phoneNumber"), QStringLiteral("+919876543210"));
        }
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther));
        // Confirms the starting point; were the file private already, the test would show nothing.
        QCOMPARE(statOf(file).mode, mode_t(0644));

        // Pointing the store at the file must narrow it by itself: the mode is checked before
        // anything is read or written, and the saved values must survive.
        Preferences::useFileForTesting(file);
        QCOMPARE(statOf(file).mode, mode_t(0600));
        QCOMPARE(Preferences::store().value(QStringLiteral("cookie")).toString(), QStringLiteral("session=old"));
        QCOMPARE(Preferences::store().value(QStringLiteral("phoneNumber")).toString(), QStringLiteral("+919876543210"));
    }

    void unusablePathIsReported()
    {
        QTemporaryDir dir;
        // A plain file stands where the path needs a folder, so the folder cannot be made, not
        // even by a user with full rights.
        const QString blocker = dir.filePath(QStringLiteral("plain-file"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(!Preferences::makeOwnerOnly(blocker + QStringLiteral("/prefs.ini")));
        QVERIFY(!Preferences::makeOwnerOnly(QString()));
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
