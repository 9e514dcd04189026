#pragma once

#include <functional>

class QCoreApplication;

namespace vvs {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a kill, Ctrl+C) into a clean
// end of the event loops (exit code 128 + the signal), so that the windows
// and their jobs are destroyed as on a normal end: running ffmpeg children
// are stopped and their partial files removed, rather than the process
// vanishing from under them. No question is asked: whoever sent the signal
// wants the program gone. The work set with setWorkBeforeTermination is done
// first. The same signal again ends the program at once, even while it is
// busy; one of the other two kinds changes nothing (a logout sends SIGTERM
// and then SIGHUP), so that the work is never cut short by it.
void quitOnTerminationSignals(QCoreApplication *app);

// What must not be lost when a signal ends the program (the editor writes
// its autosave). Runs on the GUI thread, once, before the event loops end;
// at once when a signal already came. Empty work clears it.
void setWorkBeforeTermination(std::function<void()> work);

// 128 + the signal that asked the program to end; 0 while none did. Code
// between event loops (start-up) checks it: a signal that came while no
// loop of the program's own was running would otherwise be forgotten by the
// next QCoreApplication::exec.
int terminationExitCode();

} // namespace vvs
