// Batches of saved projects exported through real ffmpeg runs, and the
// naming of their output files.
#include "app/text/translation.h"
#include "document/project.h"
#include "media/export/batchexportservice.h"
#include "media/export/exportformats.h"

#include "exportfixture.h"
#include "tests/media/services/mediafixture.h"
#include "media/services/mediaprobe.h"
#include "media/services/wholevideo.h"
#include "tests/smallfilesystem.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;

namespace {

// Runs queues of saved projects through BatchExportService with real ffmpeg exports, and checks
// the helpers for file names and overall percent against tables. initTestCase makes one six-second
// clip and three project files in a shared temporary directory, which the export tests then read.
// Those tests give each service a fresh output folder, attach signal spies before start(), and
// read jobs() and the folder once finished has arrived. The stop tests call stop() from inside the
// service's own signals, so a stop lands at a chosen point of the queue.
constexpr int BatchWaitMs = 120000;
constexpr Tick Second = TicksPerSecond;

// Finds a preset by key, so the tests don't depend on its place in the list. An unknown key gives
// -1, which callers pass on as it is.
int presetRow(const char *key)
{
    for (int i = 0; i < exportPresets().size(); ++i)
        if (exportPresets().at(i).key == QLatin1String(key))
            return i;
    return -1;
}

// Replaces any earlier content, because opening with WriteOnly truncates. The file is flushed and
// closed when the function returns, so whatever reads the path next gets the full content.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that can't be opened reads as empty, so comparing with non-empty expected content also
// fails when the file is missing.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden entries and subfolders are listed too, so a leftover working file under a dot name would
// show up. Sorting by name lets the tests compare with a fixed list.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

BatchJob job(const QString &projectPath, const QString &name, int presetIndex = 0)
{
    BatchJob j;
    j.projectPath = projectPath;
    j.outputName = name;
    j.presetIndex = presetIndex;
    return j;
}

QList<BatchJobStatus> statuses(const BatchExportService &service)
{
    QList<BatchJobStatus> list;
    for (const BatchJob &j : service.jobs())
        list << j.status;
    return list;
}

} // namespace

// Lets a whole job list be a column of a test table, as refusedBatches needs.
Q_DECLARE_METATYPE(QList<vvs::BatchJob>)

class TestBatchExport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase before the other slots and before their tables are built, so a
    // _data slot may already use the project paths. A slot ending in _data fills the table for the
    // slot of the same name.
    void initTestCase();
    void cleanedNames_data();
    void cleanedNames();
    void uniqueOutputPaths_data();
    void uniqueOutputPaths();
    void everyNameTakenRefusesTheBatch();
    void overallPercent_data();
    void overallPercent();
    void refusedBatches_data();
    void refusedBatches();
    void queueWithBrokenProjectAndNameCollision();
    void batchOfOnlyFailingJobsEndsAtOnce();
    void stopDuringSecondJob_data();
    void stopDuringSecondJob();
    void stopDuringTheOnlyJob();
    void twoBatchesIntoOneFolderKeepBothFiles_data();
    void twoBatchesIntoOneFolderKeepBothFiles();
    void replacedSourceIsExportedAsItIsNow();
    void jobMeetingFullDiskFailsAndLeavesNoFile();
    void sourcesThatCannotBeRead_data();
    void sourcesThatCannotBeRead();

private:
    // A saved project of `seconds` of the test clip on a canvas of that size.
    QString saveProject(const QString &name, int seconds, int width = 160, int height = 90);

    // Deleted with its contents when the test object goes. The saved projects point to the clip in
    // here by path, so it has to outlive the exports.
    QTemporaryDir media;
    QString clip;
    // One second at 160x90, for jobs that should finish quickly.
    QString shortProject;
    // Six seconds at 640x360: long enough to be stopped midway, and too big for the small disk of
    // the full-disk test.
    QString longProject;
    // Exists but can't be parsed, so start() accepts it and the job fails only when its turn
    // comes.
    QString brokenProject;
};

