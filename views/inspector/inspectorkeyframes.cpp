// Transform and level keyframes recorded at the playhead, and the list of a
// clip's keyframe times.

#include "views/inspector/inspectorwidget.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "document/snapshotundo.h"
#include "media/render/keyframeexpression.h"
#include "views/inspector/keyframeedits.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>

#include <algorithm>
#include <array>
#include <cmath>

namespace vvs {

namespace {

// The transform channels with the names of the fields that set their base values.
struct TransformChannel
{
    // A pointer to member, so one loop over the table can reach the same channel in whichever
    // clip's transform it is applied to.
    AnimatedValue ClipTransform::*values;
    QLatin1StringView field;
};

// The strings are looked up in m_fieldsSetByHand, which holds object names. If a control's object
// name and its entry here differ, a value set by hand is not recognised when a keyframe is added.
constexpr std::array kTransformChannels = {
    TransformChannel{&ClipTransform::x, QLatin1StringView("x")},
    TransformChannel{&ClipTransform::y, QLatin1StringView("y")},
    TransformChannel{&ClipTransform::scaleX, QLatin1StringView("scaleX")},
    TransformChannel{&ClipTransform::scaleY, QLatin1StringView("scaleY")},
    TransformChannel{&ClipTransform::rotation, QLatin1StringView("rotation")},
    TransformChannel{&ClipTransform::opacity, QLatin1StringView("opacity")},
};
const QLatin1StringView kVolumeField("volume");

// Called after a new keyframe is appended, to move it to its place in time. Keyframes with equal
// times keep their relative order.
void sortByTime(QList<Keyframe> &keyframes)
{
    std::stable_sort(keyframes.begin(), keyframes.end(),
                     [](const Keyframe &a, const Keyframe &b) { return a.time < b.time; });
}

// Matches the exact tick, without tolerance, and gives the first match or null. The pointer leads
// into the channel's own list, so use it before anything is added to or removed from that list.
Keyframe *keyframeAt(Tick time, AnimatedValue &channel)
{
    for (Keyframe &keyframe : channel.keyframes) {
        if (keyframe.time == time)
            return &keyframe;
    }
    return nullptr;
}

struct KeyframeRow
{
    Tick time;
    QString text;
};

// One row per keyframe time of the clip, in time order, naming the kinds
// of keyframe there.
QList<KeyframeRow> keyframeRows(const Clip &clip)
{
    // addTransformKeyframe writes the same time into all the transform channels, so times already
    // collected are skipped; otherwise one keyframe would fill a row per channel.
    QList<Tick> transformTimes;
    for (const TransformChannel &channel : kTransformChannels) {
        for (const Keyframe &keyframe : (clip.transform.*channel.values).keyframes) {
            if (!transformTimes.contains(keyframe.time))
                transformTimes.append(keyframe.time);
        }
    }
    QList<Tick> levelTimes;
    for (const Keyframe &keyframe : clip.volume.keyframes)
        levelTimes.append(keyframe.time);

    // Merges both kinds into one set of times. Transform keys at 0 and 48 with level keys at 24
    // and 48 give the rows 0, 24 and 48, and the row at 48 names both kinds.
    QList<Tick> times = transformTimes;
    for (Tick time : std::as_const(levelTimes)) {
        if (!times.contains(time))
            times.append(time);
    }
    std::sort(times.begin(), times.end());

    QList<KeyframeRow> rows;
    for (Tick time : std::as_const(times)) {
        QStringList kinds;
        if (transformTimes.contains(time))
            kinds << tr("変形");
        if (levelTimes.contains(time))
            kinds << tr("音量");
        // The text rounds to hundredths of a second, so two close keyframes can read alike; the
        // row carries its exact tick separately.
        rows.append({time, tr("%1 秒  %2").arg(QString::number(double(time) / TicksPerSecond, 'f', 2),
                                             kinds.join(tr("・")))});
    }
    return rows;
}

} // namespace

double animatedValueAt(const AnimatedValue &channel, Tick time)
{
    // The cast comes before the division, so the fraction of a second survives.
    return keyframeValueAt(channel, static_cast<double>(time) / TicksPerSecond, 1.0);
}

// Overwrites value and interpolation of a keyframe at exactly this time, or inserts a new one in
// time order. Contrast setKeyframeValue, which leaves an existing interpolation alone.
void upsertKeyframe(Tick time, double value, Interpolation interpolation, AnimatedValue &channel)
{
    if (Keyframe *existing = keyframeAt(time, channel)) {
        existing->value = value;
        existing->interpolation = interpolation;
        // The time is unchanged, so the list is still in order and needs no sorting.
        return;
    }
    channel.keyframes.append(Keyframe{time, value, interpolation});
    sortByTime(channel.keyframes);
}

// `interpolation` applies only to a newly created keyframe; one already at this time keeps the
// curve it has and takes just the value.
void setKeyframeValue(Tick time, double value, Interpolation interpolation, AnimatedValue &channel)
{
    if (Keyframe *existing = keyframeAt(time, channel)) {
        existing->value = value;
        return;
    }
    channel.keyframes.append(Keyframe{time, value, interpolation});
    sortByTime(channel.keyframes);
}

// Removes every keyframe within `tolerance`, both ends included: at time 100 with tolerance 10,
// keys at 90 and 110 go and 111 stays. `removed` is set but never cleared, so a caller can pass
// one flag through several channels.
void removeKeyframesNear(Tick time, Tick tolerance, AnimatedValue &channel, bool &removed)
{
    // Backwards, because removeAt shifts the later entries down and a forward loop would skip the
    // one after each removal.
    for (qsizetype i = channel.keyframes.size() - 1; i >= 0; --i) {
        if (std::abs(channel.keyframes[i].time - time) <= tolerance) {
            channel.keyframes.removeAt(i);
            removed = true;
        }
    }
}

void InspectorWidget::setPlayhead(Tick playhead)
{
    // Stored before the early returns, so the keyframe commands use the newest time even when the
    // fields are not refilled.
    m_playhead = playhead;
    if (m_applying || m_populating)
        return;
    const Clip *clip = m_project->findClip(m_clipId);
    if (!clip)
        return;
    const bool animated = clip->volume.isAnimated()
                          || std::any_of(kTransformChannels.cbegin(), kTransformChannels.cend(), [clip](const TransformChannel &c) {
                                 return (clip->transform.*c.values).isAnimated();
                             });
    // Without animation the fields do not depend on the time, so moving the playhead leaves them
    // alone.
    if (!animated)
        return;
    // A field being typed into follows too once the time shows another value.
    m_populating = true;
    // While m_populating is set, a nested setPlayhead call stores its time and does not start a
    // second fill.
    m_fields.fillAll(*clip, ClipFieldBindings::Focused::KeepUnlessChanged);
    m_populating = false;
}

// The playhead relative to the clip's start, clamped to the clip. For a start of 1000 and a
// duration of 500, playhead 1700 gives 500 and playhead 900 gives 0.
Tick InspectorWidget::keyframeTime(const Clip &clip) const
{
    return std::max<Tick>(0, std::min(clipDuration(clip), m_playhead - clip.timelineStart));
}

// Half a frame in ticks, so a key slightly off the playhead still counts as being there. A frame
// of 1001 ticks gives 500. Without a positive frame rate the division is skipped and the result is
// 1.
Tick InspectorWidget::keyframeTolerance() const
{
    const Tick frame = m_project->frameRate > 0 ? std::llround(TicksPerSecond / m_project->frameRate) : 0;
    return std::max<Tick>(1, frame / 2);
}

void InspectorWidget::addTransformKeyframe()
{
    if (!m_project->findClip(m_clipId))
        return;
    ProjectEditScope scope(m_project, m_undoStack, tr("キーフレームを追加"), -1);
    // Looked up afresh once the edit scope is open, and this time for writing.
    Clip *clip = m_project->findClip(m_clipId);
    const Tick time = keyframeTime(*clip);
    const auto interpolation = Interpolation(m_interpolationCombo->currentData().toInt());
    // A channel without keys whose field the user set since the last key
    // records that value; any other what its animation shows at the playhead
    // (a keyed field the user typed into has already set its key).
    for (const TransformChannel &channel : kTransformChannels) {
        AnimatedValue &values = clip->transform.*channel.values;
        // Worked out before the upsert, which adds a key to the channel it asks about.
        const bool setByHand = m_fieldsSetByHand.contains(channel.field) && !values.isAnimated();
        // Every transform channel gets a key at this time, and one already there also takes the
        // interpolation chosen in the combo box.
        upsertKeyframe(time, setByHand ? values.value : animatedValueAt(values, time), interpolation, values);
        // The mark is used up here, so it cannot influence a later keyframe.
        m_fieldsSetByHand.remove(channel.field);
    }
    m_project->markModified();
    emit m_project->structureChanged();
    refreshKeyframeList();
}

void InspectorWidget::addVolumeKeyframe()
{
    if (!m_project->findClip(m_clipId))
        return;
    ProjectEditScope scope(m_project, m_undoStack, tr("音量キーを追加"), -1);
    Clip *clip = m_project->findClip(m_clipId);
    const Tick time = keyframeTime(*clip);
    const bool setByHand = m_fieldsSetByHand.contains(kVolumeField) && !clip->volume.isAnimated();
    // The hand-set level comes from the spin box, not from the clip's base value as for the
    // transform channels. An existing key at this time keeps its interpolation, whatever the combo
    // box shows.
    setKeyframeValue(time, setByHand ? m_volumeSpin->value() : animatedValueAt(clip->volume, time),
                     Interpolation(m_interpolationCombo->currentData().toInt()), clip->volume);
    m_fieldsSetByHand.remove(kVolumeField);
    m_project->markModified();
    emit m_project->structureChanged();
    refreshKeyframeList();
}

void InspectorWidget::removeTransformKeyframe()
{
    if (!m_project->findClip(m_clipId))
        return;
    ProjectEditScope scope(m_project, m_undoStack, tr("キーフレームを削除"), -1);
    Clip *clip = m_project->findClip(m_clipId);
    const Tick time = keyframeTime(*clip);
    // One flag for all channels: a key removed from a single channel is enough to report the
    // change, and with none removed no signal goes out.
    bool removed = false;
    for (const TransformChannel &channel : kTransformChannels)
        removeKeyframesNear(time, keyframeTolerance(), clip->transform.*channel.values, removed);
    if (removed) {
        m_project->markModified();
        emit m_project->structureChanged();
        refreshKeyframeList();
    }
}

void InspectorWidget::removeVolumeKeyframe()
{
    if (!m_project->findClip(m_clipId))
        return;
    ProjectEditScope scope(m_project, m_undoStack, tr("音量キーを削除"), -1);
    Clip *clip = m_project->findClip(m_clipId);
    bool removed = false;
    removeKeyframesNear(keyframeTime(*clip), keyframeTolerance(), clip->volume, removed);
    if (removed) {
        m_project->markModified();
        emit m_project->structureChanged();
        refreshKeyframeList();
    }
}

void InspectorWidget::refreshKeyframeList()
{
    const Clip *clip = m_project->findClip(m_clipId);
    const QList<KeyframeRow> rows = clip ? keyframeRows(*clip) : QList<KeyframeRow>();
    // Every edit of the project refreshes the list: one that leaves the rows
    // as they are keeps the row the user picked.
    bool same = rows.size() == m_keyframeList->count();
    for (qsizetype i = 0; same && i < rows.size(); ++i) {
        const QListWidgetItem *item = m_keyframeList->item(int(i));
        // The text is compared as well as the time, since adding a level key where a transform key
        // already stands changes only the text.
        same = item->data(Qt::UserRole).toLongLong() == rows[i].time && item->text() == rows[i].text;
    }
    if (same)
        return;
    // Clearing deletes the old items and with them the selection; each new item belongs to the
    // list once added.
    m_keyframeList->clear();
    for (const KeyframeRow &row : rows) {
        auto *item = new QListWidgetItem(row.text);
        // The exact tick, which the rounded text could not give back.
        item->setData(Qt::UserRole, qint64(row.time));
        m_keyframeList->addItem(item);
    }
}

// Turns a time within the clip into a timeline time: a clip starting at 1000 with a key at 250
// requests 1250. With no clip shown nothing is emitted. The parameter hides the member function of
// the same name.
void InspectorWidget::seekToKeyframe(qint64 keyframeTime)
{
    if (const Clip *clip = m_project->findClip(m_clipId))
        emit seekRequested(clip->timelineStart + keyframeTime);
}

} // namespace vvs
