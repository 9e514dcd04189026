/*
 * Turns the mask points of a clip into the outline to draw. maskPolygon clamps the points into the
 * frame, drops neighbours that coincide and gives up below three points. With maskSmooth set,
 * smoothClosedCurve then samples a closed spline through what is left.
 */
#include "document/maskpolygon.h"

#include "document/model.h"

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

constexpr double DuplicateTolerance = 1e-9;
constexpr int SamplesPerSegment = 8;

double unit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

QPointF unitPoint(const QPointF &p)
{
    return QPointF(unit(p.x()), unit(p.y()));
}

bool coincides(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) < DuplicateTolerance
        && std::abs(a.y() - b.y()) < DuplicateTolerance;
}

// Uniform Catmull-Rom between p1 and p2.
double catmullRom(double p0, double p1, double p2, double p3, double t)
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    // Gives p1 at t = 0 and p2 at t = 1, so the curve passes through the mask points themselves.
    return 0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t2
                  + (3.0 * p1 - p0 - 3.0 * p2 + p3) * t3);
}

QList<QPointF> smoothClosedCurve(const QList<QPointF> &points)
{
    const qsizetype n = points.size();
    QList<QPointF> curve;
    curve.reserve(n * SamplesPerSegment);
    for (qsizetype i = 0; i < n; ++i) {
        // Adding n keeps the index from going negative at i = 0; the modulo closes the loop.
        const QPointF &p0 = points[(i - 1 + n) % n];
        const QPointF &p1 = points[i];
        const QPointF &p2 = points[(i + 1) % n];
        const QPointF &p3 = points[(i + 2) % n];
        for (int k = 0; k < SamplesPerSegment; ++k) {
            // t stops at 7/8 because the next segment begins with this one's end point; four
            // points give 32 samples.
            const double t = double(k) / SamplesPerSegment;
            // The spline can swing past its points, hence the second clamp.
            curve.append(QPointF(unit(catmullRom(p0.x(), p1.x(), p2.x(), p3.x(), t)),
                                 unit(catmullRom(p0.y(), p1.y(), p2.y(), p3.y(), t))));
        }
    }
    return curve;
}

} // namespace

QList<QPointF> maskPolygon(const Clip &clip)
{
    // Clamping precedes the duplicate check because it can create duplicates: (1.2, 0.5) and (1.5,
    // 0.5) both become (1, 0.5).
    QList<QPointF> points;
    points.reserve(clip.maskPath.size());
    for (const QPointF &p : clip.maskPath)
        points.append(unitPoint(p));

    // Backwards, so a removal never shifts the points still to be compared.
    // The first and last points are not compared with each other.
    for (qsizetype i = points.size() - 1; i >= 1; --i) {
        if (coincides(points[i], points[i - 1]))
            points.removeAt(i);
    }

    if (points.size() < 3)
        return {};
    if (!clip.maskSmooth)
        return points;
    return smoothClosedCurve(points);
}

} // namespace vvs
