// What the window shows of a source file (its proxy, thumbnail and
// waveform) stays the file's own through replaced files, undo, copies of a
// project and an emptied cache.

#include "mainwindow/mainwindow.h"

#include "app/text/translation.h"
#include "document/snapshotundo.h"
#include "media/services/cachefilerestorer.h"
#include "media/services/mediaprobe.h"
#include "media/services/proxyservice.h"
#include "media/services/sourcerecheck.h"
#include "tests/media/services/mediafixture.h"
#include "views/library/medialibrarywidget.h"

#include "mainwindowfixture.h"
#include "modaldriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// One second of a plain colour, stored raw: two colours give files of the
// same length and the same size in bytes.
bool makeTake(const QString &path, const QString &colour)
{
    const QString made = path + u".new.avi"_s;
    return vvs::testing::makeMedia({u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=%1:size=160x90:rate=25:duration=1"_s.arg(colour),
                                    u"-c:v"_s, u"rawvideo"_s, u"-pix_fmt"_s, u"yuv420p"_s, made})
           && (!QFile::exists(path) || QFile::remove(path)) && QFile::rename(made, path);
}

ino_t inodeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isRed(QRgb c) { return qRed(c) > 180 && qBlue(c) < 80; }
bool isBlue(QRgb c) { return qBlue(c) > 180 && qRed(c) < 80; }

} // namespace

