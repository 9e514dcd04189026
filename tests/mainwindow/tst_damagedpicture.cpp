// The real program with pictures ffmpeg cannot decode on its timeline: its
// stills and composed preview fail and end, and the program's memory does
// not grow while the pictures stay there.

#include "document/project.h"
#include "tests/damagedpictures.h"
#include "programhome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

#ifndef VVS_STUDIO_EXECUTABLE
#error "VVS_STUDIO_EXECUTABLE must name the program"
#endif

using vvs::testing::ProgramHome;

namespace {

constexpr int WatchMs = 30000;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A process's resident memory in kB; -1 once it has gone.
qint64 residentKb(qint64 pid)
{
    const QByteArray status = readFile(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The process's ffmpeg children that are running now.
int ffmpegChildren(qint64 pid)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray children = readFile(tasks.filePath(task + QStringLiteral("/children")));
        for (const QByteArray &child : children.split(' ')) {
            if (!child.trimmed().isEmpty()
                && readFile(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child.trimmed()))).trimmed() == "ffmpeg")
                ++count;
        }
    }
    return count;
}

} // namespace

class DamagedPictureTest : public QObject
{
    Q_OBJECT

private slots:
    void memoryStaysBounded()
    {
        ProgramHome home;
        vvs::Project project;
        project.width = 640;
        project.height = 360;
        QUuid videoTrack;
        for (const vvs::Track &track : project.tracks) {
            if (track.kind == vvs::TrackKind::Video && videoTrack.isNull())
                videoTrack = track.id;
        }
        QVERIFY(!videoTrack.isNull());
        vvs::Tick at = 0;
        for (const auto &[name, bytes] : {std::pair{QStringLiteral("zero.png"), vvs::testing::ZeroPng},
                                          std::pair{QStringLiteral("damaged.png"), vvs::testing::DamagedPng}}) {
            QFile picture(home.path(name));
            QVERIFY(picture.open(QIODevice::WriteOnly));
            picture.write(bytes);
            picture.close();
            // Imported before it was damaged: the record is a good picture's.
            vvs::MediaAsset asset;
            asset.path = picture.fileName();
            asset.displayName = name;
            asset.kind = vvs::MediaKind::Image;
            asset.duration = 5 * vvs::TicksPerSecond;
            asset.width = 640;
            asset.height = 360;
            QVERIFY(project.addAsset(asset));
            QVERIFY(!project.addClip(videoTrack, asset.id, at).isNull());
            at += asset.duration;
        }
        const QString projectFile = home.path(QStringLiteral("damaged.vvp"));
        QVERIFY(project.save(projectFile));
        const QByteArray saved = readFile(projectFile);
        QSettings(home.settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("ui/language"), QStringLiteral("en"));

        // The still of the playhead renders on its own; playing asks for the
        // composed preview. The program then stays for the watch and ends.
        QProcessEnvironment env = home.environment();
        env.insert(QStringLiteral("VVS_SCREENSHOT"), home.path(QStringLiteral("shot.png")));
        env.insert(QStringLiteral("VVS_SCREENSHOT_ACTION"), QStringLiteral("Play / Pause"));
        env.insert(QStringLiteral("VVS_SCREENSHOT_DELAY_MS"), QString::number(WatchMs));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VVS_STUDIO_EXECUTABLE), {projectFile});
        QVERIFY(program.waitForStarted());
        const qint64 pid = program.processId();

        // The memory 8 s in, with the window up and the renders begun, is the base.
        QElapsedTimer clock;
        clock.start();
        qint64 settled = -1;
        qint64 highest = 0;
        int childrenSeen = 0;
        int childrenAtEnd = 0;
        while (program.state() == QProcess::Running && clock.elapsed() < WatchMs + 30000) {
            program.waitForFinished(500);
            const qint64 now = residentKb(pid);
            if (now < 0)
                break;
            if (clock.elapsed() >= 8000 && settled < 0)
                settled = now;
            highest = std::max(highest, now);
            const int children = ffmpegChildren(pid);
            childrenSeen = std::max(childrenSeen, children);
            if (clock.elapsed() >= 25000)
                childrenAtEnd = std::max(childrenAtEnd, children);
        }
        QVERIFY(program.state() == QProcess::NotRunning || program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(clock.elapsed() >= WatchMs, "the program ended before the watch was over");

        // The pictures were really rendered, and every run on them ended.
        QVERIFY(childrenSeen > 0);
        QCOMPARE(childrenAtEnd, 0);
        QVERIFY(settled > 0);
        QVERIFY2(highest - settled < 24 * 1024,
                 qPrintable(QStringLiteral("%1 kB after 8 s, %2 kB at most").arg(settled).arg(highest)));
        QCOMPARE(readFile(projectFile), saved);
    }
};

QTEST_GUILESS_MAIN(DamagedPictureTest)
#include "tst_damagedpicture.moc"
