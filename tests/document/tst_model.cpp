/*
 * Checks the plain data types of the document and the free functions that compute with them:
 * default values, clip lengths and ends, frame conversion, kind names and the comparison of file
 * paths. No Project is involved; each case builds its values directly. Much of the weight lies on
 * 64-bit limits, where results must stick at the largest or smallest Tick instead of wrapping
 * round. The tables list inputs and an exact expected Tick, which also pins whether a function
 * truncates or rounds.
 */
#include "document/model.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace vvs;

class ModelTest : public QObject
{
    Q_OBJECT
private slots:
    void defaults()
    {
        const Clip clip;
        // Five seconds, at 1,000,000 ticks a second. clipEndCases() relies on this default length.
        QCOMPARE(clipDuration(clip), Tick(5000000));
        QVERIFY(!clip.id.isNull());
        QVERIFY(clip.assetId.isNull());
        QCOMPARE(clip.textColor, QColor(Qt::white));
        QCOMPARE(clip.backgroundColor.alpha(), 0);
        QCOMPARE(clip.transform.scaleX.value, 1.0);
        // Each default-constructed clip draws its own id, while a plain copy keeps the one it was
        // copied from.
        QVERIFY(Clip().id != clip.id);

        const Effect effect;
        QVERIFY(effect.enabled);
        QVERIFY(effect.parameters.isEmpty());

        const Track track;
        QCOMPARE(track.kind, TrackKind::Video);
        QVERIFY(track.visible && !track.locked);
        QCOMPARE(track.height, 58);

        const Marker marker;
        QVERIFY(!marker.color.isValid());
    }

    void copiesAreIndependent()
    {
        Track track;
        track.clips.append(Clip());
        // The two tracks may share their clip list until one is written to. The non-const index
        // below makes the copy detach first, so the original keeps its empty name.
        Track copy = track;
        copy.clips[0].name = QStringLiteral("changed");
        QVERIFY(track.clips[0].name.isEmpty());
    }

    void clipDurationCases_data()
    {
        QTest::addColumn<Tick>("sourceIn");
        QTest::addColumn<Tick>("sourceOut");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("speedEnd");
        QTest::addColumn<bool>("freeze");
        QTest::addColumn<Tick>("freezeDuration");
        QTest::addColumn<Tick>("expected");

        // An end speed of 0 means there is no ramp and the clip runs at its start speed
        // throughout.
        QTest::newRow("plain") << Tick(0) << Tick(5000000) << 1.0 << 0.0 << false << Tick(0) << Tick(5000000);
        QTest::newRow("speed 3 truncates") << Tick(0) << Tick(10000000) << 3.0 << 0.0 << false << Tick(0) << Tick(3333333);
        // A ramp lasts length * ln(end / start) / (end - start). From 1 to 2 that is 10,000,000 *
        // 0.6931471..., cut to 6,931,471; from 2 down to 0.5 it is 4,000,000 * 1.3862943... / 1.5,
        // cut to 3,696,784.
        QTest::newRow("ramp 1 to 2") << Tick(0) << Tick(10000000) << 1.0 << 2.0 << false << Tick(0) << Tick(6931471);
        QTest::newRow("ramp 2 to 0.5") << Tick(0) << Tick(4000000) << 2.0 << 0.5 << false << Tick(0) << Tick(3696784);
        QTest::newRow("end equal to speed") << Tick(0) << Tick(4000000) << 2.0 << 2.0 << false << Tick(0) << Tick(2000000);
        // With equal speeds the ramp formula becomes 0 / 0, so nearly equal speeds count as
        // constant. Here the ramp would give about 1,999,999.75 and lose a tick when cut.
        QTest::newRow("end within 1e-6") << Tick(0) << Tick(4000000) << 2.0 << 2.0000005 << false << Tick(0) << Tick(2000000);
        QTest::newRow("zero speed") << Tick(0) << Tick(4000000) << 0.0 << 0.0 << false << Tick(0) << Tick(0);
        QTest::newRow("negative speed") << Tick(0) << Tick(4000000) << -1.0 << 0.0 << false << Tick(0) << Tick(0);
        // A frozen clip takes its length from freezeDuration alone; the zero speed, which makes
        // other clips empty, plays no part.
        QTest::newRow("freeze ignores speed") << Tick(0) << Tick(4000000) << 0.0 << 0.0 << true << Tick(3000000) << Tick(3000000);
        QTest::newRow("negative freeze") << Tick(0) << Tick(4000000) << 1.0 << 0.0 << true << Tick(-5) << Tick(0);
        QTest::newRow("out before in") << Tick(4000000) << Tick(1000000) << 1.0 << 0.0 << false << Tick(0) << Tick(0);
        // Times that did not come through the file reader: lengths stick at
        // the largest Tick instead of overflowing.
        constexpr Tick largest = std::numeric_limits<Tick>::max();
        constexpr Tick smallest = std::numeric_limits<Tick>::min();
        // The plain subtraction largest - smallest does not fit a signed 64-bit number, which
        // would be undefined behaviour.
        QTest::newRow("whole 64-bit range") << smallest << largest << 1.0 << 0.0 << false << Tick(0) << largest;
        QTest::newRow("slow past 64 bits") << Tick(0) << largest << 0.1 << 0.0 << false << Tick(0) << largest;
        QTest::newRow("ramp past 64 bits") << smallest << largest << 0.1 << 0.2 << false << Tick(0) << largest;
        // The source is 2^51 ticks long, and at speed 0.1 it becomes ten times that,
        // 22,517,998,136,852,480. This is well below the largest Tick, so the exact value is
        // expected.
        QTest::newRow("widest read range, slowest") << -(Tick(1) << 50) << (Tick(1) << 50) << 0.1 << 0.0 << false
                                                    << Tick(0) << Tick(22517998136852480);
    }

