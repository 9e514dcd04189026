/*
 * Turns clips, markers, effects and animated values into JSON and back. One template per object
 * drives the writer through calls such as key() and number(), so the tree writer and the byte
 * writer receive the same keys in the same order, and the functions outside the unnamed namespace
 * only choose the writer. Reading looks keys up by name, puts a default in place of many missing
 * or mistyped values and bounds most settings as it goes. Clip markers are read last, since their
 * limit comes from fields read before them. A key added on one side needs its counterpart on the
 * other, or it is lost in a save and load.
 */
#include "document/clipjson.h"

#include "document/tickmath.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vvs {

namespace {

// The names clipFromJson accepts for "textAnimation"; others are read as "none", so a new
// animation has to be listed here as well or it disappears when a project is loaded.
const QStringList textAnimations = {
    u"none"_s, u"fade"_s, u"slide-up"_s, u"slide-left"_s, u"pop"_s, u"typewriter"_s,
};

// ---- Writing: one template per object, keys in sorted order so the byte
// writer gives exactly what QJsonDocument gives for the tree. ---------------

template <typename Json>
void writeAnimated(Json &out, const AnimatedValue &value)
{
    // Writes the object that animatedValueFromJson reads: the keys, and beside them the base
    // value. The "keyframes" array is written even when it is empty, so a constant still has the
    // same shape as an animated value.
    out.beginObject();
    out.key("keyframes"_L1);
    out.beginArray();
    for (const Keyframe &key : value.keyframes) {
        out.beginObject();
        out.key("interpolation"_L1);
        out.string(interpolationName(key.interpolation));
        out.key("time"_L1);
        // Times go through tick() rather than number(), because tickFromJson expects an integer
        // string on the way back.
        out.tick(key.time);
        out.key("value"_L1);
        out.number(key.value);
        out.endObject();
    }
    out.endArray();
    out.key("value"_L1);
    out.number(value.value);
    out.endObject();
}

template <typename Json>
void writeTransform(Json &out, const ClipTransform &transform)
{
    // The channels follow the sorted order of their keys, not the order in which transformFromJson
    // reads them; reading goes by name, so only this side depends on the order.
    out.beginObject();
    out.key("opacity"_L1);
    writeAnimated(out, transform.opacity);
    out.key("rotation"_L1);
    writeAnimated(out, transform.rotation);
    out.key("scaleX"_L1);
    writeAnimated(out, transform.scaleX);
    out.key("scaleY"_L1);
    writeAnimated(out, transform.scaleY);
    out.key("x"_L1);
    writeAnimated(out, transform.x);
    out.key("y"_L1);
    writeAnimated(out, transform.y);
    out.endObject();
}

template <typename Json>
void writeEffects(Json &out, const QList<Effect> &effects)
{
    out.beginArray();
    // The array keeps the order of the list, and effectsFromJson appends in the same order, so the
    // sequence of effects survives a save and load.
    for (const Effect &effect : effects) {
        out.beginObject();
        out.key("enabled"_L1);
        out.boolean(effect.enabled);
        out.key("id"_L1);
        out.id(effect.id);
        out.key("name"_L1);
        out.string(effect.name);
        out.key("parameters"_L1);
        out.beginObject();
        // Parameter names are written as the container yields them, so the sorted order that the
        // byte writer needs holds here only as long as the container iterates by key.
        for (auto it = effect.parameters.cbegin(); it != effect.parameters.cend(); ++it) {
            out.key(it.key());
            writeAnimated(out, it.value());
        }
        out.endObject();
        out.key("preset"_L1);
        out.string(effect.preset);
        out.key("resourcePath"_L1);
        out.string(effect.resourcePath);
        out.key("type"_L1);
        out.string(effect.type);
        out.endObject();
    }
    out.endArray();
}

template <typename Json>
void writeMaskPath(Json &out, const QList<QPointF> &points)
{
    // Each point becomes a bare pair without keys: (0.25, 0.5) is written as [0.25, 0.5].
    // maskPathFromJson depends on exactly two numbers in the order x, y.
    out.beginArray();
    for (const QPointF &point : points) {
        out.beginArray();
        out.number(point.x());
        out.number(point.y());
        out.endArray();
    }
    out.endArray();
}

// The caller names the key of the time: clip markers use "offset", while markerFromJson expects
// "time". The key is written last, so it has to sort after "name" to keep the object in order;
// both of these do.
template <typename Json>
void writeMarkerTo(Json &out, const Marker &marker, QLatin1StringView timeKey)
{
    out.beginObject();
    out.key("color"_L1);
    out.string(markerColorText(marker.color));
    out.key("id"_L1);
    out.id(marker.id);
    out.key("name"_L1);
    out.string(marker.name);
    out.key(timeKey);
    out.tick(marker.time);
    out.endObject();
}

template <typename Json>
void writeClipTo(Json &out, const Clip &c)
{
    // These helpers write a key and its value as one step, so that a field in the long list below
    // cannot leave a key without a value.
    const auto boolean = [&out](QLatin1StringView key, bool value) {
        out.key(key);
        out.boolean(value);
    };
    const auto number = [&out](QLatin1StringView key, double value) {
        out.key(key);
        out.number(value);
    };
    const auto tick = [&out](QLatin1StringView key, Tick value) {
        out.key(key);
        out.tick(value);
    };
    const auto text = [&out](QLatin1StringView key, const QString &value) {
        out.key(key);
        out.string(value);
    };
    const auto id = [&out](QLatin1StringView key, const QUuid &value) {
        out.key(key);
        out.id(value);
    };
    const auto color = [&out](QLatin1StringView key, const QColor &value) {
        out.key(key);
        // HexArgb keeps the alpha, which the default form of name() would drop; a fully
        // transparent black is stored as "#00000000" and can be read back by QColor.
        out.string(value.name(QColor::HexArgb));
    };

    // A new field belongs at its sorted place, not next to related fields. Capitals sort before
    // small letters and a shorter key before its extensions, so "text" comes first, then
    // "textAnimation", "textAnimationDuration" and "textColor".
    out.beginObject();
    id("assetId"_L1, c.assetId);
    boolean("audioCompressor"_L1, c.audioCompressor);
    number("audioCompressorRatio"_L1, c.audioCompressorRatio);
    number("audioCompressorThreshold"_L1, c.audioCompressorThreshold);
    boolean("audioDenoise"_L1, c.audioDenoise);
    number("audioDenoiseAmount"_L1, c.audioDenoiseAmount);
    boolean("audioEqEnabled"_L1, c.audioEqEnabled);
    number("audioEqHigh"_L1, c.audioEqHigh);
    number("audioEqLow"_L1, c.audioEqLow);
    number("audioEqMid"_L1, c.audioEqMid);
    tick("audioFadeIn"_L1, c.audioFadeIn);
    tick("audioFadeOut"_L1, c.audioFadeOut);
    boolean("audioLimiter"_L1, c.audioLimiter);
    number("audioLimiterLevel"_L1, c.audioLimiterLevel);
    boolean("audioMultibandCompressor"_L1, c.audioMultibandCompressor);
    number("audioMultibandHighCrossover"_L1, c.audioMultibandHighCrossover);
    number("audioMultibandHighRatio"_L1, c.audioMultibandHighRatio);
    number("audioMultibandHighThreshold"_L1, c.audioMultibandHighThreshold);
    number("audioMultibandLowCrossover"_L1, c.audioMultibandLowCrossover);
    number("audioMultibandLowRatio"_L1, c.audioMultibandLowRatio);
    number("audioMultibandLowThreshold"_L1, c.audioMultibandLowThreshold);
    number("audioMultibandMidRatio"_L1, c.audioMultibandMidRatio);
    number("audioMultibandMidThreshold"_L1, c.audioMultibandMidThreshold);
    boolean("audioNormalize"_L1, c.audioNormalize);
    number("audioPan"_L1, c.audioPan);
    color("backgroundColor"_L1, c.backgroundColor);
    out.key("clipMarkers"_L1);
    out.beginArray();
    for (const Marker &marker : c.clipMarkers)
        writeMarkerTo(out, marker, "offset"_L1);
    out.endArray();
    number("cropBottom"_L1, c.cropBottom);
    number("cropLeft"_L1, c.cropLeft);
    number("cropRight"_L1, c.cropRight);
    number("cropTop"_L1, c.cropTop);
    out.key("effects"_L1);
    writeEffects(out, c.effects);
    boolean("flipHorizontal"_L1, c.flipHorizontal);
    boolean("flipVertical"_L1, c.flipVertical);
    text("fontFamily"_L1, c.fontFamily);
    number("fontSize"_L1, c.fontSize);
    tick("freezeDuration"_L1, c.freezeDuration);
    boolean("freezeFrame"_L1, c.freezeFrame);
    tick("freezeFrameAt"_L1, c.freezeFrameAt);
    id("groupId"_L1, c.groupId);
    boolean("hidden"_L1, c.hidden);
    id("id"_L1, c.id);
    number("maskCenterX"_L1, c.maskCenterX);
    number("maskCenterY"_L1, c.maskCenterY);
    number("maskFeather"_L1, c.maskFeather);
    number("maskHeight"_L1, c.maskHeight);
    boolean("maskInvert"_L1, c.maskInvert);
    out.key("maskPath"_L1);
    writeMaskPath(out, c.maskPath);
    boolean("maskSmooth"_L1, c.maskSmooth);
    text("maskType"_L1, c.maskType);
    number("maskWidth"_L1, c.maskWidth);
    boolean("muted"_L1, c.muted);
    text("name"_L1, c.name);
    // A plain number, separate from the keyframed "opacity" inside "transform". Both are stored,
    // and reading one does not touch the other.
    number("opacity"_L1, c.opacity);
    color("outlineColor"_L1, c.outlineColor);
    number("outlineWidth"_L1, c.outlineWidth);
    boolean("reverse"_L1, c.reverse);
    tick("sourceIn"_L1, c.sourceIn);
    tick("sourceOut"_L1, c.sourceOut);
    number("speed"_L1, c.speed);
    number("speedEnd"_L1, c.speedEnd);
    boolean("stabilize"_L1, c.stabilize);
    text("stabilizeDataPath"_L1, c.stabilizeDataPath);
    number("stabilizeSmoothing"_L1, c.stabilizeSmoothing);
    tick("stabilizeSourceIn"_L1, c.stabilizeSourceIn);
    tick("stabilizeSourceOut"_L1, c.stabilizeSourceOut);
    text("text"_L1, c.text);
    text("textAnimation"_L1, c.textAnimation);
    tick("textAnimationDuration"_L1, c.textAnimationDuration);
    color("textColor"_L1, c.textColor);
    tick("timelineStart"_L1, c.timelineStart);
    out.key("transform"_L1);
    writeTransform(out, c.transform);
    text("transitionIn"_L1, c.transitionIn);
    tick("transitionInDuration"_L1, c.transitionInDuration);
    text("transitionOut"_L1, c.transitionOut);
    tick("transitionOutDuration"_L1, c.transitionOutDuration);
    out.key("volume"_L1);
    // Always written as an object with keyframes, although clipFromJson also accepts a plain
    // number here.
    writeAnimated(out, c.volume);
    out.endObject();
}


// ---- Reading ------------------------------------------------------------------

Keyframe keyframeFromJson(const QJsonObject &object)
{
    // A key without a numeric value reads as 0, whatever default the channel has; the default
    // passed to animatedValueFromJson covers the base value only.
    Keyframe key;
    key.time = tickFromJson(object.value("time"_L1));
    key.value = object.value("value"_L1).toDouble(0.0);
    key.interpolation = interpolationFromName(object.value("interpolation"_L1).toString());
    return key;
}

// Shared by both marker forms, which differ only in the key of the time. The time is not limited
// to a clip here; clipFromJson does that for its own markers.
Marker markerWithTimeFromJson(const QJsonObject &object, QLatin1StringView timeKey)
{
    Marker marker;
    marker.id = uuidFromJson(object.value("id"_L1));
    marker.time = tickFromJson(object.value(timeKey));
    marker.name = object.value("name"_L1).toString();
    // Text that QColor cannot parse gives an invalid colour, not an error and not a default
    // colour.
    marker.color = QColor(object.value("color"_L1).toString());
    return marker;
}

// A Tick that is bounded only when the key is present: a present value that
// is not an integer string counts as 0.
Tick presentTickAtLeast(const QJsonObject &object, QLatin1StringView key, Tick missing, Tick atLeast)
{
    // The floor holds for the default too: otherwise the value written back
    // and read again would differ from the one first read.
    if (!object.contains(key))
        return std::max(missing, atLeast);
    // A key that is present but unreadable does not fall back to the default: it counts as 0 and
    // is then raised to the floor. With a floor of 33333 and a default of 3000000, the text "abc"
    // gives 33333, while a missing key gives 3000000.
    return std::max(tickFromJson(object.value(key)), atLeast);
}

} // namespace

