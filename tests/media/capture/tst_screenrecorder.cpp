/*
 * Tests screen recording in two layers: first the functions that build ffmpeg's arguments and read
 * its device listings, on fixed text, then real recordings of the test display. The real runs
 * attach their signal spies before start, since started is emitted inside that call, while
 * finished and failed arrive later through the event loop. A run that ends well is judged by
 * probing the file, and one that fails by its message and by what is left on disk. The killed and
 * the full-disk runs are opposites: the first must keep its file and name it, the second must
 * remove it.
 */
#include "capturefixture.h"
#include "noisyscreen.h"
#include "media/capture/capturedevices.h"
#include "media/capture/screenrecorder.h"
#include "media/services/wholevideo.h"
#include "tests/childprocesses.h"
#include "tests/smallfilesystem.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace vvs;
using namespace vvs::testing;

class TestScreenRecorder : public QObject
{
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void deviceListings_data();
    void deviceListings();
    void listsTheSoundServersSources();
    void recordsARegionWithSound();
    void refusals();
    void unknownSoundSourceFails();
    void killedRecordingStaysPlayable();
    void fullDiskKeepsNothing_data();
    void fullDiskKeepsNothing();

private:
    // Shared by the tests, so each recording has a file name of its own: several waits take the
    // file's existence as the sign that ffmpeg has begun writing, and an older file would end them
    // too early.
    QTemporaryDir m_dir;
};

// The rows fix the rules for turning options into arguments: the rate is held within 1 to 60, odd
// region sizes are rounded down to even ones, and the grab or sound options are left out entirely
// when there is no usable region or no device.
void TestScreenRecorder::arguments_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("expected");
    const QStringList video{"-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p"};
    // The key frame interval is twice the rate after limiting, so a key frame comes every two
    // seconds: rate 25 gives 50, and rate 120, held to 60, gives 120. The movflags put an empty
    // index first and then self-contained fragments, which is what lets a recording that was cut
    // off still play.
    const auto tail = [](const char *keyInterval) {
        return QStringList{"-g", keyInterval, "-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2", "-movflags",
                           "+frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "1000000",
                           "-flush_packets", "1", "/rec/out 1.mp4"};
    };
    QTest::newRow("whole screen, rate 0 -> 1")
        << 0 << QRect() << QString()
        << QStringList{"-y", "-f", "x11grab", "-framerate", "1", "-draw_mouse", "1", "-i", ":7"} + video + tail("2");
    // 101 x 75 becomes 100 x 74, as yuv420p halves both dimensions for its colour planes and
    // libx264 refuses odd sizes; the offset (10, 20) stays as it is.
    QTest::newRow("region 101 x 75 at (10, 20), rate 120 -> 60")
        << 120 << QRect(10, 20, 101, 75) << QString()
        << QStringList{"-y", "-f", "x11grab", "-framerate", "60", "-draw_mouse", "1", "-grab_x", "10", "-grab_y",
                       "20", "-video_size", "100x74", "-i", ":7"}
               + video + tail("120");
    // A width of 1 rounds down to 0, which cannot be grabbed, so the whole region is dropped and
    // not just its size.
    QTest::newRow("one pixel wide: whole screen")
        << 30 << QRect(10, 20, 1, 75) << QString()
        << QStringList{"-y", "-f", "x11grab", "-framerate", "30", "-draw_mouse", "1", "-i", ":7"} + video + tail("60");
    // The comma in the device name must reach ffmpeg untouched, as part of a single argument. The
    // sound input follows the screen input, and its codec options come after the video ones.
    QTest::newRow("with sound")
        << 25 << QRect() << "alsa_input.usb-Mic,1"
        << QStringList{"-y", "-f", "x11grab", "-framerate", "25", "-draw_mouse", "1", "-i", ":7", "-f", "pulse", "-i",
                       "alsa_input.usb-Mic,1"}
               + video + QStringList{"-c:a", "aac", "-b:a", "192k"} + tail("50");
}

void TestScreenRecorder::arguments()
{
    QFETCH(int, rate);
    QFETCH(QRect, region);
    QFETCH(QString, device);
    QFETCH(QStringList, expected);
    ScreenRecordingOptions options;
    options.frameRate = rate;
    options.region = region;
    options.audioDevice = device;
    options.outputPath = "/rec/out 1.mp4";
    QCOMPARE(screenCaptureArguments(options, ":7"), expected);
    options.drawMouse = false;
    // Index 6 is the value after -draw_mouse, counting from -y at 0. A new option placed before it
    // would shift this index.
    QCOMPARE(screenCaptureArguments(options, ":7").at(6), QStringLiteral("0"));
}

