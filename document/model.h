#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPointF>
#include <QString>
#include <QUuid>

#include <cstdint>

namespace vvs {

// Microseconds; every timeline position, source position and length.
using Tick = std::int64_t;
constexpr Tick TicksPerSecond = 1000000;

enum class MediaKind : std::int32_t { Video = 0, Audio = 1, Image = 2, Unknown = 3 };
enum class TrackKind : std::int32_t { Video = 0, Audio = 1, Title = 2, Subtitle = 3, Effect = 4 };
enum class Interpolation : std::int32_t { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3, Hold = 4 };

struct Keyframe
{
    Tick time = 0; // from the clip's timelineStart
    double value = 0.0;
    Interpolation interpolation = Interpolation::Linear; // easing toward the next key

    friend bool operator==(const Keyframe &, const Keyframe &) = default;
};

// A number that may be keyframed; constant while `keyframes` is empty.
struct AnimatedValue
{
    double value = 0.0;
    QList<Keyframe> keyframes;

    AnimatedValue() = default;
    AnimatedValue(double v) : value(v) {} // NOLINT: a plain number is a constant value

    bool isAnimated() const { return !keyframes.isEmpty(); }

    friend bool operator==(const AnimatedValue &, const AnimatedValue &) = default;
};

// Placement on the canvas: offset of the centre from the canvas centre in
// canvas pixels, scale factors, degrees and opacity.
struct ClipTransform
{
    AnimatedValue x{0.0};
    AnimatedValue y{0.0};
    AnimatedValue scaleX{1.0};
    AnimatedValue scaleY{1.0};
    AnimatedValue rotation{0.0};
    AnimatedValue opacity{1.0};

    friend bool operator==(const ClipTransform &, const ClipTransform &) = default;
};

// A timeline marker (absolute time) or a clip marker (time = offset from
// the clip's timelineStart). An invalid colour means "no colour of its own".
struct Marker
{
    QUuid id = QUuid::createUuid();
    Tick time = 0;
    QString name;
    QColor color;

    friend bool operator==(const Marker &, const Marker &) = default;
};

struct Effect
{
    QUuid id = QUuid::createUuid();
    QString type;         // e.g. "color.basic", "key.chroma"
    QString name;
    QString resourcePath; // a LUT file, or empty
    QString preset;       // look id, "auto", or empty when the user added it
    bool enabled = true;
    QMap<QString, AnimatedValue> parameters;

    friend bool operator==(const Effect &, const Effect &) = default;
};

struct MediaAsset
{
    QUuid id = QUuid::createUuid();
    QString path;
    QString displayName;
    MediaKind kind = MediaKind::Unknown;
    Tick duration = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    double frameRate = 0.0;
    bool hasAudio = false;
    bool interlaced = false; // fields, not frames: deinterlaced when rendered
    // The picture's colour as the file tags it, in ffprobe's names ("bt709",
    // "smpte170m", "pc"...); empty where the file says nothing or the record
    // predates them. sourceColour() fills the gaps as players do.
    QString colorMatrix;
    QString colorPrimaries;
    QString colorTransfer;
    QString colorRange;
    int bitDepth = 0; // bits per component; 0 when not known
    bool missing = false; // offline at load time; never stored
    QString proxyPath;
    QString waveformPath;
    QString thumbnailPath;

