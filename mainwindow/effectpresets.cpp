/*
 * Builds the list of effects with their starting parameter values on the first call and hands out
 * the same list by reference afterwards. Each entry joins two labels, an effect type and a
 * parameter map, put together by small local helpers. The labels stay untranslated here, so
 * whoever shows them has to translate them.
 */
#include "mainwindow/effectpresets.h"

namespace vvs {

const QList<EffectPreset> &effectPresets()
{
    static const QList<EffectPreset> presets = [] {
        // The labels are kept as bare pointers, so pass string literals. The type goes through
        // Latin-1 and has to stay ASCII; Japanese text would be garbled that way.
        const auto p = [](const char *menu, const char *tile, const char *type, QMap<QString, double> parameters) {
            return EffectPreset{menu, tile, QString::fromLatin1(type), std::move(parameters)};
        };
        const auto s = [](const char *text) { return QString::fromLatin1(text); };
        QMap<QString, double> threeWay;
        // Makes nine keys, shadowRed to highlightBlue, all at 0.0.
        for (const char *zone : {"shadow", "midtone", "highlight"})
            for (const char *channel : {"Red", "Green", "Blue"})
                threeWay.insert(s(zone) + s(channel), 0.0);
        return QList<EffectPreset>{
            p("Brightness / Contrast", "明るさ／コントラスト", "color.basic",
              {{s("brightness"), 0.0}, {s("contrast"), 1.0}, {s("saturation"), 1.0}}),
            p("Gaussian Blur", "ガウスぼかし", "blur.gaussian", {{s("radius"), 8.0}}),
            p("Chroma Key", "クロマキー", "key.chroma",
              {{s("tolerance"), 0.25},
               {s("feather"), 0.05},
               {s("spill"), 0.5},
               {s("keyRed"), 0.0},
               {s("keyGreen"), 255.0},
               {s("keyBlue"), 0.0}}),
            p("色相", "色相", "color.hue", {{s("degrees"), 0.0}}),
            p("色温度", "色温度", "color.temperature", {{s("kelvin"), 6500.0}, {s("preserve"), 0.5}}),
            p("ガンマ", "ガンマ", "color.gamma", {{s("gamma"), 1.0}}),
            p("RGBカーブ", "RGBカーブ", "color.rgbcurve",
              {{s("redMid"), 0.5}, {s("greenMid"), 0.5}, {s("blueMid"), 0.5}}),
            p("3-Wayカラー補正", "3-Wayカラー補正", "color.threeway", threeWay),
            p("LUTファイルを適用…", "LUTを読み込む…", "color.lut", {}),
            p("シャープ", "シャープ", "detail.sharpen", {{s("amount"), 1.0}}),
            p("ビネット", "ビネット", "style.vignette", {{s("strength"), 0.5}}),
            p("ノイズ", "ノイズ", "style.noise", {{s("amount"), 12.0}}),
            p("白黒", "白黒", "style.grayscale", {}),
            p("セピア", "セピア", "style.sepia", {}),
        };
    }();
    return presets;
}

} // namespace vvs
