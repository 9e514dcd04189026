/*
 * Drives ProcessRunner with real child processes (sh, ffmpeg, cp, nice) and judges each run by the
 * arguments of its finished() signal, the kind of failure and the files left in the output folder.
 * Where a file is produced, setCommittedOutput() comes first, because the partial path it returns
 * is what the child must write to. The signal spy is attached before start(), then waitForEnd()
 * runs the event loop until the run ends, and only after that are files and runner state examined.
 * The tests share no state: each builds its own runner and temporary folders.
 */
#include "media/services/processrunner.h"

#include "tests/smallfilesystem.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <sys/resource.h>

using namespace vvs;

namespace {

// An upper bound, not a delay: waiting stops as soon as the signal or condition arrives. It is
// shorter than the 100 s sleeps used below, so a run that ends within it was stopped and did not
// simply finish.
constexpr int LongWaitMs = 60000;

// Has ffmpeg generate its own picture, so no input file is needed. At 25 frames a second, "0.5"
// gives about a dozen frames and "20" gives 500. The output path must stay last, after the options
// that apply to it.
QStringList lavfiClip(const QString &output, const QString &duration = QStringLiteral("0.5"))
{
    return {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=s=320x240:r=25:d=%1").arg(duration), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), output};
}

// The one outcome of a run, waited for on its signal.
struct Outcome
{
    bool ok = false;
    QString reason;
};

Outcome waitForEnd(ProcessRunner &runner, QSignalSpy &spy)
{
    // The signal may already have been recorded, and wait() returns only for a new emission, so
    // the spy is checked first. A timeout also reads as ok == false, which is why tests expecting
    // a failure check the reason or the runner's state as well.
    if (spy.isEmpty() && !spy.wait(LongWaitMs))
        return {false, QStringLiteral("no finished() signal")};
    Q_UNUSED(runner);
    return {spy.first().at(0).toBool(), spy.first().at(1).toString()};
}

// QDir::Hidden is needed because a partial file whose name starts with a dot would otherwise go
// unseen. Callers compare the whole list, so one stray file is enough to fail them.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Qt Test calls each private slot as a test; a slot ending in _data fills the table for the test
// of the same name, which then runs once per row. Q_OBJECT in a source file is why the .moc file
// is included at the end.
class TestProcessRunner : public QObject
{
    Q_OBJECT

private slots:
    void wholeOutputIsCommittedUnderItsName();
    void runThatIgnoresTerminateEndsAfterGracePeriod();
    void silentRunIsStoppedAtStuckLimit();
    void runIsStoppedOnlyWhenProgressStaysPut_data();
    void runIsStoppedOnlyWhenProgressStaysPut();
    void cleanExitWithBrokenOutputFails_data();
    void cleanExitWithBrokenOutputFails();
    void fullDiskFailsWithSystemReasonAndLeavesNothing();
    void writtenPictureIsReadBeforeItIsPutInPlace_data();
    void writtenPictureIsReadBeforeItIsPutInPlace();
    void errorTailNamesCause();
    void backgroundChildGivesWayToTheWindow();
    void progressLinesArriveAsTheyCome();
    void releasedRunnerEndsItsRunAndGoes();
};

void TestProcessRunner::wholeOutputIsCommittedUnderItsName()
{
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("clip.mp4"));
    ProcessRunner runner;
    const QString partial = runner.setCommittedOutput(destination);
    QVERIFY(QFileInfo(partial).fileName().contains(QLatin1String(".vvs-partial-")));
    // Attached before start(), so that even a very early end of the run is recorded.
    QSignalSpy spy(&runner, &ProcessRunner::finished);
    QVERIFY(runner.start(QStringLiteral("ffmpeg"), lavfiClip(partial)));
    const Outcome outcome = waitForEnd(runner, spy);
    QVERIFY2(outcome.ok, qPrintable(outcome.reason));
    // Comparing the exact list proves two things at once: the file has its final name, and no
    // partial file remains beside it.
    QCOMPARE(leftovers(dir.path()), QStringList{QStringLiteral("clip.mp4")});
}

void TestProcessRunner::runThatIgnoresTerminateEndsAfterGracePeriod()
{
    ProcessRunner runner;
    runner.setGracePeriod(200);
    QSignalSpy spy(&runner, &ProcessRunner::finished);
    QSignalSpy failed(&runner, &ProcessRunner::failed);
    // A child that ignores SIGTERM (exec keeps the ignored disposition).
    QVERIFY(runner.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("trap '' TERM; exec sleep 100")}));
    // SIGTERM has no effect on this child, so the run can end in time only if something stronger
    // follows the 200 ms grace period.
    runner.cancel();
    const Outcome outcome = waitForEnd(runner, spy);
    QVERIFY(!outcome.ok);
    QVERIFY(runner.wasCancelled());
    QVERIFY(!runner.isRunning());
    // Asking to terminate and then forcing the end are two steps, yet failed() must be emitted
    // just once.
    QCOMPARE(failed.size(), 1);
}