void TestScreenRecorder::deviceListings_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("pulse");
    QTest::addColumn<QStringList>("expected");
    // The analog source is listed twice, once with the asterisk that marks the default. The mark
    // is not part of the name, and the name must appear once in the result, in the order of first
    // appearance.
    QTest::newRow("pulse sources") << "Auto-detected sources for pulse:\n"
                                      "  alsa_output.pci.monitor [Monitor of Built-in Audio] (none)\n"
                                      "* alsa_input.pci.analog-stereo [Built-in Audio Analog Stereo] (none)\n"
                                      "  alsa_input.pci.analog-stereo [Built-in Audio Analog Stereo] (none)\n"
                                   << true
                                   << QStringList{"alsa_output.pci.monitor", "alsa_input.pci.analog-stereo"};
    // The error text stands where the sources would be, and must not be read as one.
    QTest::newRow("no sound server")
        << "Auto-detected sources for pulse:\nCannot list sources: Generic error in an external library\n" << true
        << QStringList{};
    // Only quoted names marked (audio) count, which leaves out the camera and the alternative
    // name. The parentheses inside the microphone's name belong to it, and its second line, with
    // an extra space before the mark, must not add it again.
    QTest::newRow("dshow devices, one named twice")
        << "[dshow @ 0x1] \"Integrated Camera\" (video)\n[dshow @ 0x1] \"Microphone (Realtek Audio)\" (audio)\n"
           "[dshow @ 0x1]   Alternative name \"@device_cm_{33D9A762}\\wave_{A1B2}\"\n"
           "[dshow @ 0x1] \"Microphone (Realtek Audio)\"  (audio)\n[dshow @ 0x1] \"Line In\" (audio)\n"
        << false << QStringList{"Microphone (Realtek Audio)", "Line In"};
}

void TestScreenRecorder::deviceListings()
{
    QFETCH(QString, output);
    QFETCH(bool, pulse);
    QFETCH(QStringList, expected);
    QCOMPARE(pulse ? parsePulseSources(output) : parseDshowAudioDevices(output), expected);
}

void TestScreenRecorder::listsTheSoundServersSources()
{
    QStringList sources;
    // A flag of its own tells an empty answer from no answer yet, so a server without the expected
    // sources fails below with the list printed, not here as a timeout.
    bool answered = false;
    ScreenRecorder::listAudioDevices(this, [&](const QStringList &found) {
        sources = found;
        answered = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
    QVERIFY2(sources.contains("vvs_sine") && sources.contains("vvs_null.monitor"), qPrintable(sources.join(", ")));
}

void TestScreenRecorder::recordsARegionWithSound()
{
    ScreenRecorder recorder;
    QSignalSpy started(&recorder, &ScreenRecorder::started);
    QSignalSpy finished(&recorder, &ScreenRecorder::finished);
    QSignalSpy failed(&recorder, &ScreenRecorder::failed);
    ScreenRecordingOptions options;
    options.frameRate = 15;
    // Odd on purpose: 321 x 181 has to come out as the 320 x 180 probed below.
    options.region = QRect(100, 50, 321, 181);
    options.audioDevice = "vvs_sine";
    options.outputPath = m_dir.filePath("screen 1.mp4");
    QString error;
    QVERIFY2(recorder.start(options, &error), qPrintable(error));
    QCOMPARE(started.size(), 1);
    QVERIFY(recorder.isRecording());
    // The refused second start must also leave the running recording alone, which the single
    // finished signal and the probed file confirm further down.
    QVERIFY(!recorder.start(options, &error));
    QCOMPARE(error, QStringLiteral("すでに録画中です"));

    // ffmpeg writes the file once both inputs deliver (the sound server
    // starts late, more so on a busy machine); from then on record 4 s.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(options.outputPath), 20000);
    QTest::qWait(4000);
    // Checked before stop, since stopping an idle recorder does nothing and the wait for finished
    // would then run out without saying why.
    QVERIFY2(recorder.isRecording(), "the capture ended by itself");
    recorder.stop();
    QVERIFY(finished.wait(30000) || !failed.isEmpty());
    QVERIFY(!recorder.isRecording());
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toString(), options.outputPath);

    const QJsonObject probe = probeJson(options.outputPath);
    const QJsonObject picture = probeStream(probe, "video");
    const QJsonObject sound = probeStream(probe, "audio");
    QCOMPARE(picture.value("codec_name").toString(), QStringLiteral("h264"));
    QCOMPARE(picture.value("width").toInt(), 320);
    QCOMPARE(picture.value("height").toInt(), 180);
    QCOMPARE(sound.value("codec_name").toString(), QStringLiteral("aac"));
    const double seconds = probeDuration(probe);
    // The bounds are wide because recording began some time before the file appeared, and how long
    // before depends on the machine.
    QVERIFY2(seconds > 3.0 && seconds < 20.0, qPrintable(QString::number(seconds)));
    QVERIFY(QFileInfo(options.outputPath).size() > 1000);

    recorder.stop(); // idle: nothing
    QCOMPARE(finished.size(), 1);
}

void TestScreenRecorder::refusals()
{
    ScreenRecorder recorder;
    QSignalSpy started(&recorder, &ScreenRecorder::started);
    QString error;
    // Default options have no output path. The refusal comes from start itself, so started must
    // not have been emitted.
    QVERIFY(!recorder.start(ScreenRecordingOptions{}, &error));
    QCOMPARE(error, QStringLiteral("保存先を決めてください"));
    QCOMPARE(started.size(), 0);
}

void TestScreenRecorder::unknownSoundSourceFails()
{
    ScreenRecorder recorder;
    QSignalSpy finished(&recorder, &ScreenRecorder::finished);
    QSignalSpy failed(&recorder, &ScreenRecorder::failed);
    ScreenRecordingOptions options;
    options.audioDevice = "no_such_source";
    options.outputPath = m_dir.filePath("screen 2.mp4");
    // Start still succeeds here: the name is not checked beforehand, and ffmpeg finds out only
    // when it opens the source.
    QVERIFY(recorder.start(options));
    QVERIFY(failed.wait(10000));
    QCOMPARE(finished.size(), 0);
    const QString message = failed.first().first().toString();
    QVERIFY2(message.startsWith(QStringLiteral("画面の録画に失敗しました: ")), qPrintable(message));
    QVERIFY2(message.contains("no_such_source"), qPrintable(message));
    QVERIFY(!recorder.isRecording());
}

// ffmpeg killed mid-way (as by a full disk or the end of the program): what
// it recorded up to then still plays, and the failure says where it is.
void TestScreenRecorder::killedRecordingStaysPlayable()
{
    ScreenRecorder recorder;
    QSignalSpy finished(&recorder, &ScreenRecorder::finished);
    QSignalSpy failed(&recorder, &ScreenRecorder::failed);
    ScreenRecordingOptions options;
    options.frameRate = 15;
    options.region = QRect(0, 0, 320, 180);
    options.outputPath = m_dir.filePath("killed.mp4");
    QVERIFY(recorder.start(options));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(options.outputPath), 20000);
    QTest::qWait(5000);
    const QList<qint64> children = childrenOf(QCoreApplication::applicationPid());
    // Exactly one child makes sure that the kill hits this recording's ffmpeg; a process left over
    // from an earlier test would fail here.
    QCOMPARE(children.size(), 1);
    ::kill(static_cast<pid_t>(children.first()), SIGKILL);
    QVERIFY(failed.wait(10000));
    QCOMPARE(finished.size(), 0);
    const QString message = failed.first().first().toString();
    QVERIFY2(message.contains(options.outputPath), qPrintable(message));
    const double seconds = videoStreamSeconds(options.outputPath);
    // At 15 frames a second a key frame comes every 30 frames, or two seconds. The fragment still
    // being filled is lost with the process, so of about five seconds only two are demanded.
    QVERIFY2(seconds >= 2.0, qPrintable(QString::number(seconds)));
}

