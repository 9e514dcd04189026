/*
 * Turns one export's choices into the first complaint the user should see, testing frame rate,
 * bitrates, side lengths and then even sides in that order; an empty string means that none
 * applied.
 */
#include "media/export/exportsettings.h"

#include "app/text/translation.h"

namespace vvs {

namespace {

// 0 means "the default"; anything else must lie inside [low, high].
template<typename T>
bool zeroOrWithin(T value, T low, T high)
{
    return value == 0 || (value >= low && value <= high);
}

} // namespace

QString exportSettingsProblem(const ExportSettings &settings)
{
    // Written so that NaN fails too.
    if (!(settings.fps == 0.0 || (settings.fps >= 1.0 && settings.fps <= 240.0)))
        return tr("フレームレートは1〜240の範囲で指定してください");
    if (!zeroOrWithin(settings.videoBitrateKbps, 100, 400000))
        return tr("動画のビットレートは0.1〜400 Mbpsの範囲で指定してください");
    if (!zeroOrWithin(settings.audioBitrateKbps, 32, 512))
        return tr("音声のビットレートは32〜512 kbpsの範囲で指定してください");
    constexpr std::int32_t MaxSide = 7680;
    if (settings.width < 0 || settings.width > MaxSide || settings.height < 0 || settings.height > MaxSide)
        return tr("書き出しの大きさは7680ピクセル以下で指定してください");
    const bool anySize = settings.codec == VideoCodec::GIF || settings.codec == VideoCodec::PNG;
    // Zero counts as even, so a size left to the project's canvas passes here. A width of 1921 is
    // refused for H264 but accepted for GIF.
    if (!anySize && (settings.width % 2 != 0 || settings.height % 2 != 0))
        return tr("書き出しの幅と高さは偶数にしてください");
    return {};
}

} // namespace vvs
