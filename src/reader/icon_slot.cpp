#include "reader/icon_slot.h"

#include <algorithm>

namespace bookloom::reader {

std::array<std::uint8_t, 22 + kIconImageSize> IconSlotAsIconFile() {
  std::array<std::uint8_t, 22 + kIconImageSize> file{};
  // Header: reserved 0, type 1, one image.
  file[2] = 1;
  file[4] = 1;
  // Entry: 32 x 32, 256 colours (stored as 0), one plane, 8 bits, size, offset 22.
  file[6] = 32;
  file[7] = 32;
  file[10] = 1;
  file[12] = 8;
  file[14] = static_cast<std::uint8_t>(kIconImageSize & 0xFF);
  file[15] = static_cast<std::uint8_t>(kIconImageSize >> 8);
  file[18] = 22;
  const auto image = IconSlotImage();
  std::copy(image.begin(), image.end(), file.begin() + 22);
  return file;
}

}  // namespace bookloom::reader