// A disk that fills before the first picture is written: what is left
// (nothing, or a header that states a length) holds no picture, so it goes,
// and the message says that nothing was recorded, and the system's reason.
void TestScreenRecorder::fullDiskKeepsNothing_data()
{
    QTest::addColumn<qint64>("free");
    QTest::newRow("nothing free") << qint64(0);
    QTest::newRow("8 KB free: a header but no picture") << qint64(8192);
}

void TestScreenRecorder::fullDiskKeepsNothing()
{
    QFETCH(qint64, free);
    SmallFileSystem disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP("needs the right to mount a small tmpfs");
    // Filled before the recorder starts, so that ffmpeg meets the shortage at its first writes.
    QVERIFY(disk.leaveFree(free));
    const QRect area(0, 0, 320, 180);
    // Covers exactly the recorded rectangle and has to stay open until the recording has failed; a
    // plain background would compress well enough for a picture to fit in the 8192 bytes.
    NoisyScreen noise(area);
    QVERIFY(noise.isShown());
    ScreenRecorder recorder;
    QSignalSpy finished(&recorder, &ScreenRecorder::finished);
    QSignalSpy failed(&recorder, &ScreenRecorder::failed);
    ScreenRecordingOptions options;
    options.frameRate = 15;
    options.region = area;
    options.outputPath = disk.filePath(QStringLiteral("rec.mp4"));
    QVERIFY(recorder.start(options));
    QVERIFY(failed.wait(30000));
    QCOMPARE(finished.size(), 0);
    const QString message = failed.first().first().toString();
    QVERIFY2(message.startsWith(QStringLiteral("何も録画できませんでした: ")), qPrintable(message));
    // The system's reason, not ffmpeg's closing "Conversion failed!".
    QVERIFY2(message.contains(QString::fromLocal8Bit(strerror(ENOSPC))), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("Conversion failed")), qPrintable(message));
    // The file is removed, so the message must not send the user to it, unlike the one for a
    // killed recording.
    QVERIFY2(!message.contains(options.outputPath), qPrintable(message));
    QVERIFY(!QFileInfo::exists(options.outputPath));
    QVERIFY(!recorder.isRecording());
}

// The noise window needs a GUI application, so the guiless variant of this macro would not do.
QTEST_MAIN(TestScreenRecorder)
#include "tst_screenrecorder.moc"
