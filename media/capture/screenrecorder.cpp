#include "media/capture/screenrecorder.h"

#include "app/text/translation.h"
#include "media/capture/capturedevices.h"
#include "media/services/analysisprocess.h"
#include "media/services/childlifetime.h"
#include "media/services/ffmpegprogram.h"
#include "media/services/wholevideo.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace vvs {

namespace {

constexpr qsizetype LogLimit = 8000;
constexpr qsizetype LogKeep = 4000;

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

ScreenRecorder::ScreenRecorder(QObject *parent) : QObject(parent), process(new QProcess(this))
{
    endWithThisProgram(*process, OnProgramEnd::Finish);
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyReadStandardOutput, this, &ScreenRecorder::onOutput);
    connect(process, &QProcess::finished, this, &ScreenRecorder::onProcessFinished);
}

ScreenRecorder::~ScreenRecorder()
{
    process->disconnect(this);
    // Let ffmpeg close the file it has (the program may be ending on a
    // signal); only one that does not react is killed.
    if (isRecording()) {
        process->write("q");
        process->closeWriteChannel();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(2000);
        }
    }
}

bool ScreenRecorder::start(const ScreenRecordingOptions &options, QString *error)
{
    const auto refuse = [error](const QString &message) { return refuseStart(error, message); };
    if (isRecording())
        return refuse(vvs::tr("すでに録画中です"));
    if (options.outputPath.isEmpty())
        return refuse(vvs::tr("保存先を決めてください"));

    // No "-nostdin": stop asks ffmpeg to finish by writing "q" to its input.
    const QStringList arguments = screenCaptureArguments(options, qEnvironmentVariable("DISPLAY"));
    outputPath = options.outputPath;
    log.clear();
    stopRequested = false;
    process->start(ffmpegExecutable(), arguments);
    if (!process->waitForStarted(3000)) {
        outputPath.clear();
        return refuse(vvs::tr("FFmpegを起動できませんでした"));
    }
    emit started();
    return true;
}

void ScreenRecorder::onOutput()
{
    log += QString::fromUtf8(process->readAllStandardOutput());
    if (log.size() > LogLimit)
        log = log.right(LogKeep);
}

void ScreenRecorder::stop()
{
    if (!isRecording())
        return;
    stopRequested = true;
    process->write("q");
    process->closeWriteChannel();
    if (!process->waitForFinished(10000)) {
        process->kill();
        process->waitForFinished(2000);
    }
}

void ScreenRecorder::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    onOutput();
    const QString path = std::exchange(outputPath, QString());
    const bool requested = std::exchange(stopRequested, false);
    if (requested && exitStatus == QProcess::NormalExit && exitCode == 0 && QFileInfo::exists(path)) {
        emit finished(path);
        return;
    }
    // The last two lines of ffmpeg's output say what went wrong.
    const QString tail = log.trimmed();
    const qsizetype lastBreak = tail.lastIndexOf(QLatin1Char('\n'));
    const qsizetype breakBefore = lastBreak > 0 ? tail.lastIndexOf(QLatin1Char('\n'), lastBreak - 1) : -1;
    const QString lines = tail.mid(breakBefore + 1);
    QString message = lines.isEmpty() ? vvs::tr("画面の録画に失敗しました")
                                      : vvs::tr("画面の録画に失敗しました: %1").arg(lines);
    if (videoStreamSeconds(path) > 0)
        message += QLatin1Char('\n')
                   + vvs::tr("止まるまでに録画した分は次のファイルに残っています: %1").arg(QDir::toNativeSeparators(path));
    emit failed(message);
}

QStringList ScreenRecorder::listAudioDevices()
{
    return listPulseSources();
}

} // namespace vvs
