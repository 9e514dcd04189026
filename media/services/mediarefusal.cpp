#include "media/services/mediarefusal.h"

#include "app/text/translation.h"

#include <QFileInfo>

namespace vvs {

namespace {

bool hasPicture(const MediaAsset &asset)
{
    return asset.width > 0 && asset.height > 0;
}

} // namespace

bool isProbeableFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

void classifyByStreams(MediaAsset &asset)
{
    if (asset.kind == MediaKind::Video && !hasPicture(asset) && asset.hasAudio)
        asset.kind = MediaKind::Audio;
}

QString mediaRefusal(const MediaAsset &asset)
{
    const QFileInfo info(asset.path);
    if (!info.exists()) {
        // A name that is not valid UTF-8 comes out of the folder listing with
        // replacement characters and no longer names the file on disk.
        if (asset.path.contains(QChar::ReplacementCharacter))
            return tr("ファイル名の文字を読み取れません（UTF-8ではない名前です）。名前を変えてから読み込んでください");
        return tr("ファイルが見つかりません");
    }
    if (!info.isFile())
        return tr("通常のファイルではありません（フォルダー、名前付きパイプ、デバイスなど）");
    if (asset.kind == MediaKind::Image) {
        if (!hasPicture(asset))
            return tr("画像を読み込めません。ファイルが壊れているか、大きさが0の画像です");
        return {};
    }
    if (asset.duration <= 0) {
        return tr("再生時間を取得できませんでした。ffprobeが実行フォルダーにあるか、"
                  "ファイルが壊れていないか確認してください。");
    }
    if (!hasPicture(asset) && !asset.hasAudio)
        return tr("映像も音声も含まれていません");
    return {};
}

} // namespace vvs
