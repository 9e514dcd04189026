/*
 * Runs the media library list against a project that each test builds in memory. The list holds a
 * pointer to that project, so a test changes the assets and then calls refresh() to bring the rows
 * up to date. Thumbnails arrive later, in the background, and tests that expect one wait for
 * thumbnailLoaded before they look at the icon. Icons and the hint of an empty list are checked by
 * reading pixels and comparing them with theme colours. Drops, activation and the context action
 * are followed through signals, and a drag through its MIME data, which names assets by id.
 */
#include "app/text/translation.h"
#include "app/theme.h"
#include "document/project.h"
#include "views/library/medialibrarywidget.h"

#include <QAction>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Builds an asset without touching the disk; the path need not exist, because a test marks an
// asset as offline through its missing flag. The id is not set here, and the tests rely on each
// new asset already having one of its own.
vvs::MediaAsset makeAsset(const QString &name, vvs::MediaKind kind)
{
    vvs::MediaAsset asset;
    asset.displayName = name;
    asset.path = u"/media/"_s + name;
    asset.kind = kind;
    return asset;
}

// Renders the icon at the size of a placeholder, 96 by 54. The conversion to RGB32 makes each
// pixel opaque, so it can be compared directly with a qRgb value.
QImage iconImage(const QListWidgetItem *item)
{
    return item->icon().pixmap(QSize(96, 54)).toImage().convertToFormat(QImage::Format_RGB32);
}

// Looks for one pixel of pure white. Smoothed edges of text are blends, so only a fully covered
// pixel counts, and one is enough to show that a word was drawn.
bool hasWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                return true;
    return false;
}

// Plays a drop as the view would receive it: drag events go to the viewport, and the enter event
// must be accepted before the drop follows. Both events only point to the MIME data, which
// therefore has to outlive them. sendEvent delivers at once, so any signal has been emitted by the
// time this returns.
void dropUrls(vvs::MediaLibraryWidget &list, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    QVERIFY(drop.isAccepted());
}

} // namespace

class MediaLibraryWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void itemShowsTheAsset_data()
    {
        // Kept as a plain number so that a row can pass 3, a value outside the kinds the list
        // knows.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("thumbnail"); // "good", "broken" or empty
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<QString>("tipKind");
        QTest::addColumn<QString>("placeholderToken"); // empty: the thumbnail shows

        QTest::newRow("video with thumbnail") << 0 << u"good"_s << false << false << u"ビデオ"_s << QString();
        // The file exists but cannot be decoded, so the list must fall back to the placeholder of
        // the asset's kind.
        QTest::newRow("video, unreadable thumbnail") << 0 << u"broken"_s << false << true << u"ビデオ"_s
                                                     << u"kindVideo"_s;
        QTest::newRow("audio placeholder") << 1 << QString() << false << false << u"音声"_s << u"kindAudio"_s;
        QTest::newRow("image placeholder, offline") << 2 << QString() << true << false << u"画像"_s
                                                    << u"kindImage"_s;
        // The tooltip uses the general word for a file, while the placeholder takes the video
        // colour.
        QTest::newRow("unknown kind looks like video") << 3 << QString() << false << false << u"ファイル"_s
                                                       << u"kindVideo"_s;
    }

    void itemShowsTheAsset()
    {
        QFETCH(int, kind);
        QFETCH(QString, thumbnail);
        QFETCH(bool, missing);
        QFETCH(bool, proxy);
        QFETCH(QString, tipKind);
        QFETCH(QString, placeholderToken);

        // The directory and the project are declared before the list, so they are destroyed after
        // it and remain valid for as long as it may use them.
        QTemporaryDir dir;
        vvs::MediaAsset asset = makeAsset(u"clip one.mp4"_s, vvs::MediaKind(kind));
        asset.missing = missing;
        // Only the path is set and no file is created, so the tooltip line expected below follows
        // from the path alone.
        if (proxy)
            asset.proxyPath = dir.filePath(u"proxy.mp4"_s);
        if (thumbnail == u"good"_s) {
            // The picture has the 16:9 shape of the icon and a single colour, and PNG loses
            // nothing, so the exact colour survives the scaling and can be checked at the centre.
            QImage image(160, 90, QImage::Format_RGB32);
            image.fill(qRgb(12, 200, 34));
            asset.thumbnailPath = dir.filePath(u"thumb.png"_s);
            QVERIFY(image.save(asset.thumbnailPath));
        } else if (thumbnail == u"broken"_s) {
            asset.thumbnailPath = dir.filePath(u"thumb.png"_s);
            // The file object goes out of scope at the end of this block, which closes it and puts
            // the text on disk before the list reads it.
            QFile file(asset.thumbnailPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture");
        }

        vvs::Project project;
        project.assets << asset;
        vvs::MediaLibraryWidget list(&project);
        // Created before refresh() so that it is already listening when the reading starts. The
        // signal is awaited for the broken picture too: it reports that the reading has ended, not
        // that it succeeded.
        QSignalSpy loaded(&list, &vvs::MediaLibraryWidget::thumbnailLoaded);
        list.refresh();
        // A picture is read in the background and shows when it comes.
        if (!thumbnail.isEmpty())
            QVERIFY(loaded.wait(5000));
        QCOMPARE(list.count(), 1);
        const QListWidgetItem *item = list.item(0);
        QCOMPARE(item->text(), u"clip one.mp4"_s);
        QCOMPARE(item->data(Qt::UserRole).toString(), asset.id.toString(QUuid::WithBraces));
        // The tooltip has four parts on fixed lines: kind, path, offline, proxy. A state that does
        // not apply leaves its line empty, so a plain video ends in two line breaks with nothing
        // after them.
        QCOMPARE(item->toolTip(), u"%1\n/media/clip one.mp4\n%2\n%3"_s.arg(
                                      tipKind, missing ? u"オフライン"_s : QString(),
                                      proxy ? u"プロキシ生成済み"_s : QString()));

        const vvs::ThemeTokens &tokens = vvs::Theme::instance().tokens();
        const QImage icon = iconImage(item);
        if (placeholderToken.isEmpty()) {
            QCOMPARE(icon.pixel(icon.width() / 2, icon.height() / 2), qRgb(12, 200, 34));
        } else {
            const QColor expected = placeholderToken == u"kindAudio"_s   ? tokens.kindAudio
                                    : placeholderToken == u"kindImage"_s ? tokens.kindImage
                                                                         : tokens.kindVideo;
            QCOMPARE(icon.size(), QSize(96, 54));
            // A point near the corner shows the plain fill, clear of the word drawn on the
            // placeholder.
            QCOMPARE(QColor(icon.pixel(2, 2)), expected);
            QVERIFY(hasWhite(icon)); // the kind word
        }
        // An asset that is present must have no brush of its own, which lets the view use its
        // normal text colour.
        if (missing)
            QCOMPARE(item->foreground().color(), tokens.danger);
        else
            QVERIFY(item->foreground().style() == Qt::NoBrush);
    }

    void rebuildSeesThumbnailsChangeOnDisk()
    {
        QTemporaryDir dir;
        vvs::Project project;
        // The kind is audio although the name ends in mp4. When the thumbnail is gone at the end,
        // the placeholder must follow the kind and not the name.
        vvs::MediaAsset asset = makeAsset(u"a.mp4"_s, vvs::MediaKind::Audio);
        asset.thumbnailPath = dir.filePath(u"thumb.png"_s);
        project.assets << asset;
        vvs::MediaLibraryWidget list(&project);

        // Writes to the same path each time, so the asset itself never changes and the list can
        // learn of a new picture only from the file.
        const auto writeThumbnail = [&](QSize size, QRgb colour) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(colour);
            QVERIFY(image.save(asset.thumbnailPath));
        };
        const auto shownCentre = [&] {
            const QImage icon = iconImage(list.item(0));
            return icon.pixel(icon.width() / 2, icon.height() / 2);
        };

        QSignalSpy loaded(&list, &vvs::MediaLibraryWidget::thumbnailLoaded);
        writeThumbnail(QSize(192, 108), qRgb(0, 200, 0));
        list.refresh();
        QVERIFY(loaded.wait(5000));
        QCOMPARE(shownCentre(), qRgb(0, 200, 0));
        // Held: shown at once by the next rebuild, not read again.
        list.refresh();
        QCOMPARE(shownCentre(), qRgb(0, 200, 0));
        QCOMPARE(loaded.size(), 1);

        // Remade by the probe: the earlier picture until the new one is read.
        writeThumbnail(QSize(160, 90), qRgb(200, 0, 0));
        list.refresh();
        QVERIFY(loaded.wait(5000));
        QCOMPARE(shownCentre(), qRgb(200, 0, 0));

        // With the file gone the picture held so far must be dropped. The placeholder is expected
        // directly after the rebuild, with no signal to wait for.
        QVERIFY(QFile::remove(asset.thumbnailPath));
        list.refresh();
        QCOMPARE(QColor(iconImage(list.item(0)).pixel(2, 2)), vvs::Theme::instance().tokens().kindAudio);
    }

    void refreshFollowsTheProjectAndTheHintOnlyAnEmptyList()
    {
        vvs::Project project;
        vvs::MediaLibraryWidget list(&project);
        list.resize(300, 300);
        list.show();
        list.refresh();
        const QColor soft = vvs::Theme::instance().tokens().accentSoft;
        // A point 42 pixels above the middle of the viewport, inside the box that the empty list
        // draws in the soft accent colour. Moving or resizing the hint may require a new offset.
        const QPoint boxCentre = list.viewport()->rect().center() - QPoint(0, 42);
        QCOMPARE(QColor(list.viewport()->grab().toImage().pixel(boxCentre)), soft);

        project.assets << makeAsset(u"b.wav"_s, vvs::MediaKind::Audio)
                       << makeAsset(u"a.mp4"_s, vvs::MediaKind::Video);
        list.refresh();
        QCOMPARE(list.count(), 2);
        // Rows follow the order of the project, not the alphabet: b.wav was added first and stays
        // first.
        QCOMPARE(list.item(0)->text(), u"b.wav"_s);
        QCOMPARE(list.item(1)->text(), u"a.mp4"_s);
        QVERIFY(QColor(list.viewport()->grab().toImage().pixel(boxCentre)) != soft);

        // Items hidden by the filter still count: no hint.
        list.item(0)->setHidden(true);
        list.item(1)->setHidden(true);
        QVERIFY(QColor(list.viewport()->grab().toImage().pixel(boxCentre)) != soft);
        // A refresh shows hidden rows again, so a filter has to be applied anew after it.
        list.refresh();
        QVERIFY(!list.item(0)->isHidden());
    }

    // An import adds its files one at a time: the rows already there stay
    // (with their selection) and only what changed is shown anew.
    void refreshKeepsTheRowsOfUnchangedAssets()
    {
        vvs::Project project;
        project.assets << makeAsset(u"a.mp4"_s, vvs::MediaKind::Video) << makeAsset(u"b.wav"_s, vvs::MediaKind::Audio);
        vvs::MediaLibraryWidget list(&project);
        list.refresh();
        // The item pointers are kept to tell a reused row from one that was rebuilt with the same
        // content.
        QListWidgetItem *first = list.item(0);
        QListWidgetItem *second = list.item(1);
        first->setSelected(true);

        // One refresh has to handle a new asset at the end and a changed one in the middle, while
        // the first row stays as it was.
        project.assets << makeAsset(u"c.png"_s, vvs::MediaKind::Image);
        project.assets[1].displayName = u"b renamed.wav"_s;
        project.assets[1].missing = true;
        list.refresh();
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.item(0), first);
        QCOMPARE(list.item(1), second);
        QVERIFY(first->isSelected());
        QCOMPARE(second->text(), u"b renamed.wav"_s);
        QVERIFY(second->toolTip().contains(vvs::tr("オフライン")));
        QCOMPARE(second->foreground().color(), vvs::Theme::instance().tokens().danger);
        QCOMPARE(list.item(2)->text(), u"c.png"_s);
        QCOMPARE(list.item(2)->data(Qt::UserRole).toString(), project.assets[2].id.toString(QUuid::WithBraces));

        // The first asset gone: every later row shows the asset now in its place.
        project.assets.removeFirst();
        list.refresh();
        QCOMPARE(list.count(), 2);
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(list.item(row)->text(), project.assets[row].displayName);
            QCOMPARE(list.item(row)->data(Qt::UserRole).toString(),
                     project.assets[row].id.toString(QUuid::WithBraces));
        }
        QCOMPARE(QColor(iconImage(list.item(1)).pixel(2, 2)), vvs::Theme::instance().tokens().kindImage);
    }

    void dropsEmitLocalPathsInOrder_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QStringList>("paths");
        // The web link is left out and the two local files keep the order in which they were
        // dropped. The space in the first name must come out as a space, not in its URL form.
        QTest::newRow("local files amid a link")
            << QList<QUrl>{QUrl::fromLocalFile(u"/tmp/b clip.mp4"_s), QUrl(u"https://example.org/x.mp4"_s),
                           QUrl::fromLocalFile(u"/tmp/a.wav"_s)}
            << QStringList{u"/tmp/b clip.mp4"_s, u"/tmp/a.wav"_s};
        // The drop is still accepted and still reported once, with an empty list of paths, so a
        // receiver must be ready for that.
        QTest::newRow("only web links") << QList<QUrl>{QUrl(u"https://example.org/x.mp4"_s)} << QStringList();
    }

    void dropsEmitLocalPathsInOrder()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QStringList, paths);
        vvs::Project project;
        vvs::MediaLibraryWidget list(&project);
        QSignalSpy dropped(&list, &vvs::MediaLibraryWidget::filesDropped);
        dropUrls(list, urls);
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.at(0).at(0).toStringList(), paths);
    }

    void dragCarriesTheSelectedIds()
    {
        vvs::Project project;
        for (const char *name : {"a.mp4", "b.mp4", "c.png", "d.wav"})
            project.assets << makeAsset(QString::fromLatin1(name), vvs::MediaKind::Video);
        vvs::MediaLibraryWidget list(&project);
        list.refresh();
        // With nothing selected there is no data at all, rather than an object with an empty
        // payload.
        QVERIFY(!list.selectionMimeData());

        for (int row : {0, 1, 3})
            list.item(row)->setSelected(true);
        // The caller owns the returned data, so the unique_ptr frees it.
        std::unique_ptr<QMimeData> data(list.selectionMimeData());
        QVERIFY(data);
        const QString payload = QString::fromUtf8(data->data(u"application/x-velmvideo-asset-ids"_s));
        // The payload is one id per line with no line break after the last; a trailing one would
        // give a fourth, empty part.
        const QStringList ids = payload.split(u'\n');
        QCOMPARE(ids.size(), 3);
        // Each id found is taken out of the set, so an id that was not selected, or one that
        // occurs twice, fails on removal. The order of the ids is left open.
        QSet<QUuid> expected{project.assets.at(0).id, project.assets.at(1).id, project.assets.at(3).id};
        for (const QString &id : ids) {
            QVERIFY(id.startsWith(u'{') && id.endsWith(u'}'));
            QVERIFY(expected.remove(QUuid::fromString(id)));
        }
    }

    void activationAndContextActionReportIds()
    {
        vvs::Project project;
        project.assets << makeAsset(u"a.mp4"_s, vvs::MediaKind::Video)
                       << makeAsset(u"b.mp4"_s, vvs::MediaKind::Video);
        vvs::MediaLibraryWidget list(&project);
        list.resize(400, 300);
        list.show();
        // The clicks below need real positions, so the window must be on screen and the items laid
        // out before a row's rectangle is asked for.
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.refresh();
        list.doItemsLayout();
        QSignalSpy activated(&list, &vvs::MediaLibraryWidget::assetActivated);
        QSignalSpy toTimeline(&list, &vvs::MediaLibraryWidget::addAssetToTimeline);

        // Under this policy Qt builds the context menu from the widget's own actions, so the
        // action can be triggered here without opening a menu.
        QCOMPARE(list.contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(list.actions().size(), 1);
        QAction *add = list.actions().first();
        QCOMPARE(add->text(), u"Add to timeline"_s);
        add->trigger(); // no current item
        QCOMPARE(toTimeline.count(), 0);

        // The action works on the current row, so the id reported must be that of the second
        // asset.
        list.setCurrentRow(1);
        add->trigger();
        QCOMPARE(toTimeline.count(), 1);
        QCOMPARE(toTimeline.at(0).at(0).toUuid(), project.assets.at(1).id);

        const QPoint centre = list.visualItemRect(list.item(0)).center();
        // Makes sure the point really hits the first row; otherwise a failed activation could come
        // from the layout instead.
        QVERIFY(list.itemAt(centre) == list.item(0));
        // A double click arrives after the press of its first click.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        // The single click before the double click must not activate the asset as well, so the
        // whole sequence gives one signal.
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toUuid(), project.assets.at(0).id);
    }
};

QTEST_MAIN(MediaLibraryWidgetTest)
#include "tst_medialibrarywidget.moc"
