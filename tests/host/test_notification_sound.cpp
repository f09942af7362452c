/*
 * Checks the chime that QtSoundService plays and the beep it falls back to. One test reads the
 * wave bytes straight from the resources through readWav and checks format, length and size. The
 * other two drive the service with a good and a missing source and count calls to the beep
 * callback. Loading may finish after playNotification returns, so the first outcome is awaited
 * with QTRY_COMPARE, while later ones are compared directly.
 */
#include "qt_platform_services.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QtEndian>
#include <QtTest>

namespace {

struct WavInfo {
    quint16 format = 0;
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint16 bitsPerSample = 0;
    quint32 dataBytes = 0;
};

// Reads the RIFF chunks of a wave file; nothing when they do not add up.
std::optional<WavInfo> readWav(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    // The RIFF size field leaves out the eight bytes up to its own end: a file of 1044 bytes must
    // say 1036.
    if (qFromLittleEndian<quint32>(bytes.constData() + 4) != quint32(bytes.size() - 8))
        return std::nullopt;
    WavInfo info;
    bool haveFormat = false;
    bool haveData = false;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        // Checked before any field is read, so a chunk claiming more than the file holds ends the
        // parse and the reads below stay inside the buffer.
        if (body + qsizetype(size) > bytes.size())
            return std::nullopt;
        if (id == "fmt " && size >= 16) {
            info.format = qFromLittleEndian<quint16>(bytes.constData() + body);
            info.channels = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            info.sampleRate = qFromLittleEndian<quint32>(bytes.constData() + body + 4);
            info.bitsPerSample = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
            haveFormat = true;
        } else if (id == "data") {
            info.dataBytes = size;
            haveData = true;
        }
        // Chunks start at even offsets, so an odd size is followed by a pad byte: a chunk at 12
        // with size 5 has its body at 20 and the next chunk at 26.
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData)
        return std::nullopt;
    return info;
}

} // namespace

// The host's notification sound: our chime from its resources, a beep where
// it cannot play.
class TestNotificationSound : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chimeIsA16BitPcmWave()
    {
        QFile file(QStringLiteral(":/sounds/notification.wav"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.size() < 64 * 1024);
        const std::optional<WavInfo> info = readWav(bytes);
        QVERIFY(info);
        QCOMPARE(info->format, quint16(1)); // PCM
        QCOMPARE(info->bitsPerSample, quint16(16));
        QVERIFY(info->channels == 1 || info->channels == 2);
        QVERIFY(info->sampleRate >= 8000);
        // Bytes divided by bytes per second, with 2 for the 16-bit samples checked above: 22050
        // bytes of mono at 22050 Hz give 0.5 s.
        const double seconds = double(info->dataBytes) / (info->sampleRate * info->channels * 2);
        QVERIFY2(seconds > 0.1 && seconds < 2.0, qPrintable(QString::number(seconds)));
        QCOMPARE(QtSoundService::notificationSource(), QUrl(QStringLiteral("qrc:/sounds/notification.wav")));
    }

    void chimeLoadsAndPlaysOrBeeps()
    {
        int beeps = 0;
        QtSoundService sound(QtSoundService::notificationSource(), [&beeps] { ++beeps; });
        QCOMPARE(sound.status(), QSoundEffect::Null); // nothing is opened before the first play
        sound.playNotification();
        QTRY_COMPARE(sound.status(), QSoundEffect::Ready);
        // Without an output device (as on the build machines) the beep stands in.
        const int expected = QMediaDevices::defaultAudioOutput().isNull() ? 1 : 0;
        QTRY_COMPARE(beeps, expected);
        sound.playNotification();
        // The source is loaded by now, so a beep must come before the call returns: 2 in total
        // without a device, 0 with one.
        QCOMPARE(beeps, 2 * expected);
    }

    void unreadableSoundBeeps()
    {
        int beeps = 0;
        QtSoundService sound(QUrl(QStringLiteral("qrc:/sounds/missing.wav")), [&beeps] { ++beeps; });
        sound.playNotification();
        QTRY_COMPARE(beeps, 1);
        QCOMPARE(sound.status(), QSoundEffect::Error);
        sound.playNotification();
        QCOMPARE(beeps, 2);
    }
};

QTEST_MAIN(TestNotificationSound)
#include "test_notification_sound.moc"
