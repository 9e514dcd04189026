#include "media/export/exportservice.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "media/export/encoderargs.h"
#include "media/export/encodertest.h"
#include "media/export/exportwindows.h"
#include "media/export/exportformats.h"
#include "media/export/exportprocess.h"
#include "media/export/exportprogress.h"
#include "media/export/filtergraphfile.h"
#include "media/export/startfailure.h"
#include "media/services/ffmpegprogram.h"
#include "media/export/outputcommit.h"
#include "media/export/playbackencoding.h"
#include "media/export/windowedsound.h"
#include "media/render/clipspans.h"
#include "media/render/rendergraph.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace vvs {

namespace {

constexpr int TerminateTimeoutMs = 2000;

// Every input keeps its decoder for the whole run; with the default decoder
// threads a 1080p input holds about 100 MB. Above this many inputs each
// decoder gets one thread (about 45 MB) and the filters run on one thread,
// which measured no slower since the inputs then decode side by side.
constexpr qsizetype ManyInputs = 8;

QString doubledPercents(QString text)
{
    return text.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

bool isPngSequence(const ExportSettings &settings)
{
    return settings.container == ExportContainer::PngSequence && !settings.audioOnly;
}

// The write test: creates the file and deletes it again.
bool canCreateFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    file.remove();
    return true;
}

// Video exports that can be rendered in pieces and joined without re-encoding.
bool isWindowable(const ExportSettings &settings)
{
    return !settings.audioOnly && settings.codec != VideoCodec::GIF && settings.codec != VideoCodec::PNG
           && settings.container != ExportContainer::GIF && settings.container != ExportContainer::PngSequence;
}

qsizetype inputCount(const QStringList &inputArgs)
{
    return inputArgs.count(QStringLiteral("-i"));
}

QStringList leanInputArgs(const QStringList &inputArgs)
{
    if (inputCount(inputArgs) <= ManyInputs)
        return inputArgs;
    return QStringList{QStringLiteral("-filter_complex_threads"), QStringLiteral("1")}
           + withDecoderThreads(inputArgs, 1);
}

// A damaged source still exports (ffmpeg reads past what it can); the
// user must know the result may hold black or silent stretches.
QString damageWarning(const std::vector<const FfmpegLogScanner *> &scans)
{
    QStringList names;
    bool unattributed = false;
    for (const FfmpegLogScanner *scan : scans) {
        for (const QString &path : scan->damagedInputs()) {
            if (!names.contains(QDir::toNativeSeparators(path)))
                names << QDir::toNativeSeparators(path);
        }
        unattributed = unattributed || scan->sawUnattributedDamage();
    }
    if (names.isEmpty() && !unattributed)
        return {};
    if (names.isEmpty())
        return tr("\n\n素材の一部が壊れていたため、書き出した映像や音声が途中で欠けている可能性があります。");
    return tr("\n\n次の素材が壊れていたため、書き出した映像や音声が途中で欠けている可能性があります:\n%1")
        .arg(names.join(QLatin1Char('\n')));
}

// The parts of a sequence's file name around its frame number pattern.
struct SequenceName
{
    QString before;
    QString after;
};

// The last %d-style frame number pattern of a file name.
QRegularExpressionMatch lastNumberPattern(const QString &name)
{
    static const QRegularExpression numberPattern(QStringLiteral("%\\d*d"));
    QRegularExpressionMatch last;
    for (auto it = numberPattern.globalMatch(name); it.hasNext();)
        last = it.next();
    return last;
}

SequenceName sequenceName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QRegularExpressionMatch last = lastNumberPattern(name);
    if (!last.hasMatch())
        return {name, QString()};
    return {name.left(last.capturedStart()), name.mid(last.capturedEnd())};
}

// Gives the frames in the work folder the names of another sequence.
bool renameSequenceFrames(const QString &workFolder, const QString &fromPath, const QString &toPath)
{
    const SequenceName from = sequenceName(fromPath);
    const SequenceName to = sequenceName(toPath);
    const QDir work(workFolder);
    for (const QString &name : work.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!name.startsWith(from.before) || !name.endsWith(from.after))
            continue;
        const QString number = name.mid(from.before.size(), name.size() - from.before.size() - from.after.size());
        if (!moveFile(work.filePath(name), work.filePath(to.before + number + to.after)))
            return false;
    }
    return true;
}

} // namespace

