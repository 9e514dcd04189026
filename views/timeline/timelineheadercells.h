#pragma once

namespace vvs::timelineheader {

// The four toggles of a track's header cell: 22-pixel cells from these x
// positions, drawn by the painter and hit by a press.
inline constexpr int ToggleCell = 22;
inline constexpr int SoloX = 48;
inline constexpr int VisibleX = 70;
inline constexpr int MutedX = 92;
inline constexpr int LockedX = 114;
inline constexpr int TogglesEnd = LockedX + ToggleCell;

} // namespace vvs::timelineheader
