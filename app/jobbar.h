#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

namespace vvs {

class BusyBar;

// Shares one busy bar between jobs that may run at the same time. The job
// that shows the bar keeps it until it ends; a job that starts meanwhile
// waits its turn, its percentages kept aside, and takes the bar when the
// jobs before it have ended. A job is named by the object that runs it (its
// service), so the owner can tell whose abort the bar's button asks for.
class JobBar : public QObject
{
    Q_OBJECT
public:
    explicit JobBar(BusyBar *bar, QObject *parent = nullptr);

    // Registers the job, or updates its text and abort button when it is
    // registered already. True when it shows on the bar now; false when it
    // waits behind the job that does.
    bool start(const QObject *job, const QString &text, bool cancellable);
    // As start(), with a busy indicator until the job's first percentage.
    bool startIndeterminate(const QObject *job, const QString &text, bool cancellable);
    // Kept for the job; shown only while the job holds the bar. A job that
    // is not registered is ignored.
    void setProgress(const QObject *job, int percent);
    // The job has ended: the bar goes to the next waiting job, or hides when
    // none waits. A job that never held the bar leaves it as it is.
    void finish(const QObject *job);

    // The job the bar shows; null when it is hidden.
    const QObject *holder() const;
    bool isActive(const QObject *job) const;

private:
    struct Entry
    {
        const QObject *job = nullptr;
        QString text;
        bool cancellable = false;
        bool determinate = true;
        int percent = -1; // none yet
        QElapsedTimer running;
    };

    bool add(Entry entry);
    int indexOf(const QObject *job) const;
    void show(const Entry &entry);

    BusyBar *bar;
    QList<Entry> entries; // the first one holds the bar
};

} // namespace vvs
