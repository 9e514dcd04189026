// Exports with more inputs than one ffmpeg run may open: rendered in time
// windows, joined, and compared with a single-run export of the same project.
#include "document/project.h"
#include "media/export/exportlog.h"
#include "media/export/exportservice.h"
#include "media/export/exportsettings.h"
#include "media/export/exportwindows.h"
#include "media/render/rendergraph.h"

#include "exportfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;

// Each end-to-end case builds a six-clip project in memory, exports it through a fresh
// ExportService with a chosen input or text limit, and then reads the result back with ffprobe and
// ffmpeg. The logged command lines show whether the work was split, while frame times, picture
// hashes and sound packets show whether the result stayed the same. Other cases call the window
// planners, the graph builder and the concat list writer directly, with no export. The slots share
// one source clip, which initTestCase must create first. The metatype declared here lets whole
// ExportSettings values travel through the data-driven rows.
Q_DECLARE_METATYPE(vvs::ExportSettings)

namespace {

constexpr int Width = 160;
constexpr int Height = 120;
constexpr int ClipCount = 6;
// Three minutes, applied to a whole export with all its runs, not to a single ffmpeg process.
constexpr int ExportWaitMs = 180000;

// Returns standard output only, so a program that cannot start or reports just an error yields an
// empty array. Callers that compare two outputs therefore also check that enough came back, since
// two empty results would be equal.
QByteArray runProgram(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// What has to agree between a windowed and a single-run export.
struct Facts
{
    QStringList streams; // "video:h264:10/1:<frames>", "audio:aac"
    double duration = 0;
};

// With -count_frames ffprobe decodes the streams, so the frame number is what can really be read
// and not what the container header claims. A file that cannot be probed gives no streams and a
// duration of 0.
Facts facts(const QString &path)
{
    const QJsonObject root = QJsonDocument::fromJson(
        runProgram(QStringLiteral("ffprobe"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                    QStringLiteral("-show_entries"),
                    QStringLiteral("stream=codec_type,codec_name,r_frame_rate,nb_read_frames:format=duration"),
                    QStringLiteral("-of"), QStringLiteral("json"), path})).object();
    Facts result;
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        QString text = stream.value(QStringLiteral("codec_type")).toString() + QLatin1Char(':')
                       + stream.value(QStringLiteral("codec_name")).toString();
        // Only video carries a rate and a frame count in its text; sound is compared packet by
        // packet in soundPackets instead.
        if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
            text += QLatin1Char(':') + stream.value(QStringLiteral("r_frame_rate")).toString() + QLatin1Char(':')
                    + stream.value(QStringLiteral("nb_read_frames")).toString();
        result.streams << text;
    }
    result.duration =
        root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    return result;
}

// Every decoded picture's time and content.
struct Pictures
{
    QStringList times;
    QStringList hashes;
};

// Lets ffmpeg decode the video and print one framemd5 line per picture. The fields are stream,
// dts, pts, duration, size and hash, so index 2 is the presentation time and index 5 the content.
// Times stay as text in time base units, which makes the comparison exact.
Pictures pictures(const QString &path)
{
    Pictures result;
    const QByteArray text = runProgram(QStringLiteral("ffmpeg"),
                                       {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                        QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:v"),
                                        QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")});
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(',');
        // Every picture line has at least six fields, so anything shorter is not a picture and
        // must not be indexed up to 5.
        if (fields.size() < 6)
            continue;
        result.times << QString::fromLatin1(fields[2].trimmed());
        result.hashes << QString::fromLatin1(fields[5].trimmed());
    }
    return result;
}

// The sound's encoded packets: size and content of each. (Their times may
// differ by a sample near the end: a single run's muxer rounds one there.)
QStringList soundPackets(const QString &path)
{
    // Stream copy hashes the packets as they lie in the file. Decoding them would compare samples
    // and miss a second encoding pass that happened to sound alike.
    const QByteArray text = runProgram(QStringLiteral("ffmpeg"),
                                       {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                        QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:a"),
                                        QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                                        QStringLiteral("framemd5"), QStringLiteral("-")});
    QStringList packets;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        // The empty piece after the last newline splits into a single field, so the size check
        // drops it without a separate test.
        if (line.startsWith('#') || fields.size() < 6)
            continue;
        packets << QString::fromLatin1(fields[4].trimmed() + ' ' + fields[5].trimmed());
    }
    return packets;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The log marks each started command with a leading "$ ", so the length of this list is the number
// of ffmpeg runs: 1 for a plain export, more for a windowed one.
QStringList commandLines(const QStringList &log)
{
    QStringList commands;
    for (const QString &line : log) {
        if (line.startsWith(QLatin1String("$ ")))
            commands << line;
    }
    return commands;
}

using Outcome = testing::ExportOutcome;

} // namespace

class TestExportWindowed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowsFollowInputLimit();
    void sideBySideWindowsShareTheWork_data();
    void sideBySideWindowsShareTheWork();
    void concatListQuotesPaths_data();
    void concatListQuotesPaths();
    void windowedMatchesSingleRun_data();
    void windowedMatchesSingleRun();
    void windowCanvasStartsAtItsWindow();
    void manyTextStepsRunInWindows();
    void smallTimelineRunsOnce();
    void cancelRemovesEveryTemporaryFile();
    void failingWindowFailsTheExport();

private:
    // An empty lastClipPath makes all clips use the shared file; otherwise only the last clip
    // refers to the given path, which need not exist.
    void buildTimeline(Project &project, const QString &lastClipPath = QString()) const;
    static Outcome exportTo(const Project &project, const QString &destination, const ExportSettings &settings,
                            int maxInputs, int maxTextSteps = ExportService::MaxTextStepsPerRun);

