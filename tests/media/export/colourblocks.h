#pragma once

// Shared by the colour tests of the preview and the export: eight flat
// colour blocks, and the gradings they are taken through.

#include "document/effectfactories.h"
#include "document/looks.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace vvs::testing {

struct Rgb
{
    int r, g, b;
};

// Four columns, two rows.
inline const Rgb ColourBlocks[8] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},     {255, 255, 0},
                                    {0, 255, 255}, {255, 0, 255}, {191, 191, 191}, {200, 60, 30}};

// A lavfi graph of the blocks, each `width` x `height`, as 8-bit RGB.
inline QString colourBlocksGraph(int width, int height)
{
    QString grid;
    for (int i = 0; i < 8; ++i) {
        const Rgb &c = ColourBlocks[i];
        grid += QStringLiteral("color=c=0x%1%2%3:s=%4x%5,format=rgb24[c%6];")
                    .arg(c.r, 2, 16, QLatin1Char('0'))
                    .arg(c.g, 2, 16, QLatin1Char('0'))
                    .arg(c.b, 2, 16, QLatin1Char('0'))
                    .arg(width)
                    .arg(height)
                    .arg(i);
    }
    return grid + QStringLiteral("[c0][c1][c2][c3]hstack=4[top];[c4][c5][c6][c7]hstack=4[bottom];[top][bottom]vstack");
}

// 8-bit RGB levels, as whole or mean values.
struct RgbLevels
{
    double r, g, b;
};

// The RGB levels a decoder gives a limited-range YCbCr colour by BT.709 or
// BT.601: rounded and clipped.
inline RgbLevels rgbOfYcc(double y, double cb, double cr, bool bt709)
{
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    const double luma = (y - 16) * 255 / 219;
    const double r = luma + (cr - 128) * 255 / 224 * 2 * (1 - kr);
    const double b = luma + (cb - 128) * 255 / 224 * 2 * (1 - kb);
    const double g = (luma - kr * r - kb * b) / (1 - kr - kb);
    const auto level = [](double v) { return std::clamp(std::round(v), 0.0, 255.0); };
    return {level(r), level(g), level(b)};
}

// The largest difference of one channel between two colours.
inline double levelDifference(const RgbLevels &a, const RgbLevels &b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// "block 5: 96/96/96 for 54/54/54": a block's colour and the one wanted.
inline QString blockColours(int block, const RgbLevels &got, const RgbLevels &want)
{
    return QStringLiteral("block %1: %2/%3/%4 for %5/%6/%7")
        .arg(block)
        .arg(got.r, 0, 'f', 0)
        .arg(got.g, 0, 'f', 0)
        .arg(got.b, 0, 'f', 0)
        .arg(want.r, 0, 'f', 0)
        .arg(want.g, 0, 'f', 0)
        .arg(want.b, 0, 'f', 0);
}

struct GradeCase
{
    QString name;
    QList<Effect> effects;
};

inline Effect effectWith(const QString &type, std::initializer_list<std::pair<const char *, double>> values)
{
    Effect effect = makeEffect(type, "");
    for (const auto &[key, value] : values)
        effect.parameters.insert(QLatin1String(key), AnimatedValue(value));
    return effect;
}

// Every look, and every effect whose filter works on YUV pictures, so that
// its result hangs on the matrix it is given; values that move every colour.
inline QList<GradeCase> gradeCases()
{
    QList<GradeCase> cases;
    for (const LookPreset &look : lookPresets())
        cases << GradeCase{QStringLiteral("look ") + look.id, look.effects};
    cases << GradeCase{QStringLiteral("brightness, contrast, saturation"), {makeBasicColorEffect(-0.05, 1.3, 0.8)}}
          << GradeCase{QStringLiteral("gamma"), {makeGammaEffect(1.5)}}
          << GradeCase{QStringLiteral("hue 30"), {effectWith(QStringLiteral("color.hue"), {{"degrees", 30}})}}
          << GradeCase{QStringLiteral("grayscale"), {makeEffect(QStringLiteral("style.grayscale"), "")}}
          << GradeCase{QStringLiteral("chroma key"), {effectWith(QStringLiteral("key.chroma"), {})}};
    return cases;
}

} // namespace vvs::testing
