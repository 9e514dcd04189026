#include "media/services/childlifetime.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace vvs {

void endWithThisProgram(QProcess &process, OnProgramEnd how)
{
    const pid_t parent = ::getpid();
    const int signal = how == OnProgramEnd::Finish ? SIGTERM : SIGKILL;
    // Runs in the child between fork and exec: async-signal-safe calls only.
    process.setChildProcessModifier([parent, signal] {
        ::prctl(PR_SET_PDEATHSIG, signal);
        // The parent may have gone before the line above took effect.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

} // namespace vvs