    // Removes its folder when the test object is destroyed, so the shared clip inside lasts for
    // all slots.
    QTemporaryDir media;
    QString clip;
};

void TestExportWindowed::sideBySideWindowsShareTheWork_data()
{
    // Equal bounds mean no heavy part. An empty list of ends means that only the number of windows
    // is checked, as in the row asking for 500 runs: 12 s at 10 fps has just 120 frames.
    QTest::addColumn<Tick>("heavyFrom");   // [heavyFrom, heavyTo) costs three times as much
    QTest::addColumn<Tick>("heavyTo");
    QTest::addColumn<int>("runs");
    QTest::addColumn<QList<Tick>>("ends");
    const Tick s = TicksPerSecond;
    QTest::newRow("even work, even windows") << Tick(0) << Tick(0) << 4 << QList<Tick>{3 * s, 6 * s, 9 * s, 12 * s};
    // 20 s of work in all, 5 s a window unless cut at whole frames: the
    // least that four windows on frames can each keep within is 5.1 s.
    QTest::newRow("heavy middle, short windows there")
        << 4 * s << 8 * s << 4 << QList<Tick>{43 * s / 10, 6 * s, 77 * s / 10, 12 * s};
    QTest::newRow("one run") << 4 * s << 8 * s << 1 << QList<Tick>{12 * s};
    QTest::newRow("more runs than frames") << Tick(0) << Tick(0) << 500 << QList<Tick>();
}

void TestExportWindowed::sideBySideWindowsShareTheWork()
{
    QFETCH(Tick, heavyFrom);
    QFETCH(Tick, heavyTo);
    QFETCH(int, runs);
    QFETCH(QList<Tick>, ends);
    const Tick duration = 12 * TicksPerSecond;
    const double fps = 10;
    const auto work = [&](const ExportWindow &window) {
        // The overlap of the window with the heavy part, held at 0 when they do not meet, since a
        // negative value would make the window look cheaper than its length. A window of 3-6 s
        // with heavy time 4-8 s overlaps by 2 s and costs 3 + 2 * 2 = 7.
        const Tick heavy = std::max<Tick>(0, std::min(window.end, heavyTo) - std::max(window.start, heavyFrom));
        return static_cast<double>(window.end - window.start + 2 * heavy) / TicksPerSecond;
    };
    const std::vector<ExportWindow> windows = planEvenWorkWindows(duration, fps, runs, work);
    QVERIFY(!windows.empty());
    QVERIFY(windows.size() <= static_cast<std::size_t>(runs));
    // Back to back on whole frames, from the start to the end.
    Tick start = 0;
    for (const ExportWindow &window : windows) {
        QCOMPARE(window.start, start);
        QVERIFY(window.end > window.start);
        // Snapping a time that is already on a frame leaves it unchanged, so equality shows that
        // the cut lies on the 10 fps grid.
        QCOMPARE(snapToFrame(window.end, fps), window.end);
        start = window.end;
    }
    // Together with the start check in the loop this proves there is no gap or overlap: each
    // window begins where the one before ended, and the last one reaches 12 s.
    QCOMPARE(start, duration);
    if (ends.isEmpty()) {
        QCOMPARE(windows.size(), std::size_t(120)); // a frame each
        return;
    }
    QCOMPARE(windows.size(), static_cast<std::size_t>(ends.size()));
    for (qsizetype i = 0; i < ends.size(); ++i)
        QCOMPARE(windows[static_cast<std::size_t>(i)].end, ends[i]);
}

