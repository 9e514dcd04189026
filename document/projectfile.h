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

} // namespace vvs
