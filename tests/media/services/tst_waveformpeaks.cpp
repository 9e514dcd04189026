// The waveform cache file holds the peaks of the full-band sound: tones far
// above the file's 200 values a second must show at their level.
#include "media/services/mediaprobe.h"
#include "media/services/waveformpeaks.h"

#include "mediafixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace vvs;

namespace {

// Each value takes two bytes, signed and low byte first. The test on i + 1 drops an odd last byte,
// so 5 bytes give 2 values and an empty array gives none.
QList<int> values(const QByteArray &bytes)
{
    QList<int> result;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        result << qFromLittleEndian<qint16>(bytes.constData() + i);
    return result;
}

// A file that cannot be opened gives the same empty array as a file without content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What an FFmpeg waveform run of a file writes to its standard output.
QByteArray waveformRunOutput(const QString &path)
{
    QProcess ffmpeg;
    // FFmpeg applies options to the file named after them, so the waveform arguments must follow
    // the input. Without -nostdin it would also read the test's own standard input.
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"),
                                                       QStringLiteral("error"), QStringLiteral("-i"), path}
                                               + waveformOutputArguments());
    // QProcess gathers the output while this waits, at most 30 s, for FFmpeg to end.
    ffmpeg.waitForFinished(30000);
    return ffmpeg.readAllStandardOutput();
}

} // namespace

class TestWaveformPeaks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tonesShowTheirPeak_data();
    void tonesShowTheirPeak();
    void windowsFollowTheSamples();
    void refusesWhatIsNoSixteenBitWav();

private:
    QString make(const QString &name, const QString &source, const QStringList &codec = {});
    QTemporaryDir m_dir;
};

void TestWaveformPeaks::initTestCase()
{
    // The generated sound files go into this folder, which disappears with the test object. QtTest
    // runs no test function when this one fails.
    QVERIFY(m_dir.isValid());
}

// Has FFmpeg synthesise a sound from a lavfi source. The codec options stand between input and
// output because they describe the output; without them the file name's extension decides. A
// failed run returns a null string, so callers check isEmpty() first.
QString TestWaveformPeaks::make(const QString &name, const QString &source, const QStringList &codec)
{
    const QString path = m_dir.filePath(name);
    if (!testing::runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source}
                            + codec + QStringList{path}))
        return QString();
    return path;
}

void TestWaveformPeaks::tonesShowTheirPeak_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("codec");

    QTest::newRow("440 Hz, 48 kHz") << "tone440.wav" << "aevalsrc=0.8*sin(440*2*PI*t):s=48000:d=2" << QStringList();
    QTest::newRow("5 kHz, 44.1 kHz") << "tone5k.wav" << "aevalsrc=0.8*sin(5000*2*PI*t):s=44100:d=2" << QStringList();
    // The bar separates the channels: silence left, the tone right. Averaging the two would show
    // 0.4, so this row passes only if the louder channel counts.
    QTest::newRow("5 kHz on the right only, AAC")
        << "right5k.m4a" << "aevalsrc=0|0.8*sin(5000*2*PI*t):s=48000:d=2"
        << QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("256k")};
}

void TestWaveformPeaks::tonesShowTheirPeak()
{
    QFETCH(QString, name);
    QFETCH(QString, source);
    QFETCH(QStringList, codec);
    const QString path = make(name, source, codec);
    QVERIFY(!path.isEmpty());

    const MediaAsset asset = MediaProbe::probeFile(path);
    QVERIFY(!asset.waveformPath.isEmpty());
    const QList<int> peaks = values(readAll(asset.waveformPath));
    // Two seconds at 200 values a second make 400. The margin leaves room for codec padding: one
    // AAC frame of 1024 samples at 48 kHz lasts about 4 values.
    QVERIFY2(peaks.size() >= 395 && peaks.size() <= 410, qPrintable(QString::number(peaks.size())));
    // Away from the ends, where a codec's start-up and fade-out lie.
    const double expected = 0.8 * 32767;
    for (qsizetype i = 10; i < 390; ++i) {
        // Expected is 26213.6, so whole values from 23593 to 28834 pass.
        if (std::abs(peaks.at(i) - expected) > 0.1 * expected)
            QFAIL(qPrintable(QStringLiteral("value %1 is %2").arg(i).arg(peaks.at(i))));
    }
}

void TestWaveformPeaks::windowsFollowTheSamples()
{
    // Stereo at 44.1 kHz, silent until 0.25 s, then 0.5 on the right: window
    // 50 starts at sample 11025, the first loud one; pieces of any size
    // (a frame cut in two, the header in bits) give the same values.
    const QString path = make(QStringLiteral("step.wav"), QStringLiteral("aevalsrc=0|if(gte(t\\,0.25)\\,0.5\\,0):s=44100:d=1"));
    QVERIFY(!path.isEmpty());
    const QByteArray stream = waveformRunOutput(path);
    // One second of 44100 frames of 4 bytes is 176400 bytes; the header makes the stream longer
    // than that.
    QVERIFY(stream.size() > 44100 * 4);

    WaveformPeakReducer whole;
    whole.feed(stream);
    const QByteArray made = whole.finish();
    const QList<int> peaks = values(made);
    QCOMPARE(peaks.size(), 200);
    for (int i = 0; i < 200; ++i)
        QCOMPARE(peaks.at(i), i < 50 ? 0 : 16384);

    // Pieces of 1, 3 and 7 bytes end inside four-byte frames, so the reducer has to carry the rest
    // over to the next feed.
    for (const qsizetype piece : {1, 3, 7, 4096}) {
        WaveformPeakReducer pieces;
        for (qsizetype at = 0; at < stream.size(); at += piece)
            pieces.feed(stream.mid(at, piece));
        QVERIFY2(pieces.finish() == made, qPrintable(QString::number(piece)));
    }
}

void TestWaveformPeaks::refusesWhatIsNoSixteenBitWav()
{
    const QString floats = make(QStringLiteral("floats.wav"), QStringLiteral("sine=d=0.5"),
                                {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")});
    QVERIFY(!floats.isEmpty());
    // The file is a valid WAV, but its samples are 32-bit floats, so the sample format alone must
    // cause the empty result.
    WaveformPeakReducer wrongSamples;
    wrongSamples.feed(readAll(floats));
    QVERIFY(wrongSamples.finish().isEmpty());

    WaveformPeakReducer notWav;
    notWav.feed(QByteArray(4096, '\x7f'));
    QVERIFY(notWav.finish().isEmpty());

    // A header and no samples is no waveform.
    const QByteArray stream = waveformRunOutput(floats);
    // The chunk's name and its size field take 4 bytes each, so data + 8 is where the first sample
    // would begin.
    const qsizetype data = stream.indexOf("data");
    QVERIFY(data > 0);
    WaveformPeakReducer headerOnly;
    headerOnly.feed(stream.left(data + 8));
    QVERIFY(headerOnly.finish().isEmpty());
}

QTEST_GUILESS_MAIN(TestWaveformPeaks)
#include "tst_waveformpeaks.moc"
