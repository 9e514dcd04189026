#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

namespace vvs {

// Reads what one ffmpeg run prints (its log and its progress lines, mixed)
// for what a user must hear of: the line that says why a failed run failed,
// inputs that turned out to be damaged while being read (ffmpeg reports them
// but gets past them with an exit code of 0), an input that lacks a stream
// the graph asks for, and a run stuck repeating one decode error, which
// ffmpeg does without end for a held picture it cannot decode. Only a few
// lines are kept, however much the run prints.
// The message of a run stopped because it could not decode `path`.
QString undecodableInputMessage(const QString &path);

class FfmpegLogScanner
{
public:
    // A run is stuck when one input's decode error came this many times, for
    // this long, without the output moving on.
    static constexpr int StuckRepeats = 200;
    static constexpr int StuckMs = 2000;

    // Starts a new run whose inputs, in order, are these files.
    void startRun(const QStringList &inputPaths);
    // Text as it arrives; lines may be split across calls.
    void add(const QString &text);
    // Whether the run has printed any line besides progress and metadata.
    bool printedLog() const { return !lastLine.isEmpty(); }

    // Why the run failed: the first line naming a cause (disk full, no
    // permission, a missing stream...), else the last line that reads like
    // an error and is not one of ffmpeg's generic endings ("Conversion
    // failed!"), else the last such ending; empty when no line reads like
    // an error.
    QString lastProblemLine() const;
    // Files of any run so far that ffmpeg found damaged, in the order found.
    QStringList damagedInputs() const { return damaged; }
    // Damage reported without naming an input.
    bool sawUnattributedDamage() const { return unattributedDamage; }
    // The input of this run that ffmpeg keeps failing to decode; empty
    // while there is none.
    QString stuckInput() const { return stuck; }
    // A sentence naming the file and the kind of stream (picture or sound)
    // the graph asked of it but that it does not have; empty when the run
    // did not fail so.
    QString missingStreamMessage() const { return missingStream; }

    // A run can also spin without a word: ffmpeg prints a repeated message
    // once, and opening a damaged picture for a held still may never end.
    // Stuck is then a run silent for `silentMs` right after an error, while
    // opening an input: the first input ffmpeg has not listed yet. True when
    // the run is (now) known to be stuck.
    bool checkSilence(qint64 silentMs);
    static constexpr qint64 StuckSilenceMs = 8000;

    // For tests: how soon a repeated decode error counts as stuck.
    void setStuckLimits(int repeats, int ms);

    // The input files of an ffmpeg argument list: each value after "-i".
    static QStringList inputPaths(const QStringList &arguments);

    // Why a failed run failed, as the user reads it, with the run's stuck
    // input or missing stream first; empty when the log says nothing
    // better than the exit code.
    QString failureSentence() const;

private:
    void addLine(const QString &line);
    void markDamaged(int input);
    void noteProgress(const QString &line);
    void noteDecodeError(int input);
    void noteStreamListing(const QString &line);
    void noteMissingStream(const QString &line);

    QStringList inputs;
    QString pending;
    QString causeLine;
    QString lastError;
    QString lastGenericEnd;
    QString lastLine;
    QStringList damaged;
    bool unattributedDamage = false;

    // Repeated decode errors of one input since the output last moved.
    int repeatedInput = -1;
    int repeats = 0;
    QElapsedTimer repeatingFor;
    QString lastOutTime;
    QString stuck;
    QElapsedTimer sinceOutput;
    int inputsListed = 0;
    bool lastLineWasError = false;
    int stuckRepeats = StuckRepeats;
    int stuckMs = StuckMs;

    // Stream kinds ffmpeg listed per input ("v", "a"), from "Stream #i:j" lines.
    QStringList listedKinds;
    bool listingInputs = false;
    QString missingStream;
};

} // namespace vvs
