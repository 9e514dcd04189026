#pragma once

class QCoreApplication;

namespace vvs {

// Turns SIGTERM and SIGINT into a clean end of the event loops (exit code
// 128 + the signal), so that the windows and their jobs are destroyed as on
// a normal end: running ffmpeg children are stopped and their partial files
// removed, rather than the process vanishing from under them. No question
// is asked: whoever sent the signal wants the program gone.
void quitOnTerminationSignals(QCoreApplication *app);

} // namespace vvs
