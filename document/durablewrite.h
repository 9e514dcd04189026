#pragma once

#include <QString>

class QFileDevice;

namespace vvs {

// Pushes everything written to an open file out of Qt's buffer and onto the
// disk: flush, then the file's error state, then fsync. False, with the
// system's reason in *error, when any byte did not get there (a full disk
// often shows only here, since small files stay buffered until the flush).
bool writeThroughToDisk(QFileDevice &file, QString *error);

} // namespace vvs
