#include "media/export/ffmpeglogscan.h"

#include "app/text/translation.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace vvs {

namespace {

// Longer lines (ffmpeg quotes whole filter graphs) are kept only in part.
constexpr qsizetype MaxKeptLine = 600;

// "key=value" lines of -progress and the running status line are not log;
// the status line pads its values with spaces ("bitrate=  99.8kbits/s").
bool isProgressLine(const QString &line)
{
    static const QRegularExpression progress(QStringLiteral("^[a-z_0-9]+= *\\S*$"));
    return progress.match(line).hasMatch() || line.startsWith(QLatin1String("frame="))
           || line.startsWith(QLatin1String("size="));
}

// "vendor_id       : [0][0][0][0]": a stream's metadata, never a reason.
bool isMetadataLine(const QString &line)
{
    static const QRegularExpression metadata(QStringLiteral("^[A-Za-z0-9_.\\-]+\\s+:(\\s|$)"));
    return metadata.match(line).hasMatch();
}

bool readsLikeError(const QString &line)
{
    static const QRegularExpression error(
        QStringLiteral("error|invalid|failed|cannot|could not|unable|not found|no such|does not|"
                       "more samples than|unsupported|refused|denied|matches no streams"),
        QRegularExpression::CaseInsensitiveOption);
    return error.match(line).hasMatch();
}

// Lines that name the cause itself: the first of them is the answer.
bool namesCause(const QString &line)
{
    static const QRegularExpression cause(
        QStringLiteral("No space left on device|Disk quota exceeded|Permission denied|Read-only file system|"
                       "File too large|Cannot allocate memory|matches no streams|No such file or directory"),
        QRegularExpression::CaseInsensitiveOption);
    return cause.match(line).hasMatch();
}

// What ffmpeg prints on the way out of any failure, after the reason.
bool isGenericEnding(const QString &line)
{
    static const QRegularExpression ending(
        QStringLiteral("^Conversion failed!?$|^Exiting normally|received signal|^Error initializing complex filters|"
                       "^Error marking filters as finished|^Error while filtering|^Error closing file|"
                       "^Terminating thread|^Failed to inject frame|^Error while processing the decoded data"),
        QRegularExpression::CaseInsensitiveOption);
    return ending.match(line).hasMatch();
}

// What demuxers and decoders print when a file is cut short or corrupt.
bool reportsDamage(const QString &line)
{
    static const QRegularExpression damage(
        QStringLiteral("partial file|Invalid data found when processing input|Error while decoding stream|"
                       "corrupt|truncat|error while decoding MB|concealing \\d+|Packet mismatch|"
                       "Header missing|overread"),
        QRegularExpression::CaseInsensitiveOption);
    return damage.match(line).hasMatch();
}

QString kept(const QString &line)
{
    return line.size() > MaxKeptLine ? line.left(MaxKeptLine) + QStringLiteral("…") : line;
}

} // namespace

QString undecodableInputMessage(const QString &path)
{
    return tr("「%1」を読み込めません。ファイルが壊れているか、読めない形式です（同じ読み込みエラーが続いたため止めました）")
        .arg(QDir::toNativeSeparators(path));
}

QString FfmpegLogScanner::failureSentence() const
{
    if (!stuck.isEmpty())
        return undecodableInputMessage(stuck);
    return missingStream;
}

void FfmpegLogScanner::startRun(const QStringList &inputPaths)
{
    inputs = inputPaths;
    pending.clear();
    causeLine.clear();
    lastError.clear();
    lastGenericEnd.clear();
    lastLine.clear();
    repeatedInput = -1;
    repeats = 0;
    lastOutTime.clear();
    stuck.clear();
    listedKinds = QStringList(inputs.size(), QString());
    missingStream.clear();
    sinceOutput.start();
    inputsListed = 0;
    lastLineWasError = false;
}

bool FfmpegLogScanner::checkSilence(qint64 silentMs)
{
    if (stuck.isEmpty() && lastLineWasError && sinceOutput.isValid() && sinceOutput.elapsed() >= silentMs
        && inputsListed < inputs.size())
        stuck = inputs.at(inputsListed);
    return !stuck.isEmpty();
}

void FfmpegLogScanner::setStuckLimits(int repeatCount, int ms)
{
    stuckRepeats = repeatCount;
    stuckMs = ms;
}

void FfmpegLogScanner::add(const QString &text)
{
    if (!text.isEmpty())
        sinceOutput.start();
    pending += text;
    qsizetype start = 0;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const QChar c = pending.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        addLine(pending.mid(start, i - start).trimmed());
        start = i + 1;
    }
    pending.remove(0, start);
    // A line without end is kept only in part, like any long line.
    if (pending.size() > 4 * MaxKeptLine)
        pending.truncate(MaxKeptLine + 1);
}

