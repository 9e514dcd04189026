#include "capturefixture.h"
#include "media/capture/narrationrecorder.h"
#include "tests/smallfilesystem.h"

#include <QAudioFormat>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <optional>

#include <sys/resource.h>

using namespace vvs;
using namespace vvs::testing;

namespace {

// Limits the size of every file this process writes, for as long as it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        const rlimit limit{bytes, m_before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_before); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_before{};
};

} // namespace

class TestNarrationRecorder : public QObject
{
    Q_OBJECT

private slots:
    void header_data();
    void header();
    void recordsTheDefaultInput();
    void refusals();
    void destroyedWhileRecordingLeavesAValidFile();
    void fullDiskStopsTheTakeAndKeepsWhatCameBefore();
    // Last: it takes the sound server away from every later test.
    void inputFailingKeepsOnlyATakeWithSound();

private:
    QTemporaryDir m_dir;
};

void TestNarrationRecorder::header_data()
{
    QTest::addColumn<int>("sampleFormat");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<quint32>("dataSize");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("blockAlign");
    QTest::addColumn<quint32>("riffSize");
    QTest::newRow("16-bit mono 48 kHz, one second") << int(QAudioFormat::Int16) << 1 << 48000 << 96000u << 1 << 16
                                                    << 2 << 96036u;
    QTest::newRow("float stereo 44.1 kHz") << int(QAudioFormat::Float) << 2 << 44100 << 0u << 3 << 32 << 8 << 36u;
    QTest::newRow("unsigned 8-bit stereo") << int(QAudioFormat::UInt8) << 2 << 8000 << 10u << 1 << 8 << 2 << 46u;
    QTest::newRow("32-bit integer mono") << int(QAudioFormat::Int32) << 1 << 16000 << 4u << 1 << 32 << 4 << 40u;
    QTest::newRow("data past 4 GiB") << int(QAudioFormat::Int16) << 1 << 48000 << 4294967295u << 1 << 16 << 2
                                     << 4294967295u;
}

void TestNarrationRecorder::header()
{
    QFETCH(int, sampleFormat);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(quint32, dataSize);
    QFETCH(int, tag);
    QFETCH(int, bits);
    QFETCH(int, blockAlign);
    QFETCH(quint32, riffSize);
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::SampleFormat(sampleFormat));
    format.setChannelCount(channels);
    format.setSampleRate(rate);
    const QByteArray h = wavHeader(format, dataSize);
    QCOMPARE(h.size(), 44);
    QCOMPARE(h.left(4), QByteArray("RIFF"));
    QCOMPARE(headerWord(h, 4), riffSize);
    QCOMPARE(h.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(headerWord(h, 16), 16u);
    QCOMPARE(headerHalf(h, 20), quint16(tag));
    QCOMPARE(headerHalf(h, 22), quint16(channels));
    QCOMPARE(headerWord(h, 24), quint32(rate));
    QCOMPARE(headerWord(h, 28), quint32(rate * blockAlign));
    QCOMPARE(headerHalf(h, 32), quint16(blockAlign));
    QCOMPARE(headerHalf(h, 34), quint16(bits));
    QCOMPARE(h.mid(36, 4), QByteArray("data"));
    QCOMPARE(headerWord(h, 40), dataSize);
}

