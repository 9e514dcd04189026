#include "media/services/anglesync.h"
#include "media/services/crosscorrelation.h"
#include "media/services/mediaprobe.h"
#include "mediafixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace vvs;
using namespace vvs::testing;

namespace {

// A loudness envelope that is not flat and has no repeating pattern.
SyncEnvelope irregularEnvelope(int length, unsigned seed)
{
    SyncEnvelope envelope;
    unsigned state = seed;
    for (int i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        envelope.append(float(state >> 17));
    }
    return envelope;
}

} // namespace

class TestAngleSync : public QObject
{
    Q_OBJECT

private slots:
    void envelopeFromWaveFile_data();
    void envelopeFromWaveFile();
    void normalising();
    void correlation();
    void delayedCopyIsFound();
    void searchRange_data();
    void searchRange();
    void flatOrEmptyGivesNoMatch();
    void tiesGoToTheMostNegativeLag();
    void envelopeStepKeepsLongRecordingsBounded_data();
    void envelopeStepKeepsLongRecordingsBounded();
    void fastSumsAgreeWithDirectSums();
    void clipStart();
    void offsetOfTwoCutsOfOneRecording();
    void recordingsWithTheirOwnNoise_data();
    void recordingsWithTheirOwnNoise();
    void anglesFarIntoALongReference();

private:
    QTemporaryDir m_dir;
};

void TestAngleSync::envelopeFromWaveFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<SyncEnvelope>("expected");
    const auto samples = [](std::initializer_list<int> values) {
        QByteArray bytes;
        for (int v : values) {
            bytes.append(char(v & 0xff));
            bytes.append(char((v >> 8) & 0xff));
        }
        return bytes;
    };
    QTest::newRow("three samples and a byte") << samples({1, 2, 3}).append('x') << SyncEnvelope{};
    QTest::newRow("four samples") << samples({5, -300, 7, 200}) << SyncEnvelope{300};
    QTest::newRow("most negative sample") << samples({0, -32768, 1, 2}) << SyncEnvelope{32768};
    QTest::newRow("incomplete last group and odd byte")
        << samples({1, 2, 3, 4, 9, 9, 9}).append('x') << SyncEnvelope{4};
}

