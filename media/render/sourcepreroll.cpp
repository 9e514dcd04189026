#include "media/render/sourcepreroll.h"

#include "media/render/filternumbers.h"

#include <QFileInfo>

#include <algorithm>

namespace vvs {

namespace {

// Longer than the key frame distance of camcorders (half a second to two
// seconds) and of most broadcast and screen recordings.
constexpr Tick prerollTicks = 3 * TicksPerSecond;

bool seeksWithoutIndex(const QString &path)
{
    static const QStringList suffixes{QStringLiteral("ts"),   QStringLiteral("mts"),  QStringLiteral("m2ts"),
                                      QStringLiteral("m2t"),  QStringLiteral("tod"),  QStringLiteral("mod"),
                                      QStringLiteral("trp"),  QStringLiteral("tp"),   QStringLiteral("mpg"),
                                      QStringLiteral("mpeg"), QStringLiteral("vob")};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

QString seconds(Tick ticks)
{
    return fixedNumber(static_cast<double>(ticks) / TicksPerSecond, 6);
}

} // namespace

Tick seekPreroll(const MediaAsset &asset, Tick start)
{
    if (start <= 0 || asset.kind == MediaKind::Image || !seeksWithoutIndex(asset.path))
        return 0;
    return std::min(start, prerollTicks);
}

QString prerollPictureStep(Tick preroll)
{
    if (preroll <= 0)
        return {};
    // Half a millisecond of slack keeps the picture at the cut should its
    // time come out a hair early after the seek offset's rounding.
    return QStringLiteral("trim=start=%1,setpts=PTS-%2/TB,").arg(seconds(std::max<Tick>(0, preroll - 500)), seconds(preroll));
}

QString prerollSoundStep(Tick preroll)
{
    if (preroll <= 0)
        return {};
    return QStringLiteral("atrim=start=%1,asetpts=PTS-%1/TB,").arg(seconds(preroll));
}

} // namespace vvs
