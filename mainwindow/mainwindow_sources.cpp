#include "mainwindow/mainwindow.h"

#include "app/jobbar.h"
#include "app/text/translation.h"
#include "document/sourcefacts.h"
#include "document/sourcepresence.h"
#include "media/services/proxyservice.h"
#include "media/services/sourcerecheck.h"
#include "views/timeline/timelinewidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStatusBar>

namespace vvs {

// A source replaced by another file at the same path (another size, length
// or rate, no sound, sound only) is probed again and its record corrected,
// so the render never asks for a stream the file lacks. The correction is no
// undo step: undoing would bring back a record that does not match the file.
// It marks the project changed, so saving keeps it, and it is applied again
// whenever an undo or redo brings back a record of the file as it was.

QString MainWindow::filmstripFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Filmstrips");
}

QString MainWindow::proxyFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Proxies");
}

void MainWindow::startSourceChecks()
{
    // An export or saved frame asked of the project before is not made of this one.
    stopSourceCheck(exportCheck);
    stopSourceCheck(frameCheck);
    sourceRecheck->forget();
    sourceRecheck->recheck(project.assets);
}

void MainWindow::recheckSources()
{
    refreshSourcePresence(project);
    sourceRecheck->recheck(project.assets);
}

void MainWindow::afterSourceCheck(QPointer<SourceCheck> &slot, const QString &text, std::function<void()> then)
{
    // A source deleted since opening is offline, as on screen, and one
    // replaced by another file is rendered by what it is now. Only ffprobe's
    // facts are waited for; the window goes on meanwhile.
    refreshSourcePresence(project);
    SourceCheck *check = sourceRecheck->check(project.assets, this);
    if (!check) {
        then();
        return;
    }
    slot = check;
    showJob(check, text, true, false);
    connect(check, &SourceCheck::progress, this, [this, check](int percent) { jobBar->setProgress(check, percent); });
    connect(check, &SourceCheck::finished, this, [this, &slot, check, then = std::move(then)] {
        jobBar->finish(check);
        if (slot == check)
            slot = nullptr;
        check->deleteLater();
        then();
    });
}

void MainWindow::stopSourceCheck(QPointer<SourceCheck> &slot)
{
    if (!slot)
        return;
    SourceCheck *check = slot;
    slot = nullptr;
    check->cancel();
    jobBar->finish(check);
    check->deleteLater();
}

void MainWindow::onSourcePicturesMade(const QUuid &assetId, const vvs::MediaAsset &fresh)
{
    const MediaAsset *asset = project.asset(assetId);
    // Only for the record of that file (an undo may have brought back another).
    if (!asset || asset->path != fresh.path || !sameSourceFacts(*asset, fresh))
        return;
    // Cache names, not an edit: through the project, as restored pictures
    // are, so a gesture open meanwhile adds no undo step and an undo keeps
    // them. The views follow its cachePicturesChanged.
    project.replaceCachePictures(assetId, fresh.thumbnailPath, fresh.waveformPath);
}

void MainWindow::onSourceProbed(const QUuid &assetId, const vvs::MediaAsset &fresh)
{
    const MediaAsset *asset = project.asset(assetId);
    if (!asset || asset->path != fresh.path)
        return;
    const bool anotherFile = SourceRecheck::picturesOfAnotherFile(*asset, fresh);
    if (!anotherFile && sameSourceFacts(*asset, fresh))
        return;
    const QString name = asset->displayName;
    takeSourceRecord(assetId, fresh);
    // The same file read differently (a record made by an older reading, or
    // with no pictures to tell by) is not called replaced.
    statusBar()->showMessage(anotherFile ? vvs::tr("「%1」は別のファイルに差し替えられていたため、読み込み直しました").arg(name)
                                         : vvs::tr("「%1」の情報をファイルから読み直しました").arg(name),
                             10000);
}

void MainWindow::onSourceUnusable(const QUuid &assetId, const QString &path, const QString &reason)
{
    const MediaAsset *asset = project.asset(assetId);
    if (!asset || asset->path != path)
        return;
    statusBar()->showMessage(
        vvs::tr("「%1」は使えないファイルに差し替えられています: %2").arg(asset->displayName, reason), 10000);
}

void MainWindow::keepConfirmedSourceRecords()
{
    for (const MediaAsset &asset : std::as_const(project.assets)) {
        const MediaAsset *fresh = sourceRecheck->confirmed(asset);
        if (!fresh)
            continue;
        // The pictures of a replaced file follow its facts: until they are
        // made, the record's names still tell a record of the other file
        // (same facts, its proxy) from the one taken since.
        const bool olderPictures =
            (asset.thumbnailPath != fresh->thumbnailPath || asset.waveformPath != fresh->waveformPath)
            && ((!fresh->thumbnailPath.isEmpty()
                 && QFileInfo(asset.thumbnailPath).fileName() != QFileInfo(fresh->thumbnailPath).fileName())
                || SourceRecheck::picturesOfAnotherFile(asset, *fresh));
        if (!sameSourceFacts(asset, *fresh) || olderPictures) {
            // Applying signals a change, which comes back here: one at a time.
            takeSourceRecord(asset.id, *fresh);
            return;
        }
    }
}

void MainWindow::takeSourceRecord(const QUuid &assetId, const MediaAsset &fresh)
{
    MediaAsset *asset = project.asset(assetId);
    if (!asset)
        return;
    takeSourceFacts(*asset, fresh);
    asset->thumbnailPath = fresh.thumbnailPath;
    asset->waveformPath = fresh.waveformPath;
    // A proxy is named by the file it was made from. One of another file
    // (this path held another file) goes; the proxy of the file as it is
    // now stays, and is linked again when an undo brought back a record
    // that names another or none. Filmstrips are found by the file's name
    // alone, so the timeline only reads its strip again.
    if (!ProxyService::isProxyOf(asset->proxyPath, asset->path)) {
        if (!asset->proxyPath.isEmpty() && QFileInfo(asset->proxyPath).dir() == QDir(proxyFolder()))
            QFile::remove(asset->proxyPath);
        const QString own = ProxyService::proxyPathFor(asset->path, proxyFolder());
        asset->proxyPath = !own.isEmpty() && QFileInfo::exists(own) ? own : QString();
    }
    timeline->invalidateFilmstrip(assetId);
    timeline->invalidateWaveform(assetId);
    project.markModified();
    emit project.structureChanged();
}

} // namespace vvs
