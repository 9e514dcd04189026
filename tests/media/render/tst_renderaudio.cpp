// The sound chains and the mix of the render graph: their exact text, and
// real ffmpeg runs of built graphs on tiny generated tones.
#include "rendergraphfixture.h"

#include "media/render/renderaudio.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace vvs;
using namespace renderfixture;

// Lets a Clip travel in a QVariant, which is how addColumn<Clip>() and QFETCH(Clip, ...) carry
// test rows. The macro specialises a Qt template and so has to stand outside any namespace.
Q_DECLARE_METATYPE(vvs::Clip)

namespace {

constexpr Tick Second = TicksPerSecond;
// renderSound() asks ffmpeg for this rate and Pcm turns seconds into frames with it, so the two
// must agree. It still carries the 440 Hz tone, far below the 4000 Hz limit of 8000 samples a
// second.
constexpr int OutputRate = 8000;

Keyframe key(double seconds, double value)
{
    return Keyframe{static_cast<Tick>(std::llround(seconds * Second)), value, Interpolation::Linear};
}

// Puts `shape` on the project's first video track, on an asset of its own.
void placeClip(Project &project, Clip shape, bool hasAudio = true, const QString &path = QStringLiteral("/media/in.mp4"))
{
    // The asset the caller built the clip on is replaced here: tests may pass a clip made from a
    // throwaway asset with an empty path, and only its times and settings count.
    const MediaAsset media = asset(MediaKind::Video, path, 1280, 720, hasAudio);
    shape.assetId = media.id;
    project.assets << media;
    project.tracks[0].clips << shape;
}

// Returns an empty string when nothing matches, which chainText() uses as its sign for a clip
// without sound. The brackets in a start such as "[1:a]" keep it from matching input 10. Splitting
// works as long as no statement has a semicolon inside it.
QString statementStartingWith(const QString &filterGraph, const QString &start)
{
    for (const QString &statement : filterGraph.split(QLatin1Char(';'))) {
        if (statement.startsWith(start))
            return statement;
    }
    return QString();
}

// Interleaved 16-bit samples at OutputRate, as ffmpeg wrote them.
struct Pcm
{
    QByteArray bytes;
    // Must equal the channel count ffmpeg was told to write; otherwise frames(), seconds() and
    // sample() all divide the bytes wrongly.
    int channels = 2;

    // Two bytes a sample: 32000 bytes in stereo are 8000 frames, or one second.
    qsizetype frames() const { return bytes.size() / (2 * channels); }
    double seconds() const { return double(frames()) / OutputRate; }
    // Maps 16-bit values to the range from -1 to just under 1. There is no bounds check, so
    // callers keep frame below frames() and channel below channels.
    double sample(qsizetype frame, int channel) const
    {
        const auto *data = reinterpret_cast<const qint16 *>(bytes.constData());
        return data[frame * channels + channel] / 32768.0;
    }
    // Root mean square of one channel between two times in seconds.
    double rms(double from, double to, int channel = 0) const
    {
        const qsizetype first = qsizetype(from * OutputRate);
        // The end is cut to the sound that exists. A range with no frames gives 0, the same as
        // silence, so the tests that expect silence also check the length or the level of the
        // other side.
        const qsizetype last = std::min(frames(), qsizetype(to * OutputRate));
        double sum = 0;
        for (qsizetype f = first; f < last; ++f)
            sum += sample(f, channel) * sample(f, channel);
        return last > first ? std::sqrt(sum / double(last - first)) : 0;
    }
    // Looks at both sides of a stereo result, unlike rms(), which measures one channel.
    double peak() const
    {
        double highest = 0;
        for (qsizetype f = 0; f < frames(); ++f) {
            for (int channel = 0; channel < channels; ++channel)
                highest = std::max(highest, std::fabs(sample(f, channel)));
        }
        return highest;
    }
};

struct Run
{
    int exitCode = -1;
    Pcm pcm;
    QString log;
};

// The channels argument only tells Pcm how to read the output; the caller has to pass a matching
// -ac in args. With the log level at error, standard error holds nothing but the reason for a
// failure. Runs that write to a file leave pcm empty and matter for their exit code and log.
Run runFfmpeg(const QStringList &args, int channels = 2)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                             QStringLiteral("error")}
                     + args);
    ffmpeg.waitForFinished(120000);
    return {ffmpeg.exitCode(), Pcm{ffmpeg.readAllStandardOutput(), channels},
            QString::fromUtf8(ffmpeg.readAllStandardError())};
}

// The graph's sound, mapped alone.
Run renderSound(const RenderGraph &graph, int channels = 2)
{
    // The inputs go first because ffmpeg numbers them in the order given, and the graph refers to
    // them by number, as in [0:a]. The graph must have an audio label, or there is nothing to map.
    return runFfmpeg(graph.inputArgs
                     + QStringList{QStringLiteral("-filter_complex"), graph.filterGraph, QStringLiteral("-map"),
                                   QStringLiteral("[%1]").arg(graph.audioLabel), QStringLiteral("-ac"),
                                   QString::number(channels), QStringLiteral("-ar"), QString::number(OutputRate),
                                   QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")},
                     channels);
}

QString failure(const RenderGraph &graph, const Run &run)
{
    return QStringLiteral("%1\n%2").arg(run.log, graph.filterGraph);
}

// The tone generated below has amplitude 1/8 (RMS 0.088); a mono source
// plays at that level on both sides of the stereo mix.
constexpr double ToneRms = 0.0884;
// About 33 steps of a 16-bit sample, and close to 90 times below ToneRms, so rounding noise counts
// as silence but a leaking tone does not.
constexpr double Silence = 0.001;

} // namespace

