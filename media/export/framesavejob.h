#pragma once

#include "document/model.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace vvs {

class Project;
class ProcessRunner;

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
    // nothing to render there, a run is already going or ffmpeg cannot start.
    bool start(const Project &project, Tick at, const QString &path, QString *error = nullptr);
    // Ends the run; finished() does not come, and nothing is written.
    void cancel();
    bool isRunning() const { return m_runner != nullptr; }
    QString destination() const { return m_destination; }

    // A run that has not ended after this long is stopped and reported.
    void setTimeLimit(int milliseconds) { m_limit.setInterval(milliseconds); }

signals:
    // ok: the file is in place. Otherwise the message says why.
    void finished(bool ok, const QString &message);

private:
    void onEnded(bool ok, const QString &reason);
    void onTimeLimit();
    void dropRun();

    ProcessRunner *m_runner = nullptr;
    QString m_destination;
    QString m_graphFile;
    QTimer m_limit;
};

} // namespace vvs