// Qt Test runs this slot before the others and skips them if it fails. The clip is made once: 1 s
// of a moving test picture at 10 fps with a 440 Hz tone, so neighbouring frames differ and a
// misplaced one changes the hashes.
void TestExportWindowed::initTestCase()
{
    QVERIFY(media.isValid());
    clip = media.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(testing::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc2=size=%1x%2:rate=10").arg(Width).arg(Height), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=440:sample_rate=48000"), QStringLiteral("-t"),
                       QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                       QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                       QStringLiteral("aac"), clip}));
}

// ClipCount one-second clips one after another; each starts its source at a
// different point so every second looks different.
void TestExportWindowed::buildTimeline(Project &project, const QString &lastClipPath) const
{
    project.width = Width;
    project.height = Height;
    project.frameRate = 10;
    // Fills in the asset's facts by hand instead of probing the file. That is what allows a path
    // with no file behind it to enter the project as a valid clip.
    auto addAsset = [&project](const QString &path) {
        MediaAsset asset;
        asset.path = path;
        asset.displayName = QStringLiteral("clip");
        asset.kind = MediaKind::Video;
        asset.duration = TicksPerSecond;
        asset.width = Width;
        asset.height = Height;
        asset.frameRate = 10;
        asset.hasAudio = true;
        project.addAsset(asset);
        return asset.id;
    };
    const QUuid asset = addAsset(clip);
    const QUuid lastAsset = lastClipPath.isEmpty() ? asset : addAsset(lastClipPath);
    QUuid videoTrack;
    for (const Track &track : project.tracks) {
        if (track.kind == TrackKind::Video) {
            videoTrack = track.id;
            break;
        }
    }
    QVERIFY(!videoTrack.isNull());
    for (int i = 0; i < ClipCount; ++i) {
        // Clips go in at whole seconds, matching the asset's 1 s length, and are trimmed and
        // pulled together just below. Going in ascending order, each moves back to where the clip
        // before it already ends.
        const QUuid clipId = project.addClip(videoTrack, i + 1 == ClipCount ? lastAsset : asset, i * TicksPerSecond);
        QVERIFY(!clipId.isNull());
        Clip *added = project.findClip(clipId);
        // The source start cycles through 0, 0.1 and 0.2 s and each clip keeps 0.7 s, so the
        // latest source end is 0.9 s, inside the 1 s file. Clip 4 reads 0.1-0.8 s and sits at
        // 2.8-3.5 s; six clips make 4.2 s, or 42 frames.
        added->sourceIn = (i % 3) * TicksPerSecond / 10;
        added->sourceOut = added->sourceIn + TicksPerSecond * 7 / 10;
        added->timelineStart = i * TicksPerSecond * 7 / 10;
    }
}

Outcome TestExportWindowed::exportTo(const Project &project, const QString &destination,
                                     const ExportSettings &settings, int maxInputs, int maxTextSteps)
{
    // A new service for each export keeps the limits and state of one run from reaching the next
    // one being compared with it.
    ExportService service;
    service.setMaxInputsPerRun(maxInputs);
    service.setMaxTextStepsPerRun(maxTextSteps);
    return testing::runExport(service, project, destination, settings, ExportWaitMs);
}