void TestBatchExport::initTestCase()
{
    // Sends the standard settings and cache locations to test folders, away from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(media.isValid());
    clip = media.filePath(QStringLiteral("clip.mp4"));
    // Both generated inputs are endless; the "-t 6" after them ends the output at six seconds.
    // Size, rate, length and sound must agree with what saveProject records about this clip.
    QVERIFY(testing::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=640x360:rate=30"), QStringLiteral("-f"),
                                QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("sine=frequency=440:sample_rate=48000"), QStringLiteral("-t"),
                                QStringLiteral("6"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                                QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), clip}));
    shortProject = saveProject(QStringLiteral("short"), 1);
    longProject = saveProject(QStringLiteral("long"), 6, 640, 360);
    brokenProject = media.filePath(QStringLiteral("broken.vvp"));
    writeFile(brokenProject, "{ this is not a project");
}

// Builds the project in memory and saves it next to the clip. The asset's properties are written
// by hand rather than probed, so they have to be changed together with the ffmpeg call in
// initTestCase. `seconds` may be at most 6, the length of the source.
QString TestBatchExport::saveProject(const QString &name, int seconds, int width, int height)
{
    Project project;
    project.width = width;
    project.height = height;
    project.frameRate = 30;
    MediaAsset asset;
    asset.path = clip;
    asset.displayName = QStringLiteral("clip");
    asset.kind = MediaKind::Video;
    asset.duration = 6 * Second;
    asset.width = 640;
    asset.height = 360;
    asset.frameRate = 30;
    asset.hasAudio = true;
    project.addAsset(asset);
    QUuid track;
    // The null check keeps the first video track and passes over later ones.
    for (const Track &t : project.tracks)
        if (t.kind == TrackKind::Video && track.isNull())
            track = t.id;
    const QUuid clipId = project.addClip(track, asset.id, 0);
    // The clip is placed at tick 0 and then trimmed, so `seconds` sets the length of the exported
    // film.
    project.findClip(clipId)->sourceOut = seconds * Second;
    const QString path = media.filePath(name + QStringLiteral(".vvp"));
    QString error;
    if (!project.save(path, &error))
        qWarning() << error;
    return path;
}

void TestBatchExport::cleanedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("forbidden characters") << "a/b:c?" << "a_b_c_";
    // Ten forbidden characters and the tab become eleven underscores, while the final dot is
    // dropped rather than replaced. The percent sign counts as forbidden; picture sequences use it
    // in names such as "Trip_%05d.png".
    QTest::newRow("all ten and a control") << "<>:\"/\\|?*%\t." << "___________";
    // The dot is at the end only once the outer spaces are gone, so trimming has to go on past
    // them.
    QTest::newRow("spaces and trailing dot") << "  Report.  " << "Report";
    // Trimming the dots leaves nothing, which is treated like an empty name.
    QTest::newRow("three dots") << "..." << "untitled";
    QTest::newRow("empty") << "" << "untitled";
    QTest::newRow("inner dots and Japanese kept") << "旅行.v2 final" << "旅行.v2 final";
}

void TestBatchExport::cleanedNames()
{
    QFETCH(QString, name);
    QFETCH(QString, cleaned);
    QCOMPARE(cleanedFileName(name), cleaned);
}

void TestBatchExport::uniqueOutputPaths_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("outputs");
    // The folder is empty here, so the second "Trip" can clash only with the path already given to
    // the first.
    QTest::newRow("same name twice") << QStringList() << "project" << QStringList{"Trip", "Trip"}
                                     << QStringList{"Trip.mp4", "Trip (2).mp4"};
    // Files on disk and names given out earlier share one numbering: the file takes "Trip", the
    // first job (2) and the second (3).
    QTest::newRow("name already in the folder") << QStringList{"Trip.mp4"} << "project" << QStringList{"Trip", "Trip"}
                                                << QStringList{"Trip (2).mp4", "Trip (3).mp4"};
    // The clash is judged on the full file name, extension included.
    QTest::newRow("other extension is no clash") << QStringList{"Trip.mkv"} << "project" << QStringList{"Trip"}
                                                 << QStringList{"Trip.mp4"};
    // Both names clean to "a_b", which is on disk already, so they become (2) and (3). Comparing
    // the raw names would miss both clashes.
    QTest::newRow("cleaned before numbering") << QStringList{"a_b.mp4"} << "project" << QStringList{"a/b", " a_b. "}
                                              << QStringList{"a_b (2).mp4", "a_b (3).mp4"};
    // A pattern counts as taken once a frame it could write exists. "%05d" pads to at least five
    // digits, so the six-digit frame blocks (2). "Trip (3)_1.png" is too short and "Trip
    // (3)x_00001.png" has another stem, so (3) is free, and the second job gets (4).
    QTest::newRow("frames of the pattern in the folder")
        << QStringList{"Trip_00001.png", "Trip (2)_123456.png", "Trip (3)_1.png", "Trip (3)x_00001.png"} << "frames"
        << QStringList{"Trip", "Trip"} << QStringList{"Trip (3)_%05d.png", "Trip (4)_%05d.png"};
}

