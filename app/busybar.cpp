/*
 * Shows one task at a time as a label, a bar and an abort button, and estimates the time left from
 * the average speed so far. Both start methods go through begin(), which resets the percentage and
 * the clock; setProgress() then updates the bar and the estimate until finish() hides the strip.
 * The abort button only emits cancelled(), so the strip stays until its owner calls finish().
 */
#include "app/busybar.h"

#include "app/text/translation.h"
#include "app/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace vvs {

BusyBar::BusyBar(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::instance().tokens().unit);

    label = new QLabel(this);
    label->setObjectName(QStringLiteral("sectionHint"));

    progressBar = new QProgressBar(this);
    progressBar->setFixedWidth(180);
    progressBar->setTextVisible(false);

    abortButton = new QPushButton(vvs::tr("中止"), this);
    abortButton->setToolTip(vvs::tr("この処理を途中でやめます"));
    connect(abortButton, &QPushButton::clicked, this, &BusyBar::cancelled);

    layout->addWidget(label);
    layout->addWidget(progressBar);
    layout->addWidget(abortButton);
    hide();
}

void BusyBar::start(const QString &text, bool cancellable, qint64 runningForMs)
{
    begin(text, cancellable, true, runningForMs);
}

void BusyBar::startIndeterminate(const QString &text, bool cancellable, qint64 runningForMs)
{
    begin(text, cancellable, false, runningForMs);
}

void BusyBar::begin(const QString &taskText, bool cancellable, bool determinate, qint64 runningForMs)
{
    text = taskText;
    percent = 0;
    elapsed.restart();
    // A negative run time would shorten the measured time and distort the estimate, so it counts
    // as 0.
    elapsedBefore = std::max<qint64>(0, runningForMs);
    if (determinate) {
        progressBar->setRange(0, 100);
        progressBar->setValue(0);
    } else {
        // An empty range makes QProgressBar show its busy animation; setProgress() recognises this
        // state by the maximum of 0.
        progressBar->setRange(0, 0);
    }
    abortButton->setVisible(cancellable);
    label->setText(text);
    show();
}

void BusyBar::setProgress(int value)
{
    percent = std::clamp(value, 0, 100);
    if (progressBar->maximum() == 0)
        progressBar->setRange(0, 100);
    progressBar->setValue(percent);
    const QString estimate = remainingText();
    // The two-argument arg() replaces both markers in one pass, so a "%2" inside the task's text
    // is left alone.
    label->setText(estimate.isEmpty() ? text : QStringLiteral("%1  %2").arg(text, estimate));
}

void BusyBar::finish()
{
    hide();
    text.clear();
    percent = 0;
}

QString BusyBar::remainingText() const
{
    // Before the first start() there is no clock to estimate from.
    if (!elapsed.isValid())
        return QString();
    return remainingTextFor(percent, elapsedBefore + elapsed.elapsed());
}

QString BusyBar::remainingTextFor(int percent, qint64 elapsedMs)
{
    // Early figures swing wildly, and at the very end there is nothing left
    // worth announcing.
    if (percent < 5 || percent > 99 || elapsedMs < 2000)
        return QString();
    const double rate = double(percent) / double(elapsedMs);
    if (!(rate > 0.0))
        return QString();
    // At 25 percent after 30000 ms, the remaining 75 percent need about 90000 ms. Rounded up, that
    // is 90 seconds, shown as 1 minute because minutes are rounded down.
    const auto left = static_cast<qint64>((100 - percent) / rate);
    const qint64 seconds = (left + 999) / 1000;
    if (seconds < 10)
        return vvs::tr("もうすぐ終わります");
    if (seconds < 60)
        return vvs::tr("残り約%1秒").arg(seconds);
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return vvs::tr("残り約%1分").arg(minutes);
    const qint64 hours = minutes / 60;
    return vvs::tr("残り約%1時間%2分").arg(hours).arg(minutes - 60 * hours);
}

} // namespace vvs
