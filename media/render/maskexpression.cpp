/*
 * Turns a clip's mask settings into one FFmpeg expression string, evaluated per pixel to a
 * visibility from 0 to 1. The mask type picks the route: no mask gives a constant 1, a path
 * becomes a count of edge crossings, and other types become a distance or box test. Positions and
 * sizes are fractions of the frame, written with 8 decimals, so the text fits any frame size.
 * Inversion wraps the finished expression as 1 minus it.
 */
#include "media/render/maskexpression.h"

#include "document/maskpolygon.h"
#include "media/render/filternumbers.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

constexpr double FeatherEpsilon = 0.000001;

QString n8(double value)
{
    return fixedNumber(value, 8);
}

QString invertedWhenAsked(const Clip &clip, const QString &expression)
{
    return clip.maskInvert ? QStringLiteral("1-(%1)").arg(expression) : expression;
}

// Even-odd rule: a pixel is inside when a ray to its right crosses the
// outline an odd number of times.
QString pathMaskExpression(const Clip &clip)
{
    const QList<QPointF> points = maskPolygon(clip);
    // Fewer than three points enclose no area, so the clip shows whole, even when inversion is
    // asked for.
    if (points.size() < 3)
        return QStringLiteral("1");
    QStringList terms;
    for (qsizetype j = 0; j < points.size(); ++j) {
        const QPointF &from = points[j];
        // The modulo joins the last point back to the first, closing the outline.
        const QPointF &to = points[(j + 1) % points.size()];
        const QString y1 = n8(from.y());
        const QString y2 = n8(to.y());
        // A horizontal edge is never crossed; one that only looks horizontal
        // in 8 decimals would divide by zero.
        if (std::fabs(from.y() - to.y()) < 1e-9 || y1 == y2)
            continue;
        // The strict gt on both ends counts a vertex shared by two edges once as the outline
        // passes through it. For an edge from (0.5,0) to (1,1), at Y/H 0.5 the edge lies at 0.75:
        // X/W 0.6 crosses it, 0.8 does not.
        terms << QStringLiteral("(not(eq(gt(%1,Y/H),gt(%2,Y/H)))*lt(X/W,(%3-%4)*(Y/H-%1)/(%2-%1)+%4))")
                     .arg(y1, y2, n8(to.x()), n8(from.x()));
    }
    // With every edge skipped, the join would leave mod without its first argument.
    if (terms.isEmpty())
        return QStringLiteral("1");
    return invertedWhenAsked(clip, QStringLiteral("mod(%1,2)").arg(terms.join(QLatin1Char('+'))));
}

QString shapeMaskExpression(const Clip &clip)
{
    const QString cx = n8(clip.maskCenterX);
    const QString cy = n8(clip.maskCenterY);
    const QString hw = n8(clip.maskWidth * 0.5);
    const QString hh = n8(clip.maskHeight * 0.5);
    const double feather = clip.maskFeather;
    // A feather above this limit still prints as nonzero in 8 decimals, so the divisions by it
    // below hold.
    const bool sharp = feather <= FeatherEpsilon;
    const QString fe = n8(feather);

    if (clip.maskType == QLatin1String("rectangle")) {
        // The parentheses matter: these sums are put in after a minus sign.
        const QString x0 = QStringLiteral("(%1-%2)").arg(cx, hw);
        const QString x1 = QStringLiteral("(%1+%2)").arg(cx, hw);
        const QString y0 = QStringLiteral("(%1-%2)").arg(cy, hh);
        const QString y1 = QStringLiteral("(%1+%2)").arg(cy, hh);
        if (sharp)
            return QStringLiteral("between(X/W,%1,%2)*between(Y/H,%3,%4)").arg(x0, x1, y0, y1);
        // The distance inward to the nearest side, over the feather: with the left side at 0.25
        // and feather 0.1, X/W 0.3 gives 0.5.
        return QStringLiteral("clip(min(min((X/W-%1)/%5,(%2-X/W)/%5),min((Y/H-%3)/%5,(%4-Y/H)/%5)),0,1)")
            .arg(x0, x1, y0, y1, fe);
    }
    // Distance is 1 on the outline. The circle measures in pixels against the shorter frame side
    // to stay round: on 1920x1080, a smaller mask size of 0.5 gives a radius of 270 pixels. Any
    // other type becomes an ellipse.
    QString distance;
    if (clip.maskType == QLatin1String("circle"))
        distance = QStringLiteral("sqrt(pow((X-W*%1)/(min(W,H)*%2),2)+pow((Y-H*%3)/(min(W,H)*%2),2))")
                       .arg(cx, n8(std::min(clip.maskWidth, clip.maskHeight) * 0.5), cy);
    else
        distance = QStringLiteral("sqrt(pow((X/W-%1)/%2,2)+pow((Y/H-%3)/%4,2))").arg(cx, hw, cy, hh);
    if (sharp)
        return QStringLiteral("lte(%1,1)").arg(distance);
    // The feather is a share of the radius and lies inside the outline: distance 0.9 with feather
    // 0.2 gives 0.5.
    return QStringLiteral("clip((1-(%1))/%2,0,1)").arg(distance, fe);
}

} // namespace

QString maskExpression(const Clip &clip)
{
    if (clip.maskType == QLatin1String("none"))
        return QStringLiteral("1");
    // The path applies inversion itself, so that its fallback of 1 stays uninverted.
    if (clip.maskType == QLatin1String("path"))
        return pathMaskExpression(clip);
    return invertedWhenAsked(clip, shapeMaskExpression(clip));
}

} // namespace vvs