void TestAngleSync::envelopeFromWaveFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(SyncEnvelope, expected);
    QFile file(m_dir.filePath("wave"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    QCOMPARE(loadSyncEnvelope(file.fileName()), expected);
}

void TestAngleSync::normalising()
{
    SyncEnvelope envelope = irregularEnvelope(500, 7);
    normalizeEnvelope(envelope);
    double sum = 0.0;
    double squares = 0.0;
    for (float v : envelope) {
        sum += v;
        squares += double(v) * v;
    }
    QVERIFY(std::abs(sum / 500) < 1e-5);
    QVERIFY(std::abs(squares / 500 - 1.0) < 1e-5);

    SyncEnvelope silent(300, 1234.0f);
    normalizeEnvelope(silent);
    QCOMPARE(silent, SyncEnvelope(300, 0.0f));

    // Ten minutes of waveform are read whole, in pieces.
    QFile file(m_dir.filePath("long.wave"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(600 * 200 * 2, '\x01'));
    file.close();
    QCOMPARE(loadSyncEnvelope(file.fileName()).size(), 30000);
    QCOMPARE(loadSyncEnvelope(file.fileName(), 16).size(), 7500);
    QCOMPARE(loadSyncPeaks(file.fileName(), 119990, 100).size(), 10); // clipped at the end
    QCOMPARE(syncWaveValueCount(file.fileName()), qint64(120000));
    QVERIFY(loadSyncEnvelope(m_dir.filePath("none.wave")).isEmpty());
    QVERIFY(loadSyncEnvelope(QString()).isEmpty());
}

void TestAngleSync::correlation()
{
    SyncEnvelope envelope = irregularEnvelope(400, 3);
    normalizeEnvelope(envelope);
    QVERIFY(std::abs(envelopeCorrelation(envelope, envelope, 0) - 1.0) < 1e-6); // float values
    // Overlaps shorter than 25 values count as no agreement at all.
    QCOMPARE(envelopeCorrelation(envelope, envelope, 376), 0.0);
    QVERIFY(envelopeCorrelation(envelope, envelope, 375) != 0.0);
    QCOMPARE(envelopeCorrelation(envelope, envelope, -376), 0.0);
}

void TestAngleSync::delayedCopyIsFound()
{
    const SyncEnvelope reference = irregularEnvelope(1000, 11);
    SyncEnvelope other = irregularEnvelope(100, 99) + reference;
    other.resize(1000);
    const SyncEstimate estimate = estimateSyncOffset(reference, other, 10 * TicksPerSecond);
    QCOMPARE(estimate.offset, Tick(2000000));
    QVERIFY(estimate.reliable);
    QVERIFY(estimate.confidence > 0.9 && estimate.confidence <= 1.0);
    QVERIFY(estimate.peakRatio >= 1.5);

    // Seen from the other side, the offset changes sign.
    QCOMPARE(estimateSyncOffset(other, reference, 10 * TicksPerSecond).offset, Tick(-2000000));
}

void TestAngleSync::searchRange_data()
{
    QTest::addColumn<Tick>("maxOffset");
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("found");
    QTest::newRow("0.49 s reaches lag 24") << Tick(490000) << 24 << true;
    QTest::newRow("0.49 s stops before lag 25") << Tick(490000) << 25 << false;
    QTest::newRow("negative limit counts as its size") << Tick(-490000) << -24 << true;
    QTest::newRow("below 0.02 s: no lag at all") << Tick(19999) << 0 << false;
}

void TestAngleSync::searchRange()
{
    QFETCH(Tick, maxOffset);
    QFETCH(int, delay);
    QFETCH(bool, found);
    const SyncEnvelope base = irregularEnvelope(600, 5);
    const SyncEnvelope reference = base.mid(50, 400);
    const SyncEnvelope other = base.mid(50 - delay, 400);
    const SyncEstimate estimate = estimateSyncOffset(reference, other, maxOffset);
    if (found)
        QCOMPARE(estimate.offset, Tick(delay) * 20000);
    else
        QVERIFY(estimate.offset != Tick(delay) * 20000 || estimate.confidence == 0.0);
}

void TestAngleSync::flatOrEmptyGivesNoMatch()
{
    const SyncEnvelope flat(500, 7.0f);
    for (const SyncEstimate &e : {estimateSyncOffset(flat, irregularEnvelope(500, 1), 5 * TicksPerSecond),
                                  estimateSyncOffset(SyncEnvelope{}, flat, 5 * TicksPerSecond)}) {
        QCOMPARE(e.offset, Tick(0));
        QCOMPARE(e.confidence, 0.0);
        QCOMPARE(e.peakRatio, 0.0);
        QVERIFY(!e.reliable);
    }
}

void TestAngleSync::tiesGoToTheMostNegativeLag()
{
    // 0, 2, 0, 2 ... normalises to exactly -1, 1, ...: every even lag scores
    // exactly 1. Within 0.1 s (lags -5..5) the first of them, -4, wins, and
    // with nothing further away the peak ratio is 99.
    SyncEnvelope pattern;
    for (int i = 0; i < 200; ++i)
        pattern.append(i % 2 ? 2.0f : 0.0f);
    const SyncEstimate estimate = estimateSyncOffset(pattern, pattern, 100000);
    QCOMPARE(estimate.offset, Tick(-80000));
    QCOMPARE(estimate.confidence, 1.0);
    QCOMPARE(estimate.peakRatio, 99.0);
    QVERIFY(estimate.reliable);
}

void TestAngleSync::envelopeStepKeepsLongRecordingsBounded_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("step");
    QTest::newRow("ten minutes: 50 a second") << qint64(600) << 4;
    QTest::newRow("just within the bound") << qint64(SyncEnvelopeMaxLength) * 4 / 200 << 4;
    QTest::newRow("two hours: 25 a second") << qint64(7200) << 8;
    QTest::newRow("ten hours") << qint64(36000) << 32;
}

void TestAngleSync::envelopeStepKeepsLongRecordingsBounded()
{
    QFETCH(qint64, seconds);
    QFETCH(int, step);
    QCOMPARE(syncEnvelopeStep(seconds * SyncPeakRate), step);
    QVERIFY(seconds * SyncPeakRate / step <= SyncEnvelopeMaxLength);
}

void TestAngleSync::fastSumsAgreeWithDirectSums()
{
    // Lengths that are no power of two, the shorter one first and last.
    for (const auto &[na, nb] : {std::pair{37, 300}, std::pair{300, 37}, std::pair{1, 1}, std::pair{513, 513}}) {
        SyncEnvelope a = irregularEnvelope(na, 21);
        SyncEnvelope b = irregularEnvelope(nb, 22);
        normalizeEnvelope(a);
        normalizeEnvelope(b);
        const std::vector<double> sums = crossCorrelationSums(a, b);
        QCOMPARE(sums.size(), std::size_t(na + nb - 1));
        for (int lag = -(na - 1); lag <= nb - 1; ++lag) {
            double direct = 0.0;
            for (int i = std::max(0, -lag); i < std::min(na, nb - lag); ++i)
                direct += double(a[i]) * double(b[i + lag]);
            QVERIFY2(std::abs(sums[std::size_t(lag + na - 1)] - direct) < 1e-9,
                     qPrintable(QStringLiteral("%1x%2 lag %3").arg(na).arg(nb).arg(lag)));
        }
    }
    QVERIFY(crossCorrelationSums({}, irregularEnvelope(5, 1)).empty());
}

void TestAngleSync::clipStart()
{
    QCOMPARE(alignedClipStart(5000000, 1000000, 0, 3000000), Tick(1000000));
    QCOMPARE(alignedClipStart(5000000, 1000000, 0, 7000000), Tick(-3000000));
}

void TestAngleSync::offsetOfTwoCutsOfOneRecording()
{
    // Low rumble whose loudness wanders.
    QVERIFY(m_dir.isValid());
    const QString recording = m_dir.filePath("room.wav");
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "anoisesrc=color=brown:seed=42:sample_rate=8000:duration=40", "-af",
                       "lowpass=f=60,volume='0.2+0.8*abs(sin(1.3*t)*sin(0.37*t+1))':eval=frame", recording}));
    // Camera A starts 1 s in, camera B 4.4 s in: a sound at t in A is at t - 3.4 s in B.
    QVERIFY(runFfmpeg({"-ss", "1", "-t", "30", "-i", recording, m_dir.filePath("camera a.wav")}));
    QVERIFY(runFfmpeg({"-ss", "4.4", "-t", "30", "-i", recording, m_dir.filePath("camera b.wav")}));
    const MediaAsset a = MediaProbe::probeFile(m_dir.filePath("camera a.wav"));
    const MediaAsset b = MediaProbe::probeFile(m_dir.filePath("camera b.wav"));
    QVERIFY(!a.waveformPath.isEmpty() && !b.waveformPath.isEmpty());

    const SyncEstimate estimate =
        estimateSyncOffset(loadSyncEnvelope(a.waveformPath), loadSyncEnvelope(b.waveformPath), 30 * TicksPerSecond);
    QVERIFY2(std::llabs(estimate.offset + 3400000) <= 20000, qPrintable(QString::number(estimate.offset)));
    QVERIFY2(estimate.reliable, qPrintable(QStringLiteral("%1 %2").arg(estimate.confidence).arg(estimate.peakRatio)));

    // Camera B placed against camera A at 10 s (both from their start).
    QCOMPARE(alignedClipStart(10000000, 0, 0, estimate.offset), 10000000 - estimate.offset);
}

