#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;

namespace vvs {

// The eight feature rooms, in room-bar order; the functions below take
// the value as an int.
enum class RoomKind : int {
    Media = 0,
    Audio = 1,
    Titles = 2,
    Transitions = 3,
    Effects = 4,
    Overlays = 5,
    Subtitles = 6,
    Templates = 7,
};

// A new icon of the room's glyph in the palette in force: textSecondary
// (normal), accent (checked) and textDisabled (disabled). It keeps those
// colours; ask again after Theme::changed().
QIcon roomIcon(int kind);

// A 160 x 160 pixmap of the glyph drawn in colour on transparency.
QPixmap roomPixmap(int kind, const QColor &colour);

// Draws the glyph with the painter's pen and brush in a 100 x 100 design
// space. Kinds outside 0..7 draw nothing.
void drawRoomGlyph(QPainter &painter, int kind);

} // namespace vvs
