// Build-time helper for the reader runtime's icon slot.
//
//   runtime_icon_tool image ICON_FILE|- OUT_IMAGE
//       Writes the 2,216-byte 32 x 32, 256-colour icon image: the first image
//       of that size in ICON_FILE, or, with "-" or a file without one, a
//       plain image drawn here.
//   runtime_icon_tool slot IMAGE OUT_ASM
//       Writes the assembler file that places the marker and IMAGE in the
//       runtime (symbol bookloom_icon_image).
//   runtime_icon_tool icon-file IMAGE OUT_ICON
//       Writes a one-image icon file around IMAGE (for the Windows runtime's
//       resources).
//   runtime_icon_tool locate RUNTIME IMAGE OUT_ASM
//       Finds the marker that precedes the icon image in the linked runtime
//       RUNTIME (exactly once), checks that IMAGE follows it, and writes an
//       assembler file that embeds RUNTIME and records the image's offset.
//   runtime_icon_tool locate-pe RUNTIME IMAGE OUT_RUNTIME OUT_ASM
//       Finds the program icon's image (RT_ICON 1, the only icon image) in
//       the resources of the Windows runtime RUNTIME, checks that it is IMAGE,
//       writes the runtime with its header checksum zeroed to OUT_RUNTIME (a
//       signed eBook is read with that field as zero), and an assembler file
//       that embeds OUT_RUNTIME and records the image's file offset.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "reader/icon_slot.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