void TestBatchExport::uniqueOutputPaths()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, preset);
    QFETCH(QStringList, names);
    QFETCH(QStringList, outputs);
    QTemporaryDir folder;
    for (const QString &name : existing)
        writeFile(folder.filePath(name), "x");
    // Serves as both result and input: each path is added before the next is asked for, which is
    // how two equal names in one batch are kept apart.
    QStringList taken;
    for (const QString &name : names)
        taken << batchOutputPath(folder.path(), name, presetRow(preset.toLatin1().constData()), taken);
    for (QString &path : taken)
        path = QFileInfo(path).fileName();
    QCOMPARE(taken, outputs);
}

// Numbering has an end: with the plain name and (2) to (1000) in use, batchOutputPath returns an
// empty string, and start() turns that into a refusal naming the job.
void TestBatchExport::everyNameTakenRefusesTheBatch()
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("Full.mp4")), "x");
    // Together with "Full.mp4" this makes 1 + 999 = 1000 files, the count checked at the end to
    // show that nothing was added or removed.
    for (int number = 2; number <= 1000; ++number)
        writeFile(folder.filePath(QStringLiteral("Full (%1).mp4").arg(number)), "x");
    QCOMPARE(batchOutputPath(folder.path(), QStringLiteral("Full"), 0, {}), QString());

    BatchExportService service;
    QSignalSpy finished(&service, &BatchExportService::finished);
    QString error;
    QVERIFY(!service.start({job(shortProject, QStringLiteral("Full"))}, folder.path(), &error));
    QCOMPARE(error, QStringLiteral("「Full」の名前はすべて使われています。名前を変えるか、別のフォルダーを選んでください"));
    QCOMPARE(finished.size(), 0);
    QCOMPARE(folderEntries(folder.path()).size(), 1000);
}

void TestBatchExport::overallPercent_data()
{
    QTest::addColumn<int>("jobPercent");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("overall");
    // Two finished jobs and half of the third: (2 * 100 + 50) / 4 = 62.5, cut down to 62.
    QTest::newRow("job 3 of 4 half done") << 50 << 2 << 4 << 62;
    QTest::newRow("last of 4 done") << 100 << 3 << 4 << 100;
    QTest::newRow("first of 3 done") << 100 << 0 << 3 << 33;
    // The same 33 as when the first of three is done, so the value neither jumps nor falls back
    // between two jobs.
    QTest::newRow("second of 3 starting") << 0 << 1 << 3 << 33;
}

void TestBatchExport::overallPercent()
{
    QFETCH(int, jobPercent);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(int, overall);
    QCOMPARE(batchPercent(jobPercent, index, count), overall);
}

