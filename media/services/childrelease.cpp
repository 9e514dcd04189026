#include "media/services/childrelease.h"

#include <QProcess>

namespace vvs {

void releaseChild(QProcess *process, std::function<void()> afterEnd)
{
    if (!process)
        return;
    process->disconnect();
    process->setParent(nullptr);
    if (process->state() == QProcess::NotRunning) {
        // Later: this may run inside the process's own finished signal.
        process->deleteLater();
        if (afterEnd)
            afterEnd();
        return;
    }
    const auto ended = [process, afterEnd] {
        process->deleteLater();
        if (afterEnd)
            afterEnd();
    };
    // A child that never started reports only an error, not an end.
    QObject::connect(process, &QProcess::finished, process, ended);
    QObject::connect(process, &QProcess::errorOccurred, process, [process, ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended();
    });
    process->kill();
}

} // namespace vvs
