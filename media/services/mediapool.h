#pragma once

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

} // namespace vvs