void TestBatchExport::refusedBatches_data()
{
    QTest::addColumn<QList<BatchJob>>("jobs");
    QTest::addColumn<QString>("folder"); // "@" stands for a fresh empty folder
    QTest::addColumn<QString>("error");
    const QString missing = QStringLiteral("/nowhere/missing.vvp");
    QTest::newRow("empty queue") << QList<BatchJob>() << "@" << "書き出すプロジェクトがひとつもありません";
    // The job itself is valid, so the refusal can come only from the folder. A path of nothing but
    // spaces counts as no choice.
    QTest::newRow("blank folder") << QList<BatchJob>{job(shortProject, "a")} << "  "
                                  << "保存先のフォルダーを選んでください";
    // "@/file" is an ordinary file, so no directory can be created below it. The message quotes
    // the path that was asked for.
    QTest::newRow("folder below a file") << QList<BatchJob>{job(shortProject, "a")} << "@/file/sub"
                                         << "保存先のフォルダーを作れませんでした: @/file/sub";
    // One preset index out of range refuses the whole batch, including the good job before it.
    QTest::newRow("broken preset") << QList<BatchJob>{job(shortProject, "a"), job(shortProject, "b", 99)} << "@"
                                   << "書き出し先の指定が壊れています";
    // The missing project is last in the queue, which shows that the paths are checked before the
    // first export starts.
    QTest::newRow("third project missing")
        << QList<BatchJob>{job(shortProject, "a"), job(shortProject, "b"), job(missing, "c")} << "@"
        << "見つかりません: " + missing;
}

void TestBatchExport::refusedBatches()
{
    QFETCH(QList<BatchJob>, jobs);
    QFETCH(QString, folder);
    QFETCH(QString, error);
    QTemporaryDir root;
    // Gives the "folder below a file" row its obstacle. It is there for the other rows too, so the
    // final listing expects exactly this one entry.
    writeFile(root.filePath(QStringLiteral("file")), "x");
    // The temporary folder doesn't exist yet when the table is built, so its path is put in here,
    // both in the input and in the expected message.
    folder.replace(QLatin1Char('@'), root.path());
    error.replace(QLatin1Char('@'), root.path());

    BatchExportService service;
    QSignalSpy jobChanged(&service, &BatchExportService::jobChanged);
    QSignalSpy finished(&service, &BatchExportService::finished);
    QString reason;
    QVERIFY(!service.start(jobs, folder, &reason));
    QCOMPARE(reason, error);
    QVERIFY(!service.isRunning());
    // A refusal is told only through the return value and the reason. No signal is sent, so a
    // caller must not wait for finished after start() returned false.
    QCOMPARE(jobChanged.size(), 0);
    QCOMPARE(finished.size(), 0);
    QCOMPARE(folderEntries(root.path()), QStringList{QStringLiteral("file")});
}

// A film already in the folder, two jobs of the same name and a broken project between them: the
// older film has to survive, and the failure must not hold up the third job.
void TestBatchExport::queueWithBrokenProjectAndNameCollision()
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("Trip.mp4")), "an older film");
    BatchExportService service;
    QSignalSpy jobChanged(&service, &BatchExportService::jobChanged);
    QSignalSpy progress(&service, &BatchExportService::progress);
    QSignalSpy finished(&service, &BatchExportService::finished);
    const QList<BatchJob> jobs{job(shortProject, QStringLiteral("Trip")), job(brokenProject, QStringLiteral("Broken")),
                               job(shortProject, QStringLiteral("Trip"))};
    QString error;
    QVERIFY2(service.start(jobs, folder.path(), &error), qPrintable(error));
    QVERIFY(service.isRunning());

    // A second start while it runs is refused and changes nothing.
    QVERIFY(!service.start({job(shortProject, QStringLiteral("Other"))}, folder.path(), &error));
    QCOMPARE(error, QStringLiteral("まとめて書き出しはすでに動いています"));
    // Still the three jobs of the running batch: the refused call hasn't replaced the queue.
    QCOMPARE(service.jobs().size(), 3);

    QVERIFY(finished.wait(BatchWaitMs));
    // The arguments are jobs done, jobs failed, and whether the batch was stopped.
    QCOMPARE(finished.first(), (QList<QVariant>{2, 1, false}));
    QVERIFY(!service.isRunning());
    QCOMPARE(statuses(service), (QList<BatchJobStatus>{BatchJobStatus::Done, BatchJobStatus::Failed,
                                                       BatchJobStatus::Done}));
    // "Trip.mp4" is on disk, so the first job gets (2), and the third has to avoid both and gets
    // (3).
    QCOMPARE(service.jobs().at(0).outputPath, folder.filePath(QStringLiteral("Trip (2).mp4")));
    QCOMPARE(service.jobs().at(2).outputPath, folder.filePath(QStringLiteral("Trip (3).mp4")));
    QCOMPARE(service.jobs().at(0).message, QStringLiteral("書き出しが完了しました"));
    QVERIFY2(service.jobs().at(1).message.startsWith(QStringLiteral("開けませんでした: ")),
             qPrintable(service.jobs().at(1).message));
    // The prefix alone isn't enough; a reason has to follow it.
    QVERIFY(service.jobs().at(1).message.size() > QStringLiteral("開けませんでした: ").size());

    // Running then done or failed, for each job in turn.
    QList<int> changed;
    for (const QList<QVariant> &args : jobChanged)
        changed << args.first().toInt();
    QCOMPARE(changed, (QList<int>{0, 0, 1, 1, 2, 2}));

    QList<int> percents;
    for (const QList<QVariant> &args : progress)
        percents << args.first().toInt();
    QCOMPARE(percents.first(), 0);
    QCOMPARE(percents.last(), 100);
    // Progress must not go backwards, not even across the job that fails without exporting
    // anything.
    QVERIFY(std::is_sorted(percents.cbegin(), percents.cend()));

    QCOMPARE(readFile(folder.filePath(QStringLiteral("Trip.mp4"))), QByteArray("an older film"));
    QCOMPARE(folderEntries(folder.path()),
             (QStringList{QStringLiteral("Trip (2).mp4"), QStringLiteral("Trip (3).mp4"), QStringLiteral("Trip.mp4")}));
    // The size rules out an empty file that merely holds the name.
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("Trip (3).mp4"))).size() > 1000);
}

