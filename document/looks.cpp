/*
 * Holds the built-in colour looks and finds them by id. The table is built once, at the first
 * lookPresets call, and findLook scans that same list, so the pointers it returns stay good for
 * the rest of the run. The effect ids are made with the table too, so copies of a preset's effects
 * share them until they are given new ones.
 */
#include "document/looks.h"

#include "app/text/translation.h"
#include "document/effectfactories.h"

namespace vvs {

namespace {

LookPreset look(const char *id, const char *label, const char *description, QList<Effect> effects)
{
    // The id is a fixed key and skips translation; label and description keep the wording tr gives
    // at this moment.
    return LookPreset{QString::fromLatin1(id), tr(label), tr(description), std::move(effects)};
}

// Effect::preset refers to looks by these ids, so renaming one cuts the tie to effects already
// tagged with it.
QList<LookPreset> buildTable()
{
    return {
        look("none", "なし（素のまま）", "この映像に掛けたルックを外します", {}),
        look("vivid", "鮮やか", "彩度とコントラストを上げます。風景や料理に",
             {makeBasicColorEffect(0.02, 1.12, 1.35)}),
        look("warm", "暖色", "全体を赤寄りに。夕方や室内の明かりに",
             {makeThreeWayColorEffect(0.05, 0, -0.04, 0.06, 0.01, -0.06, 0.04, 0.01, -0.05),
              makeBasicColorEffect(0, 1.04, 1.08)}),
        look("cool", "寒色", "全体を青寄りに。朝や雪、静かな場面に",
             {makeThreeWayColorEffect(-0.04, 0, 0.06, -0.05, 0, 0.07, -0.03, 0.01, 0.05),
              makeBasicColorEffect(0, 1.04, 1.02)}),
        look("cinematic", "シネマ調", "影を青緑、ハイライトを橙に振る映画風の配色",
             {makeThreeWayColorEffect(-0.06, 0.02, 0.09, 0, 0, 0, 0.08, 0.02, -0.07),
              makeBasicColorEffect(-0.02, 1.15, 0.92)}),
        look("film-fade", "フィルム褪色", "黒を浮かせて彩度を落とした、古い写真のような調子",
             {makeRgbCurveEffect({{0, 0.09}, {0.5, 0.53}, {1, 0.93}},
                                 {{0, 0.08}, {0.5, 0.52}, {1, 0.94}},
                                 {{0, 0.13}, {0.5, 0.53}, {1, 0.92}}),
              makeBasicColorEffect(0.01, 0.92, 0.72)}),
        look("mono", "モノクロ（硬め）", "白黒にしてコントラストを立てます",
             {makeEffect(QStringLiteral("style.grayscale"), "白黒"),
              makeBasicColorEffect(0, 1.25, 1)}),
        look("sepia-soft", "セピア", "褐色の古写真調。周辺を少し落とします",
             {makeEffect(QStringLiteral("style.sepia"), "セピア"),
              makeBasicColorEffect(0.02, 1.05, 1)}),
        look("night", "夜を締める", "暗部を沈めて青を残します。夜景や暗い室内に",
             {makeBasicColorEffect(-0.06, 1.2, 0.95),
              makeThreeWayColorEffect(-0.05, 0, 0.07, -0.02, 0, 0.03, 0, 0, 0.02)}),
        look("backlight", "逆光を起こす", "暗く沈んだ被写体を持ち上げます。明暗差の大きい映像に",
             {makeGammaEffect(1.35), makeBasicColorEffect(0.04, 0.94, 1.06)}),
    };
}

} // namespace

const QList<LookPreset> &lookPresets()
{
    // Being local, the table is not built during static start-up, and the language guarantees a
    // single initialisation even with several threads.
    static const QList<LookPreset> table = buildTable();
    return table;
}

const LookPreset *findLook(const QString &id)
{
    for (const LookPreset &preset : lookPresets()) {
        if (preset.id == id)
            return &preset;
    }
    // An unknown id ends here, whereas "none" finds a real preset whose effect list is empty.
    return nullptr;
}

} // namespace vvs
