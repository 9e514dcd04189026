#pragma once

// Shared by the main window's command tests: test media made with ffmpeg and
// a window whose project holds imported clips.

#include "mainwindow/mainwindow.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace vvs::testing {

inline bool makeMedia(const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                             QStringLiteral("-y")}
                     + args);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// One second of a test picture (160x90) with a tone, as H.264 and AAC.
inline bool makeClipWithSound(const QString &path)
{
    return makeMedia({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=size=160x90:rate=25:duration=1"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=1"),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                      QStringLiteral("-shortest"), path});
}

inline void nameTheApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("DizuVadad"));
    QCoreApplication::setApplicationName(QStringLiteral("DizuVadad Studio"));
}

} // namespace vvs::testing
