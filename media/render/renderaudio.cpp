#include "media/render/renderaudio.h"

#include "document/project.h"
#include "media/render/filternumbers.h"
#include "media/render/keyframeexpression.h"
#include "media/render/renderbuildstate.h"
#include "media/render/sourcepreroll.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The per-clip sound chains and their mix. Everything up to the reversal runs
// on the clip's source time, everything from the tempo on on timeline time.

namespace vvs {

namespace {

double seconds(Tick ticks)
{
    return static_cast<double>(ticks) / TicksPerSecond;
}

double linearGain(double decibels)
{
    return std::pow(10.0, decibels / 20.0);
}

bool isSpeedRamp(const Clip &clip)
{
    return clip.speed > 0 && clip.speedEnd > 0 && std::fabs(clip.speedEnd - clip.speed) > 0.000001;
}

bool contributesSound(const RenderBuildState &state, const ClipInput &input)
{
    const Clip &clip = input.clip;
    return !state.singleFrame && !state.noAudio && input.asset.hasAudio && !clip.muted && !clip.freezeFrame
           && !isSpeedRamp(clip);
}

// The chain's samples are timed from the one the source's read starts on,
// the sample nearest the clip's source start: `t` plus this is the time
// from the source start itself (a split between two samples).
QString sourceTime(const Clip &clip, qint64 rate)
{
    const Tick sourceIn = std::max<Tick>(0, clip.sourceIn);
    const double exact = static_cast<double>(sourceIn) * static_cast<double>(rate) / TicksPerSecond;
    const double offset = (static_cast<double>(soundSampleAt(sourceIn, rate)) - exact) / static_cast<double>(rate);
    if (std::fabs(offset) < 1e-10)
        return QStringLiteral("t");
    return QStringLiteral("t%1%2").arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(fixedNumber(std::fabs(offset), 10));
}

QString volumeFilter(const Clip &clip, qint64 rate)
{
    if (!clip.volume.isAnimated())
        return QStringLiteral("volume=%1").arg(shortNumber(clip.volume.value));
    // Key times count timeline time; the source runs `speed` times faster.
    // Evaluated for every sample (the chain is stereo here): once per
    // decoded frame, the level would step at the frames of each clip's own
    // source, so the pieces of a split clip would not sound as the whole did.
    const QString level = keyframeExpression(clip.volume, sourceTime(clip, rate), clip.speed);
    return QStringLiteral("aeval=exprs='val(0)*(%1)|val(1)*(%1)':c=same").arg(level);
}

// Every source at the project's rate, so the mix and the file have it; the
// sound keeps its start relative to the picture (silence where it begins
// late) and its gaps, instead of being renumbered from zero.
//
// Every source is stereo from here on: amix takes the layout of its first
// input, so a mono clip first would fold all the music after it to mono.
// More than two channels fold down by FFmpeg's own matrix (the aformat);
// a mono source (its one channel is the centre) then plays at its own level
// on both sides, where the default matrix would lower it by 3 dB.
QString soundStart(const Project &project, int index, Tick preroll)
{
    const int rate = project.audioSampleRate > 0 ? project.audioSampleRate : 48000;
    return QStringLiteral("[%1:a]%3aresample=%2:async=1:first_pts=0,aformat=channel_layouts=mono|stereo,"
                          "pan=stereo|FL=FL+FC|FR=FR+FC,")
        .arg(index)
        .arg(rate)
        .arg(prerollSoundStep(preroll));
}

QString equalizer(const Clip &clip)
{
    return QStringLiteral(",equalizer=f=100:t=q:w=1:g=%1,equalizer=f=1000:t=q:w=1:g=%2,equalizer=f=8000:t=q:w=1:g=%3")
        .arg(fixedNumber(clip.audioEqLow, 2), fixedNumber(clip.audioEqMid, 2), fixedNumber(clip.audioEqHigh, 2));
}

QString multibandCompressor(const Clip &clip)
{
    const QString low = mcompandBand(clip.audioMultibandLowThreshold, clip.audioMultibandLowRatio, 0.008, 0.12,
                                     clip.audioMultibandLowCrossover);
    const QString mid = mcompandBand(clip.audioMultibandMidThreshold, clip.audioMultibandMidRatio, 0.005, 0.1,
                                     clip.audioMultibandHighCrossover);
    const QString high = mcompandBand(clip.audioMultibandHighThreshold, clip.audioMultibandHighRatio, 0.003, 0.08,
                                      20000);
    // mcompand refuses a crossover at or above half the sample rate, so
    // sources below 40 kHz (voice recordings) would fail the whole render.
    return QStringLiteral(",aformat=sample_rates=48000,mcompand=args='%1 | %2 | %3'").arg(low, mid, high);
}

QString balance(double pan)
{
    const double left = pan > 0 ? 1 - pan : 1;
    const double right = pan < 0 ? 1 + pan : 1;
    return QStringLiteral(",aformat=channel_layouts=stereo,pan=stereo|c0=%1*c0|c1=%2*c1")
        .arg(fixedNumber(left, 6), fixedNumber(right, 6));
}

QString fades(const Clip &clip)
{
    const double length = seconds(clipDuration(clip));
    QString text;

    double fadeIn = seconds(clip.audioFadeIn);
    if (clip.transitionIn == QLatin1String("fade") || clip.transitionIn == QLatin1String("crossfade"))
        fadeIn = std::max(fadeIn, seconds(clip.transitionInDuration));
    const double in = std::min(length, fadeIn);
    if (in > 0)
        text += QStringLiteral(",afade=t=in:st=0:d=%1").arg(fixedNumber(in, 6));

    double fadeOut = seconds(clip.audioFadeOut);
    if (clip.transitionOut == QLatin1String("fade"))
        fadeOut = std::max(fadeOut, seconds(clip.transitionOutDuration));
    const double out = std::min(length, fadeOut);
    if (out > 0)
        text += QStringLiteral(",afade=t=out:st=%1:d=%2")
                    .arg(fixedNumber(std::max(length - out, 0.0), 6), fixedNumber(out, 6));
    return text;
}

// The rate the clip's chain ends at: the multiband compressor needs 48 kHz.
qint64 chainSampleRate(const Project &project, const Clip &clip)
{
    if (clip.audioMultibandCompressor)
        return 48000;
    return project.audioSampleRate > 0 ? project.audioSampleRate : 48000;
}

} // namespace

qint64 soundSampleAt(Tick t, qint64 sampleRate)
{
    // The nearest sample, as a read from `t` starts on it: the seek's shift
    // is rounded to the nearest sample of the stream.
    // In 128 bits: a time near the end of the tick range times the rate does
    // not fit in 64, and the sample of such a time sticks at the range's end.
    const __int128 scaled = static_cast<__int128>(t) * sampleRate + TicksPerSecond / 2;
    const __int128 sample =
        scaled >= 0 ? scaled / TicksPerSecond : -((-scaled + TicksPerSecond - 1) / TicksPerSecond);
    return static_cast<qint64>(std::clamp<__int128>(sample, std::numeric_limits<qint64>::min(),
                                                    std::numeric_limits<qint64>::max()));
}

QString atempoChain(double speed)
{
    QString text;
    double remaining = speed;
    while (remaining > 2) {
        text += QStringLiteral(",atempo=2.0");
        remaining /= 2;
    }
    while (remaining < 0.5) {
        text += QStringLiteral(",atempo=0.5");
        remaining *= 2;
    }
    // An identity tempo is no filter: atempo before amix also loses samples
    // at the end of a clip, a gap at every cut.
    const QString last = fixedNumber(remaining, 6);
    if (last == QLatin1String("1.000000"))
        return text;
    return text + QStringLiteral(",atempo=%1").arg(last);
}

QString mcompandBand(double thresholdDb, double ratio, double attack, double decay, double crossover)
{
    const double threshold = std::min(std::max(thresholdDb, -60.0), 0.0);
    const double limitedRatio = std::min(std::max(ratio, 1.0), 20.0);
    const double outputAtFullScale = threshold + (0 - threshold) / limitedRatio;
    QString text = QStringLiteral("%1,%2 6 -90/-90,%3/%3,0/%4")
                       .arg(fixedNumber(attack, 3), fixedNumber(decay, 3), fixedNumber(threshold, 2),
                            fixedNumber(outputAtFullScale, 2));
    if (crossover > 0)
        text += QLatin1Char(' ') + fixedNumber(crossover, 0);
    return text;
}

void planSoundLanes(RenderBuildState &state)
{
    const auto count = state.clipInputs.size();
    state.soundPlacements.assign(count, {});
    state.soundLanes.clear();
    std::vector<int> order;
    for (int index = 0; index < static_cast<int>(count); ++index) {
        if (contributesSound(state, state.clipInputs[static_cast<std::size_t>(index)]))
            order.push_back(index);
    }
    const auto clipAt = [&](int index) -> const Clip & { return state.clipInputs[static_cast<std::size_t>(index)].clip; };
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return clipAt(a).timelineStart < clipAt(b).timelineStart; });

    // First fit in start order: as few lanes as clips sound at once.
    std::vector<std::vector<int>> lanes;
    std::vector<Tick> laneEnds;
    for (const int index : order) {
        const Clip &clip = clipAt(index);
        std::size_t lane = 0;
        while (lane < lanes.size() && laneEnds[lane] > clip.timelineStart)
            ++lane;
        if (lane == lanes.size()) {
            lanes.emplace_back();
            laneEnds.push_back(0);
        }
        lanes[lane].push_back(index);
        laneEnds[lane] = clip.timelineStart + clipDuration(clip);
    }

    const Tick origin = state.graph.soundFrom;
    for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
        Tick previousEnd = origin;
        QStringList labels;
        for (const int index : lanes[lane]) {
            const Clip &clip = clipAt(index);
            const qint64 rate = chainSampleRate(state.project, clip);
            const Tick end = clip.timelineStart + clipDuration(clip);
            auto &placement = state.soundPlacements[static_cast<std::size_t>(index)];
            placement.lane = static_cast<int>(lane);
            // Positions in this clip's own rate, so a lane of mixed rates
            // still places every clip where adelay would.
            const qint64 start = soundSampleAt(clip.timelineStart, rate);
            placement.gapSamples = std::max<qint64>(0, start - soundSampleAt(previousEnd, rate));
            placement.lengthSamples = std::max<qint64>(0, soundSampleAt(end, rate) - start);
            previousEnd = end;
            labels << QStringLiteral("a%1").arg(index);
        }
        state.soundLanes.push_back(labels);
    }
}

