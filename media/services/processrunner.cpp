#include "media/services/processrunner.h"

#include "app/text/translation.h"
#include "media/export/outputcommit.h"
#include "media/export/startfailure.h"
#include "media/services/mediapool.h"
#include "media/services/toollocator.h"
#include "media/services/writefailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace vvs {

namespace {

// exec either succeeds or fails at once; Qt reports a failed exec only
// through this wait or later through the event loop, and the callers need
// the answer to refuse a start in its own words.
constexpr int StartWaitMs = 3000;
// The wait for a killed child to be reaped, when the runner itself goes.
constexpr int ReapWaitMs = 2000;
constexpr int WatchIntervalMs = 250;
constexpr qsizetype LongestLine = 4096;

QString shortened(QString line)
{
    return line.size() > LongestLine ? line.left(LongestLine) : line;
}

} // namespace

QString ffprobeExecutable()
{
    return toolExecutable(QStringLiteral("ffprobe"));
}

bool isStillPictureFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"png" || suffix == u"jpg" || suffix == u"jpeg";
}

// Empty when the picture is whole: it decodes, and its file ends where its
// format ends one. The end is looked at as well because a decoder fills
// the rows of a cut-off JPEG with grey and calls it read.
QString pictureDamage(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (reader.read().isNull())
        return reader.errorString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(std::max<qint64>(0, file.size() - 12)))
        return file.errorString();
    const QByteArray tail = file.readAll();
    const bool ends = format == "png"    ? tail.endsWith(QByteArrayLiteral("IEND\xAE\x42\x60\x82"))
                      : format == "jpeg" ? tail.endsWith(QByteArrayLiteral("\xFF\xD9"))
                                         : true;
    return ends ? QString() : tr("ファイルが途中で切れています");
}

QStringList opensAsMediaArguments(const QString &path)
{
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("format=format_name"), QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), path};
}

