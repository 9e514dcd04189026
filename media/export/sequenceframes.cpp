/*
 * Keeps the percent signs of a chosen PNG sequence name apart from its frame number, both in the
 * pattern handed to ffmpeg and in the finished files. Both entry points go by the last number
 * pattern of the file name: one doubles the percent signs around it, the other cuts names there to
 * move frames from one sequence name to another.
 */
#include "media/export/sequenceframes.h"

#include "media/export/outputcommit.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vvs {

namespace {

QString doubledPercents(QString text)
{
    return text.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

// The parts of a sequence's file name around its frame number pattern.
struct SequenceName
{
    QString before;
    QString after;
};

// The last %d-style frame number pattern of a file name.
QRegularExpressionMatch lastNumberPattern(const QString &name)
{
    static const QRegularExpression numberPattern(QStringLiteral("%\\d*d"));
    QRegularExpressionMatch last;
    for (auto it = numberPattern.globalMatch(name); it.hasNext();)
        last = it.next();
    return last;
}

// Takes "shot%d_%04d.png" apart into "shot%d_" and ".png". Percent signs stay single here, as in
// the files ffmpeg has written.
SequenceName sequenceName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QRegularExpressionMatch last = lastNumberPattern(name);
    if (!last.hasMatch())
        return {name, QString()};
    return {name.left(last.capturedStart()), name.mid(last.capturedEnd())};
}

} // namespace

QString pngSequencePattern(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    // "50%_%04d.png" becomes "50%%_%04d.png".
    const QRegularExpressionMatch last = lastNumberPattern(name);
    if (!last.hasMatch())
        return doubledPercents(path);
    return doubledPercents(folder) + doubledPercents(name.left(last.capturedStart())) + last.captured()
           + doubledPercents(name.mid(last.capturedEnd()));
}

bool renameSequenceFrames(const QString &workFolder, const QString &fromPath, const QString &toPath)
{
    const SequenceName from = sequenceName(fromPath);
    const SequenceName to = sequenceName(toPath);
    const QDir work(workFolder);
    for (const QString &name : work.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!name.startsWith(from.before) || !name.endsWith(from.after))
            continue;
        // For "a_0007.png" between "a_" and ".png" this takes 10 - 2 - 4 = 4 characters, "0007",
        // as text, so leading zeros survive.
        const QString number = name.mid(from.before.size(), name.size() - from.before.size() - from.after.size());
        if (!moveFile(work.filePath(name), work.filePath(to.before + number + to.after)))
            return false;
    }
    return true;
}

} // namespace vvs
