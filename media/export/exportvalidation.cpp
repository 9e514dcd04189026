/*
 * Settles before any encoding whether an export may run and with which settings. The request check
 * looks at the destination first, then copies the request into the caller's result, swaps an
 * unusable GPU encoder for software, and judges the outcome with exportSettingsProblem. Two
 * predicates sort settings by the kind of output they lead to, and a separate probe asks the file
 * system itself whether a file can be created.
 */
#include "media/export/exportvalidation.h"

#include "app/text/translation.h"
#include "media/export/encoderargs.h"
#include "media/export/encodertest.h"
#include "media/export/exportformats.h"
#include "media/services/writefailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vvs {

bool checkExportRequest(const QString &destination, const ExportSettings &requested, CheckedExport *checked,
                        QString *error)
{
    const auto refuse = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // The move into place at the end would fail only after the whole encode.
    if (QFileInfo(destination).isDir())
        return refuse(tr("書き出し先がフォルダーです。ファイル名を指定してください（%1）")
                          .arg(QDir::toNativeSeparators(destination)));

    // A folder as destination leaves *checked untouched, but a refusal of the settings comes after
    // this copy, so its contents count only when the result is true.
    checked->settings = requested;
    checked->notice.clear();
    const QString gpuEncoder = gpuEncoderName(requested.encoder, requested.codec);
    if (!gpuEncoder.isEmpty() && !isEncoderUsable(gpuEncoder)) {
        checked->settings.encoder = EncoderVendor::Software;
        checked->notice =
            tr("選んだGPUエンコーダー（%1）はこのPCで使えなかったため、CPUで書き出しました").arg(gpuEncoder);
    }
    const QString problem = exportSettingsProblem(checked->settings);
    if (!problem.isEmpty())
        return refuse(problem);
    return true;
}

bool isPngSequence(const ExportSettings &settings)
{
    return settings.container == ExportContainer::PngSequence && !settings.audioOnly;
}

bool isWindowable(const ExportSettings &settings)
{
    return !settings.audioOnly && settings.codec != VideoCodec::GIF && settings.codec != VideoCodec::PNG
           && settings.container != ExportContainer::GIF && settings.container != ExportContainer::PngSequence;
}

QString cannotCreateProblem(const QString &probePath, const QString &destinationFolder)
{
    const QByteArray path = QFile::encodeName(probePath);
    // O_EXCL makes a file already at probePath an error, so the unlink below cannot delete
    // something that was there before.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(path.constData());
        return {};
    }
    // Copied at once, because later calls may overwrite errno.
    const int code = errno;
    switch (code) {
    // The causes a user can act on are named as the system names them.
    case ENAMETOOLONG:
    case ENOENT:
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EACCES:
    case EPERM:
        return createFailureText(code, probePath);
    default:
        return tr("保存先のフォルダーに書き込めません（%1）。別のフォルダーを選ぶか、書き込みの権限と空き容量を確認してください")
            .arg(QDir::toNativeSeparators(destinationFolder));
    }
}

} // namespace vvs
