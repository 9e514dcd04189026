/*
 * Queues jobs for a single BusyBar: the entry at index 0 is on the bar and later ones wait in
 * order of arrival. Progress is stored in the job's entry and passed on only from index 0, so
 * show() can restore a waiting job's state when its turn comes.
 */
#include "app/jobbar.h"

#include "app/busybar.h"

namespace vvs {

JobBar::JobBar(BusyBar *bar, QObject *parent)
    : QObject(parent)
    , bar(bar)
{
}

bool JobBar::start(const QObject *job, const QString &text, bool cancellable)
{
    return add({job, text, cancellable, true, -1, {}});
}

bool JobBar::startIndeterminate(const QObject *job, const QString &text, bool cancellable)
{
    return add({job, text, cancellable, false, -1, {}});
}

bool JobBar::add(Entry entry)
{
    // Registering a job again keeps its place in the queue but restarts its clock and drops its
    // last percentage.
    entry.running.start();
    const int index = indexOf(entry.job);
    if (index < 0)
        entries.append(entry);
    else
        entries[index] = entry;
    if (indexOf(entry.job) != 0)
        return false;
    show(entry);
    return true;
}

void JobBar::setProgress(const QObject *job, int percent)
{
    const int index = indexOf(job);
    if (index < 0)
        return;
    entries[index].percent = percent;
    if (index == 0)
        bar->setProgress(percent);
}

void JobBar::finish(const QObject *job)
{
    const int index = indexOf(job);
    if (index < 0)
        return;
    entries.removeAt(index);
    // The index dates from before the removal: 0 means the job on the bar has ended, and anything
    // else leaves the bar untouched.
    if (index != 0)
        return;
    if (entries.isEmpty())
        bar->finish();
    else
        show(entries.first());
}

const QObject *JobBar::holder() const
{
    return entries.isEmpty() ? nullptr : entries.first().job;
}

bool JobBar::isActive(const QObject *job) const
{
    return indexOf(job) >= 0;
}

int JobBar::indexOf(const QObject *job) const
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).job == job)
            return i;
    }
    return -1;
}

void JobBar::show(const Entry &entry)
{
    // A job that waited has been running all along: its estimate counts
    // from its own start.
    const qint64 runningFor = entry.running.elapsed();
    if (entry.determinate)
        bar->start(entry.text, entry.cancellable, runningFor);
    else
        bar->startIndeterminate(entry.text, entry.cancellable, runningFor);
    // Has to follow the start call, which resets the bar to 0. At -1 no percentage has come yet.
    if (entry.percent >= 0)
        bar->setProgress(entry.percent);
}

} // namespace vvs