void TestProcessRunner::silentRunIsStoppedAtStuckLimit()
{
    ProcessRunner runner;
    // The limit is given in milliseconds but reported in seconds, so 300 has to appear as "0.3" in
    // the reason.
    runner.setStuckLimit(300);
    runner.setGracePeriod(200);
    QSignalSpy spy(&runner, &ProcessRunner::finished);
    QVERIFY(runner.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 100")}));
    const Outcome outcome = waitForEnd(runner, spy);
    QVERIFY(!outcome.ok);
    // A stop by the time limit must stay distinguishable from a cancel by the caller.
    QVERIFY(!runner.wasCancelled());
    QVERIFY2(outcome.reason.contains(QLatin1String("0.3")), qPrintable(outcome.reason));
}

void TestProcessRunner::runIsStoppedOnlyWhenProgressStaysPut_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("afterFirstProgress");
    QTest::addColumn<bool>("stopped");
    // ffmpeg's "-progress" blocks, every tenth of a second here (a tenth of
    // the limit), for two and a half times the limit of 1 s.
    QTest::newRow("same values over and over")
        << QStringLiteral("for i in $(seq 25); do printf 'frame=0\nout_time_us=N/A\nprogress=continue\n'; sleep 0.1; done")
        << false << true;
    // With the watch active from the start, 2.5 s without any output exceeds the 1 s limit.
    QTest::newRow("silent") << QStringLiteral("sleep 2.5") << false << true;
    // The frame number goes from 1 to 25 while the output time stays at 0, so one moving value is
    // enough to count as progress. The next row is the reverse: its time goes from 100000 to
    // 2500000 microseconds with the frame fixed at 0.
    QTest::newRow("frames moving on")
        << QStringLiteral("for i in $(seq 25); do printf 'frame=%s\nout_time_us=0\nprogress=continue\n' $i; sleep 0.1; done")
        << false << false;
    // A sound-only run counts no frames.
    QTest::newRow("output time moving on")
        << QStringLiteral("for i in $(seq 25); do printf 'frame=0\nout_time_us=%s00000\nprogress=continue\n' $i; sleep 0.1; done")
        << false << false;
    // A GIF's palette pass reads everything before its first frame, silently.
    QTest::newRow("silent pass before its first frame")
        << QStringLiteral("sleep 2.5; for i in $(seq 5); do printf 'frame=%s\nout_time_us=0\nprogress=continue\n' $i; sleep 0.1; done")
        << true << false;
    // The single block starts the watch, and the 2.5 s of silence after it then exceeds the limit.
    // Without that block, the same setting tolerates the silence, as the row above shows.
    QTest::newRow("stuck after its first frame")
        << QStringLiteral("printf 'frame=1\nout_time_us=0\nprogress=continue\n'; sleep 2.5") << true << true;
}