bool runToEnd(ProcessRunner &runner, const QString &program, const QStringList &arguments, int timeoutMs)
{
    QEventLoop loop;
    bool ended = false;
    const QMetaObject::Connection end = QObject::connect(&runner, &ProcessRunner::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The program's end does not wait for a run that only a time-out ends.
    const QMetaObject::Connection programEnd = whenPoolRunsEnd(&loop, [&loop] { loop.quit(); });
    if (!poolRunsEnded() && runner.start(program, arguments)) {
        deadline.start(timeoutMs);
        if (!ended)
            loop.exec();
    }
    QObject::disconnect(end);
    QObject::disconnect(programEnd);
    if (!ended)
        runner.abandon();
    return ended;
}

void releaseRunner(ProcessRunner *runner, std::function<void()> afterEnd)
{
    if (!runner)
        return;
    runner->disconnect();
    runner->setParent(nullptr);
    const auto ended = [runner, afterEnd = std::move(afterEnd)] {
        // Later: this may run inside the runner's own finished().
        runner->deleteLater();
        if (afterEnd)
            afterEnd();
    };
    if (!runner->isRunning()) {
        ended();
        return;
    }
    QObject::connect(runner, &ProcessRunner::finished, runner, ended);
    runner->cancel();
}

ProcessRunner::ProcessRunner(QObject *parent)
    : QObject(parent), process(new QProcess(this)), checkProcess(new QProcess(this))
{
    endWithThisProgram(*process);
    endWithThisProgram(*checkProcess);
    connect(process, &QProcess::readyReadStandardOutput, this, &ProcessRunner::readStandardOutput);
    connect(process, &QProcess::readyReadStandardError, this, &ProcessRunner::readErrorOutput);
    connect(process, &QProcess::finished, this, &ProcessRunner::childFinished);
    connect(checkProcess, &QProcess::finished, this, &ProcessRunner::outputCheckFinished);
    graceTimer.setSingleShot(true);
    connect(&graceTimer, &QTimer::timeout, this, [this] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
    watchTimer.setInterval(WatchIntervalMs);
    connect(&watchTimer, &QTimer::timeout, this, &ProcessRunner::checkStuck);
}

ProcessRunner::~ProcessRunner()
{
    abandon();
}

QString ProcessRunner::failureReasonOr(const QString &fallback) const
{
    switch (failureKind) {
    case Failure::Stuck:
    case Failure::Write:
    case Failure::Output:
        return reason;
    default:
        return fallback;
    }
}

void ProcessRunner::setOnProgramEnd(OnProgramEnd how, ChildPriority priority)
{
    endWithThisProgram(*process, how, priority);
}

void ProcessRunner::setCheckedOutput(const QString &path)
{
    checkedPath = path;
    writtenFile = path;
}

QString ProcessRunner::setCommittedOutput(const QString &finalPath)
{
    destination = finalPath;
    checkedPath = partialOutputPath(finalPath);
    writtenFile = checkedPath;
    return checkedPath;
}

bool ProcessRunner::isRunning() const
{
    return running;
}

bool ProcessRunner::start(const QString &program, const QStringList &arguments)
{
    if (running) {
        startFailure = tr("前の処理がまだ動いています");
        return false;
    }
    pendingOut.clear();
    pendingErr.clear();
    keptOutput.clear();
    tail.clear();
    reason.clear();
    failureKind = Failure::None;
    startFailure.clear();
    writeError = 0;
    writeFailed = false;
    writeLine.clear();
    cancelled = false;
    stuckSilent = false;
    stalled = false;
    progressFrame.clear();
    progressTime.clear();
    lastExitCode = 0;
    outDecoder.resetState();
    errDecoder.resetState();
    logScan.startRun(watchedInputs);

    process->start(program, arguments);
    if (!process->waitForStarted(StartWaitMs)) {
        startFailure = ffmpegStartFailureMessage(*process, arguments);
        abandon();
        removePartial();
        checkedPath.clear();
        destination.clear();
        return false;
    }
    running = true;
    sinceOutput.start();
    sinceProgress.start();
    watchTimer.start();
    return true;
}

void ProcessRunner::cancel()
{
    if (!running)
        return;
    cancelled = true;
    if (checkProcess->state() != QProcess::NotRunning) {
        checkProcess->kill();
        return;
    }
    if (checkingPicture)
        return; // a moment more: its end reports the cancel
    terminateThenKill();
}

void ProcessRunner::finishWithInput(const QByteArray &command)
{
    if (process->state() == QProcess::NotRunning)
        return;
    process->write(command);
    process->closeWriteChannel();
    graceTimer.start(graceMs);
}

void ProcessRunner::terminateThenKill()
{
    if (process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    graceTimer.start(graceMs);
}

void ProcessRunner::abandon()
{
    watchTimer.stop();
    graceTimer.stop();
    checkingPicture = false;
    // The owner is going (or the start failed): there is no later moment
    // to hear of the child's end, and a child left running would go on
    // writing. A killed child ends at once; the wait only reaps it.
    for (QProcess *child : {process, checkProcess}) {
        if (child->state() == QProcess::NotRunning)
            continue;
        const QSignalBlocker quiet(child);
        child->kill();
        child->waitForFinished(ReapWaitMs);
    }
    if (std::exchange(running, false))
        removePartial();
}

void ProcessRunner::stopNow()
{
    if (!running)
        return;
    cancelled = true;
    watchTimer.stop();
    graceTimer.stop();
    // A killed child ends at once; the wait reaps it and delivers its end
    // (and so finished()) before this returns.
    for (QProcess *child : {process, checkProcess}) {
        if (child->state() == QProcess::NotRunning)
            continue;
        child->kill();
        child->waitForFinished(ReapWaitMs);
    }
    checkingPicture = false;
    if (running) // not reaped in time, or its picture being read: ended all the same
        fail(Failure::Cancelled, tr("中止しました"));
}

void ProcessRunner::abandonWithInput(const QByteArray &command, int waitMs)
{
    if (process->state() != QProcess::NotRunning) {
        // The owner is going, and with it the only moment left to let the
        // child finish the user's file: a bounded wait, then the kill.
        const QSignalBlocker quiet(process);
        process->write(command);
        process->closeWriteChannel();
        process->waitForFinished(waitMs);
    }
    abandon();
}

void ProcessRunner::noteOutput()
{
    sinceOutput.start();
}

void ProcessRunner::noteProgress(const QString &line)
{
    // Only values that move on count: a graph that waits for a frame that
    // never comes can go on printing the same ones.
    QString *last = line.startsWith(QLatin1String("frame=")) ? &progressFrame
                    : line.startsWith(QLatin1String("out_time_us=")) ? &progressTime
                                                                     : nullptr;
    if (!last)
        return;
    const QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1);
    if (value == *last || value == QLatin1String("N/A"))
        return;
    *last = value;
    sinceProgress.start();
}

QString ProcessRunner::endlessLines(QString &pending, const QString &text, QStringList *lines)
{
    pending += text;
    qsizetype from = 0;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const QChar c = pending.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        const QString line = pending.mid(from, i - from).trimmed();
        if (!line.isEmpty())
            lines->append(shortened(line));
        from = i + 1;
    }
    pending.remove(0, from);
    // A line without end is kept only in part until its end comes.
    if (pending.size() > LongestLine)
        pending.truncate(LongestLine);
    return pending;
}

void ProcessRunner::readStandardOutput()
{
    const QByteArray data = process->readAllStandardOutput();
    if (data.isEmpty())
        return;
    noteOutput();
    switch (outputMode) {
    case OutputMode::Keep:
        keptOutput += data;
        return;
    case OutputMode::Raw:
        emit outputData(data);
        return;
    case OutputMode::Lines:
        break;
    }
    // Progress lines tell the scanner that the output moves on.
    const QString text = outDecoder.decode(data);
    logScan.add(text);
    QStringList lines;
    endlessLines(pendingOut, text, &lines);
    for (const QString &line : std::as_const(lines)) {
        noteProgress(line);
        emit progressLine(line);
    }
}

void ProcessRunner::readErrorOutput()
{
    const QByteArray data = process->readAllStandardError();
    if (data.isEmpty())
        return;
    noteOutput();
    const QString text = errDecoder.decode(data);
    logScan.add(text);
    QStringList lines;
    endlessLines(pendingErr, text, &lines);
    for (const QString &line : std::as_const(lines))
        errorLine(line);
    // ffmpeg would go on repeating a decode error for as long as it is let.
    if (!logScan.stuckInput().isEmpty())
        stopStuck();
}

void ProcessRunner::errorLine(const QString &line)
{
    const WriteError found = writeErrorIn(line, writtenFile);
    if (found.seen && !writeFailed) {
        writeFailed = true;
        writeLine = line;
    }
    if (found.seen && writeError == 0)
        writeError = found.systemError;
    // The running status line is no part of the tail.
    if (!line.startsWith(QLatin1String("frame=")) && !line.startsWith(QLatin1String("size="))) {
        tail.append(line);
        if (tail.size() > TailLines)
            tail.removeFirst();
    }
    emit logLine(line);
}

void ProcessRunner::checkStuck()
{
    if (process->state() == QProcess::NotRunning || graceTimer.isActive())
        return;
    if (stuckLimitMs > 0 && sinceOutput.elapsed() >= stuckLimitMs) {
        stuckSilent = true;
        terminateThenKill();
        return;
    }
    const bool watched = !stallAfterFirstProgress || !progressFrame.isEmpty() || !progressTime.isEmpty();
    if (stallLimitMs > 0 && watched && sinceProgress.elapsed() >= stallLimitMs) {
        stalled = true;
        stopStuck();
        return;
    }
    if (logScan.checkSilence(FfmpegLogScanner::StuckSilenceMs))
        stopStuck();
}

void ProcessRunner::stopStuck()
{
    // Nothing of a stuck run is worth finishing: it ends at once.
    if (process->state() != QProcess::NotRunning)
        process->kill();
}

void ProcessRunner::childFinished(int exitCode, QProcess::ExitStatus status)
{
    watchTimer.stop();
    graceTimer.stop();
    readStandardOutput();
    readErrorOutput();
    for (QString *pending : {&pendingOut, &pendingErr}) {
        const QString line = std::exchange(*pending, QString()).trimmed();
        if (line.isEmpty())
            continue;
        if (pending == &pendingOut && outputMode == OutputMode::Lines)
            emit progressLine(line);
        else if (pending == &pendingErr)
            errorLine(line);
    }
    lastExitCode = exitCode;
    Failure kind = Failure::None;
    const QString why = runFailure(exitCode, status, &kind);
    if (kind != Failure::None) {
        fail(kind, why);
        return;
    }
    if (!checkedPath.isEmpty()) {
        startOutputCheck();
        return;
    }
    succeed();
}

QString ProcessRunner::runFailure(int exitCode, QProcess::ExitStatus status, Failure *kind) const
{
    *kind = Failure::Cancelled;
    if (cancelled)
        return tr("中止しました");
    *kind = Failure::Stuck;
    if (stuckSilent)
        return tr("%1秒のあいだ何も出力しなかったため止めました").arg(stuckLimitMs / 1000.0, 0, 'g', 3);
    if (stalled)
        return tr("%1秒のあいだ処理が進まなかったため止めました").arg(stallLimitMs / 1000.0, 0, 'g', 3);
    if (!logScan.stuckInput().isEmpty())
        return logScan.failureSentence();
    *kind = Failure::Write;
    if (writeFailed)
        return writeFailureText(writeError, writtenFile, writeLine);
    *kind = Failure::Exit;
    if (status != QProcess::NormalExit)
        return tr("FFmpegが途中で異常終了しました");
    *kind = Failure::None;
    if (exitCode == 0)
        return {};
    *kind = Failure::Exit;
    const QString sentence = logScan.failureSentence();
    if (!sentence.isEmpty())
        return sentence;
    const QString line = logScan.lastProblemLine();
    if (!line.isEmpty())
        return line;
    return tr("終了コード %1 で終わりました").arg(exitCode);
}

void ProcessRunner::startOutputCheck()
{
    const QFileInfo file(checkedPath);
    if (!file.isFile() || file.size() <= 0) {
        fail(Failure::Output,
             tr("書き出したファイルが見つからないか空です（%1）").arg(QDir::toNativeSeparators(shownFile())));
        return;
    }
    if (isStillPictureFile(checkedPath)) {
        checkPicture();
        return;
    }
    checkProcess->start(ffprobeExecutable(), opensAsMediaArguments(checkedPath));
    if (!checkProcess->waitForStarted(StartWaitMs))
        fail(Failure::Output, tr("書き出したファイルを確かめるffprobeを起動できませんでした"));
}

void ProcessRunner::checkPicture()
{
    // A picture is read here rather than by another ffprobe run: a
    // thumbnail decodes in a millisecond, where starting ffprobe costs a
    // hundred times that. A pool task blocks on it; the window's thread
    // hands it to the picture threads.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        const QString damage = pictureDamage(checkedPath);
        damage.isEmpty() ? outputWhole() : outputDamaged(damage);
        return;
    }
    checkingPicture = true;
    const quint64 serial = ++pictureCheckSerial;
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial] {
        watcher->deleteLater();
        if (serial != pictureCheckSerial || !checkingPicture)
            return; // abandoned meanwhile
        checkingPicture = false;
        if (cancelled) {
            fail(Failure::Cancelled, tr("中止しました"));
            return;
        }
        const QString damage = watcher->result();
        damage.isEmpty() ? outputWhole() : outputDamaged(damage);
    });
    watcher->setFuture(QtConcurrent::run(pictureWorkPool(), pictureDamage, checkedPath));
}

