// bookloom_artwork RESOURCES [--sheet FILE.png]
//
// Draws every shipped picture and writes it under RESOURCES: the contents
// node images, the default toolbar glyphs, logo, toolbar background, icon,
// splash and about pictures, and the skins under Themes/. With --sheet it
// also writes one PNG showing all of them, enlarged, for review.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "common.h"
#include "core/appearance/icon.h"
#include "core/appearance/toolbar_commands.h"
#include "image_io.h"

namespace bookloom::art {
namespace {

// Composes the review sheet: every picture at its size and enlarged.
class Sheet {
 public:
  Sheet() : canvas_(1180, 1500, Rgb(0xFFFFFF)) {}
  // Places c at the cursor, optionally enlarged, and moves right.
  void Put(const Canvas& c, int zoom, Color matte) {
    if (x_ + c.Width() * zoom > canvas_.Width() - 10) NewRow();
    Canvas flat(c.Width(), c.Height(), matte);
    flat.Draw(c, 0, 0);
    canvas_.Draw(zoom == 1 ? flat : flat.Resized(c.Width() * zoom, c.Height() * zoom), x_, y_);
    x_ += c.Width() * zoom + 8;
    row_height_ = std::max(row_height_, c.Height() * zoom);
  }
  void NewRow() {
    x_ = 10;
    y_ += row_height_ + 10;
    row_height_ = 0;
  }
  const Canvas& Result() const { return canvas_; }

 private:
  Canvas canvas_;
  int x_ = 10;
  int y_ = 10;
  int row_height_ = 0;
};

int Run(const std::string& root, const std::string& sheet_path) {
  Sheet sheet;
  const Color glyph_back = ToolbarGlyphBackground();

  Canvas strip(16 * kNodeImageCount, 16);
  for (int i = 0; i < kNodeImageCount; ++i) {
    Canvas node(16, 16);
    DrawNodeImage(node, i);
    WriteBmp(root + "/nodes/node" + std::to_string(i) + ".bmp", node, BmpFormat::kBgra32);
    strip.Draw(node, 16 * i, 0);
    sheet.Put(node, 6, Rgb(0xFFFFFF));
  }
  WriteBmp(root + "/nodes/nodes.bmp", strip, BmpFormat::kBgra32);
  sheet.NewRow();
  sheet.Put(strip, 1, Rgb(0xFFFFFF));
  sheet.Put(strip, 1, Rgb(0x2F333A));
  sheet.NewRow();

  Canvas bar = MakeToolbarBackground();
  for (int i = 0; i < kToolbarGlyphCount; ++i) {
    Canvas glyph(24, 24, glyph_back);
    DrawToolbarGlyph(glyph, i);
    const std::string_view file = kToolbarCommands[static_cast<std::size_t>(i)].buttons_file;
    WriteBmp(root + "/Buttons/" + std::string(file), glyph, BmpFormat::kBgr24);
    sheet.Put(glyph, 5, glyph_back);
    bar.Blit(glyph, 0, 0, 24, 24, 6 + i * 24, 12);
  }
  sheet.NewRow();
  sheet.Put(bar, 2, Rgb(0xFFFFFF));
  sheet.NewRow();

  const Canvas toolbar = MakeToolbarBackground();
  WriteBmp(root + "/Toolbar.bmp", toolbar, BmpFormat::kBgr24);
  const Canvas logo = MakeLogo();
  WriteBmp(root + "/logo.bmp", logo, BmpFormat::kBgr24);
  sheet.Put(logo, 3, Rgb(0xFFFFFF));
  sheet.Put(logo, 1, Rgb(0xFFFFFF));

  // The icon: anti-aliased edges settle on a light grey before the mask
  // keeps or drops each pixel.
  const RgbaImage icon_image = ToMaskedImage(MakeIconArt(), Rgb(0xD8DDE3));
  WriteFile(root + "/Default.ico", BuildEbookIconFile(icon_image));
  sheet.Put(FromImage(icon_image), 4, Rgb(0xFFFFFF));
  sheet.Put(FromImage(icon_image), 1, Rgb(0xFFFFFF));
  sheet.NewRow();

  // The studio's program icon at the sizes desktops ask for.
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    const Canvas app_icon = MakeAppIcon(size);
    WritePngWithAlpha(root + "/icons/bookloom-studio-" + std::to_string(size) + ".png", app_icon);
    if (size == 64 || size == 256) sheet.Put(app_icon, 1, Rgb(0xFFFFFF));
  }
  sheet.NewRow();

  const Canvas splash = MakeSplash();
  WriteBmp(root + "/splash.bmp", splash, BmpFormat::kBgr24);
  const Canvas about = MakeAbout();
  WriteBmp(root + "/about.bmp", about, BmpFormat::kBgr24);
  sheet.Put(splash, 1, Rgb(0xFFFFFF));
  sheet.Put(about, 1, Rgb(0xFFFFFF));
  sheet.NewRow();

  const std::vector<SkinOutput> skins = WriteSkins(root + "/Themes");
  for (const SkinOutput& skin : skins) sheet.Put(skin.preview, 1, Rgb(0xFFFFFF));
  sheet.NewRow();
  for (const SkinOutput& skin : skins) {
    sheet.Put(skin.caption, 3, Rgb(0xFFFFFF));
    sheet.Put(skin.borders, 6, Rgb(0xFFFFFF));
    sheet.Put(skin.buttons, 3, Rgb(0xFFFFFF));
    sheet.NewRow();
  }

  if (!sheet_path.empty()) WritePng(sheet_path, sheet.Result());
  return 0;
}

}  // namespace
}  // namespace bookloom::art

int main(int argc, char** argv) {
  std::string root;
  std::string sheet;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--sheet" && i + 1 < argc) {
      sheet = argv[++i];
    } else if (root.empty() && !arg.starts_with("--")) {
      root = arg;
    } else {
      root.clear();
      break;
    }
  }
  if (root.empty()) {
    std::fprintf(stderr, "usage: bookloom_artwork RESOURCES_DIR [--sheet FILE.png]\n");
    return 2;
  }
  try {
    return bookloom::art::Run(root, sheet);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bookloom_artwork: %s\n", e.what());
    return 1;
  }
}