void TestExportWindowed::windowsFollowInputLimit()
{
    // Clips at 0-1, 1-2, 2-3 s: a window may hold at most two of them.
    const auto count = [](const ExportWindow &window) {
        int inputs = 0;
        // Both ranges are half open, so touching is not overlapping: the window 0-2 s counts the
        // clips at 0 and 1 s, but not the one that starts at 2 s.
        for (Tick start = 0; start < 3 * TicksPerSecond; start += TicksPerSecond)
            inputs += start < window.end && window.start < start + TicksPerSecond ? 1 : 0;
        return inputs;
    };
    const std::vector<Tick> cuts{0, TicksPerSecond, 2 * TicksPerSecond, 3 * TicksPerSecond};
    // Extending the first window to 3 s would make it hold three clips, so it closes at the 2 s
    // cut and the remaining clip gets its own window.
    const std::vector<ExportWindow> two = planExportWindows(3 * TicksPerSecond, 10, cuts, 2, count);
    QCOMPARE(two.size(), std::size_t(2));
    QCOMPARE(two[0], (ExportWindow{0, 2 * TicksPerSecond}));
    QCOMPARE(two[1], (ExportWindow{2 * TicksPerSecond, 3 * TicksPerSecond}));

    // Balanced: no more windows than asked for, the clips shared out evenly.
    const std::vector<ExportWindow> halves = planBalancedWindows(3 * TicksPerSecond, 10, cuts, 2, count);
    QCOMPARE(halves.size(), std::size_t(2));
    QCOMPARE(halves[0].end, 2 * TicksPerSecond);
    QCOMPARE(planBalancedWindows(3 * TicksPerSecond, 10, cuts, 3, count).size(), std::size_t(3));
    QCOMPARE(planBalancedWindows(3 * TicksPerSecond, 10, cuts, 1, count).size(), std::size_t(1));

    // A limit below what one clip needs still moves on, one cut at a time.
    QCOMPARE(planExportWindows(3 * TicksPerSecond, 10, cuts, 0, count).size(), std::size_t(3));

    // Cuts land on whole frames of the export rate, inside the range only.
    const std::vector<ExportWindow> snapped =
        planExportWindows(TicksPerSecond, 30, {-5, 333000, 340000, 2 * TicksPerSecond}, 0, count);
    // At 30 fps both 333000 (9.99 frames) and 340000 (10.2 frames) snap to frame 10, tick 333333,
    // and merge into one cut. The cuts at -5 and 2 s lie outside the 1 s range and are dropped.
    // The limit of 0 forces a split at the one cut left.
    QCOMPARE(snapped.size(), std::size_t(2));
    QCOMPARE(snapped[0].end, snapToFrame(333000, 30));
    QCOMPARE(snapped[0].end, Tick(333333));
    QCOMPARE(snapped[1].end, TicksPerSecond);
}

