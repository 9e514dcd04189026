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

    void start(const QString &text, bool cancellable);
    // As start(), with a busy indicator until the first setProgress().
    void startIndeterminate(const QString &text, bool cancellable);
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
    void begin(const QString &text, bool cancellable, bool determinate);

    QLabel *label = nullptr;
    QProgressBar *progressBar = nullptr;
    QPushButton *abortButton = nullptr;
    QElapsedTimer elapsed;
    QString text;
    int percent = 0;
};

} // namespace vvs
