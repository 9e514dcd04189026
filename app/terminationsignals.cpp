#include "app/terminationsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace vvs {

namespace {

constexpr int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler may only write to a descriptor; the event loop reads it.
int signalPipe[2] = {-1, -1};
int receivedSignal = 0;
std::function<void()> workBeforeTermination;

void onTerminationSignal(int number)
{
    // The interrupted code may be about to read errno.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = savedErrno;
}

void runWork()
{
    // Taken out first: the work runs once, even if it ends up here again.
    const std::function<void()> work = std::exchange(workBeforeTermination, {});
    if (work)
        work();
}

} // namespace

void quitOnTerminationSignals(QCoreApplication *app)
{
    if (signalPipe[0] >= 0
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [notifier] {
        unsigned char number = 0;
        if (::read(signalPipe[1], &number, 1) != 1)
            return;
        notifier->setEnabled(false);
        // The same signal again ends the program at once (a second Ctrl+C
        // when the work or the clean end takes too long). One of another
        // kind does not: a logout sends SIGHUP right after SIGTERM, and the
        // autosave of a large project, seconds of writing, must not die half
        // written. Those stay caught, and their bytes are never read.
        ::signal(number, SIG_DFL);
        receivedSignal = number;
        runWork();
        // exit(), not quit(): quit() first asks every window to close, and
        // a window with a running export would ask the user. exit() also
        // ends the loops of open dialogs, whose questions count as not
        // answered.
        QCoreApplication::exit(128 + number);
        // A signal handled in start-up code that processes events outside
        // any loop of ours (a splash waiting for its window) would be
        // forgotten by the main loop, which starts afresh: it ends that loop
        // as soon as it runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [number] { QCoreApplication::exit(128 + number); }, Qt::QueuedConnection);
    });

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int handled : HandledSignals)
        ::sigaction(handled, &action, nullptr);
}

void setWorkBeforeTermination(std::function<void()> work)
{
    workBeforeTermination = std::move(work);
    if (receivedSignal != 0)
        runWork();
}

int terminationExitCode()
{
    return receivedSignal == 0 ? 0 : 128 + receivedSignal;
}

} // namespace vvs