void TestProcessRunner::runIsStoppedOnlyWhenProgressStaysPut()
{
    QFETCH(QString, script);
    QFETCH(bool, afterFirstProgress);
    QFETCH(bool, stopped);
    ProcessRunner runner;
    runner.setStallLimit(1000);
    runner.setStallWatchAfterFirstProgress(afterFirstProgress);
    QSignalSpy spy(&runner, &ProcessRunner::finished);
    QVERIFY(runner.start(QStringLiteral("sh"), {QStringLiteral("-c"), script}));
    const Outcome outcome = waitForEnd(runner, spy);
    QCOMPARE(outcome.ok, !stopped);
    // The remaining checks describe a stopped run and have no meaning for one that ended well.
    if (!stopped)
        return;
    QCOMPARE(runner.failure(), ProcessRunner::Failure::Stuck);
    QVERIFY(!runner.wasCancelled());
    // The full sentence is compared, and its "1秒" comes from the 1000 ms limit set above, so
    // changing that limit means changing this text too.
    QCOMPARE(outcome.reason, QStringLiteral("1秒のあいだ処理が進まなかったため止めました"));
}

void TestProcessRunner::cleanExitWithBrokenOutputFails_data()
{
    QTest::addColumn<QString>("script");
    // Text the reason must contain. The disk-full row takes it from strerror(), so it follows the
    // C library's wording instead of a fixed string.
    QTest::addColumn<QString>("reasonPart");
    // $1 is the partial file. Each exits with 0.
    QTest::newRow("trailer not written") << QStringLiteral(
        "head -c 4000 /dev/urandom > \"$1\"; echo \"Error writing trailer of $1: No space left on device\" >&2")
                                         << QString::fromLocal8Bit(strerror(ENOSPC));
    QTest::newRow("file does not open") << QStringLiteral("echo not a video > \"$1\"") << QStringLiteral("clip.mp4");
    // The child succeeds without ever creating the partial file, so a missing output has to count
    // as a failure too.
    QTest::newRow("nothing written") << QStringLiteral("true") << QStringLiteral("clip.mp4");
}

void TestProcessRunner::cleanExitWithBrokenOutputFails()
{
    QFETCH(QString, script);
    QFETCH(QString, reasonPart);
    QTemporaryDir dir;
    ProcessRunner runner;
    const QString partial = runner.setCommittedOutput(dir.filePath(QStringLiteral("clip.mp4")));
    QSignalSpy spy(&runner, &ProcessRunner::finished);
    // With sh -c, the first argument after the script becomes $0 and the next one $1. The extra
    // "sh" fills $0 so that the partial path arrives as $1.
    QVERIFY(runner.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), partial}));
    const Outcome outcome = waitForEnd(runner, spy);
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.reason.contains(reasonPart), qPrintable(outcome.reason));
    QCOMPARE(leftovers(dir.path()), QStringList());
}

void TestProcessRunner::fullDiskFailsWithSystemReasonAndLeavesNothing()
{
    // 256 KiB is meant to be too small for the 20 s clip, so ffmpeg runs out of space while
    // writing.
    SmallFileSystem disk(256 * 1024);
    // Mounting depends on the rights of the user running the tests, so its absence skips the test
    // and does not fail it.
    if (!disk.isMounted())
        QSKIP("needs the right to mount a small tmpfs");
    ProcessRunner runner;
    const QString destination = disk.filePath(QStringLiteral("clip.mp4"));
    const QString partial = runner.setCommittedOutput(destination);
    QSignalSpy spy(&runner, &ProcessRunner::finished);
    QVERIFY(runner.start(QStringLiteral("ffmpeg"), lavfiClip(partial, QStringLiteral("20"))));
    const Outcome outcome = waitForEnd(runner, spy);
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.reason.contains(QString::fromLocal8Bit(strerror(ENOSPC))), qPrintable(outcome.reason));
    // The reason has to name the folder that is full, written with the platform's separators.
    QVERIFY2(outcome.reason.contains(QDir::toNativeSeparators(QFileInfo(destination).absolutePath())),
             qPrintable(outcome.reason));
    QVERIFY(!QFileInfo::exists(destination));
    QVERIFY(!QFileInfo::exists(partial));
}