// Qt Test calls initTestCase() first, and each slot ending in _data fills the rows for the slot of
// the same name. The tests down to mcompandBand() compare text and use paths that need not exist.
// Those after it run the built graph through ffmpeg on the generated tones and measure the sound
// that comes back.
class TestRenderAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void chainText_data();
    void chainText();
    void workedExampleMix();
    void labelsKeepInputNumbers_data();
    void labelsKeepInputNumbers();
    void rendersWithoutSound();
    void audioOnlyHasNoPicture();
    void atempoChain_data();
    void atempoChain();
    void mcompandBand_data();
    void mcompandBand();

    void delayedClipStartsLateAndMutedClipIsSilent();
    void delayMovesEveryChannelOfSurroundSound();
    void clipsInALaneLandOnTheirSamples();
    void panSilencesOneSide();
    void speedShortensTheSound();
    void fadeAndVolumeKeysShapeTheLevel();
    void limiterHoldsItsCeiling();
    void everyFilterRuns_data();
    void everyFilterRuns();

private:
    // Deleted with its contents when the test object goes, so the tones made in initTestCase()
    // last through all the tests.
    QTemporaryDir m_dir;
    QString m_tone;    // 2 s of 440 Hz at 44.1 kHz, mono, amplitude 1/8
    QString m_loud;    // the same tone at full scale
    QString m_voice;   // 2 s at 8 kHz, as phone recordings are
    QString m_surround; // 1 s of the tone on all six channels of 5.1
};

// A failure here makes Qt Test skip the other slots, so a machine without a working ffmpeg reports
// its error once, from the log of the first tone.
void TestRenderAudio::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_tone = m_dir.filePath(QStringLiteral("tone.wav"));
    m_loud = m_dir.filePath(QStringLiteral("loud.wav"));
    m_voice = m_dir.filePath(QStringLiteral("voice.wav"));
    // The format comes from the .wav ending of the path. Nothing goes to standard output, so
    // callers look at exitCode and log alone.
    const auto make = [](const QString &source, const QString &filter, const QString &path) {
        return runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                          QStringLiteral("-af"), filter, QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), path});
    };
    Run made = make(QStringLiteral("sine=frequency=440:duration=2:sample_rate=44100"), QStringLiteral("anull"), m_tone);
    QVERIFY2(made.exitCode == 0, qPrintable(made.log));
    // The generated sine has amplitude 1/8, and 7.9 / 8 = 0.9875 puts it just under full scale
    // without clipping.
    made = make(QStringLiteral("sine=frequency=440:duration=2:sample_rate=44100"), QStringLiteral("volume=7.9"), m_loud);
    QVERIFY2(made.exitCode == 0, qPrintable(made.log));
    made = make(QStringLiteral("sine=frequency=440:duration=2:sample_rate=8000"), QStringLiteral("anull"), m_voice);
    QVERIFY2(made.exitCode == 0, qPrintable(made.log));
    m_surround = m_dir.filePath(QStringLiteral("surround.wav"));
    // Copies the one source channel to all six, so a downmix takes in sound from every position.
    made = make(QStringLiteral("sine=frequency=440:duration=1"),
                QStringLiteral("pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0"), m_surround);
    QVERIFY2(made.exitCode == 0, qPrintable(made.log));
}

