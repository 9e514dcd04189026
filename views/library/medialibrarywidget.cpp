/*
 * Shows the project's media assets as an icon grid and turns clicks, drops and drags into signals
 * or drag payloads. Data flows one way: refresh() passes all thumbnail paths to m_thumbnails,
 * matches the existing rows against the assets and writes each row through showAsset(). Pictures
 * decoded later come in through showLoadedThumbnail(), which finds their rows by the path kept in
 * ThumbnailPathRole. Each item holds its asset id as a braced string in Qt::UserRole, and
 * activation, the context action, drags and the row matching all read it there. The list does not
 * watch the project, so refresh() has to be called after its assets change.
 */
#include "views/library/medialibrarywidget.h"

#include "app/text/translation.h"
#include "app/theme.h"
#include "document/project.h"

#include <QAction>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHash>
#include <QMimeData>
#include <QPainter>

namespace vvs {

namespace {

const QString kAssetIdsMimeType = QStringLiteral("application/x-velmvideo-asset-ids");
const QSize kIconSize(96, 54);
// Qt::UserRole itself holds the asset id, so the path takes the next role.
constexpr int ThumbnailPathRole = Qt::UserRole + 1;

QString placeholderWord(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Audio:
        return vvs::tr("音声");
    case MediaKind::Image:
        return vvs::tr("画像");
    default:
        return vvs::tr("動画");
    }
}

QColor placeholderColour(MediaKind kind, const ThemeTokens &tokens)
{
    switch (kind) {
    case MediaKind::Audio:
        return tokens.kindAudio;
    case MediaKind::Image:
        return tokens.kindImage;
    default:
        return tokens.kindVideo;
    }
}

QIcon placeholderIcon(MediaKind kind, const ThemeTokens &tokens)
{
    QPixmap pixmap(kIconSize);
    pixmap.fill(placeholderColour(kind, tokens));
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, placeholderWord(kind));
    return QIcon(pixmap);
}

QString kindName(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Video:
        return vvs::tr("ビデオ");
    case MediaKind::Audio:
        return vvs::tr("音声");
    case MediaKind::Image:
        return vvs::tr("画像");
    case MediaKind::Unknown:
        break;
    }
    return vvs::tr("ファイル");
}

QString assetToolTip(const MediaAsset &asset)
{
    // The multi-argument arg() fills all places in one pass, so a path that contains "%3" is shown
    // as it is. The last two lines stay blank for an online asset without a proxy.
    return QStringLiteral("%1\n%2\n%3\n%4")
        .arg(kindName(asset.kind), asset.path, asset.missing ? vvs::tr("オフライン") : QString(),
             asset.proxyPath.isEmpty() ? QString() : vvs::tr("プロキシ生成済み"));
}

} // namespace

// The caller owns the returned object until it hands it on, as startDrag() does to its QDrag.
QMimeData *libraryDragMimeData(const QStringList &assetIds)
{
    auto *data = new QMimeData;
    data->setData(kAssetIdsMimeType, assetIds.join(QLatin1Char('\n')).toUtf8());
    return data;
}

MediaLibraryWidget::MediaLibraryWidget(Project *project, QWidget *parent)
    : QListWidget(parent)
    , m_project(project)
{
    setAcceptDrops(true);
    setDragEnabled(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setViewMode(QListView::IconMode);
    setIconSize(kIconSize);
    setGridSize(QSize(120, 90));
    setWordWrap(true);

    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        emit assetActivated(QUuid::fromString(item->data(Qt::UserRole).toString()));
    });

    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *addToTimeline = new QAction(vvs::tr("Add to timeline"), this);
    connect(addToTimeline, &QAction::triggered, this, [this] {
        // The action works on the current item alone, even when several are selected, and does
        // nothing when there is no current item.
        if (QListWidgetItem *item = currentItem())
            emit addAssetToTimeline(QUuid::fromString(item->data(Qt::UserRole).toString()));
    });
    addAction(addToTimeline);
    connect(&m_thumbnails, &LibraryThumbnails::loaded, this, &MediaLibraryWidget::showLoadedThumbnail);
}

void MediaLibraryWidget::showLoadedThumbnail(const QString &path)
{
    const QIcon icon = m_thumbnails.icon(path);
    if (!icon.isNull()) {
        // The search does not stop at the first match, since several assets may name the same
        // thumbnail file. A null icon skips it, which leaves the placeholders in place.
        for (int row = 0; row < count(); ++row) {
            QListWidgetItem *entry = item(row);
            if (entry->data(ThumbnailPathRole).toString() == path)
                entry->setIcon(icon);
        }
    }
    emit thumbnailLoaded(path);
}

