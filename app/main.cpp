#include "app/application.h"
#include "app/startup.h"
#include "app/terminationsignals.h"
#include "app/welcomedialog.h"
#include "mainwindow/mainwindow.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QSettings>
#include <QSplashScreen>
#include <QTimer>

int main(int argc, char *argv[])
{
    vvs::Application app(argc, argv);
    vvs::quitOnTerminationSignals(&app);

    const QByteArray screenshotPath = qgetenv("VVS_SCREENSHOT");
    const bool screenshotMode = !screenshotPath.isEmpty();

    QElapsedTimer splashShown;
    QSplashScreen splash;
    if (!screenshotMode) {
        const QPixmap picture(QStringLiteral(":/splash.png"));
        if (!picture.isNull()) {
            splash.setPixmap(picture);
            splash.show();
            splashShown.start();
            // Paint the splash before the slow construction below.
            app.processEvents(QEventLoop::AllEvents);
        }
    }

    vvs::MainWindow window;
    // A logout or a kill loses no edit: the unsaved work goes to the
    // session's autosave, offered at the next start.
    vvs::setWorkBeforeTermination([&window] { window.saveWorkBeforeEnd(); });
    // A signal may have come while the window asked its start-up question.
    if (const int code = vvs::terminationExitCode())
        return code;
    vvs::holdSplash(splash, splashShown);

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString project = vvs::projectToOpen(arguments);
    const bool opened = !project.isEmpty();
    // A project just recovered from an autosave is unsaved work: ask first.
    if (opened && window.maybeSave())
        window.openProject(project);
    if (const int code = vvs::terminationExitCode())
        return code;

    window.show();
    splash.finish(&window);

    if (!screenshotMode) {
        QSettings settings;
        const vvs::WelcomeDecision welcome = vvs::decideWelcome(settings, opened);
        if (welcome.show) {
            const bool firstRun = welcome.firstRun;
            QTimer::singleShot(0, &window, [&window, firstRun] { vvs::welcomeDialog(&window, firstRun); });
        }
        settings.setValue(QStringLiteral("ui/hasRun"), true);
    } else {
        if (const auto size = vvs::parseScreenshotSize(qgetenv("VVS_SCREENSHOT_SIZE")))
            window.resize(*size);
        QTimer::singleShot(800, &app, [&window, screenshotPath] {
            vvs::runScreenshotActions(&window, screenshotPath);
        });
    }

    if (const int code = vvs::terminationExitCode())
        return code;
    const int result = app.exec();
    vvs::setWorkBeforeTermination({});
    return result;
}
