/*
 * Tests how a preview label maps widget pixels to fractions of its picture and turns mouse input
 * into point edits. Mapping tests build a bare surface and check the picture's frame rectangle and
 * both conversions. Editing tests start from a Fixture, which puts three handles on a centred
 * picture, send it synthetic mouse events through sendMouse and read the signal spies. Events are
 * delivered synchronously, so a spy can be read straight after each call. Drawing is checked by
 * grabbing the widget and reading single pixels.
 */
#include "app/theme.h"
#include "views/preview/previewsurface.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

void sendMouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, QPointF at)
{
    // A release no longer holds its button, while a press already does. A move claims the left
    // button is held whatever the caller passes, so a test that expects no drag depends on the
    // surface's own drag state and not on the event.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                  : type == QEvent::MouseMove        ? Qt::MouseButtons(Qt::LeftButton)
                                                                     : Qt::MouseButtons(button);
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QPixmap picture(int width, int height, qreal ratio = 1.0)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::darkGray);
    // The ratio divides the size the label works with: 640 x 360 pixels at 2.0 count as 320 x 180.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// A 400 x 300 surface showing a 200 x 100 picture at (100, 100).
struct Fixture
{
    Fixture()
    {
        // The margins are (400 - 200) / 2 and (300 - 100) / 2, both 100, so fractions (u, v) lie
        // at (100 + 200u, 100 + 100v). That puts the handles at (120, 110), (280, 110) and (200,
        // 190), the pixel positions the tests aim at.
        surface.resize(400, 300);
        surface.setAlignment(Qt::AlignCenter);
        surface.setPixmap(picture(200, 100));
        surface.setEditing(true);
        // The second list places the handles: other tests leave the first one empty and still hit
        // and see them.
        surface.setOverlay({QPointF(0.1, 0.1), QPointF(0.9, 0.1), QPointF(0.5, 0.9)},
                           {QPointF(0.1, 0.1), QPointF(0.9, 0.1), QPointF(0.5, 0.9)});
    }

    // Declared before the spies, because they take its address and members are built in this
    // order.
    vvs::PreviewSurface surface;
    QSignalSpy added{&surface, &vvs::PreviewSurface::pointAdded};
    QSignalSpy moved{&surface, &vvs::PreviewSurface::pointMoved};
    QSignalSpy removed{&surface, &vvs::PreviewSurface::pointRemoved};
};

} // namespace

class PreviewSurfaceTest : public QObject
{
    Q_OBJECT

private slots:
    void mapsBetweenWidgetAndPicture_data()
    {
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QPixmap>("pixmap");
        QTest::addColumn<QRectF>("frame");
        QTest::newRow("no picture: the whole label") << QSize(400, 300) << QPixmap() << QRectF(0, 0, 400, 300);
        QTest::newRow("16:9 letterboxed") << QSize(400, 300) << picture(320, 180) << QRectF(40, 60, 320, 180);
        QTest::newRow("9:16 pillarboxed") << QSize(400, 300) << picture(90, 160) << QRectF(155, 70, 90, 160);
        QTest::newRow("odd margins stay half pixels") << QSize(401, 301) << picture(200, 100)
                                                      << QRectF(100.5, 100.5, 200, 100);
        QTest::newRow("high density picture") << QSize(400, 300) << picture(640, 360, 2.0)
                                              << QRectF(40, 60, 320, 180);
        // 5 / 2.0 is 2.5, which rounds up to 3, and (400 - 3) / 2 gives the left edge 198.5.
        QTest::newRow("ratio rounds half away from zero") << QSize(400, 300) << picture(5, 5, 2.0)
                                                          << QRectF(198.5, 148.5, 3, 3);
        // Negative margins are kept: (200 - 400) / 2 is -100, so the picture overhangs evenly on
        // both sides.
        QTest::newRow("larger than the label") << QSize(200, 100) << picture(400, 200)
                                               << QRectF(-100, -50, 400, 200);
    }

