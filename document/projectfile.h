#pragma once

#include <QByteArray>

namespace vvs {

class Project;

// The project's file object as compact JSON text, written straight to bytes
// (the same bytes QJsonDocument's compact form gives for Project::toJson).
// Without the modification time, two projects that differ only in when they
// were last stamped give equal text.
enum class ModifiedTime { Include, Leave };
QByteArray compactProjectJson(const Project &project, ModifiedTime modifiedTime);

// The same text as a render sees the project: only the media its clips use,
// without their cache files and without the modification time. Importing
// media or making thumbnails, waveforms and proxies leaves it unchanged.
QByteArray renderedProjectJson(const Project &project);

} // namespace vvs