QString pngSequencePattern(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const QRegularExpressionMatch last = lastNumberPattern(name);
    if (!last.hasMatch())
        return doubledPercents(path);
    return doubledPercents(folder) + doubledPercents(name.left(last.capturedStart())) + last.captured()
           + doubledPercents(name.mid(last.capturedEnd()));
}

QStringList withDecoderThreads(const QStringList &inputArgs, int count)
{
    QStringList args;
    args.reserve(inputArgs.size() * 2);
    for (qsizetype i = 0; i < inputArgs.size(); ++i) {
        // Every other element after "-i" is a path, never an option.
        if (inputArgs[i] == QLatin1String("-i") && i + 1 < inputArgs.size()) {
            args << QStringLiteral("-threads") << QString::number(count) << inputArgs[i] << inputArgs[i + 1];
            ++i;
            continue;
        }
        args << inputArgs[i];
    }
    return args;
}

ExportService::ExportService(QObject *parent)
    : QObject(parent)
    , soundProcess(new ExportProcess(this))
{
    for (std::size_t i = 0; i < RunsAtOnce; ++i) {
        auto *worker = new ExportProcess(this);
        workers.push_back(worker);
        connect(worker, &ExportProcess::logText, this, &ExportService::log);
        connect(worker, &ExportProcess::progressed, this, [this, i](Tick runTime) { showProgress(i, runTime); });
        connect(worker, &ExportProcess::finished, this, [this, i](bool ok, int exitCode) { runFinished(i, ok, exitCode); });
    }
    connect(soundProcess, &ExportProcess::logText, this, &ExportService::log);
    connect(soundProcess, &ExportProcess::finished, this, &ExportService::soundRunFinished);
}

ExportService::~ExportService()
{
    // A run cut short by the owner's end leaves no partial files behind.
    if (isRunning()) {
        for (ExportProcess *worker : workers)
            worker->abandon(TerminateTimeoutMs);
        soundProcess->abandon(TerminateTimeoutMs);
        removeRunFiles();
    }
}

bool ExportService::isRunning() const
{
    return soundProcess->isRunning() || workersRunning();
}

bool ExportService::workersRunning() const
{
    return std::any_of(workers.cbegin(), workers.cend(), [](const ExportProcess *worker) { return worker->isRunning(); });
}

void ExportService::log(const QString &line)
{
    exportLog.append(line);
    emit logLine(line);
}

