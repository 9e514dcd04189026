#include "media/preview/windowedpreview.h"

#include "document/project.h"
#include "media/export/exportservice.h"
#include "media/render/rendergraph.h"

#include <algorithm>
#include <cmath>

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

bool WindowedPreview::start(const Project &project, int height, const QString &outputPath, QString *error)
{
    ExportSettings settings;
    settings.codec = VideoCodec::H264;
    settings.container = ExportContainer::MP4;
    settings.crf = 28;
    // The canvas's own aspect at the preview's height, in even numbers.
    const double aspect = project.height > 0 ? double(project.width) / project.height : 16.0 / 9.0;
    settings.width = std::max(2, static_cast<int>(std::lround(height * aspect / 2.0)) * 2);
    settings.height = height;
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
