/*
 * Checks a path by its file information, without opening the file, and gives the first problem
 * found as translated text for the user.
 */
#include "document/projectpath.h"

#include "app/text/translation.h"

#include <QDir>
#include <QFileInfo>

namespace vvs {

QString projectPathProblem(const QString &path)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!info.exists())
        return tr("ファイルが見つかりません") + QStringLiteral(": ") + shown;
    if (!info.isFile())
        return tr("プロジェクトとして開けるのは通常のファイルだけです（フォルダー、名前付きパイプ、デバイスは開けません）: %1")
            .arg(shown);
    // A file of exactly the limit passes. Both sizes are shown in whole megabytes, rounded down.
    if (info.size() > MaxProjectFileBytes)
        return tr("プロジェクトファイルが大きすぎます（%1 MB。上限は %2 MB）: %3")
            .arg(info.size() / (1024 * 1024))
            .arg(MaxProjectFileBytes / (1024 * 1024))
            .arg(shown);
    return {};
}

} // namespace vvs
