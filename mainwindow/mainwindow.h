#pragma once

#include "document/project.h"
#include "mainwindow/effectpresets.h"
#include "mainwindow/importtally.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMediaPlayer>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <utility>

class QAction;
class QAudioOutput;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QLockFile;
class QMenu;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;
class QVideoWidget;
class QWidget;

namespace vvs {

class AnalysisService;
class AngleViewer;
class AutoColorService;
class BusyBar;
class JobBar;
class ExportService;
class FilmstripService;
class InspectorWidget;
class MediaLibraryWidget;
class MediaProbe;
class CacheFileRestorer;
class NarrationRecorder;
class PreviewRenderer;
class PreviewSurface;
class ProjectFileClaim;
class ProxyService;
class ScreenRecorder;
class SourceCheck;
class SourceRecheck;
class FrameSaveJob;
class StabilizationService;
class TimelineWidget;
class VideoScopeWidget;
struct ColorMeasurement;
struct ExportSettings;
struct RoomPage;

// The application window and the owner of the whole editing session. It has
// no signals or slots of its own: the widgets and services are connected to
// its plain member functions. Its code is split by concern, one file each:
// mainwindow.cpp (construction, close, destruction), mainwindow_workspace.cpp
// (widget tree and timeline dock), mainwindow_layout.cpp (stored layout,
// detached preview), mainwindow_menus.cpp (menus and tool bars),
// mainwindow_services.cpp (service wiring and job feedback),
// mainwindow_session.cpp (save, open, autosave, recovery, recent projects,
// project settings) and one file per group of commands below; commands not
// written yet have empty bodies in mainwindow_pending.cpp.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // ---- Session (mainwindow_session.cpp) -------------------------------
    // Loads a project file into the session; never asks about unsaved
    // changes itself: callers ask maybeSave() first.
    void openProject(const QString &path);
    // Asks about unsaved changes; false means: stop what you were doing.
    bool maybeSave();
    bool saveProject(bool asNew);
    // Writes unsaved work to the session's autosave, never to the project
    // file: the program is about to end without asking (a signal).
    void saveWorkBeforeEnd();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class MainWindowTest;
    friend class MainWindowFrameTest;
    friend class MainWindowMenusTest;
    friend class MainWindowServicesTest;
    friend class SourcePicturesTest;
    friend class MainWindowJobsTest;
    friend class MainWindowLivenessTest;
    friend class MainWindowJobsBench;
    friend class KilledRunTest;
    friend class MainWindowControlsTest;

    // ---- Workspace and timeline dock (mainwindow_workspace.cpp) ----------
    void buildWorkspace();
    QWidget *buildTransportRow();
    QWidget *buildCategoryPanel();
    QWidget *buildMediaPanel(QLineEdit **searchField);
    void buildTimelineDock();
    QTreeWidgetItem *addCategoryItem(const QString &text, int kind);
    void filterMediaLibrary();
    QAction *makeToolAction(const QString &text, const QString &toolTip);
    QToolButton *makeToolMenuButton(const QString &text, const QList<QAction *> &actions);
    void setTimelineZoom(int value);

    // ---- Layout and detached preview (mainwindow_layout.cpp) -------------
    void restoreLayout();
    void storeLayout();
    void resetLayout();
    void showSideTab(int index);
    void setPreviewDetached(bool detached);

    // ---- Menus and tool bars (mainwindow_menus.cpp) ----------------------
    void buildMenus();
    void buildFileMenu(QMenu *fileMenu);
    void buildEditMenu();
    void buildPlaybackMenu();
    void buildTrackMenu();
    void buildInsertMenu();
    void buildEffectsMenu();
    void buildToolsMenu();
    void buildViewMenu();
    void buildHelpMenu();
    void buildRoomToolBar();
    void buildMainToolBar();
    void showRoom(int page);
    void showMediaRoom();
    void checkRoomButton(QAction *chosen);
    void refreshRoomIcons();
    void showSettings();
    void openExportFolder();
    void openLogFolder();