// ---- Writing ------------------------------------------------------------------

void writeClip(JsonTreeWriter &out, const Clip &clip) { writeClipTo(out, clip); }
// One overload per writer type keeps the templates private to this source file, as callers need
// only the declarations.
void writeClip(JsonByteWriter &out, const Clip &clip) { writeClipTo(out, clip); }

void writeMarker(JsonTreeWriter &out, const Marker &marker, QLatin1StringView timeKey)
{
    writeMarkerTo(out, marker, timeKey);
}

void writeMarker(JsonByteWriter &out, const Marker &marker, QLatin1StringView timeKey)
{
    writeMarkerTo(out, marker, timeKey);
}

// Builds the tree with the same template as writeClip, so the two forms cannot drift apart. The
// object is taken only after the template has closed it.
QJsonObject clipToJson(const Clip &clip)
{
    JsonTreeWriter out;
    writeClipTo(out, clip);
    return out.takeObject();
}

QJsonObject animatedValueToJson(const AnimatedValue &value)
{
    JsonTreeWriter out;
    writeAnimated(out, value);
    return out.takeObject();
}

QJsonObject transformToJson(const ClipTransform &transform)
{
    JsonTreeWriter out;
    writeTransform(out, transform);
    return out.takeObject();
}

QJsonArray effectsToJson(const QList<Effect> &effects)
{
    JsonTreeWriter out;
    writeEffects(out, effects);
    // The outermost value is an array here, not an object, hence takeValue() and a conversion
    // instead of takeObject().
    return out.takeValue().toArray();
}