namespace vvs {

class SourcePicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::nameTheApplication(); }
    void init() { QSettings().clear(); }

    // A proxy is made, the source is edited, replaced by another file, read
    // again and given its proxy; undoing the edit brings back the record of
    // the first file. The proxy of the file as it is now stays the same
    // file and stays linked, and asking for proxies makes none again. The
    // file's own pictures come after its facts, before or after the undo.
    void undoKeepsTheProxyOfTheFileAsItIs_data()
    {
        QTest::addColumn<bool>("picturesMade");
        QTest::newRow("pictures made") << true;
        QTest::newRow("pictures not made yet") << false;
    }
    void undoKeepsTheProxyOfTheFileAsItIs()
    {
        QFETCH(bool, picturesMade);
        QTemporaryDir folder;
        const QString clip = folder.filePath(u"clip.avi"_s);
        QVERIFY(makeTake(clip, u"blue"_s));
        const QString projectPath = saveProjectOf(clip, folder.filePath(u"film.vvp"_s));
        MainWindow window;
        window.sourceRecheck->setMakesPictures(picturesMade);
        window.openProject(projectPath);
        const QUuid id = window.project.assets.first().id;
        QTRY_VERIFY_WITH_TIMEOUT(!window.sourceRecheck->isBusy(), 30000);
        const QString blueProxy = makeProxies(window, id);
        QVERIFY(isBlue(testing::frameOf(blueProxy).pixel(80, 45)));
        {
            ProjectEditScope scope(&window.project, window.undoStack, u"marker"_s);
            window.project.addMarker(TicksPerSecond / 2, u"m"_s);
        }

        QTest::qWait(20); // another modification time
        QVERIFY(makeTake(clip, u"red"_s));
        const QString blueThumbnail = window.project.asset(id)->thumbnailPath;
        window.recheckSources();
        QTRY_VERIFY_WITH_TIMEOUT(window.project.asset(id)->thumbnailPath != blueThumbnail, 30000);
        if (picturesMade)
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(window.project.asset(id)->thumbnailPath), 30000);
        else
            QVERIFY(window.project.asset(id)->thumbnailPath.isEmpty());
        QVERIFY(window.project.asset(id)->proxyPath.isEmpty());
        QVERIFY(!QFileInfo::exists(blueProxy)); // of a file that is gone
        const QString redProxy = makeProxies(window, id);
        QVERIFY(redProxy != blueProxy);
        QVERIFY(isRed(testing::frameOf(redProxy).pixel(80, 45)));
        const ino_t inode = inodeOf(redProxy);
        const QByteArray bytes = bytesOf(redProxy);

        QSignalSpy made(window.proxyService, &ProxyService::assetReady);
        window.undoStack->undo();
        QVERIFY(window.project.markers.isEmpty());
        QCOMPARE(window.project.asset(id)->proxyPath, redProxy);
        QCOMPARE(inodeOf(redProxy), inode);
        QCOMPARE(bytesOf(redProxy), bytes);
        QCOMPARE(shownFile(window, id), redProxy);
        QCOMPARE(makeProxies(window, id), redProxy);
        QCOMPARE(made.size(), 0);
        QCOMPARE(inodeOf(redProxy), inode);
    }

    // Project A has a proxy; B is saved as a copy of it (same asset ids).
    // The source is then replaced by another take of the same length and
    // size. B never shows or exports A's picture, and once B has dropped it,
    // A shows the file as it is too.
    void copyOfAProjectNeverTakesTheOthersProxy()
    {
        QTemporaryDir folder;
        const QString clip = folder.filePath(u"clip.avi"_s);
        QVERIFY(makeTake(clip, u"blue"_s));
        const QString pathA = saveProjectOf(clip, folder.filePath(u"a.vvp"_s));
        const QString pathB = folder.filePath(u"b.vvp"_s);
        QString blueProxy;
        QUuid id;
        {
            MainWindow a;
            a.openProject(pathA);
            id = a.project.assets.first().id;
            QTRY_VERIFY_WITH_TIMEOUT(!a.sourceRecheck->isBusy(), 30000);
            blueProxy = makeProxies(a, id);
            QVERIFY(a.saveProject(false));
            answerFileDialog(pathB);
            QVERIFY(a.saveProject(true));
        }
        QVERIFY(QFileInfo::exists(pathB));
        const qint64 size = QFileInfo(clip).size();
        QTest::qWait(20);
        QVERIFY(makeTake(clip, u"red"_s));
        QCOMPARE(QFileInfo(clip).size(), size);

        // With the cache emptied as well, the pictures made again are not
        // taken for the saved record's: the file is still found replaced.
        emptyPictureCache();
        {
            MainWindow b;
            b.openProject(pathB);
            QCOMPARE(b.project.asset(id)->proxyPath, blueProxy); // as saved, but not shown
            QVERIFY(shownFile(b, id) != blueProxy);
            // The facts come first; the replaced file's own pictures follow.
            QTRY_VERIFY_WITH_TIMEOUT(!b.sourceRecheck->isBusy() && !b.sourceRecheck->isMakingPictures()
                                         && !b.cacheFileRestorer->isBusy(),
                                     30000);
            QCOMPARE(b.statusBar()->currentMessage(),
                     vvs::tr("「%1」は別のファイルに差し替えられていたため、読み込み直しました").arg(u"clip.avi"_s));
            QVERIFY(b.project.asset(id)->proxyPath.isEmpty());
            QVERIFY(QFileInfo::exists(b.project.asset(id)->thumbnailPath));
            const QString redProxy = makeProxies(b, id);
            QVERIFY(redProxy != blueProxy);
            QVERIFY(isRed(testing::frameOf(redProxy).pixel(80, 45)));
            QCOMPARE(shownFile(b, id), redProxy);
        }
        MainWindow a;
        a.openProject(pathA);
        const QString shown = shownFile(a, id);
        QVERIFY(shown != blueProxy);
        QVERIFY(isRed(testing::frameOf(shown).pixel(80, 45)));
    }

    // The cache was emptied; the reopened project gets its pictures back
    // (the waveform under a newer name). An edit made before they came back
    // is undone and redone: every path named exists. A gesture that spans
    // the pictures' return and changes nothing adds no undo step.
    void restoredPicturesSurviveUndo()
    {
        QTemporaryDir folder;
        const QString clip = folder.filePath(u"clip.mp4"_s);
        QVERIFY(testing::makeClipWithSound(clip));
        const MediaAsset probed = MediaProbe::probeFile(clip);
        MediaAsset saved = probed;
        saved.waveformPath = folder.filePath(u"older.wave"_s); // a name of an older form, not there
        Project project;
        QVERIFY(project.addAsset(saved));
        const QString path = folder.filePath(u"film.vvp"_s);
        QVERIFY(project.save(path));
        emptyPictureCache();

        MainWindow window;
        QSignalSpy restored(window.cacheFileRestorer, &CacheFileRestorer::restored);
        window.openProject(path);
        {
            ProjectEditScope scope(&window.project, window.undoStack, u"marker"_s);
            window.project.addMarker(TicksPerSecond / 2, u"m"_s);
        }
        QCOMPARE(window.undoStack->count(), 1);
        {
            ProjectEditScope gesture(&window.project, window.undoStack, u"drag"_s);
            QVERIFY(restored.wait(30000));
            QCOMPARE(window.project.assets.first().waveformPath, saved.waveformPath); // waits for the gesture
        }
        QCOMPARE(window.undoStack->count(), 1);
        QCOMPARE(window.project.assets.first().waveformPath, probed.waveformPath);
        QCOMPARE(window.project.assets.first().thumbnailPath, probed.thumbnailPath);

        window.undoStack->undo();
        QVERIFY(window.project.markers.isEmpty());
        QCOMPARE(window.project.assets.first().waveformPath, probed.waveformPath);
        QVERIFY(QFileInfo::exists(window.project.assets.first().waveformPath));
        QVERIFY(QFileInfo::exists(window.project.assets.first().thumbnailPath));
        window.undoStack->redo();
        QCOMPARE(window.project.markers.size(), 1);
        QCOMPARE(window.project.assets.first().waveformPath, probed.waveformPath);
    }

    // "Empty the cache" with a project open: its thumbnail and waveform come
    // back while it stays open, and the library shows the picture again.
    void emptiedCacheComesBackWhileOpen()
    {
        QTemporaryDir folder;
        const QString clip = folder.filePath(u"clip.mp4"_s);
        QVERIFY(testing::makeClipWithSound(clip));
        const MediaAsset probed = MediaProbe::probeFile(clip);
        Project project;
        QVERIFY(project.addAsset(probed));
        const QString path = folder.filePath(u"film.vvp"_s);
        QVERIFY(project.save(path));

        MainWindow window;
        QSignalSpy loaded(window.mediaLibrary, &MediaLibraryWidget::thumbnailLoaded);
        window.openProject(path);
        // The library reads its pictures in the background.
        QVERIFY(loaded.size() > 0 || loaded.wait(30000));
        QVERIFY(window.mediaLibrary->item(0)->icon().availableSizes().contains(QSize(192, 108)));
        loaded.clear();
        QSignalSpy restored(window.cacheFileRestorer, &CacheFileRestorer::restored);
        whenModal<QDialog>([](QDialog *dialog) {
            const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
            for (QPushButton *button : buttons) {
                if (button->text() == vvs::tr("Empty the cache"))
                    button->click();
            }
            dialog->reject();
        });
        window.showSettings();
        QVERIFY(restored.size() > 0 || restored.wait(30000));
        QVERIFY(QFileInfo::exists(probed.thumbnailPath));
        QVERIFY(QFileInfo::exists(probed.waveformPath));
        QCOMPARE(window.project.assets.first().thumbnailPath, probed.thumbnailPath);
        // The picture made again is read anew, not the one held from before.
        QVERIFY(loaded.size() > 0 || loaded.wait(30000));
        QVERIFY(window.mediaLibrary->item(0)->icon().availableSizes().contains(QSize(192, 108)));
        QVERIFY(!window.dirty);
        QCOMPARE(window.undoStack->count(), 0);
    }

    // A replaced file's own pictures come after its facts. Arriving during
    // a gesture that changes nothing, they add no undo step; undoing an edit
    // made before them keeps them.
    void picturesOfAReplacedFileAddNoUndoStep()
    {
        QTemporaryDir folder;
        const QString clip = folder.filePath(u"clip.avi"_s);
        QVERIFY(makeTake(clip, u"blue"_s));
        const QString path = saveProjectOf(clip, folder.filePath(u"film.vvp"_s));
        QTest::qWait(20); // another modification time
        QVERIFY(makeTake(clip, u"red"_s));

        MainWindow window;
        QSignalSpy made(window.sourceRecheck, &SourceRecheck::picturesMade);
        window.openProject(path);
        const QUuid id = window.project.assets.first().id;
        QTRY_VERIFY_WITH_TIMEOUT(!window.sourceRecheck->isBusy(), 30000);
        const int steps = window.undoStack->count();
        {
            ProjectEditScope scope(&window.project, window.undoStack, u"marker"_s);
            window.project.addMarker(TicksPerSecond / 2, u"m"_s);
        }
        {
            ProjectEditScope gesture(&window.project, window.undoStack, u"drag"_s);
            QVERIFY(made.size() > 0 || made.wait(30000));
        }
        QCOMPARE(window.undoStack->count(), steps + 1);
        const QString thumbnail = window.project.asset(id)->thumbnailPath;
        QVERIFY(QFileInfo::exists(thumbnail));

        window.undoStack->undo();
        QVERIFY(window.project.markers.isEmpty());
        QCOMPARE(window.project.asset(id)->thumbnailPath, thumbnail);
    }

