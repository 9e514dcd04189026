#pragma once

namespace vvs::timelineheader {

#include <algorithm>

// A track's header: the name on a line of its own across the header, the
// four toggles below it in 22-pixel cells from these x positions, drawn by
// the painter and hit by a press.
inline constexpr int NameLeft = 7;
inline constexpr int NameLineHeight = 22;
inline constexpr int ToggleCell = 22;
inline constexpr int SoloX = 48;
inline constexpr int VisibleX = 70;
inline constexpr int MutedX = 92;
inline constexpr int LockedX = 114;
inline constexpr int TogglesEnd = LockedX + ToggleCell;

// The top of the toggle cells of a row; a row too low for two lines puts
// them at its bottom, over the name's line.
inline int toggleTop(int rowTop, int rowHeight)
{
    return rowTop + std::clamp(rowHeight - ToggleCell, 0, NameLineHeight);
}

enum class HeaderToggle { None = -1, Solo, Visible, Muted, Locked };

// The toggle under (x, y) in a row, or None.
inline HeaderToggle headerToggleAt(int x, int y, int rowTop, int rowHeight)
{
    const int top = toggleTop(rowTop, rowHeight);
    if (y < top || y >= top + ToggleCell || x < SoloX || x >= TogglesEnd)
        return HeaderToggle::None;
    return HeaderToggle((x - SoloX) / ToggleCell);
}

} // namespace vvs::timelineheader