QJsonArray maskPathToJson(const QList<QPointF> &points)
{
    JsonTreeWriter out;
    writeMaskPath(out, points);
    return out.takeValue().toArray();
}

// ---- Reading --------------------------------------------------------------------

AnimatedValue animatedValueFromJson(const QJsonObject &object, double defaultValue)
{
    // The default applies when "value" is missing or not a number, so an empty object yields a
    // constant channel at its default.
    AnimatedValue value(object.value("value"_L1).toDouble(defaultValue));
    const QJsonArray keys = object.value("keyframes"_L1).toArray();
    value.keyframes.reserve(keys.size());
    // Keys are appended in file order without sorting. An element that is not an object still adds
    // a key, made from an empty object, so the count matches the array.
    for (const QJsonValue &key : keys)
        value.keyframes.append(keyframeFromJson(key.toObject()));
    return value;
}

ClipTransform transformFromJson(const QJsonObject &object)
{
    // A missing channel reads as an empty object and so takes its default: 1 for scale and
    // opacity, 0 for position and rotation. The same happens to a plain number, so "x": 40 reads
    // as 0, unlike "volume" in clipFromJson, where a number is accepted.
    const auto channel = [&object](QLatin1StringView key, double defaultValue) {
        return animatedValueFromJson(object.value(key).toObject(), defaultValue);
    };
    ClipTransform transform;
    transform.x = channel("x"_L1, 0.0);
    transform.y = channel("y"_L1, 0.0);
    transform.scaleX = channel("scaleX"_L1, 1.0);
    transform.scaleY = channel("scaleY"_L1, 1.0);
    transform.rotation = channel("rotation"_L1, 0.0);
    transform.opacity = channel("opacity"_L1, 1.0);
    return transform;
}