bool ExportService::start(const Project &project, const QString &destination, QString *error,
                          const ExportSettings &requested)
{
    auto refuse = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };

    // Checked before the encoder test so a refused second start cannot
    // change the running export's notice.
    if (isRunning())
        return refuse(tr("すでに書き出しを実行中です"));

    // The move into place at the end would fail only after the whole encode.
    if (QFileInfo(destination).isDir())
        return refuse(tr("書き出し先がフォルダーです。ファイル名を指定してください（%1）")
                          .arg(QDir::toNativeSeparators(destination)));

    notice.clear();
    ExportSettings settings = requested;
    const QString gpuEncoder = gpuEncoderName(settings.encoder, settings.codec);
    if (!gpuEncoder.isEmpty() && !isEncoderUsable(gpuEncoder)) {
        settings.encoder = EncoderVendor::Software;
        notice = tr("選んだGPUエンコーダー（%1）はこのPCで使えなかったため、CPUで書き出しました").arg(gpuEncoder);
    }

    const QString problem = exportSettingsProblem(settings);
    if (!problem.isEmpty())
        return refuse(problem);

    // An audio-only export keeps its sound whatever container row it came from.
    const bool noAudio = !settings.audioOnly
                         && (settings.container == ExportContainer::GIF
                             || settings.container == ExportContainer::PngSequence);
    RenderGraph graph;
    if (!buildRenderGraph(project, graph, error, -1, settings.audioOnly, noAudio, {}, 0, playbackHeight))
        return false;

    cancelled = false;
    outputPath = destination;
    partialPath.clear();
    partialFramesDir.clear();

    QString target;
    if (!prepareOutputTarget(settings, &target, error))
        return false;

    const RenderGraph whole = graph;
    graph.applyRange(settings);
    shapeOutput(graph, settings);

    if (settings.audioOnly && graph.audioLabel.isEmpty()) {
        removeRunFiles();
        return refuse(tr("この範囲に書き出せる音声がありません"));
    }

    runs.clear();
    soundRuns.clear();
    nextSoundRun = 0;
    nextRun = 0;
    runsFinished = 0;
    lastPercent = 0;
    failure.reset();
    startFailure.clear();
    ended = false;
    windowsDir.clear();
    const TimelineWindow exported = settings.rangeStart >= 0 && settings.rangeEnd > settings.rangeStart
                                        ? TimelineWindow{settings.rangeStart, settings.rangeEnd}
                                        : TimelineWindow{0, std::numeric_limits<Tick>::max()};
    const bool windowed = isWindowable(settings)
                          && (inputCount(whole.inputArgs) > maxInputsPerRun
                              || textStepsWithin(textSpans(project), exported) > maxTextStepsPerRun);
    if (windowed) {
        if (!planWindowedRuns(project, settings, whole, target, error)) {
            removeRunFiles();
            return false;
        }
    } else {
        ExportRun run;
        run.inputArgs = leanInputArgs(graph.inputArgs);
        run.filterGraph = graph.filterGraph;
        if (!settings.audioOnly)
            run.outputArgs << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.videoLabel);
        if (!graph.audioLabel.isEmpty())
            run.outputArgs << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.audioLabel);
        run.outputArgs << encoderArgs(settings, settings.audioOnly || !graph.audioLabel.isEmpty()) << target;
        run.duration = graph.duration;
        runs.push_back(run);
    }
    runsTotal = 0;
    for (const ExportRun &run : runs)
        runsTotal += run.duration;
    runWritten.assign(runs.size(), 0);
    workerRun.assign(workers.size(), 0);
    for (ExportProcess *worker : workers)
        worker->clearScan();
    soundProcess->clearScan();

    if (keepsLog)
        exportLog.begin();
    // The sound goes alongside the pictures: it is mostly one thread's work
    // while the encoder leaves cores free.
    if (!startReadyRuns() || !startNextSoundRun()) {
        for (ExportProcess *worker : workers)
            worker->abandon(TerminateTimeoutMs);
        ended = true;
        removeRunFiles();
        exportLog.end();
        return refuse(startFailure);
    }
    return true;
}

