#pragma once

#include "document/model.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace vvs {

class Project;

// Typed amounts closer to zero than this are no change.
constexpr double LeastEditSeconds = 0.0005;
bool isNoChange(double seconds);
Tick secondsToTicks(double seconds);

// The source may shift by `earliest` .. `latest` seconds (earliest <= 0 <=
// latest when there is room both ways).
struct SlipRoom
{
    bool slippable = false; // a video or audio clip that is not a still
    double earliest = 0.0;
    double latest = 0.0;

    bool hasRoom() const { return !(earliest >= 0.0 && latest <= 0.0); }
};
SlipRoom slipRoom(const Project &project, const QUuid &clipId);

// Why Project::insertFreezeFrame refused the clip at the playhead (translated).
QString freezeFrameRefusal(const Project &project, const QUuid &clipId);

// The three-step ramps offered, in menu order.
struct SpeedRampChoice
{
    const char *text; // to translate
    const char *rampId;
};
const QList<SpeedRampChoice> &speedRampChoices();

// Source length below which a clip cannot be ramped (three frames).
Tick shortestRampTicks(double frameRate);

// Why Project::applySpeedRamp refused the clip (partly untranslated).
QString speedRampRefusal(const Project &project, const QUuid &clipId);

} // namespace vvs
