#pragma once

// The memory of the ffmpeg runs a benchmark starts: its child processes,
// sampled from /proc while it waits for them.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace benchmemory {

struct ChildMemory
{
    qint64 peakKb = 0;     // highest VmHWM of any one child
    qint64 togetherKb = 0; // VmRSS of all children now
    double cpuSeconds = 0; // user and system time of the children that ended
};

// User and system seconds of all children ended and waited for so far:
// on a loaded machine a steadier measure of the work than the wall time.
inline double endedChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline ChildMemory childrenMemory()
{
    ChildMemory memory;
    const QString self = QString::number(::getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (!pid.front().isDigit())
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (fields.size() < 2 || fields[1] != self)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            const qint64 kb = line.mid(6).trimmed().split(' ').first().toLongLong();
            if (line.startsWith("VmHWM:"))
                memory.peakKb = std::max(memory.peakKb, kb);
            else if (line.startsWith("VmRSS:"))
                memory.togetherKb += kb;
        }
    }
    return memory;
}

// Runs the event loop until `done` fires, sampling the children's memory.
template<typename Sender, typename Signal>
ChildMemory waitSampling(Sender *sender, Signal signal)
{
    QEventLoop loop;
    ChildMemory highest;
    const double cpuBefore = endedChildrenCpuSeconds();
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const ChildMemory now = childrenMemory();
        highest.peakKb = std::max(highest.peakKb, now.peakKb);
        highest.togetherKb = std::max(highest.togetherKb, now.togetherKb);
    });
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    sampler.start(20);
    loop.exec();
    highest.cpuSeconds = endedChildrenCpuSeconds() - cpuBefore;
    return highest;
}

inline void reportMemory(benchmark::State &state, const ChildMemory &memory)
{
    state.counters["peak_MB"] = double(memory.peakKb) / 1024.0;
    state.counters["together_MB"] = double(memory.togetherKb) / 1024.0;
    state.counters["child_cpu_s"] = memory.cpuSeconds;
}

// One ffmpeg run of the arguments per iteration, its memory reported.
inline void runSampledFfmpeg(benchmark::State &state, const QStringList &args)
{
    for (auto _ : state) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), args);
        reportMemory(state, waitSampling(&ffmpeg, &QProcess::finished));
        if (ffmpeg.exitCode() != 0)
            state.SkipWithError(ffmpeg.readAllStandardError().constData());
    }
}

} // namespace benchmemory
