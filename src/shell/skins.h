#pragma once

namespace fgx01 {

// The looks behind the Options > "Skins..." menu. Numbers 1..7 are looks of our own (Fusion with a
// palette and a short application style sheet each); 8 is the platform's plain look.
inline constexpr int kFirstSkin = 1;
inline constexpr int kPlainSkin = 8;
// The look the window has before any stored skin number is applied.
inline constexpr int kDesignTimeSkin = 1;

// Gives the whole application the look of a skin number. Numbers outside 1..8 change nothing.
// The platform's own style is remembered at the first call, before any skin replaces it.
void applySkinLook(int skinNumber);

}  // namespace fgx01
