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
    // Half the cores, at most four runs: every run also decodes and encodes
    // on threads of its own.
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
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

bool WindowedPreview::isRunning() const
{
    return service->isRunning();
}

} // namespace vvs
