#include "media/export/startfailure.h"

#include "app/text/translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cerrno>
#include <unistd.h>

namespace vvs {

namespace {

// QProcess reports a failed start as the failing call and the errno's text
// ("execvp: Permission denied"), in the words of qt_error_string.
bool saysErrno(const QProcess &process, int code)
{
    return process.error() == QProcess::FailedToStart && process.errorString().endsWith(qt_error_string(code));
}

// The files a start of `program` may have tried: the path itself, or the
// name in the program's own folder and along the PATH.
QStringList candidateFiles(const QString &program)
{
    if (program.contains(QLatin1Char('/')))
        return {program};
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    folders << qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    QStringList files;
    for (const QString &folder : folders)
        files << QDir(folder).filePath(program);
    return files;
}

// A file of that name that is there but may not be run: QProcess passes it
// over while it looks the name up, and then reports the program as missing.
QString notExecutableFile(const QString &program)
{
    for (const QString &file : candidateFiles(program)) {
        const QFileInfo info(file);
        if (info.isFile() && !info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

QString programFile(const QString &program)
{
    const QString found = QStandardPaths::findExecutable(program);
    return QDir::toNativeSeparators(found.isEmpty() ? program : found);
}

QString notAllowedToRun(const QString &file)
{
    return tr("FFmpeg（%1）を実行する権限がありません。実行を許可する（chmod +x）か、別のFFmpegを使ってください。")
        .arg(QDir::toNativeSeparators(file));
}

} // namespace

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
    if (saysErrno(process, E2BIG) || exceedsCommandLine(arguments))
        return tr("クリップが多すぎて、1回のFFmpegの実行に収まりません（コマンドラインが長すぎます）");
    const QString program = process.program();
    if (saysErrno(process, ENOENT)) {
        const QString file = notExecutableFile(program);
        return file.isEmpty() ? ffmpegStartFailureMessage() : notAllowedToRun(file);
    }
    if (saysErrno(process, EACCES)) {
        const QString file = notExecutableFile(program);
        return notAllowedToRun(file.isEmpty() ? programFile(program) : file);
    }
    if (saysErrno(process, ENOEXEC))
        return tr("FFmpeg（%1）はこのシステムで実行できるプログラムではありません。壊れているか、別のシステム用のものです。")
            .arg(programFile(program));
    return tr("FFmpegを起動できませんでした（%1）").arg(process.errorString());
}

} // namespace vvs
