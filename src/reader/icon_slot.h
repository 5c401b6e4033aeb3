#pragma once
// The reader runtime's icon slot: its 32 x 32, 256-colour icon image (a
// 40-byte header with height 64, a 1,024-byte palette, 1,024 pixel bytes and
// a 128-byte mask) lies uncompressed in the runtime's file right after a
// 16-byte marker. The build finds the marker in the linked runtime and hands
// the image's offset to the compiler, which writes a book's own icon there;
// the running reader serves whatever the slot holds, as it is mapped from the
// file, as the page icon. The Windows runtime has no marker: its slot is its
// program icon's image (the resource RT_ICON 1), which the build finds in the
// linked runtime's resources.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace bookloom::reader {

inline constexpr std::size_t kIconImageSize = 2216;

// Known only to the build tool, which writes it into the runtime; the reader
// itself never spells it, so the runtime holds it exactly once.
inline constexpr std::array<std::uint8_t, 16> kIconSlotMarker{
    0x8B, 'B', 'L', 'K', 'I', 'C', 'O', 'N', 0x1F, 0xE4, 0x57, 0x02, 0xC9, 0x6D, 0xA0, 0x33};

// The icon image as the running reader's file holds it (platform_*.cpp).
std::span<const std::uint8_t> IconSlotImage();

// A one-image icon file around the slot's image, for /favicon.ico.
std::array<std::uint8_t, 22 + kIconImageSize> IconSlotAsIconFile();

}  // namespace bookloom::reader