// Rows change one or two settings of a plain clip five seconds long at speed 1. The last row turns
// on many at once to fix the order of the steps, which matters because a filter works on what the
// one before it puts out.
void TestRenderAudio::chainText_data()
{
    QTest::addColumn<Clip>("shape");
    QTest::addColumn<bool>("hasAudio");
    QTest::addColumn<QString>("chain"); // empty: the clip has no sound

    const MediaAsset any = asset(MediaKind::Video, QStringLiteral("/media/in.mp4"));
    const Clip plain = clip(any, 0);
    // A mono source has only the centre channel FC, and adding it to both sides carries it over at
    // full level. A stereo source has no FC, so its sides pass through. The aformat before it
    // brings other layouts, such as 5.1, down to one of these two. The delay is written even when
    // it is 0.
    const QString Plain = QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,adelay=0S|0S:all=1[a0]");

    QTest::newRow("plain") << plain << true << Plain;
    QTest::newRow("asset without sound") << plain << false << QString();
    Clip muted = plain;
    muted.muted = true;
    QTest::newRow("muted") << muted << true << QString();
    Clip freeze = plain;
    freeze.freezeFrame = true;
    QTest::newRow("freeze frame") << freeze << true << QString();
    // A clip whose speed changes along the way has no sound in the graph, as the atempo steps
    // written here set one fixed speed.
    Clip ramp = plain;
    ramp.speedEnd = 2;
    QTest::newRow("speed ramp") << ramp << true << QString();
    // The end differs from speed 1 by 0.0000005, so the clip counts as constant and keeps its
    // sound.
    Clip noRamp = plain;
    noRamp.speedEnd = 1.0000005;
    QTest::newRow("ramp end within a millionth is no ramp") << noRamp << true << Plain;

    // The delay is counted in samples at 48000 a second: 2.5 * 48000 = 120000, given once for each
    // side.
    Clip placed = plain;
    placed.timelineStart = 2500000;
    placed.volume = AnimatedValue(0.35);
    QTest::newRow("static volume, delayed 2.5 s")
        << placed << true << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=0.35,adelay=120000S|120000S:all=1[a0]");
    // 1.001999 s is 48095.952 samples, which rounds to 48096. Cutting off the fraction would give
    // 48095, one sample early.
    Clip oddStart = plain;
    oddStart.timelineStart = 1001999;
    QTest::newRow("a delay between two samples goes to the nearest")
        << oddStart << true << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,adelay=48096S|48096S:all=1[a0]");

    // The volume is applied before atempo, where time still runs in the source. At speed 2 the key
    // at 1 s on the timeline meets the source at 2 s, hence the 2.00000000. The keys are given out
    // of order and come out sorted, and the same expression is written for val(0) and val(1).
    Clip keyed = plain;
    keyed.speed = 2;
    keyed.volume.keyframes = {key(1, 0), key(0, 1)};
    QTest::newRow("volume keys at speed 2 meet the source at twice their time")
        << keyed << true
        << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,aeval=exprs='val(0)*(if(lt((t),0.00000000),1.00000000,if(lt((t),2.00000000),"
                          "1.00000000+(0.00000000-1.00000000)*(((t)-0.00000000)/2.00000000),0.00000000)))|val(1)*(if(lt((t),0.00000000),1.00000000,if(lt((t),2.00000000),"
                          "1.00000000+(0.00000000-1.00000000)*(((t)-0.00000000)/2.00000000),0.00000000)))':c=same"
                          ",atempo=2.000000,adelay=0S|0S:all=1[a0]");

    // Pan only lowers the side it moves away from: 0.25 leaves the right at 1 and takes the left
    // to 1 - 0.25 = 0.75. The centre therefore plays at full level on both sides.
    Clip panRight = plain;
    panRight.audioPan = 0.25;
    QTest::newRow("pan 0.25 lowers the left side")
        << panRight << true
        << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,aformat=channel_layouts=stereo,pan=stereo|c0=0.750000*c0|c1=1.000000*c1"
                          ",adelay=0S|0S:all=1[a0]");
    Clip panLeft = plain;
    panLeft.audioPan = -1;
    QTest::newRow("pan -1 silences the right side")
        << panLeft << true
        << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,aformat=channel_layouts=stereo,pan=stereo|c0=1.000000*c0|c1=0.000000*c1"
                          ",adelay=0S|0S:all=1[a0]");
    // So small a shift is treated as centred, and the chain stays the same as the plain one.
    Clip panTiny = plain;
    panTiny.audioPan = 0.0005;
    QTest::newRow("pan 0.0005 adds no balance") << panTiny << true << Plain;

    // The fade-in takes the longer of the crossfade and the clip's own fade: 0.5 s against 0.2 s.
    // The outgoing "crossfade" does not count, so the fade-out keeps its 0.3 s and starts at 5 -
    // 0.3 = 4.7 s.
    Clip crossfade = plain;
    crossfade.transitionIn = QStringLiteral("crossfade");
    crossfade.transitionInDuration = 500000;
    crossfade.audioFadeIn = 200000;
    crossfade.transitionOut = QStringLiteral("crossfade"); // an outgoing side is marked "fade"
    crossfade.audioFadeOut = 300000;
    QTest::newRow("opening crossfade lengthens the fade-in")
        << crossfade << true
        << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,afade=t=in:st=0:d=0.500000"
                          ",afade=t=out:st=4.700000:d=0.300000,adelay=0S|0S:all=1[a0]");
    // Here the outgoing mark is "fade", so its 1 s wins over the clip's 0.4 s and the fade-out
    // starts at 5 - 1 = 4 s.
    Clip closing = plain;
    closing.transitionOut = QStringLiteral("fade");
    closing.transitionOutDuration = 1000000;
    closing.audioFadeOut = 400000;
    QTest::newRow("closing fade lengthens the fade-out")
        << closing << true
        << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,afade=t=out:st=4.000000:d=1.000000,adelay=0S|0S:all=1[a0]");
    // Nine seconds are cut to the clip's five. The fade-out then starts at 5 - 5 = 0; without the
    // cut a fade longer than the clip would start before zero.
    Clip longFades = plain;
    longFades.audioFadeIn = 9000000;
    longFades.audioFadeOut = 5000000;
    QTest::newRow("fades longer than the clip are cut to it")
        << longFades << true
        << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,afade=t=in:st=0:d=5.000000"
                          ",afade=t=out:st=0.000000:d=5.000000,adelay=0S|0S:all=1[a0]");

    // Gains are written with two decimals, so 3.456 becomes 3.46. The three bands keep fixed
    // centres at 100, 1000 and 8000 Hz.
    Clip eq = plain;
    eq.audioEqEnabled = true;
    eq.audioEqLow = -2;
    eq.audioEqMid = 3.456;
    eq.audioEqHigh = 12;
    QTest::newRow("equaliser")
        << eq << true
        << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,equalizer=f=100:t=q:w=1:g=-2.00,equalizer=f=1000:t=q:w=1:g=3.46"
                          ",equalizer=f=8000:t=q:w=1:g=12.00,adelay=0S|0S:all=1[a0]");
    // acompressor takes its threshold as a linear level, not in decibels: 10^(-18/20) = 0.125893.
    Clip compressor = plain;
    compressor.audioCompressor = true;
    QTest::newRow("compressor at -18 dB")
        << compressor << true
        << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,acompressor=threshold=0.125893:ratio=4.00:attack=20:release=250:makeup=1"
                          ",adelay=0S|0S:all=1[a0]");
    // In each band the last pair gives the output for an input of 0 dB, which is threshold -
    // threshold / ratio. The low band has -24 + 24 / 2 = -12, the middle one -20 + 20 / 3 = -13.33
    // and the high one -18 + 18 / 4 = -13.50. The top edge at 20000 Hz needs a sample rate above
    // 40000, which the aformat before it ensures.
    Clip multiband = plain;
    multiband.audioMultibandCompressor = true;
    QTest::newRow("multiband defaults")
        << multiband << true
        << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,aformat=sample_rates=48000,mcompand=args='0.008,0.120 6 -90/-90,-24.00/-24.00,0/-12.00 250"
                          " | 0.005,0.100 6 -90/-90,-20.00/-20.00,0/-13.33 4000"
                          " | 0.003,0.080 6 -90/-90,-18.00/-18.00,0/-13.50 20000',adelay=0S|0S:all=1[a0]");
    // The limit is linear as well: 10^(-1/20) = 0.891251. level=0 switches off the filter's
    // automatic gain, which would otherwise raise the limited sound again.
    Clip limiter = plain;
    limiter.audioLimiter = true;
    QTest::newRow("limiter at -1 dB")
        << limiter << true
        << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,alimiter=limit=0.891251:attack=5:release=50:level=0"
                          ",adelay=0S|0S:all=1[a0]");
    Clip denoise = plain;
    denoise.audioDenoise = true;
    QTest::newRow("denoise at the default strength")
        << denoise << true << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,afftdn=nr=18.00:nf=-50,adelay=0S|0S:all=1[a0]");
    Clip normalise = plain;
    normalise.audioNormalize = true;
    QTest::newRow("normalise")
        << normalise << true
        << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,loudnorm=I=-16:TP=-1.5:LRA=11,adelay=0S|0S:all=1[a0]");

    // Five seconds at speed 10 last 0.5 s on the timeline. The fade comes after the tempo and so
    // is measured on that length: one second is cut to 0.5 and starts at 0. The tempo steps
    // multiply to 2 * 2 * 2 * 1.25 = 10.
    Clip fast = plain;
    fast.speed = 10;
    fast.audioFadeOut = 1000000;
    QTest::newRow("speed 10: tempo in steps, fades on the timeline length")
        << fast << true
        << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,atempo=2.0,atempo=2.0,atempo=2.0,atempo=1.250000"
                          ",afade=t=out:st=0.000000:d=0.500000,adelay=0S|0S:all=1[a0]");
    Clip reversed = plain;
    reversed.reverse = true;
    reversed.speed = 0.5;
    QTest::newRow("reverse before the tempo")
        << reversed << true << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,areverse,atempo=0.500000,adelay=0S|0S:all=1[a0]");

    // The fade-in stands after areverse, so it shapes the start as it is heard and not the start
    // of the source. Denoise amount 1 gives nr=30, pan -0.5 halves the right side, and a start of
    // 40000 ticks is 0.04 * 48000 = 1920 samples.
    Clip everything = plain;
    everything.audioNormalize = true;
    everything.audioDenoise = true;
    everything.audioDenoiseAmount = 1;
    everything.audioEqEnabled = true;
    everything.audioCompressor = true;
    everything.audioMultibandCompressor = true;
    everything.audioLimiter = true;
    everything.audioPan = -0.5;
    everything.reverse = true;
    everything.audioFadeIn = 100000;
    everything.timelineStart = 40000;
    QTest::newRow("every step, in order")
        << everything << true
        << QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,loudnorm=I=-16:TP=-1.5:LRA=11,afftdn=nr=30.00:nf=-50"
                          ",equalizer=f=100:t=q:w=1:g=0.00,equalizer=f=1000:t=q:w=1:g=0.00,equalizer=f=8000:t=q:w=1:g=0.00"
                          ",acompressor=threshold=0.125893:ratio=4.00:attack=20:release=250:makeup=1"
                          ",aformat=sample_rates=48000,mcompand=args='0.008,0.120 6 -90/-90,-24.00/-24.00,0/-12.00 250"
                          " | 0.005,0.100 6 -90/-90,-20.00/-20.00,0/-13.33 4000"
                          " | 0.003,0.080 6 -90/-90,-18.00/-18.00,0/-13.50 20000'"
                          ",alimiter=limit=0.891251:attack=5:release=50:level=0"
                          ",aformat=channel_layouts=stereo,pan=stereo|c0=1.000000*c0|c1=0.500000*c1"
                          ",areverse,afade=t=in:st=0:d=0.100000,adelay=1920S|1920S:all=1[a0]");
}