// A window's graph makes no frame before it: its canvas starts on the frame
// at or before the window with the timeline's timestamps, and only the
// clips near the window are read.
void TestExportWindowed::windowCanvasStartsAtItsWindow()
{
    Project project;
    buildTimeline(project);
    // 1.25 s is frame 12.5 at 10 fps, deliberately between two frames, so the canvas has to start
    // on frame 12 at 1.2 s.
    const Tick from = TicksPerSecond * 5 / 4;

    // Plain cuts are joined from the window on: the clip under its start
    // gives only its frames from there.
    RenderGraph joined;
    QVERIFY(buildRenderGraph(project, joined, nullptr, -1, false, true, TimelineWindow{from, 2 * TicksPerSecond}, from));
    // The clip under the start lies at 0.7-1.4 s, so frame 12 is its frame 5 of seven and only
    // frames 5 and 6 are kept. Adding 12 to the frame number puts them back at their timeline
    // position.
    QVERIFY2(joined.filterGraph.contains(QLatin1String("trim=start_frame=5:end_frame=7,"))
                 && joined.filterGraph.contains(QLatin1String("setpts=N+12[base]")),
             qPrintable(joined.filterGraph));

    // Moved clips are composed on a canvas that starts there.
    for (Clip &clip : project.tracks.first().clips)
        clip.transform.x.value = 10;
    RenderGraph graph;
    QVERIFY(buildRenderGraph(project, graph, nullptr, -1, false, true, TimelineWindow{from, 2 * TicksPerSecond}, from));
    // Filter chains are separated by semicolons, and the canvas is expected to be the first one.
    const QString canvas = graph.filterGraph.section(QLatin1Char(';'), 0, 0);
    // The canvas runs on to the end of the project, not of the window: 4.2 s less 1.2 s leaves 3
    // s, printed as d=3.000000.
    const Tick rest = project.duration() - TicksPerSecond * 12 / 10;
    QCOMPARE(canvas, QStringLiteral("color=c=black:s=%1x%2:r=10:d=%3,setpts=PTS+12[base]")
                         .arg(Width)
                         .arg(Height)
                         .arg(QString::number(static_cast<double>(rest) / TicksPerSecond, 'f', 6)));
    QCOMPARE(graph.inputArgs.count(QStringLiteral("-i")), 2); // the clips at 0.7-1.4 and 1.4-2.1 s

    // A range counts from its own first frame, not from the late canvas's.
    ExportSettings ranged;
    // 0.5 s is frame 5 at 10 fps, hence PTS-5. The canvas's first frame, 12, comes out as frame 7
    // of the range; subtracting 12 instead would pull every later window back to time 0.
    ranged.rangeStart = TicksPerSecond / 2;
    ranged.rangeEnd = 3 * TicksPerSecond;
    QVERIFY(graph.applyRange(ranged));
    QVERIFY2(graph.filterGraph.endsWith(QLatin1String("trim=start=0.500000:end=3.000000,setpts=PTS-5[vr]")),
             qPrintable(graph.filterGraph.right(80)));
}

void TestExportWindowed::concatListQuotesPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << QStringLiteral("window-0001.mp4") << QStringLiteral("'window-0001.mp4'");
    // Inside single quotes the concat format has no escape, so a quote closes the string, stands
    // escaped outside it, and opens the string again. For the same reason the backslash in the
    // next row stays as it is.
    QTest::newRow("quote") << QStringLiteral("it's.mp4") << QStringLiteral("'it'\\''s.mp4'");
    QTest::newRow("backslash and space") << QStringLiteral("a\\b c.mp4") << QStringLiteral("'a\\b c.mp4'");
}

void TestExportWindowed::concatListQuotesPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, quoted);
    QCOMPARE(concatQuoted(path), quoted);
    // An entry with a duration of 0 gets no duration line, while 733333 ticks become 0.733333 s,
    // written to the microsecond.
    QCOMPARE(concatList({ConcatEntry{path, 733333}, ConcatEntry{path, 0}}),
             QByteArray("ffconcat version 1.0\nfile ") + quoted.toUtf8() + "\nduration 0.733333\nfile "
                 + quoted.toUtf8() + '\n');
}

void TestExportWindowed::windowedMatchesSingleRun_data()
{
    QTest::addColumn<ExportSettings>("settings");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("lossless");
    QTest::addColumn<bool>("titles");
    // Lossless, so the pictures of both exports can be compared bit for bit.
    ExportSettings mp4;
    mp4.crf = 0;
    ExportSettings mkv = mp4;
    mkv.container = ExportContainer::MKV;
    ExportSettings rateAndRange = mp4;
    rateAndRange.fps = 15;
    // The range 0.5-3.8 s starts and ends inside clips, so the first and last windows are cut by
    // the range and not by a clip edge. It still touches all six clips.
    rateAndRange.rangeStart = TicksPerSecond / 2;
    rateAndRange.rangeEnd = 4 * TicksPerSecond - TicksPerSecond / 5;
    ExportSettings lossy = rateAndRange;
    lossy.crf = 23; // reordered frames in every window
    QTest::newRow("mp4") << mp4 << QStringLiteral("mp4") << true << false;
    QTest::newRow("mkv") << mkv << QStringLiteral("mkv") << true << false;
    QTest::newRow("mp4, other rate, range") << rateAndRange << QStringLiteral("mp4") << true << false;
    // Each window's canvas starts late: the output frames must fall as in one run.
    ExportSettings rateOnly = mp4;
    rateOnly.fps = 15;
    ExportSettings rangeOnly = rateAndRange;
    rangeOnly.fps = 0;
    QTest::newRow("mp4, other rate") << rateOnly << QStringLiteral("mp4") << true << false;
    QTest::newRow("mp4, range") << rangeOnly << QStringLiteral("mp4") << true << false;
    QTest::newRow("mp4, lossy") << lossy << QStringLiteral("mp4") << false << false;
    QTest::newRow("mp4, titles across windows") << mp4 << QStringLiteral("mp4") << true << true;
}

