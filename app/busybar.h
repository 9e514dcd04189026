#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vvs {

// The strip that shows a long task: its text, a percentage or busy bar, an
// estimate of the time left and an abort button. It knows nothing of the
// task: the owner feeds it percentages, listens to cancelled() and calls
// finish() once the task has ended. Whether a task is on show is the strip's
// own visibility.
class BusyBar : public QWidget
{
    Q_OBJECT
public:
    explicit BusyBar(QWidget *parent = nullptr);

    // runningForMs: how long the task has already run, for a task that
    // waited for the bar while it ran; the estimate counts from its start.
    void start(const QString &text, bool cancellable, qint64 runningForMs = 0);
    // As start(), with a busy indicator until the first setProgress().
    void startIndeterminate(const QString &text, bool cancellable, qint64 runningForMs = 0);
    // Clamps to 0..100; never shows or hides the strip.
    void setProgress(int percent);
    void finish();

    // The estimate for the current percentage and elapsed time; null when
    // there is none.
    QString remainingText() const;
    // The estimate itself, for a percentage after elapsedMs milliseconds.
    static QString remainingTextFor(int percent, qint64 elapsedMs);

signals:
    void cancelled();

private:
    void begin(const QString &text, bool cancellable, bool determinate, qint64 runningForMs);

    QLabel *label = nullptr;
    QProgressBar *progressBar = nullptr;
    QPushButton *abortButton = nullptr;
    QElapsedTimer elapsed;
    qint64 elapsedBefore = 0; // run time before the bar showed the task
    QString text;
    int percent = 0;
};

} // namespace vvs