void TestNarrationRecorder::recordsTheDefaultInput()
{
    // The test's sound server offers a sine source as the default input.
    const QString path = m_dir.filePath("narration 1.wav");
    NarrationRecorder recorder;
    QSignalSpy finished(&recorder, &NarrationRecorder::finished);
    QSignalSpy failed(&recorder, &NarrationRecorder::failed);
    QString error;
    QVERIFY2(recorder.start(path, &error), qPrintable(error));
    QVERIFY(recorder.isRecording());
    QVERIFY(!recorder.start(m_dir.filePath("second.wav"), &error));
    QCOMPARE(error, QStringLiteral("すでにナレーションを録音中です"));
    QVERIFY(!QFileInfo::exists(m_dir.filePath("second.wav")));

    // The input starts late on a busy machine: record 4 s from its first samples.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 44, 20000);
    QTest::qWait(4000);
    recorder.stop();
    QVERIFY(!recorder.isRecording());
    QCOMPARE(failed.size(), 0);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toString(), path);
    const double seconds = finished.first().at(1).toDouble();
    QVERIFY2(seconds > 3.0 && seconds < 25.0, qPrintable(QString::number(seconds)));

    // The header agrees with the file, and ffprobe reads what was asked for.
    const QByteArray h = fileHead(path);
    const qint64 size = QFileInfo(path).size();
    QCOMPARE(qint64(headerWord(h, 40)), size - 44);
    QCOMPARE(qint64(headerWord(h, 4)), size - 8);
    const QJsonObject probe = probeJson(path);
    const QJsonObject sound = probeStream(probe, "audio");
    QCOMPARE(sound.value("codec_name").toString(), QStringLiteral("pcm_s16le"));
    QCOMPARE(sound.value("sample_rate").toString(), QStringLiteral("48000"));
    QCOMPARE(sound.value("channels").toInt(), 1);
    QVERIFY(std::abs(probeDuration(probe) - seconds) < 0.01);

    // Not silence: the sine is there.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    file.seek(44 + 48000 * 2);
    const QByteArray samples = file.read(4800);
    int peak = 0;
    for (int i = 0; i + 1 < samples.size(); i += 2)
        peak = std::max(peak, std::abs(int(qint16(headerHalf(samples, i)))));
    QVERIFY2(peak > 1000, qPrintable(QString::number(peak)));

    recorder.stop(); // idle: nothing
    QCOMPARE(finished.size(), 1);
}

void TestNarrationRecorder::refusals()
{
    NarrationRecorder recorder;
    QString error;
    QVERIFY(!recorder.start(m_dir.filePath("no such folder/take.wav"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!recorder.isRecording());
}

void TestNarrationRecorder::destroyedWhileRecordingLeavesAValidFile()
{
    const QString path = m_dir.filePath("cut short.wav");
    {
        NarrationRecorder recorder;
        QSignalSpy finished(&recorder, &NarrationRecorder::finished);
        QVERIFY(recorder.start(path));
        QTest::qWait(1500);
        QCOMPARE(finished.size(), 0);
    }
    const QByteArray h = fileHead(path);
    QCOMPARE(qint64(headerWord(h, 40)), QFileInfo(path).size() - 44);
    QVERIFY(probeDuration(probeJson(path)) >= 0.0);
    QCOMPARE(probeStream(probeJson(path), "audio").value("codec_name").toString(), QStringLiteral("pcm_s16le"));
}

void TestNarrationRecorder::fullDiskStopsTheTakeAndKeepsWhatCameBefore()
{
    // A small file system, filled but for about two seconds of the take.
    // Where none can be mounted, a limit on the size of the files this
    // process writes stands in for it (with its signal ignored, the write
    // fails instead).
    SmallFileSystem disk(1024 * 1024);
    const bool mounted = disk.isMounted();
    QVERIFY(!mounted || disk.leaveFree(200 * 1024));
    const QString path = mounted ? disk.filePath(QStringLiteral("take.wav")) : m_dir.filePath("full disk.wav");
    std::optional<FileSizeLimit> limit;
    if (!mounted)
        limit.emplace(200 * 1024);
    const QString reason = mounted ? QStringLiteral("No space left on device") : QStringLiteral("File too large");
    NarrationRecorder recorder;
    QSignalSpy failed(&recorder, &NarrationRecorder::failed);
    QSignalSpy finished(&recorder, &NarrationRecorder::finished);
    QVERIFY(recorder.start(path));
    QVERIFY(failed.wait(30000));
    QCOMPARE(failed.first().first().toString(), QStringLiteral("ナレーションを書き込めないため、録音を止めました: ") + reason);
    QCOMPARE(finished.size(), 0);
    limit.reset();

    // What reached the disk is a whole file: the header counts whole
    // samples, and the file decodes to its end without an error.
    const qint64 size = QFileInfo(path).size();
    const QByteArray h = fileHead(path);
    QCOMPARE(qint64(headerWord(h, 40)), size - 44);
    QCOMPARE(qint64(headerWord(h, 4)), size - 8);
    QCOMPARE((size - 44) % 2, 0);
    const double seconds = double(size - 44) / (48000 * 2);
    QVERIFY2(seconds > 1.5, qPrintable(QString::number(seconds)));
    QVERIFY(std::abs(probeDuration(probeJson(path)) - seconds) < 0.01);
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("null"),
                                            QStringLiteral("-")});
    QVERIFY(decode.waitForFinished(30000));
    QCOMPARE(decode.exitCode(), 0);
    QCOMPARE(decode.readAllStandardError(), QByteArray());

    // Stopping hands over that file as it is.
    recorder.stop();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toString(), path);
    QVERIFY(std::abs(finished.first().at(1).toDouble() - seconds) < 0.001);
    QCOMPARE(QFileInfo(path).size(), size);
}

