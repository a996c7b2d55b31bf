// The colour tables shared by everything that draws the PC palette.
//
// Index: the 16 CGA colours (0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8 dark grey, 9 light blue, 10 light
// green, 11 light cyan, 12 light red, 13 light magenta, 14 yellow, 15 white).
#ifndef TERVALIS_CP437_PALETTE_H
#define TERVALIS_CP437_PALETTE_H

#include <array>
#include <cstdint>

namespace tervalis {

// The ANSI colour number (0-7 normal, 8-15 bright) for each CGA colour.
// CGA orders blue-green-red, ANSI red-green-blue, so 1, 3, 4 and 6 move.
inline constexpr std::array<std::uint8_t, 16> cga_to_ansi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The VGA text-mode palette as 0xRRGGBB (brown is AA5500, not AAAA00).
inline constexpr std::array<std::uint32_t, 16> vga_rgb = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                          0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                          0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace tervalis

#endif