    // ---- Service wiring and job feedback (mainwindow_services.cpp) -------
    void connectServices();
    void connectViews();
    void connectAnalyses();
    void connectPreviewAndPlayer();
    // The bar's abort button: stops the job the bar shows.
    void stopShownJob();
    // Puts the job on the bar, or says in the status line that it runs and
    // waits its turn there.
    void showJob(const QObject *job, const QString &text, bool cancellable, bool determinate = true);
    void onServiceFailed(const QObject *job, const QString &message);
    void checkFfmpeg();
    void requestFilmstrip(const QUuid &assetId, const QString &folder);
    void onCacheFilesRestored(const QUuid &assetId, const QString &thumbnailPath, const QString &waveformPath);
    void showCachePictures(const QUuid &assetId);
    void onCacheEmptied();
    void onProxyProgress(int completed, int total, const QString &current);
    void onProxiesFinished(bool cancelled);
    void onStabilizationStarted(const QString &clipName);
    void onStabilizationFinished(const QUuid &clipId);
    void onAutoColorStarted(const QString &clipName);
    void onAnalysisStarted(const QString &clipName);
    // Exports, batches and proxies keep the cores to themselves: an automatic
    // preparation of the composed preview waits until they have ended.
    bool renderJobRunning() const;
    void holdPreparationForJob();
    void resumePreparationAfterJob();

    // ---- Session (mainwindow_session.cpp) --------------------------------
    void setupSession();
    void setAsideStaleOwnAutosave(const QString &folder, const QString &base);
    void offerRecovery(const QString &folder);
    // What editors that were killed left: session locks, project locks.
    void removeLeftoversOfEndedSessions(const QString &folder);
    enum class OpenMode { Editable, ReadOnly, Cancelled };
    // Asks when another running editor has the file open.
    OpenMode askHowToOpen(const QString &path, const ProjectFileClaim &claim);
    enum class ChangedFileAnswer { SaveCopy, Overwrite, Cancel };
    ChangedFileAnswer askAboutChangedFile(const QString &path);
    void autosave();
    void markDirty();
    void updateWindowTitle();
    void newProject();
    void startFreshSession();
    void showOpenDialog();
    void addRecentProject(const QString &path);
    void removeRecentProject(const QString &path);
    void clearRecentProjects();
    void rebuildRecentMenu();
    QString recentProjectFolder() const;
    void openRecentProject(const QString &path);
    void showProjectSettings();

    // ---- Transport (mainwindow_transport.cpp) ------------------------------
    // Full screen reachable from the full-screen picture; player errors shown.
    void setupTransport();
    bool isPlaying() const;
    // Makes the file the player's source, to start at startMs once loaded.
    void loadPlayerSource(const QString &file, qint64 startMs);
    // The player holds this file as it is on disk now.
    bool playerHoldsFile(const QString &path) const;
    // Stops the player and lets go of its source, leaving the playhead alone.
    void releasePlayer();
    // A seek the user asked for: the playhead follows it even when stopped.
    void seekPlayer(qint64 ms);
    // Frame steps of the player, on the frame grid (back for negative counts).
    void stepPlayerFrames(qint64 frames);
    // Whether a position the player reports now moves the playhead.
    bool playheadFollowsPlayer() const;
    // The still, fitted to the still page's current size.
    void showStillFrame();
    // New or Open: nothing of the previous project stays in the preview.
    void resetPreviewForNewProject();
    // Without a file in the player the transport moves the timeline's
    // playhead (mainwindow_timelinetransport.cpp).
    bool transportOnTimeline() const;
    void stepTimelinePlayhead(qint64 frames);
    void shuttleOnTimeline();
    void onPlayheadChanged(vvs::Tick t);
    void previewAsset(const QUuid &assetId);
    void togglePlayback();
    void goToStart();
    void goToEnd();
    void stepFrameBack();
    void stepFrameForward();
    void toggleFullScreenPreview();
    void shuttle(int direction);
    void stopShuttle();
    void setPlaybackSpeedFromCombo(int index);
    void seekFromSlider(int ms);
    void playComposedPreview();
    void rerenderComposedPreview();
    void setAutoPrepareComposedPreview(bool on);
    void onFrameRendered(const QImage &frame, vvs::Tick at);
    void onPreviewFailed(const QString &message);
    void onTimelineRenderStarted();
    void onTimelineRenderFailed(const QString &message);
    void onTimelineReady(const QString &path);
    void refreshStillFrame();
    void onPlayerPositionChanged(qint64 ms);
    void onPlayerDurationChanged(qint64 ms);
    void onPlayerMediaStatusChanged(QMediaPlayer::MediaStatus status);
    void prepareComposedPreview();
    void onProjectChangedForPreview();