void TestAngleSync::recordingsWithTheirOwnNoise_data()
{
    QTest::addColumn<QString>("scene"); // 160 s of sound, as an lavfi source
    QTest::addColumn<bool>("sameScene");
    QTest::addColumn<double>("offset"); // seconds the second camera started earlier

    // Levels that change at no regular pace: every 100 ms (4800 samples)
    // a new random level, as syllables or notes would.
    const auto scene = [](const QString &source, const QString &level) {
        return source + QStringLiteral(":sample_rate=48000:duration=160,asetnsamples=n=4800,volume=%1:eval=frame")
                            .arg(level);
    };
    const QString bursts = scene(QStringLiteral("sine=frequency=1000"), QStringLiteral("0.6*gt(random(0)\\,0.6)"));
    const QString speech =
        scene(QStringLiteral("anoisesrc=color=pink:seed=7:amplitude=0.5"), QStringLiteral("0.1+0.9*random(0)"));
    const QString noiseBursts =
        scene(QStringLiteral("anoisesrc=seed=3:amplitude=0.5"), QStringLiteral("gt(random(0)\\,0.7)"));
    QTest::newRow("tone bursts 1.5 s") << bursts << true << 1.5;
    QTest::newRow("tone bursts 3.46 s") << bursts << true << 3.46;
    QTest::newRow("speech-like -2 s") << speech << true << -2.0;
    QTest::newRow("speech-like 3.46 s") << speech << true << 3.46;
    // Between two envelope values (20 ms): found on the waveform values.
    QTest::newRow("speech-like 1.235 s") << speech << true << 1.235;
    QTest::newRow("noise bursts 2 s") << noiseBursts << true << 2.0;
    QTest::newRow("no common speech") << speech << false << 0.0;
    QTest::newRow("no common tone bursts") << bursts << false << 0.0;
}

