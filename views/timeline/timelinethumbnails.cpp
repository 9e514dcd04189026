// TimelineWidget: filmstrip tiles and waveforms inside clip bodies. The
// images come from TimelineFilmstripCache and TimelineWaveformCache; only
// the parts inside the exposed rectangle are drawn or made.

#include "views/timeline/timelinewidget.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vvs {

// Returns the height of the tiles, or 0 when none were drawn.
int TimelineWidget::drawFilmstrip(QPainter &painter, const Clip &clip, const MediaAsset &asset, const QRect &r,
                                  const QRect &exposed)
{
    if (m_filmstrips.directory().isEmpty() || asset.kind != MediaKind::Video)
        return 0;
    bool failedNow = false;
    const QPixmap &strip = m_filmstrips.strip(asset, &failedNow);
    if (failedNow)
        emit filmstripNeeded(asset.id);
    if (strip.isNull() || asset.duration <= 0)
        return 0;

    const bool withWaveform = (asset.hasAudio || asset.kind == MediaKind::Audio) && !asset.waveformPath.isEmpty();
    // A waveform leaves the strip half the clip's height, otherwise it gets two thirds: 30 or 40
    // of 60 pixels, before the other limits.
    const int area = withWaveform ? r.height() / 2 : 2 * r.height() / 3;
    const int th = std::min({TimelineFilmstripCache::TileHeight, area, r.height() - 8});
    if (th < 10 || r.width() < 12)
        return 0;
    // Keeps the tile's proportions. The minimum of 8 also keeps the loop's step and the division
    // below from being 0.
    const int tw = std::max(8, int(double(th) / TimelineFilmstripCache::TileHeight
                                   * TimelineFilmstripCache::TileWidth));

    painter.save();
    QPainterPath clipPath;
    clipPath.addRoundedRect(r.adjusted(2, 2, -2, -2), 3, 3);
    painter.setClipPath(clipPath, Qt::IntersectClip);

    const double durationSeconds = std::max(asset.duration / 1e6, 0.001);
    const double sourceSeconds = std::max<Tick>(0, clip.sourceOut - clip.sourceIn) / 1e6;
    // Tiles keep their places along the clip; those wholly outside the
    // exposed part are skipped.
    int x = r.left() + 2;
    // Skips whole tiles and starts one early to cover the exposed edge. With x at 2, tiles of 50
    // and exposure from 230, x becomes 152, still on the clip's own grid.
    if (exposed.left() > x + tw)
        x += (exposed.left() - x) / tw * tw - tw;
    const int stop = std::min(r.right() - 1, exposed.right() + 1);
    for (; x < stop; x += tw) {
        // The tile's middle as a fraction of the clip's width, mirrored for reversed clips, picks
        // the source time.
        double f = double(x + tw / 2 - r.left()) / std::max(1, r.width());
        if (clip.reverse)
            f = 1 - f;
        // A frozen clip shows its one frame all along.
        const double ts = clip.freezeFrame ? clip.freezeFrameAt / 1e6 : clip.sourceIn / 1e6 + sourceSeconds * f;
        // A time at the very end of the asset would give TileCount, one past the last tile.
        const int k = std::clamp(int(ts / durationSeconds * TimelineFilmstripCache::TileCount), 0,
                                 TimelineFilmstripCache::TileCount - 1);
        painter.drawPixmap(x, r.top() + 2, m_filmstrips.scaledTile(asset.id, strip, k, QSize(tw, th)));
    }
    painter.restore();
    return th;
}

void TimelineWidget::invalidateWaveform(const QUuid &assetId)
{
    // Dropping the stored images makes the next paint ask for new ones.
    m_waveforms.forget(assetId);
    update();
}

void TimelineWidget::drawWaveform(QPainter &painter, const Clip &clip, const MediaAsset &asset, const QRect &area,
                                  const QRect &exposed)
{
    const int tileWidth = TimelineWaveformCache::TileWidth;
    // Tiles are numbered from the area's left edge, so the exposed range is first made relative to
    // it.
    const int from = std::max(0, exposed.left() - area.left()) / tileWidth;
    const int to = std::min(area.width() - 1, exposed.right() - area.left());
    // The exposed part lies wholly left of the area, or the area has no width.
    if (to < 0)
        return;
    for (int tile = from; tile <= to / tileWidth; ++tile) {
        const QPixmap image = m_waveforms.tile(clip, asset, area.width(), area.height(), tile);
        // One missing image ends the drawing; later tiles are not tried.
        if (image.isNull())
            return;
        painter.drawPixmap(area.left() + tile * tileWidth, area.top(), image);
    }
}

} // namespace vvs