    // ---- Clip edit commands (mainwindow_editcommands.cpp) -------------------
    struct RangeEditTexts
    {
        QString undo, refusal, title, label, success, failure;
    };
    struct TextClipRequest
    {
        QString undo, title, label, initial;
        bool multiLine = false;
        TrackKind kind = TrackKind::Title;
        QString newTrackName;
        std::function<void(const QUuid &)> style; // runs inside the edit scope
    };
    // The first track of the kind, locked or not; a new one when there is none.
    QUuid trackForNewClip(TrackKind kind, const QString &newTrackName);
    void rangeEdit(const RangeEditTexts &texts, bool (Project::*range)(const QUuid &, Tick *, Tick *),
                   bool (Project::*edit)(const QUuid &, Tick));
    QUuid addTextClipAtPlayhead(const TextClipRequest &request);
    void addManualSubtitle();
    void addTitleFromRoom(QListWidgetItem *item);
    void splitSelectedClip();
    void slipSelectedClip();
    void slideSelectedClip();
    void rollSelectedClip();
    void insertFreezeFrame();
    void applySpeedRamp();
    void detachSelectedAudio();
    void addAssetToTimeline(const QUuid &assetId);
    void editClipText(const QUuid &clipId);
    void insertTitle();
    void insertSubtitle();

    // ---- Layers, ranges and markers (mainwindow_layers.cpp) -----------------
    QUuid addTrackOfKind(vvs::TrackKind kind);
    void addTrackFromMenu(vvs::TrackKind kind);
    void addVideoTrack();
    void addAudioTrack();
    void renameTrack();
    void deleteTrack();
    void moveTrackBack();
    void moveTrackForward();
    // The tool bar variants report every outcome; the Edit menu variants
    // fromToolBar = false report less (see each command).
    void setRangeStart(bool fromToolBar);
    void setRangeEnd(bool fromToolBar);
    void selectRange(bool fromToolBar);
    void clearRange(bool fromToolBar);
    void addTimelineMarker();
    void addClipMarker();
    void showMarkerManager();

    // ---- Effects, looks, LUTs and masks (mainwindow_effects.cpp) ------------
    void showAppliedClip(const QUuid &clipId);
    // The current clip, or null after telling the user to choose one.
    Clip *currentClipOrSay();
    void appendEffect(Clip &clip, Effect effect);
    void runEffectPreset(const EffectPreset &preset, const QString &name);
    void applyEffectsRoomItem(QListWidgetItem *item);
    void applyLook(const QString &label);
    void editMaskPoints(const QString &undoText, int mergeId, const std::function<bool(QList<QPointF> &)> &change);
    void applyEffect(const QString &type, const QString &name, const QMap<QString, double> &parameters);
    // An Effects menu entry: one effect of this type with its preset values.
    void applyEffectPreset(const QString &type, const QString &name);
    void applyLutFile();
    void requestStabilization(const QUuid &clipId);
    void requestAutoColor(const QUuid &clipId);
    void applyAutoColor(const QUuid &clipId, const vvs::ColorMeasurement &measurement);
    void onMaskDrawingChanged(bool on);
    void onMaskCleared(const QUuid &clipId);
    void onMaskPointAdded(QPointF whereInFrame);
    void onMaskPointMoved(int index, QPointF whereInFrame);
    void removeMaskPoint(int index);
    void showMaskPoints();

    // ---- Rooms (mainwindow_rooms.cpp) -------------------------------------
    friend class MainWindowToolsTest;
    friend class MainWindowEndToEndTest;
    void buildRooms();
    RoomPage createRoomPage(const QString &title, const QString &searchPlaceholder, const QStringList &texts,
                            int glyph, int listKind);
    void applyAudioPreset(QListWidgetItem *item);
    void applyTransition(QListWidgetItem *item);
    void applyOverlayPreset(QListWidgetItem *item);
    void applyTemplate(QListWidgetItem *item);
    void showClipProperties(const QUuid &clipId);
    // The titles and effects lists and the hand-made subtitle button, for the
    // clip edit and effect commands to connect to.
    QListWidget *roomTitleList = nullptr;
    QListWidget *roomEffectsList = nullptr;
    QPushButton *roomManualSubtitleButton = nullptr;

