// Which clip field each data control of the inspector edits, and the
// change signals that write it back.

#include "views/inspector/inspectorwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>

namespace vvs {

namespace {

// Ties the data controls of the inspector to the clip fields they edit, and turns a change of a
// control into a write to the clip. bindFields registers each control in m_fields with its way to
// be filled, read and stored, then hooks its change signal to applyToClip. Spin boxes, check boxes
// and combos also signal when the program sets them, so applyToClip relies on m_populating to
// ignore a fill; a line edit reports typing alone. A control of another type gets no connection
// and no error. The controls must exist first, so bindFields is called at the end of buildForm.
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

} // namespace

// Meant to run once per panel: a second call would connect the signals again, and one change would
// then run applyToClip twice. A field left out here is neither filled by populate's fillAll nor
// written by storeEdited.
void InspectorWidget::bindFields()
{
    // applyToClip puts the object name of each control it stored into m_fieldsSetByHand, so a
    // control bound without a name would be recorded there as an empty string, and two controls
    // sharing a name could not be told apart.
    ClipFieldBindings &f = m_fields;
    // Object names are the project file's keys of the fields.
    const auto named = [](QWidget *control, const char *key) { control->setObjectName(QString::fromLatin1(key)); };
    // Keyed numbers show and set their value at the playhead.
    const auto keyTime = [this](const Clip &c) { return keyframeTime(c); };
    // Read from the combo when it is called, not when it is bound, so an edit uses the
    // interpolation chosen at that moment. The combo itself is not bound: changing it alone does
    // not run applyToClip.
    const auto interpolation = [this] { return Interpolation(m_interpolationCombo->currentData().toInt()); };

    named(m_timelineStartSpin, "timelineStart");
    f.addTicks(m_timelineStartSpin, &Clip::timelineStart);
    // The source range is written by hand: its two ends limit each other.
    named(m_sourceInSpin, "sourceIn");
    // Without a store function the binding still fills the control and tells whether it was
    // edited; applyToClip does the writing and then accepts both ends. With the start at 10 s and
    // an end of 4 s typed at 25 fps, the end becomes 10 s plus one frame, 10.04 s.
    f.addTicks(m_sourceInSpin, &Clip::sourceIn).store = nullptr;
    named(m_sourceOutSpin, "sourceOut");
    f.addTicks(m_sourceOutSpin, &Clip::sourceOut).store = nullptr;

    named(m_volumeSpin, "volume");
    // An AnimatedField names either a channel of the clip's transform or a plain member of the
    // clip, and leaves the other pointer null. The volume is a member of the clip itself, so it
    // takes the second place.
    f.addAnimated(m_volumeSpin, AnimatedField{nullptr, &Clip::volume}, keyTime, interpolation);
    named(m_panSpin, "audioPan");
    f.addDouble(m_panSpin, &Clip::audioPan);
    named(m_fadeInSpin, "audioFadeIn");
    f.addTicks(m_fadeInSpin, &Clip::audioFadeIn);
    named(m_fadeOutSpin, "audioFadeOut");
    f.addTicks(m_fadeOutSpin, &Clip::audioFadeOut);

    // One row of a table of switches. The member pointer lets a single loop bind them all, so a
    // new switch needs a new row and no new code.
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
    // Control, field and key of a row must belong together. The compiler checks the types but not
    // the pairing, so two swapped fields of the same type would build and then edit each other's
    // value.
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
    // Filling reads the clip's own opacity and not the transform channel. Code that changes the
    // opacity elsewhere has to set both, or this control shows the old number.
    f.add(m_opacitySpin, [this](const Clip &c) { m_opacitySpin->setValue(c.opacity); },
          [this] { return QVariant(m_opacitySpin->value()); },
          [this](Clip &c) {
              // Both copies are written in one store, from the same control value, so that they
              // cannot drift apart through an edit made here.
              c.opacity = m_opacitySpin->value();
              c.transform.opacity.value = m_opacitySpin->value();
          });

    named(m_maskTypeCombo, "maskType");
    // The combo's item data is the stored value, not its translated text. populate compares it
    // with "path" to show or hide the rows for a drawn mask.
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
    // speed and speedEnd are stored independently, but isSpeedRamp reads them together: 1 and 2
    // make a ramp and bring up the hint about sound, while 1 and 0 do not.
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
    // applyOpeningTransition writes this one, because starting or ending a crossfade is an
    // operation of the project that can move clips or be refused. On a refusal it puts the combo
    // back and applyToClip stops before storeEdited.
    f.addItemData(m_transitionInCombo, &Clip::transitionIn).store = nullptr;
    named(m_transitionInDurationSpin, "transitionInDuration");
    // The length is written by hand too, since it depends on the transition. For a crossfade it is
    // handed to applyCrossfade; when a crossfade of 1 s is replaced by another transition, the new
    // one keeps that 1 s.
    f.addTicks(m_transitionInDurationSpin, &Clip::transitionInDuration).store = nullptr;
    named(m_transitionOutCombo, "transitionOut");
    f.addItemData(m_transitionOutCombo, &Clip::transitionOut);
    named(m_transitionOutDurationSpin, "transitionOutDuration");
    f.addTicks(m_transitionOutDurationSpin, &Clip::transitionOutDuration);
    named(m_freezeDurationSpin, "freezeDuration");
    f.addTicks(m_freezeDurationSpin, &Clip::freezeDuration);

    named(m_textEdit, "text");
    // setText does not emit textEdited, so filling this field does not start an edit, even apart
    // from the m_populating guard.
    f.add(m_textEdit, [this](const Clip &c) { m_textEdit->setText(c.text); },
          [this] { return QVariant(m_textEdit->text()); }, [this](Clip &c) { c.text = m_textEdit->text(); });
    named(m_fontCombo, "fontFamily");
    f.add(m_fontCombo,
          [this](const Clip &c) {
              // findText gives -1 for a family that is not in the list, and the combo then shows
              // its first entry. The clip keeps its own family until an edit of this control is
              // stored.
              m_fontCombo->setCurrentIndex(
                  std::max(0, m_fontCombo->findText(c.fontFamily, Qt::MatchExactly | Qt::MatchCaseSensitive)));
          },
          [this] { return QVariant(m_fontCombo->currentText()); },
          [this](Clip &c) {
              // The text is empty when the list has no fonts at all. The clip then keeps its
              // family instead of getting an empty one.
              if (!m_fontCombo->currentText().isEmpty())
                  c.fontFamily = m_fontCombo->currentText();
          });
    named(m_textAnimationCombo, "textAnimation");
    f.addItemData(m_textAnimationCombo, &Clip::textAnimation);
    named(m_textAnimationDurationSpin, "textAnimationDuration");
    f.addTicks(m_textAnimationDurationSpin, &Clip::textAnimationDuration);

    // These channels live in the clip's transform and can carry keyframes, so the table points at
    // AnimatedValue members where the tables above point at plain numbers.
    const struct { QDoubleSpinBox *spin; AnimatedValue ClipTransform::*channel; const char *key; } transform[] = {
        {m_positionXSpin, &ClipTransform::x, "x"},
        {m_positionYSpin, &ClipTransform::y, "y"},
        {m_scaleXSpin, &ClipTransform::scaleX, "scaleX"},
        {m_scaleYSpin, &ClipTransform::scaleY, "scaleY"},
        {m_rotationSpin, &ClipTransform::rotation, "rotation"},
    };
    for (const auto &s : transform) {
        named(s.spin, s.key);
        // The channel fills the first place and the clip member stays null, the reverse of the
        // volume. After an edit, applyToClip refreshes the keyframe list, because the value may
        // have gone into a keyframe at the playhead.
        f.addAnimated(s.spin, AnimatedField{s.channel, nullptr}, keyTime, interpolation);
    }

    // Has to come after the last binding: a control registered below this loop would be filled but
    // would never write its changes back. The controls without a store function are connected as
    // well, since applyToClip handles them itself.
    for (const ClipFieldBinding &binding : f.all())
        connectEdit(binding.control, this, [this] { applyToClip(); });
}

} // namespace vvs