bool ReadFile(const std::string& path, Bytes& out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  out.clear();
  std::uint8_t buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.insert(out.end(), buffer, buffer + n);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The first 2,216-byte image of an icon file, or nothing.
bool ImageFromIcon(const Bytes& file, Bytes& image) {
  if (file.size() < 6 || file[0] != 0 || file[1] != 0 || file[2] != 1 || file[3] != 0) return false;
  const std::size_t count = std::size_t{file[4]} | (std::size_t{file[5]} << 8);
  for (std::size_t i = 0; i < count && 6 + (i + 1) * 16 <= file.size(); ++i) {
    const std::size_t entry = 6 + i * 16;
    const std::uint32_t size = Get32(file, entry + 8);
    const std::uint32_t offset = Get32(file, entry + 12);
    if (size != bookloom::reader::kIconImageSize || std::uint64_t{offset} + size > file.size()) continue;
    image.assign(file.begin() + offset, file.begin() + offset + size);
    return true;
  }
  return false;
}

// A plain icon: a dark blue book with light pages on a transparent ground.
Bytes PlainImage() {
  Bytes image(bookloom::reader::kIconImageSize, 0);
  Put32(image, 0, 40);   // header size
  Put32(image, 4, 32);   // width
  Put32(image, 8, 64);   // height: colour rows and mask rows
  image[12] = 1;         // planes
  image[14] = 8;         // bits per pixel
  Put32(image, 20, 1024 + 128);
  const std::uint8_t palette[][3] = {{0, 0, 0}, {120, 40, 20}, {240, 236, 228}, {200, 150, 40}};
  for (std::size_t i = 0; i < 4; ++i) {
    image[40 + i * 4 + 0] = palette[i][0];  // blue
    image[40 + i * 4 + 1] = palette[i][1];  // green
    image[40 + i * 4 + 2] = palette[i][2];  // red
  }
  const std::size_t pixels = 40 + 1024;
  const std::size_t mask = pixels + 1024;
  for (int y = 0; y < 32; ++y) {      // rows stored bottom-up
    for (int x = 0; x < 32; ++x) {
      const int top = 31 - y;
      std::uint8_t colour = 0;
      const bool inside = x >= 5 && x <= 26 && top >= 3 && top <= 28;
      if (inside) colour = (x >= 8 && x <= 24 && top >= 5 && top <= 26) ? 2 : 1;
      if (inside && x == 16) colour = 3;
      if (colour == 2 && (top - 5) % 4 == 3 && x != 16) colour = 1;
      image[pixels + static_cast<std::size_t>(y * 32 + x)] = colour;
      if (!inside) image[mask + static_cast<std::size_t>(y * 4 + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return image;
}

int MakeImage(const std::string& icon_path, const std::string& out_path) {
  Bytes image;
  Bytes file;
  if (icon_path != "-" && ReadFile(icon_path, file) && ImageFromIcon(file, image)) {
    // taken from the icon file
  } else {
    if (icon_path != "-") std::fprintf(stderr, "runtime_icon_tool: %s holds no 32x32 256-colour image; using a plain one\n", icon_path.c_str());
    image = PlainImage();
  }
  if (!WriteFile(out_path, image.data(), image.size())) {
    std::fprintf(stderr, "runtime_icon_tool: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}

int Slot(const std::string& image_path, const std::string& out_path) {
  std::string text = "  .section .rodata.bookloom_icon_slot,\"a\"\n  .balign 16\n  .global bookloom_icon_image\n";
  text += "bookloom_icon_slot_marker:\n  .byte ";
  const auto& marker = bookloom::reader::kIconSlotMarker;
  for (std::size_t i = 0; i < marker.size(); ++i) text += (i ? "," : "") + std::to_string(marker[i]);
  text += "\nbookloom_icon_image:\n  .incbin \"" + image_path + "\"\n";
  text += "  .section .note.GNU-stack,\"\",@progbits\n";
  if (!WriteFile(out_path, text.data(), text.size())) {
    std::fprintf(stderr, "runtime_icon_tool: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}

std::uint16_t Get16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

// The assembler file that embeds runtime_path as the symbols name and
// name_end, with the icon image's offset as name_icon_offset.
bool WriteEmbedding(const std::string& out_path, const std::string& name, const std::string& runtime_path,
                    std::size_t offset) {
  std::string text;
  text += "  .section .rodata." + name + ",\"a\"\n";
  text += "  .balign 16\n";
  text += "  .global " + name + "\n  .global " + name + "_end\n";
  text += "  .global " + name + "_icon_offset\n";
  text += name + "_icon_offset:\n  .long " + std::to_string(offset) + "\n";
  text += "  .balign 16\n" + name + ":\n  .incbin \"" + runtime_path + "\"\n";
  text += name + "_end:\n  .byte 0\n";
  text += "  .section .note.GNU-stack,\"\",@progbits\n";
  if (!WriteFile(out_path, text.data(), text.size())) {
    std::fprintf(stderr, "runtime_icon_tool: cannot write %s\n", out_path.c_str());
    return false;
  }
  return true;
}

int IconFile(const std::string& image_path, const std::string& out_path) {
  Bytes image;
  if (!ReadFile(image_path, image) || image.size() != bookloom::reader::kIconImageSize) {
    std::fprintf(stderr, "runtime_icon_tool: %s is not a 2,216-byte icon image\n", image_path.c_str());
    return 1;
  }
  Bytes file(22 + image.size(), 0);
  file[2] = 1;   // type: icon
  file[4] = 1;   // one image
  file[6] = 32;  // 32 x 32, 256 colours (0), reserved, one plane, 8 bits
  file[7] = 32;
  file[10] = 1;
  file[12] = 8;
  Put32(file, 14, static_cast<std::uint32_t>(image.size()));
  Put32(file, 18, 22);
  std::copy(image.begin(), image.end(), file.begin() + 22);
  return WriteFile(out_path, file.data(), file.size()) ? 0 : 1;
}

// The file offset of the data of resource type/id (the first language) in
// a PE image, or 0 with a message.
std::size_t PeResourceOffset(const Bytes& pe, std::uint32_t type, std::uint32_t id, std::uint32_t& size,
                             std::string& problem) {
  auto fail = [&](const char* what) {
    problem = what;
    return std::size_t{0};
  };
  if (pe.size() < 0x40 || pe[0] != 'M' || pe[1] != 'Z') return fail("no MZ header");
  const std::size_t header = Get32(pe, 0x3C);
  if (header + 24 > pe.size() || Get32(pe, header) != 0x00004550) return fail("no PE header");
  if (Get16(pe, header + 4) != 0x14C) return fail("not an i386 image");
  const std::size_t sections = Get16(pe, header + 6);
  const std::size_t optional = header + 24;
  const std::size_t optional_size = Get16(pe, header + 20);
  if (Get16(pe, optional) != 0x10B || optional_size < 96 + 8 * 5) return fail("not a PE32 image");
  const std::uint32_t resources = Get32(pe, optional + 96 + 8 * 2);
  const std::size_t table = optional + optional_size;
  if (table + sections * 40 > pe.size()) return fail("section table cut short");
  auto file_offset = [&](std::uint32_t rva) -> std::size_t {
    for (std::size_t i = 0; i < sections; ++i) {
      const std::size_t s = table + i * 40;
      const std::uint32_t address = Get32(pe, s + 12);
      const std::uint32_t raw_size = Get32(pe, s + 16);
      if (rva >= address && rva < address + raw_size) return Get32(pe, s + 20) + (rva - address);
    }
    return 0;
  };
  const std::size_t root = file_offset(resources);
  if (resources == 0 || root == 0) return fail("no resources");
  // Each level of the resource tree: a 16-byte directory, then 8-byte
  // entries, named ones first; the high bit of an entry's offset marks a
  // directory below.
  auto find = [&](std::size_t directory, std::uint32_t wanted, bool any) -> std::uint32_t {
    if (directory + 16 > pe.size()) return 0;
    const std::size_t count = std::size_t{Get16(pe, directory + 12)} + Get16(pe, directory + 14);
    for (std::size_t i = 0; i < count && directory + 16 + (i + 1) * 8 <= pe.size(); ++i) {
      const std::size_t e = directory + 16 + i * 8;
      if (any || Get32(pe, e) == wanted) return Get32(pe, e + 4);
    }
    return 0;
  };
  const std::uint32_t by_type = find(root, type, false);
  if ((by_type & 0x80000000u) == 0) return fail("no resource of that type");
  const std::uint32_t by_id = find(root + (by_type & 0x7FFFFFFFu), id, false);
  if ((by_id & 0x80000000u) == 0) return fail("no resource of that id");
  const std::uint32_t leaf = find(root + (by_id & 0x7FFFFFFFu), 0, true);
  if (leaf == 0 || (leaf & 0x80000000u) != 0 || root + leaf + 16 > pe.size()) return fail("bad resource entry");
  const std::uint32_t data_rva = Get32(pe, root + leaf);
  size = Get32(pe, root + leaf + 4);
  const std::size_t at = file_offset(data_rva);
  if (at == 0 || at + size > pe.size()) return fail("resource data outside the file");
  return at;
}

int LocatePe(const std::string& runtime_path, const std::string& image_path, const std::string& out_runtime,
             const std::string& out_path) {
  Bytes pe;
  Bytes image;
  if (!ReadFile(runtime_path, pe) || !ReadFile(image_path, image)) {
    std::fprintf(stderr, "runtime_icon_tool: cannot read %s or %s\n", runtime_path.c_str(), image_path.c_str());
    return 1;
  }
  std::uint32_t size = 0;
  std::string problem;
  const std::size_t offset = PeResourceOffset(pe, 3, 1, size, problem);  // RT_ICON 1
  if (offset == 0) {
    std::fprintf(stderr, "runtime_icon_tool: %s: %s\n", runtime_path.c_str(), problem.c_str());
    return 1;
  }
  if (size != image.size() || !std::equal(image.begin(), image.end(), pe.begin() + static_cast<std::ptrdiff_t>(offset))) {
    std::fprintf(stderr, "runtime_icon_tool: the program icon of %s is not the icon image\n", runtime_path.c_str());
    return 1;
  }
  const std::size_t optional = Get32(pe, 0x3C) + 24;
  if (Get32(pe, optional + 96 + 8 * 4) != 0 || Get32(pe, optional + 96 + 8 * 4 + 4) != 0) {
    std::fprintf(stderr, "runtime_icon_tool: %s is signed already\n", runtime_path.c_str());
    return 1;
  }
  Put32(pe, optional + 64, 0);  // the checksum
  if (!WriteFile(out_runtime, pe.data(), pe.size())) {
    std::fprintf(stderr, "runtime_icon_tool: cannot write %s\n", out_runtime.c_str());
    return 1;
  }
  return WriteEmbedding(out_path, "bookloom_windows_runtime", out_runtime, offset) ? 0 : 1;
}

int Locate(const std::string& runtime_path, const std::string& image_path, const std::string& out_path) {
  Bytes runtime;
  Bytes image;
  if (!ReadFile(runtime_path, runtime) || !ReadFile(image_path, image)) {
    std::fprintf(stderr, "runtime_icon_tool: cannot read %s or %s\n", runtime_path.c_str(), image_path.c_str());
    return 1;
  }
  const auto& marker = bookloom::reader::kIconSlotMarker;
  std::vector<std::size_t> found;
  for (auto it = runtime.begin();;) {
    it = std::search(it, runtime.end(), marker.begin(), marker.end());
    if (it == runtime.end()) break;
    found.push_back(static_cast<std::size_t>(it - runtime.begin()));
    ++it;
  }
  if (found.size() != 1) {
    std::fprintf(stderr, "runtime_icon_tool: the icon marker occurs %zu times in %s, not once\n", found.size(),
                 runtime_path.c_str());
    return 1;
  }
  const std::size_t offset = found[0] + marker.size();
  if (offset + image.size() > runtime.size() ||
      !std::equal(image.begin(), image.end(), runtime.begin() + static_cast<std::ptrdiff_t>(offset))) {
    std::fprintf(stderr, "runtime_icon_tool: the icon image does not follow its marker in %s\n",
                 runtime_path.c_str());
    return 1;
  }
  return WriteEmbedding(out_path, "bookloom_ebook_runtime", runtime_path, offset) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "image") return MakeImage(args[1], args[2]);
  if (args.size() == 3 && args[0] == "slot") return Slot(args[1], args[2]);
  if (args.size() == 3 && args[0] == "icon-file") return IconFile(args[1], args[2]);
  if (args.size() == 4 && args[0] == "locate") return Locate(args[1], args[2], args[3]);
  if (args.size() == 5 && args[0] == "locate-pe") return LocatePe(args[1], args[2], args[3], args[4]);
  std::fprintf(stderr,
               "usage: runtime_icon_tool image ICON_FILE|- OUT_IMAGE\n"
               "       runtime_icon_tool slot IMAGE OUT_ASM\n"
               "       runtime_icon_tool icon-file IMAGE OUT_ICON\n"
               "       runtime_icon_tool locate RUNTIME IMAGE OUT_ASM\n"
               "       runtime_icon_tool locate-pe RUNTIME IMAGE OUT_RUNTIME OUT_ASM\n");
  return 2;
}
