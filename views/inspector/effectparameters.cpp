/*
 * Decides how an effect parameter is presented: its spin box limits, step and precision, its
 * label, and whether it gets a spin box row at all. Limits come in two layers, a rule chosen by
 * the key and a table entry for the pair of effect type and key, and the step is settled last from
 * the resulting range.
 */
#include "views/inspector/effectparameters.h"

#include "app/text/translation.h"

#include <algorithm>
#include <array>

namespace vvs {

namespace {

// One key may need different limits in different effects, so entries match on both: "amount" runs
// from -2 to 5 for sharpening and from 0 to 100 for noise.
struct FilterRange
{
    const char *type;
    const char *key;
    double minimum;
    double maximum;
};

// What the render's filters accept for each option (eq, gblur, chromakey,
// unsharp, noise); the other options take any value the general rule allows.
constexpr std::array kFilterRanges = {
    FilterRange{"color.basic", "brightness", -1, 1},
    FilterRange{"color.basic", "contrast", -1000, 1000},
    FilterRange{"color.basic", "saturation", 0, 3},
    FilterRange{"color.gamma", "gamma", 0.1, 10},
    // Past a radius of about 100 the blur no longer shows the picture, only
    // its average colour.
    FilterRange{"blur.gaussian", "radius", 0, 100},
    FilterRange{"key.chroma", "tolerance", 0.01, 1},
    FilterRange{"key.chroma", "feather", 0, 1},
    FilterRange{"key.chroma", "keyRed", 0, 255},
    FilterRange{"key.chroma", "keyGreen", 0, 255},
    FilterRange{"key.chroma", "keyBlue", 0, 255},
    FilterRange{"detail.sharpen", "amount", -2, 5},
    FilterRange{"style.noise", "amount", 0, 100},
};

} // namespace

EffectParameterSpin effectParameterSpin(const QString &effectType, const QString &key)
{
    EffectParameterSpin spin;
    if (key == QLatin1String("redMid") || key == QLatin1String("greenMid") || key == QLatin1String("blueMid")) {
        spin.minimum = 0;
        spin.maximum = 1;
        spin.step = 0.01;
    } else if (key == QLatin1String("kelvin")) {
        spin.minimum = 1000;
        spin.maximum = 40000;
        spin.step = 100;
        spin.decimals = 0;
        spin.suffix = QStringLiteral(" K");
        spin.toolTip = tr("6500Kが標準。小さくすると暖かい色（赤み）、大きくすると冷たい色（青み）になります");
    } else if (key == QLatin1String("preserve")) {
        spin.minimum = 0;
        spin.maximum = 1;
        spin.toolTip = tr("色を変えたときに明るさが変わらないようにする度合い");
    } else if (key.startsWith(QLatin1String("shadow")) || key.startsWith(QLatin1String("midtone"))
               || key.startsWith(QLatin1String("highlight"))) {
        spin.minimum = -1;
        spin.maximum = 1;
        spin.step = 0.02;
    }
    // Intersects the two ranges, so an entry can narrow the key's rule but not widen it. Keys
    // without a rule or an entry keep the defaults of -1000 to 1000.
    for (const FilterRange &range : kFilterRanges) {
        if (effectType == QLatin1String(range.type) && key == QLatin1String(range.key)) {
            spin.minimum = std::max(spin.minimum, range.minimum);
            spin.maximum = std::min(spin.maximum, range.maximum);
        }
    }
    // Wide ranges (colour levels 0-255, radii, noise) step by whole units;
    // colour levels are whole numbers.
    if (spin.maximum - spin.minimum >= 50 && spin.maximum - spin.minimum <= 1000) {
        spin.step = 1;
        spin.decimals = spin.maximum == 255 ? 0 : 1;
    }
    return spin;
}

const QMap<QString, QString> &effectParameterLabels()
{
    // Built by the first call and kept for the life of the program, so a language change after
    // that does not alter the labels. Keys missing here are left to the caller, which shows the
    // key itself.
    static const QMap<QString, QString> labels = [] {
        const std::pair<const char *, const char *> rows[] = {
            {"brightness", "明るさ"},
            {"contrast", "コントラスト"},
            {"saturation", "彩度"},
            {"radius", "強さ"},
            {"degrees", "角度"},
            {"gamma", "ガンマ"},
            {"kelvin", "色温度"},
            {"preserve", "明るさを保つ"},
            {"redMid", "赤カーブ中間点"},
            {"greenMid", "緑カーブ中間点"},
            {"blueMid", "青カーブ中間点"},
            {"shadowRed", "シャドウ 赤"},
            {"shadowGreen", "シャドウ 緑"},
            {"shadowBlue", "シャドウ 青"},
            {"midtoneRed", "中間調 赤"},
            {"midtoneGreen", "中間調 緑"},
            {"midtoneBlue", "中間調 青"},
            {"highlightRed", "ハイライト 赤"},
            {"highlightGreen", "ハイライト 緑"},
            {"highlightBlue", "ハイライト 青"},
            {"amount", "強さ"},
            {"strength", "強さ"},
            {"tolerance", "許容範囲"},
            {"feather", "フェザー"},
            {"spill", "色かぶり抑制"},
            {"keyRed", "抜く色 赤"},
            {"keyGreen", "抜く色 緑"},
            {"keyBlue", "抜く色 青"},
        };
        QMap<QString, QString> map;
        for (const auto &[key, label] : rows)
            map.insert(QString::fromLatin1(key), tr(label));
        return map;
    }();
    return labels;
}

// The "curve" prefix covers the point count as well as the coordinates. The wheels' red, green and
// blue offsets do not match, so they get spin boxes in addition to the wheel.
bool isEditorOwnedParameter(const QString &key)
{
    return key.startsWith(QLatin1String("curve")) || key.endsWith(QLatin1String("WheelX"))
        || key.endsWith(QLatin1String("WheelY"));
}

} // namespace vvs
