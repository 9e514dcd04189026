#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace vvs {

class ProcessRunner;

// Results of the encoder test by encoder name, kept for the rest of the run:
// an encoder that failed once is not tried again until the next start.
QHash<QString, bool> &encoderProbeCache();

// Whether this machine can encode with the named FFmpeg encoder: a short
// black clip is encoded and discarded, blocking for up to 15 s the first time
// a name is asked for. The empty name (the CPU) is always usable. The
// window never calls it for a name not yet answered: it asks EncoderTests.
bool isEncoderUsable(const QString &encoderName);

// The same test for the window, in the background, one encoder at a time.
// A driver that hangs holds the test for up to 15 s, and nothing the user
// sees waits for that: the answer arrives as answered() and goes into the
// same cache.
class EncoderTests : public QObject
{
    Q_OBJECT

public:
    static constexpr int TimeoutMs = 15000;

    // The one set of tests, made on first use on the GUI thread.
    static EncoderTests &instance();

    // The cached answer for the name; none while it is unknown. The empty
    // name (the CPU) is always usable.
    static std::optional<bool> answer(const QString &encoderName);
    // Tests the name unless it is answered or under test.
    void request(const QString &encoderName);
    bool isTesting(const QString &encoderName) const;

signals:
    void answered(const QString &encoderName, bool usable);

private:
    explicit EncoderTests(QObject *parent);
    void startNext();
    void runFinished(bool ok);

    ProcessRunner *runner;
    QTimer timeout;
    QStringList queue;
    QString testing;
};

} // namespace vvs
