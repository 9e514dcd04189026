#include "mainwindow/mainwindow.h"

#include "app/text/translation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

namespace vvs {

void MainWindow::connectServices()
{
    connect(&project, &Project::changed, this, &MainWindow::markDirty);

    // Runs at the next turn of whichever event loop comes first: the
    // recovery question, the splash wait or the main loop.
    QTimer::singleShot(0, this, &MainWindow::checkFfmpeg);

    autoPreviewTimer->setSingleShot(true);
    autoPreviewTimer->setInterval(3000);
}

void MainWindow::checkFfmpeg()
{
    // Only a presence check; the services locate the program themselves.
    const QFileInfo bundled(QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg"));
    const bool present = (bundled.isFile() && bundled.isExecutable())
        || !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
    if (present)
        return;

    QMessageBox box(QMessageBox::Warning, vvs::tr("FFmpeg が見つかりません"),
                    QStringLiteral("書き出し・プレビュー・画面録画は FFmpeg を使います。見つからないため、これらは動きません。"),
                    QMessageBox::Ok, this);
    box.setInformativeText(QStringLiteral(
        "配布フォルダーをまるごと移した場合は、ffmpeg がこのプログラムの実行ファイルと同じ場所にあります。"
        "実行ファイルだけを別の場所へ移していないか確かめてください。\n\n"
        "FFmpeg を自分で用意する場合は、ffmpeg と ffprobe をこのプログラムの実行ファイルと同じフォルダーに置くか、"
        "PATH の通った場所にインストールしてください（Debian では apt install ffmpeg）。\n\n"
        "入手先: https://ffmpeg.org/download.html"));
    box.exec();
}

} // namespace vvs