void TestExportWindowed::windowedMatchesSingleRun()
{
    QFETCH(ExportSettings, settings);
    QFETCH(QString, suffix);
    QFETCH(bool, lossless);
    QFETCH(bool, titles);
    QTemporaryDir dir;
    Project project;
    buildTimeline(project);
    if (titles) {
        // Each window draws only the text that reaches into it.
        const QUuid track = project.addTrack(TrackKind::Subtitle);
        // Each of the two animated texts asks for 2 s, while a window of at most two clips spans
        // no more than 1.4 s. Neither fits in one window, so their animation has to continue
        // across a join.
        const QUuid typed = project.addTextClip(track, TicksPerSecond / 2, 2 * TicksPerSecond, QStringLiteral("typed"));
        project.findClip(typed)->textAnimation = QStringLiteral("typewriter");
        const QUuid faded = project.addTextClip(track, 1200000, 2 * TicksPerSecond, QStringLiteral("faded"));
        project.findClip(faded)->textAnimation = QStringLiteral("fade");
        project.addTextClip(track, 3 * TicksPerSecond, TicksPerSecond / 2, QStringLiteral("late"));
    }
    const QString single = dir.filePath(QStringLiteral("single.") + suffix);
    const QString windowed = dir.filePath(QStringLiteral("windowed.") + suffix);

    // The service's normal limit is enough for six clips, which gives the single-run reference;
    // the command count below confirms that it was not split.
    const Outcome once = exportTo(project, single, settings, ExportService::MaxInputsPerRun);
    QVERIFY2(once.ok, qPrintable(once.startError + once.message));
    QCOMPARE(commandLines(once.log).size(), 1);

    const Outcome pieces = exportTo(project, windowed, settings, 2);
    QVERIFY2(pieces.ok, qPrintable(pieces.startError + pieces.message));
    // Several windows, the sound and the join, each in the log.
    const QStringList commands = commandLines(pieces.log);
    // Six clips at no more than two a window need at least three windows; with the sound run and
    // the join that makes five commands.
    QVERIFY2(commands.size() >= 5, qPrintable(commands.join(QLatin1Char('\n'))));
    QVERIFY(commands.last().contains(QLatin1String("-f concat -safe 0")));

    QVERIFY(!pieces.progress.isEmpty());
    QCOMPARE(pieces.progress.last(), 100);
    // Progress has to cover the export as a whole. If each run reported its own 0 to 100, the
    // value would fall back whenever the next one began.
    for (qsizetype i = 1; i < pieces.progress.size(); ++i)
        QVERIFY2(pieces.progress[i] >= pieces.progress[i - 1], qPrintable(QString::number(i)));
    QVERIFY(pieces.progress.size() > commands.size()); // it moved during the runs, not only at the end

    const Facts expected = facts(single);
    const Facts actual = facts(windowed);
    QCOMPARE(actual.streams, expected.streams);
    // 0.03 s is less than half a frame at 15 fps (0.067 s), so a file longer or shorter by a whole
    // picture still fails.
    QVERIFY2(qAbs(actual.duration - expected.duration) < 0.03,
             qPrintable(QStringLiteral("%1 vs %2").arg(actual.duration).arg(expected.duration)));
    const Pictures expectedPictures = pictures(single);
    const Pictures actualPictures = pictures(windowed);
    // Guards the comparisons below against two empty lists; even the shortest row, 3.3 s at 10
    // fps, has about 33 pictures.
    QVERIFY(expectedPictures.times.size() > 20);
    QCOMPARE(actualPictures.times, expectedPictures.times);
    // With lossy settings each window starts its own encoder, so the decoded pixels may differ
    // from a single run's and only the times have to agree.
    if (lossless)
        QCOMPARE(actualPictures.hashes, expectedPictures.hashes);
    // The sound is encoded once, from the same samples, beside the windows.
    const QStringList expectedSound = soundPackets(single);
    QVERIFY(expectedSound.size() > 20);
    QCOMPARE(soundPackets(windowed), expectedSound);
    // The listing includes hidden entries and is sorted by name, so a leftover window, sound or
    // list file in the destination folder would show up here.
    QCOMPARE(folderEntries(dir.path()), (QStringList{QStringLiteral("single.") + suffix,
                                                     QStringLiteral("windowed.") + suffix}));
}

