#include "media/export/framesavejob.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "media/export/filtergraphfile.h"
#include "media/export/outputcommit.h"
#include "media/render/rendergraph.h"
#include "media/services/childlifetime.h"
#include "media/services/childrelease.h"
#include "media/services/ffmpegprogram.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace vvs {

namespace {

constexpr int TimeLimitMs = 120000;
constexpr qsizetype ErrorTailBytes = 4096;

// The last line ffmpeg wrote to its error output: the cause, as a rule.
QString lastLine(const QByteArray &tail)
{
    const QList<QByteArray> lines = tail.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QByteArray trimmed = line->trimmed();
        if (!trimmed.isEmpty())
            return QString::fromUtf8(trimmed);
    }
    return {};
}

} // namespace

FrameSaveJob::FrameSaveJob(QObject *parent)
    : QObject(parent)
{
    m_limit.setSingleShot(true);
    m_limit.setInterval(TimeLimitMs);
    connect(&m_limit, &QTimer::timeout, this, [this] { onEnded(false); });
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

    m_destination = path;
    m_partial = partialOutputPath(path);
    m_errorTail.clear();
    // Long graphs go through a script file, as the export does.
    QStringList arguments{QStringLiteral("-y")};
    arguments << graph.inputArgs << filterGraphArguments(graph.filterGraph, &m_graphFile) << QStringLiteral("-map")
              << QStringLiteral("[%1]").arg(graph.videoLabel) << QStringLiteral("-an") << QStringLiteral("-frames:v")
              << QStringLiteral("1") << QStringLiteral("-update") << QStringLiteral("1") << m_partial;

    m_process = new QProcess(this);
    endWithThisProgram(*m_process);
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        m_errorTail += m_process->readAllStandardError();
        if (m_errorTail.size() > ErrorTailBytes)
            m_errorTail = m_errorTail.right(ErrorTailBytes);
    });
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        onEnded(status == QProcess::NormalExit && code == 0);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError processError) {
        if (processError == QProcess::FailedToStart)
            onEnded(false);
    });
    m_process->start(ffmpegExecutable(), arguments);
    m_limit.start();
    return true;
}

void FrameSaveJob::cancel()
{
    dropRun();
}

void FrameSaveJob::onEnded(bool ranCleanly)
{
    if (!m_process)
        return;
    m_errorTail += m_process->readAllStandardError();
    const QString cause = lastLine(m_errorTail);
    const bool timedOut = m_process->state() != QProcess::NotRunning;
    const bool written = ranCleanly && !timedOut && QFileInfo(m_partial).size() > 0;
    QString commitError;
    if (written) {
        releaseChild(m_process);
        m_process = nullptr;
        m_limit.stop();
        QFile::remove(m_graphFile);
        m_graphFile.clear();
        if (commitPartialFile(m_partial, m_destination, &commitError)) {
            emit finished(true, QString());
            return;
        }
        QFile::remove(m_partial);
        emit finished(false, vvs::tr("画像を書き出せませんでした") + QLatin1Char('\n') + commitError);
        return;
    }
    dropRun();
    QString message = vvs::tr("画像を書き出せませんでした");
    if (!cause.isEmpty() && !timedOut)
        message += QLatin1Char('\n') + cause;
    emit finished(false, message);
}

void FrameSaveJob::dropRun()
{
    m_limit.stop();
    if (!m_process)
        return;
    // Whatever the child wrote goes once it has really ended.
    releaseChild(m_process, [partial = m_partial, graphFile = m_graphFile] {
        QFile::remove(partial);
        if (!graphFile.isEmpty())
            QFile::remove(graphFile);
    });
    m_process = nullptr;
    m_graphFile.clear();
}

} // namespace vvs
