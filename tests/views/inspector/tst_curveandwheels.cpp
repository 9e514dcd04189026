// The RGB curve editor and the colour wheels, alone and in the inspector's
// effect rows; the stored curves go through FFmpeg's curves filter.

#include "inspectorfixture.h"

#include "document/effectfactories.h"
#include "media/render/filternumbers.h"
#include "media/services/toollocator.h"
#include "views/inspector/colorwheels.h"
#include "views/inspector/curveeditor.h"

#include <QMouseEvent>
#include <QProcess>

#include <algorithm>

using namespace vvs;
using namespace vvs::testing;

namespace {

// Delivers one mouse event straight to the widget. sendEvent returns after the handler has run, so
// a test can check the outcome on the next line without an event loop.
void mouse(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    // Follows Qt's own convention: a move names no causing button but reports the held one, and a
    // release reports none held. A handler that checks buttons() during a drag therefore sees what
    // a real mouse would give.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A 300 pixels wide editor has its square plot from (8, 42) to (228, 262).
QPointF plotPoint(double x, double y)
{
    // Curve values grow upwards and pixels downwards, hence the subtraction. The point (0.25,
    // 0.75) lands on pixel (63, 97). This fits only an editor resized to 300 x 282, as the tests
    // do before they press.
    return QPointF(8 + 220 * x, 42 + 220 - 220 * y);
}

// Records what the curve editor reports, one entry per change with the channel and its complete
// point list. The callback captures this, so the recorder must outlive the editor; tests declare
// it first.
struct CurveReports
{
    QList<std::pair<QChar, QList<QPointF>>> calls;
    RgbCurveEditor::ChangeCallback callback()
    {
        return [this](QChar channel, const QList<QPointF> &points) { calls.append({channel, points}); };
    }
};

// Tests the C++ type of each child with dynamic_cast, which also works for a widget class that has
// no Q_OBJECT macro of its own. Returns the first match, or null if the panel has none.
template <typename T>
T *findEditor(QWidget *panel)
{
    for (QWidget *widget : panel->findChildren<QWidget *>()) {
        if (auto *found = dynamic_cast<T *>(widget))
            return found;
    }
    return nullptr;
}

// Reads the plain value of the clip's first effect and ignores keyframes. The clip must have an
// effect; a key that is not there reads as a default AnimatedValue.
double parameter(const Clip &clip, const char *key)
{
    return clip.effects[0].parameters.value(QString::fromLatin1(key)).value;
}

// The channel's point list as the render writes it for the curves filter.
QString curvesText(const Effect &effect, QChar channel, const QString &midKey)
{
    QStringList points;
    // The filter expects x/y pairs separated by blanks. Reading through storedCurvePoints puts the
    // points in order of x first.
    for (const QPointF &p : storedCurvePoints(effect, channel, midKey))
        points << fixedNumber(p.x(), 4) + u'/' + fixedNumber(p.y(), 4);
    return points.join(u' ');
}

// Neighbours must be at least gap apart in x. The 1e-9 forgives rounding, as in 0.6 - 0.59, which
// may come out just under 0.01. Lists of no or one point pass.
bool strictlyIncreasing(const QList<QPointF> &points, double gap)
{
    for (int i = 1; i < points.size(); ++i) {
        if (points[i].x() - points[i - 1].x() < gap - 1e-9)
            return false;
    }
    return true;
}

} // namespace

class TestCurveAndWheels : public QObject
{
    Q_OBJECT

private slots:
    // However wide the panel, the plot stays square and the help line sits
    // below it, clear of the curve.
    void plotIsSquareWithTheHelpBelow_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide panel") << 1015;
        QTest::newRow("narrow panel") << 180;
    }

    void plotIsSquareWithTheHelpBelow()
    {
        QFETCH(int, width);
        RgbCurveEditor editor(Effect(), [](QChar, const QList<QPointF> &) {});
        // Only the width changes; the editor keeps the height it chose for itself, so the plot has
        // to fit into that.
        editor.resize(width, editor.height());
        const QRectF plot = editor.plotRect();
        QCOMPARE(plot.width(), plot.height());
        QVERIFY(plot.width() >= 100);
        QVERIFY(QRectF(editor.rect()).contains(plot));
        QVERIFY(editor.helpRect().top() >= plot.bottom());
        QVERIFY(editor.helpRect().bottom() <= editor.height());
    }

