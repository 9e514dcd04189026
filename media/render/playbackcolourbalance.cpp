#include "media/render/playbackcolourbalance.h"

#include "media/render/filternumbers.h"
#include "media/render/rendereffects.h"

namespace vvs {

namespace {

// A value as the filter is given it, or empty where it shifts nothing.
struct ChannelBalance
{
    QString shadows;
    QString midtones;
    QString highlights;
    bool neutral() const { return shadows.isEmpty() && midtones.isEmpty() && highlights.isEmpty(); }
};

ChannelBalance channelBalance(const Effect &effect, const char *channel)
{
    const auto value = [&effect, channel](const char *range) {
        const QString text = fixedNumber(effectParameter(effect, QLatin1String(range) + QLatin1String(channel), 0), 4);
        return text == fixedNumber(0, 4) ? QString() : text;
    };
    return {value("shadow"), value("midtone"), value("highlight")};
}

// One output level from the channel's level x and the lightness y (the
// largest plus the smallest level of the pixel, 0 to 510), in the filter's
// own terms: each range's shift is weighted by how far the lightness lies
// in it, the level is clipped, and the result rounded to a whole level.
QString levelExpression(const ChannelBalance &balance)
{
    const QString l = QStringLiteral("(y/255)");
    QStringList shifts;
    if (!balance.shadows.isEmpty())
        shifts << QStringLiteral("(%1)*0.7*clip((0.333-%2)*4+0.5,0,1)").arg(balance.shadows, l);
    if (!balance.midtones.isEmpty())
        shifts << QStringLiteral("(%1)*0.7*clip((%2-0.333)*4+0.5,0,1)*clip((1-%2-0.333)*4+0.5,0,1)")
                      .arg(balance.midtones, l);
    if (!balance.highlights.isEmpty())
        shifts << QStringLiteral("(%1)*0.7*clip((%2+0.333-1)*4+0.5,0,1)").arg(balance.highlights, l);
    if (shifts.isEmpty())
        return QStringLiteral("x");
    return QStringLiteral("round(255*clip(x/255+%1,0,1))").arg(shifts.join(QLatin1Char('+')));
}

} // namespace

void appendPlaybackColourBalance(const Effect &effect, const QString &labels, QStringList &statements,
                                 QString &chain)
{
    const ChannelBalance red = channelBalance(effect, "Red");
    const ChannelBalance green = channelBalance(effect, "Green");
    const ChannelBalance blue = channelBalance(effect, "Blue");
    if (red.neutral() && green.neutral() && blue.neutral())
        return;

    // Labels of this balance's own pictures.
    const auto at = [&labels](const QString &name) { return QStringLiteral("[%1%2]").arg(labels, name); };
    const auto pair = [&at](const QString &name) { return at(name + QLatin1Char('1')) + at(name + QLatin1Char('2')); };

    // The lightness: the largest and the smallest level of the three
    // planes, summed into 9 bits so that no level is lost, and copied into
    // each plane of a picture the lookup reads beside the one it balances.
    statements << chain + QStringLiteral(",format=gbrp,split") + at(QStringLiteral("p")) + at(QStringLiteral("s"));
    statements << at(QStringLiteral("s")) + QStringLiteral("extractplanes=g+b+r") + at(QStringLiteral("g"))
                      + at(QStringLiteral("b")) + at(QStringLiteral("r"));
    for (const char *plane : {"g", "b", "r"})
        statements << at(QLatin1String(plane)) + QStringLiteral("split") + pair(QLatin1String(plane));
    statements << at(QStringLiteral("g1")) + at(QStringLiteral("b1")) + QStringLiteral("blend=all_mode=lighten")
                      + at(QStringLiteral("gb1"));
    statements << at(QStringLiteral("gb1")) + at(QStringLiteral("r1")) + QStringLiteral("blend=all_mode=lighten")
                      + at(QStringLiteral("max"));
    statements << at(QStringLiteral("g2")) + at(QStringLiteral("b2")) + QStringLiteral("blend=all_mode=darken")
                      + at(QStringLiteral("gb2"));
    statements << at(QStringLiteral("gb2")) + at(QStringLiteral("r2")) + QStringLiteral("blend=all_mode=darken")
                      + at(QStringLiteral("min"));
    statements << at(QStringLiteral("max")) + at(QStringLiteral("min")) + QStringLiteral("lut2=c0=x+y:d=9,split=3")
                      + at(QStringLiteral("l1")) + at(QStringLiteral("l2")) + at(QStringLiteral("l3"));
    statements << at(QStringLiteral("l1")) + at(QStringLiteral("l2")) + at(QStringLiteral("l3"))
                      + QStringLiteral("mergeplanes=map1s=1:map2s=2:format=gbrp9") + at(QStringLiteral("l"));
    // Planar RGB holds green, blue, red in that order. The lookup could
    // hand its planes on under any format of their depth: it is held to RGB.
    chain = at(QStringLiteral("p")) + at(QStringLiteral("l"))
            + QStringLiteral("lut2=c0='%1':c1='%2':c2='%3':d=8,format=gbrp")
                  .arg(levelExpression(green), levelExpression(blue), levelExpression(red));
}

} // namespace vvs
