#pragma once

#include <QFile>
#include <QString>

namespace vvs {

// The export log: "export.log" in the "logs" folder of the application's
// local data. Each export starts it afresh, so after a failure it holds that
// export's command line and everything FFmpeg printed.
class ExportLog
{
public:
    static QString path();

    void begin();
    void append(const QString &line);
    void end();

private:
    QFile file;
};

} // namespace vvs
