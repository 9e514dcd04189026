/*
 * Checks how ffmpeg filter logs become numbers and how a source time found by an analysis becomes
 * a position on the timeline. The logs are short strings written into the tests, so no ffmpeg
 * process or media file is involved. Table-driven tests take their rows from the matching `_data`
 * slot, while the others hold their input themselves. The last test compares the time mapping with
 * `sourcePointAt`, so that analysis results and edit operations agree on where a source instant
 * lies.
 */
#include "document/cutrules.h"
#include "media/services/analysislog.h"
#include "media/services/autocolorservice.h"

#include <QtTest>

using namespace vvs;

using Ranges = QList<std::pair<double, double>>;

// Qt Test runs the private slots in the order declared here. A slot ending in `_data` is not a
// test itself: it fills the table for the slot of the same name, which then runs once per row.
class TestAnalysisLog : public QObject
{
    Q_OBJECT

private slots:
    void medianOf_data();
    void medianOf();
    void signalstats();
    void silenceRanges_data();
    void silenceRanges();
    void sceneTimes();
    void timelineTimes_data();
    void timelineTimes();
    void timelineTimesFollowTheEditRule();
};

void TestAnalysisLog::medianOf_data()
{
    // Column names and types must match the `QFETCH` calls in the test, as they are only looked up
    // at run time.
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("expected");
    QTest::newRow("empty") << QList<double>{} << 0.0;
    QTest::newRow("odd, unsorted") << QList<double>{9, 1, 5} << 5.0;
    // Sorted, the values are 1, 3, 4, 10, so the result is (3 + 4) / 2 = 3.5.
    QTest::newRow("even: mean of the middle two") << QList<double>{4, 1, 3, 10} << 3.5;
}

void TestAnalysisLog::medianOf()
{
    QFETCH(QList<double>, values);
    QFETCH(double, expected);
    QCOMPARE(median(values), expected);
}

void TestAnalysisLog::signalstats()
{
    const QString log = QStringLiteral("frame:0 pts:0\nlavfi.signalstats.YMIN=16\nlavfi.signalstats.YLOW=16\n"
                                       "lavfi.signalstats.YHIGH=235.5\nlavfi.signalstats.YMAX=235\n"
                                       "lavfi.signalstats.YAVG=120\nframe:1\nlavfi.signalstats.YMIN=12\n"
                                       "lavfi.signalstats.YLOW=18\nlavfi.signalstats.YHIGH=233\n"
                                       "lavfi.signalstats.YMAX=240\nlavfi.signalstats.YAVG=124\n");
    // One value per frame, in log order. The key must match exactly: YLOW must not pick up the
    // YMIN or YAVG lines.
    QCOMPARE(signalstatsValues(log, "YLOW"), (QList<double>{16, 18}));
    QCOMPARE(signalstatsValues(log, "YHIGH"), (QList<double>{235.5, 233}));
    QVERIFY(signalstatsValues(log, "UAVG").isEmpty());

    // No chroma lines: neutral chroma; valid while the dark level is below the bright one.
    const ColorMeasurement m = measurementFromLog(log);
    QCOMPARE(m.frames, 2);
    // Two frames give the mean of both values: (16 + 18) / 2 = 17, and below (235.5 + 233) / 2 =
    // 234.25.
    QCOMPARE(m.low, 17.0);
    QCOMPARE(m.high, 234.25);
    // The extremes over all frames.
    QCOMPARE(m.black, 12.0);
    QCOMPARE(m.white, 240.0);
    QCOMPARE(m.u, 128.0);
    QCOMPARE(m.v, 128.0);
    QVERIFY(m.isValid());
    QVERIFY(!measurementFromLog(QString()).isValid());
    // Without extremes the picture counts as spanning the range.
    QCOMPARE(measurementFromLog(QString()).black, 0.0);
    QCOMPARE(measurementFromLog(QString()).white, 255.0);
}

void TestAnalysisLog::silenceRanges_data()
{
    QTest::addColumn<QString>("log");
    // In seconds. In the first row the 0.4 s silence is below the 0.5 s minimum, while the one
    // from 4 to 6.5 lasts 2.5 s and stays.
    QTest::addColumn<double>("minLength");
    QTest::addColumn<Ranges>("expected");
    QTest::newRow("short one dropped")
        << "[silencedetect @ 0x1] silence_start: 1.5\n[silencedetect @ 0x1] silence_end: 1.9 | silence_duration: 0.4\n"
           "silence_start: 4\nsilence_end: 6.5 | silence_duration: 2.5\n"
        << 0.5 << Ranges{{4, 6.5}};
    QTest::newRow("start without end") << "silence_start: 2\n" << 0.1 << Ranges{};
    QTest::newRow("second start replaces the first")
        << "silence_start: 1\nsilence_start: 3\nsilence_end: 5\n" << 0.1 << Ranges{{3, 5}};
    // The stray end at 5 is ignored and must not disturb the pair that follows.
    QTest::newRow("end without start") << "silence_end: 5\nsilence_start: 6\nsilence_end: 7\n" << 0.1
                                       << Ranges{{6, 7}};
    QTest::newRow("negative start never pairs") << "silence_start: -0.01\nsilence_end: 2\n" << 0.1 << Ranges{};
    // ffmpeg can print its progress on the same line, before the filter's message, so a match
    // cannot depend on the line start. The carriage return must not spoil the number either.
    QTest::newRow("after stats on the same line")
        << "size=N/A time=00:00:00.02 bitrate=N/A speed=N/A    [silencedetect @ 0x5] silence_start: 1.02\r\n"
           "[silencedetect @ 0x5] silence_end: 2.02 | silence_duration: 1\n"
        << 0.5 << Ranges{{1.02, 2.02}};
}