// With no export to wait for, the batch ends inside start() itself: finished is already counted
// when it returns, with no event loop run in between. A caller has to connect to the signals
// before calling start(), and may find the service idle again right after it.
void TestBatchExport::batchOfOnlyFailingJobsEndsAtOnce()
{
    QTemporaryDir folder;
    BatchExportService service;
    QSignalSpy progress(&service, &BatchExportService::progress);
    QSignalSpy finished(&service, &BatchExportService::finished);
    QVERIFY(service.start({job(brokenProject, QStringLiteral("a")), job(brokenProject, QStringLiteral("b"))},
                          folder.path()));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first(), (QList<QVariant>{0, 2, false}));
    // Failed jobs count as dealt with, so progress still reaches 100.
    QCOMPARE(progress.last().first().toInt(), 100);
    QVERIFY(!service.isRunning());
}

void TestBatchExport::stopDuringSecondJob_data()
{
    QTest::addColumn<bool>("whileExporting");
    QTest::newRow("while its export runs") << true;
    QTest::newRow("as it starts") << false;
}

void TestBatchExport::stopDuringSecondJob()
{
    QFETCH(bool, whileExporting);
    QTemporaryDir folder;
    BatchExportService service;
    QSignalSpy progress(&service, &BatchExportService::progress);
    QSignalSpy finished(&service, &BatchExportService::finished);
    bool secondRunning = false;
    // Runs inside the service's own signal, so in the "as it starts" row stop() is called while
    // the service is still announcing the second job.
    connect(&service, &BatchExportService::jobChanged, &service, [&](int index) {
        if (index != 1 || service.jobs().at(1).status != BatchJobStatus::Running)
            return;
        secondRunning = true;
        if (!whileExporting)
            service.stop();
    });
    // Stops at the first progress after the second job was marked running. The isRunning check
    // keeps later progress signals from calling stop() again.
    connect(&service, &BatchExportService::progress, &service, [&] {
        if (whileExporting && secondRunning && service.isRunning())
            service.stop();
    });
    // The long project is in the middle so that its export is still going when the stop arrives.
    const QList<BatchJob> jobs{job(shortProject, QStringLiteral("one")), job(longProject, QStringLiteral("two")),
                               job(shortProject, QStringLiteral("three"))};
    QVERIFY(service.start(jobs, folder.path()));
    QVERIFY(finished.wait(BatchWaitMs));
    // The stopped job counts as failed. The third one never started, so it stays queued and is in
    // neither count.
    QCOMPARE(finished.first(), (QList<QVariant>{1, 1, true}));
    QCOMPARE(statuses(service), (QList<BatchJobStatus>{BatchJobStatus::Done, BatchJobStatus::Failed,
                                                       BatchJobStatus::Queued}));
    QCOMPARE(service.jobs().at(1).message, QStringLiteral("中止しました"));
    // A stopped batch must not end on a full bar.
    QVERIFY(progress.last().first().toInt() < 100);
    // Only the first job's file: no partial file of the stopped one.
    QCOMPARE(folderEntries(folder.path()), QStringList{QStringLiteral("one.mp4")});
}

