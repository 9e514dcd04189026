/*
 * Finds out whether an FFmpeg encoder works on this machine by running a tiny encode and judging
 * how the process ends. isEncoderUsable does this blocking; EncoderTests does it in the
 * background, where request queues a name, startNext launches the process and runFinished stores
 * the answer, announces it and moves on. Both ways share one cache that has no lock, so calls must
 * stay on one thread.
 */
#include "media/export/encodertest.h"

#include "media/services/childlifetime.h"
#include "media/services/ffmpegprogram.h"
#include "media/services/processrunner.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStringList>

#include <utility>

namespace vvs {

namespace {

// The clip is generated by FFmpeg itself, so no input file is needed: 0.2 s at 30 frames a second
// is six frames. The null output discards the result.
QStringList encoderTestArguments(const QString &encoderName)
{
    return {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=black:s=640x360:r=30:d=0.2"),
            QStringLiteral("-c:v"), encoderName, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")};
}

bool runEncoderProbe(const QString &encoderName)
{
    QProcess probe;
    endWithThisProgram(probe);
    probe.start(ffmpegExecutable(), encoderTestArguments(encoderName));
    // The wait also fails when the process never started; then there is nothing to kill. After a
    // kill, the second wait lets the process end before the QProcess is destroyed.
    if (!probe.waitForFinished(EncoderTests::TimeoutMs)) {
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            probe.waitForFinished();
        }
        return false;
    }
    // The exit code means nothing after a crash, so the exit status is checked as well.
    return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

} // namespace

QHash<QString, bool> &encoderProbeCache()
{
    static QHash<QString, bool> cache;
    return cache;
}

bool isEncoderUsable(const QString &encoderName)
{
    if (const std::optional<bool> known = EncoderTests::answer(encoderName))
        return *known;
    const bool usable = runEncoderProbe(encoderName);
    encoderProbeCache().insert(encoderName, usable);
    return usable;
}

EncoderTests &EncoderTests::instance()
{
    // The tests belong to the application object and are deleted with it. The QPointer then turns
    // null instead of dangling.
    static QPointer<EncoderTests> tests;
    if (!tests)
        tests = new EncoderTests(QCoreApplication::instance());
    return *tests;
}

EncoderTests::EncoderTests(QObject *parent) : QObject(parent), runner(new ProcessRunner(this))
{
    // A test stopped for its time has its answer: no grace.
    runner->setGracePeriod(0);
    connect(runner, &ProcessRunner::finished, this, &EncoderTests::runFinished);
    timeout.setSingleShot(true);
    timeout.setInterval(TimeoutMs);
    connect(&timeout, &QTimer::timeout, runner, &ProcessRunner::cancel);
}

std::optional<bool> EncoderTests::answer(const QString &encoderName)
{
    if (encoderName.isEmpty())
        return true;
    const QHash<QString, bool> &cache = encoderProbeCache();
    const auto known = cache.constFind(encoderName);
    if (known == cache.constEnd())
        return std::nullopt;
    return *known;
}

void EncoderTests::request(const QString &encoderName)
{
    // This checks whether an answer exists, not what it is: a cached false also returns here. No
    // answered() follows for a known name.
    if (answer(encoderName) || isTesting(encoderName))
        return;
    queue << encoderName;
    if (testing.isEmpty())
        startNext();
}

bool EncoderTests::isTesting(const QString &encoderName) const
{
    return testing == encoderName || queue.contains(encoderName);
}

void EncoderTests::startNext()
{
    while (!queue.isEmpty()) {
        testing = queue.takeFirst();
        // Answered meanwhile (by the blocking test, or set by hand).
        if (answer(testing))
            continue;
        if (runner->start(ffmpegExecutable(), encoderTestArguments(testing))) {
            timeout.start();
            return;
        }
        // No ffmpeg: no encoder can be used.
        runFinished(false);
        // runFinished has already called startNext for the rest of the queue, so this loop must
        // not go on.
        return;
    }
    testing.clear();
}

void EncoderTests::runFinished(bool ok)
{
    timeout.stop();
    const QString name = std::exchange(testing, QString());
    // An answer that came another way first stands.
    if (!encoderProbeCache().contains(name))
        encoderProbeCache().insert(name, ok);
    // Sends the cached value rather than ok, as the two differ when another answer came first.
    emit answered(name, *answer(name));
    startNext();
}

} // namespace vvs
