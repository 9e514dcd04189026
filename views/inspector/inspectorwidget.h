#pragma once

#include "document/model.h"
#include "views/inspector/clipfieldbinding.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QUndoStack;

namespace vvs {

class Project;

// One collapsible group of rows in the inspector's form.
struct InspectorSection
{
    QPushButton *header = nullptr;
    QString title;     // translated
    int firstRow = 0;  // the form row after the header
    int endRow = -1;   // one past the last row; -1 while still being built
    bool collapsed = false;
    bool visible = true;
};

// The property panel of the selected clip: every per-clip setting in eight
// collapsible sections, the keyframe commands and the effect stack. Each
// change is written straight into the project as one undoable edit.
class InspectorWidget : public QWidget
{
    Q_OBJECT

public:
    InspectorWidget(Project *project, QUndoStack *undoStack, QWidget *parent = nullptr);
    ~InspectorWidget() override;

    // Shows the clip with this id, or the empty state when there is none.
    void setClip(const QUuid &clipId);
    // The time of the keyframe commands; keyframed fields show their value there.
    void setPlayhead(Tick playhead);

signals:
    void seekRequested(vvs::Tick timelineTime);
    void stabilizationRequested(QUuid clipId);
    void autoColorRequested(QUuid clipId);
    void maskDrawingChanged(bool on);
    void maskCleared(QUuid clipId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Form construction and sections (inspectorwidget.cpp, inspectorform.cpp).
    void buildForm();
    void bindFields();
    void addSection(const QString &title);
    void closeSection();
    void toggleSection(int index);
    void setSectionVisible(const QString &title, bool on);
    // Shows or hides the form row of `field` for the clip shown (drawn-mask
    // controls, the speed hint), keeping it hidden inside a closed section.
    void setRowShownForClip(QWidget *field, bool on);
    void installWheelGuard(QObject *filterOwner, QWidget *root);
    void chooseColor(QPushButton *button, const QString &dialogTitle, QColor Clip::*field, bool alpha);

    // Filling and writing back (inspectorapply.cpp).
    void populate(const Clip &clip, ClipFieldBindings::Focused focused);
    void onProjectStructureChanged();
    void applyToClip();
    bool applyOpeningTransition(Clip *&clip);

    // Keyframe commands (inspectorkeyframes.cpp).
    void addTransformKeyframe();
    void removeTransformKeyframe();
    void addVolumeKeyframe();
    void removeVolumeKeyframe();
    void refreshKeyframeList();
    void seekToKeyframe(qint64 keyframeTime);
    Tick keyframeTime(const Clip &clip) const;
    Tick keyframeTolerance() const;

    // Effect rows (effectrows.cpp).
    void rebuildEffects();

    Project *m_project = nullptr;
    QUndoStack *m_undoStack = nullptr;
    QUuid m_clipId;
    Tick m_playhead = 0;
    QLabel *m_clipNameLabel = nullptr;

    QLineEdit *m_textEdit = nullptr;
    QComboBox *m_fontCombo = nullptr;
    QDoubleSpinBox *m_fontSizeSpin = nullptr;
    QPushButton *m_textColorButton = nullptr;
    QPushButton *m_backgroundColorButton = nullptr;
    QPushButton *m_outlineColorButton = nullptr;
    QDoubleSpinBox *m_outlineWidthSpin = nullptr;
    QComboBox *m_textAnimationCombo = nullptr;
    QDoubleSpinBox *m_textAnimationDurationSpin = nullptr;
    QDoubleSpinBox *m_timelineStartSpin = nullptr;
    QDoubleSpinBox *m_sourceInSpin = nullptr;
    QDoubleSpinBox *m_sourceOutSpin = nullptr;
    QDoubleSpinBox *m_volumeSpin = nullptr;
    QDoubleSpinBox *m_panSpin = nullptr;
    QDoubleSpinBox *m_fadeInSpin = nullptr;
    QDoubleSpinBox *m_fadeOutSpin = nullptr;
    QCheckBox *m_normalizeCheck = nullptr;
    QCheckBox *m_eqCheck = nullptr;
    QDoubleSpinBox *m_eqLowSpin = nullptr;
    QDoubleSpinBox *m_eqMidSpin = nullptr;
    QDoubleSpinBox *m_eqHighSpin = nullptr;
    QCheckBox *m_compressorCheck = nullptr;
    QDoubleSpinBox *m_compressorThresholdSpin = nullptr;
    QDoubleSpinBox *m_compressorRatioSpin = nullptr;
    QCheckBox *m_multibandCheck = nullptr;
    QDoubleSpinBox *m_multibandLowThresholdSpin = nullptr;
    QDoubleSpinBox *m_multibandMidThresholdSpin = nullptr;
    QDoubleSpinBox *m_multibandHighThresholdSpin = nullptr;
    QDoubleSpinBox *m_multibandLowRatioSpin = nullptr;
    QDoubleSpinBox *m_multibandMidRatioSpin = nullptr;
    QDoubleSpinBox *m_multibandHighRatioSpin = nullptr;
    QDoubleSpinBox *m_multibandLowCrossoverSpin = nullptr;
    QDoubleSpinBox *m_multibandHighCrossoverSpin = nullptr;
    QCheckBox *m_limiterCheck = nullptr;
    QDoubleSpinBox *m_limiterLevelSpin = nullptr;
    QCheckBox *m_denoiseCheck = nullptr;
    QDoubleSpinBox *m_denoiseAmountSpin = nullptr;
    QDoubleSpinBox *m_opacitySpin = nullptr;
    QComboBox *m_maskTypeCombo = nullptr;
    QDoubleSpinBox *m_maskCenterXSpin = nullptr;
    QDoubleSpinBox *m_maskCenterYSpin = nullptr;
    QDoubleSpinBox *m_maskWidthSpin = nullptr;
    QDoubleSpinBox *m_maskHeightSpin = nullptr;
    QDoubleSpinBox *m_maskFeatherSpin = nullptr;
    QCheckBox *m_maskInvertCheck = nullptr;
    QCheckBox *m_maskSmoothCheck = nullptr;
    QPushButton *m_maskDrawButton = nullptr;
    QPushButton *m_maskClearButton = nullptr;
    QCheckBox *m_hiddenCheck = nullptr;
    QDoubleSpinBox *m_speedSpin = nullptr;
    QDoubleSpinBox *m_speedEndSpin = nullptr;
    QLabel *m_speedHintLabel = nullptr;
    QCheckBox *m_reverseCheck = nullptr;
    QCheckBox *m_flipHorizontalCheck = nullptr;
    QCheckBox *m_flipVerticalCheck = nullptr;
    QDoubleSpinBox *m_cropLeftSpin = nullptr;
    QDoubleSpinBox *m_cropRightSpin = nullptr;
    QDoubleSpinBox *m_cropTopSpin = nullptr;
    QDoubleSpinBox *m_cropBottomSpin = nullptr;
    QCheckBox *m_stabilizeCheck = nullptr;
    QDoubleSpinBox *m_stabilizeSmoothingSpin = nullptr;
    QLabel *m_stabilizeStateLabel = nullptr;
    QComboBox *m_transitionInCombo = nullptr;
    QDoubleSpinBox *m_transitionInDurationSpin = nullptr;
    QComboBox *m_transitionOutCombo = nullptr;
    QDoubleSpinBox *m_transitionOutDurationSpin = nullptr;
    QDoubleSpinBox *m_freezeDurationSpin = nullptr;
    QDoubleSpinBox *m_positionXSpin = nullptr;
    QDoubleSpinBox *m_positionYSpin = nullptr;
    QDoubleSpinBox *m_scaleXSpin = nullptr;
    QDoubleSpinBox *m_scaleYSpin = nullptr;
    QDoubleSpinBox *m_rotationSpin = nullptr;
    QComboBox *m_interpolationCombo = nullptr;
    QListWidget *m_keyframeList = nullptr;

    QFormLayout *m_form = nullptr;
    QList<InspectorSection> m_sections;
    QFormLayout *m_effectsLayout = nullptr;
    QWidget *m_effectsContainer = nullptr;
    QSet<int> m_rowsHiddenForClip;
    // Fields (by object name) the user set since the clip was shown or the
    // last keyframe was recorded: their keyframes take the value set.
    QSet<QString> m_fieldsSetByHand;
    bool m_populating = false;
    bool m_applying = false;

    // Each data control with the clip field it edits, in write-back order.
    ClipFieldBindings m_fields;
};

} // namespace vvs