    // ---- Import and media tools (mainwindow_mediatools.cpp) ----------------
    void importMediaFiles();
    void importFolder();
    void importPaths(const QStringList &paths);
    void onAssetReady(const vvs::MediaAsset &asset);
    void onProbeBatchFinished();
    void onProbeFailed(const QString &path, const QString &reason);
    // Every file the window hands to the probe goes through here, so the
    // end of the import can say which files did not come in.
    void probeMedia(const QStringList &paths);
    void showMediaInfo();
    void exportSubtitles();
    void importSubtitles();
    void importSubtitlesFromRoom();
    void importSubtitlesWith(const QString &caption, const QString &filter, const QString &warningTitle);
    // False when the analysis service refused; the refusal is shown.
    bool startClipAnalysis(int mode, double level, double minimumLength);
    void detectSilence();
    void cutSilence(const QUuid &clipId, const QList<std::pair<vvs::Tick, vvs::Tick>> &ranges);
    void detectSceneChanges();
    void onScenesFound(const QUuid &clipId, const QList<vvs::Tick> &times);
    void generateProxies();
    void cancelProxies();

    // ---- Replaced sources (mainwindow_sources.cpp) -------------------------
    static QString filmstripFolder();
    static QString proxyFolder();
    // A newly opened project: every source is probed again, in the background.
    void startSourceChecks();
    // Coming back to the window: sources deleted, put back or replaced meanwhile.
    void recheckSources();
    // Runs `then` once the sources' facts are known as the files are now:
    // at once when they are, else when a check shown on the job bar ends
    // (its abort drops `then`). `slot` holds the check meanwhile.
    void afterSourceCheck(QPointer<SourceCheck> &slot, const QString &text, std::function<void()> then);
    // The bar's abort on a check: nothing waits for it any more.
    void stopSourceCheck(QPointer<SourceCheck> &slot);
    void onSourcePicturesMade(const QUuid &assetId, const vvs::MediaAsset &fresh);
    void onSourceProbed(const QUuid &assetId, const vvs::MediaAsset &fresh);
    void onSourceUnusable(const QUuid &assetId, const QString &path, const QString &reason);
    // An undo or redo brought back a record of a file as it was before.
    void keepConfirmedSourceRecords();
    void takeSourceRecord(const QUuid &assetId, const vvs::MediaAsset &fresh);

    // ---- Narration and screen recording (mainwindow_recording.cpp) ---------
    void toggleNarrationRecording();
    // Puts the awaited narration's new asset on an audio track at the playhead.
    void placeNarration(const QUuid &assetId);
    void onNarrationFinished(const QString &path, double durationSeconds);
    void onNarrationFailed(const QString &message);
    void showNarrationIdle();
    void toggleScreenRecording();
    void askAndStartScreenRecording(const QStringList &soundSources);
    void onScreenRecordingStarted();
    void onScreenRecordingFinished(const QString &path);
    void onScreenRecordingFailed(const QString &message);

    // ---- Export (mainwindow_export.cpp) -----------------------------------
    // Starts the export with the busy bar; a refusal is shown.
    void startExport(const QString &outputPath, const vvs::ExportSettings &settings);
    void exportVideo();
    void exportAudioOnly();
    // The export once its sources are checked.
    void beginExport(const QString &outputPath, const vvs::ExportSettings &settings);
    // Runs `then` once the settings' hardware encoder has been tested: at
    // once when it was (or the CPU encodes), else when its background test
    // answers, meanwhile shown in the job bar with its abort button.
    void afterEncoderTest(const vvs::ExportSettings &settings, std::function<void()> then);
    void saveCurrentFrame();
    // The frame once its sources are checked, written in the background.
    void writeFrame(const QString &path, vvs::Tick at);
    void onFrameSaved(bool ok, const QString &message);
    void onExportFinished(bool ok, const QString &message);

    // ---- Batch export (mainwindow_export.cpp) -----------------------------
    void showBatchExport();

    // ---- Angles (mainwindow_angles.cpp) -----------------------------------
    void showAngleList();
    void syncAnglesByAudio();
    void switchAngle();