// An empty chain has to show in three places: no statement reads input 0's sound, the graph has no
// audio label, and there is no amix. Checking just the chain would let a mix with no inputs
// through.
void TestRenderAudio::chainText()
{
    QFETCH(Clip, shape);
    QFETCH(bool, hasAudio);
    QFETCH(QString, chain);

    Project project;
    placeClip(project, shape, hasAudio);
    bool ok = false;
    const RenderGraph graph = build(project, -1, false, false, &ok);
    QVERIFY(ok);
    QCOMPARE(statementStartingWith(graph.filterGraph, QStringLiteral("[0:a]")), chain);
    QCOMPARE(graph.audioLabel, chain.isEmpty() ? QString() : QStringLiteral("aout"));
    QCOMPARE(graph.filterGraph.contains(QLatin1String("amix")), !chain.isEmpty());
}

void TestRenderAudio::workedExampleMix()
{
    // Ten seconds from source 0 to 10; placeClip() swaps in the real asset.
    Clip tenSeconds = clip(asset(MediaKind::Video, QString()), 0, 0, 10 * Second);
    Project project;
    placeClip(project, tenSeconds);
    const RenderGraph graph = build(project);
    // normalize=0 keeps clips at their own level; amix would otherwise scale its inputs down by
    // their number. apad and atrim together make the sound exactly as long as the project, whether
    // the mix is short or long, and asetpts renumbers the time from the sample count.
    QVERIFY(graph.filterGraph.contains(
        QLatin1String(";[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,adelay=0S|0S:all=1[a0]"
                      ";[a0]amix=inputs=1:normalize=0,apad=whole_dur=10.000000,atrim=end=10.000000,asetpts=N/SR/TB[aout]")));
    QCOMPARE(graph.audioLabel, QStringLiteral("aout"));
    // The picture's last step tags its colours.
    QVERIFY(graph.filterGraph.endsWith(QLatin1String(
        ";[vo0]setparams=colorspace=bt709:color_primaries=bt709:color_trc=bt709:range=tv[tagged]")));
    QCOMPARE(graph.videoLabel, QStringLiteral("tagged"));
}

