#include "media/render/cubelut.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace vvs {

namespace {

constexpr qint64 LargestCubeSize = 256;

bool allNumbers(const QStringList &parts, qsizetype from, qsizetype count)
{
    if (parts.size() < from + count)
        return false;
    for (qsizetype i = from; i < from + count; ++i) {
        bool ok = false;
        parts.at(i).toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// Reads the file line by line as the check does: each line cut at "#",
// white space collapsed, split into words. A size line (keyword in any
// case) goes to onSize, a row starting with three numbers to onRow and
// every other line to onOther. False when the file cannot be opened.
bool readCubeLines(const QString &path, const std::function<void(int)> &onSize,
                   const std::function<void(const QStringList &)> &onRow,
                   const std::function<void(const QStringList &)> &onOther)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const QStringList parts = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() >= 2 && parts.at(0).compare(QLatin1String("LUT_3D_SIZE"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int size = parts.at(1).toInt(&ok, 10);
            if (ok)
                onSize(size);
            continue;
        }
        if (allNumbers(parts, 0, 3))
            onRow(parts);
        else
            onOther(parts);
    }
    return true;
}

QString normalisedCopyPath(const QFileInfo &source)
{
    const QString key = source.absoluteFilePath() + QLatin1Char('|') + QString::number(source.size())
                        + QLatin1Char('|') + QString::number(source.lastModified().toMSecsSinceEpoch());
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Luts/")
           + QString::fromLatin1(digest) + QStringLiteral(".cube");
}

// "DOMAIN_MIN r g b" or "DOMAIN_MAX r g b" in any case, as ffmpeg spells it.
QString domainLine(const QStringList &parts)
{
    if (parts.size() != 4 || !allNumbers(parts, 1, 3))
        return {};
    const QString keyword = parts.at(0).toUpper();
    if (keyword != QLatin1String("DOMAIN_MIN") && keyword != QLatin1String("DOMAIN_MAX"))
        return {};
    return parts.join(QLatin1Char(' ')).replace(0, keyword.size(), keyword);
}

bool writeNormalisedCopy(const QString &source, const QString &target)
{
    CubeLutSummary summary;
    QStringList domain;
    QByteArray rows;
    const bool read = readCubeLines(
        source, [&summary](int size) { summary.size = size; },
        [&summary, &rows](const QStringList &parts) {
            ++summary.dataRows;
            rows += parts.mid(0, 3).join(QLatin1Char(' ')).toLatin1() + '\n';
        },
        [&domain](const QStringList &parts) {
            const QString line = domainLine(parts);
            if (!line.isEmpty())
                domain << line;
        });
    if (!read || !isUsableCubeLut(summary))
        return false;
    // Rows beyond size^3 are left out: ffmpeg would stop at them anyway.
    qint64 rowsKept = summary.size * summary.size * summary.size;
    qsizetype end = 0;
    while (rowsKept-- > 0)
        end = rows.indexOf('\n', end) + 1;
    rows.truncate(end);

    QByteArray text = "LUT_3D_SIZE " + QByteArray::number(summary.size) + '\n';
    for (const QString &line : std::as_const(domain))
        text += line.toLatin1() + '\n';
    text += rows;
    if (!QDir().mkpath(QFileInfo(target).path()))
        return false;
    QSaveFile file(target);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

// Follows lut3d's own reader (ffmpeg 5.1): lines are skipped up to the first
// that begins with "LUT_3D_SIZE"; after it come size^3 rows of three
// numbers, with only blank lines, "#" comments, "TITLE" and
// "DOMAIN_MIN "/"DOMAIN_MAX " lines between them.
bool lut3dReadsAsIs(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray line;
    bool sized = false;
    qint64 rows = 0;
    const qint64 wanted = size * size * size;
    while (rows < wanted && !file.atEnd()) {
        line = file.readLine();
        if (!sized) {
            sized = line.startsWith("LUT_3D_SIZE");
            if (sized && line.mid(12).trimmed().toLongLong() != size)
                return false;
            continue;
        }
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#') || line.startsWith("TITLE")
            || line.startsWith("DOMAIN_MIN ") || line.startsWith("DOMAIN_MAX "))
            continue;
        if (line.startsWith("DOMAIN_"))
            return false;
        const QList<QByteArray> parts = trimmed.simplified().split(' ');
        if (parts.size() < 3)
            return false;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            parts.at(i).toDouble(&ok);
            if (!ok)
                return false;
        }
        ++rows;
    }
    return sized && rows == wanted;
}

} // namespace

CubeLutSummary readCubeLut(const QString &path)
{
    CubeLutSummary summary;
    readCubeLines(
        path, [&summary](int size) { summary.size = size; },
        [&summary](const QStringList &) { ++summary.dataRows; }, [](const QStringList &) {});
    return summary;
}

bool isUsableCubeLut(const CubeLutSummary &summary)
{
    if (summary.size < 2 || summary.size > LargestCubeSize)
        return false;
    return summary.dataRows >= summary.size * summary.size * summary.size;
}

QString renderableCubeLutPath(const QString &path)
{
    const QFileInfo source(path);
    if (!source.isFile())
        return path;
    // Stills are built on every move of the playhead: read each file once
    // per modification.
    static QMutex mutex;
    static QHash<QString, QString> known;
    const QString copy = normalisedCopyPath(source);
    {
        const QMutexLocker lock(&mutex);
        const QString found = known.value(copy);
        if (!found.isEmpty() && (found == path || QFileInfo::exists(found)))
            return found;
    }
    const CubeLutSummary summary = readCubeLut(path);
    QString renderable = path;
    if (isUsableCubeLut(summary) && !lut3dReadsAsIs(path, summary.size)
        && (QFileInfo::exists(copy) || writeNormalisedCopy(path, copy)))
        renderable = copy;
    const QMutexLocker lock(&mutex);
    known.insert(copy, renderable);
    return renderable;
}

} // namespace vvs
