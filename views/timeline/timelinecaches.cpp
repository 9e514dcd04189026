/*
 * Holds filmstrip and waveform data between paints. Both caches read an asset's file on first
 * request and remember a failure as an empty value, so a file made later is noticed only after the
 * entry is dropped. The scaled and rendered tiles live in a QCache with their byte size as cost
 * and can be evicted, while whole strips and samples stay until they are dropped explicitly.
 */
#include "views/timeline/timelinecaches.h"

#include "media/services/filmstripservice.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace vvs {

namespace {

constexpr double WaveformSamplesPerSecond = 200.0;

qint64 pixmapBytes(const QPixmap &pixmap)
{
    // Depth is in bits, so a 64 x 36 tile at 32 bits counts 9216 bytes. The first factor is
    // widened so the product is computed in 64 bits.
    return pixmap.isNull() ? 0 : qint64(pixmap.width()) * pixmap.height() * pixmap.depth() / 8;
}

} // namespace

// ---- Strip images ------------------------------------------------------------

void TimelineFilmstripCache::setDirectory(const QString &folder)
{
    m_directory = folder;
    m_strips.clear();
    m_scaledTiles.clear();
}

void TimelineFilmstripCache::invalidate(const QUuid &assetId)
{
    m_strips.remove(assetId);
    // One asset can have tiles in several sizes, so every key is checked. The key list is a copy,
    // which makes removal during the loop possible.
    const QList<TileKey> keys = m_scaledTiles.keys();
    for (const TileKey &key : keys) {
        if (key.assetId == assetId)
            m_scaledTiles.remove(key);
    }
}

// The reference points into m_strips, so don't hold it across a call that adds or removes strips.
const QPixmap &TimelineFilmstripCache::strip(const MediaAsset &asset, bool *failedNow)
{
    *failedNow = false;
    auto found = m_strips.find(asset.id);
    if (found == m_strips.end()) {
        QPixmap loaded;
        if (!loaded.load(FilmstripService::stripPathFor(asset, m_directory)))
            loaded = QPixmap();
        *failedNow = loaded.isNull();
        // A null pixmap is stored as well, which is why *failedNow is true only on the call that
        // tried the load.
        found = m_strips.insert(asset.id, loaded);
    }
    return found.value();
}

QPixmap TimelineFilmstripCache::scaledTile(const QUuid &assetId, const QPixmap &strip, int k, QSize size)
{
    const TileKey key{assetId, k, size.width(), size.height()};
    if (const QPixmap *cached = m_scaledTiles.object(key))
        return *cached;
    auto *tile = new QPixmap(strip.copy(k * TileWidth, 0, TileWidth, TileHeight).scaled(size, Qt::IgnoreAspectRatio));
    // Copied before the insert because QCache owns the tile from then on and deletes it at once if
    // its cost exceeds the whole budget.
    const QPixmap result = *tile;
    m_scaledTiles.insert(key, tile, std::max<qint64>(1, pixmapBytes(*tile)));
    return result;
}

qint64 TimelineFilmstripCache::bytes() const
{
    qint64 total = m_scaledTiles.totalCost();
    for (const QPixmap &strip : m_strips)
        total += pixmapBytes(strip);
    return total;
}

// ---- Waveforms ---------------------------------------------------------------

size_t qHash(const WaveformTileKey &key, size_t seed)
{
    return qHashMulti(seed, key.clipId, key.assetId, key.sourceIn, key.sourceOut, key.width, key.height,
                      key.tile, key.reversed);
}

TimelineWaveformCache::TimelineWaveformCache()
    : m_tiles(TileBudgetBytes)
{
}

const QList<qint16> &TimelineWaveformCache::samples(const MediaAsset &asset)
{
    auto found = m_samples.find(asset.id);
    if (found != m_samples.end())
        return found.value();

    QList<qint16> values;
    QFile file(asset.waveformPath);
    if (!asset.waveformPath.isEmpty() && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        const qsizetype count = bytes.size() / 2; // a trailing odd byte is ignored
        values.resize(count);
        for (qsizetype i = 0; i < count; ++i)
            values[i] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
    }
    // Running total that forget reduces by the same amount, so bytes() need not walk the samples.
    m_sampleBytes += values.size() * qint64(sizeof(qint16));
    return m_samples.insert(asset.id, values).value();
}

