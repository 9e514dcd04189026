#include "media/preview/windowedpreview.h"

#include "document/project.h"
#include "media/export/exportservice.h"
#include "media/render/rendergraph.h"

#include <QThread>

#include <algorithm>

namespace vvs {

WindowedPreview::WindowedPreview(QObject *parent)
    : QObject(parent)
    , service(new ExportService(this))
{
    service->setKeepsLog(false);
    connect(service, &ExportService::progress, this, &WindowedPreview::progress);
    connect(service, &ExportService::finished, this, [this](bool ok, const QString &message) {
        emit finished(ok, service->wasCancelled(), message);
    });
}

bool WindowedPreview::needsWindows(const Project &project)
{
    return renderInputCount(project, false, TimelineWindow{}) > ExportService::MaxInputsPerRun;
}

int WindowedPreview::sideBySideRuns(const Project &project)
{
    if (project.duration() < MinSideBySideLength)
        return 1;
    // A run on one thread per core: its filter graph works on one thread
    // however many it is given, so only runs side by side keep the cores
    // busy. Four runs of two threads took a fifth longer than eight of one;
    // sixteen runs on eight cores half as long again.
    const auto byLength = static_cast<int>(project.duration() / MinWindowLength);
    return std::clamp(std::min(QThread::idealThreadCount(), byLength), 1, MaxRuns);
}

bool WindowedPreview::start(const Project &project, int height, const QString &outputPath, QString *error, int runs)
{
    // The windows are made as the single run makes the whole preview: the
    // same size, storage, encoders and sound.
    ExportSettings settings;
    settings.codec = VideoCodec::H264;
    settings.container = ExportContainer::MP4;
    settings.audioBitrateKbps = 128;
    service->setPlaybackHeight(height);
    service->setSideBySideRuns(runs);
    return service->start(project, outputPath, error, settings);
}

void WindowedPreview::cancel()
{
    service->cancel();
}

void WindowedPreview::setStallLimit(int ms)
{
    service->setStallLimit(ms);
}

bool WindowedPreview::isRunning() const
{
    return service->isRunning();
}

} // namespace vvs
