/*
 * Runs one export at a time as an ffmpeg child process. start() checks the settings, builds the
 * render graph, picks a partial target and launches ffmpeg; from then on the process's signals
 * drive the work, with readProgress() logging output and reporting percentages, and complete()
 * putting the result in place and emitting finished(). The partial paths and the graph script path
 * are shared by these steps, and an empty one means there is nothing to clean up. The destination
 * gets its result only in complete(), after ffmpeg has ended without an error.
 */
#include "media/exportservice.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "media/encoderargs.h"
#include "media/encodertest.h"
#include "media/exportformats.h"
#include "media/exportprogress.h"
#include "media/ffmpegprogram.h"
#include "media/outputcommit.h"
#include "media/rendergraph.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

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

// An audio-only export counts as a single file even when its container says PNG sequence.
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
    // Without a number pattern every percent sign is literal, so the whole path is doubled.
    if (!last.hasMatch())
        return doubledPercents(path);
    return doubledPercents(folder) + doubledPercents(name.left(last.capturedStart())) + last.captured()
           + doubledPercents(name.mid(last.capturedEnd()));
}

// Puts the option before each "-i", where ffmpeg applies it to that input alone: "-ss 2 -i a.mp4"
// with a count of 1 becomes "-ss 2 -threads 1 -i a.mp4".
QStringList withDecoderThreads(const QStringList &inputArgs, int count)
{
    QStringList args;
    args.reserve(inputArgs.size() * 2);
    for (qsizetype i = 0; i < inputArgs.size(); ++i) {
        // Every other element after "-i" is a path, never an option.
        if (inputArgs[i] == QLatin1String("-i") && i + 1 < inputArgs.size()) {
            args << QStringLiteral("-threads") << QString::number(count) << inputArgs[i] << inputArgs[i + 1];
            // Steps over the path just copied, so a file that is itself named "-i" is not taken
            // for an option.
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
    // ffmpeg's messages and its progress lines arrive on one channel, so readProgress() drains
    // both and neither pipe fills up unread.
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyReadStandardOutput, this, &ExportService::readProgress);
    connect(process, &QProcess::finished, this, &ExportService::complete);
}

ExportService::~ExportService()
{
    // A run cut short by the owner's end leaves no partial files behind.
    if (isRunning()) {
        // Disconnected first, so that the kill does not call complete() and emit signals from an
        // object being destroyed.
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
    // Gives each refusal the same shape: the reason goes to the caller if it asked for one, and
    // start() returns false.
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
    // A GPU encoder that does not work here is no reason to refuse. The run goes on in software,
    // and the notice is added to the success message in complete().
    if (!gpuEncoder.isEmpty() && !isEncoderUsable(gpuEncoder)) {
        settings.encoder = EncoderVendor::Software;
        notice = tr("選んだGPUエンコーダー（%1）はこのPCで使えなかったため、CPUで書き出しました").arg(gpuEncoder);
    }

    // Tested after the fallback, so the check sees the encoder that will really be used.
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

    // Clears what the previous run left, since complete() judges the new run by these members.
    cancelled = false;
    outputPath = destination;
    partialPath.clear();
    partialFramesDir.clear();

    QString target;
    if (!prepareOutputTarget(settings, &target, error))
        return false;

    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-y")};
    // Eight inputs keep the default threads; the ninth switches the run to one thread per decoder
    // and one for the filters.
    if (graph.inputArgs.count(QStringLiteral("-i")) > ManyInputs) {
        args << QStringLiteral("-filter_complex_threads") << QStringLiteral("1");
        args << withDecoderThreads(graph.inputArgs, 1);
    } else {
        args << graph.inputArgs;
    }
    graph.applyRange(settings);
    graph.applyOutputShape(settings);
    // Read after the range and the output shape are applied, as the percentage is measured against
    // the graph that is rendered.
    durationUs = graph.duration;

    // The target is already prepared at this point, so this refusal has to clean up, unlike the
    // earlier ones.
    if (settings.audioOnly && graph.audioLabel.isEmpty()) {
        removeRunFiles();
        return refuse(tr("この範囲に書き出せる音声がありません"));
    }

    // Long graphs go through a script file. If that file cannot be written the path stays empty
    // and the graph is passed inline after all.
    graphFilePath.clear();
    if (graph.filterGraph.size() > MaxInlineGraphLength)
        graphFilePath = writeGraphFile(graph.filterGraph);
    // ffmpeg 5.1 reads a graph from a file with this option.
    if (!graphFilePath.isEmpty())
        args << QStringLiteral("-filter_complex_script") << graphFilePath;
    else
        args << QStringLiteral("-filter_complex") << graph.filterGraph;

    if (!settings.audioOnly)
        args << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.videoLabel);
    if (!graph.audioLabel.isEmpty())
        args << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.audioLabel);
    // The second argument says whether there is sound to encode; for an audio-only export it is
    // true by definition.
    args << videoEncoderArgs(settings, settings.audioOnly || !graph.audioLabel.isEmpty());
    args << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-nostats") << target;

    const QString program = ffmpegExecutable();
    exportLog.begin();
    log(QStringLiteral("$ %1 %2").arg(program, args.join(QLatin1Char(' '))));
    if (!graphFilePath.isEmpty())
        log(QStringLiteral("filter_complex (%1 chars) -> %2").arg(graph.filterGraph.size()).arg(graphFilePath));

    // Drops any half character the last run's output ended with, which would otherwise spoil the
    // first one of this run.
    outputDecoder.resetState();
    process->start(program, args);
    if (!process->waitForStarted(StartTimeoutMs)) {
        // After a timeout the child may still be starting. It is ended before its files are
        // removed, so that it cannot write them again.
        if (isRunning()) {
            process->kill();
            process->waitForFinished();
        }
        removeRunFiles();
        exportLog.end();
        return refuse(QStringLiteral("FFmpegを起動できません。ffmpegが実行フォルダーにあるか確認してください。"));
    }
    return true;
}

