/*
 * Makes the small decisions of program start and turns a running window into image files. The
 * decision functions work from their parameters and hand back a value, while holdSplash and the
 * two screenshot functions act on the event loop and on live widgets. In screenshot mode
 * runScreenshotActions triggers the named actions and arms a timer; the timer runs
 * captureScreenshots, which saves the images and ends the program's event loop.
 */
#include "app/startup.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPixmap>
#include <QSettings>
#include <QSplashScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace vvs {

namespace {

constexpr int kMinimumSplashMs = 1200;
constexpr int kMinimumActionDelayMs = 600;

} // namespace

QString projectToOpen(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // Made absolute here: the recent-projects list must not depend on
        // the folder this run happened to start in.
        if (argument.endsWith(QLatin1String(".vvp"), Qt::CaseInsensitive) && QFileInfo::exists(argument))
            return QFileInfo(argument).absoluteFilePath();
    }
    return QString();
}

WelcomeDecision decideWelcome(const QSettings &settings, bool projectOpened)
{
    WelcomeDecision decision;
    // Only reads the flag: each call reports a first run until "ui/hasRun" holds true.
    decision.firstRun = !settings.value(QStringLiteral("ui/hasRun"), false).toBool();
    decision.show = decision.firstRun
        || (!projectOpened && settings.value(QStringLiteral("ui/showWelcome"), true).toBool());
    return decision;
}

int remainingSplashMs(qint64 elapsedMs)
{
    // 500 ms of showing leaves 700, and 1200 or more leaves 0. Comparing first keeps a very long
    // time away from the cast to int.
    return elapsedMs >= kMinimumSplashMs ? 0 : int(kMinimumSplashMs - elapsedMs);
}

void holdSplash(const QSplashScreen &splash, const QElapsedTimer &shown)
{
    if (!splash.isVisible())
        return;
    const int remaining = remainingSplashMs(shown.elapsed());
    if (remaining <= 0)
        return;
    QEventLoop wait;
    // Application exit ends this loop too, so returning does not prove that the minimum time has
    // passed.
    QTimer::singleShot(remaining, &wait, &QEventLoop::quit);
    wait.exec();
}

std::optional<QSize> parseScreenshotSize(const QByteArray &value)
{
    // Empty parts are kept so that they count: "x720" gives 0 x 720, while "1280x720x" has three
    // parts and gives none.
    const QStringList parts = QString::fromLocal8Bit(value).split(QLatin1Char('x'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    return QSize(parts.at(0).toInt(), parts.at(1).toInt());
}

QStringList screenshotActionNames(const QByteArray &value)
{
    // "A;;B;" gives A and B. Spaces stay part of a name, which must equal the action's text
    // exactly.
    return QString::fromLocal8Bit(value).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

int screenshotDelayMs(const QByteArray &actions, int requestedDelayMs)
{
    if (actions.isEmpty())
        return 0;
    // An unset delay arrives as 0 and becomes 600; 2000 stays 2000.
    return std::max(kMinimumActionDelayMs, requestedDelayMs);
}

void runScreenshotActions(QWidget *window, const QByteArray &path)
{
    const QByteArray actions = qgetenv("VVS_SCREENSHOT_ACTION");
    for (const QString &name : screenshotActionNames(actions)) {
        // Searched afresh for every name: an earlier action may have built
        // new ones.
        const QList<QAction *> candidates = window->findChildren<QAction *>();
        const auto match = std::find_if(candidates.cbegin(), candidates.cend(),
                                        [&name](const QAction *action) { return action->text() == name; });
        if (match != candidates.cend())
            (*match)->activate(QAction::Trigger);
    }
    const int delay = screenshotDelayMs(actions, qEnvironmentVariableIntValue("VVS_SCREENSHOT_DELAY_MS"));
    // With the window as context, the capture is dropped if the window is destroyed first. Even a
    // delay of 0 runs only once the event loop gets control.
    QTimer::singleShot(delay, window, [window, path] { captureScreenshots(window, path); });
}

void captureScreenshots(QWidget *window, const QByteArray &path)
{
    const QString target = QString::fromLocal8Bit(path);
    window->grab().save(target);
    // The main window counts as 1 but keeps the plain path; the others start at 2, so "shot.png"
    // is followed by "shot.png.2.png".
    int number = 1;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *other : windows) {
        if (other == window || !other->isVisible() || !other->isWindow())
            continue;
        ++number;
        // One arg() call: a "%" inside the path must not be filled in.
        other->grab().save(QStringLiteral("%1.%2.png").arg(target, QString::number(number)));
    }
    QCoreApplication::quit();
}

} // namespace vvs
