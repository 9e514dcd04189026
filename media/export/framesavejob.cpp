#include "media/export/framesavejob.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "media/export/filtergraphfile.h"
#include "media/render/rendergraph.h"
#include "media/services/ffmpegprogram.h"
#include "media/services/processrunner.h"

#include <QFile>

#include <utility>

namespace vvs {

namespace {

constexpr int TimeLimitMs = 120000;

QString failureMessage(const QString &cause)
{
    QString message = vvs::tr("画像を書き出せませんでした");
    if (!cause.isEmpty())
        message += QLatin1Char('\n') + cause;
    return message;
}

} // namespace

FrameSaveJob::FrameSaveJob(QObject *parent)
    : QObject(parent)
{
    m_limit.setSingleShot(true);
    m_limit.setInterval(TimeLimitMs);
    connect(&m_limit, &QTimer::timeout, this, &FrameSaveJob::onTimeLimit);
}

FrameSaveJob::~FrameSaveJob()
{
    dropRun();
}

bool FrameSaveJob::start(const Project &project, Tick at, const QString &path, QString *error)
{
    if (isRunning()) {
        if (error)
            *error = vvs::tr("画像の保存はすでに実行中です");
        return false;
    }
    RenderGraph graph;
    if (!buildRenderGraph(project, graph, error, at, false, false))
        return false;

    // A runner of its own for every run: a cancelled one may still be
    // ending its child while the next run starts.
    m_runner = new ProcessRunner(this);
    m_destination = path;
    const QString partial = m_runner->setCommittedOutput(path);
    // Long graphs go through a script file, as the export does.
    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-y")};
    arguments << graph.inputArgs << filterGraphArguments(graph.filterGraph, &m_graphFile) << QStringLiteral("-map")
              << QStringLiteral("[%1]").arg(graph.videoLabel) << QStringLiteral("-an") << QStringLiteral("-frames:v")
              << QStringLiteral("1") << QStringLiteral("-update") << QStringLiteral("1") << partial;
    connect(m_runner, &ProcessRunner::finished, this, &FrameSaveJob::onEnded);
    if (!m_runner->start(ffmpegExecutable(), arguments)) {
        if (error)
            *error = failureMessage(m_runner->startFailureMessage());
        dropRun();
        return false;
    }
    m_limit.start();
    return true;
}

void FrameSaveJob::cancel()
{
    dropRun();
}

void FrameSaveJob::onEnded(bool ok, const QString &reason)
{
    dropRun();
    emit finished(ok, ok ? QString() : failureMessage(reason));
}

void FrameSaveJob::onTimeLimit()
{
    if (!m_runner)
        return;
    dropRun();
    emit finished(false, failureMessage({}));
}

void FrameSaveJob::dropRun()
{
    m_limit.stop();
    if (!m_runner)
        return;
    // The graph script goes once the child has really ended; a run still
    // going is cancelled and takes its partial file with it.
    releaseRunner(std::exchange(m_runner, nullptr), [graphFile = std::exchange(m_graphFile, QString())] {
        if (!graphFile.isEmpty())
            QFile::remove(graphFile);
    });
}

} // namespace vvs
