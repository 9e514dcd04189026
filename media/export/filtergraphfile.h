#pragma once

#include <QString>
#include <QStringList>

namespace vvs {

// Graphs longer than this (UTF-16 units) go to ffmpeg through a script file:
// Linux refuses a single command-line argument above 128 KiB.
constexpr qsizetype MaxInlineFilterGraphLength = 24000;

// Writes the graph as UTF-8 into a new "filtergraph-<id>.txt" in this
// process's folder under the per-user cache's "Graphs", through an atomic
// save. The file's path, or empty when it could not be written.
QString writeFilterGraphFile(const QString &graph);

// Removes the scripts of programs that no longer run (killed mid-run).
void removeAbandonedFilterGraphFiles();

// The arguments that hand the graph to ffmpeg: "-filter_complex" and the
// text, or, for a graph above the limit that could be written to a file,
// "-filter_complex_script" and that file. *graphFile receives the file (empty
// when none); the caller deletes it once the run has ended.
QStringList filterGraphArguments(const QString &graph, QString *graphFile);

} // namespace vvs