void TestProcessRunner::writtenPictureIsReadBeforeItIsPutInPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qreal>("keptShare"); // of the picture's bytes the child writes
    QTest::addColumn<bool>("whole");
    QTest::newRow("png") << QStringLiteral("thumb.png") << 1.0 << true;
    QTest::newRow("jpeg") << QStringLiteral("thumb.jpg") << 1.0 << true;
    QTest::newRow("png cut in its pixels") << QStringLiteral("thumb.png") << 0.5 << false;
    // The pixels are all there; only the file's closing chunk is missing.
    QTest::newRow("png cut at its end") << QStringLiteral("thumb.png") << -12.0 << false;
    // A decoder fills the missing rows and reports success.
    QTest::newRow("jpeg cut") << QStringLiteral("thumb.jpeg") << 0.6 << false;
}

void TestProcessRunner::writtenPictureIsReadBeforeItIsPutInPlace()
{
    QFETCH(QString, name);
    QFETCH(qreal, keptShare);
    QFETCH(bool, whole);
    QTemporaryDir dir;
    // The picture is made in a folder of its own, so that the listing of dir shows only what the
    // run left there.
    QTemporaryDir source;
    // A picture with detail in every row, so a cut one cannot pass as whole.
    QImage picture(320, 180, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 5) % 256, (x ^ y) % 256));
    const QString made = source.filePath(name);
    QVERIFY(picture.save(made));
    QFile file(made);
    const qint64 size = file.size();
    // A negative share is a number of bytes to cut from the end, otherwise it is a fraction to
    // keep. For a file of 10000 bytes, 0.5 keeps 5000 and -12.0 keeps 9988, which removes exactly
    // a PNG's 12-byte closing chunk.
    QVERIFY(file.resize(keptShare < 0 ? size + qint64(keptShare) : qint64(size * keptShare)));

    ProcessRunner runner;
    const QString destination = dir.filePath(name);
    const QString partial = runner.setCommittedOutput(destination);
    QSignalSpy spy(&runner, &ProcessRunner::finished);
    // cp copies a damaged file as readily as a whole one and exits with 0, so a failure here can
    // come only from the runner's own look at the picture.
    QVERIFY(runner.start(QStringLiteral("cp"), {made, partial}));
    const Outcome outcome = waitForEnd(runner, spy);
    QCOMPARE(outcome.ok, whole);
    if (whole) {
        QCOMPARE(leftovers(dir.path()), QStringList{name});
    } else {
        // Failure::Output separates a bad result from a child that failed or got stuck.
        QCOMPARE(runner.failure(), ProcessRunner::Failure::Output);
        QVERIFY2(outcome.reason.contains(QDir::toNativeSeparators(destination)), qPrintable(outcome.reason));
        QCOMPARE(leftovers(dir.path()), QStringList());
    }
}

void TestProcessRunner::backgroundChildGivesWayToTheWindow()
{
    // Process 0 means the caller. A child inherits this niceness, so the expected values are built
    // on it and hold even when the tests themselves run at lowered priority.
    const int own = ::getpriority(PRIO_PROCESS, 0);
    for (const ChildPriority priority : {ChildPriority::Background, ChildPriority::Normal}) {
        ProcessRunner runner;
        // Keep mode makes the child's output available through output() after the run.
        runner.setOutputMode(ProcessRunner::OutputMode::Keep);
        // Nothing is set for the Background pass, so that pass also checks that it is the default.
        if (priority == ChildPriority::Normal)
            runner.setOnProgramEnd(OnProgramEnd::Kill, ChildPriority::Normal);
        QSignalSpy spy(&runner, &ProcessRunner::finished);
        // Called without arguments, nice prints the niceness it is running at.
        QVERIFY(runner.start(QStringLiteral("nice"), {}));
        const Outcome outcome = waitForEnd(runner, spy);
        QVERIFY2(outcome.ok, qPrintable(outcome.reason));
        // The system caps niceness at 19. If own were 15 and the addition 10, the child would
        // report 19 and not 25.
        const int expected = priority == ChildPriority::Background ? std::min(own + BackgroundNiceness, 19) : own;
        QCOMPARE(runner.output().trimmed().toInt(), expected);
    }
}

