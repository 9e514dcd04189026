// Video scope updates and the media library's rebuild.
//
// Scopes: each mode on a 1920x1080 frame, the whole update the GUI thread
// does per video frame (frame to image, scaling to 480x270, painting the
// view into a 400x300 widget). A playback at 60 fps leaves 16 ms a frame; the
// goal is under 8 ms. The same scope through plain ffmpeg (scale to 480x270,
// then its histogram/waveform/vectorscope filter) runs on 120 copies of the
// frame; ffmpeg_ms is its time per frame with the input's own cost taken off.
//
// Library: refresh() with 2,000 assets, with placeholders only and with a
// third of them carrying thumbnail files, as a rebuild after an edit and as
// the first fill of a new list (goal under 100 ms).
//
// Run by hand: ./bench/bench_views [--benchmark_filter=...]
#include "document/project.h"
#include "views/library/medialibrarywidget.h"
#include "views/preview/videoscopewidget.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

constexpr int kFfmpegFrames = 120;

QTemporaryDir *workDir = nullptr;
QString rawFrame;     // one 1920x1080 BGRA frame for ffmpeg
QImage testPicture;   // the same picture

QImage makePicture()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1920, 1080);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(0.33, Qt::green);
    gradient.setColorAt(0.66, Qt::blue);
    gradient.setColorAt(1, Qt::white);
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(600, 300, 700, 400), QColor(200, 150, 90));
    return image;
}

QVideoFrame bgraFrame(const QImage &image)
{
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_BGRA8888));
    frame.map(QVideoFrame::WriteOnly);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), size_t(image.width()) * 4);
    frame.unmap();
    return frame;
}

// Grey-level planes of the picture as 4:2:0, the usual decoder output.
QVideoFrame yuvFrame(const QImage &image)
{
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_YUV420P));
    frame.map(QVideoFrame::WriteOnly);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uchar *luma = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < image.width(); ++x)
            luma[x] = uchar(qGray(line[x]));
    }
    for (int plane = 1; plane < 3; ++plane)
        std::memset(frame.bits(plane), plane == 1 ? 110 : 150, size_t(frame.bytesPerLine(plane)) * 540);
    frame.unmap();
    return frame;
}

void BM_ScopeUpdate(benchmark::State &state)
{
    const int mode = int(state.range(0));
    const bool yuv = state.range(1) == 1;
    const QVideoFrame frame = yuv ? yuvFrame(testPicture) : bgraFrame(testPicture);
    vvs::VideoScopeWidget scope;
    scope.resize(400, 300);
    scope.show();
    scope.modeSelector()->setCurrentIndex(mode);
    QImage target(scope.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        scope.setFrame(frame);
        scope.render(&target);
    }
    state.SetLabel(yuv ? "yuv420p" : "bgra");
}

