/*
 * Builds real main windows and checks their frame: the order and places of their parts, the
 * starting layout, the library filter, the timeline zoom, the layout carried from one window to
 * the next, the detached preview and the teardown. The tests read the window's members and call
 * its handlers directly, and find splitters, docks and panels by object name. Stored settings
 * would link one test to the next, so they are cleared before each one; within a test, a later
 * window may read what an earlier one wrote.
 */
#include "mainwindow/mainwindow.h"

#include "app/busybar.h"
#include "media/capture/narrationrecorder.h"
#include "media/capture/screenrecorder.h"
#include "media/export/exportservice.h"
#include "media/preview/previewrenderer.h"
#include "media/services/analysisservice.h"
#include "media/services/autocolorservice.h"
#include "media/services/filmstripservice.h"
#include "media/services/mediaprobe.h"
#include "media/services/proxyservice.h"
#include "media/services/stabilizationservice.h"
#include "views/inspector/inspectorwidget.h"
#include "views/library/medialibrarywidget.h"
#include "views/preview/previewsurface.h"
#include "views/preview/videoscopewidget.h"
#include "views/timeline/timelinewidget.h"

#include <QAction>
#include <QApplication>
#include <QAudioOutput>
#include <QPointer>
#include <QSlider>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMediaPlayer>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVideoWidget>

using namespace Qt::StringLiterals;

namespace {

// The name must match the object name set in the window: findChild gives null for an unknown one,
// and the callers use the result at once.
QSplitter *splitter(QWidget *window, const QString &name)
{
    return window->findChild<QSplitter *>(name);
}

// The workspace splitter in its built proportion, 560 : 860, as far as the
// window's width allows.
bool workspaceAsBuilt(QWidget *window)
{
    // Compares the ratio, not the pixels, with 2 % to spare for rounding: 549 and 843 give 1.0001
    // and pass, 900 and 500 give 2.76 and fail. The floating-point factors keep the division from
    // truncating.
    const QList<int> sizes = splitter(window, u"workspaceSplitter"_s)->sizes();
    return sizes.size() == 2 && qAbs(sizes[0] * 860.0 / (sizes[1] * 560.0) - 1.0) < 0.02;
}

// Only describes a file of two seconds; nothing is created under the path, so it serves tests that
// never open the media.
vvs::MediaAsset asset(const QString &name, vvs::MediaKind kind)
{
    vvs::MediaAsset a;
    a.path = u"/media/"_s + name;
    a.displayName = name;
    a.kind = kind;
    a.duration = 2 * vvs::TicksPerSecond;
    return a;
}

// Filtering hides items instead of removing them, so the hidden flag decides here. Names come in
// row order, which makes comparisons with the result depend on the order too.
QStringList shownItems(const QListWidget *list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row) {
        if (!list->item(row)->isHidden())
            names << list->item(row)->text();
    }
    return names;
}

} // namespace

