#pragma once

#include <QString>
#include <QStringList>

namespace vvs {

// Reads what one ffmpeg run prints (its log and its progress lines, mixed)
// for the two things a user must hear of: the line that says why a failed
// run failed, and inputs that turned out to be damaged while being read,
// which ffmpeg reports but gets past with an exit code of 0.
class FfmpegLogScanner
{
public:
    // Starts a new run whose inputs, in order, are these files.
    void startRun(const QStringList &inputPaths);
    // Text as it arrives; lines may be split across calls.
    void add(const QString &text);

    // The last line that reads like an error, else the last log line.
    QString lastProblemLine() const;
    // Files of any run so far that ffmpeg found damaged, in the order found.
    QStringList damagedInputs() const { return damaged; }
    // Damage reported without naming an input.
    bool sawUnattributedDamage() const { return unattributedDamage; }

    // The input files of an ffmpeg argument list: each value after "-i".
    static QStringList inputPaths(const QStringList &arguments);

private:
    void addLine(const QString &line);
    void markDamaged(int input);

    QStringList inputs;
    QString pending;
    QString lastError;
    QString lastLine;
    QStringList damaged;
    bool unattributedDamage = false;
};

} // namespace vvs
