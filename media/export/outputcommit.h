#pragma once

#include <QString>

namespace vvs {

// "<base>.vvs-partial-<8 hex><.suffix>" next to the destination, with a fresh
// id at every call.
QString partialOutputPath(const QString &destinationPath);

// What a commit does with a file already at the destination's name.
enum class ExistingFiles { Replace, Keep };

// Puts the finished partial file in place of the destination in one rename,
// after flushing it to disk. On failure the destination is as it was and
// *error says why. With Keep, an existing destination fails the commit and
// sets *nameTaken, and the partial file stays for another try.
bool commitPartialFile(const QString &partialPath, const QString &destinationPath, QString *error = nullptr,
                       ExistingFiles existing = ExistingFiles::Replace, bool *nameTaken = nullptr);

// Moves every file of the work folder into the destination folder. Files of
// the same names are first moved into a backup folder there, so a failure
// part-way can put the destination folder back as it was. Other files of the
// destination folder are never touched. With Keep, a name the destination
// already holds fails the commit with nothing moved (or everything moved
// back) and sets *nameTaken.
bool commitPartialFrames(const QString &workFolder, const QString &destinationFolder, QString *error = nullptr,
                         ExistingFiles existing = ExistingFiles::Replace, bool *nameTaken = nullptr);

// Moves one file (or link) without replacing an existing target.
bool moveFile(const QString &from, const QString &to);

} // namespace vvs
