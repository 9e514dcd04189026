/*
 * Creates the controls of the inspector's form and paints the colour swatches. Each row builder
 * makes its control without a parent and adds it to the form, whose layout takes care of
 * parenting, so callers keep the returned pointer but do not delete it. The wrapping label reports
 * a height worked out from its current width and asks for a new layout when that height changes.
 * Swatches are painted once per call with the theme colours of that moment.
 */
#include "views/inspector/inspectorrows.h"

#include "app/text/translation.h"
#include "app/theme.h"

#include <QColor>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

namespace vvs {

QDoubleSpinBox *addTimeRow(QFormLayout *form, const QString &label, double maximum)
{
    auto *spin = new QDoubleSpinBox;
    spin->setRange(0.0, maximum);
    spin->setDecimals(3);
    spin->setSuffix(tr(" 秒"));
    form->addRow(label, spin);
    return spin;
}

QDoubleSpinBox *addSpinRow(QFormLayout *form, const QString &label, double minimum, double maximum,
                           double step, const QString &suffix)
{
    auto *spin = new QDoubleSpinBox;
    spin->setRange(minimum, maximum);
    spin->setDecimals(2);
    spin->setSingleStep(step);
    spin->setSuffix(suffix);
    form->addRow(label, spin);
    return spin;
}

QDoubleSpinBox *addValueRow(QFormLayout *form, const QString &label, double minimum, double maximum,
                            double initial, double step, int decimals)
{
    auto *spin = new QDoubleSpinBox;
    spin->setDecimals(decimals);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    // Comes last because setValue clamps to the current range and rounds to the current decimals.
    // Under the spin box's defaults an initial 150 would end up as 99.99.
    spin->setValue(initial);
    form->addRow(label, spin);
    return spin;
}

QPushButton *addColorRow(QFormLayout *form, const QString &label)
{
    auto *button = new QPushButton;
    button->setMinimumHeight(26);
    form->addRow(label, button);
    return button;
}

QWidget *addFullWidthRow(QFormLayout *form, QWidget *widget)
{
    form->addRow(widget);
    return widget;
}

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWordWrap(true);
}

int WrappingLabel::wrappedHeight() const
{
    // The width can still be 0 before the first layout, so at least one pixel is assumed.
    return QLabel::heightForWidth(std::max(1, width()));
}

QSize WrappingLabel::sizeHint() const
{
    // The width is QLabel's own preference, but the height belongs to the width the label has now,
    // so the two need not describe the same shape.
    return QSize(QLabel::sizeHint().width(), wrappedHeight());
}

QSize WrappingLabel::minimumSizeHint() const
{
    return QSize(QLabel::minimumSizeHint().width(), wrappedHeight());
}

void WrappingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // A new width may need more or fewer lines: ask the layout again.
    const int needed = wrappedHeight();
    // Asking only when the height differs keeps a resize caused by the new layout from asking
    // again without end. The initial -1 makes the first resize ask.
    if (needed != m_askedHeight) {
        m_askedHeight = needed;
        updateGeometry();
    }
}

void updateColorButton(QPushButton *button, const QColor &color)
{
    const ThemeTokens &tokens = Theme::instance().tokens();
    QPixmap swatch(38, 16);
    // A new pixmap has undefined contents until filled.
    swatch.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is turned into an icon.
        QPainter painter(&swatch);
        if (color.alpha() < 255) {
            // A checkerboard under a translucent colour shows how see-through it is.
            painter.fillRect(swatch.rect(), tokens.surface);
            for (int y = 0, row = 0; y < swatch.height(); y += 8, ++row) {
                // Odd rows start 8 pixels in: squares begin at x 0, 16 and 32 in the first row and
                // at 8 and 24 in the second. The pixmap's edge cuts the square at 32.
                for (int x = (row % 2) * 8; x < swatch.width(); x += 16)
                    painter.fillRect(x, y, 8, 8, tokens.border);
            }
        }
        painter.fillRect(swatch.rect(), color);
        painter.setPen(tokens.textSecondary);
        // A one-pixel outline covers one pixel more than the size given, hence the -1 to keep the
        // right and bottom edges inside.
        painter.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
    }
    button->setIcon(QIcon(swatch));
    button->setIconSize(swatch.size());
    // The name leaves out the alpha, so a half-transparent colour reads like its opaque one; only
    // alpha 0 changes the text.
    button->setText(color.alpha() > 0 ? color.name(QColor::HexRgb).toUpper() : tr("なし"));
}

} // namespace vvs