// The stopped job was the last one: still a stop, not a failure.
void TestBatchExport::stopDuringTheOnlyJob()
{
    QTemporaryDir folder;
    BatchExportService service;
    QSignalSpy finished(&service, &BatchExportService::finished);
    connect(&service, &BatchExportService::progress, &service, [&](int percent) {
        // With a single job the overall percent is that job's own, so a value strictly between 0
        // and 100 means its export is under way.
        if (percent > 0 && percent < 100 && service.isRunning())
            service.stop();
    });
    QVERIFY(service.start({job(longProject, QStringLiteral("only"))}, folder.path()));
    QVERIFY(finished.wait(BatchWaitMs));
    QCOMPARE(finished.size(), 1);
    // The last flag is what tells this from an ordinary failure, as both give no job done and one
    // failed.
    QCOMPARE(finished.first(), (QList<QVariant>{0, 1, true}));
    QCOMPARE(service.jobs().at(0).message, QStringLiteral("中止しました"));
    QVERIFY(folderEntries(folder.path()).isEmpty());
}

void TestBatchExport::twoBatchesIntoOneFolderKeepBothFiles_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("secondName");
    // An empty preset key selects row 0.
    QTest::newRow("video files") << QStringLiteral("") << QStringLiteral("Trip.mp4") << QStringLiteral("Trip (2).mp4");
    QTest::newRow("numbered pictures")
        << QStringLiteral("frames") << QStringLiteral("Trip_%05d.png") << QStringLiteral("Trip (2)_%05d.png");
}

// Both batches pick the same free name when they start; whichever finishes
// second must not replace the first one's output.
void TestBatchExport::twoBatchesIntoOneFolderKeepBothFiles()
{
    QFETCH(QString, preset);
    QFETCH(QString, firstName);
    QFETCH(QString, secondName);
    const int row = preset.isEmpty() ? 0 : presetRow(preset.toLatin1().constData());
    QTemporaryDir folder;
    BatchExportService first;
    BatchExportService second;
    QSignalSpy firstFinished(&first, &BatchExportService::finished);
    QSignalSpy secondFinished(&second, &BatchExportService::finished);
    QVERIFY(first.start({job(shortProject, QStringLiteral("Trip"), row)}, folder.path()));
    QVERIFY(second.start({job(longProject, QStringLiteral("Trip"), row)}, folder.path()));
    // Confirms the clash is really set up: neither batch has produced its output yet, so both
    // chose the same path.
    QCOMPARE(first.jobs().at(0).outputPath, second.jobs().at(0).outputPath);
    // One batch may finish while the test waits for the other. Its signal is then already in the
    // spy, and a plain wait would run until the timeout.
    QVERIFY(firstFinished.size() == 1 || firstFinished.wait(BatchWaitMs));
    QVERIFY(secondFinished.size() == 1 || secondFinished.wait(BatchWaitMs));
    QVERIFY2(firstFinished.first() == (QList<QVariant>{1, 0, false}), qPrintable(first.jobs().at(0).message));
    QVERIFY2(secondFinished.first() == (QList<QVariant>{1, 0, false}), qPrintable(second.jobs().at(0).message));

    // Each job names what it really wrote: the short and the long export.
    const QDir dir(folder.path());
    // Read after finishing, because the path can differ from the one chosen at the start when the
    // other batch took that name first.
    const QString shortOutput = first.jobs().at(0).outputPath;
    const QString longOutput = second.jobs().at(0).outputPath;
    // Compared as sets, since either batch may finish first and keep the plain name.
    QCOMPARE(QSet<QString>({shortOutput, longOutput}), QSet<QString>({dir.filePath(firstName), dir.filePath(secondName)}));
    if (preset.isEmpty()) {
        // The numbered name sorts first, because a space comes before a dot.
        QCOMPARE(folderEntries(folder.path()), (QStringList{secondName, firstName}));
        // The exports last one and six seconds, so limits of 2 and 5 tell them apart with room for
        // rounding in the container.
        QVERIFY(videoStreamSeconds(shortOutput) < 2.0);
        QVERIFY(videoStreamSeconds(longOutput) > 5.0);
    } else {
        const auto frameCount = [&dir](const QString &pattern) {
            const QString stem = QFileInfo(pattern).fileName().section(QStringLiteral("%05d"), 0, 0);
            return dir.entryList({stem + QStringLiteral("?????.png")}, QDir::Files).size();
        };
        // At 30 frames a second, one second gives 30 pictures and six give 180. The folder total
        // of 210 then shows that no frame was overwritten and nothing else was left behind.
        QCOMPARE(frameCount(shortOutput), 30);
        QCOMPARE(frameCount(longOutput), 180);
        QCOMPARE(folderEntries(folder.path()).size(), 210);
    }
    // Whichever batch ended up with the numbered name has to say so in its message, as its file
    // isn't called what the queue first showed.
    const BatchExportService &renamed = shortOutput.endsWith(secondName) ? first : second;
    QVERIFY2(renamed.jobs().at(0).message.contains(secondName), qPrintable(renamed.jobs().at(0).message));
}