// Chooses where ffmpeg writes and proves it writable before the run: a hidden folder for a PNG
// sequence, a partial file for the rest. On failure the member path is emptied again, so later
// clean-up has nothing to act on.
bool ExportService::prepareOutputTarget(const ExportSettings &settings, QString *target, QString *error)
{
    const QFileInfo destination(outputPath);
    const QString folder = destination.absolutePath();
    const QString cannotWrite =
        tr("保存先のフォルダーに書き込めません（%1）。別のフォルダーを選ぶか、書き込みの権限と空き容量を確認してください")
            .arg(QDir::toNativeSeparators(folder));

    if (isPngSequence(settings)) {
        // The random suffix keeps runs into the same folder apart: "/out/a_%03d.png" is rendered
        // into something like "/out/.vvs-partial-frames-1a2b3c4d/a_%03d.png".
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

// Returns an empty path on any failure, which start() takes as a sign to pass the graph inline.
QString ExportService::writeGraphFile(const QString &graph) const
{
    const QString cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!QDir().mkpath(cacheFolder))
        return {};
    const QString path =
        cacheFolder + QStringLiteral("/filtergraph-%1.txt").arg(QUuid::createUuid().toString(QUuid::Id128));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QByteArray bytes = graph.toUtf8();
    // QSaveFile shows the file under its name only after commit(), so a short write leaves no
    // truncated graph behind.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return path;
}

// Emptying each path after its removal makes a second call harmless.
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
}

void ExportService::cancel()
{
    if (!isRunning())
        return;
    // Set before the process is stopped, because waitForFinished() can deliver the finished
    // signal, and so run complete(), before it returns.
    cancelled = true;
    process->terminate();
    // A child that ignores the request for two seconds is killed; complete() then follows from the
    // event loop.
    if (!process->waitForFinished(TerminateTimeoutMs))
        process->kill();
}

void ExportService::readProgress()
{
    // The decoder keeps its state between reads, so a character split across two chunks is still
    // put together.
    const QString chunk = outputDecoder.decode(process->readAllStandardOutput());
    const QString trimmed = chunk.trimmed();
    if (!trimmed.isEmpty())
        log(trimmed);
    const int percent = exportProgressPercent(chunk, durationUs);
    // A negative value means the chunk gave no percentage, and nothing is emitted.
    if (percent >= 0)
        emit progress(percent);
}

void ExportService::complete(int exitCode, QProcess::ExitStatus exitStatus)
{
    // Only a first verdict: a commit that fails below turns it to false.
    bool ok = !cancelled && exitStatus == QProcess::NormalExit && exitCode == 0;
    QString commitError;

    if (!graphFilePath.isEmpty())
        QFile::remove(graphFilePath);
    graphFilePath.clear();

    if (!partialPath.isEmpty()) {
        if (ok) {
            ok = commitPartialFile(partialPath, outputPath, &commitError);
            // The emptied path keeps the removal below from running; after a failed commit it
            // stays set and the partial file is deleted.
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
        // The work folder goes whether or not its frames were moved out.
        QDir(partialFramesDir).removeRecursively();
        partialFramesDir.clear();
    }

    emit progress(ok ? 100 : 0);

    // The causes are tried in order: a cancelled run also ends with a failed exit, so it is asked
    // about before the exit code is blamed.
    QString message;
    if (ok) {
        message = tr("書き出しが完了しました");
        if (!notice.isEmpty())
            message += QStringLiteral("\n\n") + notice;
    } else if (cancelled) {
        message = tr("書き出しを中止しました。書き出し先のファイルは変更していません");
    } else if (!commitError.isEmpty()) {
        message = commitError;
    } else {
        message = QStringLiteral("FFmpegの書き出しに失敗しました（終了コード %1）\n詳細は次のログを確認してください:\n%2")
                      .arg(exitCode)
                      .arg(QDir::toNativeSeparators(ExportLog::path()));
    }
    // Ended before the signal, since a receiver may start the next export, and with it a new log,
    // from inside finished().
    exportLog.end();
    emit finished(ok, message);
}

} // namespace vvs
