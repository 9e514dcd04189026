#pragma once

#include "document/model.h"

#include <QList>
#include <QVariant>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QWidget;

namespace vvs {

// Where a number that may be keyframed lives in a clip: a transform channel,
// or a field of the clip itself.
struct AnimatedField
{
    AnimatedValue ClipTransform::*channel = nullptr;
    AnimatedValue Clip::*field = nullptr;

    const AnimatedValue &of(const Clip &clip) const { return channel ? clip.transform.*channel : clip.*field; }
    AnimatedValue &of(Clip &clip) const { return channel ? clip.transform.*channel : clip.*field; }
};

// One data control of the inspector tied to the clip field it edits.
//
// `shown` is what the control held the last time it agreed with the clip
// (after filling, or after its value was written). Controls round and clamp
// (times to 1 ms, a volume to 4, ...), so write-back stores a control's value
// only when it differs from `shown`: a field the user did not touch keeps
// its exact stored value, e.g. a start on a 29.97 fps frame grid.
struct ClipFieldBinding
{
    QWidget *control = nullptr;
    std::function<void(const Clip &)> fill;  // the clip's value into the control
    std::function<QVariant()> current;       // the control's value now
    std::function<void(Clip &)> store;       // the control's value into the clip; null: written by hand
    // What `current` would return once the clip's value is filled in; null
    // where that cannot differ from what the user typed.
    std::function<QVariant(const Clip &)> stored;
    QVariant shown;

    bool edited() const { return current() != shown; }
    void accept() { shown = current(); }
};

class ClipFieldBindings
{
public:
    ClipFieldBinding &add(QWidget *control, std::function<void(const Clip &)> fill,
                          std::function<QVariant()> current, std::function<void(Clip &)> store);

    // Plain fields. Times are shown in seconds and stored as llround(s x 1e6).
    // Clear the returned binding's store to write the field by hand.
    ClipFieldBinding &addDouble(QDoubleSpinBox *spin, double Clip::*field);
    ClipFieldBinding &addTicks(QDoubleSpinBox *spin, Tick Clip::*field);
    ClipFieldBinding &addBool(QCheckBox *check, bool Clip::*field);
    // A combo whose item data is the stored string; an unknown string shows item 0.
    ClipFieldBinding &addItemData(QComboBox *combo, QString Clip::*field);
    // A number that may be keyframed (a transform channel, the volume): its
    // base value while it has no keyframes; once it has some, the animated
    // value at `keyTime` (the playhead within the clip), and a typed value
    // sets the keyframe there (a new one takes `interpolation`).
    ClipFieldBinding &addAnimated(QDoubleSpinBox *spin, AnimatedField field, std::function<Tick(const Clip &)> keyTime,
                                  std::function<Interpolation()> interpolation);

    ClipFieldBinding *find(const QWidget *control);
    const QList<ClipFieldBinding> &all() const { return m_bindings; }

    // What filling does to the control that has keyboard focus.
    enum class Focused {
        Fill,              // it is filled like any other
        Keep,              // it keeps what the user is typing
        KeepUnlessChanged, // it keeps it unless the clip holds another value
                           // (the user's own edit was clamped); a spin box
                           // keeps its cursor
    };
    void fillAll(const Clip &clip, Focused focused);
    // Writes the fields whose controls the user changed (bindings with a
    // store function only) and takes those controls' values as shown.
    // Returns the controls written.
    QList<QWidget *> storeEdited(Clip &clip);

private:
    QList<ClipFieldBinding> m_bindings;
};

// True while the control, or a child of it, has keyboard focus.
bool hasEditingFocus(const QWidget *control);

} // namespace vvs
