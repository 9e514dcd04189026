#pragma once

#include <QByteArray>

#include <functional>

class QProcess;

namespace vvs {

class FfmpegLogScanner;

// Waits up to timeoutMs for a started ffmpeg child on a thread without an
// event loop (the probe's pool tasks). Its error output is read as it comes
// into `scan`, which keeps only a few lines, where QProcess would otherwise
// hold all of it until the end; each piece of standard output goes to
// `readOutput` when one is given. A run the scanner finds stuck on an input
// it cannot decode is killed, and so is one still running at the deadline.
// True when the run started and ended by itself in time.
bool waitReadingOutput(QProcess &process, FfmpegLogScanner &scan, int timeoutMs,
                       const std::function<void(const QByteArray &)> &readOutput = {});

} // namespace vvs
