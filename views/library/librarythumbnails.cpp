#include "views/library/librarythumbnails.h"

#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

namespace vvs {

void LibraryThumbnails::load(const QStringList &paths)
{
    QHash<QString, Entry> kept;
    QStringList toLoad;
    QList<Entry> loading;
    QSet<QString> seen;
    for (const QString &path : paths) {
        if (seen.contains(path))
            continue;
        seen.insert(path);
        const QFileInfo info(path);
        Entry entry{info.lastModified(), info.exists() ? info.size() : -1, QIcon()};
        const auto old = m_entries.constFind(path);
        if (old != m_entries.constEnd() && old->modified == entry.modified && old->size == entry.size) {
            kept.insert(path, *old);
        } else if (entry.size >= 0) {
            toLoad << path;
            loading << entry;
        } else {
            kept.insert(path, entry); // missing: stays without icon until it appears
        }
    }

    // Decoding is the slow part and QImage may be read on any thread; the
    // pixmaps are made here, on the GUI thread.
    const QList<QImage> images = QtConcurrent::blockingMapped(toLoad, [](const QString &path) {
        return QImage(path);
    });
    for (qsizetype i = 0; i < toLoad.size(); ++i) {
        Entry entry = loading.at(i);
        if (!images.at(i).isNull())
            entry.icon = QIcon(QPixmap::fromImage(images.at(i)));
        kept.insert(toLoad.at(i), entry);
    }
    m_entries = kept;
}

QIcon LibraryThumbnails::icon(const QString &path) const
{
    return m_entries.value(path).icon;
}

} // namespace vvs