QList<Effect> effectsFromJson(const QJsonArray &array)
{
    QList<Effect> effects;
    effects.reserve(array.size());
    for (const QJsonValue &element : array) {
        // An element that is not an object still becomes an effect, with empty texts and no
        // parameters; it is not skipped as a malformed mask point would be.
        const QJsonObject object = element.toObject();
        Effect effect;
        effect.id = uuidFromJson(object.value("id"_L1));
        effect.type = object.value("type"_L1).toString();
        effect.name = object.value("name"_L1).toString();
        effect.resourcePath = object.value("resourcePath"_L1).toString();
        effect.preset = object.value("preset"_L1).toString();
        // An effect without this key counts as switched on.
        effect.enabled = object.value("enabled"_L1).toBool(true);
        const QJsonObject parameters = object.value("parameters"_L1).toObject();
        for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
            // A plain number is not a keyframed value object: it reads as 0.
            effect.parameters.insert(it.key(), it.value().isObject()
                                                   ? animatedValueFromJson(it.value().toObject(), 0.0)
                                                   : AnimatedValue(0.0));
        }
        effects.append(effect);
    }
    return effects;
}

QList<QPointF> maskPathFromJson(const QJsonArray &array)
{
    QList<QPointF> points;
    for (const QJsonValue &element : array) {
        const QJsonArray pair = element.toArray();
        // Drops elements that are not pairs, such as [0.1, 0.2, 0.3], and keeps the remaining
        // points in order. Only the shape is checked: in ["a", 0.5] the text reads as 0, giving
        // the point (0, 0.5).
        if (!element.isArray() || pair.size() != 2)
            continue;
        points.append(QPointF(pair.at(0).toDouble(0.0), pair.at(1).toDouble(0.0)));
    }
    return points;
}