bool ExportService::planWindowedRuns(const Project &project, const ExportSettings &settings,
                                     const RenderGraph &whole, const QString &target, QString *error)
{
    const QFileInfo destination(outputPath);
    windowsDir = destination.absolutePath() + QStringLiteral("/.vvs-partial-windows-")
                 + QUuid::createUuid().toString(QUuid::Id128).left(8);
    if (!QDir().mkpath(windowsDir)) {
        windowsDir.clear();
        if (error)
            *error = tr("書き出し用の作業フォルダーを作れませんでした");
        return false;
    }

    RenderGraph ranged = whole;
    const bool rangeApplies = ranged.applyRange(settings);
    const Tick origin = rangeApplies ? settings.rangeStart : 0;
    const Tick duration = ranged.duration;
    const double fps = settings.fps > 0 ? settings.fps : project.frameRate;
    // The frame-rate change may pick a source frame just outside a window:
    // clips that near it are kept as inputs too.
    const Tick margin = 2 * std::max({framesToTicks(1, fps), framesToTicks(1, project.frameRate), Tick(1)});
    const Tick timelineDuration = project.duration();
    const ClipSpans spans(project);
    const auto clipWindow = [&](const ExportWindow &window) {
        return TimelineWindow{std::max<Tick>(0, origin + window.start - margin), origin + window.end + margin,
                              timelineDuration, &spans};
    };
    // Each window's canvas starts just before the window, so no window pays
    // for the frames before it and the work grows with the timeline's length.
    const auto windowGraph = [&](const ExportWindow &window, RenderGraph &graph) {
        const TimelineWindow clips = clipWindow(window);
        return buildRenderGraph(project, graph, nullptr, -1, false, true, clips, clips.start, playbackHeight);
    };

    std::vector<Tick> cutPoints;
    for (const Track &track : project.tracks) {
        for (const Clip &clip : track.clips) {
            cutPoints.push_back(clip.timelineStart - origin);
            cutPoints.push_back(clip.timelineStart + clipDuration(clip) - origin);
        }
    }
    // A window never opens more inputs than the whole timeline: when that is
    // few enough, the windows are there for the text, whose setting up is
    // the runs' one serial part. As many windows as run at once, with the
    // text shared out evenly: each more would read its sources again from
    // their start up to itself.
    const std::vector<TextSpan> texts = textSpans(project);
    const auto textSteps = [&](const ExportWindow &window) { return textStepsWithin(texts, clipWindow(window)); };
    const std::vector<ExportWindow> windows =
        inputCount(whole.inputArgs) <= maxInputsPerRun
            ? planBalancedWindows(duration, fps, cutPoints, static_cast<int>(RunsAtOnce), textSteps)
            : planExportWindows(duration, fps, cutPoints, [&](const ExportWindow &window) {
                  if (textSteps(window) > maxTextStepsPerRun)
                      return false;
                  const int count = renderInputCount(project, false, clipWindow(window));
                  return count >= 0 && count <= maxInputsPerRun;
              });

    const QString suffix = QLatin1Char('.') + destination.suffix();
    std::vector<ConcatEntry> windowFiles;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        RenderGraph graph;
        if (!windowGraph(windows[i], graph)) {
            // The whole timeline built, so a part of it builds too; never
            // run a window that did not.
            if (error)
                *error = tr("タイムラインに書き出せる素材がありません");
            return false;
        }
        graph.applyRange(settings);
        shapeOutput(graph, settings);
        applyWindow(graph, windows[i], i + 1 == windows.size());
        const QString file = QStringLiteral("window-%1%2").arg(i + 1, 4, 10, QLatin1Char('0')).arg(suffix);
        // The last window's own length is all there is after it.
        windowFiles.push_back(ConcatEntry{file, i + 1 == windows.size() ? 0 : windows[i].end - windows[i].start});

        ExportRun run;
        run.inputArgs = leanInputArgs(graph.inputArgs);
        run.filterGraph = graph.filterGraph;
        run.outputArgs << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.videoLabel)
                       << encoderArgs(settings, false) << windowsDir + QLatin1Char('/') + file;
        run.duration = graph.duration;
        runs.push_back(run);
    }

    const QString soundFile = windowsDir + QStringLiteral("/sound") + suffix;
    if (!whole.audioLabel.isEmpty()) {
        WindowedSoundPlan plan;
        plan.folder = windowsDir;
        plan.encodedFile = soundFile;
        plan.rangeStart = origin;
        plan.duration = duration;
        plan.endsWithTimeline = !rangeApplies;
        plan.cutPoints = cutPoints;
        soundRuns = windowedSoundRuns(project, settings, plan);
        for (ExportRun &run : soundRuns)
            run.inputArgs = leanInputArgs(run.inputArgs);
    }
    const bool hasSound = !soundRuns.empty();

    // File names relative to the list, so no path of the user's goes into it.
    const QString listFile = windowsDir + QStringLiteral("/windows.ffconcat");
    QSaveFile list(listFile);
    const QByteArray listText = concatList(windowFiles);
    if (!list.open(QIODevice::WriteOnly) || list.write(listText) != listText.size() || !list.commit()) {
        if (error)
            *error = tr("書き出し用の作業フォルダーを作れませんでした");
        return false;
    }

    ExportRun join;
    join.inputArgs << QStringLiteral("-f") << QStringLiteral("concat") << QStringLiteral("-safe") << QStringLiteral("0")
                   << QStringLiteral("-i") << listFile;
    if (hasSound)
        join.inputArgs << QStringLiteral("-i") << soundFile;
    join.outputArgs << QStringLiteral("-map") << QStringLiteral("0:v");
    if (hasSound)
        join.outputArgs << QStringLiteral("-map") << QStringLiteral("1:a");
    join.outputArgs << QStringLiteral("-c") << QStringLiteral("copy");
    if (settings.container == ExportContainer::MP4 || settings.container == ExportContainer::MOV)
        join.outputArgs << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    join.outputArgs << target;
    join.duration = duration;
    runs.push_back(join);
    return true;
}

