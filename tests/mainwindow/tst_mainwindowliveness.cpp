// The window keeps answering while FFmpeg works: the checks before an export
// and a saved frame, the saved frame itself and a large import run as jobs,
// and a timer on the GUI thread is never held up for long.
#include "mainwindow/mainwindow.h"

#include "app/busybar.h"
#include "app/text/translation.h"
#include "media/export/exportservice.h"
#include "media/export/framesavejob.h"
#include "media/services/mediacache.h"
#include "media/services/mediaprobe.h"
#include "media/services/sourcerecheck.h"
#include "views/library/medialibrarywidget.h"
#include "views/timeline/timelinewidget.h"

#include "mainwindowfixture.h"
#include "modaldriver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// A 20 ms timer on the GUI thread; `worst` is how late its latest tick
// ever came. Late ticks mean the window could not repaint or answer.
class Lateness : public QObject
{
public:
    Lateness()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 late = m_clock.restart() - 20;
            // A file dialog's own work is not the window's.
            if (!QApplication::activeModalWidget())
                worst = std::max(worst, late);
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 worst = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
};

constexpr qint64 AllowedLateMs = 250;

// Makes the file's cache pictures go and its time change, as a backup tool
// touching the file would: the window must look at it again.
bool touchAndDropPictures(const vvs::MediaAsset &asset, int minutesLater)
{
    QFile::remove(asset.thumbnailPath);
    QFile::remove(asset.waveformPath);
    QFile file(asset.path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(QDateTime::currentDateTime().addSecs(60 * minutesLater), QFileDevice::FileModificationTime);
}

} // namespace