    void clipDurationCases()
    {
        QFETCH(Tick, sourceIn);
        QFETCH(Tick, sourceOut);
        QFETCH(double, speed);
        QFETCH(double, speedEnd);
        QFETCH(bool, freeze);
        QFETCH(Tick, freezeDuration);
        QFETCH(Tick, expected);
        Clip clip;
        clip.sourceIn = sourceIn;
        clip.sourceOut = sourceOut;
        clip.speed = speed;
        clip.speedEnd = speedEnd;
        clip.freezeFrame = freeze;
        clip.freezeDuration = freezeDuration;
        QCOMPARE(clipDuration(clip), expected);
    }

    void framesToTicksCases_data()
    {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<double>("fps");
        QTest::addColumn<Tick>("expected");
        // This function rounds, unlike clipDuration(), which cuts. One frame at 29.97 is 33,366.7
        // ticks and becomes 33,367.
        QTest::newRow("1 at 30") << qint64(1) << 30.0 << Tick(33333);
        QTest::newRow("1 at 29.97") << qint64(1) << 29.97 << Tick(33367);
        QTest::newRow("2 at 25") << qint64(2) << 25.0 << Tick(80000);
        QTest::newRow("zero rate") << qint64(5) << 0.0 << Tick(0);
        QTest::newRow("negative rate") << qint64(5) << -25.0 << Tick(0);
        // At 2,000,000 frames a second a frame is half a tick, so -0.5 must become -1, not 0.
        QTest::newRow("half rounds away from zero") << qint64(-1) << 2000000.0 << Tick(-1);
        QTest::newRow("past the largest Tick") << std::numeric_limits<qint64>::max() << 0.001
                                               << std::numeric_limits<Tick>::max();
        QTest::newRow("past the smallest Tick") << std::numeric_limits<qint64>::min() << 0.001
                                                << std::numeric_limits<Tick>::min();
    }

    void framesToTicksCases()
    {
        QFETCH(qint64, frames);
        QFETCH(double, fps);
        QFETCH(Tick, expected);
        QCOMPARE(framesToTicks(frames, fps), expected);
    }

    void clipEndCases_data()
    {
        QTest::addColumn<Tick>("timelineStart");
        QTest::addColumn<Tick>("expected");
        constexpr Tick largest = std::numeric_limits<Tick>::max();
        constexpr Tick smallest = std::numeric_limits<Tick>::min();
        QTest::newRow("ordinary") << Tick(1000000) << Tick(6000000);
        QTest::newRow("negative start") << Tick(-2000000) << Tick(3000000);
        // Adding five million ticks to this start would pass the limit. The row after it adds the
        // same length to the smallest Tick, where nothing overflows and the sum is exact.
        QTest::newRow("sticks at the largest") << largest - 10 << largest;
        QTest::newRow("from the smallest") << smallest << smallest + 5000000;
    }

    void clipEndCases()
    {
        QFETCH(Tick, timelineStart);
        QFETCH(Tick, expected);
        Clip clip; // 5 s long
        clip.timelineStart = timelineStart;
        QCOMPARE(clipEnd(clip), expected);
    }

    void kindNames()
    {
        // Names are matched with their case, so "Audio" is unknown and falls back to Video.
        QCOMPARE(trackKindFromName(QStringLiteral("Audio")), TrackKind::Video);
        QCOMPARE(trackKindFromName(QStringLiteral("subtitle")), TrackKind::Subtitle);
        // A number outside the enumeration must still give a usable name, not read past a table.
        QCOMPARE(trackKindName(TrackKind(9)), QStringLiteral("effect"));
        QCOMPARE(mediaKindFromName(QString()), MediaKind::Unknown);
        QCOMPARE(mediaKindFromName(QStringLiteral("image")), MediaKind::Image);
        QCOMPARE(mediaKindName(MediaKind(7)), QStringLiteral("unknown"));
    }

    void sameFile()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.mp4"));
        QFile file(a);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // There is no directory "sub", so the step through it disappears only when the path text
        // is cleaned.
        QVERIFY(isSameFile(a, dir.path() + QStringLiteral("/./sub/../a.mp4")));
        QVERIFY(!isSameFile(a, dir.filePath(QStringLiteral("b.mp4"))));

        // Missing files: only the cleaned paths can be compared.
        const QString missing = dir.filePath(QStringLiteral("gone.mp4"));
        QVERIFY(isSameFile(missing, dir.path() + QStringLiteral("/./gone.mp4")));
        QVERIFY(!isSameFile(missing, dir.filePath(QStringLiteral("other.mp4"))));
        // Linux file systems tell letter cases apart.
        QVERIFY(!isSameFile(missing, dir.filePath(QStringLiteral("GONE.mp4"))));
    }
};

QTEST_GUILESS_MAIN(ModelTest)
#include "tst_model.moc"