    void storedPointsAreRead_data()
    {
        QTest::addColumn<double>("count");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("dropY1");
        QTest::addColumn<int>("read");
        QTest::addColumn<double>("middleY");
        // A single point makes no curve, so the reader falls back to three points whose middle one
        // takes its height from redMid, here 0.7.
        QTest::newRow("one point gives the default") << 1.0 << 1 << false << 3 << 0.7;
        // The count is rounded to 3, so indices 0 to 2 are read: x 0.75, 0.5, 0.25 with y 0.1,
        // 0.2, 0.3. Sorted by x, the middle one has y 0.2.
        QTest::newRow("2.5 reads three") << 2.5 << 4 << false << 3 << 0.2;
        QTest::newRow("0.4 reads none") << 0.4 << 4 << false << 3 << 0.7;
        // Indices 0 to 11 are read. The smallest x belongs to index 11 and the next to index 10,
        // whose y is 0.1 * 11 = 1.1; a height above 1 is thus read as stored.
        QTest::newRow("above 12 reads 12") << 20.0 << 20 << false << 12 << 1.1;
        // Index 1 has lost its y. Indices 3, 2 and 0 remain in order of x, and the second of them
        // has y 0.3.
        QTest::newRow("an incomplete point is skipped") << 4.0 << 4 << true << 3 << 0.3;
    }