void ExportService::shapeOutput(RenderGraph &graph, const ExportSettings &settings) const
{
    if (playbackHeight <= 0) {
        graph.applyOutputShape(settings);
        return;
    }
    if (graph.videoLabel.isEmpty())
        return;
    graph.filterGraph = previewFilterGraph(graph, playbackHeight);
    graph.videoLabel = QStringLiteral("pv");
}

QStringList ExportService::encoderArgs(const ExportSettings &settings, bool withAudio) const
{
    if (playbackHeight <= 0)
        return videoEncoderArgs(settings, withAudio);
    QStringList args = previewVideoEncoderArgs();
    if (withAudio)
        args << previewAudioEncoderArgs();
    return args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
}

bool ExportService::startReadyRuns()
{
    // A windowed export's windows run side by side; its join, the last run,
    // only once every window and the sound are written.
    const bool joinLast = runs.size() > 1;
    for (std::size_t i = 0; i < workers.size() && nextRun < runs.size(); ++i) {
        if (workers[i]->isRunning())
            continue;
        if (joinLast && nextRun + 1 == runs.size()
            && (workersRunning() || soundProcess->isRunning() || nextSoundRun < soundRuns.size()))
            break;
        workerRun[i] = nextRun;
        if (!workers[i]->start(runs[nextRun++])) {
            startFailure = workers[i]->startFailureMessage();
            return false;
        }
    }
    return true;
}

bool ExportService::prepareOutputTarget(const ExportSettings &settings, QString *target, QString *error)
{
    const QFileInfo destination(outputPath);
    const QString folder = destination.absolutePath();
    const QString cannotWrite =
        tr("保存先のフォルダーに書き込めません（%1）。別のフォルダーを選ぶか、書き込みの権限と空き容量を確認してください")
            .arg(QDir::toNativeSeparators(folder));

    if (isPngSequence(settings)) {
        partialFramesDir = folder + QStringLiteral("/.vvs-partial-frames-")
                           + QUuid::createUuid().toString(QUuid::Id128).left(8);
        if (!QDir().mkpath(partialFramesDir)) {
            partialFramesDir.clear();
            if (error)
                *error = tr("書き出し用の作業フォルダーを作れませんでした");
            return false;
        }
        if (!canCreateFile(partialFramesDir + QStringLiteral("/.vvs-write-test"))) {
            QDir(partialFramesDir).removeRecursively();
            partialFramesDir.clear();
            if (error)
                *error = cannotWrite;
            return false;
        }
        *target = pngSequencePattern(partialFramesDir + QLatin1Char('/') + destination.fileName());
        return true;
    }

    partialPath = partialOutputPath(outputPath);
    if (!canCreateFile(partialPath)) {
        partialPath.clear();
        if (error)
            *error = cannotWrite;
        return false;
    }
    *target = partialPath;
    return true;
}

void ExportService::removeRunFiles()
{
    if (!partialPath.isEmpty())
        QFile::remove(partialPath);
    partialPath.clear();
    if (!partialFramesDir.isEmpty())
        QDir(partialFramesDir).removeRecursively();
    partialFramesDir.clear();
    if (!windowsDir.isEmpty())
        QDir(windowsDir).removeRecursively();
    windowsDir.clear();
}

bool ExportService::commitOutput(QString *error)
{
    const ExistingFiles existing = nextFreeName ? ExistingFiles::Keep : ExistingFiles::Replace;
    while (true) {
        bool nameTaken = false;
        if (!partialPath.isEmpty()) {
            if (commitPartialFile(partialPath, outputPath, error, existing, &nameTaken)) {
                partialPath.clear();
                return true;
            }
        } else if (!partialFramesDir.isEmpty()) {
            if (commitPartialFrames(partialFramesDir, QFileInfo(outputPath).absolutePath(), error, existing,
                                    &nameTaken))
                return true;
        } else {
            return true;
        }
        // Taken since the export began (another editor's batch, say): go on
        // to the next free name rather than replace what is there.
        const QString next = nameTaken ? nextFreeName(outputPath) : QString();
        if (next.isEmpty() || next == outputPath)
            return false;
        if (!partialFramesDir.isEmpty() && !renameSequenceFrames(partialFramesDir, outputPath, next))
            return false;
        outputPath = next;
    }
}

void ExportService::cancel()
{
    if (!isRunning())
        return;
    cancelled = true;
    stopRuns();
}