void MediaLibraryWidget::refresh()
{
    if (!m_project) {
        clear();
        return;
    }
    const QList<MediaAsset> &assets = m_project->assets;
    QStringList thumbnails;
    for (const MediaAsset &asset : assets) {
        if (!asset.thumbnailPath.isEmpty())
            thumbnails << asset.thumbnailPath;
    }
    // This has to come before the rows are filled: icon() below can only return what load() has
    // kept. It is called with an empty list too, so that icons no longer used are dropped.
    m_thumbnails.load(thumbnails);

    // Rows that show the same assets in the same order are brought up to
    // date where they stand and only the rest is built again: an import
    // adds its files one by one to a list of hundreds, and building every
    // row anew for each would stall the window more with every file.
    int kept = 0;
    // With rows A, B, C and assets A, C the count stops at 1: B and C are deleted below and C is
    // built anew at row 1.
    while (kept < count() && kept < assets.size()
           && item(kept)->data(Qt::UserRole).toString() == assets.at(kept).id.toString(QUuid::WithBraces))
        ++kept;
    // takeItem() gives up ownership, hence the delete. Afterwards count() equals kept, so each
    // addItem() below lands exactly at its asset's row.
    while (count() > kept)
        delete takeItem(count() - 1);

    const ThemeTokens &tokens = Theme::instance().tokens();
    for (int row = 0; row < assets.size(); ++row) {
        const MediaAsset &asset = assets.at(row);
        QListWidgetItem *entry = row < kept ? item(row) : new QListWidgetItem;
        // Null covers three cases alike: no thumbnail path, a picture still being read and one
        // that did not load. All get the placeholder.
        QIcon icon = asset.thumbnailPath.isEmpty() ? QIcon() : m_thumbnails.icon(asset.thumbnailPath);
        if (icon.isNull()) {
            // One placeholder per kind, theme and language serves every item
            // of that kind, and stays the same icon from refresh to refresh.
            const QString key = placeholderWord(asset.kind) + placeholderColour(asset.kind, tokens).name();
            auto found = m_placeholders.find(key);
            if (found == m_placeholders.end())
                found = m_placeholders.insert(key, placeholderIcon(asset.kind, tokens));
            icon = *found;
        }
        showAsset(entry, asset, icon, tokens);
        // As a new item would be; the window's filter hides again what it must.
        if (entry->isHidden())
            entry->setHidden(false);
        if (row >= kept)
            addItem(entry);
    }
}

// Writes an asset's data into an item, which may be a kept row or a new one that is not in the
// list yet.
void MediaLibraryWidget::showAsset(QListWidgetItem *entry, const MediaAsset &asset, const QIcon &icon,
                                   const ThemeTokens &tokens)
{
    // Each change of an item lays the list out again: only what differs is set.
    const auto update = [entry](int role, const QVariant &value) {
        if (entry->data(role) != value)
            entry->setData(role, value);
    };
    update(Qt::DisplayRole, asset.displayName);
    update(Qt::UserRole, asset.id.toString(QUuid::WithBraces));
    update(ThumbnailPathRole, asset.thumbnailPath);
    update(Qt::ToolTipRole, assetToolTip(asset));
    // QIcon has no equality operator, so the cache keys are compared. Copies of an icon held in
    // m_placeholders or m_thumbnails share its key, so an unchanged row is not touched.
    if (entry->icon().cacheKey() != icon.cacheKey())
        entry->setIcon(icon);
    // The empty variant takes the warning colour off again once a missing asset is back.
    update(Qt::ForegroundRole, asset.missing ? QVariant(QBrush(tokens.danger)) : QVariant());
}

QMimeData *MediaLibraryWidget::selectionMimeData() const
{
    QStringList ids;
    const QList<QListWidgetItem *> selected = selectedItems();
    for (const QListWidgetItem *item : selected)
        ids << item->data(Qt::UserRole).toString();
    return ids.isEmpty() ? nullptr : libraryDragMimeData(ids);
}

void MediaLibraryWidget::paintEvent(QPaintEvent *event)
{
    QListWidget::paintEvent(event);
    // Items hidden by a filter still count: the hint is for an empty project.
    if (count() == 0)
        paintEmptyHint();
}

void MediaLibraryWidget::paintEmptyHint()
{
    const ThemeTokens &tokens = Theme::instance().tokens();
    // An item view is a scroll area, so its paint event belongs to the viewport and the painter
    // must be opened there, not on the widget.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPoint centre = viewport()->rect().center();
    const int cx = centre.x();
    const int cy = centre.y();

    painter.setPen(QPen(tokens.accent, 2));
    painter.setBrush(tokens.accentSoft);
    // The hint is stacked around the centre: the box spans cy - 70 to cy - 14, and the two text
    // lines run from cy + 4 to cy + 56.
    painter.drawRoundedRect(QRect(cx - 42, cy - 70, 84, 56), 8, 8);

    painter.setPen(tokens.textPrimary);
    painter.drawText(QRect(20, cy + 4, width() - 40, 28), Qt::AlignCenter,
                     vvs::tr("ここに素材をドラッグ＆ドロップ"));
    painter.setPen(tokens.textSecondary);
    painter.drawText(QRect(20, cy + 32, width() - 40, 24), Qt::AlignCenter,
                     vvs::tr("または「読み込み」からファイルを選択"));
}

void MediaLibraryWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QListWidget::dragEnterEvent(event);
}

void MediaLibraryWidget::dragMoveEvent(QDragMoveEvent *event)
{
    // Accepting the enter event is not enough: moves are judged anew, and the base class would go
    // by the item model's own formats instead of file URLs.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QListWidget::dragMoveEvent(event);
}

void MediaLibraryWidget::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        QListWidget::dropEvent(event);
        return;
    }
    QStringList paths;
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        // Web links and other remote URLs are left out. If nothing local remains, filesDropped
        // still goes out with an empty list.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    emit filesDropped(paths);
    event->acceptProposedAction();
}

// Replaces the base class's drag so that the payload is the list of asset ids rather than the
// model's item data.
void MediaLibraryWidget::startDrag(Qt::DropActions)
{
    QMimeData *data = selectionMimeData();
    if (!data)
        return;
    auto *drag = new QDrag(this);
    // The drag takes ownership of the payload.
    drag->setMimeData(data);
    // Only copying is offered, so a drop never takes items out of this list.
    drag->exec(Qt::CopyAction);
}

} // namespace vvs
