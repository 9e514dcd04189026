#pragma once

#include "document/model.h"
#include "document/projectfilejson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QPointF>

// The clip object of the project file and the objects nested in it:
// keyframed values, the transform, effects, markers and mask points.

namespace vvs {

// ---- Writing ------------------------------------------------------------------

QJsonObject clipToJson(const Clip &clip);
QJsonObject animatedValueToJson(const AnimatedValue &value);
QJsonObject transformToJson(const ClipTransform &transform);
QJsonArray effectsToJson(const QList<Effect> &effects);
QJsonArray maskPathToJson(const QList<QPointF> &points);

// The same objects through either writer. Timeline markers store their time
// under "time", clip markers under "offset".
void writeClip(JsonTreeWriter &out, const Clip &clip);
void writeClip(JsonByteWriter &out, const Clip &clip);
void writeMarker(JsonTreeWriter &out, const Marker &marker, QLatin1StringView timeKey);
void writeMarker(JsonByteWriter &out, const Marker &marker, QLatin1StringView timeKey);

// ---- Reading --------------------------------------------------------------------

// Every key by its reading rule, missing keys included. The project frame
// rate bounds a stored freezeDuration to at least one frame.
Clip clipFromJson(const QJsonObject &object, double projectFrameRate);
// `value` falls back to defaultValue; keys keep their stored order.
AnimatedValue animatedValueFromJson(const QJsonObject &object, double defaultValue);
ClipTransform transformFromJson(const QJsonObject &object);
QList<Effect> effectsFromJson(const QJsonArray &array);
// Elements that are not two-element arrays are skipped.
QList<QPointF> maskPathFromJson(const QJsonArray &array);
// A timeline marker; its time is not bounded.
Marker markerFromJson(const QJsonObject &object);

} // namespace vvs