// Two cameras each record 50 s of a scene with their own hiss; camera A
// from 5 s into the scene, camera B `offset` seconds earlier, so a sound at
// t in A is at t + offset in B. The offset must come out to the waveform
// value (5 ms) and be trusted. Without a common scene, B records from 100 s
// later, and no offset may be trusted.
void TestAngleSync::recordingsWithTheirOwnNoise()
{
    QFETCH(QString, scene);
    QFETCH(bool, sameScene);
    QFETCH(double, offset);
    QVERIFY(m_dir.isValid());
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString sceneFile = m_dir.filePath(tag + QStringLiteral("-scene.wav"));
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", scene, sceneFile}));
    const auto record = [&](double from, int hissSeed, const QString &name) {
        const QString path = m_dir.filePath(QStringLiteral("%1-%2.wav").arg(tag, name));
        const bool made =
            runFfmpeg({"-ss", QString::number(from, 'f', 3), "-t", "50", "-i", sceneFile, "-f", "lavfi", "-i",
                       QStringLiteral("anoisesrc=seed=%1:amplitude=0.03:sample_rate=48000:duration=50").arg(hissSeed),
                       "-filter_complex", "[0][1]amix=inputs=2:normalize=0", path});
        return made ? MediaProbe::probeFile(path).waveformPath : QString();
    };
    const QString a = record(5.0, 101, QStringLiteral("a"));
    const QString b = record(sameScene ? 5.0 - offset : 105.0, 202, QStringLiteral("b"));
    QVERIFY(!a.isEmpty() && !b.isEmpty());

    const SyncEstimate estimate = estimateSyncOffset(loadSyncEnvelope(a), loadSyncEnvelope(b), 50 * TicksPerSecond);
    const QString found = QStringLiteral("offset %1, confidence %2, peak ratio %3")
                              .arg(estimate.offset)
                              .arg(estimate.confidence)
                              .arg(estimate.peakRatio);
    if (!sameScene) {
        QVERIFY2(!estimate.reliable, qPrintable(found));
        return;
    }
    QVERIFY2(estimate.reliable, qPrintable(found));
    const Tick refined = refineSyncOffset(a, b, estimate.offset);
    QVERIFY2(std::llabs(refined - std::llround(offset * TicksPerSecond)) <= 5000,
             qPrintable(found + QStringLiteral(", refined %1").arg(refined)));
}

// A 200 s reference, one angle that started 7.5 s before it and one that
// started 150 s into it: both are found, to the waveform value, though the
// second lies far past the first two minutes.
void TestAngleSync::anglesFarIntoALongReference()
{
    QVERIFY(m_dir.isValid());
    const QString scene = m_dir.filePath("long scene.wav");
    // Noise in bursts of random loudness every 100 ms, at a low rate: cheap
    // to make and to read, and nowhere alike.
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i",
                       "anoisesrc=seed=5:amplitude=0.5:sample_rate=8000:duration=230,asetnsamples=n=800,"
                       "volume=0.05+0.95*gt(random(0)\\,0.6):eval=frame",
                       scene}));
    const auto cut = [&](double from, double length, const QString &name) {
        const QString path = m_dir.filePath(name);
        const bool made = runFfmpeg({"-ss", QString::number(from, 'f', 3), "-t", QString::number(length, 'f', 3),
                                     "-i", scene, path});
        return made ? MediaProbe::probeFile(path).waveformPath : QString();
    };
    const QString reference = cut(10.0, 200.0, QStringLiteral("reference.wav"));
    const QString early = cut(2.5, 30.0, QStringLiteral("early.wav"));
    const QString late = cut(160.0, 60.0, QStringLiteral("late.wav"));
    QVERIFY(!reference.isEmpty() && !early.isEmpty() && !late.isEmpty());

    for (const auto &[wave, seconds] : {std::pair{early, -7.5}, std::pair{late, 150.0}}) {
        // A sound at t in the reference is at t - seconds in the angle.
        const Tick expected = std::llround(-seconds * TicksPerSecond);
        const SyncEstimate estimate =
            estimateSyncOffset(loadSyncEnvelope(reference), loadSyncEnvelope(wave), 200 * TicksPerSecond);
        QVERIFY2(estimate.reliable, qPrintable(QStringLiteral("%1: %2 %3").arg(seconds).arg(estimate.confidence).arg(estimate.peakRatio)));
        const Tick refined = refineSyncOffset(reference, wave, estimate.offset);
        QVERIFY2(std::llabs(refined - expected) <= 5000, qPrintable(QStringLiteral("%1: %2").arg(seconds).arg(refined)));
    }
}

QTEST_GUILESS_MAIN(TestAngleSync)
#include "tst_anglesync.moc"
