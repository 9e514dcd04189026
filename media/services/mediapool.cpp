#include "media/services/mediapool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace vvs {

namespace {

// Made on first use, on the GUI thread, and destroyed with the application.
QThreadPool *makePool(QPointer<QThreadPool> &pool)
{
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    }
    return pool;
}

} // namespace

QThreadPool *mediaWorkPool()
{
    static QPointer<QThreadPool> pool;
    return makePool(pool);
}

QThreadPool *sourceCheckPool()
{
    static QPointer<QThreadPool> pool;
    return makePool(pool);
}

} // namespace vvs
