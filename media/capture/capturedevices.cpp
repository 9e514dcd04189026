#include "media/capture/capturedevices.h"

#include "media/services/childlifetime.h"
#include "media/services/ffmpegprogram.h"

#include <QProcess>
#include <QRegularExpression>

namespace vvs {

QStringList parsePulseSources(const QString &output)
{
    // "  name [description] (none)", the default marked with a leading "*".
    static const QRegularExpression entry(QStringLiteral("^\\s*(?:\\*\\s*)?(\\S+)\\s+\\[.*\\]"));
    QStringList names;
    bool inList = false;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Auto-detected sources"))) {
            inList = true;
            continue;
        }
        const QRegularExpressionMatch match = entry.match(line);
        if (inList && match.hasMatch() && !names.contains(match.captured(1)))
            names.append(match.captured(1));
    }
    return names;
}

QStringList parseDshowAudioDevices(const QString &output)
{
    static const QRegularExpression device(QStringLiteral("\"([^\"]+)\"\\s*\\(audio\\)"));
    QStringList names;
    for (const QRegularExpressionMatch &match : device.globalMatch(output)) {
        if (!names.contains(match.captured(1)))
            names.append(match.captured(1));
    }
    return names;
}

QStringList listPulseSources()
{
    QProcess process;
    endWithThisProgram(process);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ffmpegExecutable(),
                  {QStringLiteral("-hide_banner"), QStringLiteral("-sources"), QStringLiteral("pulse")});
    if (!process.waitForStarted(3000))
        return {};
    if (!process.waitForFinished(8000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    return parsePulseSources(QString::fromLocal8Bit(process.readAll()));
}

} // namespace vvs
