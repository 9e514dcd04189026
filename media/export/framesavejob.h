#pragma once

#include "document/model.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QProcess;

namespace vvs {

class Project;

// Writes the composed picture of one instant of a project to a PNG file with
// one ffmpeg run in the background. The picture goes to a partial file next
// to the destination, which takes its place only once it is complete: the
// file is written whole or not at all.
class FrameSaveJob : public QObject
{
    Q_OBJECT

public:
    explicit FrameSaveJob(QObject *parent = nullptr);
    ~FrameSaveJob() override;

    // Starts the run; false, with the reason in *error, when the project has
    // nothing to render there or a run is already going.
    bool start(const Project &project, Tick at, const QString &path, QString *error = nullptr);
    // Ends the run; finished() does not come, and nothing is written.
    void cancel();
    bool isRunning() const { return m_process != nullptr; }
    QString destination() const { return m_destination; }

    // A run that has not ended after this long is stopped and reported.
    void setTimeLimit(int milliseconds) { m_limit.setInterval(milliseconds); }

signals:
    // ok: the file is in place. Otherwise the message says why.
    void finished(bool ok, const QString &message);

private:
    void onEnded(bool ranCleanly);
    void end(bool ok, const QString &message);
    void dropRun();

    QProcess *m_process = nullptr;
    QString m_destination;
    QString m_partial;
    QString m_graphFile;
    QByteArray m_errorTail;
    QTimer m_limit;
};

} // namespace vvs
