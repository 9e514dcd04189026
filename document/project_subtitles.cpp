// Project operations that exchange subtitles with SubRip files.

#include "document/project.h"

#include "app/text/translation.h"
#include "document/drawabletext.h"
#include "document/durablewrite.h"
#include "document/subrip.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace vvs {

namespace {

// One cue's start, end and text, read from a block of lines; false when
// the block is not a usable cue.
bool readCue(QStringList lines, Tick *start, Tick *end, QString *text)
{
    // Blank lines before the number must not make it the timing line.
    while (!lines.isEmpty() && lines.constFirst().trimmed().isEmpty())
        lines.removeFirst();
    if (lines.size() < 2)
        return false;
    const int timingLine = lines.constFirst().contains(QLatin1String("-->")) ? 0 : 1;
    const QStringList times = lines.at(timingLine).split(QLatin1String("-->"));
    if (times.size() != 2)
        return false;
    *start = parseSrtTime(times.at(0));
    *end = parseSrtTime(times.at(1));
    if (*start < 0 || *start >= *end)
        return false;
    *text = lines.mid(timingLine + 1).join(QLatin1Char('\n')).trimmed();
    return !text->isEmpty();
}

} // namespace

bool Project::exportSrt(const QString &path, QString *error) const
{
    QList<const Clip *> cues;
    for (const Track &track : tracks) {
        if (track.kind != TrackKind::Subtitle)
            continue;
        for (const Clip &clip : track.clips)
            cues << &clip;
    }
    std::stable_sort(cues.begin(), cues.end(),
                     [](const Clip *a, const Clip *b) { return a->timelineStart < b->timelineStart; });

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QString text;
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const Clip &clip = *cues.at(i);
        text += QString::number(i + 1) + QLatin1Char('\n') + formatSrtTime(clip.timelineStart)
                + QLatin1String(" --> ") + formatSrtTime(clip.timelineStart + clipDuration(clip)) + QLatin1Char('\n')
                + clip.text + QLatin1String("\n\n");
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string();
        return false;
    }
    if (!writeThroughToDisk(file, error))
        return false;
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool Project::importSrt(const QString &path, QString *error)
{
    // Read as bytes: text mode would drop lone CR line ends before they
    // can be turned into line breaks.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QString text = decodeSubtitleText(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Mis-decoded files can hold control bytes that no title can draw. They
    // go before the cues are found: a line holding only such bytes is then
    // the blank line it looks like, as it is when the export is read again.
    text = withoutControlCharacters(text);

    QUuid trackId;
    for (const Track &track : std::as_const(tracks)) {
        if (track.kind == TrackKind::Subtitle) {
            trackId = track.id;
            break;
        }
    }
    if (trackId.isNull())
        trackId = addTrack(TrackKind::Subtitle, tr("字幕"));

    static const QRegularExpression blockBreak(QStringLiteral("\\n\\s*\\n"));
    int added = 0;
    for (const QString &block : text.split(blockBreak, Qt::SkipEmptyParts)) {
        Tick start = 0;
        Tick end = 0;
        QString cueText;
        if (!readCue(block.split(QLatin1Char('\n')), &start, &end, &cueText))
            continue;
        // A locked track refuses every clip: only cues really added count.
        if (!addTextClip(trackId, start, end - start, cueText).isNull())
            ++added;
    }
    if (added > 0)
        return true;
    if (error)
        *error = tr("有効なSRT字幕が見つかりませんでした");
    return false;
}

} // namespace vvs
