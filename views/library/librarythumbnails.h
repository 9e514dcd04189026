#pragma once

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QStringList>

namespace vvs {

// Thumbnail icons for the media list, kept between rebuilds: the list is
// rebuilt on every structural edit, and decoding hundreds of thumbnail files
// each time would stall editing. A file that changed on disk is read again.
class LibraryThumbnails
{
public:
    // Makes the icons of these pictures ready, decoding the ones not yet held
    // in parallel; icons of other paths are forgotten.
    void load(const QStringList &paths);
    // The icon of a loaded path's picture; null where the file does not load.
    QIcon icon(const QString &path) const;

private:
    struct Entry
    {
        QDateTime modified;
        qint64 size = -1;
        QIcon icon;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace vvs
