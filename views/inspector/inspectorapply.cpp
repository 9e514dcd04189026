// Showing a clip in the inspector, following changes made elsewhere, and
// writing the controls back into the clip.

#include "views/inspector/inspectorwidget.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "document/snapshotundo.h"
#include "views/inspector/inspectorrows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <cmath>
#include <optional>

namespace vvs {

namespace {

const QString kCrossfade = QStringLiteral("crossfade");

QString stabilizationState(const Clip &clip)
{
    if (!clip.stabilize)
        return tr("未使用");
    if (!clip.stabilizeDataPath.isEmpty() && clip.sourceIn == clip.stabilizeSourceIn
        && clip.sourceOut == clip.stabilizeSourceOut)
        return tr("解析済み");
    if (clip.stabilizeDataPath.isEmpty())
        return tr("未解析（解析が必要です）");
    return tr("範囲が変わったため再解析が必要です");
}

bool isSpeedRamp(const Clip &clip)
{
    return !clip.freezeFrame && clip.speed > 0 && clip.speedEnd > 0 && std::abs(clip.speedEnd - clip.speed) > 0.000001;
}

} // namespace

void InspectorWidget::setClip(const QUuid &clipId)
{
    m_clipId = clipId;
    m_fieldsSetByHand.clear();
    m_populating = true;
    const Clip *clip = m_project->findClip(clipId);
    if (clip)
        populate(*clip, ClipFieldBindings::Focused::Fill);
    else
        m_clipNameLabel->setText(tr("クリップが選択されていません"));
    setEnabled(clip != nullptr);
    rebuildEffects();
    refreshKeyframeList();
    m_populating = false;
}

void InspectorWidget::populate(const Clip &clip, ClipFieldBindings::Focused focused)
{
    m_clipNameLabel->setText(clip.name);

    const Track *track = nullptr;
    m_project->findClip(clip.id, &track);
    const bool textClip = track && (track->kind == TrackKind::Title || track->kind == TrackKind::Subtitle);
    setSectionVisible(tr("タイトル／字幕"), textClip);
    setSectionVisible(tr("音声"), !textClip);

    m_fields.fillAll(clip, focused);

    // Whatever has focus, the rows that depend on the clip follow it.
    const bool drawnMask = clip.maskType == QLatin1String("path");
    setRowShownForClip(m_maskDrawButton, drawnMask);
    setRowShownForClip(m_maskSmoothCheck, drawnMask);
    setRowShownForClip(m_maskClearButton, drawnMask);
    if (!drawnMask && m_maskDrawButton->isChecked())
        m_maskDrawButton->setChecked(false);
    setRowShownForClip(m_speedHintLabel, isSpeedRamp(clip));
    m_stabilizeStateLabel->setText(stabilizationState(clip));
    m_transitionInDurationSpin->setEnabled(clip.transitionIn != kCrossfade);
    m_transitionOutDurationSpin->setEnabled(clip.transitionOut != QLatin1String("none"));
    updateColorButton(m_textColorButton, clip.textColor);
    updateColorButton(m_backgroundColorButton, clip.backgroundColor);
    updateColorButton(m_outlineColorButton, clip.outlineColor);
    m_textAnimationDurationSpin->setEnabled(clip.textAnimation != QLatin1String("none"));
}

void InspectorWidget::onProjectStructureChanged()
{
    if (m_applying || m_populating || m_clipId.isNull())
        return;
    const Clip *clip = m_project->findClip(m_clipId);
    if (!clip) {
        setClip(m_clipId);
        return;
    }
    m_populating = true;
    populate(*clip, ClipFieldBindings::Focused::Keep);
    m_populating = false;
    // An undo or redo may take keyframes back or bring them again.
    refreshKeyframeList();
}

void InspectorWidget::applyToClip()
{
    if (m_populating || m_applying)
        return;
    m_applying = true;
    const auto clearApplying = qScopeGuard([this] { m_applying = false; });

    ProjectEditScope scope(m_project, m_undoStack, tr("プロパティを変更"), 1);
    Clip *clip = m_project->findClip(m_clipId);
    if (!clip)
        return;

    ClipFieldBinding *sourceIn = m_fields.find(m_sourceInSpin);
    ClipFieldBinding *sourceOut = m_fields.find(m_sourceOutSpin);
    if (sourceIn->edited() || sourceOut->edited()) {
        const Tick frame = m_project->frameRate > 0 ? std::llround(TicksPerSecond / m_project->frameRate) : 0;
        const Tick shortest = std::max<Tick>(1, frame);
        const Tick in = sourceIn->edited() ? std::llround(m_sourceInSpin->value() * TicksPerSecond) : clip->sourceIn;
        Tick out = sourceOut->edited() ? std::llround(m_sourceOutSpin->value() * TicksPerSecond) : clip->sourceOut;
        out = std::max(in + shortest, out);
        const MediaAsset *asset = m_project->asset(clip->assetId);
        if (asset && asset->duration > 0 && asset->kind != MediaKind::Image)
            out = std::max(in + shortest, std::min(asset->duration, out));
        clip->sourceIn = in;
        clip->sourceOut = out;
        sourceIn->accept();
        sourceOut->accept();
    }

    if (!applyOpeningTransition(clip))
        return;

    for (const QWidget *written : m_fields.storeEdited(*clip))
        m_fieldsSetByHand.insert(written->objectName());
    m_project->markModified();
    emit m_project->structureChanged();

    // Show what the project made of the edit: a clamped value, a crossfade
    // that moved the clip, the rows that depend on the edited field. The
    // control being typed into keeps its text unless its value changed.
    m_populating = true;
    if (const Clip *stored = m_project->findClip(m_clipId))
        populate(*stored, ClipFieldBindings::Focused::KeepUnlessChanged);
    m_populating = false;
    // A value typed into a keyframed field set the keyframe at the playhead.
    refreshKeyframeList();
}

// The opening transition and its length. False when nothing more is to be
// written: a crossfade was refused (the combo shows the clip's transition
// again) or the clip is gone. `clip` is looked up again after an operation
// that moved clips.
bool InspectorWidget::applyOpeningTransition(Clip *&clip)
{
    ClipFieldBinding *combo = m_fields.find(m_transitionInCombo);
    ClipFieldBinding *length = m_fields.find(m_transitionInDurationSpin);
    const QUuid clipId = clip->id;
    // The length as stored, unless the user changed the (rounded) one shown.
    const auto chosenLength = [this, length](Tick stored) {
        return length->edited() ? std::llround(m_transitionInDurationSpin->value() * TicksPerSecond) : stored;
    };
    std::optional<Tick> lengthAfterRemoval;
    if (combo->edited()) {
        const QString chosen = m_transitionInCombo->currentData().toString();
        if (chosen == kCrossfade && clip->transitionIn != kCrossfade) {
            if (!m_project->applyCrossfade(clipId, chosenLength(clip->transitionInDuration))) {
                m_populating = true;
                m_transitionInCombo->setCurrentIndex(std::max(0, m_transitionInCombo->findData(clip->transitionIn)));
                combo->accept();
                m_populating = false;
                return false;
            }
        } else {
            if (clip->transitionIn == kCrossfade && chosen != kCrossfade) {
                // The new transition keeps the length shown for the crossfade.
                lengthAfterRemoval = chosenLength(clip->transitionInDuration);
                m_project->removeCrossfade(clipId);
            }
            clip = m_project->findClip(clipId);
            if (!clip)
                return false;
            clip->transitionIn = chosen;
        }
        combo->accept();
        clip = m_project->findClip(clipId);
        if (!clip)
            return false;
    }

    const bool notCrossfade = clip->transitionIn != kCrossfade;
    m_transitionInDurationSpin->setEnabled(notCrossfade);
    if (notCrossfade && (length->edited() || lengthAfterRemoval)) {
        clip->transitionInDuration = lengthAfterRemoval ? *lengthAfterRemoval : chosenLength(clip->transitionInDuration);
        length->accept();
    }
    return true;
}

} // namespace vvs
