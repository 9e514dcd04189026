#pragma once

class QProcess;

namespace vvs {

// How a child learns that this program has ended: Kill ends it at once (its
// output was work in progress that nobody will use); Finish asks it to end
// (SIGTERM), so that ffmpeg closes a file the user keeps, as a recording.
enum class OnProgramEnd { Kill, Finish };

// Makes the child end when the thread that starts it ends, and so with this
// program however it ends, also by SIGKILL (the kernel's parent-death
// signal). Call before start().
void endWithThisProgram(QProcess &process, OnProgramEnd how = OnProgramEnd::Kill);

} // namespace vvs