// The project's record says sound, but its file was replaced by one without:
// the batch reads the file again and asks for no sound stream.
void TestBatchExport::replacedSourceIsExportedAsItIsNow()
{
    QTemporaryDir folder;
    const QString project = media.filePath(QStringLiteral("replaced.vvp"));
    // Works on a copy, because other tests still need the short project unchanged.
    QVERIFY(QFile::copy(shortProject, project));
    QFile file(project);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only the path is swapped in the saved text. The record keeps the old clip's size, frame rate
    // and sound flag, which the new file doesn't match.
    const QByteArray text = file.readAll().replace(clip.toUtf8(), folder.filePath(QStringLiteral("silent.mp4")).toUtf8());
    file.close();
    writeFile(project, text);
    QVERIFY(testing::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=320x240:rate=25:duration=2"), QStringLiteral("-c:v"),
                                QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                folder.filePath(QStringLiteral("silent.mp4"))}));

    BatchExportService service;
    QSignalSpy finished(&service, &BatchExportService::finished);
    QString error;
    QVERIFY2(service.start({job(project, QStringLiteral("Replaced"))}, folder.path(), &error), qPrintable(error));
    QVERIFY(finished.wait(BatchWaitMs));
    QVERIFY2(service.jobs().first().status == BatchJobStatus::Done, qPrintable(service.jobs().first().message));
    const QJsonObject probe = testing::probeJson(service.jobs().first().outputPath);
    // Finding a video stream shows the probe worked, so the empty result for sound really means
    // there is none.
    QVERIFY(!testing::probeStream(probe, QStringLiteral("video")).isEmpty());
    QVERIFY(testing::probeStream(probe, QStringLiteral("audio")).isEmpty());
    // The saved project is left as it was.
    QCOMPARE(readFile(project), text);
}

void TestBatchExport::sourcesThatCannotBeRead_data()
{
    QTest::addColumn<bool>("unreadable"); // else missing
    QTest::newRow("replaced by an unreadable file") << true;
    QTest::newRow("missing") << false;
}

