/*
 * Runs narration and screen capture with something they count on taken away: the sound server in
 * every test, and the X display as well in the last one. The tests depend on initTestCase, which
 * sets the environment for the whole process before any recorder exists. Narration has to refuse
 * inside start, whereas a screen recording that asks for no sound still has to reach its finished
 * signal. A display that cannot be opened shows only after start has succeeded, through the failed
 * signal.
 */
#include "capturefixture.h"
#include "media/capture/narrationrecorder.h"
#include "media/capture/screenrecorder.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;
using namespace vvs::testing;

// No sound server runs here: PULSE_SERVER points nowhere, which also keeps
// the sound library from starting a server of its own.
class TestCaptureWithoutSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noMicrophone();
    void noSoundSources();
    void screenWithoutSoundStillRecords();
    void missingDisplayFails();

private:
    QTemporaryDir m_dir;
};

void TestCaptureWithoutSound::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("PULSE_SERVER", ("unix:" + m_dir.filePath("no-server")).toUtf8());
}

void TestCaptureWithoutSound::noMicrophone()
{
    NarrationRecorder recorder;
    QString error;
    QVERIFY(!recorder.start(m_dir.filePath("narration.wav"), &error));
    QCOMPARE(error, QStringLiteral("使用できるマイクが見つかりません"));
    QVERIFY(!recorder.isRecording());
    QVERIFY(!QFileInfo::exists(m_dir.filePath("narration.wav")));
}

void TestCaptureWithoutSound::noSoundSources()
{
    // An empty list is the expected answer, so the variable starts with something else; otherwise
    // the comparison would pass before the callback had run.
    QStringList sources{QStringLiteral("not answered")};
    ScreenRecorder::listAudioDevices(this, [&](const QStringList &found) { sources = found; });
    QTRY_COMPARE_WITH_TIMEOUT(sources, QStringList(), 20000);
}

void TestCaptureWithoutSound::screenWithoutSoundStillRecords()
{
    ScreenRecorder recorder;
    QSignalSpy finished(&recorder, &ScreenRecorder::finished);
    QSignalSpy failed(&recorder, &ScreenRecorder::failed);
    ScreenRecordingOptions options;
    options.frameRate = 10;
    options.drawMouse = false;
    options.outputPath = m_dir.filePath("screen.mp4");
    QVERIFY(recorder.start(options));
    QTest::qWait(1500);
    recorder.stop();
    // A failure also gets past this line, so that the next one can print the recorder's own
    // message instead of a bare timeout.
    QVERIFY(finished.wait(30000) || !failed.isEmpty());
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
    QCOMPARE(finished.size(), 1);
    const QJsonObject probe = probeJson(options.outputPath);
    QCOMPARE(probeStream(probe, "video").value("width").toInt(), 1920);
    QCOMPARE(probeStream(probe, "video").value("height").toInt(), 1080);
    QVERIFY(probeStream(probe, "audio").isEmpty());
}

void TestCaptureWithoutSound::missingDisplayFails()
{
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":4711");
    ScreenRecorder recorder;
    QSignalSpy started(&recorder, &ScreenRecorder::started);
    QSignalSpy finished(&recorder, &ScreenRecorder::finished);
    QSignalSpy failed(&recorder, &ScreenRecorder::failed);
    ScreenRecordingOptions options;
    options.outputPath = m_dir.filePath("nothing.mp4");
    const bool ok = recorder.start(options);
    // Put back before any check, because a failing QVERIFY leaves the function at once and would
    // hand the false display to whatever runs next.
    qputenv("DISPLAY", display);
    QVERIFY(ok);
    QCOMPARE(started.size(), 1);
    QVERIFY(failed.wait(10000));
    const QString message = failed.first().first().toString();
    QVERIFY2(message.startsWith(QStringLiteral("画面の録画に失敗しました: ")) && message.contains(":4711"),
             qPrintable(message));
    QCOMPARE(finished.size(), 0);
    QVERIFY(!recorder.isRecording());
}

QTEST_MAIN(TestCaptureWithoutSound)
#include "tst_capturewithoutsound.moc"
