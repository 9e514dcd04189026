#pragma once

class QProcess;

namespace vvs {

// How a child learns that this program has ended: Kill ends it at once (its
// output was work in progress that nobody will use); Finish asks it to end
// (SIGTERM), so that ffmpeg closes a file the user keeps, as a recording.
enum class OnProgramEnd { Kill, Finish };

// How the child shares the processor with the window. Background children
// (probes, pictures, previews, exports) give way to it: an import or an
// export keeps every core busy, and at the same priority the window waits
// behind them for a turn and stops answering for a tenth of a second at a
// time. A recording keeps pace with its source at Normal.
enum class ChildPriority { Background, Normal };

// How much nicer than this program a background child runs.
constexpr int BackgroundNiceness = 5;

// Makes the child end when the thread that starts it ends, and so with this
// program however it ends, also by SIGKILL (the kernel's parent-death
// signal), and gives it its priority. Call before start().
void endWithThisProgram(QProcess &process, OnProgramEnd how = OnProgramEnd::Kill,
                        ChildPriority priority = ChildPriority::Background);

} // namespace vvs