    void mapsBetweenWidgetAndPicture()
    {
        QFETCH(QSize, widget);
        QFETCH(QPixmap, pixmap);
        QFETCH(QRectF, frame);
        vvs::PreviewSurface surface;
        surface.resize(widget);
        surface.setPixmap(pixmap);
        // The surface is not shown here, so the frame has to follow from widget size and pixmap
        // alone.
        QCOMPARE(surface.frameRect(), frame);

        for (const QPointF &q : {QPointF(0, 0), QPointF(1, 1), QPointF(0.25, 0.75), QPointF(0.5, 0.5)}) {
            const QPointF there = surface.mapFromFrame(q);
            QCOMPARE(there, QPointF(frame.left() + frame.width() * q.x(), frame.top() + frame.height() * q.y()));
            QCOMPARE(surface.mapToFrame(there), q);
        }
        // Outside the picture: clamped to its nearest edge.
        QCOMPARE(surface.mapToFrame(frame.topLeft() - QPointF(30, 5)), QPointF(0, 0));
        // Each axis clamps on its own: x lies one pixel past the right edge and becomes 1, while
        // y, half the height up from the bottom, stays 0.5.
        QCOMPARE(surface.mapToFrame(frame.bottomRight() + QPointF(1, -frame.height() / 2)), QPointF(1, 0.5));
    }

    void pictureWithoutAreaMapsToItsCentre()
    {
        vvs::PreviewSurface surface;
        surface.resize(400, 300);
        surface.setPixmap(picture(1, 1, 4.0)); // 0.25 px rounds to nothing
        QCOMPARE(surface.frameRect().width(), 0.0);
        // A frame without width or height gives nothing to divide by, so a fixed 0.5 is expected
        // instead of a quotient.
        QCOMPARE(surface.mapToFrame(QPointF(17, 230)), QPointF(0.5, 0.5));
    }

    void pressAwayAddsAndDragsNothing()
    {
        Fixture f;
        // (200 - 100) / 200 is 0.5 and (130 - 100) / 100 is 0.3; no handle is within reach of this
        // spot.
        sendMouse(&f.surface, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(200, 130));
        QCOMPARE(f.added.count(), 1);
        QCOMPARE(f.added.at(0).at(0).toPointF(), QPointF(0.5, 0.3));
        // The left button still counts as held, yet the point just added must not follow the
        // pointer.
        sendMouse(&f.surface, QEvent::MouseMove, Qt::NoButton, QPointF(210, 140));
        sendMouse(&f.surface, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(210, 140));
        QCOMPARE(f.moved.count(), 0);

        // Outside the picture but on the label: the nearest edge.
        sendMouse(&f.surface, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(20, 250));
        // x gives (20 - 100) / 200, below 0, and y gives (250 - 100) / 100 = 1.5, so they clamp to
        // 0 and 1.
        QCOMPARE(f.added.at(1).at(0).toPointF(), QPointF(0, 1));
        QCOMPARE(f.removed.count(), 0);
    }

    void pressOnAPointDragsItFromTheFirstMove()
    {
        Fixture f;
        // Handle 1 is at (280, 110); 8 px away is within reach.
        sendMouse(&f.surface, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(288, 110));
        QCOMPARE(f.added.count(), 0);
        QCOMPARE(f.moved.count(), 0);
        sendMouse(&f.surface, QEvent::MouseMove, Qt::NoButton, QPointF(250, 150));
        QCOMPARE(f.moved.count(), 1);
        QCOMPARE(f.moved.at(0).at(0).toInt(), 1);
        // The point goes to the pointer itself: (250 - 100) / 200 is 0.75. Keeping the 8 px grab
        // offset would put it at x 242 and give 0.71.
        QCOMPARE(f.moved.at(0).at(1).toPointF(), QPointF(0.75, 0.5));
        sendMouse(&f.surface, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(250, 150));
        sendMouse(&f.surface, QEvent::MouseMove, Qt::NoButton, QPointF(260, 150));
        QCOMPARE(f.moved.count(), 1); // the drag ended with the release

        // Switching editing off ends a drag as well.
        sendMouse(&f.surface, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(280, 110));
        // No release is sent, so this switch alone has to end the drag. Editing comes back on so
        // that the next move would be reported if the drag had survived.
        f.surface.setEditing(false);
        f.surface.setEditing(true);
        sendMouse(&f.surface, QEvent::MouseMove, Qt::NoButton, QPointF(260, 150));
        QCOMPARE(f.moved.count(), 1);
    }