// The number in a label such as a2 is the number of the ffmpeg input, not a count of the clips
// that sound. A muted clip still has an input for its picture, so its number is skipped, while a
// hidden clip has none and later numbers move down.
void TestRenderAudio::labelsKeepInputNumbers_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("clipLabels"); // the clips that sound
    QTest::addColumn<QString>("mixInputs");
    QTest::addColumn<QString>("lane"); // clips joined end to end, or none

    // Clips of one track that both sound are joined by concat into a lane, and the lane enters the
    // mix as one input in place of a0 and a1.
    const QString twoInLane = QStringLiteral("[a0][a1]concat=n=2:v=0:a=1[lane0]");
    QTest::newRow("every clip sounds") << QString() << "[a0][a1][a2]" << "[lane0][a2]" << twoInLane;
    // With one sounding clip left on the video track there is nothing to join, so a0 goes to the
    // mix directly.
    QTest::newRow("middle clip muted: a gap") << "mute clip 1" << "[a0][a2]" << "[a0][a2]" << QString();
    QTest::newRow("middle clip hidden: the inputs close up") << "hide clip 1" << "[a0][a1]" << "[a0][a1]" << QString();
    QTest::newRow("audio track muted") << "mute audio track" << "[a0][a1]" << "[lane0]" << twoInLane;
    // The sound clip becomes input 0, so the clips of the video track, which is not solo, take no
    // inputs at all.
    QTest::newRow("solo on the audio track") << "solo audio track" << "[a0]" << "[a0]" << QString();
    // Switching off a track's picture is not muting: its clips keep their inputs, labels and lane.
    QTest::newRow("video track switched off keeps its sound")
        << "hide video track" << "[a0][a1][a2]" << "[lane0][a2]" << twoInLane;
}

void TestRenderAudio::labelsKeepInputNumbers()
{
    QFETCH(QString, change);
    QFETCH(QString, clipLabels);
    QFETCH(QString, mixInputs);
    QFETCH(QString, lane);

    // Two clips on the video track, one on the audio track.
    Project project;
    const MediaAsset video = asset(MediaKind::Video, QStringLiteral("/media/v.mp4"), 1280, 720, true);
    const MediaAsset sound = asset(MediaKind::Audio, QStringLiteral("/media/s.wav"), 0, 0, true);
    project.assets << video << sound;
    // The video clips last five seconds each and meet at 5 s. The sound clip starts at 1 s and
    // overlaps both, on a track of its own.
    project.tracks[0].clips << clip(video, 0) << clip(video, 5 * Second);
    project.tracks[1].clips << clip(sound, Second);
    // The empty string of the first row matches none of these and leaves the project as built.
    if (change == QLatin1String("mute clip 1"))
        project.tracks[0].clips[1].muted = true;
    else if (change == QLatin1String("hide clip 1"))
        project.tracks[0].clips[1].hidden = true;
    else if (change == QLatin1String("mute audio track"))
        project.tracks[1].muted = true;
    else if (change == QLatin1String("solo audio track"))
        project.tracks[1].solo = true;
    else if (change == QLatin1String("hide video track"))
        project.tracks[0].visible = false;

    const RenderGraph graph = build(project);
    // One opening bracket for each mix input, so "[lane0][a2]" must come with inputs=2.
    const int count = int(mixInputs.count(QLatin1Char('[')));
    QVERIFY2(graph.filterGraph.contains(QStringLiteral(";%1amix=inputs=%2:normalize=0,").arg(mixInputs).arg(count)),
             qPrintable(graph.filterGraph));
    // Checked both ways: a row without a lane must not have a concat of two clips either.
    QCOMPARE(graph.filterGraph.contains(QLatin1String("concat=n=2:v=0:a=1")), !lane.isEmpty());
    if (!lane.isEmpty())
        QVERIFY(graph.filterGraph.contains(QLatin1Char(';') + lane + QLatin1Char(';')));
    // Each chain reads its own input and ends in that input's label.
    const QStringList statements = graph.filterGraph.split(QLatin1Char(';'));
    // Dropping the outer brackets and splitting at "][" turns "[a0][a2]" into a0 and a2. What
    // follows the letter is then the input number that the chain must read.
    for (const QString &label : clipLabels.mid(1, clipLabels.size() - 2).split(QStringLiteral("]["))) {
        const QString input = label.mid(1);
        QVERIFY(statementStartingWith(graph.filterGraph, QStringLiteral("[%1:a]").arg(input))
                    .endsWith(QStringLiteral("[%1]").arg(label)));
    }
    // A clip's sound follows its own picture statements.
    if (change.isEmpty()) {
        // These indexes depend on how many picture statements come first: three before the first
        // sound chain and two before the second. A change to the picture chain moves them.
        QVERIFY(statements[2].endsWith(QLatin1String("[vo0]")));
        QVERIFY(statements[3].startsWith(QLatin1String("[0:a]")));
        QVERIFY(statements[5].endsWith(QLatin1String("[vo1]")));
        QVERIFY(statements[6].startsWith(QLatin1String("[1:a]")));
        // One after the other, each exactly 5 s long: the second needs no delay.
        QVERIFY(statements[3].endsWith(QLatin1String(",apad=whole_len=240000,atrim=end_sample=240000[a0]")));
        QVERIFY(statements[6].endsWith(QLatin1String(",apad=whole_len=240000,atrim=end_sample=240000[a1]")));
        QVERIFY(statements[7].startsWith(QLatin1String("[2:a]")));
        QVERIFY(statements[7].endsWith(QLatin1String(",adelay=48000S|48000S:all=1[a2]")));
    }
}

// The asset has sound, so its absence comes from the arguments of the two build() calls alone.
// Both must still give a picture.
void TestRenderAudio::rendersWithoutSound()
{
    Project project;
    placeClip(project, clip(asset(MediaKind::Video, QString()), 0));
    for (const RenderGraph &graph : {build(project, 0), build(project, -1, false, true)}) {
        QVERIFY(graph.audioLabel.isEmpty());
        QVERIFY(!graph.filterGraph.contains(QLatin1String(":a]")));
        QVERIFY(!graph.filterGraph.contains(QLatin1String("amix")));
        QVERIFY(!graph.videoLabel.isEmpty());
    }
}