void BM_ScopePaintOnly(benchmark::State &state)
{
    vvs::VideoScopeWidget scope;
    scope.resize(400, 300);
    scope.show();
    scope.modeSelector()->setCurrentIndex(int(state.range(0)));
    scope.setFrame(bgraFrame(testPicture));
    QImage target(scope.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        scope.render(&target);
}

void BM_ScopeConvertOnly(benchmark::State &state)
{
    const bool yuv = state.range(0) == 1;
    const QVideoFrame frame = yuv ? yuvFrame(testPicture) : bgraFrame(testPicture);
    vvs::VideoScopeWidget scope;
    scope.show();
    for (auto _ : state)
        scope.setFrame(frame);
    state.SetLabel(yuv ? "yuv420p" : "bgra");
}

double ffmpegSeconds(const QString &filter)
{
    QProcess ffmpeg;
    QElapsedTimer clock;
    clock.start();
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-s"),
                  QStringLiteral("1920x1080"), QStringLiteral("-stream_loop"), QString::number(kFfmpegFrames - 1),
                  QStringLiteral("-i"), rawFrame, QStringLiteral("-vf"), filter, QStringLiteral("-f"),
                  QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e9;
}

// The ffmpeg counterpart of each mode, after the same reduction to 480x270.
const char *const kFfmpegScopes[] = {
    "scale=480:270:flags=area,format=gbrp,histogram=display_mode=overlay",
    "scale=480:270:flags=area,format=gbrp,waveform=display=parade:components=7",
    "scale=480:270:flags=area,format=yuv444p,waveform=components=1",
    "scale=480:270:flags=area,format=yuv444p,vectorscope",
};

void BM_FfmpegScope(benchmark::State &state)
{
    const int mode = int(state.range(0));
    double perFrame = 0;
    for (auto _ : state) {
        const double input = ffmpegSeconds(QStringLiteral("null"));
        const double whole = ffmpegSeconds(QString::fromLatin1(kFfmpegScopes[mode]));
        if (input < 0 || whole < 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        perFrame = (whole - input) / kFfmpegFrames;
        state.SetIterationTime(perFrame);
    }
    state.counters["ffmpeg_ms"] = perFrame * 1000;
}

// 2,000 assets of every kind, one in fifty offline; with thumbs, every third
// has a thumbnail file like the probe's (192 x 108 PNG).
void fillProject(vvs::Project &project, int count, bool thumbnails)
{
    QImage thumb(192, 108, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        vvs::MediaAsset asset;
        asset.displayName = QStringLiteral("clip %1.mp4").arg(i);
        asset.path = QStringLiteral("/media/clip %1.mp4").arg(i);
        asset.kind = vvs::MediaKind(i % 4);
        asset.missing = i % 50 == 0;
        if (thumbnails && i % 3 == 0) {
            asset.thumbnailPath = workDir->filePath(QStringLiteral("thumb-%1.png").arg(i));
            if (!QFile::exists(asset.thumbnailPath)) {
                thumb.fill(QColor::fromHsv(i % 360, 200, 200));
                thumb.save(asset.thumbnailPath);
            }
        }
        project.assets << asset;
    }
}

// A rebuild after an edit: the list already showed these assets once.
void BM_LibraryRefresh(benchmark::State &state)
{
    const bool thumbnails = state.range(1) == 1;
    vvs::Project project;
    fillProject(project, int(state.range(0)), thumbnails);
    vvs::MediaLibraryWidget list(&project);
    list.resize(360, 600);
    list.show();
    list.refresh();
    for (auto _ : state) {
        list.refresh();
        // The first layout and paint after the rebuild belong to it.
        list.doItemsLayout();
        list.viewport()->grab();
    }
    state.SetLabel(thumbnails ? "a third with thumbnails" : "placeholders");
}

// The first fill of a new list: every thumbnail file is decoded.
void BM_LibraryFirstFill(benchmark::State &state)
{
    vvs::Project project;
    fillProject(project, int(state.range(0)), true);
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<vvs::MediaLibraryWidget>(&project);
        list->resize(360, 600);
        list->show();
        state.ResumeTiming();
        list->refresh();
        list->doItemsLayout();
        list->viewport()->grab();
    }
    state.SetLabel("a third with thumbnails");
}

} // namespace

BENCHMARK(BM_ScopeUpdate)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"mode", "yuv"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScopePaintOnly)->DenseRange(0, 3)->ArgName("mode")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScopeConvertOnly)->Arg(0)->Arg(1)->ArgName("yuv")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegScope)->DenseRange(0, 3)->ArgName("mode")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryRefresh)->Args({2000, 0})->Args({2000, 1})->ArgNames({"assets", "thumbs"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryFirstFill)->Arg(2000)->ArgName("assets")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    testPicture = makePicture();
    rawFrame = dir.filePath(QStringLiteral("frame.bgra"));
    QFile raw(rawFrame);
    if (!raw.open(QIODevice::WriteOnly))
        return 1;
    raw.write(reinterpret_cast<const char *>(testPicture.constBits()), testPicture.sizeInBytes());
    raw.close();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
