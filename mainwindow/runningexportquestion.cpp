#include "mainwindow/runningexportquestion.h"

#include "app/text/translation.h"
#include "media/export/exportservice.h"

#include <QMessageBox>
#include <QTimer>

namespace vvs {

RunningExportAnswer askAboutRunningExport(QWidget *parent, ExportService &service)
{
    QMessageBox box(QMessageBox::Question, vvs::tr("Export in progress"),
                    vvs::tr("動画を書き出している途中です。書き出しを中止して終了しますか？\n"
                            "（書き出し先のファイルは変更されません）"),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    // Watched by polling as well as by the signal: the window's own answer to
    // `finished` may open its report first, and the question should not wait
    // behind it.
    QTimer watch;
    const auto closeWhenEnded = [&box, &service] {
        if (!service.isRunning())
            box.done(QMessageBox::No);
    };
    QObject::connect(&watch, &QTimer::timeout, &box, closeWhenEnded);
    QObject::connect(&service, &ExportService::finished, &box, closeWhenEnded);
    watch.start(100);
    const int answer = box.exec();
    if (!service.isRunning())
        return RunningExportAnswer::Ended;
    return answer == QMessageBox::Yes ? RunningExportAnswer::Stop : RunningExportAnswer::Keep;
}

} // namespace vvs
