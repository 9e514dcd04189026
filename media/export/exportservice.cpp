#include "media/export/exportservice.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "media/export/encoderargs.h"
#include "media/export/encodertest.h"
#include "media/export/exportwindows.h"
#include "media/export/exportformats.h"
#include "media/export/exportprogress.h"
#include "media/export/filtergraphfile.h"
#include "media/services/ffmpegprogram.h"
#include "media/export/outputcommit.h"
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

constexpr int StartTimeoutMs = 3000;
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
QString damageWarning(const FfmpegLogScanner &scan)
{
    QStringList names;
    for (const QString &path : scan.damagedInputs())
        names << QDir::toNativeSeparators(path);
    if (names.isEmpty() && !scan.sawUnattributedDamage())
        return {};
    if (names.isEmpty())
        return QStringLiteral("\n\n素材の一部が壊れていたため、書き出した映像や音声が途中で欠けている可能性があります。");
    return QStringLiteral("\n\n次の素材が壊れていたため、書き出した映像や音声が途中で欠けている可能性があります:\n%1")
        .arg(names.join(QLatin1Char('\n')));
}

} // namespace

QString pngSequencePattern(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    static const QRegularExpression numberPattern(QStringLiteral("%\\d*d"));
    QRegularExpressionMatch last;
    for (auto it = numberPattern.globalMatch(name); it.hasNext();)
        last = it.next();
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
    , process(new QProcess(this))
{
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyReadStandardOutput, this, &ExportService::readProgress);
    connect(process, &QProcess::finished, this, &ExportService::complete);
}

ExportService::~ExportService()
{
    // A run cut short by the owner's end leaves no partial files behind.
    if (isRunning()) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished(TerminateTimeoutMs);
        removeRunFiles();
    }
}

