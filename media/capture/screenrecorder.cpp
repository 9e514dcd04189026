#include "media/capture/screenrecorder.h"

#include "app/text/translation.h"
#include "media/capture/capturedevices.h"
#include "media/services/analysisprocess.h"
#include "media/services/ffmpegprogram.h"
#include "media/services/processrunner.h"
#include "media/services/wholevideo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace vvs {

namespace {

// ffmpeg finishing a file after "q" (the last fragment, the index) takes
// well under this.
constexpr int FinishGraceMs = 10000;
constexpr int FinishOnExitMs = 3000;

} // namespace

QStringList screenCaptureArguments(const ScreenRecordingOptions &options, const QString &display)
{
    QStringList arguments{QStringLiteral("-y"),
                          QStringLiteral("-f"),
                          QStringLiteral("x11grab"),
                          QStringLiteral("-framerate"),
                          QString::number(std::clamp(options.frameRate, 1, 60)),
                          QStringLiteral("-draw_mouse"),
                          options.drawMouse ? QStringLiteral("1") : QStringLiteral("0")};
    const QRect &r = options.region;
    if (r.isValid() && r.width() > 1 && r.height() > 1) {
        arguments << QStringLiteral("-grab_x") << QString::number(r.left()) << QStringLiteral("-grab_y")
                  << QString::number(r.top()) << QStringLiteral("-video_size")
                  << QStringLiteral("%1x%2").arg(r.width() / 2 * 2).arg(r.height() / 2 * 2);
    }
    arguments << QStringLiteral("-i") << display;
    const bool sound = !options.audioDevice.isEmpty();
    if (sound)
        arguments << QStringLiteral("-f") << QStringLiteral("pulse") << QStringLiteral("-i") << options.audioDevice;
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("veryfast") << QStringLiteral("-crf") << QStringLiteral("20")
              << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    if (sound)
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("192k");
    // Fragmented MP4, a fragment a second, each written out at once: a
    // recording that ends badly (a full disk, a kill) stays playable up to
    // its last second or two, where a plain MP4 is unreadable without the
    // index it writes only at a clean end.
    arguments << QStringLiteral("-g") << QString::number(2 * std::clamp(options.frameRate, 1, 60))
              << QStringLiteral("-vf") << QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2")
              << QStringLiteral("-movflags") << QStringLiteral("+frag_keyframe+empty_moov+default_base_moof")
              << QStringLiteral("-frag_duration") << QStringLiteral("1000000") << QStringLiteral("-flush_packets")
              << QStringLiteral("1") << options.outputPath;
    return arguments;
}

ScreenRecorder::ScreenRecorder(QObject *parent)
    : QObject(parent), runner(new ProcessRunner(this)), remainsCheck(new ProcessRunner(this))
{
    // The program ending asks ffmpeg to close the file the user keeps; the
    // recording keeps pace with the screen at the window's own priority.
    runner->setOnProgramEnd(OnProgramEnd::Finish, ChildPriority::Normal);
    runner->setGracePeriod(FinishGraceMs);
    connect(runner, &ProcessRunner::finished, this, &ScreenRecorder::onRunFinished);
    remainsCheck->setOutputMode(ProcessRunner::OutputMode::Keep);
    connect(remainsCheck, &ProcessRunner::finished, this, [this] { onRemainsChecked(true); });
}

ScreenRecorder::~ScreenRecorder()
{
    runner->disconnect(this);
    remainsCheck->disconnect(this);
    // Let ffmpeg close the file it has (the program may be ending on a
    // signal); only one that does not react is killed.
    runner->abandonWithInput("q", FinishOnExitMs);
}

bool ScreenRecorder::start(const ScreenRecordingOptions &options, QString *error)
{
    const auto refuse = [error](const QString &message) { return refuseStart(error, message); };
    if (isRecording())
        return refuse(vvs::tr("すでに録画中です"));
    if (options.outputPath.isEmpty())
        return refuse(vvs::tr("保存先を決めてください"));

    // No "-nostdin": stop asks ffmpeg to finish by writing "q" to its input.
    // The recording is written in place (fragmented: what was recorded
    // before a failure stays playable), so it is checked, not committed.
    const QStringList arguments = screenCaptureArguments(options, qEnvironmentVariable("DISPLAY"));
    stopRequested = false;
    failure.clear();
    runner->setCheckedOutput(options.outputPath);
    if (!runner->start(ffmpegExecutable(), arguments))
        return refuse(vvs::tr("FFmpegを起動できませんでした"));
    outputPath = options.outputPath;
    emit started();
    return true;
}

void ScreenRecorder::stop()
{
    if (!runner->isRunning())
        return;
    stopRequested = true;
    runner->finishWithInput("q");
}

void ScreenRecorder::stopBeforeExit()
{
    if (!isRecording())
        return;
    // The window is closing: there is no later moment to finish the file.
    runner->abandonWithInput("q", FinishGraceMs);
    remainsCheck->abandon();
    outputPath.clear();
}

void ScreenRecorder::onRunFinished(bool ok, const QString &reason)
{
    const bool requested = std::exchange(stopRequested, false);
    if (ok && requested) {
        emit finished(std::exchange(outputPath, QString()));
        return;
    }
    // A recording that ended by itself failed, whatever ffmpeg's exit code.
    failure = ok ? vvs::tr("録画が途中で終わりました") : reason;
    // What was recorded up to the failure may still play: decode its first
    // picture, without waiting for it here. A header alone (a disk that
    // filled at once) states a length but holds no picture.
    if (!QFileInfo::exists(outputPath) || !remainsCheck->start(ffmpegExecutable(), firstPictureArguments(outputPath)))
        onRemainsChecked(false);
}

void ScreenRecorder::onRemainsChecked(bool checked)
{
    const QString path = std::exchange(outputPath, QString());
    const bool kept = checked && decodedAPicture(remainsCheck->output());
    if (checked && !kept) {
        // Nothing in it plays: no file is left under the name the user chose.
        QFile::remove(path);
        emit failed(vvs::tr("何も録画できませんでした: %1").arg(failure));
        return;
    }
    QString message = failure.isEmpty() ? vvs::tr("画面の録画に失敗しました")
                                        : vvs::tr("画面の録画に失敗しました: %1").arg(failure);
    if (kept)
        message += QLatin1Char('\n')
                   + vvs::tr("止まるまでに録画した分は次のファイルに残っています: %1").arg(QDir::toNativeSeparators(path));
    emit failed(message);
}

void ScreenRecorder::listAudioDevices(QObject *context, std::function<void(const QStringList &)> done)
{
    listPulseSources(context, std::move(done));
}

} // namespace vvs
