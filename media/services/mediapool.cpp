#include "media/services/mediapool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace vvs {

namespace {

QPointer<QThreadPool> workPool;
QPointer<QThreadPool> checkPool;
QPointer<QThreadPool> picturePool;

// Runs while the application still exists, before it deletes its children:
// a task runs ffmpeg through an event loop of its own thread, which no
// longer works once the application is gone, so a pool destroyed with it
// would wait for such a task for ever.
void stopPools()
{
    for (QThreadPool *pool : {workPool.data(), checkPool.data(), picturePool.data()}) {
        if (pool) {
            pool->clear();
            pool->waitForDone();
        }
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

} // namespace vvs
