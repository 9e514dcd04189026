/*
 * Holds the table of transitions and maps a shown label back to its id. The labels go through tr()
 * once, on the first call, and keep that wording for the rest of the run. The lookup compares
 * against these stored labels, so text taken from the table matches.
 */
#include "document/transitionpresets.h"

#include "app/text/translation.h"

namespace vvs {

namespace {

QList<TransitionPreset> buildTable()
{
    auto row = [](const char *id, const char *label, bool closingOnly = false) {
        return TransitionPreset{QString::fromLatin1(id), tr(label), closingOnly};
    };
    return {
        row("none", "なし"),
        row("fade", "フェード"),
        row("crossfade", "クロスフェード"),
        row("slide-left", "左からスライド"),
        row("slide-right", "右からスライド"),
        row("slide-up", "上へスライド"),
        row("slide-down", "下へスライド"),
        row("wipe-left", "左へワイプ"),
        row("wipe-right", "右へワイプ"),
        row("wipe-up", "上へワイプ"),
        row("wipe-down", "下へワイプ"),
        row("iris-in", "円形に開く"),
        row("box-in", "四角に開く"),
        row("iris-out", "円形に閉じる", true),
        row("box-out", "四角に閉じる", true),
    };
}

} // namespace

const QList<TransitionPreset> &transitionPresets()
{
    static const QList<TransitionPreset> table = buildTable();
    return table;
}

QString transitionIdForLabel(const QString &label)
{
    // Goes in table order, so if two rows were translated to the same label, the earlier one would
    // win.
    for (const TransitionPreset &preset : transitionPresets()) {
        if (preset.label == label)
            return preset.id;
    }
    return QStringLiteral("none");
}

} // namespace vvs
