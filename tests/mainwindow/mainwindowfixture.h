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

inline void nameTheApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("DizuVadad"));
    QCoreApplication::setApplicationName(QStringLiteral("DizuVadad Studio"));
}

} // namespace vvs::testing
