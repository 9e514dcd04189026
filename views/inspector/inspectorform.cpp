// The rows of the inspector's eight sections and the clip field each one edits.

#include "views/inspector/inspectorwidget.h"

#include "app/text/translation.h"
#include "document/transitionpresets.h"
#include "views/inspector/inspectorrows.h"
#include "media/render/titlefonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cmath>

namespace vvs {

namespace {

// Builds the inspector's sections from top to bottom into one form layout and leaves the controls
// in members for the rest of the class. Small helpers create a control, add its row and return the
// pointer; the layout takes care of parenting, so nothing is deleted here. Data controls get no
// signal of their own: bindFields, called last, connects them to applyToClip. Buttons are wired on
// the spot, either to a method of the panel or to a signal that carries the clip's id. Values set
// here are starting values, replaced once a clip is shown.
QCheckBox *addCheckRow(QFormLayout *form, const QString &label)
{
    auto *check = new QCheckBox;
    form->addRow(label, check);
    return check;
}

// One entry of a fixed combo. The text is for display and may change with the language; the data
// is what code compares and stores, so it must stay the same in every language.
struct ComboItem
{
    const char *text; // translated when shown
    // A QVariant, since the mask and text animation lists carry string ids and the interpolation
    // list carries integers.
    QVariant data;
};

// Texts are translated once, while the row is built. Qt selects the first item added to an empty
// combo, so the order of the list also decides what is current before a clip is shown.
QComboBox *addComboRow(QFormLayout *form, const QString &label, std::initializer_list<ComboItem> items)
{
    auto *combo = new QComboBox;
    for (const ComboItem &item : items)
        combo->addItem(tr(item.text), item.data);
    form->addRow(label, combo);
    return combo;
}

// The button is added without a label and so spans both columns of the form.
QPushButton *addButtonRow(QFormLayout *form, const QString &text, const QString &toolTip = QString())
{
    auto *button = new QPushButton(text);
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    form->addRow(button);
    return button;
}

// Creates the control without adding a row, for callers that still need to set a tooltip or a
// special text. An initial value outside the range is clamped: with the default of 0 and a minimum
// of 0.1, the control starts at 0.1.
QDoubleSpinBox *spinBox(double minimum, double maximum, int decimals, double step,
                        const QString &suffix = QString(), double initial = 0)
{
    auto *spin = new QDoubleSpinBox;
    // Decimals come first because the spin box rounds its limits and its value to them. The range
    // must come before the value: a fresh box ends at 99.99, so an initial value of 200 would be
    // cut down even if the new range allowed it.
    spin->setDecimals(decimals);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setValue(initial);
    spin->setSuffix(suffix);
    return spin;
}

QDoubleSpinBox *addTransitionLengthRow(QFormLayout *form, const QString &label)
{
    auto *spin = spinBox(0.1, 10.0, 2, 0.1, tr(" 秒"));
    form->addRow(label, spin);
    return spin;
}

} // namespace

// Expects m_form to exist already. The order of the calls is the order on screen, and a row
// belongs to the section added last. populate finds the title and audio sections by their
// translated titles, so those texts must match here and there. A new data control also needs an
// entry in bindFields, or its edits do not reach the clip.
void InspectorWidget::buildForm()
{
    QFormLayout *form = m_form;
    const QString dB = QStringLiteral(" dB");
    const QString ratio = QStringLiteral(":1");

    // ---- Clip --------------------------------------------------------------
    addSection(tr("クリップ"));
    m_timelineStartSpin = addTimeRow(form, tr("タイムライン開始"), 86400);
    // Neither of these two boxes limits the other while typing. applyToClip keeps the end at least
    // one frame after the start and, except for images, normally within the length of the
    // material.
    m_sourceInSpin = addTimeRow(form, tr("素材の開始位置"), 86400);
    m_sourceOutSpin = addTimeRow(form, tr("素材の終了位置"), 86400);

    // ---- Title / subtitle --------------------------------------------------
    addSection(tr("タイトル／字幕"));
    m_textEdit = new QLineEdit;
    form->addRow(tr("文字"), m_textEdit);
    m_fontCombo = new QComboBox;
    // The binding of this combo looks a clip's family up by its exact text, including case, and
    // shows the first entry when it is not listed.
    m_fontCombo->addItems(availableTitleFonts());
    m_fontCombo->setToolTip(tr("書き出しで実際に描画できる書体だけを表示しています"));
    form->addRow(tr("書体"), m_fontCombo);
    m_fontSizeSpin = spinBox(8, 400, 0, 1, QStringLiteral(" px"), 48);
    form->addRow(tr("文字サイズ"), m_fontSizeSpin);
    // The titles are made here and copied into the handlers below, which run long after this
    // method has returned.
    const QString textColorTitle = tr("文字色を選択");
    const QString backgroundColorTitle = tr("背景色を選択");
    const QString outlineColorTitle = tr("縁取りの色を選択");
    m_textColorButton = addColorRow(form, tr("文字色"));
    m_backgroundColorButton = addColorRow(form, tr("背景色"));
    m_outlineColorButton = addColorRow(form, tr("縁取りの色"));
    // The colour buttons are not bound in bindFields. chooseColor gets the button and the clip
    // member to edit, and populate repaints the button from the clip. The text colour is the one
    // that passes false as the last argument; background and outline pass true.
    connect(m_textColorButton, &QPushButton::clicked, this,
            [this, textColorTitle] { chooseColor(m_textColorButton, textColorTitle, &Clip::textColor, false); });
    connect(m_backgroundColorButton, &QPushButton::clicked, this, [this, backgroundColorTitle] {
        chooseColor(m_backgroundColorButton, backgroundColorTitle, &Clip::backgroundColor, true);
    });
    connect(m_outlineColorButton, &QPushButton::clicked, this, [this, outlineColorTitle] {
        chooseColor(m_outlineColorButton, outlineColorTitle, &Clip::outlineColor, true);
    });
    m_outlineWidthSpin = spinBox(0, 20, 1, 0.5, QStringLiteral(" px"));
    m_outlineWidthSpin->setToolTip(tr("0 で縁取りなし。動く映像の上の字幕は、縁があるほうが読めます"));
    form->addRow(tr("縁取りの太さ"), m_outlineWidthSpin);
    // The ids go into Clip::textAnimation as they are. populate disables the duration below for
    // "none", so that id cannot be renamed here alone.
    m_textAnimationCombo = addComboRow(form, tr("文字の出し方"),
                                       {{"なし", QStringLiteral("none")},
                                        {"フェード", QStringLiteral("fade")},
                                        {"下から上へスライド", QStringLiteral("slide-up")},
                                        {"右から左へスライド", QStringLiteral("slide-left")},
                                        {"ポップ（弾むように出る）", QStringLiteral("pop")},
                                        {"タイプライター（1文字ずつ）", QStringLiteral("typewriter")}});
    m_textAnimationDurationSpin = spinBox(0.1, 30, 1, 0.1, tr(" 秒"));
    m_textAnimationDurationSpin->setToolTip(tr("出てくるまでの時間。タイプライターは、全部打ち終わるまでの時間"));
    form->addRow(tr("出し方の時間"), m_textAnimationDurationSpin);

    // ---- Audio -------------------------------------------------------------
    addSection(tr("音声"));
    m_volumeSpin = spinBox(0, 4, 2, 0.05);
    form->addRow(tr("音量"), m_volumeSpin);
    // A form row holds one field widget, so the two buttons share a plain container. Its margins
    // are zero to keep them in line with the other fields, and the stretch factors give all spare
    // width to the first button.
    auto *levelRow = new QWidget;
    auto *levelLayout = new QHBoxLayout(levelRow);
    levelLayout->setContentsMargins(0, 0, 0, 0);
    auto *addLevelKey = new QPushButton(tr("音量キーを追加"));
    addLevelKey->setToolTip(tr("再生ヘッドの位置に、いまの音量を記録します"));
    auto *removeLevelKey = new QPushButton(tr("削除"));
    removeLevelKey->setToolTip(tr("再生ヘッド位置の音量キーを取り除きます"));
    levelLayout->addWidget(addLevelKey, 1);
    levelLayout->addWidget(removeLevelKey, 0);
    form->addRow(tr("音量の変化"), levelRow);
    // Setting and removing volume keys goes straight to these methods rather than through
    // applyToClip, because a click on either button does not change the value of a bound control.
    connect(addLevelKey, &QPushButton::clicked, this, &InspectorWidget::addVolumeKeyframe);
    connect(removeLevelKey, &QPushButton::clicked, this, &InspectorWidget::removeVolumeKeyframe);
    m_panSpin = spinBox(-1, 1, 2, 0.1);
    m_panSpin->setToolTip(tr("-1: 左、0: 中央、1: 右"));
    form->addRow(tr("左右パン"), m_panSpin);
    m_fadeInSpin = addTimeRow(form, tr("音声フェードイン"), 60);
    m_fadeOutSpin = addTimeRow(form, tr("音声フェードアウト"), 60);
    m_normalizeCheck = addCheckRow(form, tr("音量を正規化"));
    m_eqCheck = addCheckRow(form, tr("3バンドEQ"));
    m_eqLowSpin = addSpinRow(form, tr("EQ 低域"), -20, 20, 0.5, dB);
    m_eqMidSpin = addSpinRow(form, tr("EQ 中域"), -20, 20, 0.5, dB);
    m_eqHighSpin = addSpinRow(form, tr("EQ 高域"), -20, 20, 0.5, dB);
    m_compressorCheck = addCheckRow(form, tr("コンプレッサー"));
    m_compressorThresholdSpin = addSpinRow(form, tr("圧縮開始レベル"), -60, 0, 1, dB);
    m_compressorRatioSpin = addSpinRow(form, tr("圧縮比"), 1, 20, 0.5, ratio);
    m_multibandCheck = addCheckRow(form, tr("3バンド圧縮"));
    m_multibandLowThresholdSpin = addSpinRow(form, tr("低域 圧縮開始"), -60, 0, 1, dB);
    m_multibandMidThresholdSpin = addSpinRow(form, tr("中域 圧縮開始"), -60, 0, 1, dB);
    m_multibandHighThresholdSpin = addSpinRow(form, tr("高域 圧縮開始"), -60, 0, 1, dB);
    m_multibandLowRatioSpin = addSpinRow(form, tr("低域 圧縮比"), 1, 20, 0.5, ratio);
    m_multibandMidRatioSpin = addSpinRow(form, tr("中域 圧縮比"), 1, 20, 0.5, ratio);
    m_multibandHighRatioSpin = addSpinRow(form, tr("高域 圧縮比"), 1, 20, 0.5, ratio);
    // The two ranges meet at 1000 Hz, so the low crossover can equal the high one but never pass
    // it, and no check between the two boxes is needed.
    m_multibandLowCrossoverSpin = addSpinRow(form, tr("低／中 クロスオーバー"), 80, 1000, 10, QStringLiteral(" Hz"));
    m_multibandHighCrossoverSpin = addSpinRow(form, tr("中／高 クロスオーバー"), 1000, 12000, 100, QStringLiteral(" Hz"));
    m_limiterCheck = addCheckRow(form, tr("リミッター"));
    m_limiterLevelSpin = addSpinRow(form, tr("上限レベル"), -20, 0, 0.5, dB);
    m_denoiseCheck = addCheckRow(form, tr("ノイズ低減"));
    m_denoiseAmountSpin = addSpinRow(form, tr("ノイズ低減量"), 0, 1, 0.01, QString());

    // ---- Picture and speed -------------------------------------------------
    addSection(tr("映像・速度"));
    m_opacitySpin = spinBox(0, 1, 2, 0.01);
    form->addRow(tr("不透明度"), m_opacitySpin);
    m_hiddenCheck = addCheckRow(form, tr("この映像を使わない"));
    m_hiddenCheck->setToolTip(tr("タイムラインには残したまま、書き出した映像には入れません"));
    // The minimum of 0.1 keeps the speed above zero, which isSpeedRamp also asks for. The starting
    // value of 1 is normal speed.
    m_speedSpin = spinBox(0.1, 10, 2, 0.1, QStringLiteral("x"), 1);
    form->addRow(tr("再生速度"), m_speedSpin);
    m_speedEndSpin = spinBox(0, 10, 2, 0.1, QStringLiteral("x"));
    // Qt shows the special text in place of the number when the box is at its minimum. The minimum
    // therefore has to stay 0, the value that isSpeedRamp takes as no change of speed; raising it
    // to 0.1 would label a real speed as unchanged.
    m_speedEndSpin->setSpecialValueText(tr("変えない"));
    m_speedEndSpin->setToolTip(tr("クリップの終わりでの速さ。始めから終わりまで、なめらかに変わります"));
    form->addRow(tr("終わりの速さ"), m_speedEndSpin);
    m_speedHintLabel = new WrappingLabel(tr("速さが変わるクリップは音が出ません。音の速さを合わせ続ける手立てが無いためです"));
    m_speedHintLabel->setObjectName(QStringLiteral("sectionHint"));
    // Ignoring the width hint keeps this long sentence from forcing the panel wider; the text
    // wraps to the width it is given. populate shows the row just for clips whose speed changes.
    m_speedHintLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    form->addRow(m_speedHintLabel);
    m_reverseCheck = addCheckRow(form, tr("逆再生"));
    m_stabilizeCheck = addCheckRow(form, tr("手ぶれ補正"));
    m_stabilizeSmoothingSpin = spinBox(1, 100, 0, 1, tr(" フレーム"), 20);
    m_stabilizeSmoothingSpin->setToolTip(tr("大きいほど滑らかに、ただし画面の端が削られます"));
    form->addRow(tr("補正の滑らかさ"), m_stabilizeSmoothingSpin);
    // Left empty here and filled by populate from stabilizationState. If a clip was analysed for 2
    // s to 8 s and its start then moves to 3 s, the stored range no longer matches and the label
    // asks for a new analysis.
    m_stabilizeStateLabel = new WrappingLabel;
    form->addRow(tr("解析状態"), m_stabilizeStateLabel);
    auto *analyse = addButtonRow(form, tr("手ぶれを解析"),
                                 tr("元素材を解析します。クリップの範囲を変えたら解析し直してください"));
    // The panel does not analyse anything itself: it emits the id and leaves the work to whoever
    // is connected. The check keeps a null id from being sent while no clip is set.
    connect(analyse, &QPushButton::clicked, this, [this] {
        if (!m_clipId.isNull())
            emit stabilizationRequested(m_clipId);
    });
    auto *autoColor = addButtonRow(
        form, tr("自動で色を補正"),
        tr("映像を測って明暗の幅と色かぶりを直します。結果はエフェクトとして入るので、あとから手で直せます"));
    // Works like the analysis button: the request goes out with the clip's id, and no control of
    // this form is changed by the click.
    connect(autoColor, &QPushButton::clicked, this, [this] {
        if (!m_clipId.isNull())
            emit autoColorRequested(m_clipId);
    });
    m_transitionInCombo = new QComboBox;
    m_transitionOutCombo = new QComboBox;
    // These two closing entries are fixed, and "none" comes first so that it is current at the
    // start. populate disables the closing length for that same id.
    m_transitionOutCombo->addItem(tr("なし"), QStringLiteral("none"));
    m_transitionOutCombo->addItem(tr("フェード"), QStringLiteral("fade"));
    // Each preset goes into exactly one of the two combos: one marked closingOnly is offered at
    // the end of a clip, any other at its start. The opening combo has no fixed entries, so its
    // whole content and order come from the preset list.
    for (const TransitionPreset &preset : transitionPresets()) {
        if (preset.closingOnly)
            m_transitionOutCombo->addItem(preset.label, preset.id);
        else
            m_transitionInCombo->addItem(preset.label, preset.id);
    }
    form->addRow(tr("開始トランジション"), m_transitionInCombo);
    m_transitionInDurationSpin = addTransitionLengthRow(form, tr("トランジション時間"));
    form->addRow(tr("終了トランジション"), m_transitionOutCombo);
    m_transitionOutDurationSpin = addTransitionLengthRow(form, tr("終了トランジション時間"));
    m_freezeDurationSpin = addTimeRow(form, tr("フリーズ時間"), 60);
    // addTimeRow is given just an upper limit, so the lower one is raised afterwards. It keeps a
    // freeze from being set to no length at all.
    m_freezeDurationSpin->setMinimum(0.03);

    // ---- Transform ---------------------------------------------------------
    addSection(tr("変形"));
    m_flipHorizontalCheck = addCheckRow(form, tr("左右反転"));
    m_flipVerticalCheck = addCheckRow(form, tr("上下反転"));
    // Each side stops at 0.49, so two opposite sides add up to 0.98 at most and cannot crop away
    // the whole width or height between them.
    m_cropLeftSpin = addValueRow(form, tr("切り抜き 左"), 0, 0.49, 0, 0.01);
    m_cropRightSpin = addValueRow(form, tr("切り抜き 右"), 0, 0.49, 0, 0.01);
    m_cropTopSpin = addValueRow(form, tr("切り抜き 上"), 0, 0.49, 0, 0.01);
    m_cropBottomSpin = addValueRow(form, tr("切り抜き 下"), 0, 0.49, 0, 0.01);
    m_positionXSpin = addValueRow(form, tr("位置 X"), -10000, 10000, 0, 1, 0);
    m_positionYSpin = addValueRow(form, tr("位置 Y"), -10000, 10000, 0, 1, 0);
    // The scale cannot reach zero or go negative. Mirroring is done with the two flip switches
    // above, not with a negative scale.
    m_scaleXSpin = addValueRow(form, tr("横方向の拡大率"), 0.01, 20, 1, 0.05);
    m_scaleYSpin = addValueRow(form, tr("縦方向の拡大率"), 0.01, 20, 1, 0.05);
    m_rotationSpin = addValueRow(form, tr("回転"), -3600, 3600, 0, 1, 1);

    // ---- Mask --------------------------------------------------------------
    addSection(tr("マスク"));
    // "path" is the id that populate tests for a drawn mask: the draw, smooth and clear rows
    // appear for that shape and are hidden for the others.
    m_maskTypeCombo = addComboRow(form, tr("マスク形状"),
                                  {{"なし", QStringLiteral("none")},
                                   {"矩形", QStringLiteral("rectangle")},
                                   {"楕円", QStringLiteral("ellipse")},
                                   {"円形", QStringLiteral("circle")},
                                   {"自由曲線", QStringLiteral("path")}});
    m_maskCenterXSpin = addValueRow(form, tr("マスク中心 X"), 0, 1, 0.5, 0.01);
    m_maskCenterYSpin = addValueRow(form, tr("マスク中心 Y"), 0, 1, 0.5, 0.01);
    m_maskWidthSpin = addValueRow(form, tr("マスク幅"), 0.01, 1, 0.75, 0.01);
    m_maskHeightSpin = addValueRow(form, tr("マスク高さ"), 0.01, 1, 0.75, 0.01);
    m_maskFeatherSpin = addValueRow(form, tr("マスクぼかし"), 0, 0.5, 0.02, 0.01);
    m_maskInvertCheck = addCheckRow(form, tr("マスクを反転"));
    m_maskDrawButton = addButtonRow(form, tr("画面に描く"),
                                    tr("プレビューをクリックで点を追加、点をドラッグで移動、右クリックで削除"));
    // The button stays down while drawing is on. populate releases it when the clip shown has no
    // drawn mask.
    m_maskDrawButton->setCheckable(true);
    // toggled is used and not clicked because populate releases the button with setChecked, which
    // emits toggled but not clicked. With clicked, listeners would not hear that drawing had
    // ended.
    connect(m_maskDrawButton, &QPushButton::toggled, this, &InspectorWidget::maskDrawingChanged);
    m_maskSmoothCheck = addCheckRow(form, tr("角を丸める"));
    m_maskClearButton = addButtonRow(form, tr("描いた点を消す"));
    // Sends a request, like the analysis button. The button does not touch the clip's mask points
    // itself.
    connect(m_maskClearButton, &QPushButton::clicked, this, [this] {
        if (!m_clipId.isNull())
            emit maskCleared(m_clipId);
    });

    // ---- Keyframes ---------------------------------------------------------
    addSection(tr("キーフレーム"));
    // The enum values are stored as int, and bindFields casts them back to Interpolation when a
    // keyed value is written. Linear is first and so is the choice at the start.
    m_interpolationCombo = addComboRow(form, tr("補間方式"),
                                       {{"リニア", int(Interpolation::Linear)},
                                        {"イーズイン", int(Interpolation::EaseIn)},
                                        {"イーズアウト", int(Interpolation::EaseOut)},
                                        {"イーズインアウト", int(Interpolation::EaseInOut)},
                                        {"ホールド", int(Interpolation::Hold)}});
    auto *addKey = addButtonRow(form, tr("変形キーフレームを追加"));
    connect(addKey, &QPushButton::clicked, this, &InspectorWidget::addTransformKeyframe);
    auto *removeKey = addButtonRow(form, tr("現在位置のキーフレームを削除"));
    connect(removeKey, &QPushButton::clicked, this, &InspectorWidget::removeTransformKeyframe);
    m_keyframeList = new QListWidget;
    m_keyframeList->setMaximumHeight(120);
    m_keyframeList->setToolTip(tr("ダブルクリックでその位置へ移動"));
    form->addRow(tr("キーフレーム"), m_keyframeList);
    // Each list item must carry its time under Qt::UserRole as a 64-bit number. An item without it
    // would read as 0 and seek to the start of the range.
    connect(m_keyframeList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { seekToKeyframe(item->data(Qt::UserRole).toLongLong()); });

    // ---- Effect settings ---------------------------------------------------
    addSection(tr("エフェクト設定"));
    // The effect rows get a container and a layout of their own, empty at this point, so they can
    // be rebuilt for each clip without disturbing the fixed rows. setClip calls rebuildEffects for
    // that. Controls created there are not covered by bindFields.
    m_effectsContainer = new QWidget;
    m_effectsLayout = new QFormLayout(m_effectsContainer);
    m_effectsLayout->setContentsMargins(0, 0, 0, 0);
    form->addRow(m_effectsContainer);

    // Must stay last. bindFields names and connects the controls through their members, so each of
    // them has to be created by now. Connecting this late also means that the ranges and starting
    // values set above do not trigger applyToClip.
    bindFields();
}

} // namespace vvs