void TimelineWaveformCache::forget(const QUuid &assetId)
{
    const auto found = m_samples.constFind(assetId);
    if (found != m_samples.constEnd()) {
        m_sampleBytes -= found->size() * qint64(sizeof(qint16));
        m_samples.erase(found);
    }
    const QList<WaveformTileKey> keys = m_tiles.keys();
    for (const WaveformTileKey &key : keys) {
        if (key.assetId == assetId)
            m_tiles.remove(key);
    }
}

QPixmap TimelineWaveformCache::tile(const Clip &clip, const MediaAsset &asset, int width, int height,
                                    int tile)
{
    const WaveformTileKey key{clip.id, asset.id, clip.sourceIn, clip.sourceOut, width, height, tile,
                              clip.reverse};
    if (const QPixmap *cached = m_tiles.object(key))
        return *cached;

    // This null result is not cached as a tile, but the empty sample list is, so the next paint
    // does not open the file again.
    const QList<qint16> &values = samples(asset);
    if (values.isEmpty())
        return QPixmap();
    const int fromX = tile * TileWidth;
    // The last tile is narrower: at width 600, tile 2 starts at 512 and has 88 columns, and tile 3
    // has none.
    const int columns = std::min(TileWidth, width - fromX);
    if (columns <= 0)
        return QPixmap();
    auto *made = new QPixmap(QPixmap::fromImage(renderColumns(values, clip, width, height, fromX, columns)));
    const QPixmap result = *made;
    m_tiles.insert(key, made, std::max<qint64>(1, pixmapBytes(*made)));
    return result;
}

qint64 TimelineWaveformCache::bytes() const
{
    return m_sampleBytes + m_tiles.totalCost();
}

QImage TimelineWaveformCache::renderColumns(const QList<qint16> &samples, const Clip &clip, int width,
                                            int height, int fromX, int columns)
{
    QImage image(std::max(1, columns), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (width <= 4 || height <= 0 || samples.isEmpty())
        return image;

    // The stroke colour (255, 255, 255, 170) over a transparent image.
    const QRgb stroke = qPremultiply(qRgba(255, 255, 255, 170));
    const int mid = height / 2;
    // Largest bar length on each side of the middle: height 40 gives mid 20 and reach 15, and
    // heights below 16 use 2.
    const int reach = mid < 8 ? 2 : mid - 5;
    // Ticks are divided by 1e6 to get seconds, so a source range of 2,000,000 ticks spans 400
    // samples.
    const double span = std::max<Tick>(0, clip.sourceOut - clip.sourceIn) / 1e6 * WaveformSamplesPerSecond;
    const double base = clip.sourceIn / 1e6 * WaveformSamplesPerSecond;
    const qsizetype n = samples.size();

    for (int px = fromX; px < fromX + columns; ++px) {
        // A reversed clip mirrors the columns: pixel px shows column w - px.
        const int c = clip.reverse ? width - px : px;
        // Leaves the outermost columns of the clip empty: at width 100 only 2 to 97 are drawn.
        if (c < 2 || c > width - 3)
            continue;
        // Each column covers its own share of the samples: with a span of 512, a width of 128 and
        // base 0, column 32 reads samples 128 to 131.
        qsizetype first = qsizetype(double(c) / width * span + base);
        first = std::max<qsizetype>(0, std::min(first, n - 1));
        qsizetype end = qsizetype(double(c + 1) / width * span + base);
        // At least one sample is read per column, even when zoomed in so far that several columns
        // share one. Past the end of the data the last sample repeats.
        end = std::max(first + 1, std::min(end, n));
        int peak = 0;
        for (qsizetype i = first; i < end; ++i)
            peak = std::max(peak, std::abs(int(samples.at(i))));
        // The peak is at most 32768, as the absolute value is taken in int, so the result never
        // exceeds reach. A peak of 16384 with reach 15 gives 7.
        const int u = peak * reach / 32768;
        const int top = std::max(0, mid - u);
        const int bottom = std::min(height - 1, mid + u);
        const int x = px - fromX;
        for (int y = top; y <= bottom; ++y)
            reinterpret_cast<QRgb *>(image.scanLine(y))[x] = stroke;
    }
    return image;
}

} // namespace vvs
