// The real program ended by a signal, as a logout or `kill` ends it: the
// unsaved edit survives in the recovery folder, also when a logout's SIGHUP
// comes while a large project's autosave is being written; the next start
// offers it, and a signal while that offer is on screen deletes nothing.
// Whatever a source does, the program and its children are gone within
// seconds of a quit or a signal.

#include "document/project.h"
#include "programhome.h"
#include "tests/childprocesses.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

#ifndef VVS_STUDIO_EXECUTABLE
#error "VVS_STUDIO_EXECUTABLE must name the program"
#endif

using vvs::testing::ProgramHome;

namespace {

constexpr int WaitMs = 60000;

// The id of a window whose title matches the pattern, once one is there;
// empty when none comes.
QString waitForWindow(const QString &titlePattern)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                              QStringLiteral("--name"), titlePattern});
    if (!xdotool.waitForFinished(WaitMs)) {
        xdotool.kill();
        xdotool.waitForFinished();
        return {};
    }
    return QString::fromLatin1(xdotool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
}

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(WaitMs) && process.exitCode() == 0;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int videoTracksIn(const QString &path)
{
    vvs::Project project;
    if (!project.load(path))
        return -1;
    return int(std::count_if(project.tracks.cbegin(), project.tracks.cend(),
                             [](const vvs::Track &track) { return track.kind == vvs::TrackKind::Video; }));
}

// Saves a project of one video source and `clips` clips of it; the source
// need not exist, nor be a file.
bool saveProjectOfClips(const QString &path, const QString &source, int clips)
{
    vvs::Project project;
    vvs::MediaAsset asset;
    asset.path = source;
    asset.displayName = QFileInfo(source).fileName();
    asset.kind = vvs::MediaKind::Video;
    asset.duration = vvs::TicksPerSecond;
    asset.width = 160;
    asset.height = 90;
    asset.frameRate = 25;
    asset.hasAudio = true;
    project.addAsset(asset);
    const QUuid track = project.tracks.first().id;
    for (int i = 0; i < clips; ++i)
        project.addClip(track, asset.id, i * asset.duration);
    return project.save(path);
}

// The program's children that have `path` among their arguments.
QList<qint64> childrenReading(qint64 parent, const QString &path)
{
    QList<qint64> reading;
    for (const qint64 child : vvs::testing::childrenOf(parent)) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(child));
        if (commandLine.open(QIODevice::ReadOnly)
            && commandLine.readAll().split('\0').contains(QFile::encodeName(path)))
            reading << child;
    }
    return reading;
}

} // namespace

class SessionEndingTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<ProgramHome>();
        QSettings settings(m_home->settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("ui/language"), QStringLiteral("en"));
        settings.setValue(QStringLiteral("ui/hasRun"), true);
        settings.setValue(QStringLiteral("ui/showWelcome"), false);
    }

    void editSurvivesTheSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM (kill)") << int(SIGTERM);
        QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
        QTest::newRow("SIGHUP (logout)") << int(SIGHUP);
    }

    // A new project gets a second video track, long before any autosave
    // would run; then the signal.
    void editSurvivesTheSignal()
    {
        QFETCH(int, signal);
        QProcessEnvironment edit = m_home->environment();
        edit.insert(QStringLiteral("VVS_SCREENSHOT"), m_home->path(QStringLiteral("shot.png")));
        edit.insert(QStringLiteral("VVS_SCREENSHOT_ACTION"), QStringLiteral("+ Video track"));
        edit.insert(QStringLiteral("VVS_SCREENSHOT_DELAY_MS"), QStringLiteral("600000"));
        QProcess editor;
        start(editor, edit);
        QVERIFY(!waitForWindow(QStringLiteral("^\\*Untitled — ")).isEmpty());
        const QString autosave = QStringLiteral("session-%1.autosave.vvp").arg(editor.processId());
        QCOMPARE(recoveryFiles(), QStringList{QStringLiteral("session-%1.lock").arg(editor.processId())});

        ::kill(pid_t(editor.processId()), signal);
        QVERIFY(editor.waitForFinished(WaitMs));
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), 128 + signal);
        // The edit, and no lock of a program that is gone.
        QCOMPARE(recoveryFiles(), QStringList{autosave});
        QCOMPARE(videoTracksIn(recoveryFolder().filePath(autosave)), 2);

        // The next start offers it, and Yes brings the edit back.
        QProcess next;
        start(next, m_home->environment());
        const QString question = waitForWindow(QStringLiteral("^Recovery available$"));
        QVERIFY(!question.isEmpty());
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), question}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY(!waitForWindow(QStringLiteral("^\\*Recovered project — ")).isEmpty());
        const QString nextAutosave = QStringLiteral("session-%1.autosave.vvp").arg(next.processId());
        ::kill(pid_t(next.processId()), SIGTERM);
        QVERIFY(next.waitForFinished(WaitMs));
        QCOMPARE(next.exitCode(), 128 + SIGTERM);
        QCOMPARE(recoveryFiles(), QStringList{nextAutosave});
        QCOMPARE(videoTracksIn(recoveryFolder().filePath(nextAutosave)), 2);
    }

    // The question is closed by the program's end, not answered: the only
    // copy of the unsaved work stays, and the program ends at once.
    void signalDuringTheRecoveryQuestionKeepsTheFile()
    {
        QVERIFY(QDir().mkpath(recoveryFolder().path()));
        const QString orphan = recoveryFolder().filePath(QStringLiteral("session-999999.autosave.vvp"));
        vvs::Project work;
        work.addMarker(0, QStringLiteral("unsaved work"));
        QVERIFY(work.save(orphan));
        const QByteArray bytes = readFile(orphan);

        QProcess editor;
        start(editor, m_home->environment());
        QVERIFY(!waitForWindow(QStringLiteral("^Recovery available$")).isEmpty());
        ::kill(pid_t(editor.processId()), SIGTERM);
        QVERIFY(editor.waitForFinished(WaitMs));
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), 128 + SIGTERM);
        QCOMPARE(readFile(orphan), bytes);
        QCOMPARE(recoveryFiles(), QStringList{QStringLiteral("session-999999.autosave.vvp")});
    }

    void largeProjectEditSurvivesTwoSignals_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("delayMs");
        // A logout: SIGTERM, then SIGHUP while the autosave is being written.
        QTest::newRow("SIGTERM, SIGHUP at once") << int(SIGTERM) << int(SIGHUP) << 0;
        QTest::newRow("SIGTERM, SIGHUP 0.1 s later") << int(SIGTERM) << int(SIGHUP) << 100;
        QTest::newRow("SIGTERM, SIGHUP 0.4 s later") << int(SIGTERM) << int(SIGHUP) << 400;
        // A user who presses Ctrl+C again wants the program gone, now.
        QTest::newRow("Ctrl+C twice") << int(SIGINT) << int(SIGINT) << 100;
    }

    // One edit of a 5,000-clip project, then two signals while its
    // autosave (seconds of writing) is under way.
    void largeProjectEditSurvivesTwoSignals()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, delayMs);
        // 23 MB, as a long film's project. Its source is offline, so that
        // the project stays as saved until the edit.
        QTemporaryDir work;
        const QString film = QDir(work.path()).filePath(QStringLiteral("film.vvp"));
        QVERIFY(saveProjectOfClips(film, QDir(work.path()).filePath(QStringLiteral("gone.mp4")), 5000));
        QVERIFY2(QFileInfo(film).size() > 20 * 1024 * 1024, qPrintable(QString::number(QFileInfo(film).size())));

        QProcessEnvironment edit = m_home->environment();
        edit.insert(QStringLiteral("VVS_SCREENSHOT"), m_home->path(QStringLiteral("shot.png")));
        edit.insert(QStringLiteral("VVS_SCREENSHOT_ACTION"), QStringLiteral("+ Video track"));
        edit.insert(QStringLiteral("VVS_SCREENSHOT_DELAY_MS"), QStringLiteral("600000"));
        QProcess editor;
        start(editor, edit, {film});
        const auto stop = qScopeGuard([&editor] {
            if (editor.state() != QProcess::NotRunning) {
                editor.kill();
                editor.waitForFinished();
            }
        });
        QVERIFY(!waitForWindow(QStringLiteral("^\\*film — ")).isEmpty());
        const QString autosave = QStringLiteral("session-%1.autosave.vvp").arg(editor.processId());

        ::kill(pid_t(editor.processId()), first);
        if (delayMs > 0)
            QTest::qWait(delayMs);
        ::kill(pid_t(editor.processId()), second);
        QVERIFY(editor.waitForFinished(WaitMs));
        if (first == second) {
            // Ended by the second signal itself, long before the autosave
            // could have been written.
            QCOMPARE(editor.exitStatus(), QProcess::CrashExit);
            QCOMPARE(editor.exitCode(), second);
            return;
        }
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        // Signals sent together may be taken in either order.
        QVERIFY2(editor.exitCode() == 128 + first || (delayMs == 0 && editor.exitCode() == 128 + second),
                 qPrintable(QString::number(editor.exitCode())));
        QCOMPARE(recoveryFiles(), QStringList{autosave});
        QCOMPARE(videoTracksIn(recoveryFolder().filePath(autosave)), 2);
    }

    void blockingSourceDoesNotHoldTheEnd_data()
    {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("quit") << false;
        QTest::newRow("SIGTERM") << true;
    }

    // A source that is a named pipe nobody writes to: every ffmpeg run on
    // it waits for ever (as on a stalled network mount), until its own
    // time-out. The end kills those runs rather than waiting for them.
    void blockingSourceDoesNotHoldTheEnd()
    {
        QFETCH(bool, bySignal);
        QTemporaryDir work;
        const QString pipe = QDir(work.path()).filePath(QStringLiteral("stalled.mp4"));
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        const QString film = QDir(work.path()).filePath(QStringLiteral("film.vvp"));
        QVERIFY(saveProjectOfClips(film, pipe, 1));

        // Screenshot mode quits the way the window's close does, here once
        // the runs on the pipe have long started.
        QProcessEnvironment environment = m_home->environment();
        const QString shot = m_home->path(QStringLiteral("shot.png"));
        environment.insert(QStringLiteral("VVS_SCREENSHOT"), shot);
        environment.insert(QStringLiteral("VVS_SCREENSHOT_ACTION"), QStringLiteral(";"));
        environment.insert(QStringLiteral("VVS_SCREENSHOT_DELAY_MS"),
                           bySignal ? QStringLiteral("600000") : QStringLiteral("4000"));
        QProcess editor;
        start(editor, environment, {film});
        QList<qint64> children;
        const auto cleanup = qScopeGuard([&editor, &children] {
            if (editor.state() != QProcess::NotRunning) {
                editor.kill();
                editor.waitForFinished();
            }
            for (const qint64 pid : std::as_const(children)) {
                if (!vvs::testing::hasEnded(pid))
                    ::kill(pid_t(pid), SIGKILL);
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(!childrenReading(editor.processId(), pipe).isEmpty(), WaitMs);
        children = vvs::testing::childrenOf(editor.processId());

        QElapsedTimer sinceEnd;
        if (bySignal) {
            ::kill(pid_t(editor.processId()), SIGTERM);
        } else {
            // The picture is saved right before the quit.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(shot), WaitMs);
            children << vvs::testing::childrenOf(editor.processId());
        }
        sinceEnd.start();
        QVERIFY(editor.waitForFinished(20000));
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), bySignal ? 128 + SIGTERM : 0);
        for (const qint64 pid : std::as_const(children))
            QTRY_VERIFY2_WITH_TIMEOUT(vvs::testing::hasEnded(pid), qPrintable(QStringLiteral("%1 runs on").arg(pid)),
                                      2000);
        QVERIFY2(sinceEnd.elapsed() < 8000, qPrintable(QString::number(sinceEnd.elapsed())));
    }

private:
    QDir recoveryFolder() const
    {
        return QDir(m_home->path(QStringLiteral("data/DizuVadad/DizuVadad Studio/Recovery")));
    }

    QStringList recoveryFiles() const { return recoveryFolder().entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    static void start(QProcess &editor, const QProcessEnvironment &environment, const QStringList &arguments = {})
    {
        editor.setProcessEnvironment(environment);
        editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        editor.setStandardOutputFile(QProcess::nullDevice());
        editor.start(QStringLiteral(VVS_STUDIO_EXECUTABLE), arguments);
        QVERIFY(editor.waitForStarted());
    }

    std::unique_ptr<ProgramHome> m_home;
};

QTEST_GUILESS_MAIN(SessionEndingTest)
#include "tst_sessionending.moc"