void ExportService::stopRuns()
{
    for (ExportProcess *worker : workers)
        worker->stop(TerminateTimeoutMs);
    soundProcess->stop(TerminateTimeoutMs);
}

void ExportService::showProgress(std::size_t worker, Tick runTime)
{
    const std::size_t run = workerRun[worker];
    if (run >= runs.size() || runsTotal <= 0)
        return;
    // Each run counts by its length, so the whole rises steadily across runs;
    // whole numbers throughout, so no rounding takes a percent off.
    runWritten[run] = std::clamp<Tick>(runTime, 0, runs[run].duration);
    Tick done = 0;
    for (const Tick written : runWritten)
        done += written;
    lastPercent = std::max(lastPercent, wholePercent(done, runsTotal));
    emit progress(lastPercent);
}

void ExportService::runFinished(std::size_t worker, bool ok, int exitCode)
{
    if (!ok) {
        failRun(exitCode, workers[worker]->scan());
        return;
    }
    runWritten[workerRun[worker]] = runs[workerRun[worker]].duration;
    ++runsFinished;
    if (!cancelled && !failure && !startReadyRuns()) {
        failToStart();
        return;
    }
    settle();
}

bool ExportService::startNextSoundRun()
{
    if (nextSoundRun >= soundRuns.size())
        return true;
    if (soundProcess->start(soundRuns[nextSoundRun++]))
        return true;
    startFailure = soundProcess->startFailureMessage();
    return false;
}

void ExportService::soundRunFinished(bool ok, int exitCode)
{
    if (!ok) {
        failRun(exitCode, soundProcess->scan());
        return;
    }
    if (!cancelled && !failure && (!startNextSoundRun() || !startReadyRuns())) {
        failToStart();
        return;
    }
    settle();
}

void ExportService::failRun(int exitCode, const FfmpegLogScanner &scan)
{
    // The first failure is the one to tell; the runs stopped because of it
    // fail too.
    if (!failure && !cancelled)
        failure = Failure{exitCode, &scan, false};
    stopRuns();
    settle();
}

void ExportService::failToStart()
{
    if (!failure && !cancelled)
        failure = Failure{0, nullptr, true};
    stopRuns();
    settle();
}

void ExportService::settle()
{
    if (ended || isRunning())
        return;
    ended = true;
    finish();
}

void ExportService::finish()
{
    bool ok = !cancelled && !failure && runsFinished == runs.size();

    QString commitError;
    if (ok)
        ok = commitOutput(&commitError);
    if (!partialPath.isEmpty())
        QFile::remove(partialPath);
    partialPath.clear();
    if (!partialFramesDir.isEmpty())
        QDir(partialFramesDir).removeRecursively();
    partialFramesDir.clear();
    if (!windowsDir.isEmpty())
        QDir(windowsDir).removeRecursively();
    windowsDir.clear();

    emit progress(ok ? 100 : 0);

    QString message;
    if (ok) {
        message = tr("書き出しが完了しました");
        if (!notice.isEmpty())
            message += QStringLiteral("\n\n") + notice;
        std::vector<const FfmpegLogScanner *> scans{&soundProcess->scan()};
        for (const ExportProcess *worker : workers)
            scans.push_back(&worker->scan());
        message += damageWarning(scans);
    } else if (cancelled) {
        message = tr("書き出しを中止しました。書き出し先のファイルは変更していません");
    } else if (!commitError.isEmpty()) {
        message = commitError;
    } else if (failure->startFailed) {
        message = startFailure;
    } else if (!failure->scan->failureSentence().isEmpty()) {
        message = failure->scan->failureSentence();
    } else {
        // The exit code alone says nothing; ffmpeg's own last word usually does.
        const QString reason = failure->scan->lastProblemLine();
        // A render that keeps no log names none: the caller words the failure.
        if (keepsLog)
            message = tr("FFmpegの書き出しに失敗しました（終了コード %1）\n詳細は次のログを確認してください:\n%2")
                          .arg(failure->exitCode)
                          .arg(QDir::toNativeSeparators(ExportLog::path()))
                      + (reason.isEmpty() ? QString() : QStringLiteral("\n\n"));
        if (!reason.isEmpty())
            message += QStringLiteral("FFmpeg: ") + reason;
    }
    exportLog.end();
    emit finished(ok, message);
}

} // namespace vvs
