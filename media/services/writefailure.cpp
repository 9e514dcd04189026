/*
 * Turns a line of ffmpeg's log into an errno, and an errno into a translated sentence that names
 * the destination folder. writeErrorIn searches the line for the reasons in a fixed table and then
 * for the muxer's own messages; writeFailureText picks the sentence by errno and appends the
 * system's reason. The errno is what links the two steps, with 0 standing for a failure whose
 * reason is unknown. Nothing is kept between calls.
 */
#include "media/services/writefailure.h"

#include "app/text/translation.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace vvs {

namespace {

struct KnownReason
{
    // Matched as a substring without regard to case, so it may stand anywhere in the log line.
    const char *text;
    int error;
    bool outputOnly; // also fits a failed read: counts only for the output
};

// ffmpeg prints strerror() texts in the C locale.
constexpr KnownReason KnownReasons[] = {
    {"No space left on device", ENOSPC, false}, {"Disk quota exceeded", EDQUOT, false},
    {"File too large", EFBIG, false},           {"Broken pipe", EPIPE, false},
    {"Read-only file system", EROFS, false},    {"File name too long", ENAMETOOLONG, true},
    {"No such file or directory", ENOENT, true}, {"Permission denied", EACCES, true},
    {"Is a directory", EISDIR, true},
};

// strerror follows the process locale, hence the local 8-bit decoding. The result is for display
// only; matching uses the C locale texts above.
QString systemReason(int systemError)
{
    return QString::fromLocal8Bit(std::strerror(systemError));
}

// The user's folder: a hidden work folder of ours inside it is not named.
QString folderOf(const QString &path)
{
    // absolutePath drops the last component: /out/.vvs-partial-1/a.mp4 gives /out/.vvs-partial-1,
    // and the step below then gives /out. One level is stripped, no more.
    QFileInfo folder(QFileInfo(path).absolutePath());
    if (folder.fileName().startsWith(QLatin1String(".vvs-partial-")))
        folder = QFileInfo(folder.absolutePath());
    return QDir::toNativeSeparators(folder.absoluteFilePath());
}

} // namespace

WriteError writeErrorIn(QStringView line, const QString &outputPath)
{
    // Every string contains the empty string, so without the isEmpty test an empty path would
    // count as named in every line.
    const bool namesOutput = !outputPath.isEmpty() && line.contains(outputPath);
    for (const KnownReason &reason : KnownReasons) {
        if (!line.contains(QLatin1String(reason.text), Qt::CaseInsensitive))
            continue;
        // An outputOnly reason on a line without the path does not end the search: the muxer
        // messages below may still match, and then the errno is 0.
        if (!reason.outputOnly || namesOutput)
            return {true, reason.error};
    }
    // The muxer's own words when the write failed without a known reason.
    if (line.contains(QLatin1String("Error writing trailer")) || line.contains(QLatin1String("Error writing header"))
        || (namesOutput && line.contains(QLatin1String("Error opening output"))))
        return {true, 0};
    return {};
}

QString writeFailureText(int systemError, const QString &path, const QString &fallback)
{
    const QString folder = folderOf(path);
    // With errno 0 and an empty fallback the reason is empty, and the sentence then ends without
    // the colon.
    const QString reason = systemError != 0 ? systemReason(systemError) : fallback;
    QString text;
    switch (systemError) {
    case ENOSPC:
        text = tr("保存先（%1）の空き容量が足りません").arg(folder);
        break;
    case EDQUOT:
        text = tr("保存先（%1）で使える容量の上限を超えました").arg(folder);
        break;
    case EFBIG:
        text = tr("ファイルが保存先（%1）で扱える大きさを超えました").arg(folder);
        break;
    case ENAMETOOLONG:
        text = tr("ファイル名が長すぎて、保存先（%1）のファイルシステムでは作れません").arg(folder);
        break;
    case ENOENT:
        text = tr("保存先のフォルダー（%1）がありません").arg(folder);
        break;
    case EACCES:
    case EPERM:
        text = tr("保存先（%1）に書き込む権限がありません").arg(folder);
        break;
    case EROFS:
        text = tr("保存先（%1）は読み取り専用です").arg(folder);
        break;
    default:
        text = tr("保存先（%1）に書き込めませんでした").arg(folder);
        break;
    }
    return reason.isEmpty() ? text : text + QStringLiteral(": ") + reason;
}

QString createFailureText(int systemError, const QString &path)
{
    // The third argument matters only for errno 0; for other values writeFailureText looks up the
    // same reason itself.
    return writeFailureText(systemError, path, systemReason(systemError));
}

} // namespace vvs
