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

void connectEdit(QWidget *control, InspectorWidget *panel, const std::function<void()> &apply)
{
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(control))
        QObject::connect(spin, &QDoubleSpinBox::valueChanged, panel, apply);
    else if (auto *check = qobject_cast<QCheckBox *>(control))
        QObject::connect(check, &QCheckBox::toggled, panel, apply);
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        QObject::connect(combo, &QComboBox::currentIndexChanged, panel, apply);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        QObject::connect(edit, &QLineEdit::textEdited, panel, apply); // typing only
}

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

void InspectorWidget::bindFields()
{
    ClipFieldBindings &f = m_fields;
    // Object names are the project file's keys of the fields.
    const auto named = [](QWidget *control, const char *key) { control->setObjectName(QString::fromLatin1(key)); };

    named(m_timelineStartSpin, "timelineStart");
    f.addTicks(m_timelineStartSpin, &Clip::timelineStart);
    // The source range is written by hand: its two ends limit each other.
    named(m_sourceInSpin, "sourceIn");
    f.addTicks(m_sourceInSpin, &Clip::sourceIn).store = nullptr;
    named(m_sourceOutSpin, "sourceOut");
    f.addTicks(m_sourceOutSpin, &Clip::sourceOut).store = nullptr;

    named(m_volumeSpin, "volume");
    f.add(m_volumeSpin, [this](const Clip &c) { m_volumeSpin->setValue(c.volume.value); },
          [this] { return QVariant(m_volumeSpin->value()); },
          [this](Clip &c) { c.volume.value = m_volumeSpin->value(); });
    named(m_panSpin, "audioPan");
    f.addDouble(m_panSpin, &Clip::audioPan);
    named(m_fadeInSpin, "audioFadeIn");
    f.addTicks(m_fadeInSpin, &Clip::audioFadeIn);
    named(m_fadeOutSpin, "audioFadeOut");
    f.addTicks(m_fadeOutSpin, &Clip::audioFadeOut);

    struct BoolField
    {
        QCheckBox *check;
        bool Clip::*field;
        const char *key;
    };
    struct DoubleField
    {
        QDoubleSpinBox *spin;
        double Clip::*field;
        const char *key;
    };
    const BoolField audioSwitches[] = {
        {m_normalizeCheck, &Clip::audioNormalize, "audioNormalize"},
        {m_eqCheck, &Clip::audioEqEnabled, "audioEqEnabled"},
        {m_compressorCheck, &Clip::audioCompressor, "audioCompressor"},
        {m_multibandCheck, &Clip::audioMultibandCompressor, "audioMultibandCompressor"},
        {m_limiterCheck, &Clip::audioLimiter, "audioLimiter"},
        {m_denoiseCheck, &Clip::audioDenoise, "audioDenoise"},
    };
    for (const BoolField &c : audioSwitches) {
        named(c.check, c.key);
        f.addBool(c.check, c.field);
    }
    const DoubleField audioLevels[] = {
        {m_eqLowSpin, &Clip::audioEqLow, "audioEqLow"},
        {m_eqMidSpin, &Clip::audioEqMid, "audioEqMid"},
        {m_eqHighSpin, &Clip::audioEqHigh, "audioEqHigh"},
        {m_compressorThresholdSpin, &Clip::audioCompressorThreshold, "audioCompressorThreshold"},
        {m_compressorRatioSpin, &Clip::audioCompressorRatio, "audioCompressorRatio"},
        {m_multibandLowThresholdSpin, &Clip::audioMultibandLowThreshold, "audioMultibandLowThreshold"},
        {m_multibandMidThresholdSpin, &Clip::audioMultibandMidThreshold, "audioMultibandMidThreshold"},
        {m_multibandHighThresholdSpin, &Clip::audioMultibandHighThreshold, "audioMultibandHighThreshold"},
        {m_multibandLowRatioSpin, &Clip::audioMultibandLowRatio, "audioMultibandLowRatio"},
        {m_multibandMidRatioSpin, &Clip::audioMultibandMidRatio, "audioMultibandMidRatio"},
        {m_multibandHighRatioSpin, &Clip::audioMultibandHighRatio, "audioMultibandHighRatio"},
        {m_multibandLowCrossoverSpin, &Clip::audioMultibandLowCrossover, "audioMultibandLowCrossover"},
        {m_multibandHighCrossoverSpin, &Clip::audioMultibandHighCrossover, "audioMultibandHighCrossover"},
        {m_limiterLevelSpin, &Clip::audioLimiterLevel, "audioLimiterLevel"},
        {m_denoiseAmountSpin, &Clip::audioDenoiseAmount, "audioDenoiseAmount"},
    };
    for (const DoubleField &s : audioLevels) {
        named(s.spin, s.key);
        f.addDouble(s.spin, s.field);
    }

    // The opacity is kept in the clip and in its transform channel alike.
    named(m_opacitySpin, "opacity");
    f.add(m_opacitySpin, [this](const Clip &c) { m_opacitySpin->setValue(c.opacity); },
          [this] { return QVariant(m_opacitySpin->value()); },
          [this](Clip &c) {
              c.opacity = m_opacitySpin->value();
              c.transform.opacity.value = m_opacitySpin->value();
          });

    named(m_maskTypeCombo, "maskType");
    f.addItemData(m_maskTypeCombo, &Clip::maskType);
    const BoolField pictureSwitches[] = {
        {m_maskSmoothCheck, &Clip::maskSmooth, "maskSmooth"},
        {m_maskInvertCheck, &Clip::maskInvert, "maskInvert"},
        {m_hiddenCheck, &Clip::hidden, "hidden"},
        {m_reverseCheck, &Clip::reverse, "reverse"},
        {m_flipHorizontalCheck, &Clip::flipHorizontal, "flipHorizontal"},
        {m_flipVerticalCheck, &Clip::flipVertical, "flipVertical"},
        {m_stabilizeCheck, &Clip::stabilize, "stabilize"},
    };
    for (const BoolField &c : pictureSwitches) {
        named(c.check, c.key);
        f.addBool(c.check, c.field);
    }
    const DoubleField pictureValues[] = {
        {m_maskCenterXSpin, &Clip::maskCenterX, "maskCenterX"},
        {m_maskCenterYSpin, &Clip::maskCenterY, "maskCenterY"},
        {m_maskWidthSpin, &Clip::maskWidth, "maskWidth"},
        {m_maskHeightSpin, &Clip::maskHeight, "maskHeight"},
        {m_maskFeatherSpin, &Clip::maskFeather, "maskFeather"},
        {m_speedSpin, &Clip::speed, "speed"},
        {m_speedEndSpin, &Clip::speedEnd, "speedEnd"},
        {m_cropLeftSpin, &Clip::cropLeft, "cropLeft"},
        {m_cropRightSpin, &Clip::cropRight, "cropRight"},
        {m_cropTopSpin, &Clip::cropTop, "cropTop"},
        {m_cropBottomSpin, &Clip::cropBottom, "cropBottom"},
        {m_stabilizeSmoothingSpin, &Clip::stabilizeSmoothing, "stabilizeSmoothing"},
        {m_fontSizeSpin, &Clip::fontSize, "fontSize"},
        {m_outlineWidthSpin, &Clip::outlineWidth, "outlineWidth"},
    };
    for (const DoubleField &s : pictureValues) {
        named(s.spin, s.key);
        f.addDouble(s.spin, s.field);
    }

    // The opening transition goes through the crossfade operations.
    named(m_transitionInCombo, "transitionIn");
    f.addItemData(m_transitionInCombo, &Clip::transitionIn).store = nullptr;
    named(m_transitionInDurationSpin, "transitionInDuration");
    f.addTicks(m_transitionInDurationSpin, &Clip::transitionInDuration).store = nullptr;
    named(m_transitionOutCombo, "transitionOut");
    f.addItemData(m_transitionOutCombo, &Clip::transitionOut);
    named(m_transitionOutDurationSpin, "transitionOutDuration");
    f.addTicks(m_transitionOutDurationSpin, &Clip::transitionOutDuration);
    named(m_freezeDurationSpin, "freezeDuration");
    f.addTicks(m_freezeDurationSpin, &Clip::freezeDuration);

    named(m_textEdit, "text");
    f.add(m_textEdit, [this](const Clip &c) { m_textEdit->setText(c.text); },
          [this] { return QVariant(m_textEdit->text()); }, [this](Clip &c) { c.text = m_textEdit->text(); });
    named(m_fontCombo, "fontFamily");
    f.add(m_fontCombo,
          [this](const Clip &c) {
              m_fontCombo->setCurrentIndex(
                  std::max(0, m_fontCombo->findText(c.fontFamily, Qt::MatchExactly | Qt::MatchCaseSensitive)));
          },
          [this] { return QVariant(m_fontCombo->currentText()); },
          [this](Clip &c) {
              if (!m_fontCombo->currentText().isEmpty())
                  c.fontFamily = m_fontCombo->currentText();
          });
    named(m_textAnimationCombo, "textAnimation");
    f.addItemData(m_textAnimationCombo, &Clip::textAnimation);
    named(m_textAnimationDurationSpin, "textAnimationDuration");
    f.addTicks(m_textAnimationDurationSpin, &Clip::textAnimationDuration);

    const struct { QDoubleSpinBox *spin; AnimatedValue ClipTransform::*channel; const char *key; } transform[] = {
        {m_positionXSpin, &ClipTransform::x, "x"},
        {m_positionYSpin, &ClipTransform::y, "y"},
        {m_scaleXSpin, &ClipTransform::scaleX, "scaleX"},
        {m_scaleYSpin, &ClipTransform::scaleY, "scaleY"},
        {m_rotationSpin, &ClipTransform::rotation, "rotation"},
    };
    for (const auto &s : transform) {
        named(s.spin, s.key);
        f.addTransformChannel(s.spin, s.channel);
    }

    for (const ClipFieldBinding &binding : f.all())
        connectEdit(binding.control, this, [this] { applyToClip(); });
}

