#pragma once

#include "document/model.h"
#include "media/export/playbackencoding.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QTimer;

namespace vvs {

class Project;
class WorkFolder;
struct RenderGraph;
class WindowedPreview;
class ProcessRunner;

// Renders what the editor previews with the same graph the export uses:
// stills of one instant (debounced; an overtaken still is killed and
// restarted at the newest instant) and small composed videos of the whole
// timeline for playback. The two kinds run in separate processes and never
// wait on each other.
//
// A composed render writes a partial file and moves it into place only on
// success, so the ready preview (which the player may be playing) is never
// overwritten by a failed or cancelled render.
class PreviewRenderer : public QObject
{
    Q_OBJECT

public:
    PreviewRenderer(const Project *project, QObject *parent = nullptr);
    ~PreviewRenderer() override;

    static constexpr int DebounceMs = 180;

    // Asks for the still at a timeline instant (negative means 0).
    void requestFrame(Tick at);
    // Starts a composed render unless one runs.
    void renderTimeline();
    // Stops a running composed render; in every case the ready preview no
    // longer counts as current.
    void cancelTimelineRender();
    bool isTimelineRendering() const;
    // The ready preview exists and shows the project as it is now.
    bool isTimelinePreviewCurrent() const;
    // The running or last started composed render shows the project as it
    // is now (importing media or making cache files changes nothing it shows).
    bool rendersProjectAsItIs() const;

    // What the user must hear of the running or last started composed
    // render besides its outcome (clips it leaves out); empty when nothing.
    QString timelineNotice() const { return notice; }
    // How long a still or composed run may go without progress before it is
    // stopped as stuck (an export's limit unless set).
    void setStallLimit(int ms);

    // The last composed preview that finished; empty until then.
    QString readyTimelinePath() const { return readyPath; }
    // This renderer's own folder under the cache's "Preview" folder, so that
    // two editors never share preview files; removed with the renderer.
    QString previewFolder() const { return previewDir; }

signals:
    void started();
    void rendered(const QImage &frame, vvs::Tick at);
    void failed(const QString &message);
    void timelineRenderStarted();
    void timelineRenderProgress(int percent);
    void timelineReady(const QString &path);
    void timelineRenderFailed(const QString &message);
    void timelineRenderCancelled();

private:
    void renderFrame();
    void frameFinished(bool ok);
    void frameDecoded(quint64 serial, const QImage &image, const QByteArray &key, Tick at);
    // The key of the still asked for, as the project is now; empty when its
    // graph cannot be built.
    QByteArray stillKeyNow() const;
    void readTimelineProgress(const QString &line);
    void timelineFinished(bool ok, const QString &reason);
    void startWindowedTimeline(int height, int runs);
    void windowedFinished(bool ok, bool cancelled, const QString &message);
    void completeTimeline(bool ok, const QString &failure);
    void removeTimelineRunFiles();
    // What a composed preview shows: the project and which sources are offline.
    QByteArray currentSnapshot() const;

    const Project *project;
    ProcessRunner *frameRunner;
    ProcessRunner *timelineRunner;
    QTimer *debounceTimer;
    WindowedPreview *windowedPreview; // long timelines, in windows like their export
    std::unique_ptr<WorkFolder> workFolder;
    QString framePath;
    QString previewDir;
    QString readyPath;
    QString renderingTimelinePath;
    QString partialTimelinePath; // what ffmpeg writes; moved to renderingTimelinePath on success
    QString frameGraphFile;      // filter-graph scripts of long graphs, deleted after their run
    QString notice;              // of the running or last started composed render
    QString timelineGraphFile;
    int timelineIndex = 0;
    QByteArray renderedSnapshot;
    Tick timelineDurationUs = 0;
    Tick requestedTick = -1;
    Tick renderingTick = -1;
    // What the last still shown was made of (its graph, instant and the
    // stamps of its sources), so that an edit that changes nothing in the
    // picture, such as an import into the library, renders nothing again.
    QByteArray renderingKey;
    QByteArray shownKey;
    QByteArray decodingKey; // the still whose picture is being decoded
    QImage shownFrame;
    quint64 decodeSerial = 0; // the newest decode; older ones arrive too late
    bool restartPending = false;
    bool timelineCancelled = false;
};

} // namespace vvs
