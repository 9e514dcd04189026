#pragma once

#include "document/model.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QUuid>

namespace vvs {

// Strip images of video assets, read once per asset from the filmstrip
// folder. A failed load is remembered (null pixmap) until the entry is
// dropped, so the widget asks for a strip only once.
class TimelineFilmstripCache
{
public:
    static constexpr int TileCount = 60;
    static constexpr int TileWidth = 64;
    static constexpr int TileHeight = 36;

    QString directory() const { return m_directory; }
    void setDirectory(const QString &folder); // forgets every strip
    void invalidate(const QUuid &assetId);

    // The asset's strip; *failedNow is set when this call tried to load it
    // and could not.
    const QPixmap &strip(const MediaAsset &asset, bool *failedNow);

    // Tile k of a loaded strip scaled to the size, kept for the next paint.
    QPixmap scaledTile(const QUuid &assetId, const QPixmap &strip, int k, QSize size);

    qint64 bytes() const;

private:
    struct TileKey
    {
        QUuid assetId;
        int tile = 0;
        int width = 0;
        int height = 0;
        friend bool operator==(const TileKey &, const TileKey &) = default;
        friend size_t qHash(const TileKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.assetId, key.tile, key.width, key.height);
        }
    };
    static constexpr qint64 ScaledTileBudgetBytes = 4 * 1024 * 1024;

    QString m_directory;
    QHash<QUuid, QPixmap> m_strips;
    QCache<TileKey, QPixmap> m_scaledTiles{ScaledTileBudgetBytes};
};

// Identifies one fixed-width tile of a clip's waveform image, with the
// values the image depends on, so a changed clip never reuses old tiles.
struct WaveformTileKey
{
    QUuid clipId;
    QUuid assetId;
    Tick sourceIn = 0;
    Tick sourceOut = 0;
    int width = 0;
    int height = 0;
    int tile = 0;
    bool reversed = false;

    friend bool operator==(const WaveformTileKey &, const WaveformTileKey &) = default;
};
size_t qHash(const WaveformTileKey &key, size_t seed = 0);

// Waveform samples per asset (read once) and the waveform image of each
// clip, kept as tiles of TileWidth pixels. Only the tiles that were drawn
// are made, and the least recently drawn go first once the budget is
// full: a whole-clip image at high zoom would be hundreds of megabytes.
class TimelineWaveformCache
{
public:
    static constexpr int TileWidth = 256;
    static constexpr qint64 TileBudgetBytes = 16 * 1024 * 1024; // three full views

    TimelineWaveformCache();

    // The asset's waveform values: the peak magnitude of every 5 ms (200 a
    // second), signed 16-bit little-endian.
    // Empty when the file is missing or unreadable (also remembered).
    const QList<qint16> &samples(const MediaAsset &asset);
    // Drops the asset's samples and tiles: its file was made again.
    void forget(const QUuid &assetId);

    // Tile `tile` of the clip's waveform image of width x height; null when
    // the asset has no samples.
    QPixmap tile(const Clip &clip, const MediaAsset &asset, int width, int height, int tile);

    qint64 bytes() const;

    // Pixel columns [fromX, fromX + columns) of the clip's whole waveform
    // image of width x height drawn from the samples.
    static QImage renderColumns(const QList<qint16> &samples, const Clip &clip, int width, int height,
                                int fromX, int columns);

private:
    QHash<QUuid, QList<qint16>> m_samples;
    QCache<WaveformTileKey, QPixmap> m_tiles;
    qint64 m_sampleBytes = 0;
};

} // namespace vvs
