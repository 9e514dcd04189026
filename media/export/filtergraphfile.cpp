#include "media/export/filtergraphfile.h"

#include "app/text/translation.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <unistd.h>

namespace vvs {

QString writeFilterGraphFile(const QString &graph)
{
    const QString cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!QDir().mkpath(cacheFolder))
        return {};
    const QString path =
        cacheFolder + QStringLiteral("/filtergraph-%1.txt").arg(QUuid::createUuid().toString(QUuid::Id128));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QByteArray bytes = graph.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return path;
}

QStringList filterGraphArguments(const QString &graph, QString *graphFile)
{
    QString file;
    if (graph.size() > MaxInlineFilterGraphLength)
        file = writeFilterGraphFile(graph);
    if (graphFile)
        *graphFile = file;
    // ffmpeg 5.1 reads a graph from a file with this option.
    if (!file.isEmpty())
        return {QStringLiteral("-filter_complex_script"), file};
    return {QStringLiteral("-filter_complex"), graph};
}

QString ffmpegStartFailureMessage()
{
    return vvs::tr("FFmpegを起動できません。ffmpegが実行フォルダーにあるか確認してください。");
}

bool exceedsCommandLine(const QStringList &arguments)
{
    constexpr qsizetype MaxArgumentBytes = 32 * 4096; // the kernel's MAX_ARG_STRLEN
    const long space = sysconf(_SC_ARG_MAX);
    qsizetype total = 0;
    for (const QString &argument : arguments) {
        const qsizetype bytes = argument.toUtf8().size() + 1;
        if (bytes > MaxArgumentBytes)
            return true;
        total += bytes + qsizetype(sizeof(char *));
    }
    for (const QString &variable : QProcessEnvironment::systemEnvironment().toStringList())
        total += variable.toUtf8().size() + 1 + qsizetype(sizeof(char *));
    return space > 0 && total > space;
}

QString ffmpegStartFailureMessage(const QProcess &process, const QStringList &arguments)
{
    // errno's text is the only sign of E2BIG that QProcess passes on.
    if (exceedsCommandLine(arguments) || process.errorString().contains(QLatin1String("Argument list too long")))
        return tr("クリップが多すぎて、1回のFFmpegの実行に収まりません（コマンドラインが長すぎます）");
    return ffmpegStartFailureMessage() + QStringLiteral("\n(%1)").arg(process.errorString());
}

} // namespace vvs
