/*
 * Packs asset and preset ids into drag data and reads them back, so both ends of a drag share one
 * format. Asset ids travel as UTF-8 text with one braced id per line, while a preset is a single
 * string whose kind is told by its MIME type.
 */
#include "views/timeline/timelinedragpayloads.h"

#include <QMimeData>
#include <QStringList>

namespace vvs {

QMimeData *makeAssetDragData(const QList<QUuid> &assetIds)
{
    QStringList lines;
    lines.reserve(assetIds.size());
    for (const QUuid &id : assetIds)
        lines << id.toString(QUuid::WithBraces);
    // Created without a parent, so the caller owns it until it is handed on, for example to a
    // QDrag.
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(AssetIdsMimeType), lines.join(QLatin1Char('\n')).toUtf8());
    return data;
}

QMimeData *makePresetDragData(const char *mimeType, const QString &presetId, const QString &visibleText)
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(mimeType), presetId.toUtf8());
    if (!visibleText.isEmpty())
        data->setText(visibleText);
    return data;
}

QList<QUuid> assetIdsFromDragData(const QMimeData &data)
{
    QList<QUuid> ids;
    const QString text = QString::fromUtf8(data.data(QString::fromLatin1(AssetIdsMimeType)));
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Text that is no UUID parses to a null id and is skipped, while the other lines still
        // count.
        const QUuid id(line.trimmed());
        if (!id.isNull())
            ids << id;
    }
    return ids;
}

QString presetIdFromDragData(const QMimeData &data, const char *mimeType)
{
    return QString::fromUtf8(data.data(QString::fromLatin1(mimeType)));
}

// Looks only at the offered formats, so a payload accepted here may still yield no ids.
bool offersTimelineDrop(const QMimeData &data)
{
    for (const char *type : {AssetIdsMimeType, TransitionMimeType, OverlayPresetMimeType, AudioPresetMimeType,
                             MaskPresetMimeType}) {
        if (data.hasFormat(QString::fromLatin1(type)))
            return true;
    }
    return false;
}

} // namespace vvs
