/*
 * Connects controls to the fields of a Clip through bindings, each a set of functions that fill
 * the control, read it and write it back. The add functions register bindings in m_bindings;
 * fillAll() then carries a clip's values to the controls and storeEdited() carries edits back,
 * both in the order the bindings were added. The optional stored function tells what a control
 * would show for a clip, which lets fillAll() skip controls that already agree. Controls are held
 * by plain pointer and must outlive the use of their bindings.
 */
#include "views/inspector/clipfieldbinding.h"

#include "views/inspector/keyframeedits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>

#include <algorithm>
#include <cmath>

namespace vvs {

ClipFieldBinding &ClipFieldBindings::add(QWidget *control, std::function<void(const Clip &)> fill,
                                         std::function<QVariant()> current, std::function<void(Clip &)> store)
{
    ClipFieldBinding binding;
    binding.control = control;
    binding.fill = std::move(fill);
    binding.current = std::move(current);
    binding.store = std::move(store);
    // Asks binding.current, as the parameter has been moved from by now; the value the control
    // holds before any fill is the first one to compare with.
    binding.shown = binding.current();
    m_bindings.append(std::move(binding));
    return m_bindings.last();
}

namespace {

// The value a spin box holds after setValue(value): bounded, then rounded
// to its decimals as QDoubleSpinBox does.
QVariant spinValueFor(const QDoubleSpinBox *spin, double value)
{
    // fillAll() compares the result with the spin box's value by equality, so both must round
    // alike: with two decimals and a maximum of 100, 33.337 gives 33.34 and 250 gives 100.
    const double bounded = std::clamp(value, spin->minimum(), spin->maximum());
    return QVariant(QString::number(bounded, 'f', spin->decimals()).toDouble());
}

} // namespace

ClipFieldBinding &ClipFieldBindings::addDouble(QDoubleSpinBox *spin, double Clip::*field)
{
    ClipFieldBinding &binding = add(spin, [spin, field](const Clip &clip) { spin->setValue(clip.*field); },
        [spin] { return QVariant(spin->value()); },
        [spin, field](Clip &clip) { clip.*field = spin->value(); });
    binding.stored = [spin, field](const Clip &clip) { return spinValueFor(spin, clip.*field); };
    return binding;
}

// The spin box works in seconds and the field in ticks; llround keeps a product just below a whole
// tick from losing that tick.
ClipFieldBinding &ClipFieldBindings::addTicks(QDoubleSpinBox *spin, Tick Clip::*field)
{
    ClipFieldBinding &binding = add(spin,
        [spin, field](const Clip &clip) { spin->setValue(double(clip.*field) / TicksPerSecond); },
        [spin] { return QVariant(spin->value()); },
        [spin, field](Clip &clip) { clip.*field = std::llround(spin->value() * TicksPerSecond); });
    binding.stored = [spin, field](const Clip &clip) {
        return spinValueFor(spin, double(clip.*field) / TicksPerSecond);
    };
    return binding;
}

ClipFieldBinding &ClipFieldBindings::addBool(QCheckBox *check, bool Clip::*field)
{
    return add(check, [check, field](const Clip &clip) { check->setChecked(clip.*field); },
        [check] { return QVariant(check->isChecked()); },
        [check, field](Clip &clip) { clip.*field = check->isChecked(); });
}

ClipFieldBinding &ClipFieldBindings::addItemData(QComboBox *combo, QString Clip::*field)
{
    return add(combo,
        [combo, field](const Clip &clip) {
            // A string the combo box does not list gives -1, and the first item is shown instead.
            combo->setCurrentIndex(std::max(0, combo->findData(clip.*field, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive)));
        },
        [combo] { return QVariant(combo->currentIndex()); },
        [combo, field](Clip &clip) { clip.*field = combo->currentData().toString(); });
}

ClipFieldBinding &ClipFieldBindings::addAnimated(QDoubleSpinBox *spin, AnimatedField field,
                                                 std::function<Tick(const Clip &)> keyTime,
                                                 std::function<Interpolation()> interpolation)
{
    // What the render shows: the base value is ignored once there are keys.
    const auto shownValue = [field, keyTime](const Clip &clip) {
        const AnimatedValue &values = field.of(clip);
        return values.isAnimated() ? animatedValueAt(values, keyTime(clip)) : values.value;
    };
    ClipFieldBinding &binding = add(spin, [spin, shownValue](const Clip &clip) { spin->setValue(shownValue(clip)); },
        [spin] { return QVariant(spin->value()); },
        [spin, field, keyTime, interpolation](Clip &clip) {
            AnimatedValue &values = field.of(clip);
            // Once there are keys, the edit goes to the key time, since a change to the base value
            // would not be seen.
            if (values.isAnimated())
                setKeyframeValue(keyTime(clip), spin->value(), interpolation(), values);
            else
                values.value = spin->value();
        });
    binding.stored = [spin, shownValue](const Clip &clip) { return spinValueFor(spin, shownValue(clip)); };
    return binding;
}

ClipFieldBinding *ClipFieldBindings::find(const QWidget *control)
{
    for (ClipFieldBinding &binding : m_bindings) {
        if (binding.control == control)
            return &binding;
    }
    return nullptr;
}

void ClipFieldBindings::fillAll(const Clip &clip, Focused focused)
{
    for (ClipFieldBinding &binding : m_bindings) {
        // Without stored, as for check boxes and combo boxes, this is false, so such a control is
        // filled unless the focus rule below skips it.
        const bool agrees = binding.stored && binding.stored(clip) == binding.current();
        // Fill overrides the focus, Keep leaves the focused control alone whatever it shows, and
        // otherwise it is left alone unless stored shows that the clip's value differs.
        if (focused != Focused::Fill && hasEditingFocus(binding.control)
            && (focused == Focused::Keep || !binding.stored || agrees))
            continue;
        // A refresh leaves alone what already shows the clip's value: setting
        // a spin box formats its text again, the most of a refresh's cost.
        if (focused != Focused::Fill && agrees && binding.shown == binding.current())
            continue;
        binding.fill(clip);
        binding.accept();
    }
}

QList<QWidget *> ClipFieldBindings::storeEdited(Clip &clip)
{
    QList<QWidget *> written;
    for (ClipFieldBinding &binding : m_bindings) {
        // A binding without store only displays, so it is neither written nor listed in the
        // result.
        if (binding.store && binding.edited()) {
            binding.store(clip);
            binding.accept();
            written.append(binding.control);
        }
    }
    return written;
}

// A child of the control that holds the focus counts as well; with no focus widget at all the
// answer is false.
bool hasEditingFocus(const QWidget *control)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

} // namespace vvs