void TestProcessRunner::errorTailNamesCause()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.mp4"));
    ProcessRunner runner;
    QSignalSpy spy(&runner, &ProcessRunner::finished);
    QVERIFY(runner.start(QStringLiteral("ffmpeg"),
                         {QStringLiteral("-nostdin"), QStringLiteral("-i"), missing, QStringLiteral("-f"),
                          QStringLiteral("null"), QStringLiteral("-")}));
    const Outcome outcome = waitForEnd(runner, spy);
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.reason.contains(QLatin1String("No such file or directory")), qPrintable(outcome.reason));
    QVERIFY(!runner.errorTail().isEmpty());
    // The cause must be in the last line kept, after the banner ffmpeg prints to the same stream.
    QVERIFY(runner.errorTail().last().contains(QLatin1String("No such file or directory")));
}

void TestProcessRunner::progressLinesArriveAsTheyCome()
{
    ProcessRunner runner;
    QStringList lines;
    // The lines are collected while the run goes on, before finished() is waited for.
    connect(&runner, &ProcessRunner::progressLine, this, [&](const QString &line) { lines << line; });
    QSignalSpy spy(&runner, &ProcessRunner::finished);
    QVERIFY(runner.start(QStringLiteral("ffmpeg"),
                         {QStringLiteral("-nostdin"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                          QStringLiteral("-i"), QStringLiteral("testsrc2=d=0.4"), QStringLiteral("-progress"),
                          QStringLiteral("pipe:1"), QStringLiteral("-f"), QStringLiteral("null"),
                          QStringLiteral("-")}));
    const Outcome outcome = waitForEnd(runner, spy);
    QVERIFY2(outcome.ok, qPrintable(outcome.reason));
    // ffmpeg closes its progress report with this line. The list is searched for an equal entry,
    // so the line must arrive complete, without its line break or a piece of its neighbour.
    QVERIFY(lines.contains(QStringLiteral("progress=end")));
}

// Let go mid-run: nothing more is heard from it, the child ends, the partial
// file goes with the runner, and only then does the caller's clean-up run.
void TestProcessRunner::releasedRunnerEndsItsRunAndGoes()
{
    QTemporaryDir dir;
    QObject owner;
    // Created on the heap because the runner deletes itself once released. The owner is there to
    // show that releasing takes the runner away from its parent.
    auto *runner = new ProcessRunner(&owner);
    runner->setGracePeriod(200);
    const QString partial = runner->setCommittedOutput(dir.filePath(QStringLiteral("still.png")));
    QSignalSpy heard(runner, &ProcessRunner::finished);
    QVERIFY(runner->start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                 QStringLiteral("echo x > \"$1\"; trap '' TERM; exec sleep 100"),
                                                 QStringLiteral("sh"), partial}));
    // Waits until the child has written the file, so that there is a partial file to remove when
    // the runner is let go.
    QTRY_VERIFY(QFile::exists(partial));
    QPointer<ProcessRunner> guard(runner);
    bool cleanedUp = false;
    // The callback writes to a local variable by reference, so this function must not return
    // normally before it has run; the wait below sees to that.
    releaseRunner(runner, [&] { cleanedUp = true; });
    QVERIFY(!runner->parent());
    QTRY_VERIFY_WITH_TIMEOUT(cleanedUp, LongWaitMs);
    QVERIFY(!QFile::exists(partial));
    // The runner may outlive the callback for a moment, so its deletion is polled for. The
    // QPointer turns null when the object is destroyed.
    QTRY_VERIFY(guard.isNull());
    QVERIFY(heard.isEmpty());
    QVERIFY(leftovers(dir.path()).isEmpty());
}

// Starts a QCoreApplication, which provides the event loop that processes and timers need without
// requiring a display. QImage works without a GUI application.
QTEST_GUILESS_MAIN(TestProcessRunner)
#include "tst_processrunner.moc"
