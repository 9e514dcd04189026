// An editor killed in the middle of an export (kill -9, a crash) cannot
// clean up after itself; the next start does: no partial output, graph
// script or lock of that editor is left, and nothing of the user's goes.
// The killed editor is this test itself, started again as a child.

#include "mainwindow/mainwindow.h"

#include "document/project.h"
#include "media/export/exportservice.h"
#include "media/export/unfinishedexports.h"
#include "tests/childprocesses.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const char *const ChildEnv = "VVS_TEST_EXPORT_UNTIL_KILLED";
constexpr int ClipCount = 4;

bool runFfmpeg(const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, QStringList{u"-nostdin"_s, u"-v"_s, u"error"_s, u"-y"_s} + args);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// Every file and folder below, hidden ones included, relative to it.
QStringList everythingIn(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

qint64 partialBytes(const QString &folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(u".vvs-partial-"_s))
            bytes += QFileInfo(path).size();
    }
    return bytes;
}

QString cacheFolder(const QString &name)
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u'/' + name;
}

QString recoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/Recovery"_s;
}

void setNames()
{
    QCoreApplication::setOrganizationName(u"DizuVadad"_s);
    QCoreApplication::setApplicationName(u"DizuVadad Studio"_s);
}

} // namespace

namespace vvs {

class KilledRunTest : public QObject
{
    Q_OBJECT

public:
    // The child: an editor exporting "clip|destination|kind" with a graph
    // long enough for a script file, says so and works until it is killed.
    static int exportUntilKilled(int argc, char **argv)
    {
        QApplication app(argc, argv);
        setNames();
        const QStringList given = qEnvironmentVariable(ChildEnv).split(u'|');
        MainWindow window;
        Project project;
        QUuid track;
        for (const Track &t : std::as_const(project.tracks)) {
            if (t.kind == TrackKind::Video && track.isNull())
                track = t.id;
        }
        MediaAsset asset;
        asset.path = given.at(0);
        asset.kind = MediaKind::Video;
        asset.duration = 15 * TicksPerSecond;
        asset.width = 320;
        asset.height = 180;
        asset.frameRate = 30;
        project.addAsset(asset);
        for (int i = 0; i < ClipCount; ++i) {
            Clip *clip = project.findClip(project.addClip(track, asset.id, i * asset.duration));
            clip->sourceOut = asset.duration;
            for (int key = 0; key < 300; ++key)
                clip->transform.x.keyframes << Keyframe{key * 3000, double(key % 7), Interpolation::Linear};
        }
        ExportSettings settings;
        settings.crf = 10;
        if (given.at(2) == u"windows"_s)
            window.exportService->setMaxInputsPerRun(1);
        if (given.at(2) == u"frames"_s) {
            settings.container = ExportContainer::PngSequence;
            settings.codec = VideoCodec::PNG;
        }
        QString error;
        if (!window.exportService->start(project, given.at(1), &error, settings)) {
            std::fprintf(stdout, "refused: %s\n", qPrintable(error));
            return 2;
        }
        std::fprintf(stdout, "exporting\n");
        std::fflush(stdout);
        return app.exec();
    }

private slots:
    void initTestCase()
    {
        setNames();
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(u"clip.mp4"_s);
        QVERIFY(runFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x180:rate=30:duration=15"_s, u"-c:v"_s,
                           u"libx264"_s, u"-preset"_s, u"ultrafast"_s, m_clip}));
    }

    void nextStartLeavesNothingOfTheKilledRun_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("one run: partial file") << u"single"_s << u"film.mp4"_s;
        QTest::newRow("time windows: partial folder") << u"windows"_s << u"film.mp4"_s;
        QTest::newRow("PNG frames: partial folder") << u"frames"_s << u"frame_%05d.png"_s;
    }

    void nextStartLeavesNothingOfTheKilledRun()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QTemporaryDir out;
        // The user's own files, one of them named much like ours.
        for (const QString &own : {u"holiday.mp4"_s, u"notes.vvs-partial-mine.txt"_s}) {
            QFile file(out.filePath(own));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("mine");
        }
        const QStringList usersFiles = everythingIn(out.path());

        QProcess editor;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ChildEnv), m_clip + u'|' + out.filePath(name) + u'|' + kind);
        editor.setProcessEnvironment(environment);
        editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        editor.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(editor.waitForReadyRead(60000));
        QCOMPARE(editor.readLine().trimmed(), QByteArray("exporting"));
        const qint64 pid = editor.processId();
        const QList<qint64> ffmpeg = testing::childrenOf(pid);
        const auto cleanup = qScopeGuard([&ffmpeg] {
            for (const qint64 child : ffmpeg) {
                if (!testing::hasEnded(child))
                    ::kill(static_cast<pid_t>(child), SIGKILL);
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(partialBytes(out.path()) > 64 * 1024, 60000);

        ::kill(static_cast<pid_t>(pid), SIGKILL);
        QVERIFY(editor.waitForFinished(15000));
        for (const qint64 child : ffmpeg)
            QTRY_VERIFY_WITH_TIMEOUT(testing::hasEnded(child), 15000);
        // What the kill left: the debris this test is about.
        QVERIFY(everythingIn(out.path()) != usersFiles);
        QVERIFY(!everythingIn(cacheFolder(u"Graphs"_s)).filter(u"filtergraph-"_s).isEmpty());
        const QString childLock = u"session-%1.lock"_s.arg(pid);
        QVERIFY(QFile::exists(recoveryFolder() + u'/' + childLock));

        {
            MainWindow next;
            QCOMPARE(everythingIn(out.path()), usersFiles);
            QCOMPARE(everythingIn(cacheFolder(u"Graphs"_s)), QStringList());
            QCOMPARE(everythingIn(unfinishedExportNotesFolder()), QStringList());
            QVERIFY(!QFile::exists(recoveryFolder() + u'/' + childLock));
        }
    }

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

} // namespace vvs

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(ChildEnv))
        return vvs::KilledRunTest::exportUntilKilled(argc, argv);
    QApplication app(argc, argv);
    vvs::KilledRunTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedrun.moc"
