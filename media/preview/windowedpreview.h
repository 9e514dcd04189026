#pragma once

#include "document/model.h"

#include <QObject>
#include <QString>

namespace vvs {

class ExportService;
class Project;

// The composed preview of a timeline with more inputs than one ffmpeg run
// should open (ffmpeg keeps every input's decoder for the whole run, and
// thousands of inputs do not even fit on one command line): rendered the
// way such an export is, in time windows of a few inputs each, then joined.
// A long timeline of few inputs goes the same way, in a few windows of equal
// length side by side, to use the cores one run leaves idle.
class WindowedPreview : public QObject
{
    Q_OBJECT

public:
    explicit WindowedPreview(QObject *parent = nullptr);

    // Whether the project's timeline needs windows, counted without
    // building its graph.
    static bool needsWindows(const Project &project);

    // How many windows of equal length the timeline is best rendered in,
    // side by side: one ffmpeg run leaves most cores idle, as its filters
    // work on one frame at a time. 1 for a timeline too short to gain.
    static int sideBySideRuns(const Project &project);
    static constexpr Tick MinSideBySideLength = 10 * TicksPerSecond;
    // Every window reads its sources from a little before its start: a
    // shorter one would spend more on that than it saves.
    static constexpr Tick MinWindowLength = 5 * TicksPerSecond;
    static constexpr int MaxRuns = 8;

    // Renders the project `height` lines high into outputPath (H.264 and
    // AAC in MP4), in `runs` windows side by side when more than one. False
    // with the reason in *error when nothing started.
    bool start(const Project &project, int height, const QString &outputPath, QString *error, int runs = 1);
    void cancel();
    bool isRunning() const;
    // How long a run may go without progress (an export's limit unless set).
    void setStallLimit(int ms);

signals:
    void progress(int percent);
    // cancelled is true when cancel() ended the render.
    void finished(bool ok, bool cancelled, const QString &message);

private:
    ExportService *service;
};

} // namespace vvs