// Comparing the whole graph proves that no picture statement is left. The video clip still adds
// its sound as input 0. The clips are on two tracks, so they stay two mix inputs, and the second
// is delayed by 0.5 * 48000 = 24000 samples. It ends at 1.5 s, inside the 2 s of the project.
void TestRenderAudio::audioOnlyHasNoPicture()
{
    Project project;
    placeClip(project, clip(asset(MediaKind::Video, QString()), 0, 0, 2 * Second));
    const MediaAsset sound = asset(MediaKind::Audio, QStringLiteral("/media/s.wav"), 0, 0, true);
    project.assets << sound;
    project.tracks[1].clips << clip(sound, 500000, 0, Second);

    const RenderGraph graph = build(project, -1, true);
    QCOMPARE(graph.filterGraph,
             QStringLiteral("[0:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,adelay=0S|0S:all=1[a0]"
                            ";[1:a]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,pan=stereo|FL=FL+FC|FR=FR+FC,volume=1,adelay=24000S|24000S:all=1[a1]"
                            ";[a0][a1]amix=inputs=2:normalize=0,apad=whole_dur=2.000000,atrim=end=2.000000"
                            ",asetpts=N/SR/TB[aout]"));
    QVERIFY(graph.videoLabel.isEmpty());
    QCOMPARE(graph.audioLabel, QStringLiteral("aout"));
}

// Speeds beyond 2 or below 0.5 are split into steps of 2.0 or 0.5 until the rest lies between
// them, and the rest is written with six decimals. For 0.1 that is 0.5 * 0.5 * 0.5 * 0.8. Exactly
// 2 and 0.5 stay a single step, and speed 1 needs no filter.
void TestRenderAudio::atempoChain_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("filters");
    QTest::newRow("1") << 1.0 << "";
    QTest::newRow("2 in one step") << 2.0 << ",atempo=2.000000";
    QTest::newRow("0.5 in one step") << 0.5 << ",atempo=0.500000";
    QTest::newRow("10") << 10.0 << ",atempo=2.0,atempo=2.0,atempo=2.0,atempo=1.250000";
    QTest::newRow("0.1") << 0.1 << ",atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.800000";
    QTest::newRow("3") << 3.0 << ",atempo=2.0,atempo=1.500000";
    QTest::newRow("0.3") << 0.3 << ",atempo=0.5,atempo=0.600000";
}

void TestRenderAudio::atempoChain()
{
    QFETCH(double, speed);
    QFETCH(QString, filters);
    // The namespace is needed: inside this class the plain name would find the test slot itself.
    QCOMPARE(vvs::atempoChain(speed), filters);
}

// Each row spells out one limit. A threshold of -75 becomes -60 and a ratio of 40 becomes 20, so
// the output at 0 dB is -60 + 60 / 20 = -57. A threshold of 5 becomes 0, and a ratio below 1
// becomes 1. The crossover is rounded to a whole number, 80.4 to 80 and 999.5 to 1000, and 0
// leaves it out.
void TestRenderAudio::mcompandBand_data()
{
    QTest::addColumn<double>("threshold");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("crossover");
    QTest::addColumn<QString>("band");
    QTest::newRow("defaults of the low band") << -24.0 << 2.0 << 250.0 << "0.008,0.120 6 -90/-90,-24.00/-24.00,0/-12.00 250";
    QTest::newRow("threshold and ratio limited") << -75.0 << 40.0 << 80.4 << "0.008,0.120 6 -90/-90,-60.00/-60.00,0/-57.00 80";
    QTest::newRow("ratio below 1 is 1") << 5.0 << 0.5 << 999.5 << "0.008,0.120 6 -90/-90,0.00/0.00,0/0.00 1000";
    QTest::newRow("no crossover") << -20.0 << 3.0 << 0.0 << "0.008,0.120 6 -90/-90,-20.00/-20.00,0/-13.33";
}

void TestRenderAudio::mcompandBand()
{
    QFETCH(double, threshold);
    QFETCH(double, ratio);
    QFETCH(double, crossover);
    QFETCH(QString, band);
    QCOMPARE(vvs::mcompandBand(threshold, ratio, 0.008, 0.12, crossover), band);
}

// Both clips play the same tone, so a mute that failed would show as a level in the first 1.2 s.
// The second clip runs from 1.25 s to 2.25 s, which also sets the total length. The measured spans
// stay 0.05 s away from its edges, where resampling blurs the start and end.
void TestRenderAudio::delayedClipStartsLateAndMutedClipIsSilent()
{
    Project project;
    const MediaAsset tone = asset(MediaKind::Audio, m_tone, 0, 0, true);
    project.assets << tone;
    project.tracks[1].clips << clip(tone, 0, 0, Second) << clip(tone, 1250000, 0, Second);
    project.tracks[1].clips[0].muted = true;

    const RenderGraph graph = build(project, -1, true);
    const Run run = renderSound(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(failure(graph, run)));
    QVERIFY2(qAbs(run.pcm.seconds() - 2.25) < 0.01, qPrintable(QString::number(run.pcm.seconds())));
    QVERIFY2(run.pcm.rms(0, 1.2) < Silence, qPrintable(QString::number(run.pcm.rms(0, 1.2))));
    QVERIFY(qAbs(run.pcm.rms(1.3, 2.2) - ToneRms) < 0.01);
}

void TestRenderAudio::delayMovesEveryChannelOfSurroundSound()
{
    // The stereo downmix takes the centre and surrounds in: any channel
    // left undelayed would sound before the clip's place.
    Clip shape = clip(asset(MediaKind::Video, QString()), 500000, 0, Second);
    Project project;
    placeClip(project, shape, true, m_surround);
    const RenderGraph graph = build(project, -1, true);
    const Run run = renderSound(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(failure(graph, run)));
    QVERIFY(qAbs(run.pcm.seconds() - 1.5) < 0.01);
    QVERIFY2(run.pcm.rms(0, 0.45) < Silence, qPrintable(QString::number(run.pcm.rms(0, 0.45))));
    // Only a lower bound: how loud six equal channels come out in stereo depends on the weights of
    // the downmix.
    QVERIFY(run.pcm.rms(0.6, 1.4) > 0.05);
}

