#include "media/services/mediapool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

namespace vvs {

namespace {

// A task blocked where no kill reaches it (a file system that does not
// answer) is not waited for longer, all pools together: the process ends
// around it.
constexpr int PoolEndWaitMs = 3000;

QPointer<QThreadPool> workPool;
QPointer<QThreadPool> checkPool;
QPointer<QThreadPool> picturePool;

std::atomic<bool> runsEnded{false};

// Reaches the local event loops of the runs, in whatever thread they turn.
class PoolRunEnd : public QObject
{
    Q_OBJECT

signals:
    void ended();
};

Q_GLOBAL_STATIC(PoolRunEnd, poolRunEnd)

// Runs while the application still exists, before it deletes its children:
// a task runs ffmpeg through an event loop of its own thread, which no
// longer works once the application is gone, so a pool destroyed with it
// would wait for such a task for ever.
void stopPools()
{
    endPoolRuns();
    const QDeadlineTimer deadline(PoolEndWaitMs);
    for (QThreadPool *pool : {workPool.data(), checkPool.data(), picturePool.data()}) {
        if (!pool)
            continue;
        pool->clear();
        // Left undeleted, since its destruction would wait again: its
        // threads end with the process.
        if (!pool->waitForDone(int(deadline.remainingTime())))
            pool->setParent(nullptr);
    }
}

// Made on first use, on the GUI thread, and destroyed with the application.
QThreadPool *makePool(QPointer<QThreadPool> &pool, int threads)
{
    if (!pool) {
        if (!workPool && !checkPool && !picturePool)
            qAddPostRoutine(stopPools);
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(threads);
    }
    return pool;
}

} // namespace

QThreadPool *mediaWorkPool()
{
    return makePool(workPool, std::max(2, QThread::idealThreadCount()));
}

QThreadPool *sourceCheckPool()
{
    return makePool(checkPool, std::max(2, QThread::idealThreadCount()));
}

QThreadPool *pictureWorkPool()
{
    return makePool(picturePool, 2);
}

void endPoolRuns()
{
    // Set before the signal: a run that connects after the signal went
    // reads it.
    if (!runsEnded.exchange(true))
        emit poolRunEnd()->ended();
}

bool poolRunsEnded()
{
    return runsEnded.load();
}

QMetaObject::Connection whenPoolRunsEnd(QObject *context, std::function<void()> onEnd)
{
    return QObject::connect(poolRunEnd(), &PoolRunEnd::ended, context, std::move(onEnd));
}

} // namespace vvs

#include "mediapool.moc"
