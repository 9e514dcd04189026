/*
 * Creates self-deleting dialogs, restyles their main button, and turns a remembered path into a
 * start location for file dialogs, trying the path itself, then the videos folder, then the home
 * folder.
 */
#include "app/dialoghelpers.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStyle>

namespace vvs {

QDialog *makeDialog(QWidget *parent, const QString &title, int minimumWidth)
{
    auto *dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(minimumWidth);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

void markPrimary(QAbstractButton *button)
{
    if (!button)
        return;
    button->setProperty("primary", true);
    // A dynamic property only reaches the style sheet after a re-polish.
    button->style()->unpolish(button);
    button->style()->polish(button);
}

QString dialogStartFolder(const QString &folder)
{
    if (!folder.isEmpty() && QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir())
        return folder;
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir())
        return videos;
    return QDir::homePath();
}

QString dialogStartFile(const QString &path)
{
    const QFileInfo file(path);
    // The path of a bare name is ".", which does exist as a folder, so only the test for an
    // absolute path sends "clip.mp4" on to the fallback, where it becomes "clip.mp4" inside the
    // videos folder.
    if (QDir::isAbsolutePath(path) && QFileInfo(file.path()).isDir())
        return path;
    const QString folder = dialogStartFolder(QString());
    return file.fileName().isEmpty() ? folder : QDir(folder).filePath(file.fileName());
}

} // namespace vvs
