#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

namespace vvs {

// Thumbnail icons for the media list, kept between rebuilds: the list is
// rebuilt on every structural edit, and decoding hundreds of thumbnail files
// each time would stall editing. Pictures are decoded off the GUI thread, in
// a small pool of their own (the shared one is busy with the import's
// probes), and each arrives as it is ready. A file that changed on disk is
// read again.
class LibraryThumbnails : public QObject
{
    Q_OBJECT

public:
    explicit LibraryThumbnails(QObject *parent = nullptr);
    ~LibraryThumbnails() override;

    // Asks for the icons of these pictures: those held and unchanged are
    // there at once, the others are decoded in the background and come with
    // loaded(); icons of other paths are forgotten.
    void load(const QStringList &paths);
    // The icon of a path's picture; null while it loads or where it does not.
    QIcon icon(const QString &path) const;
    bool isLoading() const { return !m_loading.isEmpty(); }

signals:
    // The path's picture was read; its icon (null when it did not load) is there now.
    void loaded(const QString &path);

private:
    struct Stamp
    {
        qint64 modifiedNs = 0;
        qint64 size = -1;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };
    struct Entry
    {
        Stamp stamp;
        QIcon icon;
    };
    static Stamp stampOf(const QString &path);
    void startLoading(const QString &path, const Stamp &stamp);

    QHash<QString, Entry> m_entries;
    QSet<QString> m_wanted;
    // Being decoded, with the stamp the file had when that began.
    QHash<QString, Stamp> m_loading;
    QThreadPool m_pool;
};

} // namespace vvs
