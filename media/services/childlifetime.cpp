#include "media/services/childlifetime.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vvs {

void endWithThisProgram(QProcess &process, OnProgramEnd how, ChildPriority priority)
{
    const pid_t parent = ::getpid();
    const int signal = how == OnProgramEnd::Finish ? SIGTERM : SIGKILL;
    const bool background = priority == ChildPriority::Background;
    // Runs in the child between fork and exec: async-signal-safe calls only.
    process.setChildProcessModifier([parent, signal, background] {
        if (background)
            ::setpriority(PRIO_PROCESS, 0, ::getpriority(PRIO_PROCESS, 0) + BackgroundNiceness);
        ::prctl(PR_SET_PDEATHSIG, signal);
        // The parent may have gone before the line above took effect.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

} // namespace vvs
