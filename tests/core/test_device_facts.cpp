// The machine's facts a terminal is registered with, as the portable reader finds them,
// and the fixed key set whatever a reader gives.
#include "core/logging/logger.h"
#include "core/platform/device_facts.h"
#include "support/log_lines.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <QtTest>

// Facts are read in three ways here: by the default reader, by a reader passed to read(), and by
// one installed for later calls. The key set must be the same for all of them unless the reader
// throws.
class TestDeviceFacts : public QObject {
    Q_OBJECT

private slots:
    // The installed reader outlives the test that set it. Removing it here works even when a
    // failed check leaves that test early.
    void cleanup() { DeviceFacts::setReaderForTesting({}); }

    void everyKeyIsPresentAndNoOther()
    {
        const QVariantMap facts = DeviceFacts::read();
        // Equal counts together with the loop below prove the two sets equal; the loop alone would
        // let an extra key through.
        QCOMPARE(facts.keys().size(), DeviceFacts::keys().size());
        for (const QString &key : DeviceFacts::keys())
            QVERIFY2(facts.contains(key), qPrintable(key));
        QVERIFY(DeviceFacts::keys().contains(QStringLiteral("suitMask")));
        QVERIFY(DeviceFacts::keys().contains(QStringLiteral("deviceId")));
    }

    void portableFactsComeFromTheSystem()
    {
        const QVariantMap facts = DeviceFacts::readPlatform();
        QCOMPARE(facts.value("numberOfCores").toInt(), QThread::idealThreadCount());
        QVERIFY(facts.value("numberOfCores").toInt() > 0);
        QCOMPARE(facts.value("computerName").toString(), QSysInfo::machineHostName());
        QCOMPARE(facts.value("productName").toString(), QSysInfo::prettyProductName());
        QVERIFY(!facts.value("userName").toString().isEmpty());
        QVERIFY(!facts.value("buildNumber").toString().isEmpty());

        // Memory agrees with the kernel's own count.
        QFile meminfo(QStringLiteral("/proc/meminfo"));
        // Only Linux has this file, so elsewhere the memory check is skipped.
        if (meminfo.open(QIODevice::ReadOnly)) {
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("MemTotal:\\s+(\\d+) kB"))
                                                  .match(QString::fromLatin1(meminfo.readAll()));
            QVERIFY(m.hasMatch());
            // The kernel counts in kB, so 16384000 kB gives 16000. A difference of one is allowed
            // below, for rounding.
            const qint64 expected = m.captured(1).toLongLong() / 1024;
            QVERIFY2(qAbs(facts.value("systemMemoryInMegabytes").toLongLong() - expected) <= 1,
                     qPrintable(facts.value("systemMemoryInMegabytes").toString()));
        }

        // The machine ID braced as Windows keeps it.
        const QByteArray id = QSysInfo::machineUniqueId();
        // Qt returns an empty ID where it cannot find one, and then there is nothing to compare.
        if (!id.isEmpty())
            QCOMPARE(facts.value("deviceId").toString(), QStringLiteral("{") + QString::fromLatin1(id) + QStringLiteral("}"));

        // What only Windows has stays empty.
        const QVariantMap all = DeviceFacts::read();
        // A missing key would also read as empty text here; everyKeyIsPresentAndNoOther is what
        // proves that the keys are there.
        for (const char *key : {"platformId", "csdVersion", "servicePackMajor", "servicePackMinor", "suitMask",
                                "productType", "reserved", "buildLabEx", "digitalProductId", "editionId",
                                "installDate", "productId", "registeredOwner", "releaseId"})
            QVERIFY2(all.value(QLatin1String(key)).toString().isEmpty(), key);
    }

    void aReaderFillsOnlyTheKnownKeys()
    {
        const QVariantMap facts = DeviceFacts::read([] {
            // Two known keys and one unknown: the known values come through, the unknown one is
            // dropped, and every other key is filled with empty text.
            return QVariantMap{{QStringLiteral("productName"), QStringLiteral("Windows 11 Pro")},
                               {QStringLiteral("numberOfCores"), 12},
                               {QStringLiteral("notAFact"), QStringLiteral("x")}};
        });
        QCOMPARE(facts.value("productName").toString(), QStringLiteral("Windows 11 Pro"));
        // Compared as text, so the check does not depend on whether the count is kept as a number.
        QCOMPARE(facts.value("numberOfCores").toString(), QStringLiteral("12"));
        // A fact the reader left out is an empty string, not an invalid QVariant.
        QCOMPARE(facts.value("registeredOwner"), QVariant(QString()));
        QVERIFY(!facts.contains(QStringLiteral("notAFact")));
        QCOMPARE(facts.size(), DeviceFacts::keys().size());
    }

    void aFailingFacilityGivesTheSingleErrorEntry()
    {
        Logger::resetForTesting();
        // The thrown text goes to the log only. The caller gets one fixed entry in place of the
        // usual keys, and no exception leaves read().
        const auto failing = []() -> QVariantMap { throw DeviceFactsError("version call failed"); };
        QVariantMap facts = DeviceFacts::read(failing);
        QCOMPARE(facts, (QVariantMap{{QStringLiteral("Error:"), QStringLiteral("Failed to get platform version.")}}));
        QVERIFY(logContains(QStringLiteral("version call failed")));

        // The installed reader serves read() until it is taken out again.
        DeviceFacts::setReaderForTesting(failing);
        QCOMPARE(DeviceFacts::read().keys(), QStringList{QStringLiteral("Error:")});
        // An empty reader brings the built-in one back, as the product name in the next check
        // shows.
        DeviceFacts::setReaderForTesting({});
        QVERIFY(DeviceFacts::read().contains(QStringLiteral("productName")));
    }
};

QTEST_GUILESS_MAIN(TestDeviceFacts)
#include "test_device_facts.moc"