    friend bool operator==(const MediaAsset &, const MediaAsset &) = default;
};

struct Clip
{
    QUuid id = QUuid::createUuid();
    QUuid assetId; // null for a text clip
    QString name;
    Tick timelineStart = 0;
    Tick sourceIn = 0;
    Tick sourceOut = 5000000;
    double opacity = 1.0;
    AnimatedValue volume{1.0};
    bool muted = false;
    bool hidden = false; // inactive camera angle: left out of the render
    double audioPan = 0.0;
    Tick audioFadeIn = 0;
    Tick audioFadeOut = 0;
    bool audioNormalize = false;
    bool audioEqEnabled = false;
    double audioEqLow = 0.0;
    double audioEqMid = 0.0;
    double audioEqHigh = 0.0;
    bool audioCompressor = false;
    double audioCompressorThreshold = -18.0;
    double audioCompressorRatio = 4.0;
    bool audioMultibandCompressor = false;
    double audioMultibandLowThreshold = -24.0;
    double audioMultibandMidThreshold = -20.0;
    double audioMultibandHighThreshold = -18.0;
    double audioMultibandLowRatio = 2.0;
    double audioMultibandMidRatio = 3.0;
    double audioMultibandHighRatio = 4.0;
    double audioMultibandLowCrossover = 250.0;
    double audioMultibandHighCrossover = 4000.0;
    bool audioLimiter = false;
    double audioLimiterLevel = -1.0;
    bool audioDenoise = false;
    double audioDenoiseAmount = 0.5;
    bool stabilize = false;
    double stabilizeSmoothing = 20.0;
    QString stabilizeDataPath;
    Tick stabilizeSourceIn = 0;
    Tick stabilizeSourceOut = 0;
    double speed = 1.0;
    double speedEnd = 0.0; // 0 = no ramp
    bool reverse = false;
    bool flipHorizontal = false;
    bool flipVertical = false;
    double cropLeft = 0.0;
    double cropRight = 0.0;
    double cropTop = 0.0;
    double cropBottom = 0.0;
    bool freezeFrame = false;
    Tick freezeFrameAt = 0;
    Tick freezeDuration = 3000000;
    QString transitionIn = QStringLiteral("none");
    Tick transitionInDuration = 500000;
    QString transitionOut = QStringLiteral("none");
    Tick transitionOutDuration = 500000;
    QUuid groupId;
    QString text;
    QString fontFamily = QStringLiteral("Segoe UI");
    double fontSize = 48.0;
    QColor textColor = QColor(Qt::white);
    QColor backgroundColor = QColor(Qt::transparent);
    double outlineWidth = 0.0;
    QColor outlineColor = QColor(Qt::black);
    QString textAnimation = QStringLiteral("none");
    Tick textAnimationDuration = 600000;
    QString maskType = QStringLiteral("none");
    double maskCenterX = 0.5;
    double maskCenterY = 0.5;
    double maskWidth = 0.75;
    double maskHeight = 0.75;
    double maskFeather = 0.02;
    bool maskInvert = false;
    QList<QPointF> maskPath; // frame fractions, (0,0) top left
    bool maskSmooth = true;
    ClipTransform transform;
    QList<Effect> effects;
    QList<Marker> clipMarkers; // time = offset from timelineStart

    friend bool operator==(const Clip &, const Clip &) = default;
};

struct Track
{
    QUuid id = QUuid::createUuid();
    QString name;
    TrackKind kind = TrackKind::Video;
    bool locked = false;
    bool visible = true;
    bool muted = false;
    bool solo = false;
    std::int32_t height = 58;
    QList<Clip> clips; // insertion order, not time order

    friend bool operator==(const Track &, const Track &) = default;
};

// Length of a clip on the timeline; it occupies [timelineStart, timelineStart + length).
// Never negative, and defined for any field values.
Tick clipDuration(const Clip &clip);

// Timeline position just past the clip's last frame; sticks at the largest
// Tick instead of wrapping.
Tick clipEnd(const Clip &clip);

// llround(frames / fps * 1e6), rounded half away from zero; 0 for fps <= 0.
// Results beyond the 64-bit range stick at its ends.
Tick framesToTicks(std::int64_t frames, double fps);

bool isSameFile(const QString &a, const QString &b);

QString mediaKindName(MediaKind kind);
MediaKind mediaKindFromName(const QString &name);
QString trackKindName(TrackKind kind);
TrackKind trackKindFromName(const QString &name);

} // namespace vvs

Q_DECLARE_METATYPE(vvs::MediaAsset)
