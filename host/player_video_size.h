// The size of the player's recordings. The recorder opens its videos at it and the window-key
// table tells people it, so the words follow the recorder.
//
// Smaller than the capture tool's default (1920x1440), as the player records while it plays: two
// columns for each source column keep the colour of vertical lines at under half the pixels.
#pragma once

namespace lumo {

inline constexpr int kPlayerVideoWidth = 1280;
inline constexpr int kPlayerVideoHeight = 960;

}  // namespace lumo