bool ExportService::isRunning() const
{
    return process->state() != QProcess::NotRunning;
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
    if (!buildRenderGraph(project, graph, error, -1, settings.audioOnly, noAudio))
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
    graph.applyOutputShape(settings);

    if (settings.audioOnly && graph.audioLabel.isEmpty()) {
        removeRunFiles();
        return refuse(tr("この範囲に書き出せる音声がありません"));
    }

    runs.clear();
    runIndex = 0;
    runsDone = 0;
    lastPercent = 0;
    windowsDir.clear();
    const bool windowed = isWindowable(settings) && inputCount(whole.inputArgs) > maxInputsPerRun;
    if (windowed) {
        if (!planWindowedRuns(project, settings, whole, target, error)) {
            removeRunFiles();
            return false;
        }
    } else {
        Run run;
        run.inputArgs = leanInputArgs(graph.inputArgs);
        run.filterGraph = graph.filterGraph;
        if (!settings.audioOnly)
            run.outputArgs << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.videoLabel);
        if (!graph.audioLabel.isEmpty())
            run.outputArgs << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.audioLabel);
        run.outputArgs << videoEncoderArgs(settings, settings.audioOnly || !graph.audioLabel.isEmpty()) << target;
        run.duration = graph.duration;
        runs.push_back(run);
    }
    runsTotal = 0;
    for (const Run &run : runs)
        runsTotal += run.duration;
    logScan = FfmpegLogScanner();

    exportLog.begin();
    if (!startRun(0)) {
        removeRunFiles();
        exportLog.end();
        return refuse(ffmpegStartFailureMessage());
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
    const Tick origin = ranged.applyRange(settings) ? settings.rangeStart : 0;
    const Tick duration = ranged.duration;
    const double fps = settings.fps > 0 ? settings.fps : project.frameRate;
    // The frame-rate change may pick a source frame just outside a window:
    // clips that near it are kept as inputs too.
    const Tick margin = 2 * std::max({framesToTicks(1, fps), framesToTicks(1, project.frameRate), Tick(1)});
    const auto clipWindow = [&](const ExportWindow &window) {
        return TimelineWindow{std::max<Tick>(0, origin + window.start - margin), origin + window.end + margin};
    };
    // Each window's canvas starts just before the window, so no window pays
    // for the frames before it and the work grows with the timeline's length.
    const auto windowGraph = [&](const ExportWindow &window, RenderGraph &graph) {
        const TimelineWindow clips = clipWindow(window);
        return buildRenderGraph(project, graph, nullptr, -1, false, true, clips, clips.start);
    };

    std::vector<Tick> cutPoints;
    for (const Track &track : project.tracks) {
        for (const Clip &clip : track.clips) {
            cutPoints.push_back(clip.timelineStart - origin);
            cutPoints.push_back(clip.timelineStart + clipDuration(clip) - origin);
        }
    }
    const std::vector<ExportWindow> windows =
        planExportWindows(duration, fps, cutPoints, maxInputsPerRun, [&](const ExportWindow &window) {
            RenderGraph graph;
            return windowGraph(window, graph) ? static_cast<int>(inputCount(graph.inputArgs))
                                              : std::numeric_limits<int>::max();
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
        graph.applyOutputShape(settings);
        applyWindow(graph, windows[i], i + 1 == windows.size());
        const QString file = QStringLiteral("window-%1%2").arg(i + 1, 4, 10, QLatin1Char('0')).arg(suffix);
        // The last window's own length is all there is after it.
        windowFiles.push_back(ConcatEntry{file, i + 1 == windows.size() ? 0 : windows[i].end - windows[i].start});

        Run run;
        run.inputArgs = leanInputArgs(graph.inputArgs);
        run.filterGraph = graph.filterGraph;
        run.outputArgs << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.videoLabel)
                       << videoEncoderArgs(settings, false) << windowsDir + QLatin1Char('/') + file;
        run.duration = graph.duration;
        runs.push_back(run);
    }

    // The sound of the whole range at once: sound decoders are small.
    RenderGraph sound;
    buildRenderGraph(project, sound, nullptr, -1, true, false);
    sound.applyRange(settings);
    const bool hasSound = !whole.audioLabel.isEmpty() && !sound.audioLabel.isEmpty();
    const QString soundFile = windowsDir + QStringLiteral("/sound.mka");
    if (hasSound) {
        Run run;
        run.inputArgs = leanInputArgs(sound.inputArgs);
        run.filterGraph = sound.filterGraph;
        // Lossless in between; the final run encodes it once, as a single run would.
        run.outputArgs << QStringLiteral("-map") << QStringLiteral("[%1]").arg(sound.audioLabel)
                       << QStringLiteral("-vn") << QStringLiteral("-c:a") << QStringLiteral("pcm_f32le") << soundFile;
        run.duration = sound.duration;
        runs.push_back(run);
    }

    // File names relative to the list, so no path of the user's goes into it.
    const QString listFile = windowsDir + QStringLiteral("/windows.ffconcat");
    QSaveFile list(listFile);
    const QByteArray listText = concatList(windowFiles);
    if (!list.open(QIODevice::WriteOnly) || list.write(listText) != listText.size() || !list.commit()) {
        if (error)
            *error = tr("書き出し用の作業フォルダーを作れませんでした");
        return false;
    }

    Run join;
    join.inputArgs << QStringLiteral("-f") << QStringLiteral("concat") << QStringLiteral("-safe") << QStringLiteral("0")
                   << QStringLiteral("-i") << listFile;
    if (hasSound)
        join.inputArgs << QStringLiteral("-i") << soundFile;
    join.outputArgs << QStringLiteral("-map") << QStringLiteral("0:v");
    if (hasSound)
        join.outputArgs << QStringLiteral("-map") << QStringLiteral("1:a");
    join.outputArgs << QStringLiteral("-c:v") << QStringLiteral("copy");
    if (hasSound)
        join.outputArgs << audioArgsForContainer(settings.container, settings.audioBitrateKbps);
    if (settings.container == ExportContainer::MP4 || settings.container == ExportContainer::MOV)
        join.outputArgs << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    join.outputArgs << target;
    join.duration = duration;
    runs.push_back(join);
    return true;
}