void FfmpegLogScanner::addLine(const QString &line)
{
    if (line.isEmpty())
        return;
    if (isProgressLine(line)) {
        noteProgress(line);
        return;
    }
    if (isMetadataLine(line))
        return;
    noteStreamListing(line);
    lastLine = kept(line);
    lastLineWasError = readsLikeError(line) || reportsDamage(line);
    if (causeLine.isEmpty() && namesCause(line))
        causeLine = kept(line);
    if (line.contains(QLatin1String("matches no streams")))
        noteMissingStream(line);
    if (isGenericEnding(line))
        lastGenericEnd = lastLine;
    else if (readsLikeError(line))
        lastError = lastLine;
    if (!reportsDamage(line))
        return;
    static const QRegularExpression stream(QStringLiteral("stream #(\\d+):\\d+"));
    const QRegularExpressionMatch match = stream.match(line);
    if (match.hasMatch()) {
        markDamaged(match.captured(1).toInt());
        noteDecodeError(match.captured(1).toInt());
    } else if (inputs.size() == 1) {
        markDamaged(0);
    } else {
        unattributedDamage = true;
    }
}

void FfmpegLogScanner::noteProgress(const QString &line)
{
    // A stuck run prints no new output time; one that moves on is reading
    // past its damage.
    if (!line.startsWith(QLatin1String("out_time_us=")) || line == lastOutTime)
        return;
    lastOutTime = line;
    repeatedInput = -1;
    repeats = 0;
}

void FfmpegLogScanner::noteDecodeError(int input)
{
    if (input != repeatedInput) {
        repeatedInput = input;
        repeats = 0;
        repeatingFor.start();
    }
    ++repeats;
    if (stuck.isEmpty() && repeats >= stuckRepeats && repeatingFor.elapsed() >= stuckMs && input >= 0
        && input < inputs.size())
        stuck = inputs.at(input);
}

void FfmpegLogScanner::noteStreamListing(const QString &line)
{
    // "Stream #1:0(und): Audio: aac ..." under "Input #1"; output streams are
    // listed the same way under "Output #0" and do not count.
    static const QRegularExpression input(QStringLiteral("^Input #(\\d+),"));
    static const QRegularExpression stream(QStringLiteral("^Stream #(\\d+):\\d+\\S*: (Video|Audio):"));
    if (line.startsWith(QLatin1String("Output #"))) {
        listingInputs = false;
        return;
    }
    const QRegularExpressionMatch opened = input.match(line);
    if (opened.hasMatch()) {
        listingInputs = true;
        inputsListed = std::max(inputsListed, opened.captured(1).toInt() + 1);
        return;
    }
    const QRegularExpressionMatch match = stream.match(line);
    if (!listingInputs || !match.hasMatch())
        return;
    const int index = match.captured(1).toInt();
    if (index >= 0 && index < listedKinds.size())
        listedKinds[index] += match.captured(2) == QLatin1String("Video") ? QLatin1Char('v') : QLatin1Char('a');
}

void FfmpegLogScanner::noteMissingStream(const QString &line)
{
    static const QRegularExpression specifier(QStringLiteral("Stream specifier ':([va])'"));
    const QRegularExpressionMatch match = specifier.match(line);
    if (!match.hasMatch())
        return;
    const QString kind = match.captured(1);
    // The graph quotes its inputs as "[3:v]"; the ones ffmpeg listed
    // without such a stream are the culprits.
    QStringList names;
    const QRegularExpression label(QStringLiteral("\\[(\\d+):%1\\]").arg(kind));
    for (auto it = label.globalMatch(line); it.hasNext();) {
        const int index = it.next().captured(1).toInt();
        if (index < 0 || index >= inputs.size() || listedKinds.at(index).contains(kind))
            continue;
        const QString name = QDir::toNativeSeparators(inputs.at(index));
        if (!names.contains(name))
            names << name;
    }
    const QString stream = kind == QLatin1String("v") ? tr("映像") : tr("音声");
    missingStream = names.isEmpty()
                        ? tr("素材のどれかに、使われている%1のストリームがありません。素材を読み込み直してください").arg(stream)
                        : tr("「%1」に%2のストリームがありません。ファイルが差し替えられた可能性があります。素材を読み込み直してください")
                              .arg(names.join(QStringLiteral("」「")), stream);
}

void FfmpegLogScanner::markDamaged(int input)
{
    if (input < 0 || input >= inputs.size()) {
        unattributedDamage = true;
        return;
    }
    if (!damaged.contains(inputs.at(input)))
        damaged << inputs.at(input);
}

QString FfmpegLogScanner::lastProblemLine() const
{
    if (!causeLine.isEmpty())
        return causeLine;
    if (!lastError.isEmpty())
        return lastError;
    // Any other line (the banner, stream listings, "Press [q] to stop")
    // says nothing of why; a run killed from outside ends on such lines.
    return lastGenericEnd;
}

QStringList FfmpegLogScanner::inputPaths(const QStringList &arguments)
{
    QStringList paths;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-i"))
            paths << arguments.at(++i);
    }
    return paths;
}

} // namespace vvs