void InspectorWidget::setClip(const QUuid &clipId)
{
    m_clipId = clipId;
    m_populating = true;
    const Clip *clip = m_project->findClip(clipId);
    if (clip)
        populate(*clip, false);
    else
        m_clipNameLabel->setText(tr("クリップが選択されていません"));
    setEnabled(clip != nullptr);
    rebuildEffects();
    refreshKeyframeList();
    m_populating = false;
}

void InspectorWidget::populate(const Clip &clip, bool keepFocused)
{
    m_clipNameLabel->setText(clip.name);

    const Track *track = nullptr;
    m_project->findClip(clip.id, &track);
    const bool textClip = track && (track->kind == TrackKind::Title || track->kind == TrackKind::Subtitle);
    setSectionVisible(tr("タイトル／字幕"), textClip);
    setSectionVisible(tr("音声"), !textClip);

    m_fields.fillAll(clip, keepFocused);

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
    populate(*clip, true);
    m_populating = false;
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

    bool crossfadeChanged = false;
    if (!applyOpeningTransition(clip, &crossfadeChanged))
        return;

    m_fields.storeEdited(*clip);
    m_project->markModified();
    emit m_project->structureChanged();

    if (crossfadeChanged) {
        // The crossfade moved this clip and the later ones: show where they are
        // now, so that the next change does not write the old start back.
        m_populating = true;
        populate(*clip, true);
        m_populating = false;
    }
}

// The opening transition and its length. False when nothing more is to be
// written: a crossfade was refused (the combo shows the clip's transition
// again) or the clip is gone. `clip` is looked up again after an operation
// that moved clips.
bool InspectorWidget::applyOpeningTransition(Clip *&clip, bool *crossfadeChanged)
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
            *crossfadeChanged = true;
        } else {
            if (clip->transitionIn == kCrossfade && chosen != kCrossfade) {
                // The new transition keeps the length shown for the crossfade.
                lengthAfterRemoval = chosenLength(clip->transitionInDuration);
                m_project->removeCrossfade(clipId);
                *crossfadeChanged = true;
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
