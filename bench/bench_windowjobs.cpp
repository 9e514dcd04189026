// The window while FFmpeg works, in the real main window (offscreen):
// - Export on six one-hour sources that changed on disk (touched, their cache
//   pictures gone): the time from Export to the export's first progress
//   line, against one plain ffprobe of each file in the same run (goal:
//   under 1 s plus those probes), and the longest stop of the event loop
//   meanwhile;
// - an import of 200 files: the longest stop of the event loop from the
//   import until every thumbnail shows (goal: under 50 ms), and the import's
//   time.
// The one-hour sources are made once (a minute encoded, joined sixty times
// by stream copy) and kept in the temporary folder for later runs.
// Each stop is printed with the longest single event the window handled
// meanwhile and the load average: a stop far longer than any event is the
// machine not running the program, not the window's work.
// Run by hand: ./bench/bench_windowjobs
#include "mainwindow/mainwindow.h"

#include "media/export/exportservice.h"
#include "media/services/mediaprobe.h"
#include "media/services/sourcerecheck.h"
#include "views/library/medialibrarywidget.h"

#include "benchmain.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// An hour of a 160x90 picture with sound.
QString hourSource()
{
    const QDir folder(benchmedia::mediaFolder());
    const QString path = folder.filePath("hour-160x90.mp4");
    if (QFileInfo::exists(path))
        return path;
    const QString piece = folder.filePath("minute-160x90.mp4");
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-f", "lavfi", "-i", "sine=frequency=440", "-t",
            "60", "-c:v", "libx264", "-preset", "ultrafast", "-g", "50", "-pix_fmt", "yuv420p", "-c:a", "aac", piece});
    const QString list = folder.filePath("minutes.txt");
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (int i = 0; i < 60; ++i)
        file.write("file 'minute-160x90.mp4'\n");
    file.close();
    ffmpeg({"-f", "concat", "-safe", "0", "-i", list, "-c", "copy", path});
    return path;
}

// Times every event the application hands out from its loop, so that a
// stop of the loop can be told apart: the window's own work (one long
// event) or the machine not running the program (every event short).
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    qint64 longestEventMs = 0;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        QElapsedTimer clock;
        clock.start();
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        longestEventMs = std::max(longestEventMs, clock.elapsed());
        return handled;
    }

private:
    int m_depth = 0;
};

TimedApplication *timedApp()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

// The longest time the event loop could not run a 5 ms timer, and the
// longest single event meanwhile.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        timedApp()->longestEventMs = 0;
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { worst = std::max(worst, m_clock.restart() - 5); });
        m_clock.start();
        m_timer.start();
    }
    qint64 longestEvent() const { return timedApp()->longestEventMs; }
    qint64 worst = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// The machine's load, printed with every figure: the machine is shared.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
}

double plainProbesMs(const QStringList &paths)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths) {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries",
                                                "format=duration:stream=codec_type,width,height,r_frame_rate", "-of",
                                                "json", path});
        probe.waitForFinished(60000);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// Each item is looked at until it shows its thumbnail, and not after, and
// at the icon's own size: scaling every icon at every poll would itself
// stop the loop the benchmark measures.
bool allThumbnailsShown(vvs::MediaLibraryWidget *library, int count, QSet<QString> *shown)
{
    bool all = library->count() == count;
    for (int row = 0; row < library->count(); ++row) {
        const QListWidgetItem *item = library->item(row);
        const QString id = item->data(Qt::UserRole).toString();
        if (shown->contains(id))
            continue;
        const QIcon icon = item->icon();
        const QList<QSize> sizes = icon.availableSizes();
        const QImage image = sizes.isEmpty() ? QImage() : icon.pixmap(sizes.first()).toImage();
        if (image.isNull() || image.pixel(2, 2) == image.pixel(image.width() - 3, image.height() - 3)) {
            all = false;
            continue;
        }
        shown->insert(id);
    }
    return all;
}

} // namespace

namespace vvs {

class MainWindowJobsBench
{
public:
    explicit MainWindowJobsBench(QTemporaryDir &dir)
        : dir(dir)
    {
    }

