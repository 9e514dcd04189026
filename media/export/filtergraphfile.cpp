#include "media/export/filtergraphfile.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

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

} // namespace vvs
