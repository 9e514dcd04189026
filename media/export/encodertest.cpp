#include "media/export/encodertest.h"

#include "media/services/childlifetime.h"
#include "media/services/ffmpegprogram.h"

#include <QProcess>
#include <QStringList>

namespace vvs {

namespace {

constexpr int ProbeTimeoutMs = 15000;

bool runEncoderProbe(const QString &encoderName)
{
    QProcess probe;
    endWithThisProgram(probe);
    probe.start(ffmpegExecutable(),
                {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=black:s=640x360:r=30:d=0.2"),
                 QStringLiteral("-c:v"), encoderName, QStringLiteral("-f"), QStringLiteral("null"),
                 QStringLiteral("-")});
    if (!probe.waitForFinished(ProbeTimeoutMs)) {
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            probe.waitForFinished();
        }
        return false;
    }
    return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

} // namespace

QHash<QString, bool> &encoderProbeCache()
{
    static QHash<QString, bool> cache;
    return cache;
}

bool isEncoderUsable(const QString &encoderName)
{
    if (encoderName.isEmpty())
        return true;
    QHash<QString, bool> &cache = encoderProbeCache();
    const auto known = cache.constFind(encoderName);
    if (known != cache.constEnd())
        return *known;
    const bool usable = runEncoderProbe(encoderName);
    cache.insert(encoderName, usable);
    return usable;
}

} // namespace vvs