namespace vvs {

// QtTest runs the private slots: initTestCase once, init before each test function and each of its
// data rows, and a slot ending in _data to supply the rows of its namesake.
class MainWindowFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Both names decide where a default QSettings and the standard paths point, so they must
        // be set before init first uses either.
        QCoreApplication::setOrganizationName(u"DizuVadad"_s);
        QCoreApplication::setApplicationName(u"DizuVadad Studio"_s);
    }

    void init()
    {
        // Without this a window would start with the layout stored by an earlier test, and the
        // checks of the built-in sizes would depend on the order of the tests.
        QSettings().clear();
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/Recovery"_s)
            .removeRecursively();
    }

    // The window's own objects come in the construction order, each with its
    // place in the widget tree, and the session flags start as documented.
    void membersInTheirOrderAndPlaces()
    {
        MainWindow window;
        const QObjectList children = window.children();
        const QList<QObject *> order = {window.undoStack,        window.previewRenderer,  window.player,
                                        window.audioOutput,      window.mediaProbe,       window.proxyService,
                                        window.filmstripService, window.exportService,    window.stabilizationService,
                                        window.autoColorService, window.screenRecorder,   window.analysisService,
                                        window.narrationRecorder, window.autosaveTimer,   window.autoPreviewTimer};
        // Starting at -1 also catches a missing object: indexOf then gives -1, which is not
        // greater. Other children may stand between the listed ones; only their relative order
        // counts.
        qsizetype last = -1;
        for (QObject *object : order) {
            const qsizetype at = children.indexOf(object);
            QVERIFY2(at > last, object->metaObject()->className());
            last = at;
        }

        QCOMPARE(window.previewStack->widget(0), window.videoWidget);
        QCOMPARE(window.previewStack->widget(1), window.previewSurface);
        // The still image is on top at first, the video page behind it.
        QCOMPARE(window.previewStack->currentIndex(), 1);
        QCOMPARE(window.videoWidget->objectName(), u"previewVideo"_s);
        QCOMPARE(window.previewSurface->objectName(), u"previewImage"_s);
        QCOMPARE(window.sideTabs->widget(0), window.previewPanel);
        // The inspector sits inside a scroll area, so the tab's own widget is the scroll area and
        // not the inspector.
        QCOMPARE(qobject_cast<QScrollArea *>(window.sideTabs->widget(1))->widget(), window.inspector);
        QCOMPARE(window.sideTabs->widget(2), window.videoScope);
        QCOMPARE(window.sideTabs->tabText(1), u"プロパティ"_s);
        QVERIFY(window.previewPanel->isAncestorOf(window.positionSlider));
        QVERIFY(window.previewPanel->isAncestorOf(window.timecodeLabel));
        QCOMPARE(window.timecodeLabel->text(), u"00:00:00:00"_s);
        QVERIFY(window.roomStack->widget(0)->isAncestorOf(window.mediaLibrary));
        QVERIFY(window.roomStack->widget(0)->isAncestorOf(window.categoryTree));
        auto *dock = window.findChild<QDockWidget *>(u"timelineDock"_s);
        QVERIFY(dock && dock->isAncestorOf(window.timeline));
        QCOMPARE(window.dockWidgetArea(dock), Qt::BottomDockWidgetArea);
        QVERIFY(window.statusBar()->isAncestorOf(window.busyBar));
        // The window is not shown in this test, so isVisible would be false for everything in it;
        // isHidden tells that the bar itself was hidden.
        QVERIFY(window.busyBar->isHidden());
        QCOMPARE(window.centralWidget(), splitter(&window, u"workspaceSplitter"_s));

        QCOMPARE(window.pendingStartPosition, -1);
        QVERIFY(!window.playComposedWhenReady && !window.dirty && !window.positionFromPlayer && !window.loop);
        QVERIFY(window.autoPrepareComposedPreview);
        QCOMPARE(window.shuttleSpeed, 0);
        // These are made on demand; detaching the preview, for one, creates both the window and
        // the placeholder.
        QVERIFY(!window.previewWindow && !window.previewPlaceholder && !window.angleViewer);
        QVERIFY(window.previewInWindowAction && window.narrationAction && window.screenRecordingAction);
        QVERIFY(window.autoPreviewTimer->isSingleShot());
        QCOMPARE(window.autoPreviewTimer->interval(), 3000);
        QVERIFY(!window.autoPreviewTimer->isActive());
        QCOMPARE(window.timeline->filmstripDirectory(),
                 QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/Filmstrips"_s);
    }

    void firstStartLayout()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(1440, 900));
        QCOMPARE(splitter(&window, u"mediaBrowserSplitter"_s)->sizes().first(), 220);
        QVERIFY(workspaceAsBuilt(&window));
        auto *dock = window.findChild<QDockWidget *>(u"timelineDock"_s);
        // Waits for the height, since the dock may get its final size only after the window is
        // first exposed.
        QTRY_COMPARE(dock->height(), 380);
        // Across the full width: the bottom corners belong to the dock.
        QCOMPARE(window.corner(Qt::BottomLeftCorner), Qt::BottomDockWidgetArea);
        QCOMPARE(window.corner(Qt::BottomRightCorner), Qt::BottomDockWidgetArea);
        QCOMPARE(dock->width(), window.width());
    }

    void mediaFilter_data()
    {
        QTest::addColumn<int>("category"); // row of the category list
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");

        // The expected names follow the order in which mediaFilter adds the items.
        QTest::newRow("everything") << 0 << QString() << QStringList{u"Clip A.mp4"_s, u"clip b.png"_s, u"Song.m4a"_s, u"lost"_s};
        QTest::newRow("any case") << 0 << u"CLIP"_s << QStringList{u"Clip A.mp4"_s, u"clip b.png"_s};
        QTest::newRow("trimmed") << 0 << u"  song "_s << QStringList{u"Song.m4a"_s};
        QTest::newRow("video") << 1 << QString() << QStringList{u"Clip A.mp4"_s};
        // Category and search must both match: "Clip A.mp4" also contains the text but is a video.
        // In the next row "Song.m4a" matches the text but is audio, which leaves nothing.
        QTest::newRow("image and search") << 2 << u"clip"_s << QStringList{u"clip b.png"_s};
        QTest::newRow("image, no match") << 2 << u"song"_s << QStringList{};
        QTest::newRow("audio") << 3 << QString() << QStringList{u"Song.m4a"_s};
    }

    // An item whose asset is gone ("lost") shows only under everything.
    void mediaFilter()
    {
        QFETCH(int, category);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);

        MainWindow window;
        window.project.addAsset(asset(u"Clip A.mp4"_s, MediaKind::Video));
        window.project.addAsset(asset(u"clip b.png"_s, MediaKind::Image));
        window.project.addAsset(asset(u"Song.m4a"_s, MediaKind::Audio));
        // The test sends the signal itself so that the library is rebuilt from the three assets
        // before the stray item is added.
        emit window.project.structureChanged();
        // Passing the list as parent appends the item and gives the list its ownership. The fresh
        // id on the next line belongs to no asset in the project.
        auto *lost = new QListWidgetItem(u"lost"_s, window.mediaLibrary);
        lost->setData(Qt::UserRole, QUuid::createUuid().toString(QUuid::WithBraces));

        window.categoryTree->setCurrentItem(window.categoryTree->topLevelItem(category));
        window.findChild<QWidget *>(u"mediaPanel"_s)->findChild<QLineEdit *>()->setText(search);
        QCOMPARE(shownItems(window.mediaLibrary), shown);
    }

    // The library's rebuild after a change of the project keeps the filter.
    void mediaFilterSurvivesARebuild()
    {
        MainWindow window;
        // The filter is set while the library is still empty, so it can only act on the items
        // below if the rebuild applies it again.
        window.categoryTree->setCurrentItem(window.categoryTree->topLevelItem(3));
        window.project.addAsset(asset(u"Song.m4a"_s, MediaKind::Audio));
        window.project.addAsset(asset(u"Clip.mp4"_s, MediaKind::Video));
        emit window.project.structureChanged();
        // Both items are in the list; the video is hidden, not left out.
        QCOMPARE(window.mediaLibrary->count(), 2);
        QCOMPARE(shownItems(window.mediaLibrary), QStringList{u"Song.m4a"_s});
    }

    void timelineZoom_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("pixelsPerSecond");
        // The values fit a geometric scale, 8 * 150^(value / 100): 42 gives about 65.6, where a
        // straight line from 8 to 1200 would give about 509.
        QTest::newRow("0") << 0 << 8.0;
        QTest::newRow("42") << 42 << 65.6;
        QTest::newRow("100") << 100 << 1200.0;
    }

    void timelineZoom()
    {
        QFETCH(int, value);
        QFETCH(double, pixelsPerSecond);
        MainWindow window;
        const double before = window.timeline->pixelsPerSecond();
        auto *slider = window.findChild<QDockWidget *>(u"timelineDock"_s)->findChild<QSlider *>();
        QCOMPARE(before, 80.0);
        // On the same scale 80 pixels per second lies at 45.95, shown as 46. Turning 46 back gives
        // about 80.2, so the slider's whole steps cannot express the starting zoom exactly.
        QCOMPARE(slider->value(), 46); // the slider shows the timeline's own zoom
        window.setTimelineZoom(value);
        QVERIFY(qAbs(window.timeline->pixelsPerSecond() - pixelsPerSecond) < 0.1);
    }

    // A closed window's layout comes back in the next one; after a reset the
    // close writes nothing and the next window starts as built.
    void layoutAcrossWindows()
    {
        QList<int> changed;
        {
            // The inner scope destroys each window before the next is built, as between two runs
            // of the program.
            MainWindow first;
            first.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            splitter(&first, u"mediaBrowserSplitter"_s)->setSizes({400, 500});
            splitter(&first, u"workspaceSplitter"_s)->setSizes({900, 500});
            first.findChild<QDockWidget *>(u"timelineDock"_s)->hide();
            // Read back instead of expecting 900 and 500, because QSplitter fits the requested
            // sizes to the width it really has.
            changed = splitter(&first, u"workspaceSplitter"_s)->sizes();
            QVERIFY(first.close());
        }
        const QSettings settings;
        QVERIFY(settings.contains(u"ui/splitters/mediaBrowserSplitter"_s));
        {
            MainWindow second;
            second.show();
            QVERIFY(QTest::qWaitForWindowExposed(&second));
            QCOMPARE(splitter(&second, u"workspaceSplitter"_s)->sizes(), changed);
            QCOMPARE(splitter(&second, u"mediaBrowserSplitter"_s)->sizes().first(), 400);
            QVERIFY(second.findChild<QDockWidget *>(u"timelineDock"_s)->isHidden());

            second.resetLayout();
            QCOMPARE(second.statusBar()->currentMessage(),
                     u"The layout returns to its starting arrangement next time the app opens"_s);
            // Checked twice: here that the reset removes the keys at once, and after the close
            // that the window state was not written again.
            for (const QString &key : {u"ui/windowGeometry"_s, u"ui/windowState"_s, u"ui/workspaceSplitter"_s,
                                       u"ui/splitters/mediaBrowserSplitter"_s})
                QVERIFY2(!QSettings().contains(key), qPrintable(key));
            QVERIFY(second.close());
            QVERIFY(!QSettings().contains(u"ui/windowState"_s));
        }
        MainWindow third;
        third.show();
        QVERIFY(QTest::qWaitForWindowExposed(&third));
        QVERIFY(workspaceAsBuilt(&third));
        QCOMPARE(splitter(&third, u"mediaBrowserSplitter"_s)->sizes().first(), 220);
        QVERIFY(!third.findChild<QDockWidget *>(u"timelineDock"_s)->isHidden());
    }

    // Detaching moves the panel into its own window and shows the tab after
    // the placeholder; closing that window docks it back, unchecks the View
    // entry and remembers the geometry for the next detach.
    void detachAndDockThePreview()
    {
        MainWindow window;
        window.show();
        // Starts on the last tab, so that the move to tab 1 on detaching is a visible change.
        window.sideTabs->setCurrentIndex(2);
        window.previewInWindowAction->trigger();
        QVERIFY(window.previewWindow);
        QCOMPARE(window.previewWindow->objectName(), u"previewWindow"_s);
        QVERIFY(window.previewWindow->isAncestorOf(window.previewPanel));
        QVERIFY(window.previewWindow->isVisible());
        QCOMPARE(window.previewWindow->size(), QSize(960, 600));
        // The placeholder takes the panel's place at index 0, so the other tabs keep their indexes
        // and the count stays at three.
        QCOMPARE(window.sideTabs->widget(0), window.previewPlaceholder);
        QCOMPARE(window.sideTabs->currentIndex(), 1);
        window.showSideTab(0);
        QCOMPARE(window.sideTabs->currentWidget(), window.previewPlaceholder);

        window.previewWindow->resize(900, 500);
        // The window's member is cleared during the close, so a separate guarded pointer is needed
        // to see when the widget itself is deleted.
        QPointer<QWidget> detached = window.previewWindow;
        detached->close();
        QVERIFY(!window.previewWindow);
        QVERIFY(!window.previewInWindowAction->isChecked());
        QCOMPARE(window.sideTabs->widget(0), window.previewPanel);
        QCOMPARE(window.sideTabs->currentIndex(), 0);
        QCOMPARE(window.sideTabs->count(), 3);
        // Docking is complete when close returns, but the old window may be deleted later, from
        // the event loop, which this wait keeps turning.
        QTRY_VERIFY(!detached);
        QVERIFY(QSettings().contains(u"ui/previewWindowGeometry"_s));

        window.setPreviewDetached(true);
        // The size comes from the stored geometry; the first detach had none and used 960 x 600.
        QCOMPARE(window.previewWindow->size(), QSize(900, 500));
        window.setPreviewDetached(true); // already detached: nothing
        QCOMPARE(window.sideTabs->count(), 3);
    }

    // The close docks the preview first; a refused close stores no layout.
    void closeDocksThePreview()
    {
        MainWindow window;
        window.show();
        window.previewInWindowAction->trigger();
        QVERIFY(window.previewWindow);
        // A close event starts out accepted, so the check below shows that the handler did not
        // refuse it. Calling the handler directly makes its answer readable here.
        QCloseEvent event;
        window.closeEvent(&event);
        QVERIFY(event.isAccepted());
        QVERIFY(!window.previewWindow);
        QVERIFY(!window.previewInWindowAction->isChecked());
        QCOMPARE(window.sideTabs->widget(0), window.previewPanel);
    }

    // Destroying the window with the preview detached takes the preview
    // window with it.
    void destroyedWhileDetached()
    {
        // Declared outside the scope to outlive the main window. No event loop runs before the
        // check, so a deletion merely deferred would fail it.
        QPointer<QWidget> detached;
        {
            MainWindow window;
            window.show();
            window.setPreviewDetached(true);
            detached = window.previewWindow;
        }
        QVERIFY(!detached);
    }

    // The project is gone before the services are deleted: a signal a
    // service sends while the window is torn down must not reach it.
    void lateServiceSignalsFindNoWindow()
    {
        QPointer<QStatusBar> status;
        // Each way to fail leaves its own text: the lambda never ran, the status bar was already
        // gone, or the late failure was shown. Only an untouched status bar gives an empty
        // message.
        QString messageAfterLateFailure = u"not reached"_s;
        {
            auto *window = new MainWindow;
            status = window->statusBar();
            AnalysisService *analysis = window->analysisService;
            // QObject deletes children in the order they were added. The auto color service comes
            // before the analysis service, so the latter is still alive to send its signal when
            // the former reports its destruction.
            connect(window->autoColorService, &QObject::destroyed, analysis, [&, analysis] {
                emit analysis->failed(u"late"_s);
                messageAfterLateFailure = status ? status->currentMessage() : u"no status bar"_s;
            });
            delete window;
        }
        QVERIFY(messageAfterLateFailure.isEmpty());
    }
};

} // namespace vvs

// Creates the QApplication the widgets need and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(vvs::MainWindowFrameTest)
#include "tst_mainwindowframe.moc"