    void storedPointsAreRead()
    {
        QFETCH(double, count);
        QFETCH(int, stored);
        QFETCH(bool, dropY1);
        QFETCH(int, read);
        QFETCH(double, middleY);
        Effect effect;
        effect.parameters.insert(QStringLiteral("curveRCount"), AnimatedValue(count));
        effect.parameters.insert(QStringLiteral("redMid"), AnimatedValue(0.7));
        for (int i = 0; i < stored; ++i) {
            // x falls as the index rises, so the points are stored back to front and the reader
            // has to sort them.
            effect.parameters.insert(QStringLiteral("curveR%1X").arg(i), AnimatedValue(double(stored - 1 - i) / stored));
            effect.parameters.insert(QStringLiteral("curveR%1Y").arg(i), AnimatedValue(0.1 * (i + 1)));
        }
        if (dropY1)
            effect.parameters.remove(QStringLiteral("curveR1Y"));
        const QList<QPointF> points = storedCurvePoints(effect, QLatin1Char('R'), QStringLiteral("redMid"));
        QCOMPARE(points.size(), read);
        QVERIFY(std::is_sorted(points.begin(), points.end(),
                               [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); }));
        QCOMPARE(points[1].y(), middleY);
    }

    void pressAddsMovesAndRemovesPoints()
    {
        CurveReports reports;
        RgbCurveEditor editor(Effect(), reports.callback());
        editor.resize(300, 282);

        // Near the x of an existing point (but far from it) nothing is added.
        mouse(&editor, QEvent::MouseButtonPress, plotPoint(0, 0.6));
        mouse(&editor, QEvent::MouseMove, plotPoint(0.3, 0.6));
        mouse(&editor, QEvent::MouseButtonRelease, plotPoint(0.3, 0.6));
        // The default curve has its middle point at x 0.5. A press 0.005 beside it is too close in
        // x for a new point and too far in y to take hold of the old one.
        mouse(&editor, QEvent::MouseButtonPress, plotPoint(0.505, 0.9));
        QVERIFY(reports.calls.isEmpty());

        // The default three points become four, and the new one lands at index 1, where the
        // following drag checks expect it.
        mouse(&editor, QEvent::MouseButtonPress, plotPoint(0.25, 0.75));
        QCOMPARE(reports.calls.size(), 1);
        QCOMPARE(reports.calls.last().first, QLatin1Char('R'));
        QCOMPARE(reports.calls.last().second.size(), 4);
        mouse(&editor, QEvent::MouseMove, plotPoint(1, 0.8));
        // A dragged point stays 0.01 away from its neighbours in x: the next one is at 0.5, so
        // pulling towards 1 stops at 0.49.
        QCOMPARE(reports.calls.last().second[1].x(), 0.49);
        // The pointer may leave the widget during a drag. The point then stops 0.01 to the right
        // of the first one, which must not move.
        mouse(&editor, QEvent::MouseMove, QPointF(-50, 100));
        QCOMPARE(reports.calls.last().second[1].x(), 0.01);
        QCOMPARE(reports.calls.last().second[0], QPointF(0, 0));
        mouse(&editor, QEvent::MouseButtonRelease, QPointF(-50, 100));

        // The ends stay; an inner point goes.
        const int calls = int(reports.calls.size());
        mouse(&editor, QEvent::MouseButtonPress, plotPoint(0, 0), Qt::RightButton);
        mouse(&editor, QEvent::MouseButtonPress, plotPoint(1, 1), Qt::RightButton);
        QCOMPARE(reports.calls.size(), calls);
        mouse(&editor, QEvent::MouseButtonPress, plotPoint(0.5, 0.5), Qt::RightButton);
        QCOMPARE(reports.calls.last().second.size(), 3);

        // The end points move only up and down.
        mouse(&editor, QEvent::MouseButtonPress, plotPoint(1, 1));
        mouse(&editor, QEvent::MouseMove, plotPoint(0.5, 0.9));
        // The pointer went to x 0.5, but only the height follows it; a curve has to keep covering
        // the range from 0 to 1.
        QCOMPARE(reports.calls.last().second.last().x(), 1.0);
        QVERIFY(qAbs(reports.calls.last().second.last().y() - 0.9) < 1e-9);
    }

    void fullChannelTakesNoMorePoints()
    {
        QList<QPointF> twelve;
        // The points sit at multiples of 1/11. A press at 0.14 falls between 0.091 and 0.182, over
        // 0.04 from both, so only the limit of twelve can refuse it, not the closeness rule.
        for (int i = 0; i < 12; ++i)
            twelve << QPointF(i / 11.0, i / 11.0);
        CurveReports reports;
        RgbCurveEditor editor(makeRgbCurveEffect(twelve, twelve, twelve), reports.callback());
        editor.resize(300, 282);
        mouse(&editor, QEvent::MouseButtonPress, plotPoint(0.14, 0.9));
        mouse(&editor, QEvent::MouseMove, plotPoint(0.14, 0.5));
        QVERIFY(reports.calls.isEmpty());
    }

    // Edits through the inspector store the points; whatever the presses and
    // drags, FFmpeg's curves filter takes the result.
    void storedCurvesRenderInFfmpeg()
    {
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, Second);
        Effect curve = makeRgbCurveEffect({{0, 0}, {0.3, 0.2}, {0.6, 0.7}, {0.8, 0.8}, {1, 1}},
                                          {{0, 0.1}, {1, 0.9}}, {{0, 0}, {1, 1}});
        // Set directly on the clip before the panel shows it, so the undo stack holds nothing but
        // the edits made in the editor.
        f.clip(id).effects = {curve};
        f.panel->setClip(id);
        RgbCurveEditor *editor = findEditor<RgbCurveEditor>(f.panel.get());
        QVERIFY(editor);
        editor->resize(300, 282);

        // The first three presses meet points with nearly the same x, at 0, 1 and 0.3, and add
        // nothing. FFmpeg's filter refuses two points with equal x, which is why such presses must
        // not get through.
        mouse(editor, QEvent::MouseButtonPress, plotPoint(0, 0.5));    // at the left edge
        mouse(editor, QEvent::MouseButtonPress, plotPoint(1, 0.2));    // at the right edge
        mouse(editor, QEvent::MouseButtonPress, plotPoint(0.305, 0.9)); // next to a point
        mouse(editor, QEvent::MouseButtonPress, plotPoint(0.45, 0.5));  // a new point ...
        mouse(editor, QEvent::MouseMove, plotPoint(0.9, 0.4));          // ... dragged onto its neighbour
        mouse(editor, QEvent::MouseButtonRelease, plotPoint(0.9, 0.4));
        mouse(editor, QEvent::MouseButtonPress, plotPoint(0.8, 0.8));   // an old point ...
        mouse(editor, QEvent::MouseMove, plotPoint(0, 0.8));            // ... dragged onto the other
        mouse(editor, QEvent::MouseButtonRelease, plotPoint(0, 0.8));

        const Clip &clip = f.clip(id);
        // Five points were stored and only the press at 0.45 added one.
        QCOMPARE(parameter(clip, "curveRCount"), 6.0);
        // The first drag stops below its neighbour at 0.6, the second above it. The reader sorts,
        // so a wrong order could not show here, but points closer than 0.01 would.
        QVERIFY(strictlyIncreasing(storedCurvePoints(clip.effects[0], QLatin1Char('R'), QStringLiteral("redMid")), 0.01));
        QCOMPARE(parameter(clip, "curveGCount"), 2.0); // other channels untouched
        // Both drags fall into one undo step, although the button was released between them.
        QCOMPARE(f.undoStack.count(), 1);
        QCOMPARE(f.undoStack.text(0), QStringLiteral("カーブを調整"));

        const QString filter = QStringLiteral("curves=r='%1':g='%2':b='%3'")
                                   .arg(curvesText(clip.effects[0], QLatin1Char('R'), QStringLiteral("redMid")),
                                        curvesText(clip.effects[0], QLatin1Char('G'), QStringLiteral("greenMid")),
                                        curvesText(clip.effects[0], QLatin1Char('B'), QStringLiteral("blueMid")));
        QProcess ffmpeg;
        // Renders a tenth of a second of a test picture through the filter and discards the
        // result. With -v error the error stream holds nothing but complaints, which the failure
        // message shows beside the filter text.
        ffmpeg.start(toolExecutable(QStringLiteral("ffmpeg")),
                     {QStringLiteral("-hide_banner"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=s=160x90:d=0.1"),
                      QStringLiteral("-vf"), filter, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        QVERIFY(ffmpeg.waitForFinished(20000));
        QVERIFY2(ffmpeg.exitCode() == 0, qPrintable(filter + u'\n' + QString::fromUtf8(ffmpeg.readAllStandardError())));
    }

    void fewerPointsLeaveNoStaleKeys()
    {
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, Second);
        f.clip(id).effects = {makeRgbCurveEffect({{0, 0}, {0.3, 0.2}, {0.6, 0.7}, {1, 1}}, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}})};
        // The midpoint parameter can stand beside a stored point list. An edit of the points must
        // leave it as it is, which the check for 0.4 below confirms.
        f.clip(id).effects[0].parameters.insert(QStringLiteral("redMid"), AnimatedValue(0.4));
        f.panel->setClip(id);
        RgbCurveEditor *editor = findEditor<RgbCurveEditor>(f.panel.get());
        editor->resize(300, 282);
        // Removes the third of four points. The last one moves from index 3 to index 2, so
        // curveR2X becomes 1 and the keys of index 3 have to go; left behind, they would come back
        // when the count next grows.
        mouse(editor, QEvent::MouseButtonPress, plotPoint(0.6, 0.7), Qt::RightButton);
        const QMap<QString, AnimatedValue> &p = f.clip(id).effects[0].parameters;
        QCOMPARE(p.value(QStringLiteral("curveRCount")).value, 3.0);
        QVERIFY(!p.contains(QStringLiteral("curveR3X")) && !p.contains(QStringLiteral("curveR3Y")));
        QCOMPARE(p.value(QStringLiteral("curveR2X")).value, 1.0);
        QCOMPARE(p.value(QStringLiteral("redMid")).value, 0.4);
        // An edit of the red curve must not drop the points of the other channels.
        QVERIFY(p.contains(QStringLiteral("curveG1X")));
    }

    void wheelOffsets_data()
    {
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("green");
        QTest::addColumn<double>("blue");
        // Red lies at the right, so green and blue, a third of a turn away on either side, get
        // minus half.
        QTest::newRow("right") << QPointF(1, 0) << 1.0 << -0.5 << -0.5;
        // y grows downwards, so up is -1. Green and blue have equal and opposite shares here,
        // scaled so that the strongest channel equals the distance from the centre.
        QTest::newRow("up") << QPointF(0, -1) << 0.0 << 1.0 << -1.0;
        QTest::newRow("half right") << QPointF(0.5, 0) << 0.5 << -0.25 << -0.25;
        QTest::newRow("centre") << QPointF(0, 0) << 0.0 << 0.0 << 0.0;
        // A distance of 3 counts as 1, the rim, and gives the same offsets as the first row.
        QTest::newRow("beyond the rim") << QPointF(3, 0) << 1.0 << -0.5 << -0.5;
    }

    void wheelOffsets()
    {
        QFETCH(QPointF, position);
        QFETCH(double, red);
        QFETCH(double, green);
        QFETCH(double, blue);
        const std::array<double, 3> offsets = wheelColorOffset(position);
        QVERIFY(qAbs(offsets[0] - red) < 0.001);
        QVERIFY(qAbs(offsets[1] - green) < 0.001);
        QVERIFY(qAbs(offsets[2] - blue) < 0.001);
    }

    void storedOffsetsPlaceTheHandle()
    {
        // The reverse of wheelColorOffset: by the pattern above, (0.2, 0) gives red 0.2 and the
        // others -0.1, so these offsets must lead back to that position.
        const QPointF fitted = fitWheelPosition(0.2, -0.1, -0.1);
        QVERIFY(qAbs(fitted.x() - 0.2) < 1e-9 && qAbs(fitted.y()) < 1e-9);
        QCOMPARE(fitWheelPosition(0, 0, 0), QPointF(0, 0));
        // The nine numbers are red, green and blue for shadow, midtone and highlight in turn. They
        // alone suffice to place the handle.
        ThreeWayColorWidget wheels(makeThreeWayColorEffect(0, 0, 0, 0.2, -0.1, -0.1, 0, 0, 0), nullptr);
        QVERIFY(qAbs(wheels.position(QStringLiteral("midtone")).x() - 0.2) < 1e-9);
        QCOMPARE(wheels.position(QStringLiteral("shadow")), QPointF(0, 0));
    }

    // Red lies to the right of each wheel's centre, green up and to the left.
    void wheelsArePaintedWithHueByDirection()
    {
        ThreeWayColorWidget wheels(Effect(), nullptr);
        wheels.resize(600, 185);
        const QImage picture = wheels.grab().toImage();
        // The middle wheel has its centre at (300, 91.5) and a radius of 61.5. This pixel is about
        // 0.7 of the way to the rim, where the colour is strong enough for a margin of 60.
        const QColor right = picture.pixelColor(300 + 43, 92);
        QVERIFY2(right.red() > right.green() + 60 && right.red() > right.blue() + 60, qPrintable(right.name()));
        // 20 left and 37 up is an angle of about 118 degrees, close to green's 120, and about as
        // far out as the red sample.
        const QColor upLeft = picture.pixelColor(300 - 20, 92 - 37);
        QVERIFY2(upLeft.green() > upLeft.red() + 40, qPrintable(upLeft.name()));
        RgbCurveEditor curve(Effect(), nullptr);
        curve.resize(300, 282);
        // Painting must also work without a callback and without stored points.
        QVERIFY(!curve.grab().isNull());
    }

    // A 600 x 185 widget has wheels of side 123 at x 38.5, 238.5 and 438.5, y 30.
    void wheelDragWritesColourBalance()
    {
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, Second);
        f.clip(id).effects = {makeThreeWayColorEffect(0, 0, 0, 0, 0, 0, 0, 0, 0)};
        f.panel->setClip(id);
        ThreeWayColorWidget *wheels = findEditor<ThreeWayColorWidget>(f.panel.get());
        QVERIFY(wheels);
        wheels->resize(600, 185);

        mouse(wheels, QEvent::MouseButtonPress, QPointF(300, 91.5));
        // 200 pixels from the centre is more than three radii, so the handle has to stop at 1, and
        // the colour with it.
        mouse(wheels, QEvent::MouseMove, QPointF(500, 91.5)); // beyond the rim
        mouse(wheels, QEvent::MouseButtonRelease, QPointF(500, 91.5));
        const Clip &clip = f.clip(id);
        QCOMPARE(parameter(clip, "midtoneWheelX"), 1.0);
        QCOMPARE(parameter(clip, "midtoneWheelY"), 0.0);
        QVERIFY(qAbs(parameter(clip, "midtoneRed") - 1) < 0.001);
        QVERIFY(qAbs(parameter(clip, "midtoneGreen") + 0.5) < 0.001);
        QVERIFY(qAbs(parameter(clip, "midtoneBlue") + 0.5) < 0.001);
        // The press decides which wheel is dragged; the pointer ends over the highlight wheel, and
        // the other wheels keep their values.
        QCOMPARE(parameter(clip, "shadowRed"), 0.0);
        QCOMPARE(f.undoStack.count(), 1);
        QCOMPARE(f.undoStack.text(0), QStringLiteral("カラーホイールを調整"));

        // 4 pixels outside the shadow wheel a press still takes it, a double-click does not.
        mouse(wheels, QEvent::MouseButtonPress, QPointF(34.5, 91.5));
        mouse(wheels, QEvent::MouseButtonRelease, QPointF(34.5, 91.5));
        // The shadow wheel has its centre at x 100, so the press is at (34.5 - 100) / 61.5 = -1.07
        // and is held at -1. The press alone writes the value, with no move needed.
        QVERIFY(qAbs(parameter(clip, "shadowWheelX") + 1) < 1e-9);
        QVERIFY(qAbs(parameter(clip, "shadowRed") + 1) < 0.001);
        const double shadowX = parameter(clip, "shadowWheelX");
        mouse(wheels, QEvent::MouseButtonDblClick, QPointF(34.5, 91.5));
        QCOMPARE(parameter(clip, "shadowWheelX"), shadowX);

        // 31.5 pixels above the centre is inside the midtone wheel. The double-click resets both
        // the handle and the colour offsets derived from it.
        mouse(wheels, QEvent::MouseButtonDblClick, QPointF(300, 60));
        QCOMPARE(parameter(clip, "midtoneWheelX"), 0.0);
        QCOMPARE(parameter(clip, "midtoneRed"), 0.0);
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestCurveAndWheels)
#include "tst_curveandwheels.moc"
