// The real program ended by a signal, as a logout or `kill` ends it: the
// unsaved edit survives in the recovery folder, the next start offers it,
// and a signal while that offer is on screen deletes nothing.

#include "document/project.h"
#include "programhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <csignal>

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

private:
    QDir recoveryFolder() const
    {
        return QDir(m_home->path(QStringLiteral("data/DizuVadad/DizuVadad Studio/Recovery")));
    }

    QStringList recoveryFiles() const { return recoveryFolder().entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    static void start(QProcess &editor, const QProcessEnvironment &environment)
    {
        editor.setProcessEnvironment(environment);
        editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        editor.setStandardOutputFile(QProcess::nullDevice());
        editor.start(QStringLiteral(VVS_STUDIO_EXECUTABLE), {});
        QVERIFY(editor.waitForStarted());
    }

    std::unique_ptr<ProgramHome> m_home;
};

QTEST_GUILESS_MAIN(SessionEndingTest)
#include "tst_sessionending.moc"