void TestAnalysisLog::silenceRanges()
{
    QFETCH(QString, log);
    QFETCH(double, minLength);
    QFETCH(Ranges, expected);
    QCOMPARE(parseSilenceRanges(log, minLength), expected);
}

void TestAnalysisLog::sceneTimes()
{
    const QString log = QStringLiteral(
        "frame=    1 fps=0.0 q=-0.0 size=N/A    [scdet @ 0x1] lavfi.scd.score: 9.99, lavfi.scd.time: 1.5\n"
        "[scdet @ 0x1] lavfi.scd.score: 10.000, lavfi.scd.time: 2.25\n"
        "[scdet @ 0x1] lavfi.scd.score: 45.2, lavfi.scd.time: 3\n");
    // The threshold is inclusive: 10.000 is kept and 9.99 is dropped.
    QCOMPARE(parseSceneTimes(log, 10.0), (QList<double>{2.25, 3}));
    QCOMPARE(parseSceneTimes(log, 1.0), (QList<double>{1.5, 2.25, 3}));
}

void TestAnalysisLog::timelineTimes_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("speedEnd");
    QTest::addColumn<bool>("reverse");
    // Counted from `sourceIn`, not from the start of the source file: at speed 2, 4 s lands at 10
    // + 4 / 2 = 12 s.
    QTest::addColumn<double>("seconds");
    QTest::addColumn<Tick>("expected");
    // A clip at 10 s playing 8 s of source (sourceIn 1 s, sourceOut 9 s).
    QTest::newRow("speed 2") << 2.0 << 0.0 << false << 4.0 << Tick(12000000);
    QTest::newRow("speed 2, later") << 2.0 << 0.0 << false << 6.0 << Tick(13000000);
    QTest::newRow("speed 0 counts as 0.01") << 0.0 << 0.0 << false << 0.01 << Tick(11000000);
    QTest::newRow("reversed: start of the range plays last") << 1.0 << 0.0 << true << 0.0 << Tick(18000000);
    // Reversed, the distance to the end of the range counts: (8 - 6) / 2 = 1 s after the clip's
    // start.
    QTest::newRow("reversed at speed 2") << 2.0 << 0.0 << true << 6.0 << Tick(11000000);
    // As in the edit operations, the end speed of a ramp plays no part.
    QTest::newRow("ramped clip") << 1.5 << 3.0 << false << 3.0 << Tick(12000000);
    QTest::newRow("reversed ramped clip") << 1.5 << 3.0 << true << 5.0 << Tick(12000000);
}

void TestAnalysisLog::timelineTimes()
{
    QFETCH(double, speed);
    QFETCH(double, speedEnd);
    QFETCH(bool, reverse);
    QFETCH(double, seconds);
    QFETCH(Tick, expected);
    Clip clip;
    clip.timelineStart = 10000000;
    clip.sourceIn = 1000000;
    clip.sourceOut = 9000000;
    clip.speed = speed;
    clip.speedEnd = speedEnd;
    clip.reverse = reverse;
    QCOMPARE(sourceSecondsToTimeline(clip, seconds), expected);
}

void TestAnalysisLog::timelineTimesFollowTheEditRule()
{
    // Whatever the analysis finds must be cut where the edit operations
    // find that source instant.
    for (const bool reverse : {false, true}) {
        for (const double speed : {0.5, 1.0, 1.5, 4.0}) {
            Clip clip;
            clip.timelineStart = 3000000;
            clip.sourceIn = 2000000;
            clip.sourceOut = 12000000;
            clip.speed = speed;
            // Makes each clip a ramp, so the comparison also covers an end speed that differs from
            // `speed`.
            clip.speedEnd = speed * 2;
            clip.reverse = reverse;
            for (const double seconds : {0.0, 1.25, 5.0, 9.5}) {
                const Tick offset = sourceSecondsToTimeline(clip, seconds) - clip.timelineStart;
                const Tick source = clip.sourceIn + Tick(seconds * TicksPerSecond);
                // Timeline positions are whole ticks, and a rounding error there grows with the
                // speed: one tick at speed 4 is four source ticks. The message names the failing
                // combination, since these loops have no data rows.
                QVERIFY2(std::llabs(sourcePointAt(clip, offset) - source) <= 4,
                         qPrintable(QStringLiteral("%1 %2 %3").arg(reverse).arg(speed).arg(seconds)));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestAnalysisLog)
#include "tst_analysislog.moc"
