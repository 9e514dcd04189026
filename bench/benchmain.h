#pragma once

// The shared start of the media benchmarks: a Qt application, a work folder
// and a generated 1080p test clip, then the benchmarks themselves.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace benchmedia {

// A folder kept between runs for long generated sources, so each is made once.
inline QString mediaFolder()
{
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath("vvs-bench-media");
    QDir().mkpath(folder);
    return folder;
}

// For a benchmark of the main window, before its QApplication: offscreen
// unless a platform is named, and the window's settings, autosave and
// caches in `dir`.
inline void isolateWindow(const QTemporaryDir &dir)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, dir.filePath(QString::fromLatin1(name)).toUtf8());
}

// Runs the registered benchmarks inside a Qt application without widgets.
inline int runInCoreApplication(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// A 1080p testsrc2 clip of `seconds` in H.264, with a sine as its sound when
// asked, written to `path`.
inline bool makeTestClip(const QString &path, int seconds, bool withSound)
{
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=1920x1080:rate=30")};
    if (withSound)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=48000");
    args << QStringLiteral("-t") << QString::number(seconds) << QStringLiteral("-c:v") << QStringLiteral("libx264")
         << QStringLiteral("-preset") << QStringLiteral("veryfast") << QStringLiteral("-g") << QStringLiteral("30")
         << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    if (withSound)
        args << QStringLiteral("-c:a") << QStringLiteral("aac");
    args << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0;
}

// Makes the work folder and the clip `fileName` in it (its path goes to
// *clipPath), then runs the registered benchmarks.
inline int runWithTestClip(int argc, char **argv, QTemporaryDir **workDir, QString *clipPath,
                           const QString &fileName, int seconds, bool withSound)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    *workDir = &dir;
    *clipPath = dir.filePath(fileName);
    if (!makeTestClip(*clipPath, seconds, withSound))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchmedia
