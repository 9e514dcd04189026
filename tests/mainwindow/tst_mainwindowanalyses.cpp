// End to end with real FFmpeg: the shake analysis and the colour measurement
// requested as the inspector does, and a mask drawn point by point on the
// preview rendered by an export.
#include "mainwindow/mainwindow.h"

#include "app/busybar.h"
#include "app/text/translation.h"
#include "media/export/exportservice.h"
#include "media/export/exportsettings.h"
#include "views/timeline/timelinewidget.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace vvs {

namespace {

constexpr Tick S = TicksPerSecond;

bool runFfmpeg(const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, QStringList{u"-nostdin"_s, u"-y"_s, u"-v"_s, u"error"_s} + args);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A 160x90 canvas with one 2 s clip of `file`, current.
    struct Session
    {
        MainWindow window;
        QUuid clip;

        explicit Session(const QString &file)
        {
            Project &p = window.project;
            p.width = 160;
            p.height = 90;
            MediaAsset media;
            media.path = file;
            media.kind = MediaKind::Video;
            media.duration = 2 * S;
            media.width = 160;
            media.height = 90;
            media.frameRate = 30;
            p.addAsset(media);
            clip = p.addClip(p.tracks.at(0).id, media.id, 0);
            p.findClip(clip)->sourceOut = 2 * S;
            emit p.structureChanged();
            window.undoStack->clear();
            window.timeline->selectClip(clip);
        }
    };

    QString clip(const QString &name, const QString &source)
    {
        const QString path = m_dir.filePath(name);
        if (!QFile::exists(path)
            && !runFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, source, u"-t"_s, u"2"_s, u"-c:v"_s, u"libx264"_s,
                           u"-pix_fmt"_s, u"yuv420p"_s, path}))
            return {};
        return path;
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"DizuVadad"_s);
        QCoreApplication::setApplicationName(u"DizuVadad Studio"_s);
    }

    void init()
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/Recovery"_s)
            .removeRecursively();
    }

    void stabilization()
    {
        const QString file = clip(u"moving.mp4"_s, u"testsrc=size=160x90:rate=30"_s);
        QVERIFY(!file.isEmpty());
        Session s(file);
        s.window.requestStabilization(s.clip);
        QVERIFY(!s.window.busyBar->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(s.window.statusBar()->currentMessage(), vvs::tr("手ぶれ補正の解析が完了しました"),
                                  30000);
        QVERIFY(s.window.busyBar->isHidden());
        const Clip *analysed = s.window.project.findClip(s.clip);
        QVERIFY(!analysed->stabilizeDataPath.isEmpty());
        QVERIFY(QFile::exists(analysed->stabilizeDataPath));
    }

    void automaticColour()
    {
        // A dull picture: its levels are stretched.
        const QString file = clip(u"dull.mp4"_s, u"testsrc=size=160x90:rate=30,eq=contrast=0.4:brightness=-0.1"_s);
        QVERIFY(!file.isEmpty());
        Session s(file);
        s.window.sideTabs->setCurrentIndex(0);
        s.window.requestAutoColor(s.clip);
        QTRY_VERIFY_WITH_TIMEOUT(s.window.undoStack->count() == 1, 30000);
        QCOMPARE(s.window.undoStack->text(0), vvs::tr("自動で色を補正"));
        const Clip *corrected = s.window.project.findClip(s.clip);
        QVERIFY(!corrected->effects.isEmpty());
        QCOMPARE(corrected->effects.first().preset, u"auto"_s);
        QCOMPARE(s.window.sideTabs->currentIndex(), 1);
        QVERIFY(s.window.busyBar->isHidden());
    }

    void drawnMaskIsRendered()
    {
        const QString file = clip(u"white.mp4"_s, u"color=c=white:size=160x90:rate=30"_s);
        QVERIFY(!file.isEmpty());
        Session s(file);
        s.window.onMaskDrawingChanged(true);
        for (const QPointF &point : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.75, 0.75), QPointF(0.25, 0.75)})
            s.window.onMaskPointAdded(point);
        s.window.onMaskDrawingChanged(false);
        QCOMPARE(s.window.undoStack->count(), 4);

        ExportService exporter;
        QSignalSpy finished(&exporter, &ExportService::finished);
        const QString out = m_dir.filePath(u"masked.mp4"_s);
        QString error;
        QVERIFY2(exporter.start(s.window.project, out, &error, ExportSettings()), qPrintable(error));
        QVERIFY(finished.wait(60000));
        QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));

        const QString raw = m_dir.filePath(u"masked.gray"_s);
        QVERIFY(runFfmpeg({u"-i"_s, out, u"-frames:v"_s, u"1"_s, u"-f"_s, u"rawvideo"_s, u"-pix_fmt"_s, u"gray"_s,
                           raw}));
        QFile frame(raw);
        QVERIFY(frame.open(QIODevice::ReadOnly));
        const QByteArray pixels = frame.readAll();
        QCOMPARE(pixels.size(), 160 * 90);
        const auto at = [&pixels](int x, int y) { return quint8(pixels.at(y * 160 + x)); };
        QVERIFY2(at(80, 45) > 200, "inside the drawn mask the clip shows");
        QVERIFY2(at(8, 8) < 40, "outside it the canvas shows");
        QVERIFY2(at(150, 80) < 40, "outside it the canvas shows");
    }
};

} // namespace vvs

QTEST_MAIN(vvs::MainWindowTest)
#include "tst_mainwindowanalyses.moc"
