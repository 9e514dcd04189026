/*
 * Tests the busy bar in two parts. The text for the remaining time is checked through a static
 * function of percent and elapsed time, without a clock. The widget itself is then taken through
 * start, progress, cancel and finish, with its child widgets found by type and their state read
 * directly.
 */
#include "app/busybar.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class BusyBarTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows fit remaining = elapsed * (100 - percent) / percent. 5 % after 800 s leaves 800 *
    // 95 / 5 = 15200 s, shown as 4 h 13 min with the last 20 s dropped. At 50 % the remaining time
    // equals the elapsed time, which makes the limits at 10 s, one minute and one hour easy to
    // set.
    void estimate_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("expected"); // null: no estimate
        QTest::newRow("under 5 %") << 4 << qint64(60000) << QString();
        QTest::newRow("at 100 %") << 100 << qint64(60000) << QString();
        QTest::newRow("under 2 s") << 50 << qint64(1999) << QString();
        QTest::newRow("99 % after 2 s: 20 ms") << 99 << qint64(2000) << u"もうすぐ終わります"_s;
        QTest::newRow("9 s rounds to nearly done") << 50 << qint64(9000) << u"もうすぐ終わります"_s;
        QTest::newRow("10 s") << 50 << qint64(10000) << u"残り約10秒"_s;
        QTest::newRow("10 % after 2 s: 18 s") << 10 << qint64(2000) << u"残り約18秒"_s;
        QTest::newRow("59.5 s rounds up to a minute") << 50 << qint64(59500) << u"残り約1分"_s;
        QTest::newRow("59 min") << 50 << qint64(3540000) << u"残り約59分"_s;
        QTest::newRow("5 % after 800 s: 4 h 13 min") << 5 << qint64(800000) << u"残り約4時間13分"_s;
        QTest::newRow("exactly an hour") << 50 << qint64(3600000) << u"残り約1時間0分"_s;
    }

    void estimate()
    {
        QFETCH(int, percent);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, expected);
        const QString text = vvs::BusyBar::remainingTextFor(percent, elapsedMs);
        QCOMPARE(text, expected);
        // QCOMPARE takes a null and an empty string as equal, so "no estimate" has to be checked
        // separately.
        QCOMPARE(text.isNull(), expected.isNull());
    }

    void progressClampsAndTurnsBusyBarDeterminate()
    {
        vvs::BusyBar bar;
        auto *progress = bar.findChild<QProgressBar *>();
        auto *label = bar.findChild<QLabel *>();
        QCOMPARE(label->objectName(), u"sectionHint"_s);
        QVERIFY(bar.isHidden());

        bar.startIndeterminate(u"Making proxies"_s, true);
        QVERIFY(!bar.isHidden());
        // A maximum of 0, with a minimum of 0, is how QProgressBar shows work of unknown length.
        QCOMPARE(progress->maximum(), 0);

        // The first progress value ends the indeterminate state, even one out of range: the range
        // becomes 0 to 100 and -5 is raised to 0.
        bar.setProgress(-5);
        QCOMPARE(progress->maximum(), 100);
        QCOMPARE(progress->value(), 0);
        bar.setProgress(150);
        QCOMPARE(progress->value(), 100);
        // Within the first two seconds there is no estimate: the text alone.
        QCOMPARE(label->text(), u"Making proxies"_s);
        QVERIFY(bar.remainingText().isNull());

        bar.start(u"Exporting"_s, false);
        QCOMPARE(progress->maximum(), 100);
        QCOMPARE(progress->value(), 0);
        QCOMPARE(label->text(), u"Exporting"_s);

        bar.finish();
        QVERIFY(bar.isHidden());
        // A finished bar has no task left to estimate.
        QVERIFY(bar.remainingText().isNull());
    }

    // Progress without a started task neither shows the bar nor gives an estimate, though 50 % is
    // otherwise enough for one.
    void progressBeforeStartHasNoEstimate()
    {
        vvs::BusyBar bar;
        bar.setProgress(50);
        QVERIFY(bar.remainingText().isNull());
        QVERIFY(bar.isHidden());
    }

    // A task shown after it has run a while is estimated from its own start.
    void estimateCountsFromTheTasksStart()
    {
        vvs::BusyBar bar;
        // The third argument is the time in ms the task has already run. At 50 % after 60 s about
        // 60 s remain; the few ms the test itself takes vanish in the rounding to minutes.
        bar.start(u"task"_s, true, 60000);
        bar.setProgress(50);
        QCOMPARE(bar.remainingText(), u"残り約1分"_s);
        bar.startIndeterminate(u"next"_s, true);
        bar.setProgress(50);
        QVERIFY(bar.remainingText().isNull()); // a fresh start: too early to say
    }

    void abortButtonFollowsCancellableAndOnlySignals()
    {
        vvs::BusyBar bar;
        auto *abort = bar.findChild<QPushButton *>();
        QCOMPARE(abort->text(), u"中止"_s);
        QSignalSpy cancelled(&bar, &vvs::BusyBar::cancelled);

        bar.start(u"Exporting"_s, false);
        // isHidden tells the button's own state; isVisible would be false in any case while the
        // bar is not shown.
        QVERIFY(abort->isHidden());
        bar.start(u"Exporting"_s, true);
        QVERIFY(!abort->isHidden());

        // Each click sends its own signal, since the bar neither disables the button nor ends the
        // task after the first.
        abort->click();
        abort->click();
        QCOMPARE(cancelled.count(), 2);
        QVERIFY(!bar.isHidden()); // the owner finishes the bar, not the click
    }
};

QTEST_MAIN(BusyBarTest)
#include "tst_busybar.moc"
