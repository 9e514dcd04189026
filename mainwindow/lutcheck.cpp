/*
 * Scans a .cube file line by line into a declared size and a row count, then judges from those two
 * numbers whether the table is complete. A file that cannot be opened yields the zero summary,
 * which the size test refuses.
 */
#include "mainwindow/lutcheck.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

namespace vvs {

namespace {

// Above this, size^3 leaves 64 bits.
constexpr qint64 LargestCubeSize = 2097151;

} // namespace

CubeLutSummary readCubeLut(const QString &path)
{
    CubeLutSummary summary;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return summary;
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
                summary.size = size;
            continue;
        }
        // Keyword lines with three values, such as DOMAIN_MIN 0 0 0, are not counted because their
        // first word is not a number.
        if (parts.size() >= 3) {
            bool ok0 = false, ok1 = false, ok2 = false;
            parts.at(0).toDouble(&ok0);
            parts.at(1).toDouble(&ok1);
            parts.at(2).toDouble(&ok2);
            if (ok0 && ok1 && ok2)
                ++summary.dataRows;
        }
    }
    return summary;
}

bool isUsableCubeLut(const CubeLutSummary &summary)
{
    if (summary.size < 2 || summary.size > LargestCubeSize)
        return false;
    // Size 33 needs 33 * 33 * 33 = 35937 rows; surplus rows are accepted.
    return summary.dataRows >= summary.size * summary.size * summary.size;
}

} // namespace vvs
