#pragma once

#include "views/library/librarythumbnails.h"

#include <QListWidget>
#include <QUuid>

class QMimeData;

namespace vvs {

class Project;
struct MediaAsset;
struct ThemeTokens;

// The asset-id payload the timeline accepts: the ids in braced form, one a
// line, as UTF-8.
QMimeData *libraryDragMimeData(const QStringList &assetIds);

// The icon list of the project's media assets. It never changes the project:
// what the user does comes out as signals for the main window to act on.
class MediaLibraryWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit MediaLibraryWidget(Project *project, QWidget *parent = nullptr);

    // Brings the items up to date with the project's assets. Rows before the
    // first asset that was removed or moved keep their item (and so their
    // selection); the items after it are made anew.
    void refresh();

    // The payload of a drag of the selected items; null when none is selected.
    QMimeData *selectionMimeData() const;

signals:
    void filesDropped(QStringList paths);
    void assetActivated(QUuid id);
    void addAssetToTimeline(QUuid id);
    // A thumbnail picture was read in the background and its items show it
    // (or keep their placeholder, when it did not load).
    void thumbnailLoaded(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void paintEmptyHint();
    void showLoadedThumbnail(const QString &path);
    void showAsset(QListWidgetItem *entry, const MediaAsset &asset, const QIcon &icon, const ThemeTokens &tokens);

    Project *m_project = nullptr;
    LibraryThumbnails m_thumbnails;
    QHash<QString, QIcon> m_placeholders;
};

} // namespace vvs
