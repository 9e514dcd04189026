#pragma once

// Row builders of the inspector's form. Every builder adds one labelled row
// and returns its control; the panel connects the data controls afterwards.

#include <QString>

class QColor;
class QDoubleSpinBox;
class QFormLayout;
class QPushButton;
class QWidget;

namespace vvs {

// Seconds with millisecond precision; the clip field is a Tick.
QDoubleSpinBox *addTimeRow(QFormLayout *form, const QString &label, double maximum);
// Two decimals; `suffix` is shown as written.
QDoubleSpinBox *addSpinRow(QFormLayout *form, const QString &label, double minimum, double maximum,
                           double step, const QString &suffix);
// Two decimals, step 1, no suffix.
QDoubleSpinBox *addValueRow(QFormLayout *form, const QString &label, double minimum, double maximum,
                            double initial);
// A swatch button; the panel connects its click.
QPushButton *addColorRow(QFormLayout *form, const QString &label);
// Adds a widget spanning both columns; returns it.
QWidget *addFullWidthRow(QFormLayout *form, QWidget *widget);

// A 38 x 16 swatch (checkerboard under a translucent colour) as the icon,
// the #RRGGBB name as text, or "None" for a fully transparent colour.
void updateColorButton(QPushButton *button, const QColor &color);

} // namespace vvs