// Few inputs but much text: the titles' steps cut the export into windows,
// and the pictures stay those of a single run.
void TestExportWindowed::manyTextStepsRunInWindows()
{
    QTemporaryDir dir;
    Project project;
    buildTimeline(project);
    const QUuid track = project.addTrack(TrackKind::Subtitle);
    for (int i = 0; i < 7; ++i)
        project.addTextClip(track, i * TicksPerSecond * 6 / 10, TicksPerSecond / 2, QStringLiteral("line %1").arg(i));
    const QUuid titles = project.addTrack(TrackKind::Title);
    const QUuid typed = project.addTextClip(titles, TicksPerSecond, 2 * TicksPerSecond, QStringLiteral("typed in"));
    project.findClip(typed)->textAnimation = QStringLiteral("typewriter");
    const std::vector<TextSpan> spans = textSpans(project);
    QCOMPARE(spans.size(), std::size_t(8));
    // The seven plain lines count one step each, and "typed in" has eight characters with its
    // space, which gives 15.
    QCOMPARE(textStepsWithin(spans, TimelineWindow{0, 5 * TicksPerSecond}), 7 + 8); // a step per letter typed
    // The lines at 0 and 0.6 s count. The typed title starts at exactly 1 s, where the window
    // ends, so none of its letters do.
    QCOMPARE(textStepsWithin(spans, TimelineWindow{0, TicksPerSecond}), 2); // the third line starts at 1.2 s

    ExportSettings settings;
    settings.crf = 0; // lossless, so the pictures compare bit for bit
    const QString single = dir.filePath(QStringLiteral("single.mp4"));
    const QString windowed = dir.filePath(QStringLiteral("windowed.mp4"));
    const Outcome once = exportTo(project, single, settings, ExportService::MaxInputsPerRun);
    QVERIFY2(once.ok, qPrintable(once.startError + once.message));
    QCOMPARE(commandLines(once.log).size(), 1);

    // The input limit stays at its normal value, so only the text limit of 4 can be what splits
    // this export.
    const Outcome pieces = exportTo(project, windowed, settings, ExportService::MaxInputsPerRun, 4);
    QVERIFY2(pieces.ok, qPrintable(pieces.startError + pieces.message));
    // Two windows, one per run at once, then the join.
    const QStringList commands = commandLines(pieces.log);
    // Counts the commands that name a window file. With 15 steps in two windows at least one holds
    // eight or more, so the limit decides whether to split, not how much text a window may hold.
    QCOMPARE(commands.filter(QStringLiteral("/window-")).size(), 2);
    QVERIFY(commands.last().contains(QLatin1String("-f concat -safe 0")));
    const Pictures expected = pictures(single);
    QVERIFY(expected.times.size() > 20);
    const Pictures actual = pictures(windowed);
    QCOMPARE(actual.times, expected.times);
    QCOMPARE(actual.hashes, expected.hashes);
    QCOMPARE(soundPackets(windowed), soundPackets(single));
}

