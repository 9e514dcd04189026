#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QElapsedTimer;
class QSettings;
class QSplashScreen;
class QWidget;

namespace vvs {

// ---- Decisions of the start-up sequence -----------------------------------

// The first argument that ends in ".vvp" (any case) and names an existing
// file or folder, as an absolute path; empty when there is none. The
// program itself is not in the list.
QString projectToOpen(const QStringList &arguments);

struct WelcomeDecision
{
    bool show = false;
    bool firstRun = false;
};

// Always on the first run; later only when no project was opened and the
// user still wants it. "ui/showWelcome" is read only in that last case.
WelcomeDecision decideWelcome(const QSettings &settings, bool projectOpened);

// How long the splash must still stay up after elapsedMs of showing.
int remainingSplashMs(qint64 elapsedMs);

// Keeps a visible splash up until the minimum time has passed, running the
// event loop meanwhile so queued start-up work gets done.
void holdSplash(const QSplashScreen &splash, const QElapsedTimer &shown);

// ---- Screenshot mode ------------------------------------------------------

// "1280x720" -> 1280 x 720; a part that is not a number reads as 0. Anything
// that does not split into exactly two parts at a lower-case x gives none.
std::optional<QSize> parseScreenshotSize(const QByteArray &value);

QStringList screenshotActionNames(const QByteArray &value);

// No wait without actions; with actions at least 600 ms.
int screenshotDelayMs(const QByteArray &actions, int requestedDelayMs);

// Triggers the actions named in VVS_SCREENSHOT_ACTION, then queues the capture.
void runScreenshotActions(QWidget *window, const QByteArray &path);

// Saves the window and every other visible top-level window, then quits.
void captureScreenshots(QWidget *window, const QByteArray &path);

} // namespace vvs
