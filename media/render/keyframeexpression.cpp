#include "media/render/keyframeexpression.h"

#include "media/render/filternumbers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace vvs {

namespace {

// Up to this many pieces the expression is the plain chain of conditions;
// longer lists become a balanced tree, since FFmpeg refuses expressions that
// nest about a hundred levels deep.
constexpr qsizetype MaxChainedPieces = 32;

QString number8(double value)
{
    return fixedNumber(value, 8);
}

QString easedProgressExpression(Interpolation interpolation, const QString &u)
{
    switch (interpolation) {
    case Interpolation::EaseIn:
        return QStringLiteral("pow(%1,2)").arg(u);
    case Interpolation::EaseOut:
        return QStringLiteral("1-pow(1-(%1),2)").arg(u);
    case Interpolation::EaseInOut:
        return QStringLiteral("if(lt(%1,0.5),2*pow(%1,2),1-pow(-2*(%1)+2,2)/2)").arg(u);
    case Interpolation::Hold:
        return QStringLiteral("0");
    case Interpolation::Linear:
        break;
    }
    return u;
}

// The value as a step function of time: pieces[0] below bounds[0],
// pieces[j] in [bounds[j-1], bounds[j]), the last piece from the last bound.
struct Piecewise
{
    QStringList pieces;
    QStringList bounds; // ascending, already formatted
};

// The parts one after another in a single allocation: expressions are built
// thousands of times per graph.
QString joined(std::initializer_list<QStringView> parts)
{
    qsizetype length = 0;
    for (const QStringView part : parts)
        length += part.size();
    QString text;
    text.reserve(length);
    for (const QStringView part : parts)
        text.append(part);
    return text;
}

QString condition(const QString &timeExpr, const QString &bound, const QString &below,
                  const QString &above)
{
    return joined({u"if(lt((", timeExpr, u"),", bound, u"),", below, u",", above, u")"});
}

QString chained(const Piecewise &shape, const QString &timeExpr)
{
    QString result = shape.pieces.constLast();
    for (qsizetype j = shape.bounds.size() - 1; j >= 0; --j)
        result = condition(timeExpr, shape.bounds.at(j), shape.pieces.at(j), result);
    return result;
}

// Pieces first..last (inclusive) as a tree whose depth grows with log n.
QString balanced(const Piecewise &shape, const QString &timeExpr, qsizetype first, qsizetype last)
{
    if (first == last)
        return shape.pieces.at(first);
    const qsizetype middle = first + (last - first + 1) / 2;
    return condition(timeExpr, shape.bounds.at(middle - 1), balanced(shape, timeExpr, first, middle - 1),
                     balanced(shape, timeExpr, middle, last));
}

} // namespace

QString keyframeExpression(const AnimatedValue &value, const QString &timeExpr, double timeScale)
{
    if (value.keyframes.isEmpty())
        return number8(value.value);

    const QList<Keyframe> keys = mergedKeyframes(value.keyframes);
    const auto seconds = [&](const Keyframe &key) {
        return static_cast<double>(key.time) / TicksPerSecond * timeScale;
    };

    // Each key's time and value written once, though most are used twice.
    QStringList times;
    QStringList values;
    times.reserve(keys.size());
    values.reserve(keys.size());
    for (const Keyframe &key : keys) {
        times.append(number8(seconds(key)));
        values.append(number8(key.value));
    }

    Piecewise shape;
    for (qsizetype j = 1; j < keys.size(); ++j) {
        const double a = seconds(keys.at(j - 1));
        const double b = seconds(keys.at(j));
        if (b - a <= 0)
            continue;
        const QString &start = values.at(j - 1);
        const QString u = joined({u"((", timeExpr, u")-", times.at(j - 1), u")/", number8(b - a)});
        const QString eased = easedProgressExpression(keys.at(j - 1).interpolation, u);
        if (shape.pieces.isEmpty()) {
            // Before the first key the first value holds.
            shape.pieces.append(start);
            shape.bounds.append(times.at(j - 1));
        }
        shape.pieces.append(joined({start, u"+(", values.at(j), u"-", start, u")*(", eased, u")"}));
        shape.bounds.append(times.at(j));
    }
    shape.pieces.append(values.constLast()); // after the last key the value holds

    if (shape.pieces.size() <= MaxChainedPieces)
        return chained(shape, timeExpr);
    return balanced(shape, timeExpr, 0, shape.pieces.size() - 1);
}

} // namespace vvs