// The sound server goes while two takes run: one that has recorded for a
// while, and one just started, which has written no sample yet (they are
// written as the event loop turns).
void TestNarrationRecorder::inputFailingKeepsOnlyATakeWithSound()
{
    const QString path = m_dir.filePath("server gone.wav");
    NarrationRecorder recorder;
    QSignalSpy failed(&recorder, &NarrationRecorder::failed);
    QSignalSpy finished(&recorder, &NarrationRecorder::finished);
    QVERIFY(recorder.start(path));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 44, 20000);
    QTest::qWait(1500);
    const QString emptyPath = m_dir.filePath("just started.wav");
    NarrationRecorder justStarted;
    QSignalSpy emptyFailed(&justStarted, &NarrationRecorder::failed);
    QSignalSpy emptyFinished(&justStarted, &NarrationRecorder::finished);
    QVERIFY(justStarted.start(emptyPath));

    // The sound server's clients lose it, as when it stops: its socket goes.
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("unload-module"), QStringLiteral("module-native-protocol-unix")});
    QVERIFY(pactl.waitForFinished(10000));
    QVERIFY(failed.wait(10000));
    QTRY_COMPARE_WITH_TIMEOUT(emptyFailed.size(), 1, 10000);

    // At the failure the file already holds the take, its header finished.
    QCOMPARE(failed.first().first().toString(), QStringLiteral("マイク入力でエラーが発生しました"));
    const qint64 size = QFileInfo(path).size();
    const QByteArray h = fileHead(path);
    QCOMPARE(qint64(headerWord(h, 40)), size - 44);
    QCOMPARE(qint64(headerWord(h, 4)), size - 8);
    const double seconds = double(size - 44) / (48000 * 2);
    QVERIFY2(seconds >= 1.4, qPrintable(QString::number(seconds)));
    QVERIFY(std::abs(probeDuration(probeJson(path)) - seconds) < 0.01);
    // Stopping then hands over the same file.
    QVERIFY(recorder.isRecording());
    recorder.stop();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(QFileInfo(path).size(), size);

    // The take without a sample is gone, and over: there is nothing to stop.
    QCOMPARE(emptyFailed.first().first().toString(),
             QStringLiteral("ナレーションを何も録音できませんでした: マイク入力でエラーが発生しました"));
    QVERIFY(!QFileInfo::exists(emptyPath));
    QVERIFY(!justStarted.isRecording());
    justStarted.stop();
    QCOMPARE(emptyFinished.size(), 0);
    QCOMPARE(emptyFailed.size(), 1);
}

QTEST_GUILESS_MAIN(TestNarrationRecorder)
#include "tst_narrationrecorder.moc"
