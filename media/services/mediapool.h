#pragma once

#include <QMetaObject>

#include <functional>

class QObject;
class QThreadPool;

namespace vvs {

// The threads that probe media and make their cache pictures, each task
// blocking on its FFmpeg runs. Not Qt's global pool: the raster paint engine
// hands parts of its own work to that pool and waits for them while the
// window paints, so a global pool full of an import's probes would freeze
// every repaint until the import ended. Owned by the application.
QThreadPool *mediaWorkPool();

// The threads of the source checks an export or a saved frame waits for,
// apart from the import's queue so that they never wait behind it.
QThreadPool *sourceCheckPool();

// Two threads for short work on pictures that would stall the window if it
// ran on the GUI thread: decoding a preview still, checking that a written
// picture is whole.
QThreadPool *pictureWorkPool();

// Ends the FFmpeg runs of the pool tasks for good: every run under way is
// told to stop at once (its child killed) and every later one fails without
// starting its program. The application's end does it before it waits for
// the pools, which would otherwise wait as long as a source takes to answer
// (a named pipe or a stalled network mount: until each run's time-out).
void endPoolRuns();
bool poolRunsEnded();
// Calls `onEnd` in the thread of `context` once endPoolRuns is called; for a
// run turning a local event loop of that thread. Connect before reading
// poolRunsEnded(), so that an end in between is not missed.
QMetaObject::Connection whenPoolRunsEnd(QObject *context, std::function<void()> onEnd);

} // namespace vvs
