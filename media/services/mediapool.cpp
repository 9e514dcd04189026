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

// Runs while the application still exists, before it deletes its children:
// a task runs ffmpeg through an event loop of its own thread, which no
// longer works once the application is gone, so a pool destroyed with it
// would wait for such a task for ever.
void stopPools()
{
    for (QThreadPool *pool : {workPool.data(), checkPool.data()}) {
        if (pool) {
            pool->clear();
            pool->waitForDone();
        }
    }
}

// Made on first use, on the GUI thread, and destroyed with the application.
QThreadPool *makePool(QPointer<QThreadPool> &pool)
{
    if (!pool) {
        if (!workPool && !checkPool)
            qAddPostRoutine(stopPools);
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    }
    return pool;
}

} // namespace

QThreadPool *mediaWorkPool()
{
    return makePool(workPool);
}

QThreadPool *sourceCheckPool()
{
    return makePool(checkPool);
}

} // namespace vvs