void TestRenderAudio::clipsInALaneLandOnTheirSamples()
{
    // Steady levels make every sample's owner visible: a clip a sample early
    // or late, a gap or an overlap shows at the boundaries.
    Project project;
    QList<MediaAsset> levels;
    // The levels are chosen so that the sums where the tracks overlap, 0.25 and 0.35, differ from
    // each level on its own. Float files keep them free of 16-bit rounding.
    for (const double level : {0.1, 0.2, 0.3, 0.05}) {
        const QString path = m_dir.filePath(QStringLiteral("level-%1.wav").arg(level));
        const Run made = runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                    QStringLiteral("-i"),
                                    QStringLiteral("aevalsrc=%1:s=48000:d=3").arg(level), QStringLiteral("-c:a"),
                                    QStringLiteral("pcm_f32le"), path});
        QVERIFY2(made.exitCode == 0, qPrintable(made.log));
        levels << asset(MediaKind::Audio, path, 0, 0, true);
        project.assets << levels.last();
    }
    // 0.1 then 0.2 back to back, a half-second gap, then 0.3; on a second
    // track 0.05 across the cut and the gap.
    project.tracks[1].clips << clip(levels[0], 0, 0, Second) << clip(levels[1], Second, 500000, 1500000)
                            << clip(levels[2], 2500000, 0, Second);
    const QUuid second = project.addTrack(TrackKind::Audio);
    project.track(second)->clips << clip(levels[3], 1500000, 0, 1300000);

    const RenderGraph graph = build(project, -1, true);
    // The gap does not split the lane: all three clips of the first track go into one concat.
    QVERIFY2(graph.filterGraph.contains(QLatin1String("concat=n=3:v=0:a=1")), qPrintable(graph.filterGraph));
    // renderSound() would resample to 8000 Hz and 16 bits and so blur the boundaries. This run
    // names no rate and writes floats, which keeps the 48000 samples a second of the graph.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")}
                     + graph.inputArgs
                     + QStringList{QStringLiteral("-filter_complex"), graph.filterGraph, QStringLiteral("-map"),
                                   QStringLiteral("[%1]").arg(graph.audioLabel), QStringLiteral("-f"),
                                   QStringLiteral("f32le"),
                                   QStringLiteral("-")});
    QVERIFY(ffmpeg.waitForFinished(60000));
    QVERIFY2(ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().constData());
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    const auto *samples = reinterpret_cast<const float *>(bytes.constData());
    // Stereo frames: both sides carry the mono sources alike.
    const qsizetype count = bytes.size() / qsizetype(2 * sizeof(float));
    // The last clip ends at 3.5 s, and 3.5 * 48000 = 168000.
    QCOMPARE(count, qsizetype(168000));

    struct Span
    {
        qsizetype from, to;
        double level;
    };
    // The boundaries are clip edges in samples. From 72000 (1.5 s) the second track adds 0.05 to
    // 0.2, in the gap from 96000 it plays alone, from 120000 it lies under 0.3, and at 134400 (2.8
    // s) it ends.
    const Span spans[] = {{0, 48000, 0.1},       {48000, 72000, 0.2},    {72000, 96000, 0.25},
                          {96000, 120000, 0.05}, {120000, 134400, 0.35}, {134400, 168000, 0.3}};
    for (const Span &span : spans) {
        for (qsizetype i = span.from; i < span.to; ++i) {
            for (const qsizetype side : {2 * i, 2 * i + 1}) {
                // The tolerance is far below 0.05, the smallest step between levels, so one sample
                // from the wrong clip fails. The number in the message counts both sides, so frame
                // i appears as 2 * i or 2 * i + 1.
                if (std::fabs(samples[side] - span.level) > 0.0001)
                    QFAIL(qPrintable(
                        QStringLiteral("sample %1 is %2, not %3").arg(side).arg(samples[side]).arg(span.level)));
            }
        }
    }
}

// The mono tone reaches both sides at ToneRms before the pan, so the untouched side must stay at
// that level, and at pan 0.5 the left must fall to half of it.
void TestRenderAudio::panSilencesOneSide()
{
    Clip shape = clip(asset(MediaKind::Video, QString()), 0, 0, Second);
    shape.audioPan = -1;
    Project left;
    placeClip(left, shape, true, m_tone);
    RenderGraph graph = build(left, -1, true);
    Run run = renderSound(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(failure(graph, run)));
    QVERIFY(qAbs(run.pcm.rms(0.1, 0.9, 0) - ToneRms) < 0.01);
    QVERIFY(run.pcm.rms(0.1, 0.9, 1) < Silence);

    shape.audioPan = 0.5;
    // A new project, as placeClip() would add the second clip beside the first.
    Project right;
    placeClip(right, shape, true, m_tone);
    graph = build(right, -1, true);
    run = renderSound(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(failure(graph, run)));
    QVERIFY(qAbs(run.pcm.rms(0.1, 0.9, 0) - ToneRms / 2) < 0.01);
    QVERIFY(qAbs(run.pcm.rms(0.1, 0.9, 1) - ToneRms) < 0.01);
}

void TestRenderAudio::speedShortensTheSound()
{
    // Two seconds of source at speed 2 last one second; a muted clip after
    // it makes the timeline two seconds long.
    Project project;
    const MediaAsset tone = asset(MediaKind::Audio, m_tone, 0, 0, true);
    project.assets << tone;
    project.tracks[1].clips << clip(tone, 0, 0, 2 * Second) << clip(tone, Second, 0, Second);
    project.tracks[1].clips[0].speed = 2;
    project.tracks[1].clips[1].muted = true;

    const RenderGraph graph = build(project, -1, true);
    const Run run = renderSound(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(failure(graph, run)));
    QVERIFY(qAbs(run.pcm.seconds() - 2.0) < 0.01);
    // atempo changes the length and not the loudness, so the tone keeps its level right up to the
    // end at one second.
    QVERIFY(qAbs(run.pcm.rms(0.05, 0.95) - ToneRms) < 0.01);
    QVERIFY(run.pcm.rms(1.05, 2.0) < Silence);
}

