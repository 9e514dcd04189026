// The ffmpeg children of an export end with the program, however it ends:
// the program is this test itself, started again as a child that exports
// a long timeline, then ended by a signal.
#include "app/terminationsignals.h"
#include "document/project.h"
#include "media/export/exportservice.h"
#include "tests/childprocesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace vvs;

namespace {

// The presence of this variable, not its value, turns the program into the exporting child. The
// parent sets it only in the environment of the process it starts, so a normal run never sees it.
const char *const ExportEnv = "VVS_TEST_EXPORT_THEN_WAIT";

// Gives false when ffmpeg cannot be started, takes longer than 60 seconds or ends with a non-zero
// exit code, so the caller needs only one check.
bool runFfmpeg(const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"),
                                                       QStringLiteral("error"), QStringLiteral("-y")}
                                               + args);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// The child: exports the clip (path in the environment, "source|destination")
// at a size that keeps ffmpeg busy, says so on its output and waits.
int exportThenWait(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quitOnTerminationSignals(&app);
    const QStringList paths = qEnvironmentVariable(ExportEnv).split(QLatin1Char('|'));
    Project project;
    project.width = 1920;
    project.height = 1080;
    MediaAsset asset;
    asset.path = paths.at(0);
    asset.kind = MediaKind::Video;
    // The asset is described by hand and has to match the clip that initTestCase() makes: 60
    // seconds, 320x180, 30 frames a second.
    asset.duration = 60 * TicksPerSecond;
    asset.width = 320;
    asset.height = 180;
    asset.frameRate = 30;
    project.addAsset(asset);
    QUuid track;
    for (const Track &t : std::as_const(project.tracks)) {
        // The isNull() test keeps the first video track; later ones do not replace it.
        if (t.kind == TrackKind::Video && track.isNull())
            track = t.id;
    }
    project.findClip(project.addClip(track, asset.id, 0))->sourceOut = asset.duration;

    ExportService exporter;
    ExportSettings settings;
    settings.crf = 10;
    QString error;
    // A refusal is also written to stdout, so the parent's comparison with "exporting" fails and
    // shows the reason.
    if (!exporter.start(project, paths.at(1), &error, settings)) {
        std::fprintf(stdout, "refused: %s\n", qPrintable(error));
        return 2;
    }
    std::fprintf(stdout, "exporting\n");
    // Into a pipe stdout is buffered, and the event loop comes next. Without the flush the parent
    // would wait its full 30 seconds for a line.
    std::fflush(stdout);
    return app.exec();
}

} // namespace

class TestChildProcessEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc2=size=320x180:rate=30:duration=60"), QStringLiteral("-c:v"),
                           QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), m_clip}));
    }

    void exportEndsWithTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("cleanEnd");
        QTest::newRow("SIGTERM: a clean stop") << int(SIGTERM) << true;
        QTest::newRow("SIGINT: a clean stop") << int(SIGINT) << true;
        // SIGKILL cannot be caught, so this row checks only that the children end and that no
        // finished film appears.
        QTest::newRow("SIGKILL: no chance to clean up") << int(SIGKILL) << false;
    }

    void exportEndsWithTheProgram()
    {
        QFETCH(int, signal);
        QFETCH(bool, cleanEnd);
        QTemporaryDir out;
        const QString destination = QDir(out.path()).filePath(QStringLiteral("film.mp4"));

        QProcess editor;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ExportEnv), m_clip + QLatin1Char('|') + destination);
        editor.setProcessEnvironment(environment);
        // Starts this same executable; the variable makes its main() take the export path instead
        // of the tests.
        editor.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(editor.waitForReadyRead(30000));
        QCOMPARE(editor.readLine().trimmed(), QByteArray("exporting"));
        // The children are listed while the editor still lives: once it is gone they get another
        // parent and could not be found through its pid.
        const QList<qint64> ffmpeg = testing::childrenOf(editor.processId());
        QVERIFY(!ffmpeg.isEmpty());
        // A failing run must not leave its orphans busy on the machine.
        const auto cleanup = qScopeGuard([&ffmpeg] {
            for (const qint64 pid : ffmpeg) {
                if (!testing::hasEnded(pid))
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
            }
        });
        // Well into the encoding, as a user ends an editor that is working.
        const auto partialWritten = [&out] {
            // Any file counts, hidden ones too, so the test does not depend on the name of the
            // partial file.
            for (const QFileInfo &file : QDir(out.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
                if (file.size() > 64 * 1024)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(partialWritten(), 120000);
        QTest::qWait(1000);

        ::kill(static_cast<pid_t>(editor.processId()), signal);
        QVERIFY(editor.waitForFinished(15000));
        if (cleanEnd) {
            QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
            // The exit code follows the shell's convention: SIGTERM is 15 and gives 143, SIGINT is
            // 2 and gives 130.
            QCOMPARE(editor.exitCode(), 128 + signal);
        }
        // The children may outlive the editor by a moment, so each is polled for up to 10 seconds.
        for (const qint64 pid : ffmpeg)
            QTRY_VERIFY2_WITH_TIMEOUT(testing::hasEnded(pid), qPrintable(QStringLiteral("ffmpeg %1 runs on").arg(pid)),
                                      10000);
        QVERIFY(!QFile::exists(destination));
        // A clean stop also takes the partial file away; a kill cannot.
        if (cleanEnd)
            QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

int main(int argc, char **argv)
{
    // Must come before the application object below, because exportThenWait() makes its own and a
    // process may hold only one.
    if (qEnvironmentVariableIsSet(ExportEnv))
        return exportThenWait(argc, argv);
    QCoreApplication app(argc, argv);
    TestChildProcessEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_childprocessend.moc"
