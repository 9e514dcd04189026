#pragma once

#include <QString>
#include <QStringList>

class QProcess;

namespace vvs {

// The message of an ffmpeg that could not be started, when nothing more is
// known of why.
QString ffmpegStartFailureMessage();

// Why the system would not start ffmpeg, in the user's words: a command line
// too long for it (too many clips for one run), a program that is missing,
// one that is there but not allowed to run, one that is no program for this
// system, or else what the system said.
QString ffmpegStartFailureMessage(const QProcess &process, const QStringList &arguments);

// Whether the system would refuse to start a program with these arguments
// (Linux: one argument above 128 KiB, or all of them with the environment
// above the argument space).
bool exceedsCommandLine(const QStringList &arguments);

} // namespace vvs
