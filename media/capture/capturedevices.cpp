/*
 * Finds the names of sound inputs in text that ffmpeg prints. The two parsers work on text alone
 * and keep the order of the listing; listPulseSources() runs ffmpeg in the background and passes
 * its kept output to parsePulseSources(). Its callback is made from the event loop, not from
 * inside the call, whether or not the program started.
 */
#include "media/capture/capturedevices.h"

#include "media/services/ffmpegprogram.h"
#include "media/services/processrunner.h"

#include <QRegularExpression>
#include <QTimer>

namespace vvs {

QStringList parsePulseSources(const QString &output)
{
    // "  name [description] (none)", the default marked with a leading "*".
    static const QRegularExpression entry(QStringLiteral("^\\s*(?:\\*\\s*)?(\\S+)\\s+\\[.*\\]"));
    QStringList names;
    // Lines before the heading are skipped even when they have the shape of an entry, so other
    // output with brackets in it cannot become a source name.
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

void listPulseSources(QObject *context, std::function<void(const QStringList &)> done)
{
    constexpr int AnswerLimitMs = 8000;
    auto *runner = new ProcessRunner(context);
    runner->setOutputMode(ProcessRunner::OutputMode::Keep);
    // A sound server that never answers stops the listing, not the caller.
    runner->setStuckLimit(AnswerLimitMs);
    runner->setGracePeriod(0);
    QObject::connect(runner, &ProcessRunner::finished, context, [runner, done] {
        // Deletion is deferred because this runs inside the runner's own signal, and its output is
        // still read on the next line.
        runner->deleteLater();
        done(parsePulseSources(QString::fromLocal8Bit(runner->output())));
    });
    if (runner->start(ffmpegExecutable(),
                      {QStringLiteral("-hide_banner"), QStringLiteral("-sources"), QStringLiteral("pulse")}))
        return;
    // Not started: the answer still comes later, as the caller expects.
    runner->deleteLater();
    QTimer::singleShot(0, context, [done] { done({}); });
}

} // namespace vvs