bool ExportService::startRun(std::size_t index)
{
    runIndex = index;
    const Run &run = runs[index];
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-y")};
    args << run.inputArgs;
    graphFilePath.clear();
    if (!run.filterGraph.isEmpty())
        args << filterGraphArguments(run.filterGraph, &graphFilePath);
    // The target is the last output argument; progress options go before it.
    args << run.outputArgs.mid(0, run.outputArgs.size() - 1);
    args << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-nostats")
         << run.outputArgs.last();

    const QString program = ffmpegExecutable();
    log(QStringLiteral("$ %1 %2").arg(program, args.join(QLatin1Char(' '))));
    if (!graphFilePath.isEmpty())
        log(QStringLiteral("filter_complex (%1 chars) -> %2").arg(run.filterGraph.size()).arg(graphFilePath));

    outputDecoder.resetState();
    logScan.startRun(FfmpegLogScanner::inputPaths(run.inputArgs));
    process->start(program, args);
    if (!process->waitForStarted(StartTimeoutMs)) {
        if (isRunning()) {
            process->kill();
            process->waitForFinished();
        }
        return false;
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
    if (!graphFilePath.isEmpty())
        QFile::remove(graphFilePath);
    graphFilePath.clear();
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

void ExportService::cancel()
{
    if (!isRunning())
        return;
    cancelled = true;
    process->terminate();
    if (!process->waitForFinished(TerminateTimeoutMs))
        process->kill();
}

void ExportService::readProgress()
{
    const QString chunk = outputDecoder.decode(process->readAllStandardOutput());
    logScan.add(chunk);
    const QString trimmed = chunk.trimmed();
    if (!trimmed.isEmpty())
        log(trimmed);
    if (runIndex >= runs.size() || runsTotal <= 0)
        return;
    const Tick runTime = exportProgressTime(chunk);
    if (runTime < 0)
        return;
    // Each run counts by its length, so the whole rises steadily across runs;
    // whole numbers throughout, so no rounding takes a percent off.
    const Tick done = runsDone + std::clamp<Tick>(runTime, 0, runs[runIndex].duration);
    lastPercent = std::max(lastPercent, wholePercent(done, runsTotal));
    emit progress(lastPercent);
}

void ExportService::complete(int exitCode, QProcess::ExitStatus exitStatus)
{
    bool ok = !cancelled && exitStatus == QProcess::NormalExit && exitCode == 0;

    if (!graphFilePath.isEmpty())
        QFile::remove(graphFilePath);
    graphFilePath.clear();

    if (ok && runIndex + 1 < runs.size()) {
        runsDone += runs[runIndex].duration;
        if (startRun(runIndex + 1))
            return;
        removeRunFiles();
        emit progress(0);
        exportLog.end();
        emit finished(false, ffmpegStartFailureMessage());
        return;
    }

    QString commitError;
    if (!partialPath.isEmpty()) {
        if (ok) {
            ok = commitPartialFile(partialPath, outputPath, &commitError);
            if (ok)
                partialPath.clear();
        }
        if (!partialPath.isEmpty())
            QFile::remove(partialPath);
        partialPath.clear();
    }
    if (!partialFramesDir.isEmpty()) {
        if (ok)
            ok = commitPartialFrames(partialFramesDir, QFileInfo(outputPath).absolutePath(), &commitError);
        QDir(partialFramesDir).removeRecursively();
        partialFramesDir.clear();
    }
    if (!windowsDir.isEmpty())
        QDir(windowsDir).removeRecursively();
    windowsDir.clear();

    emit progress(ok ? 100 : 0);

    QString message;
    if (ok) {
        message = tr("書き出しが完了しました");
        if (!notice.isEmpty())
            message += QStringLiteral("\n\n") + notice;
        message += damageWarning(logScan);
    } else if (cancelled) {
        message = tr("書き出しを中止しました。書き出し先のファイルは変更していません");
    } else if (!commitError.isEmpty()) {
        message = commitError;
    } else {
        message = QStringLiteral("FFmpegの書き出しに失敗しました（終了コード %1）\n詳細は次のログを確認してください:\n%2")
                      .arg(exitCode)
                      .arg(QDir::toNativeSeparators(ExportLog::path()));
        // The exit code alone says nothing; ffmpeg's own last word usually does.
        const QString reason = logScan.lastProblemLine();
        if (!reason.isEmpty())
            message += QStringLiteral("\n\nFFmpeg: ") + reason;
    }
    exportLog.end();
    emit finished(ok, message);
}

} // namespace vvs