    void reachPicksTheFirstPointInListOrder_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("removedIndex"); // -1: nothing removed
        QTest::addColumn<int>("addedCount");
        QTest::newRow("right on a point removes it") << QPointF(200, 190) << Qt::RightButton << 2 << 0;
        QTest::newRow("exactly 10 px away is in reach") << QPointF(200, 200) << Qt::RightButton << 2 << 0;
        // A right press out of reach must not fall through to adding a point either.
        QTest::newRow("just beyond 10 px is not") << QPointF(200, 200.5) << Qt::RightButton << -1 << 0;
        QTest::newRow("earlier point wins though farther") << QPointF(126, 110) << Qt::RightButton << 0 << 0;
        QTest::newRow("middle button does nothing") << QPointF(300, 250) << Qt::MiddleButton << -1 << 0;
    }

    void reachPicksTheFirstPointInListOrder()
    {
        QFETCH(QPointF, at);
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, removedIndex);
        QFETCH(int, addedCount);
        Fixture f;
        // Handle 0 at (120, 110), handle 1 at (128, 110): 6 px against 2 px.
        f.surface.setOverlay({}, {QPointF(0.1, 0.1), QPointF(0.14, 0.1), QPointF(0.5, 0.9)});
        sendMouse(&f.surface, QEvent::MouseButtonPress, button, at);
        QCOMPARE(f.removed.count(), removedIndex < 0 ? 0 : 1);
        if (removedIndex >= 0)
            QCOMPARE(f.removed.at(0).at(0).toInt(), removedIndex);
        QCOMPARE(f.added.count(), addedCount);
    }

    void editingOffLeavesTheMouseToTheLabel()
    {
        Fixture f;
        f.surface.setEditing(false);
        QVERIFY(!f.surface.hasMouseTracking());
        QCOMPARE(f.surface.cursor().shape(), Qt::ArrowCursor);
        // With editing on, these presses and the move would drag handle 1, add a point and remove
        // one, so a sum of zero shows that all three reactions are off.
        sendMouse(&f.surface, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(280, 110));
        sendMouse(&f.surface, QEvent::MouseMove, Qt::NoButton, QPointF(250, 150));
        sendMouse(&f.surface, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(200, 130));
        sendMouse(&f.surface, QEvent::MouseButtonPress, Qt::RightButton, QPointF(280, 110));
        QCOMPARE(f.added.count() + f.moved.count() + f.removed.count(), 0);

        f.surface.setEditing(true);
        QVERIFY(f.surface.hasMouseTracking());
        QCOMPARE(f.surface.cursor().shape(), Qt::CrossCursor);
    }

    void overlayShowsEveryHandleWhileEditing()
    {
        Fixture f;
        const QColor accent = vvs::Theme::instance().tokens().accent;
        // Pixel positions in a grab equal widget coordinates at a device pixel ratio of 1, which
        // these lookups rely on.
        const QImage drawn = f.surface.grab().toImage();
        QCOMPARE(QColor(drawn.pixel(280, 110)), QColor(Qt::white)); // handle 1, not dragged

        sendMouse(&f.surface, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(280, 110));
        QCOMPARE(QColor(f.surface.grab().toImage().pixel(280, 110)), accent);

        // Also ends the drag begun above, so handle 1 is expected white again further down.
        f.surface.setEditing(false);
        // Serves two checks: it must differ from the editing image and equal the one with an empty
        // overlay at the end, so nothing of the overlay may be drawn while editing is off.
        const QImage plain = f.surface.grab().toImage();
        QVERIFY(plain != drawn);

        // A mask being drawn shows its handles from the first point on.
        f.surface.setEditing(true);
        f.surface.setOverlay({}, {QPointF(0.1, 0.1)});
        QCOMPARE(QColor(f.surface.grab().toImage().pixel(120, 110)), QColor(Qt::white));
        f.surface.setOverlay({}, {QPointF(0.1, 0.1), QPointF(0.9, 0.1)});
        const QImage two = f.surface.grab().toImage();
        QCOMPARE(QColor(two.pixel(120, 110)), QColor(Qt::white));
        QCOMPARE(QColor(two.pixel(280, 110)), QColor(Qt::white));
        // Halfway between the handles, 80 px from either, the bare picture is grey 128, so a value
        // above 180 needs the line.
        QVERIFY(qGray(two.pixel(200, 110)) > 180); // joined by a line over the grey picture
        f.surface.setOverlay({}, {});
        QCOMPARE(f.surface.grab().toImage(), plain);
    }
};

QTEST_MAIN(PreviewSurfaceTest)
#include "tst_previewsurface.moc"
