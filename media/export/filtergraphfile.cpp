#include "media/export/filtergraphfile.h"

#include "media/services/workfolder.h"

#include <QDir>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <memory>

namespace vvs {

namespace {

QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString graphsFolder()
{
    return cacheFolder() + QStringLiteral("/Graphs");
}

// The scripts of this process live in a folder of its own, so that those of
// a program that was killed can be told from those of one still running.
QString processGraphFolder()
{
    static QMutex mutex;
    static std::unique_ptr<WorkFolder> folder;
    const QMutexLocker locker(&mutex);
    if (!folder)
        folder = std::make_unique<WorkFolder>(graphsFolder());
    return folder->ensure() ? folder->path() : QString();
}

} // namespace

void removeAbandonedFilterGraphFiles()
{
    removeAbandonedWorkFolders(graphsFolder());
    // Earlier versions wrote the scripts straight into the cache.
    static const QRegularExpression earlierName(QStringLiteral("^filtergraph-[0-9a-f]{32}\\.txt$"));
    const QDir cache(cacheFolder());
    for (const QString &name : cache.entryList({QStringLiteral("filtergraph-*.txt")}, QDir::Files)) {
        if (earlierName.match(name).hasMatch())
            QFile::remove(cache.filePath(name));
    }
}

QString writeFilterGraphFile(const QString &graph)
{
    const QString folder = processGraphFolder();
    if (folder.isEmpty())
        return {};
    const QString path =
        folder + QStringLiteral("/filtergraph-%1.txt").arg(QUuid::createUuid().toString(QUuid::Id128));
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