// The fade-in rises over 0.5 s, so in the first 0.1 s the gain is at most 0.2. The volume keys
// hold 1 until 1 s and fall to 0 at 2 s, so from 1.85 s on the gain is at most 0.15. Both spans
// must lie below a quarter of the level measured between them.
void TestRenderAudio::fadeAndVolumeKeysShapeTheLevel()
{
    Clip shape = clip(asset(MediaKind::Video, QString()), 0, 0, 2 * Second);
    shape.audioFadeIn = 500000;
    shape.volume.keyframes = {key(1, 1), key(2, 0)};
    Project project;
    placeClip(project, shape, true, m_tone);
    const RenderGraph graph = build(project, -1, true);
    const Run run = renderSound(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(failure(graph, run)));
    QVERIFY(qAbs(run.pcm.seconds() - 2.0) < 0.01);
    const double fading = run.pcm.rms(0, 0.1);
    const double full = run.pcm.rms(0.6, 0.95);
    const double fallingAway = run.pcm.rms(1.85, 2.0);
    QVERIFY2(fading < full / 4 && fallingAway < full / 4 && qAbs(full - ToneRms) < 0.01,
             qPrintable(QStringLiteral("%1 %2 %3").arg(fading).arg(full).arg(fallingAway)));
}

void TestRenderAudio::limiterHoldsItsCeiling()
{
    Clip shape = clip(asset(MediaKind::Video, QString()), 0, 0, Second);
    shape.audioLimiter = true;
    shape.audioLimiterLevel = -6;
    Project project;
    placeClip(project, shape, true, m_loud);
    const RenderGraph graph = build(project, -1, true);
    // One channel is enough, as both sides carry the same tone and mixing them down keeps its
    // level.
    const Run run = renderSound(graph, 1);
    QVERIFY2(run.exitCode == 0, qPrintable(failure(graph, run)));
    // -6 dB is 0.501; the tone itself peaks near full scale.
    QVERIFY2(run.pcm.peak() < 0.53, qPrintable(QString::number(run.pcm.peak())));
    // The lower bound shows that the limiter brings the tone down to its ceiling and does not
    // simply silence it.
    QVERIFY(run.pcm.peak() > 0.4);
}

// These rows ask whether ffmpeg accepts the chains, at extreme settings and together, and not how
// they sound. Most rows start again from plain; the 8 kHz multiband row keeps the settings of the
// one before it.
void TestRenderAudio::everyFilterRuns_data()
{
    QTest::addColumn<Clip>("shape");
    QTest::addColumn<bool>("lowRateSource");

    const Clip plain = clip(asset(MediaKind::Video, QString()), 0, 0, Second);
    Clip c = plain;
    c.audioNormalize = true;
    QTest::newRow("normalise") << c << false;
    c = plain;
    c.audioDenoise = true;
    QTest::newRow("denoise") << c << false;
    c = plain;
    c.audioEqEnabled = true;
    c.audioEqLow = 6;
    c.audioEqHigh = -20;
    QTest::newRow("equaliser") << c << false;
    c = plain;
    c.audioCompressor = true;
    c.audioCompressorThreshold = -60;
    c.audioCompressorRatio = 20;
    QTest::newRow("compressor at its limits") << c << false;
    c = plain;
    c.audioMultibandCompressor = true;
    QTest::newRow("multiband") << c << false;
    // An 8 kHz source holds nothing above 4000 Hz, so this crossover is valid only if the sound is
    // resampled before the compressor.
    c.audioMultibandHighCrossover = 12000;
    QTest::newRow("multiband on an 8 kHz source") << c << true;
    c = plain;
    c.audioLimiter = true;
    c.audioLimiterLevel = -20;
    QTest::newRow("limiter at -20 dB") << c << false;
    c = plain;
    c.reverse = true;
    c.speed = 0.1;
    // A source of 0.2 s at speed 0.1 lasts two seconds on the timeline, with the tempo done in
    // four steps after the reverse.
    c.sourceOut = 200000;
    QTest::newRow("reversed at speed 0.1") << c << false;
    c = plain;
    c.speed = 10;
    // Two seconds at speed 10 leave 0.2 s, which the two fades of 0.1 s fill completely.
    c.sourceOut = 2 * Second;
    c.audioFadeIn = 100000;
    c.audioFadeOut = 100000;
    QTest::newRow("speed 10 with fades") << c << true;
    c = plain;
    c.audioNormalize = c.audioDenoise = c.audioEqEnabled = c.audioCompressor = c.audioMultibandCompressor =
        c.audioLimiter = c.reverse = true;
    c.audioPan = 0.3;
    c.speed = 1.5;
    c.volume.keyframes = {key(0, 0.5), key(0.5, 1)};
    QTest::newRow("everything together") << c << true;
    QTest::newRow("everything together, 44.1 kHz") << c << false;
}

void TestRenderAudio::everyFilterRuns()
{
    QFETCH(Clip, shape);
    QFETCH(bool, lowRateSource);

    // The timeline is at least one second long: the mix pads or cuts to it.
    Project project;
    placeClip(project, shape, true, lowRateSource ? m_voice : m_tone);
    // The row at speed 10 has a project of 0.2 s and must still give a full second of sound.
    const double expected = double(std::max<Tick>(project.duration(), Second)) / Second;
    const RenderGraph graph = build(project, -1, true);
    const Run run = renderSound(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(failure(graph, run)));
    QVERIFY2(qAbs(run.pcm.seconds() - expected) < 0.01,
             qPrintable(QStringLiteral("%1 s, expected %2 s").arg(run.pcm.seconds()).arg(expected)));
    // Asks only that some sound came out: the limit is about seven steps of a 16-bit sample, low
    // enough for the rows that fade or press the tone down hard.
    QVERIFY2(run.pcm.rms(0, expected) > 0.0002, qPrintable(QString::number(run.pcm.rms(0, expected))));
}

// Needs no display, but ffmpeg must be found on the search path, since runFfmpeg() starts it by
// its bare name.
QTEST_GUILESS_MAIN(TestRenderAudio)
#include "tst_renderaudio.moc"
