#pragma once

// Row builders of the inspector's form. Every builder adds one labelled row
// and returns its control; the panel connects the data controls afterwards.

#include <QLabel>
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
// No suffix; `step` and `decimals` fit the value's range and unit.
QDoubleSpinBox *addValueRow(QFormLayout *form, const QString &label, double minimum, double maximum,
                            double initial, double step, int decimals = 2);
// A swatch button; the panel connects its click.
QPushButton *addColorRow(QFormLayout *form, const QString &label);
// Adds a widget spanning both columns; returns it.
QWidget *addFullWidthRow(QFormLayout *form, QWidget *widget);

// A word-wrapped label that tells its layout the height its current width
// needs instead of answering height-for-width. Qt 6.4's QFormLayout lays
// rows shown again after others were hidden out zero pixels high as soon as
// one of its rows has height-for-width, which a plain wrapped QLabel has.
class WrappingLabel : public QLabel
{
public:
    explicit WrappingLabel(const QString &text = QString(), QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int wrappedHeight() const;
    int m_askedHeight = -1;
};

// A 38 x 16 swatch (checkerboard under a translucent colour) as the icon,
// the #RRGGBB name as text, or "None" for a fully transparent colour.
void updateColorButton(QPushButton *button, const QColor &color);

} // namespace vvs