    // ---- Members -------------------------------------------------------------
    // In construction order; destruction runs the other way, so the project is
    // gone before the child objects (services, views) are deleted. The
    // destructor first cuts every connection into the window for that reason.
    Project project;
    QUndoStack *undoStack = nullptr;
    MediaLibraryWidget *mediaLibrary = nullptr;
    TimelineWidget *timeline = nullptr;
    InspectorWidget *inspector = nullptr;
    VideoScopeWidget *videoScope = nullptr;
    QVideoWidget *videoWidget = nullptr;
    QStackedWidget *previewStack = nullptr;
    PreviewSurface *previewSurface = nullptr;
    PreviewRenderer *previewRenderer = nullptr;
    qint64 pendingStartPosition = -1;
    bool playComposedWhenReady = false;
    QMediaPlayer *player = nullptr;
    QAudioOutput *audioOutput = nullptr;
    MediaProbe *mediaProbe = nullptr;
    CacheFileRestorer *cacheFileRestorer = nullptr;
    SourceRecheck *sourceRecheck = nullptr;
    ImportTally importTally;
    ProxyService *proxyService = nullptr;
    QStringList proxyFailures; // "file: reason" of this proxy run's failed assets
    FilmstripService *filmstripService = nullptr;
    ExportService *exportService = nullptr;
    // The source checks an export or a saved frame waits for, while they run.
    QPointer<SourceCheck> exportCheck;
    QPointer<QObject> encoderWait; // an export waiting for its encoder's test
    QPointer<SourceCheck> frameCheck;
    FrameSaveJob *frameSaveJob = nullptr;
    StabilizationService *stabilizationService = nullptr;
    AutoColorService *autoColorService = nullptr;
    ScreenRecorder *screenRecorder = nullptr;
    AnalysisService *analysisService = nullptr;
    NarrationRecorder *narrationRecorder = nullptr;
    QSlider *positionSlider = nullptr;
    QLabel *timecodeLabel = nullptr;
    QTabWidget *sideTabs = nullptr;
    QWidget *previewPanel = nullptr;
    QWidget *previewWindow = nullptr;
    QLabel *previewPlaceholder = nullptr;
    QAction *previewInWindowAction = nullptr;
    AngleViewer *angleViewer = nullptr;
    QStackedWidget *roomStack = nullptr;
    QTreeWidget *categoryTree = nullptr;
    BusyBar *busyBar = nullptr;
    JobBar *jobBar = nullptr;
    bool batchExportRunning = false;
    // An automatic preparation waits for an export, batch or proxy run.
    bool preparationDeferred = false;
    QTimer *autosaveTimer = nullptr;
    QString autosavePath;
    std::unique_ptr<QLockFile> sessionLock;
    // The project file open here: its lock and its state on disk.
    std::unique_ptr<ProjectFileClaim> projectClaim;
    // Opened while another editor had it open: Save asks for a new name.
    bool readOnlyProject = false;
    QTimer *autoPreviewTimer = nullptr;
    bool autoPrepareComposedPreview = true;
    QAction *narrationAction = nullptr;
    QAction *screenRecordingAction = nullptr;
    QMenu *recentMenu = nullptr;
    int shuttleSpeed = 0;
    QString pendingNarrationPath;
    bool dirty = false;
    bool positionFromPlayer = false;
    // The player is being stopped or emptied: what it reports is not a place.
    bool releasingPlayer = false;
    bool userSeekPending = false;
    // The last still as rendered, refitted when the still page changes size.
    QImage stillFrame;
    std::pair<qint64, QSize> shownStill; // the still on show and the size it was scaled to
    bool loop = false;
    // When the player's source file was written, as it was loaded.
    QDateTime loadedSourceStamp;

    // ---- Window-private state (not shared with the command files) --------
    QLineEdit *mediaSearchField = nullptr;
    QMenu *effectsMenu = nullptr;
    // Menu entries the main tool bar shows as well.
    QAction *importFilesAction = nullptr;
    QAction *splitAction = nullptr;
    QAction *exportVideoAction = nullptr;
    QToolBar *timelineToolBar = nullptr;
    QList<QAction *> roomActions;
    // Set by resetLayout(): no layout is stored for the rest of this run.
    bool layoutResetThisRun = false;
};

} // namespace vvs