Marker markerFromJson(const QJsonObject &object)
{
    // Reads the form that stores "time". No clip is at hand here, so the time is not held to a
    // duration.
    return markerWithTimeFromJson(object, "time"_L1);
}

Clip clipFromJson(const QJsonObject &o, double projectFrameRate)
{
    // The default stands in for a missing key and also for a value of the wrong type, such as a
    // number stored as text.
    const auto number = [&o](QLatin1StringView key, double missing) {
        return o.value(key).toDouble(missing);
    };
    const auto within = [&number](QLatin1StringView key, double missing, double lo, double hi) {
        return keepWithin(number(key, missing), lo, hi);
    };
    const auto flag = [&o](QLatin1StringView key, bool missing) { return o.value(key).toBool(missing); };
    const auto text = [&o](QLatin1StringView key, const QString &missing) {
        return o.value(key).toString(missing);
    };
    const auto tick = [&o](QLatin1StringView key) { return tickFromJson(o.value(key)); };
    // Raises negative lengths to 0. A missing key ends at 0 too, which is why fields with another
    // default use presentTickAtLeast instead.
    const auto tickAtLeastZero = [&tick](QLatin1StringView key) { return std::max<Tick>(tick(key), 0); };
    const auto color = [&text](QLatin1StringView key, const QString &missing) {
        return QColor(text(key, missing));
    };

    Clip c;
    c.id = uuidFromJson(o.value("id"_L1));
    c.assetId = uuidFromJson(o.value("assetId"_L1));
    c.name = text("name"_L1, QString());
    c.timelineStart = tick("timelineStart"_L1);
    c.sourceIn = tick("sourceIn"_L1);
    c.sourceOut = tick("sourceOut"_L1);
    c.opacity = number("opacity"_L1, 1.0);

    // Accepts two forms: an object with keyframes, or a bare number that becomes a constant. A
    // stored 0 stays silent, whereas a missing value or one of another type means full volume,
    // 1.0.
    const QJsonValue volume = o.value("volume"_L1);
    if (volume.isObject())
        c.volume = animatedValueFromJson(volume.toObject(), 1.0);
    else if (volume.isDouble())
        c.volume = AnimatedValue(volume.toDouble());
    else
        c.volume = AnimatedValue(1.0);

    c.muted = flag("muted"_L1, false);
    c.hidden = flag("hidden"_L1, false);
    c.audioPan = within("audioPan"_L1, 0.0, -1.0, 1.0);
    c.audioFadeIn = tickAtLeastZero("audioFadeIn"_L1);
    c.audioFadeOut = tickAtLeastZero("audioFadeOut"_L1);
    c.audioNormalize = flag("audioNormalize"_L1, false);
    c.audioEqEnabled = flag("audioEqEnabled"_L1, false);
    c.audioEqLow = within("audioEqLow"_L1, 0.0, -20.0, 20.0);
    c.audioEqMid = within("audioEqMid"_L1, 0.0, -20.0, 20.0);
    c.audioEqHigh = within("audioEqHigh"_L1, 0.0, -20.0, 20.0);
    c.audioCompressor = flag("audioCompressor"_L1, false);
    c.audioCompressorThreshold = within("audioCompressorThreshold"_L1, -18.0, -60.0, 0.0);
    c.audioCompressorRatio = within("audioCompressorRatio"_L1, 4.0, 1.0, 20.0);
    c.audioMultibandCompressor = flag("audioMultibandCompressor"_L1, false);
    // Each band has its own defaults, from low to high: thresholds of -24, -20 and -18 with ratios
    // of 2, 3 and 4. The limits are the same for all three.
    c.audioMultibandLowThreshold = within("audioMultibandLowThreshold"_L1, -24.0, -60.0, 0.0);
    c.audioMultibandMidThreshold = within("audioMultibandMidThreshold"_L1, -20.0, -60.0, 0.0);
    c.audioMultibandHighThreshold = within("audioMultibandHighThreshold"_L1, -18.0, -60.0, 0.0);
    c.audioMultibandLowRatio = within("audioMultibandLowRatio"_L1, 2.0, 1.0, 20.0);
    c.audioMultibandMidRatio = within("audioMultibandMidRatio"_L1, 3.0, 1.0, 20.0);
    c.audioMultibandHighRatio = within("audioMultibandHighRatio"_L1, 4.0, 1.0, 20.0);
    // The two crossover ranges meet at 1000, so the low crossover can equal the high one but not
    // pass it, whatever the file holds.
    c.audioMultibandLowCrossover = within("audioMultibandLowCrossover"_L1, 250.0, 80.0, 1000.0);
    c.audioMultibandHighCrossover = within("audioMultibandHighCrossover"_L1, 4000.0, 1000.0, 12000.0);
    c.audioLimiter = flag("audioLimiter"_L1, false);
    c.audioLimiterLevel = within("audioLimiterLevel"_L1, -1.0, -20.0, 0.0);
    c.audioDenoise = flag("audioDenoise"_L1, false);
    c.audioDenoiseAmount = within("audioDenoiseAmount"_L1, 0.5, 0.0, 1.0);
    c.stabilize = flag("stabilize"_L1, false);
    c.stabilizeSmoothing = within("stabilizeSmoothing"_L1, 20.0, 1.0, 100.0);
    c.stabilizeDataPath = text("stabilizeDataPath"_L1, QString());
    c.stabilizeSourceIn = tickAtLeastZero("stabilizeSourceIn"_L1);
    c.stabilizeSourceOut = tickAtLeastZero("stabilizeSourceOut"_L1);
    // The lower bound keeps the speed above zero, so code that divides by it has a usable value.
    c.speed = within("speed"_L1, 1.0, 0.1, 10.0);
    const double speedEnd = number("speedEnd"_L1, 0.0);
    // Zero is a value of its own outside the range of 0.1 to 10. A missing, zero or negative
    // number gives 0, while a small positive one is bounded like "speed": -2 becomes 0, but 0.05
    // becomes 0.1.
    c.speedEnd = speedEnd > 0.0 ? keepWithin(speedEnd, 0.1, 10.0) : 0.0;
    c.reverse = flag("reverse"_L1, false);
    c.flipHorizontal = flag("flipHorizontal"_L1, false);
    c.flipVertical = flag("flipVertical"_L1, false);
    // With at most 0.49 on each side, opposite crops add up to no more than 0.98, so some of the
    // picture is always left.
    c.cropLeft = within("cropLeft"_L1, 0.0, 0.0, 0.49);
    c.cropRight = within("cropRight"_L1, 0.0, 0.0, 0.49);
    c.cropTop = within("cropTop"_L1, 0.0, 0.0, 0.49);
    c.cropBottom = within("cropBottom"_L1, 0.0, 0.0, 0.49);
    c.freezeFrame = flag("freezeFrame"_L1, false);
    c.freezeFrameAt = tickAtLeastZero("freezeFrameAt"_L1);
    // An absurdly slow rate must not push the length past the bound of times.
    const Tick oneFrame =
        projectFrameRate > 0.0 ? std::min(roundedTicks((1.0 / projectFrameRate) * 1000000.0), TickLimit) : 0;
    // A freeze lasts at least one frame. At 30 frames per second the floor is 33333 ticks, so a
    // stored 1000 becomes 33333; a frame rate of 0 or less leaves a floor of 0. Without the key
    // the length is 3000000 ticks, three seconds.
    c.freezeDuration = presentTickAtLeast(o, "freezeDuration"_L1, 3000000, oneFrame);
    c.transitionIn = text("transitionIn"_L1, u"none"_s);
    // A missing key gives half a second, but a stored 0 stays 0 and a negative length is raised to
    // 0.
    c.transitionInDuration = presentTickAtLeast(o, "transitionInDuration"_L1, 500000, 0);
    c.transitionOut = text("transitionOut"_L1, u"none"_s);
    c.transitionOutDuration = presentTickAtLeast(o, "transitionOutDuration"_L1, 500000, 0);
    c.groupId = uuidFromJson(o.value("groupId"_L1));
    c.text = text("text"_L1, QString());
    c.fontFamily = text("fontFamily"_L1, u"Segoe UI"_s);
    c.fontSize = number("fontSize"_L1, 48.0);
    // The defaults are written as alpha, red, green, blue: opaque white text, a fully transparent
    // background and an opaque black outline. They replace only missing or non-text values; text
    // that names no colour gives an invalid QColor.
    c.textColor = color("textColor"_L1, u"#ffffffff"_s);
    c.backgroundColor = color("backgroundColor"_L1, u"#00000000"_s);
    c.outlineWidth = within("outlineWidth"_L1, 0.0, 0.0, 20.0);
    c.outlineColor = color("outlineColor"_L1, u"#ff000000"_s);
    const QString animation = text("textAnimation"_L1, u"none"_s);
    c.textAnimation = textAnimations.contains(animation) ? animation : u"none"_s;
    const Tick animationDuration = tick("textAnimationDuration"_L1);
    // Zero, negative and missing durations take the default of 600000 ticks, while positive ones
    // are clamped to the range from 0.1 to 30 seconds. A stored 50000 therefore becomes 100000,
    // not 600000.
    c.textAnimationDuration = animationDuration > 0 ? std::clamp<Tick>(animationDuration, 100000, 30000000) : 600000;
    c.maskType = text("maskType"_L1, u"none"_s);
    c.maskCenterX = within("maskCenterX"_L1, 0.5, 0.0, 1.0);
    c.maskCenterY = within("maskCenterY"_L1, 0.5, 0.0, 1.0);
    // Width and height stop at 0.01, so a mask cannot shrink to nothing.
    c.maskWidth = within("maskWidth"_L1, 0.75, 0.01, 1.0);
    c.maskHeight = within("maskHeight"_L1, 0.75, 0.01, 1.0);
    c.maskFeather = within("maskFeather"_L1, 0.02, 0.0, 0.5);
    c.maskInvert = flag("maskInvert"_L1, false);
    // The one flag of the clip itself that defaults to true when the key is missing.
    c.maskSmooth = flag("maskSmooth"_L1, true);
    c.maskPath = maskPathFromJson(o.value("maskPath"_L1).toArray());
    c.transform = transformFromJson(o.value("transform"_L1).toObject());
    c.effects = effectsFromJson(o.value("effects"_L1).toArray());

    // Offsets are bounded by the duration of the clip as read so far.
    const Tick duration = clipDuration(c);
    const QJsonArray markers = o.value("clipMarkers"_L1).toArray();
    c.clipMarkers.reserve(markers.size());
    for (const QJsonValue &element : markers) {
        Marker marker = markerWithTimeFromJson(element.toObject(), "offset"_L1);
        // Taking the minimum first and the maximum last makes 0 win even if the duration were
        // negative, a case in which std::clamp would be undefined. In a clip of 2000000 ticks an
        // offset of 2500000 becomes 2000000, and -5 becomes 0.
        marker.time = std::max<Tick>(std::min(marker.time, duration), 0);
        c.clipMarkers.append(marker);
    }
    return c;
}

} // namespace vvs
