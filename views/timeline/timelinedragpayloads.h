#pragma once

#include <QList>
#include <QString>
#include <QUuid>

class QMimeData;

namespace vvs {

// In-process drag payloads that carry assets and presets onto the
// timeline. The content is UTF-8 text.
inline constexpr char AssetIdsMimeType[] = "application/x-velmvideo-asset-ids";
inline constexpr char TransitionMimeType[] = "application/x-velmvideo-transition";
inline constexpr char OverlayPresetMimeType[] = "application/x-velmvideo-overlay-preset";
inline constexpr char AudioPresetMimeType[] = "application/x-velmvideo-audio-preset";
inline constexpr char MaskPresetMimeType[] = "application/x-velmvideo-mask-preset";

// Asset ids in braced form, one a line, no line break after the last.
QMimeData *makeAssetDragData(const QList<QUuid> &assetIds);

// One preset id under its MIME type, plus the item's visible text as plain
// text (which the timeline does not read).
QMimeData *makePresetDragData(const char *mimeType, const QString &presetId, const QString &visibleText = {});

// The asset ids of a payload; lines that are not ids are left out.
QList<QUuid> assetIdsFromDragData(const QMimeData &data);

// The payload's text under one MIME type.
QString presetIdFromDragData(const QMimeData &data, const char *mimeType);

// True when the payload carries anything the timeline takes.
bool offersTimelineDrop(const QMimeData &data);

} // namespace vvs