    void exportOnTouchedSources()
    {
        const QString hour = hourSource();
        QStringList sources;
        for (int i = 0; i < 6; ++i) {
            sources << dir.filePath(QStringLiteral("hour %1.mp4").arg(i));
            QFile::copy(hour, sources.last());
        }
        MainWindow window;
        window.setAutoPrepareComposedPreview(false);
        window.show();
        const QUuid track = window.project.tracks.first().id;
        Tick at = 0;
        int minutes = 0;
        for (const QString &path : std::as_const(sources)) {
            // As imported: probed, pictures made, known to the window.
            const MediaAsset asset = MediaProbe::probeFile(path);
            window.project.addAsset(asset);
            window.sourceRecheck->remember(asset);
            const QUuid clip = window.project.addClip(track, asset.id, at);
            window.project.findClip(clip)->sourceOut = 2 * TicksPerSecond;
            at += 2 * TicksPerSecond;
            QFile::remove(asset.thumbnailPath);
            QFile::remove(asset.waveformPath);
            QFile file(path);
            file.open(QIODevice::ReadWrite);
            file.setFileTime(QDateTime::currentDateTime().addSecs(60 * ++minutes), QFileDevice::FileModificationTime);
        }
        window.project.width = 160;
        window.project.height = 90;
        const double probesMs = plainProbesMs(sources);

        // Export to the first progress line: first on the touched sources,
        // then again on the same sources, now known, with no check at all.
        const auto firstProgress = [&](qint64 *worstStop, qint64 *longestEvent) {
            QEventLoop loop;
            QElapsedTimer sinceExport;
            double ms = -1;
            const auto connection = QObject::connect(window.exportService, &ExportService::progress, &loop, [&] {
                if (ms < 0)
                    ms = double(sinceExport.nsecsElapsed()) / 1e6;
                loop.quit();
            });
            StallWatch stalls;
            sinceExport.start();
            window.startExport(dir.filePath(QStringLiteral("out.mp4")), ExportSettings());
            QTimer::singleShot(600000, &loop, &QEventLoop::quit);
            loop.exec();
            QObject::disconnect(connection);
            *worstStop = stalls.worst;
            *longestEvent = stalls.longestEvent();
            window.exportService->cancel();
            return ms;
        };
        qint64 checkedStop = 0;
        qint64 checkedEvent = 0;
        qint64 knownStop = 0;
        qint64 knownEvent = 0;
        const double checkedMs = firstProgress(&checkedStop, &checkedEvent);
        const double knownMs = firstProgress(&knownStop, &knownEvent);
        std::printf("export on 6 touched one-hour sources: first progress %.0f ms (longest event-loop stop %lld ms, "
                    "longest event %lld ms); the same export with nothing to check %.0f ms (stop %lld ms, event %lld "
                    "ms); the check's share %.0f ms; 6 plain ffprobe runs one after another %.0f ms; goal for the "
                    "check: under %.0f ms [load %s]\n",
                    checkedMs, static_cast<long long>(checkedStop), static_cast<long long>(checkedEvent), knownMs,
                    static_cast<long long>(knownStop), static_cast<long long>(knownEvent), checkedMs - knownMs,
                    probesMs, 1000 + probesMs, qPrintable(loadAverage()));
        // Let the pictures of the changed files be made before the window goes.
        while (window.sourceRecheck->isMakingPictures())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        window.dirty = false;
    }

    void importOf200Files()
    {
        const QString base = dir.filePath(QStringLiteral("base.mp4"));
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=2", "-f", "lavfi", "-i",
                "sine=duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", base});
        QStringList paths;
        for (int i = 0; i < 200; ++i) {
            paths << dir.filePath(QStringLiteral("clip %1.mp4").arg(i, 3, 10, QLatin1Char('0')));
            QFile::copy(base, paths.last());
        }
        MainWindow window;
        window.show();
        // The machine's own noise: the same watch on the idle window.
        {
            StallWatch idle;
            QEventLoop settle;
            QTimer::singleShot(5000, &settle, &QEventLoop::quit);
            settle.exec();
            std::printf("idle window for 5 s: longest event-loop stop %lld ms (longest event %lld ms) [load %s]\n",
                        static_cast<long long>(idle.worst), static_cast<long long>(idle.longestEvent()),
                        qPrintable(loadAverage()));
        }

        QEventLoop loop;
        QElapsedTimer sinceImport;
        double probedMs = -1;
        QObject::connect(window.mediaProbe, &MediaProbe::batchFinished, &loop,
                         [&] { probedMs = double(sinceImport.nsecsElapsed()) / 1e6; });
        QTimer poll;
        QSet<QString> shown;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (allThumbnailsShown(window.mediaLibrary, 200, &shown) && probedMs >= 0)
                loop.quit();
        });
        poll.start(50);
        StallWatch stalls;
        sinceImport.start();
        window.importPaths(paths);
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        loop.exec();
        std::printf("import of 200 files: probed in %.0f ms, every thumbnail shown after %.0f ms; "
                    "longest event-loop stop %lld ms (goal under 50 ms), longest event %lld ms [load %s]\n",
                    probedMs, double(sinceImport.nsecsElapsed()) / 1e6, static_cast<long long>(stalls.worst),
                    static_cast<long long>(stalls.longestEvent()), qPrintable(loadAverage()));
    }

private:
    QTemporaryDir &dir;
};

} // namespace vvs

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    benchmedia::isolateWindow(dir);
    TimedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DizuVadad"));
    QCoreApplication::setApplicationName(QStringLiteral("DizuVadad Studio"));
    vvs::MainWindowJobsBench bench(dir);
    bench.exportOnTouchedSources();
    bench.importOf200Files();
    return 0;
}
