#include "views/library/librarythumbnails.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QPixmap>
#include <QtConcurrent/QtConcurrentRun>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace vvs {

LibraryThumbnails::LibraryThumbnails(QObject *parent)
    : QObject(parent)
{
    // Two threads keep up with any import: a thumbnail is a small PNG.
    m_pool.setMaxThreadCount(2);
}

LibraryThumbnails::~LibraryThumbnails()
{
    // Pictures not yet begun are not read; one being read is a few milliseconds.
    m_pool.clear();
}

void LibraryThumbnails::load(const QStringList &paths)
{
    QHash<QString, Entry> kept;
    m_wanted.clear();
    for (const QString &path : paths) {
        if (m_wanted.contains(path))
            continue;
        m_wanted.insert(path);
        const Stamp stamp = stampOf(path);
        const auto old = m_entries.constFind(path);
        const bool held = old != m_entries.constEnd();
        if (held && old->stamp == stamp) {
            kept.insert(path, *old);
            continue;
        }
        if (stamp.size < 0) {
            kept.insert(path, Entry{stamp, QIcon()}); // missing: no icon until it appears
            continue;
        }
        // A picture remade on disk keeps showing the earlier one until the new one is read.
        if (held)
            kept.insert(path, *old);
        if (!m_loading.contains(path) || m_loading.value(path) != stamp)
            startLoading(path, stamp);
    }
    m_entries = kept;
}

// Every refresh of the list looks at every thumbnail: a plain stat, with no
// conversion of its time to a local date.
LibraryThumbnails::Stamp LibraryThumbnails::stampOf(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec, qint64(status.st_size)};
#else
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.lastModified().toMSecsSinceEpoch() * 1000000, info.size()};
#endif
}

void LibraryThumbnails::startLoading(const QString &path, const Stamp &stamp)
{
    m_loading.insert(path, stamp);
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, stamp] {
        const QImage image = watcher->result();
        watcher->deleteLater();
        // A later start for a newer file is the one that counts.
        if (m_loading.value(path) != stamp)
            return;
        m_loading.remove(path);
        if (!m_wanted.contains(path))
            return;
        // Pixmaps are made here, on the GUI thread; QImage may be read on any.
        m_entries.insert(path, Entry{stamp, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image))});
        emit loaded(path);
    });
    watcher->setFuture(QtConcurrent::run(&m_pool, [path] { return QImage(path); }));
}

QIcon LibraryThumbnails::icon(const QString &path) const
{
    return m_entries.value(path).icon;
}

} // namespace vvs
