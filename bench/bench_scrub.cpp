// Scrubbing with the transport stopped: the main window moves the playhead
// 30 times a second for 5 s across a 1080p clip, as a dragged playhead does.
// Reports how many stills were started and shown, the time from the last
// move to the last position's still on the preview surface, and the CPU
// time used (this process and its ffmpeg children), against the plain
// single-frame ffmpeg command for that last position.
// Run by hand: ./bench/bench_scrub [rounds]
#include "document/project.h"
#include "app/text/translation.h"
#include "mainwindow/mainwindow.h"
#include "media/preview/previewrenderer.h"
#include "views/timeline/timelinewidget.h"

#include "benchmain.h"
#include "benchtimeline.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace vvs;

namespace {

constexpr Tick Second = TicksPerSecond;
constexpr int ClipSeconds = 120;
constexpr int MovesPerSecond = 30;
constexpr int ScrubSeconds = 5;

double cpuMs()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3
                 + usage.ru_stime.tv_usec / 1e3;
    }
    return total;
}

double plainStillMs(const QString &clip, Tick at, const QString &out)
{
    QElapsedTimer timer;
    timer.start();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"),
                  QStringLiteral("-ss"), QString::number(double(at) / Second, 'f', 3), QStringLiteral("-i"), clip,
                  QStringLiteral("-frames:v"), QStringLiteral("1"), out});
    ffmpeg.waitForFinished(60000);
    return double(timer.nsecsElapsed()) / 1e6;
}

struct ScrubResult
{
    int started = 0;
    int shown = 0;
    double latencyMs = -1;
    double cpu = 0;
    Tick last = 0;
};

ScrubResult scrub(MainWindow &window, Tick from)
{
    auto *timeline = window.findChild<TimelineWidget *>();
    auto *renderer = window.findChild<PreviewRenderer *>();
    ScrubResult result;
    QElapsedTimer sinceLastMove;
    QEventLoop loop;
    bool moving = true;
    // Connected after the window's own handler, so this runs once the still is on the surface.
    const auto shown = QObject::connect(renderer, &PreviewRenderer::rendered, &loop, [&](const QImage &, Tick at) {
        ++result.shown;
        if (!moving && at == result.last) {
            result.latencyMs = double(sinceLastMove.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    });
    const auto started = QObject::connect(renderer, &PreviewRenderer::started, &loop, [&] { ++result.started; });
    const double cpuBefore = cpuMs();
    int move = 0;
    QTimer mover;
    mover.setInterval(1000 / MovesPerSecond);
    QObject::connect(&mover, &QTimer::timeout, &loop, [&] {
        // Irregular steps of about a third of a second of picture each.
        result.last = from + Tick(move) * 331 * 1000;
        timeline->setPlayhead(result.last);
        sinceLastMove.start();
        if (++move == MovesPerSecond * ScrubSeconds) {
            mover.stop();
            moving = false;
        }
    });
    mover.start();
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    result.cpu = cpuMs() - cpuBefore;
    QObject::disconnect(shown);
    QObject::disconnect(started);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    benchmedia::isolateWindow(dir);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString clip = dir.filePath(QStringLiteral("scrub.mp4"));
    if (!benchmedia::makeTestClip(clip, ClipSeconds, false))
        return 1;

    Project project;
    MediaAsset asset;
    asset.path = clip;
    asset.kind = MediaKind::Video;
    asset.duration = ClipSeconds * Second;
    asset.width = 1920;
    asset.height = 1080;
    asset.frameRate = 30;
    bench::placePieces(project, asset, {{0, ClipSeconds * Second}});
    const QString projectPath = dir.filePath(QStringLiteral("scrub.vvp"));
    if (!project.save(projectPath))
        return 1;

    MainWindow window;
    window.show();
    window.openProject(projectPath);
    // Measure the stills alone: no composed preview is prepared meanwhile.
    for (QAction *action : window.findChildren<QAction *>())
        if (action->isCheckable() && action->text() == vvs::tr("編集後に合成プレビューを自動準備"))
            action->setChecked(false);

    std::printf("%-8s %8s %8s %14s %12s %12s %8s\n", "round", "started", "shown", "last->shown ms",
                "plain ms", "cpu ms", "ratio");
    for (int round = 0; round < rounds; ++round) {
        const ScrubResult r = scrub(window, Tick(round) * 7 * Second);
        const double plain = plainStillMs(clip, r.last, dir.filePath(QStringLiteral("plain.png")));
        // The debounce is a deliberate wait; the goal compares what follows it.
        const double afterDebounce = r.latencyMs - PreviewRenderer::DebounceMs;
        std::printf("%-8d %8d %8d %14.1f %12.1f %12.1f %8.2f\n", round + 1, r.started, r.shown, r.latencyMs, plain,
                    r.cpu, afterDebounce / plain);
    }
    return 0;
}
