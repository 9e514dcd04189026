/*
 * Tests the screenshot mode at two levels. The first test calls captureScreenshots on widgets in
 * this process; the others start the real program with its settings in a ProgramHome, steer it
 * through VVS_SCREENSHOT variables, and then judge it from outside by exit code, saved pictures
 * and the settings file. Settings must be written before the program starts and read back through
 * a new QSettings afterwards, because the file is the channel between the two processes.
 */
#include "app/startup.h"
#include "document/project.h"
#include "programhome.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using vvs::testing::ProgramHome;

#ifndef VVS_STUDIO_EXECUTABLE
#error "VVS_STUDIO_EXECUTABLE must name the program"
#endif

namespace {

// A missing or unreadable picture gives 0x0, so a size comparison also proves that the file was
// saved.
QSize pictureSize(const QString &path)
{
    return QImage(path).size();
}

} // namespace

class ScreenshotModeTest : public QObject
{
    Q_OBJECT

private slots:
    // The main window is saved at the path, every other visible top-level
    // window at the path followed by ".<n>.png" from 2.
    void capturesEveryVisibleWindow_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << u"main.png"_s;
        // "%2" is a placeholder to QString::arg, so a path used as a format string would be
        // altered. The extra windows must land at "shot%2.png.2.png" and "shot%2.png.3.png".
        QTest::newRow("percent sign in the name") << u"shot%2.png"_s;
    }

    void capturesEveryVisibleWindow()
    {
        QFETCH(QString, fileName);
        QTemporaryDir folder;
        const QString path = folder.filePath(fileName);

        QWidget main;
        main.resize(320, 200);
        main.show();
        QWidget tool;
        tool.resize(160, 90);
        tool.show();
        QDialog dialog;
        dialog.resize(140, 110);
        dialog.show();
        // Never shown, so it must not be captured: three visible windows use the plain path, ".2"
        // and ".3", and ".4" must not exist.
        QWidget hidden;
        hidden.resize(50, 50);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        vvs::captureScreenshots(&main, QFile::encodeName(path));

        QCOMPARE(pictureSize(path), QSize(320, 200));
        // The order of the other windows is not fixed, so both sizes are looked for in either
        // file.
        const QList<QSize> others = {pictureSize(path + u".2.png"_s), pictureSize(path + u".3.png"_s)};
        QVERIFY2(others.contains(QSize(160, 90)) && others.contains(QSize(140, 110)), "other windows not saved");
        QVERIFY(!QFile::exists(path + u".4.png"_s));
    }

    // The real program, unattended: it starts, resizes, triggers actions,
    // saves its picture, quits with 0 and leaves the first-run flag alone.
    void programRunsUnattended_data()
    {
        // A null size, actions or delay leaves its variable out of the environment that the test
        // builds.
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<QByteArray>("actions");
        QTest::addColumn<QByteArray>("delay");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QStringList>("recentAfter"); // preset: {old.vvp}
        QTest::addColumn<int>("minimumMs");

        const QStringList keep{u"old.vvp"_s};
        QTest::newRow("size") << "1280x720"_ba << QByteArray() << QByteArray() << QStringList{} << QSize(1280, 720)
                              << keep << 800;
        QTest::newRow("no size") << QByteArray() << QByteArray() << QByteArray() << QStringList{} << QSize(1440, 900)
                                 << keep << 800;
        // Malformed sizes give the same 1440x900 picture as no size at all.
        QTest::newRow("capital X ignored") << "1280X720"_ba << QByteArray() << QByteArray() << QStringList{}
                                           << QSize(1440, 900) << keep << 800;
        QTest::newRow("three parts ignored") << "1x2x3"_ba << QByteArray() << QByteArray() << QStringList{}
                                             << QSize(1440, 900) << keep << 800;
        // The width is still used when the height is missing, and the height then ends at 650.
        QTest::newRow("missing height: window minimum") << "1280x"_ba << QByteArray() << QByteArray()
                                                        << QStringList{} << QSize(1280, 650) << keep << 800;
        // An unknown entry is skipped without stopping the chain: the next one still runs and
        // empties the recent list. The time limit rises from 800 to 1400 ms.
        QTest::newRow("action by its text") << QByteArray() << "No such entry;Empty the list"_ba << QByteArray()
                                            << QStringList{} << QSize(1440, 900) << QStringList{} << 1400;
        // Empty entries trigger nothing, yet the delay still counts: 800 + 2500 = 3300 ms.
        QTest::newRow("separators only, long delay") << QByteArray() << ";;"_ba << "2500"_ba << QStringList{}
                                                     << QSize(1440, 900) << keep << 3300;
        // "a.txt" is passed over, "B.VVP" is accepted despite its capitals and goes to the front
        // of the recent list, and "c.vvp" is not opened.
        QTest::newRow("first project argument opens")
            << QByteArray() << QByteArray() << QByteArray() << QStringList{u"a.txt"_s, u"B.VVP"_s, u"c.vvp"_s}
            << QSize(1440, 900) << QStringList{u"B.VVP"_s, u"old.vvp"_s} << 800;
    }

    void programRunsUnattended()
    {
        QFETCH(QByteArray, size);
        QFETCH(QByteArray, actions);
        QFETCH(QByteArray, delay);
        QFETCH(QStringList, arguments);
        QFETCH(QSize, picture);
        QFETCH(QStringList, recentAfter);
        QFETCH(int, minimumMs);

        ProgramHome home;
        // Both projects exist on disk, so the absence of c.vvp from the recent list cannot be
        // blamed on a missing file.
        for (const QString &name : {u"B.VVP"_s, u"c.vvp"_s}) {
            vvs::Project project;
            QVERIFY(project.save(home.path(name)));
        }
        {
            // The inner scope matters: destroying the QSettings writes the file before the program
            // reads it. English is set because the actions are named by their English texts.
            QSettings settings(home.settingsFile(), QSettings::IniFormat);
            settings.setValue(u"ui/language"_s, u"en"_s);
            settings.setValue(u"io/recentProjects"_s, QStringList{home.path(u"old.vvp"_s)});
        }

        QProcessEnvironment env = home.environment();
        const QString shot = home.path(u"shots/main window.png"_s);
        QDir().mkpath(home.path(u"shots"_s));
        env.insert(u"VVS_SCREENSHOT"_s, shot);
        if (!size.isNull())
            env.insert(u"VVS_SCREENSHOT_SIZE"_s, QString::fromLatin1(size));
        if (!actions.isNull())
            env.insert(u"VVS_SCREENSHOT_ACTION"_s, QString::fromLatin1(actions));
        if (!delay.isNull())
            env.insert(u"VVS_SCREENSHOT_DELAY_MS"_s, QString::fromLatin1(delay));

        QProcess program;
        program.setProcessEnvironment(env);
        // Relative arguments such as "B.VVP" resolve against this folder, which is why the
        // expected recent paths lie in the home.
        program.setWorkingDirectory(home.path(QString()));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        program.start(QStringLiteral(VVS_STUDIO_EXECUTABLE), arguments);
        // Also fails if the program could not be started.
        QVERIFY(program.waitForFinished(60000));
        // Taken before the checks so that loading the picture does not count. The value includes
        // program start-up, so it can only show that the program did not quit too early.
        const qint64 took = clock.elapsed();

        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(pictureSize(shot), picture);
        QVERIFY2(took >= minimumMs, qPrintable(u"took %1 ms"_s.arg(took)));

        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        QVERIFY(!settings.contains(u"ui/hasRun"_s));
        QVERIFY(!settings.contains(u"ui/showWelcome"_s));
        // Order counts here, with the newest project first. A missing key reads as an empty list,
        // so the emptied case passes whether the key was removed or cleared.
        QStringList expected;
        for (const QString &name : recentAfter)
            expected << home.path(name);
        QCOMPARE(settings.value(u"io/recentProjects"_s).toStringList(), expected);
    }

    // A project on the command line and a chain of View entries: the scopes
    // tab, then the preview in a window of its own. Both windows are saved
    // and neither picture is one flat colour.
    void projectAndMenuChain()
    {
        ProgramHome home;
        {
            vvs::Project project;
            project.addMarker(0, u"start"_s);
            QVERIFY(project.save(home.path(u"film.vvp"_s)));
            QSettings settings(home.settingsFile(), QSettings::IniFormat);
            settings.setValue(u"ui/language"_s, u"en"_s);
        }
        QProcessEnvironment env = home.environment();
        const QString shot = home.path(u"chain.png"_s);
        env.insert(u"VVS_SCREENSHOT"_s, shot);
        // Entries run from left to right, and the second one opens the window that is saved as
        // ".2.png".
        env.insert(u"VVS_SCREENSHOT_ACTION"_s, u"Show the scopes;Put the preview in a window of its own"_s);
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VVS_STUDIO_EXECUTABLE), {home.path(u"film.vvp"_s)});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        for (const QString &path : {shot, shot + u".2.png"_s}) {
            const QImage picture(path);
            QVERIFY2(!picture.isNull(), qPrintable(path));
            // The default fast scaling picks existing pixels instead of blending them, so the
            // colours counted are real ones. At most 1024 samples are taken, and five different
            // colours are enough to pass.
            const QImage small = picture.scaled(32, 32);
            QSet<QRgb> colours;
            for (int y = 0; y < small.height(); ++y)
                for (int x = 0; x < small.width(); ++x)
                    colours.insert(small.pixel(x, y));
            QVERIFY2(colours.size() > 4, qPrintable(path));
        }
        QCOMPARE(QImage(shot + u".2.png"_s).size(), QSize(960, 600));
        QVERIFY(QSettings(home.settingsFile(), QSettings::IniFormat)
                    .value(u"io/recentProjects"_s)
                    .toStringList()
                    .contains(home.path(u"film.vvp"_s)));
    }

    // A normal start (an empty VVS_SCREENSHOT counts as unset) marks the
    // first run done and keeps running until closed.
    void normalStartMarksFirstRunDone()
    {
        ProgramHome home;
        QProcessEnvironment env = home.environment();
        env.insert(u"VVS_SCREENSHOT"_s, QString());
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VVS_STUDIO_EXECUTABLE), QStringList{});
        QVERIFY(program.waitForStarted());
        // Each attempt builds a new QSettings, so a value written by the other process is picked
        // up as soon as it reaches the file.
        QTRY_VERIFY_WITH_TIMEOUT(
            QSettings(home.settingsFile(), QSettings::IniFormat).value(u"ui/hasRun"_s).toBool(), 30000);
        // The polling above runs the event loop, so an exit in the meantime would already show in
        // the state.
        QCOMPARE(program.state(), QProcess::Running);
        // A normal start does not quit by itself, so the test ends it and waits; destroying a
        // QProcess that is still running prints a warning.
        program.kill();
        program.waitForFinished();
    }
};

// Creates the QApplication that the in-process widget test needs.
QTEST_MAIN(ScreenshotModeTest)
#include "tst_screenshotmode.moc"