namespace vvs {

class MainWindowLivenessTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testing::nameTheApplication();
        QVERIFY(m_dir.isValid());
        // A minute of a small picture with sound, copied: six sources.
        const QString first = m_dir.filePath(u"source 0.mp4"_s);
        QVERIFY(testing::makeMedia({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=160x90:rate=25"_s, u"-f"_s,
                                    u"lavfi"_s, u"-i"_s, u"sine=frequency=440"_s, u"-t"_s, u"60"_s, u"-c:v"_s,
                                    u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-pix_fmt"_s, u"yuv420p"_s,
                                    u"-c:a"_s, u"aac"_s, first}));
        m_sources << first;
        for (int i = 1; i < 6; ++i) {
            m_sources << m_dir.filePath(u"source %1.mp4"_s.arg(i));
            QVERIFY(QFile::copy(first, m_sources.last()));
        }
    }

    void init() { QSettings().clear(); }

    // Export on sources that changed on disk: the check is a job on the
    // bar, the window stays live, and the export runs once the facts are in.
    void exportWaitsForTheFactsAsAJob()
    {
        MainWindow window;
        window.setAutoPrepareComposedPreview(false);
        placeTouchedSources(window);

        Lateness lateness;
        window.startExport(m_dir.filePath(u"out.mp4"_s), ExportSettings());
        QVERIFY(window.exportCheck);
        QVERIFY(!window.exportService->isRunning());
        QVERIFY(barText(window).startsWith(vvs::tr("書き出す素材を確かめています")));
        QVERIFY(!window.busyBar->findChild<QPushButton *>()->isHidden());

        // A second export is refused at once, before anything is looked at.
        QString refusal;
        answerMessageBox(QMessageBox::Ok, &refusal);
        window.startExport(m_dir.filePath(u"second.mp4"_s), ExportSettings());
        QCOMPARE(refusal, vvs::tr("すでに書き出しを実行中です"));
        QVERIFY(window.exportCheck);

        QSignalSpy checked(window.exportCheck.data(), &SourceCheck::finished);
        QVERIFY(checked.wait(60000));
        QVERIFY(window.exportService->isRunning());
        QVERIFY(barText(window).startsWith(vvs::tr("書き出し中")));
        QVERIFY2(lateness.worst < AllowedLateMs, qPrintable(QString::number(lateness.worst)));
        window.exportService->cancel();
        QVERIFY(!QFile::exists(m_dir.filePath(u"second.mp4"_s)));
        window.dirty = false;
    }

    // The bar's abort ends the check: the export never starts.
    void abortStopsTheCheck()
    {
        MainWindow window;
        window.setAutoPrepareComposedPreview(false);
        placeTouchedSources(window);
        const QString output = m_dir.filePath(u"stopped.mp4"_s);
        window.startExport(output, ExportSettings());
        QVERIFY(window.exportCheck);
        window.busyBar->findChild<QPushButton *>()->click();
        QVERIFY(!window.exportCheck);
        QVERIFY(window.busyBar->isHidden());
        QCOMPARE(window.statusBar()->currentMessage(), vvs::tr("処理を中止しました"));
        // The probes end on their own; what they read is still taken.
        QTRY_VERIFY_WITH_TIMEOUT(!window.sourceRecheck->isBusy(), 60000);
        QVERIFY(!window.exportService->isRunning());
        QVERIFY(!QFile::exists(output));
        window.dirty = false;
    }

    // Save frame: the check, then the frame written in the background, both
    // on the bar; the file is whole at its name and nothing else is left.
    void saveFrameRunsAsAJob()
    {
        MainWindow window;
        window.setAutoPrepareComposedPreview(false);
        placeTouchedSources(window);
        window.project.width = 320;
        window.project.height = 180;
        window.timeline->setPlayhead(2 * TicksPerSecond);
        QTemporaryDir out;
        const QString target = QDir(out.path()).filePath(u"still.png"_s);
        answerFileDialog(target);

        Lateness lateness;
        QSignalSpy saved(window.frameSaveJob, &FrameSaveJob::finished);
        window.saveCurrentFrame();
        QVERIFY(window.frameCheck);
        QVERIFY(barText(window).startsWith(vvs::tr("素材を確かめています")));
        QVERIFY(saved.wait(60000));
        QVERIFY2(saved.first().at(0).toBool(), qPrintable(saved.first().at(1).toString()));
        QVERIFY2(lateness.worst < AllowedLateMs, qPrintable(QString::number(lateness.worst)));
        QCOMPARE(QImage(target).size(), QSize(320, 180));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{u"still.png"_s});
        QCOMPARE(window.statusBar()->currentMessage(), vvs::tr("画像を保存しました: %1").arg(u"still.png"_s));
        QVERIFY(window.busyBar->isHidden());
        window.dirty = false;
    }

    // A frame job stopped from the bar leaves no file.
    void stoppedFrameWritesNothing()
    {
        MainWindow window;
        window.setAutoPrepareComposedPreview(false);
        const MediaAsset asset = MediaProbe::probeFile(m_sources.first());
        QVERIFY(window.project.addAsset(asset));
        window.sourceRecheck->remember(asset); // known as it is: no check
        QVERIFY(!window.project.addClip(window.project.tracks.first().id, asset.id, 0).isNull());
        QTemporaryDir out;
        answerFileDialog(QDir(out.path()).filePath(u"never.png"_s));
        window.saveCurrentFrame();
        QVERIFY(!window.frameCheck);
        QVERIFY(window.frameSaveJob->isRunning());
        QVERIFY(barText(window).startsWith(vvs::tr("画像を保存中")));
        window.busyBar->findChild<QPushButton *>()->click();
        QVERIFY(!window.frameSaveJob->isRunning());
        QVERIFY(window.busyBar->isHidden());
        // The killed run's partial file goes once the child has ended.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(out.path()).isEmpty(), 10000);
        window.dirty = false;
    }

    // Fifty files at once: probes and thumbnails run while the window answers.
    void importOfFiftyFilesKeepsTheWindowLive()
    {
        QTemporaryDir many;
        const QString small = QDir(many.path()).filePath(u"base.mp4"_s);
        QVERIFY(testing::makeMedia({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x180:rate=25:duration=2"_s,
                                    u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=2"_s, u"-c:v"_s, u"libx264"_s,
                                    u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s, small}));
        QStringList paths;
        for (int i = 0; i < 50; ++i) {
            paths << QDir(many.path()).filePath(u"clip %1.mp4"_s.arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(QFile::copy(small, paths.last()));
        }
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy done(window.mediaProbe, &MediaProbe::batchFinished);
        Lateness lateness;
        window.importPaths(paths);
        QVERIFY(done.wait(120000));
        QCOMPARE(window.project.assets.size(), 50);
        // Every item shows its own picture once it has been read.
        QTRY_VERIFY_WITH_TIMEOUT(allThumbnailsShown(window), 30000);
        QVERIFY2(lateness.worst < AllowedLateMs, qPrintable(QString::number(lateness.worst)));
    }

private:
    // The six sources on the timeline, known to the window, then touched on
    // disk with their cache pictures gone.
    void placeTouchedSources(MainWindow &window)
    {
        const QUuid track = window.project.tracks.first().id;
        Tick at = 0;
        for (const QString &path : std::as_const(m_sources)) {
            const MediaAsset asset = MediaProbe::probeFile(path);
            QVERIFY(asset.hasAudio && !asset.thumbnailPath.isEmpty());
            QVERIFY(window.project.addAsset(asset));
            window.sourceRecheck->remember(asset);
            QVERIFY(!window.project.addClip(track, asset.id, at).isNull());
            at += 2 * TicksPerSecond;
            QVERIFY(touchAndDropPictures(asset, ++m_touches));
        }
        // Two seconds of each: a short export.
        for (Clip &clip : window.project.tracks.first().clips)
            clip.sourceOut = clip.sourceIn + 2 * TicksPerSecond;
        window.project.width = 160;
        window.project.height = 90;
    }

    static QString barText(MainWindow &window) { return window.busyBar->findChild<QLabel *>()->text(); }

    static bool allThumbnailsShown(MainWindow &window)
    {
        for (int row = 0; row < window.mediaLibrary->count(); ++row) {
            const QImage icon = window.mediaLibrary->item(row)->icon().pixmap(96, 54).toImage();
            // The placeholder is one flat colour at its corner and centre.
            if (icon.isNull() || icon.pixel(2, 2) == icon.pixel(icon.width() - 3, icon.height() - 3))
                return false;
        }
        return window.mediaLibrary->count() == 50;
    }

    QTemporaryDir m_dir;
    QStringList m_sources;
    int m_touches = 0;
};

} // namespace vvs

QTEST_MAIN(vvs::MainWindowLivenessTest)
#include "tst_mainwindowliveness.moc"