void TestExportWindowed::smallTimelineRunsOnce()
{
    QTemporaryDir dir;
    Project project;
    buildTimeline(project);
    // The limit equals the number of clips: reaching it exactly still gives one run, and only
    // going beyond it splits the export.
    const Outcome outcome = exportTo(project, dir.filePath(QStringLiteral("out.mp4")), ExportSettings{}, ClipCount);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    QCOMPARE(commandLines(outcome.log).size(), 1);

    // Exports that cannot be joined by copying stay one run whatever the inputs.
    ExportSettings gif;
    gif.codec = VideoCodec::GIF;
    gif.container = ExportContainer::GIF;
    const Outcome loop = exportTo(project, dir.filePath(QStringLiteral("loop.gif")), gif, 2);
    QVERIFY2(loop.ok, qPrintable(loop.startError + loop.message));
    QCOMPARE(commandLines(loop.log).size(), 1);
    ExportSettings sound;
    sound.audioOnly = true;
    const Outcome soundOnly = exportTo(project, dir.filePath(QStringLiteral("sound.m4a")), sound, 2);
    QVERIFY2(soundOnly.ok, qPrintable(soundOnly.startError + soundOnly.message));
    QCOMPARE(commandLines(soundOnly.log).size(), 1);
}

void TestExportWindowed::cancelRemovesEveryTemporaryFile()
{
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("keep.mp4"));
    {
        // The inner scope closes the file before the export starts, so its text is on disk and can
        // be compared afterwards.
        QFile file(destination);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's earlier file");
    }
    Project project;
    buildTimeline(project);
    ExportService service;
    service.setMaxInputsPerRun(2);
    // Both spies have to be connected before start, or command lines and a finish signalled early
    // would be missed.
    QSignalSpy log(&service, &ExportService::logLine);
    QSignalSpy finished(&service, &ExportService::finished);
    QString error;
    QVERIFY(service.start(project, destination, &error, ExportSettings{}));
    // Stop once the second run is going, with a finished window on disk.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::count_if(log.cbegin(), log.cend(),
                      [](const QList<QVariant> &args) { return args.first().toString().startsWith(QLatin1String("$ ")); })
            >= 2,
        ExportWaitMs);
    QVERIFY(service.isRunning());
    service.cancel();
    // cancel may emit finished before it returns. wait only notices a signal that arrives after it
    // is called, so the count is checked first; otherwise it would sit out the full timeout.
    QVERIFY(finished.size() == 1 || finished.wait(ExportWaitMs));
    QVERIFY(!service.isRunning());
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(finished.first().at(1).toString(),
             QStringLiteral("書き出しを中止しました。書き出し先のファイルは変更していません"));
    // The destination keeps its old content through a cancelled export, and the folder listing
    // below shows that the finished window was removed as well.
    QCOMPARE(readFile(destination), QByteArray("the user's earlier file"));
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("keep.mp4")});
}

void TestExportWindowed::failingWindowFailsTheExport()
{
    QTemporaryDir dir;
    Project project;
    // The last clip's file vanished after it was probed: the last window fails.
    buildTimeline(project, dir.filePath(QStringLiteral("gone.mp4")));
    const Outcome outcome = exportTo(project, dir.filePath(QStringLiteral("out.mp4")), ExportSettings{}, 2);
    // The missing file does not stop the export from starting; the failure comes from ffmpeg
    // during a run and arrives through the finished message.
    QVERIFY(outcome.started);
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.message.startsWith(
                 QStringLiteral("FFmpegの書き出しに失敗しました（終了コード 1）\n詳細は次のログを確認してください:\n%1\n\nFFmpeg: ")
                     .arg(ExportLog::path())),
             qPrintable(outcome.message));
    QVERIFY(commandLines(outcome.log).size() >= 2); // earlier windows ran
    // After a failure progress goes back to 0, even though earlier windows had already moved it
    // forward.
    QCOMPARE(outcome.progress.last(), 0);
    // ffmpeg's own error must reach the log file that the message points to, so the user can find
    // out which input was missing.
    QVERIFY(readFile(ExportLog::path()).contains("gone.mp4: No such file or directory"));
    QCOMPARE(folderEntries(dir.path()), QStringList());
}

// Runs the slots under a QCoreApplication: signals, timers and processes need its event loop, but
// no display is required.
QTEST_GUILESS_MAIN(TestExportWindowed)

#include "tst_exportwindowed.moc"