// A source replaced by a file that is no medium fails its job, named, with
// nothing written; a missing one is rendered black and named in the row.
// The next job goes on either way.
void TestBatchExport::sourcesThatCannotBeRead()
{
    QFETCH(bool, unreadable);
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("gone clip.mp4"));
    // A second of the good clip, then a second of the other source.
    QVERIFY(QFile::copy(clip, source));
    Project film;
    film.width = 160;
    film.height = 90;
    film.frameRate = 30;
    const QUuid track = film.tracks.first().id;
    // film.duration() is 0 for the first clip and one second for the next, because each clip is
    // trimmed before the loop goes on. The two therefore play back to back.
    for (const QString &path : {clip, source}) {
        // Both files are still intact here, so the project records proper properties for the one
        // that is damaged after saving.
        MediaAsset asset = MediaProbe::probeStreams(path);
        QVERIFY(film.addAsset(asset));
        const QUuid placed = film.addClip(track, asset.id, film.duration());
        film.findClip(placed)->sourceOut = Second;
    }
    const QString project = folder.filePath(QStringLiteral("damaged.vvp"));
    QVERIFY(film.save(project));
    QFile::remove(source);
    if (unreadable)
        writeFile(source, QByteArray(4096, 'x'));
    // Doesn't exist yet, so start() has to create it. Keeping it apart from the source and the
    // project means its listing shows nothing but outputs.
    const QString out = folder.filePath(QStringLiteral("out"));

    BatchExportService service;
    QSignalSpy finished(&service, &BatchExportService::finished);
    QVERIFY(service.start({job(project, QStringLiteral("Damaged")), job(shortProject, QStringLiteral("Fine"))}, out));
    QVERIFY(finished.wait(BatchWaitMs));
    const BatchJob &damaged = service.jobs().at(0);
    QVERIFY2(damaged.message.contains(QStringLiteral("gone clip.mp4")), qPrintable(damaged.message));
    if (unreadable) {
        // The unreadable source costs its own job only: one done, one failed, not stopped.
        QCOMPARE(finished.first(), (QList<QVariant>{1, 1, false}));
        QCOMPARE(damaged.status, BatchJobStatus::Failed);
        QCOMPARE(folderEntries(out), QStringList{QStringLiteral("Fine.mp4")});
    } else {
        // A missing source is no failure, so both jobs count as done and the message is where the
        // user learns of it.
        QCOMPARE(finished.first(), (QList<QVariant>{2, 0, false}));
        QCOMPARE(damaged.status, BatchJobStatus::Done);
        QVERIFY(damaged.message.endsWith(vvs::tr("オフラインの素材が1つあります: %1").arg(QStringLiteral("gone clip.mp4"))));
        QCOMPARE(folderEntries(out), (QStringList{QStringLiteral("Damaged.mp4"), QStringLiteral("Fine.mp4")}));
    }
    // The note belongs to the damaged job and must not carry over to the next one.
    QVERIFY(!service.jobs().at(1).message.contains(QStringLiteral("gone clip.mp4")));
}

// Runs on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestBatchExport)
#include "tst_batchexport.moc"

void TestBatchExport::jobMeetingFullDiskFailsAndLeavesNoFile()
{
    // 400 KiB has room for the one-second 160x90 film but not for six seconds at 640x360 beside
    // it. Changing either project or this size can upset that balance.
    SmallFileSystem disk(400 * 1024);
    if (!disk.isMounted())
        QSKIP("needs the right to mount a small tmpfs");
    // Takes the mounted folder's path from a made-up file name inside it; the file "x" is never
    // created.
    const QString folder = QFileInfo(disk.filePath(QStringLiteral("x"))).absolutePath();
    BatchExportService service;
    QSignalSpy finished(&service, &BatchExportService::finished);
    QString error;
    QVERIFY2(service.start({job(shortProject, QStringLiteral("Small")), job(longProject, QStringLiteral("Large"))},
                           folder, &error),
             qPrintable(error));
    QVERIFY(finished.wait(BatchWaitMs));
    QCOMPARE(statuses(service), (QList<BatchJobStatus>{BatchJobStatus::Done, BatchJobStatus::Failed}));
    const QString message = service.jobs().at(1).message;
    // The message has to carry the system's own text for a full disk and, below, the folder
    // concerned, so the user can tell which disk to clear.
    QVERIFY2(message.contains(QString::fromLocal8Bit(strerror(ENOSPC))), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(folder)), qPrintable(message));
    // The finished film must still be playable after the disk filled up; it lasts about one
    // second, so 0.5 leaves a margin.
    QVERIFY(testing::probeDuration(testing::probeJson(service.jobs().at(0).outputPath)) > 0.5);
    // Only the first job's file: no partial, no broken second file.
    QCOMPARE(folderEntries(folder), QStringList{QFileInfo(service.jobs().at(0).outputPath).fileName()});
}
