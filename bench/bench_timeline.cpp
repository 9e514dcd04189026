// Timeline painting and dragging on a long project: 5,000 clips on eight
// tracks (four video tracks whose clips show strips and waveforms, four
// audio tracks with waveforms), all cut from one-hour assets.
//
//   ./bench/bench_timeline
//
// Paints render a 1920 x 600 widget into an image with warm caches; the
// "Scrolled" variants render the 1920-pixel region in the middle of the
// whole timeline, as the scroll area exposes it. A drag step is one mouse
// move of a move drag with 500 selected clips. The cache benchmark sweeps
// a 1920-pixel view across one-hour clips at 1200 px/s and reports the
// bytes held by the strip and waveform caches.

#include "document/project.h"
#include "document/snapshotundo.h"
#include "media/services/filmstripservice.h"
#include "views/timeline/timelinewidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

using namespace vvs;

namespace {

constexpr int ClipCount = 5000;
constexpr int VideoTracks = 4;
constexpr int AudioTracks = 4;
constexpr int AssetsPerKind = 8;
constexpr Tick Hour = 3600 * TicksPerSecond;
constexpr Tick ClipLength = 10 * TicksPerSecond;
constexpr Tick ClipStep = 11 * TicksPerSecond;
const QSize ViewSize(1920, 600);

void writeWaveform(const QString &path, Tick length)
{
    const qint64 count = length / TicksPerSecond * 200;
    QByteArray bytes(2 * count, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i) {
        const auto v = qint16((i * 7919) % 30000 - 15000);
        bytes[2 * i] = char(v & 0xff);
        bytes[2 * i + 1] = char((v >> 8) & 0xff);
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

void writeStrip(const QString &path)
{
    QImage strip(3840, 36, QImage::Format_RGB32);
    QPainter painter(&strip);
    for (int k = 0; k < 60; ++k)
        painter.fillRect(QRect(64 * k, 0, 64, 36), QColor::fromHsv(k * 6, 200, 200));
    painter.end();
    strip.save(path);
}

struct Bench
{
    QTemporaryDir dir;
    Project project;
    QUndoStack undo;
    std::unique_ptr<TimelineWidget> widget;
    QList<QUuid> videoAssets;
    QList<QUuid> audioAssets;

    Bench()
    {
        for (int i = 0; i < AssetsPerKind; ++i) {
            videoAssets << addAsset(QStringLiteral("video%1.mp4").arg(i), MediaKind::Video);
            audioAssets << addAsset(QStringLiteral("sound%1.wav").arg(i), MediaKind::Audio);
        }
        while (project.tracks.size() < VideoTracks + AudioTracks)
            project.addTrack(project.tracks.size() % 2 ? TrackKind::Audio : TrackKind::Video);
        widget = std::make_unique<TimelineWidget>(&project, &undo);
        widget->setFilmstripDirectory(dir.path());
    }

    QUuid addAsset(const QString &name, MediaKind kind)
    {
        MediaAsset a;
        a.path = dir.filePath(name);
        a.kind = kind;
        a.duration = Hour;
        a.hasAudio = true;
        a.frameRate = 30;
        a.waveformPath = dir.filePath(name + QStringLiteral(".wave"));
        writeWaveform(a.waveformPath, Hour);
        if (kind == MediaKind::Video)
            writeStrip(FilmstripService::stripPathFor(a, dir.path()));
        project.addAsset(a);
        return a.id;
    }

    void place(int trackIndex, const QUuid &assetId, Tick start, Tick in, Tick length)
    {
        Clip c;
        c.assetId = assetId;
        c.name = QStringLiteral("clip");
        c.timelineStart = start;
        c.sourceIn = in;
        c.sourceOut = in + length;
        project.tracks[trackIndex].clips.append(c);
    }

    // 625 ten-second clips a track, one second apart.
    void fillLongProject()
    {
        for (int i = 0; i < ClipCount; ++i) {
            const int track = i % project.tracks.size();
            const int j = i / int(project.tracks.size());
            const bool audio = project.tracks.at(track).kind == TrackKind::Audio;
            const QUuid asset = (audio ? audioAssets : videoAssets).at(j % AssetsPerKind);
            place(track, asset, j * ClipStep, (Tick(j) * 37 % 3500) * TicksPerSecond, ClipLength);
        }
        emit project.structureChanged();
    }

    // Two one-hour clips a track.
    void fillHourClips()
    {
        for (int track = 0; track < project.tracks.size(); ++track) {
            const bool audio = project.tracks.at(track).kind == TrackKind::Audio;
            for (int k = 0; k < 2; ++k)
                place(track, (audio ? audioAssets : videoAssets).at((2 * track + k) % AssetsPerKind), k * Hour, 0, Hour);
        }
        emit project.structureChanged();
    }
};

Bench &longProject()
{
    static const std::unique_ptr<Bench> bench = [] {
        auto made = std::make_unique<Bench>();
        made->fillLongProject();
        return made;
    }();
    return *bench;
}

// Renders the view of ViewSize whose left edge is at `left` in the widget.
void renderView(TimelineWidget &widget, QImage &image, int left)
{
    QPainter painter(&image);
    painter.translate(-left, 0);
    widget.render(&painter, QPoint(left, 0), QRegion(QRect(QPoint(left, 0), ViewSize)));
}

void paintAt(benchmark::State &state, bool scrolled)
{
    Bench &b = longProject();
    TimelineWidget &w = *b.widget;
    w.setPixelsPerSecond(double(state.range(0)));
    int left = 0;
    if (scrolled) {
        w.resize(std::min(w.minimumSizeHint().width(), 16000000), ViewSize.height());
        left = w.width() / 2;
    } else {
        w.resize(ViewSize);
    }
    w.setPlayhead(Tick((left + ViewSize.width() / 2 - 140) / w.pixelsPerSecond() * 1e6));
    QImage image(ViewSize, QImage::Format_ARGB32_Premultiplied);
    renderView(w, image, left); // load strips and waveforms first
    for (auto _ : state) {
        renderView(w, image, left);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cacheMB"] = double(w.thumbnailCacheBytes()) / (1024 * 1024);
}

void BM_Paint(benchmark::State &state)
{
    paintAt(state, false);
}
BENCHMARK(BM_Paint)->Arg(8)->Arg(80)->Arg(1200)->Unit(benchmark::kMillisecond);

void BM_PaintScrolled(benchmark::State &state)
{
    paintAt(state, true);
}
BENCHMARK(BM_PaintScrolled)->Arg(8)->Arg(80)->Arg(1200)->Unit(benchmark::kMillisecond);

// A new widget's first paint at 80 px/s: every strip and waveform file in
// view is read (eight one-hour waveforms of each kind, 1.4 MB each).
void BM_FirstPaint(benchmark::State &state)
{
    Bench &b = longProject();
    QImage image(ViewSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        TimelineWidget fresh(&b.project, &b.undo);
        fresh.setFilmstripDirectory(b.dir.path());
        fresh.resize(ViewSize);
        renderView(fresh, image, 0);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);

void sendMouse(QWidget &w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// range(0): 0 = a move in time, 1 = also one row down and back each step.
void BM_DragStep(benchmark::State &state)
{
    Bench &b = longProject();
    TimelineWidget &w = *b.widget;
    w.resize(ViewSize);
    w.setPixelsPerSecond(80);
    // 500 clips of the first three video tracks form a group, so that one
    // press selects them all; one row down they still land on video tracks.
    const QUuid group = QUuid::createUuid();
    for (int i = 0; i < 500; ++i)
        b.project.tracks[i % 3].clips[i / 3].groupId = group;
    const int rowHeight = b.project.tracks.first().height;
    const QPoint press(140 + 5 * 80, 28 + rowHeight / 2); // first clip of the first track
    sendMouse(w, QEvent::MouseButtonPress, press, Qt::LeftButton);
    if (w.selectedClipIds().size() != 500) {
        state.SkipWithError("selection is not 500 clips");
        return;
    }
    const bool acrossTracks = state.range(0) == 1;
    int step = 0;
    for (auto _ : state) {
        ++step;
        const QPoint to = press + QPoint(step % 2 ? 37 : 74, acrossTracks && step % 2 ? rowHeight : 0);
        sendMouse(w, QEvent::MouseMove, to, Qt::LeftButton);
    }
    sendMouse(w, QEvent::MouseButtonRelease, press, Qt::NoButton);
    b.undo.undo(); // back to the project as it was
    for (Track &track : b.project.tracks) {
        for (Clip &clip : track.clips)
            clip.groupId = QUuid();
    }
}
BENCHMARK(BM_DragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Sweeps the view across two one-hour clips a track at 1200 px/s.
void BM_HourClipCaches(benchmark::State &state)
{
    Bench b;
    b.fillHourClips();
    TimelineWidget &w = *b.widget;
    w.setPixelsPerSecond(1200);
    w.resize(std::min(w.minimumSizeHint().width(), 16000000), ViewSize.height());
    QImage image(ViewSize, QImage::Format_ARGB32_Premultiplied);
    qint64 peak = 0;
    const int positions = 40;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        for (int i = 0; i < positions; ++i) {
            renderView(w, image, int(qint64(w.width() - ViewSize.width()) * i / positions));
            peak = std::max(peak, w.thumbnailCacheBytes());
        }
    }
    state.counters["peakCacheMB"] = double(peak) / (1024 * 1024);
    state.counters["msPerView"] = double(clock.elapsed()) / (positions * state.iterations());
}
BENCHMARK(BM_HourClipCaches)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
