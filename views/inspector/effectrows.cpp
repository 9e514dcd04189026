// The rows of the "effect settings" section: one header per effect of the
// shown clip, then its curve editor, colour wheels, LUT file and parameters.

#include "views/inspector/inspectorwidget.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "document/snapshotundo.h"
#include "views/inspector/colorwheels.h"
#include "views/inspector/curveeditor.h"
#include "views/inspector/effectedits.h"
#include "views/inspector/effectparameters.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace vvs {

namespace {

// Created without a parent; adding it to the header's layout hands it to the header widget.
QPushButton *headerButton(const QString &text, const QString &toolTip)
{
    auto *button = new QPushButton(text);
    button->setFixedWidth(28);
    button->setToolTip(toolTip);
    return button;
}

QLabel *plainLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText); // names come from files and users
    return label;
}

} // namespace

// Empties the form and builds it again from the clip's present effects. Signals are connected
// after the controls have their values, so building the rows writes nothing to the project.
void InspectorWidget::rebuildEffects()
{
    // The rows may be rebuilt from inside one of their own buttons' clicks:
    // the old widgets leave the form now and are deleted once control is
    // back in the event loop.
    // Taken from the last row: taking items from the front of a form costs a
    // scan of all its rows each time.
    for (int row = m_effectsLayout->rowCount() - 1; row >= 0; --row) {
        // takeRow hands over the layout items without deleting their widgets, whereas removeRow
        // would delete those at once. The items belong to this function now and are deleted below.
        const QFormLayout::TakeRowResult taken = m_effectsLayout->takeRow(row);
        for (QLayoutItem *item : {taken.labelItem, taken.fieldItem}) {
            // A row added without a label, such as an effect header, has no label item.
            if (!item)
                continue;
            if (QWidget *widget = item->widget()) {
                // The widget stays a child of the container until it is deleted, so it is hidden
                // to keep it from showing over the new rows.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
    }

    const Clip *clip = m_project->findClip(m_clipId);
    if (!clip || clip->effects.isEmpty()) {
        m_effectsLayout->addRow(new QLabel(tr("適用されたエフェクトはありません")));
        return;
    }

    for (const Effect &effect : clip->effects) {
        // The handlers below capture this copy and not the effect, which may have been moved or
        // removed by the time they run.
        const QUuid effectId = effect.id;

        auto *header = new QWidget;
        auto *headerLayout = new QHBoxLayout(header);
        headerLayout->setContentsMargins(0, 0, 0, 0);
        auto *enabled = new QCheckBox;
        enabled->setChecked(effect.enabled);
        enabled->setToolTip(tr("一時的に無効化"));
        auto *title = plainLabel(effect.name);
        title->setObjectName(QStringLiteral("effectTitle"));
        auto *up = headerButton(QStringLiteral("↑"), tr("先に適用する"));
        auto *down = headerButton(QStringLiteral("↓"), tr("後に適用する"));
        auto *remove = headerButton(QStringLiteral("×"), tr("このエフェクトを削除"));
        headerLayout->addWidget(enabled);
        headerLayout->addWidget(title, 1);
        headerLayout->addWidget(up);
        headerLayout->addWidget(down);
        headerLayout->addWidget(remove);
        m_effectsLayout->addRow(header);

        // The check box already shows the new state, so the rows are not reloaded here, unlike
        // after a move or removal.
        connect(enabled, &QCheckBox::toggled, this, [this, effectId](bool checked) {
            ProjectEditScope scope(m_project, m_undoStack, tr("エフェクトの有効/無効"), -1);
            m_project->setEffectEnabled(m_clipId, effectId, checked);
        });
        // The inner block ends the edit scope before setClip is called. Without a move there is
        // nothing to reload. A direction of -1 means earlier in the order of application.
        const auto move = [this, effectId](int direction) {
            bool moved = false;
            {
                ProjectEditScope scope(m_project, m_undoStack, tr("エフェクトの順序変更"), -1);
                moved = m_project->moveEffect(m_clipId, effectId, direction);
            }
            if (moved)
                setClip(m_clipId);
        };
        connect(up, &QPushButton::clicked, this, [move] { move(-1); });
        connect(down, &QPushButton::clicked, this, [move] { move(+1); });
        connect(remove, &QPushButton::clicked, this, [this, effectId] {
            bool removed = false;
            {
                ProjectEditScope scope(m_project, m_undoStack, tr("エフェクトを削除"), -1);
                removed = m_project->removeEffect(m_clipId, effectId);
            }
            if (removed)
                setClip(m_clipId);
        });

        if (effect.type == QLatin1String("color.rgbcurve")) {
            // The editor reads the effect during construction and keeps no reference to it. The
            // callback uses the m_clipId of the moment it runs with the effectId fixed here; if
            // the two no longer belong together, editEffect changes nothing.
            auto *curve = new RgbCurveEditor(effect, [this, effectId](QChar channel, const QList<QPointF> &points) {
                commitCurvePoints(m_project, m_undoStack, m_clipId, effectId, channel, points);
            });
            m_effectsLayout->addRow(tr("多点カーブ"), curve);
        }
        if (effect.type == QLatin1String("color.threeway")) {
            auto *wheels = new ThreeWayColorWidget(
                effect, [this, effectId](const QString &wheel, const QPointF &position, const std::array<double, 3> &offsets) {
                    commitWheel(m_project, m_undoStack, m_clipId, effectId, wheel, position, offsets);
                });
            m_effectsLayout->addRow(tr("カラーホイール"), wheels);
        }
        if (!effect.resourcePath.isEmpty()) {
            const QFileInfo file(effect.resourcePath);
            auto *lut = plainLabel(file.fileName());
            // Rich text with the path escaped, so that a path is never taken for markup.
            lut->setToolTip(QStringLiteral("<span>%1</span>").arg(effect.resourcePath.toHtmlEscaped()));
            // Checked while the row is built, so a file that disappears later is reported at the
            // next rebuild.
            if (!file.exists()) {
                lut->setText(tr("見つかりません: %1").arg(file.fileName()));
                lut->setObjectName(QStringLiteral("errorText"));
                // A style sheet rule selected by object name is not reapplied when the name
                // changes, so the label is polished again.
                lut->style()->unpolish(lut);
                lut->style()->polish(lut);
            }
            m_effectsLayout->addRow(tr("LUTファイル"), lut);
        }

        for (auto it = effect.parameters.constBegin(); it != effect.parameters.constEnd(); ++it) {
            const QString key = it.key();
            if (isEditorOwnedParameter(key))
                continue;
            const EffectParameterSpin setup = effectParameterSpin(effect.type, key);
            auto *spin = new QDoubleSpinBox;
            // Decimals and range must precede the value, which the spin box rounds and clamps on
            // entry: with Qt's default range of 0 to 99.99 a kelvin of 6500 would show as 99.99.
            spin->setDecimals(setup.decimals);
            spin->setRange(setup.minimum, setup.maximum);
            spin->setSingleStep(setup.step);
            spin->setSuffix(setup.suffix);
            if (!setup.toolTip.isEmpty())
                spin->setToolTip(setup.toolTip);
            spin->setValue(it->value); // shown clamped, never written back by itself
            // Connected after setValue, which can emit valueChanged itself. A stored gamma of 0.05
            // is thus shown as 0.1 but stays 0.05 in the effect until the user changes the box.
            // The key is captured by value because the iterator does not outlive the loop.
            connect(spin, &QDoubleSpinBox::valueChanged, this, [this, effectId, key](double value) {
                commitEffectParameter(m_project, m_undoStack, m_clipId, effectId, key, value);
            });
            const QString label = effectParameterLabels().value(key, key);
            m_effectsLayout->addRow(plainLabel(label), spin);
        }
    }
    // Called last, when the new rows are already in the container.
    installWheelGuard(this, m_effectsContainer);
}

} // namespace vvs