private:
    // A project with the file as its one asset and clip, saved at `path`.
    static QString saveProjectOf(const QString &clip, const QString &path)
    {
        const MediaAsset asset = MediaProbe::probeFile(clip);
        Project saved;
        saved.width = 320;
        saved.height = 180;
        saved.frameRate = 25;
        if (!saved.addAsset(asset) || saved.addClip(saved.tracks.first().id, asset.id, 0).isNull() || !saved.save(path))
            return {};
        return path;
    }

    // Runs "Generate proxies" to its end; the asset's proxy then.
    static QString makeProxies(MainWindow &window, const QUuid &assetId)
    {
        QSignalSpy finished(window.proxyService, &ProxyService::finished);
        window.generateProxies();
        if (finished.isEmpty() && !finished.wait(60000))
            return {};
        const QString proxy = window.project.asset(assetId)->proxyPath;
        return QFileInfo::exists(proxy) ? proxy : QString();
    }

    static void emptyPictureCache()
    {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QDir(cache + u"/Thumbnails"_s).removeRecursively();
        QDir(cache + u"/Waveforms"_s).removeRecursively();
    }

    // The file the source monitor plays for the asset.
    static QString shownFile(MainWindow &window, const QUuid &assetId)
    {
        window.previewAsset(assetId);
        window.player->stop();
        return window.player->source().toLocalFile();
    }
};

} // namespace vvs

QTEST_MAIN(vvs::SourcePicturesTest)
#include "tst_sourcepictures.moc"
