#pragma once

#include <QString>
#include <QStringList>

class QListWidget;
class QWidget;

namespace vvs {

// The list class of a room page.
enum class RoomListKind : int { Plain = 0, Transition = 1, Overlay = 2, AudioPreset = 3 };

struct RoomPage
{
    QWidget *page = nullptr; // not yet parented
    QListWidget *list = nullptr;
};

// A room page: a search field over a list of large icon tiles, each tile
// carrying its text as Qt::UserRole data and as its tool tip. Transition,
// overlay and audio preset lists can be dragged onto the timeline.
RoomPage buildRoomPage(const QString &title, const QString &searchPlaceholder, const QStringList &texts,
                       int glyph, int listKind);

// Tile texts of each room, translated, in the order they are shown.
QStringList audioRoomTexts();
QStringList titleRoomTexts();
QStringList effectsRoomTexts();
QStringList transitionRoomTexts();
QStringList overlayRoomTexts();
QStringList templateRoomTexts();

// Preset ids for a tile's text; texts that match nothing give the default.
QString audioPresetIdForText(const QString &text);
QString placementIdForText(const QString &text);
QString maskShapeIdForText(const QString &text);
bool isMaskTileText(const QString &text);

// The canvas format id of a template tile; empty for the split layouts and
// unknown texts.
QString canvasFormatIdForText(const QString &text);
// How many clips a split-layout template needs (2 or 4).
int splitLayoutCount(const QString &text);
// The layout ids given to the chosen clips, in order, by a split layout.
QStringList splitLayoutIds(int count);

} // namespace vvs