void appendClipAudio(RenderBuildState &state, int index)
{
    const ClipInput &input = state.clipInputs.at(static_cast<std::size_t>(index));
    if (!contributesSound(state, input))
        return;
    const Clip &clip = input.clip;

    const int projectRate = state.project.audioSampleRate > 0 ? state.project.audioSampleRate : 48000;
    QString chain = soundStart(state.project, index, input.preroll) + volumeFilter(clip, projectRate);
    if (clip.audioNormalize)
        chain += QStringLiteral(",loudnorm=I=-16:TP=-1.5:LRA=11");
    if (clip.audioDenoise)
        chain += QStringLiteral(",afftdn=nr=%1:nf=-50").arg(fixedNumber(clip.audioDenoiseAmount * 24 + 6, 2));
    if (clip.audioEqEnabled)
        chain += equalizer(clip);
    if (clip.audioCompressor)
        chain += QStringLiteral(",acompressor=threshold=%1:ratio=%2:attack=20:release=250:makeup=1")
                     .arg(fixedNumber(linearGain(clip.audioCompressorThreshold), 6),
                          fixedNumber(clip.audioCompressorRatio, 2));
    if (clip.audioMultibandCompressor)
        chain += multibandCompressor(clip);
    if (clip.audioLimiter)
        // level=0: otherwise alimiter lifts its output back to full scale and
        // the ceiling would not hold.
        chain += QStringLiteral(",alimiter=limit=%1:attack=5:release=50:level=0")
                     .arg(fixedNumber(linearGain(clip.audioLimiterLevel), 6));
    if (std::fabs(clip.audioPan) > 0.001)
        chain += balance(clip.audioPan);
    if (clip.reverse)
        chain += QStringLiteral(",areverse");
    chain += atempoChain(clip.speed);
    chain += fades(clip);

    const QString label = QStringLiteral("a%1").arg(index);
    const auto &placement = state.soundPlacements.at(static_cast<std::size_t>(index));
    const QStringList &lane = state.soundLanes.at(static_cast<std::size_t>(placement.lane));
    if (lane.size() == 1) {
        // all=1 delays the channels beyond the first two as well (a 5.1
        // source's centre). The delay is counted in samples: a clip may start
        // between two milliseconds, the tail of a clip split between frames.
        chain += QStringLiteral(",adelay=%1S|%1S:all=1[%2]").arg(QString::number(placement.gapSamples), label);
        state.audioLabels << label;
    } else {
        // Exactly its length, so the clips after it in the lane keep their place.
        chain += QStringLiteral(",apad=whole_len=%1,atrim=end_sample=%1").arg(placement.lengthSamples);
        if (placement.gapSamples > 0)
            chain += QStringLiteral(",adelay=%1S|%1S:all=1").arg(placement.gapSamples);
        chain += QStringLiteral("[%1]").arg(label);
        if (lane.front() == label)
            state.audioLabels << QStringLiteral("lane%1").arg(placement.lane);
    }
    state.statements << chain;
}

void appendAudioMix(RenderBuildState &state, QString &filterGraph)
{
    if (state.audioLabels.isEmpty())
        return;
    for (std::size_t lane = 0; lane < state.soundLanes.size(); ++lane) {
        const QStringList &labels = state.soundLanes[lane];
        if (labels.size() < 2)
            continue;
        filterGraph += QLatin1Char(';');
        for (const QString &label : labels)
            filterGraph += QLatin1Char('[') + label + QLatin1Char(']');
        filterGraph += QStringLiteral("concat=n=%1:v=0:a=1[lane%2]").arg(labels.size()).arg(lane);
    }
    QString inputs;
    for (const QString &label : std::as_const(state.audioLabels))
        inputs += QLatin1Char('[') + label + QLatin1Char(']');
    const QString length = fixedNumber(seconds(state.graph.duration - state.graph.soundFrom), 6);
    filterGraph += QStringLiteral(";%1amix=inputs=%2:normalize=0,apad=whole_dur=%3,atrim=end=%3,asetpts=N/SR/TB[aout]")
                       .arg(inputs, QString::number(state.audioLabels.size()), length);
}

} // namespace vvs