void ProcessRunner::outputCheckFinished(int exitCode, QProcess::ExitStatus status)
{
    const QString errors = QString::fromUtf8(checkProcess->readAllStandardError()).trimmed();
    const QByteArray format = checkProcess->readAllStandardOutput().trimmed();
    if (cancelled) {
        fail(Failure::Cancelled, tr("中止しました"));
        return;
    }
    if (status != QProcess::NormalExit || exitCode != 0 || format.isEmpty()) {
        outputDamaged(errors.section(QLatin1Char('\n'), -1));
        return;
    }
    outputWhole();
}

void ProcessRunner::outputDamaged(const QString &detail)
{
    fail(Failure::Output, tr("書き出したファイルが壊れていて開けません（%1）").arg(QDir::toNativeSeparators(shownFile()))
                              + (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail));
}

void ProcessRunner::outputWhole()
{
    if (!destination.isEmpty()) {
        QString commitError;
        if (!commitPartialFile(checkedPath, destination, &commitError)) {
            fail(Failure::Write, commitError);
            return;
        }
    }
    succeed();
}

QString ProcessRunner::shownFile() const
{
    // A partial name of ours means nothing to the user: the destination does.
    return destination.isEmpty() ? checkedPath : destination;
}

void ProcessRunner::succeed()
{
    running = false;
    checkedPath.clear();
    destination.clear();
    emit finished(true, QString());
}

void ProcessRunner::fail(Failure kind, const QString &why)
{
    running = false;
    failureKind = kind;
    removePartial();
    checkedPath.clear();
    destination.clear();
    reason = why;
    emit finished(false, why);
    emit failed(why);
}

void ProcessRunner::removePartial()
{
    // Only a partial file of the runner's own making: a checked output
    // belongs to the caller.
    if (!destination.isEmpty() && !checkedPath.isEmpty())
        QFile::remove(checkedPath);
}

} // namespace vvs
