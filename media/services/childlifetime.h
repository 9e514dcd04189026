#pragma once

class QProcess;

namespace vvs {

// Makes the child end when the thread that starts it ends, and so with this
// program however it ends (also by SIGKILL): the kernel sends the child
// SIGTERM then, which lets ffmpeg close its output. Call before start().
void endWithThisProgram(QProcess &process);

} // namespace vvs
