#include "core/compiler/compile_book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <random>

#include "core/appearance/icon.h"
#include "core/appearance/picture.h"
#include "core/appearance/toolbar_commands.h"
#include "core/archive/deflate.h"
#include "core/compiler/reader_config.h"
#include "core/contents/tree_record.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string Text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

std::string Repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A compiled eBook taken apart: the bytes before the archive and the members
// of the outer archive and of "ebookInfo.dat".
struct Ebook {
  Bytes file;
  std::vector<TArchiveEntry> members;
  std::vector<TArchiveEntry> settings_members;
  TArchiveTrailer trailer;
  MemoryStream settings;

  explicit Ebook(const std::string& path) : file(ReadFileBytes(path)) {
    MemoryStream stream(file);
    TLumZip zip;
    zip.SetArchiveStream(&stream);
    zip.OpenArchive();  // checks the trailer's CRC over the whole file
    trailer = zip.Trailer();
    for (int i = 0; i < zip.GetFileCount(); ++i) {
      TArchiveEntry entry;
      zip.GetFileInfo(i, entry);
      members.push_back(entry);
      MemoryStream content;
      zip.ExtractStream(content, i);  // checks each member's CRC
      contents.push_back(content.Data());
    }
    const int info = zip.IndexOfName(kSettingsArchiveMember);
    if (info < 0) return;
    settings.Data() = contents[static_cast<std::size_t>(info)];
    TLumZip inner;
    inner.SetArchiveStream(&settings);
    inner.OpenArchive();
    for (int i = 0; i < inner.GetFileCount(); ++i) {
      TArchiveEntry entry;
      inner.GetFileInfo(i, entry);
      settings_members.push_back(entry);
      MemoryStream content;
      inner.ExtractStream(content, i);
      settings_contents.push_back(content.Data());
    }
  }

  std::vector<std::string> Names() const { return NamesOf(members); }
  std::vector<std::string> SettingsNames() const { return NamesOf(settings_members); }
  const Bytes& Member(std::string_view name) const { return Find(members, contents, name); }
  const Bytes& SettingsMember(std::string_view name) const { return Find(settings_members, settings_contents, name); }
  const TArchiveEntry& Entry(std::string_view name) const {
    for (const auto& e : members)
      if (e.name == name) return e;
    throw std::runtime_error("no member " + std::string(name));
  }

 private:
  static std::vector<std::string> NamesOf(const std::vector<TArchiveEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
  }
  static const Bytes& Find(const std::vector<TArchiveEntry>& entries, const std::vector<Bytes>& data,
                           std::string_view name) {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].name == name) return data[i];
    throw std::runtime_error("no member " + std::string(name));
  }
  std::vector<Bytes> contents;
  std::vector<Bytes> settings_contents;
};

std::vector<std::string> ButtonMembers() {
  std::vector<std::string> names;
  for (const ToolbarCommand& c : kToolbarCommands) names.emplace_back(c.packed_name);
  return names;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class CompileBookTest : public ::testing::Test {
 protected:
  CompileBookTest() {
    source_ = dir_.MakeDir("book");
    about_ = dir_.MakeDir("about");
    dir_.Write("book/index.htm", "<html><title>Start</title>" + Repeated("<p>Words words words.</p>", 200) + "</html>");
    dir_.Write("book/pages/a.htm", Repeated("Chapter A. ", 300));
    const Bytes noise = RandomBytes(4000, 1);
    dir_.Write("book/images/noise.jpg", Text(noise));
    dir_.Write("about/about.htm", Repeated("About this book. ", 50));
    dir_.Write("about/img/me.gif", "GIF89a-not-really");

    TProjectSettings& s = project_.settings;
    s.FilePath = source_;
    s.AboutPath = about_;
    s.OutFile = dir_.Path() + "out/book";
    fs::create_directories(dir_.Path() + "out");
    project_.source_files = {{"index.htm", ""}, {"a.htm", "pages\\"}, {"noise.jpg", "images\\"}};
    project_.about_files = {{"about.htm", ""}, {"me.gif", "img\\"}};
    ContentsNode* node = project_.contents.Add(nullptr, AttachMode::kAdd, "Start", "index.htm");
    project_.contents.Add(node, AttachMode::kAddChild, "A", "pages\\a.htm");
    node->Expand();

    RgbaImage logo(20, 10, {200, 30, 30, 255});
    project_.pictures.logo = Picture::FromImage(logo);
    project_.pictures.toolbar_background = Picture::FromImage(RgbaImage(8, 8, {0, 0, 120, 255}));
    for (std::size_t i = 0; i < project_.pictures.glyphs.size(); ++i)
      project_.pictures.glyphs[i] = Picture::FromImage(RgbaImage(24, 24, {static_cast<std::uint8_t>(i * 10), 0, 0, 255}));
    RgbaImage icon(32, 32, {10, 200, 10, 255});
    icon.Set(3, 3, {255, 255, 255, 255});
    project_.pictures.icon = Picture::FromBytes(PictureKind::kIcon, BuildEbookIconFile(icon));

    options_.runtime.image = runtime_image_;
    options_.runtime.icon_offset = 5000;
    options_.progress = [this](int position, int maximum) { progress_.emplace_back(position, maximum); };
  }

  // The runtime as the eBook must start: the project's icon image over the
  // runtime's own.
  Bytes ExpectedPrefix() const {
    Bytes prefix(options_.runtime.image.begin(), options_.runtime.image.end());
    const Bytes& icon = project_.pictures.icon->Data();
    std::copy(icon.begin() + kOneImageIconDataOffset, icon.end(),
              prefix.begin() + static_cast<std::ptrdiff_t>(options_.runtime.icon_offset));
    return prefix;
  }

  std::string MakeSkin(std::string_view name) {
    const std::string folder = dir_.MakeDir("Themes/" + std::string(name));
    dir_.Write("Themes/" + std::string(name) + "/Borders.Bmp", "borders");
    dir_.Write("Themes/" + std::string(name) + "/CapButton.bmp", "capbutton");
    dir_.Write("Themes/" + std::string(name) + "/CAPTIONBAR.bmp", "captionbar");
    dir_.Write("Themes/" + std::string(name) + "/" + std::string(name) + ".ini", "[Theme]\r\n");
    return folder;
  }

  TempDir dir_;
  std::string source_, about_;
  Project project_;
  // A runtime image with its icon slot in the middle.
  const Bytes runtime_image_ = RandomBytes(12000, 7);
  CompileOptions options_;
  std::vector<std::pair<int, int>> progress_;
};

TEST_F(CompileBookTest, ebook_is_the_runtime_with_the_icon_followed_by_the_archive) {
  options_.threads = 1;
  const CompileResult result = CompileBook(project_, options_);
  EXPECT_EQ(result.output_path, project_.settings.OutFile);
  EXPECT_EQ(result.run_text, "Run " + project_.settings.OutFile);
  EXPECT_EQ(result.logo_file_name, "logo.bmp");

  const Ebook book(project_.settings.OutFile);
  const Bytes prefix = ExpectedPrefix();
  ASSERT_GT(book.file.size(), prefix.size());
  EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), book.file.begin()));

  // No about pages for the default "None" about dialog.
  EXPECT_EQ(book.Names(), (std::vector<std::string>{"ebookInfo.dat", "index.htm", "pages\\a.htm", "images\\noise.jpg"}));
  const TArchiveEntry& info = book.members[0];
  EXPECT_EQ(info.data_offset, prefix.size());
  EXPECT_TRUE(info.stored_raw);
  EXPECT_EQ(info.stored_size, info.size);
  // Best compression by default: text deflated at the highest level, noise raw.
  EXPECT_FALSE(book.Entry("index.htm").stored_raw);
  EXPECT_EQ(book.Entry("index.htm").level, static_cast<int>(TFileCompressionLevel::fcMaximum));
  EXPECT_TRUE(book.Entry("images\\noise.jpg").stored_raw);
  // The registry is deflated at the pages' level.
  EXPECT_LT(book.trailer.registry_size, book.members.size() * kArchiveEntrySize);
  EXPECT_EQ(Text(book.Member("pages\\a.htm")), testing::ReadText(source_ + "pages/a.htm"));

  EXPECT_EQ(book.SettingsNames(),
            Concat({"tree.dat", "logo.bmp", "ebookcfg.ini", "language.ini"}, ButtonMembers()));
  for (const TArchiveEntry& e : book.settings_members) {
    if (!e.stored_raw) {
      EXPECT_EQ(e.level, static_cast<int>(TFileCompressionLevel::fcMaximum)) << e.name;
    }
  }
  EXPECT_EQ(Text(book.SettingsMember("tree.dat")), "0\r\nStart\r\n0\r\nindex.htm\r\n1\r\nA\r\n0\r\npages\\a.htm\r\n");
  EXPECT_EQ(book.SettingsMember("logo.bmp"), project_.pictures.logo->Data());
  EXPECT_EQ(book.SettingsMember("back.bmp"), project_.pictures.glyphs[0]->Data());
  EXPECT_EQ(book.SettingsMember("exit.bmp"), project_.pictures.glyphs[15]->Data());
  MemoryStream config;
  WriteReaderConfig(project_, "logo.bmp", config);
  EXPECT_EQ(Text(book.SettingsMember("ebookcfg.ini")), config.Text());
  EXPECT_EQ(Text(book.SettingsMember("language.ini")), "[language]\r\n");

  // The eBook can be run.
  EXPECT_NE(fs::status(project_.settings.OutFile).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(CompileBookTest, html_about_pages_come_first_at_the_highest_level) {
  project_.settings.AboutKind = AboutDialogKind::kHtmlDialog;
  project_.settings.Compression = PageCompression::kNone;
  project_.about_files.push_back({"gone.htm", ""});  // listed but deleted since
  project_.source_files.push_back({"gone.htm", "pages\\"});
  const CompileResult result = CompileBook(project_, options_);

  const Ebook book(project_.settings.OutFile);
  EXPECT_EQ(book.Names(), (std::vector<std::string>{"ebookInfo.dat", "BookAbout\\about.htm", "BookAbout\\img\\me.gif",
                                                    "index.htm", "pages\\a.htm", "images\\noise.jpg"}));
  EXPECT_FALSE(book.Entry("BookAbout\\about.htm").stored_raw);
  EXPECT_EQ(book.Entry("BookAbout\\about.htm").level, static_cast<int>(TFileCompressionLevel::fcMaximum));
  // "None": every page raw, and the registry too.
  EXPECT_TRUE(book.Entry("index.htm").stored_raw);
  EXPECT_TRUE(book.Entry("pages\\a.htm").stored_raw);
  EXPECT_GE(book.trailer.registry_size, book.members.size() * kArchiveEntrySize);

  // Two steps, then one per row, packed or not; never the maximum.
  const int rows = static_cast<int>(project_.source_files.size() + project_.about_files.size());
  EXPECT_EQ(result.progress_maximum, rows + 4);
  EXPECT_EQ(result.progress_final, rows + 2);
  ASSERT_EQ(progress_.size(), static_cast<std::size_t>(rows + 4));
  for (std::size_t i = 0; i + 1 < progress_.size(); ++i) {
    EXPECT_EQ(progress_[i].first, static_cast<int>(i));
    EXPECT_EQ(progress_[i].second, rows + 4);
  }
  EXPECT_EQ(progress_.back().first, 0);
}

TEST_F(CompileBookTest, progress_leaves_out_about_rows_without_an_html_about_dialog) {
  const CompileResult result = CompileBook(project_, options_);
  EXPECT_EQ(result.progress_maximum, 3 + 2 + 4);
  EXPECT_EQ(result.progress_final, 3 + 2);
}

TEST_F(CompileBookTest, settings_archive_members_follow_the_options) {
  const std::string splash = dir_.Write("pics/intro.gif", "splash-bytes");
  const std::string about_image = dir_.Write("pics/me.jpg", "about-image-bytes");
  const std::string skin = MakeSkin("Ocean");
  struct Case {
    const char* name;
    std::function<void(TProjectSettings&)> change;
    std::vector<std::string> extra_before_buttons;
    std::vector<std::string> extra_after_buttons;
    const char* enable_skin_line;
  };
  const Case cases[] = {
      {"splash shown", [&](TProjectSettings& s) { s.Labels[kShowSplash] = true; s.SplashName = splash; },
       {"intro.gif"}, {}, "EnableSkin=0"},
      {"splash file missing",
       [&](TProjectSettings& s) { s.Labels[kShowSplash] = true; s.SplashName = dir_.Path() + "pics/none.gif"; },
       {}, {}, "EnableSkin=0"},
      {"splash not shown", [&](TProjectSettings& s) { s.SplashName = splash; }, {}, {}, "EnableSkin=0"},
      {"about image",
       [&](TProjectSettings& s) { s.AboutKind = AboutDialogKind::kImageDialog; s.AboutImage = about_image; },
       {"About\\me.jpg"}, {}, "EnableSkin=0"},
      {"about image is the splash",
       [&](TProjectSettings& s) {
         s.AboutKind = AboutDialogKind::kImageDialog;
         s.AboutImage = about_image;
         s.UseSplashImage = true;
       },
       {}, {}, "EnableSkin=0"},
      {"about image with an html dialog",
       [&](TProjectSettings& s) { s.AboutKind = AboutDialogKind::kHtmlDialog; s.AboutImage = about_image; },
       {}, {}, "EnableSkin=0"},
      {"toolbar background", [](TProjectSettings& s) { s.Labels[kBackgroundVisible] = true; }, {"Toolbar.bmp"}, {},
       "EnableSkin=0"},
      {"skin", [](TProjectSettings& s) { s.EnableSkin = true; s.SkinIndex = 0; }, {},
       {"themes\\borders.bmp", "themes\\capbutton.bmp", "themes\\captionbar.bmp", "themes\\theme.ini"}, "EnableSkin=1"},
      {"skin enabled, none selected", [](TProjectSettings& s) { s.EnableSkin = true; }, {}, {}, "EnableSkin=0"},
      {"skin selected, not enabled", [](TProjectSettings& s) { s.SkinIndex = 0; }, {}, {}, "EnableSkin=0"},
      {"skin index past the skin list", [](TProjectSettings& s) { s.EnableSkin = true; s.SkinIndex = 1; }, {}, {},
       "EnableSkin=0"},
  };
  options_.theme_paths = {skin};
  for (const Case& c : cases) {
    Project& p = project_;
    const TProjectSettings saved = p.settings;
    c.change(p.settings);
    CompileBook(p, options_);
    const Ebook book(p.settings.OutFile);
    const std::vector<std::string> expected =
        Concat(Concat(Concat({"tree.dat", "logo.bmp", "ebookcfg.ini", "language.ini"}, c.extra_before_buttons),
                      ButtonMembers()),
               c.extra_after_buttons);
    EXPECT_EQ(book.SettingsNames(), expected) << c.name;
    const std::vector<std::string> config = SplitLines(Text(book.SettingsMember("ebookcfg.ini")));
    EXPECT_EQ(config[3], c.enable_skin_line) << c.name;
    p.settings = saved;
  }

  // The skin's files are found without regard to letter case; the theme file
  // is the one named after the folder.
  project_.settings.EnableSkin = true;
  project_.settings.SkinIndex = 0;
  CompileBook(project_, options_);
  const Ebook book(project_.settings.OutFile);
  EXPECT_EQ(Text(book.SettingsMember("themes\\captionbar.bmp")), "captionbar");
  EXPECT_EQ(Text(book.SettingsMember("themes\\theme.ini")), "[Theme]\r\n");
}

// On Linux a skin folder's name may hold ":" or "\"; its theme file is the
// one named after the whole folder name.
TEST_F(CompileBookTest, skin_folder_names_keep_colons_and_backslashes) {
  project_.settings.EnableSkin = true;
  project_.settings.SkinIndex = 0;
  for (const char* name : {"Sea:Night", "Blue\\Grey"}) {
    const std::string theme = std::string("[Theme]\r\nThemeName=") + name + "\r\n";
    options_.theme_paths = {MakeSkin(name)};
    dir_.Write("Themes/" + std::string(name) + "/" + name + ".ini", theme);
    CompileBook(project_, options_);
    const Ebook book(project_.settings.OutFile);
    EXPECT_EQ(Text(book.SettingsMember("themes\\theme.ini")), theme) << name;
  }
}

TEST_F(CompileBookTest, language_and_texts_come_from_the_language_in_use) {
  options_.language_file = dir_.Write("German.ini",
                                      "[Info]\r\nLanguage=Deutsch\r\n[language]\r\nCodepage=1252\r\nback=Zur\xFC" "ck\r\n");
  options_.run_text = "%s starten";
  const CompileResult result = CompileBook(project_, options_);
  EXPECT_EQ(result.run_text, project_.settings.OutFile + " starten");
  const Ebook book(project_.settings.OutFile);
  EXPECT_EQ(Text(book.SettingsMember("language.ini")), "[language]\r\nCodepage=1252\r\nback=Zur\xFC" "ck\r\n");
}

TEST_F(CompileBookTest, logo_member_is_named_by_its_kind) {
  project_.pictures.logo = Picture::FromBytes(PictureKind::kGif, EncodeGif(RgbaImage(4, 4, {1, 2, 3, 255})));
  const CompileResult result = CompileBook(project_, options_);
  EXPECT_EQ(result.logo_file_name, "logo.gif");
  const Ebook book(project_.settings.OutFile);
  EXPECT_EQ(book.SettingsNames()[1], "logo.gif");
  EXPECT_EQ(book.SettingsMember("logo.gif"), project_.pictures.logo->Data());
  EXPECT_EQ(SplitLines(Text(book.SettingsMember("ebookcfg.ini")))[7], "Logo=logo.gif");
}

TEST_F(CompileBookTest, empty_picture_slots_take_the_tools_own_pictures) {
  project_.pictures.icon.reset();
  project_.pictures.logo.reset();
  project_.pictures.glyphs[3].reset();
  const ProjectPictures& builtin = BuiltinPictures();
  ASSERT_TRUE(builtin.icon && builtin.logo && builtin.glyphs[3]);
  const CompileResult result = CompileBook(project_, options_);
  const Ebook book(project_.settings.OutFile);
  project_.pictures.icon = builtin.icon;
  const Bytes prefix = ExpectedPrefix();
  EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), book.file.begin()));
  EXPECT_EQ(result.logo_file_name, "logo" + std::string(builtin.logo->Extension()));
  EXPECT_EQ(book.SettingsMember(result.logo_file_name), builtin.logo->Data());
  EXPECT_EQ(book.SettingsMember("down.bmp"), builtin.glyphs[3]->Data());
}

TEST_F(CompileBookTest, empty_source_list_still_makes_an_ebook) {
  project_.source_files.clear();
  project_.contents.Clear();
  const CompileResult result = CompileBook(project_, options_);
  const Ebook book(project_.settings.OutFile);
  EXPECT_EQ(book.Names(), std::vector<std::string>{"ebookInfo.dat"});
  EXPECT_EQ(Text(book.SettingsMember("tree.dat")), "");
  EXPECT_EQ(result.progress_final, 2);
}

TEST_F(CompileBookTest, a_row_listed_twice_gives_two_members) {
  project_.source_files.push_back({"index.htm", ""});
  CompileBook(project_, options_);
  const Ebook book(project_.settings.OutFile);
  EXPECT_EQ(book.Names().size(), 5u);
  EXPECT_EQ(book.Names()[4], "index.htm");
}

// Names that differ only in letter case are both packed, and each is found
// by its own name (a name in a third spelling finds the first).
TEST_F(CompileBookTest, names_that_differ_only_in_letter_case_are_both_packed) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"FAQ.html", "questions"}, {"faq.html", "faq"}, {"pages/a.htm", "a"}, {"PAGES/A.HTM", "A"},
      {"\xc3\xa9t\xc3\xa9.htm", "summer"}, {"\xc3\x89T\xc3\x89.htm", "SUMMER"}};
  project_.source_files.clear();
  for (const auto& [file, content] : files) {
    dir_.Write("book/" + file, content);
    const std::string stored = NativeToStored(file);
    const std::size_t cut = stored.rfind('\\');
    project_.source_files.push_back(cut == std::string::npos ? FileEntry{stored, ""}
                                                             : FileEntry{stored.substr(cut + 1), stored.substr(0, cut + 1)});
  }
  CompileBook(project_, options_);
  const Ebook book(project_.settings.OutFile);
  MemoryStream stream(book.file);
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  zip.OpenArchive();
  std::vector<std::pair<std::string, std::string>> lookups;
  for (const auto& [file, content] : files) lookups.emplace_back(NativeToStored(file), content);
  lookups.emplace_back("Faq.html", "questions");
  lookups.emplace_back("pages\\A.htm", "a");
  for (const auto& [name, content] : lookups) {
    MemoryStream out;
    zip.ExtractStreamByName(out, name);
    EXPECT_EQ(out.Text(), content) << name;
  }
}

// Failures: the message, and no output file left behind; a file that was
// there before stays as it was.
TEST_F(CompileBookTest, a_file_the_book_could_not_find_again_is_refused_naming_it) {
  // Names cut to 255 bytes and the settings' own name would each leave one
  // file unreachable.
  const std::string long_name(256, 'n');
  struct Case {
    std::vector<std::string> files;  // relative paths under the source folder
    std::vector<std::string> named;  // full paths the message names
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"pages/" + long_name.substr(0, 250)}, {source_ + "pages/" + long_name.substr(0, 250)}, "at most 255"},
      {{"EBOOKINFO.DAT"}, {source_ + "EBOOKINFO.DAT"}, "its settings under the name ebookInfo.dat"},
  };
  for (const Case& c : cases) {
    project_.source_files.clear();
    for (const std::string& file : c.files) {
      dir_.Write("book/" + file, "x");
      const std::string stored = NativeToStored(file);
      const std::size_t cut = stored.rfind('\\');
      project_.source_files.push_back(cut == std::string::npos ? FileEntry{stored, ""}
                                                               : FileEntry{stored.substr(cut + 1), stored.substr(0, cut + 1)});
    }
    try {
      CompileBook(project_, options_);
      ADD_FAILURE() << c.files[0] << " compiled";
    } catch (const Error& e) {
      const std::string message = e.what();
      for (const std::string& path : c.named) EXPECT_NE(message.find(path), std::string::npos) << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
    EXPECT_FALSE(fs::exists(project_.settings.OutFile)) << c.files[0];
  }
}

TEST_F(CompileBookTest, failures_leave_no_output_behind) {
  const std::string out_folder = dir_.Path() + "out/";
  struct Case {
    const char* name;
    std::function<void(Project&, CompileOptions&)> change;
    std::string message;
  };
  const std::string missing_skin = dir_.MakeDir("Themes/Broken");
  dir_.Write("Themes/Broken/borders.bmp", "b");
  std::atomic<bool> cancel{false};
  const Case cases[] = {
      {"skin file missing",
       [&](Project& p, CompileOptions& o) {
         p.settings.EnableSkin = true;
         p.settings.SkinIndex = 0;
         o.theme_paths = {missing_skin};
       },
       "Cannot open file " + missing_skin + "capbutton.bmp"},
      {"icon larger than the runtime's slot",
       [](Project&, CompileOptions& o) { o.runtime.icon_offset = o.runtime.image.size() - 100; },
       std::string(msg::kIconMustBe32x32)},
      {"cancelled half way",
       [&](Project&, CompileOptions& o) {
         cancel = false;
         o.cancel = &cancel;
         // Another thread would set it; the flag is seen at the next step.
         o.progress = [&](int position, int) {
           if (position == 2) cancel = true;
         };
       },
       std::string(msg::kCompileCancelled)},
      // The pages stored as they are already pass the runtime's limit.
      {"book too large, known before writing",
       [](Project& p, CompileOptions& o) {
         p.settings.Compression = PageCompression::kNone;
         o.runtime.max_book_size = o.runtime.image.size() + 4000;
       },
       FormatMessage(msg::kBookTooLarge, dir_.Path() + "out/book")},
      // Deflated pages are measured once the archive is complete.
      {"book too large, known once written",
       [](Project& p, CompileOptions& o) {
         p.settings.Compression = PageCompression::kBest;
         o.runtime.max_book_size = o.runtime.image.size() + 4000;
       },
       FormatMessage(msg::kBookTooLarge, dir_.Path() + "out/book")},
  };
  for (const Case& c : cases) {
    for (const bool existing : {false, true}) {
      Project& p = project_;
      const TProjectSettings saved_settings = p.settings;
      const ProjectPictures saved_pictures = p.pictures;
      CompileOptions options = options_;
      c.change(p, options);
      fs::remove(p.settings.OutFile);
      if (existing) dir_.Write("out/book", "previous eBook");
      EXPECT_ERROR_MSG(CompileBook(p, options), c.message);
      if (existing) {
        EXPECT_EQ(testing::ReadText(p.settings.OutFile), "previous eBook") << c.name;
      } else {
        EXPECT_FALSE(fs::exists(p.settings.OutFile)) << c.name;
      }
      // Nor any temporary file.
      EXPECT_EQ(std::distance(fs::directory_iterator(out_folder), fs::directory_iterator()), existing ? 1 : 0)
          << c.name;
      p.settings = saved_settings;
      p.pictures = saved_pictures;
    }
  }
}

TEST_F(CompileBookTest, output_path_problems_are_reported_before_anything_is_written) {
  project_.settings.OutFile = "";
  try {
    CompileBook(project_, options_);
    ADD_FAILURE() << "no error for an empty output path";
  } catch (const NoOutputFile& e) {
    EXPECT_STREQ(e.what(), "Cannot create output file");
  }
  options_.cannot_create_output_text = "Die Ausgabedatei kann nicht erstellt werden";
  EXPECT_ERROR_MSG(CompileBook(project_, options_), "Die Ausgabedatei kann nicht erstellt werden");
  EXPECT_TRUE(progress_.empty());

  project_.settings.OutFile = dir_.Path() + "no/such/folder/book";
  EXPECT_ERROR_MSG(CompileBook(project_, options_), "Cannot create file " + project_.settings.OutFile);
  project_.settings.OutFile = dir_.MakeDir("a-folder");
  EXPECT_ERROR_MSG(CompileBook(project_, options_), "Cannot create file " + project_.settings.OutFile);
}

TEST_F(CompileBookTest, an_existing_output_file_is_replaced) {
  dir_.Write("out/book", "previous eBook");
  CompileBook(project_, options_);
  const Ebook book(project_.settings.OutFile);
  EXPECT_EQ(book.Names().size(), 4u);
}

// The contents record of a large book is deflated in pieces on all cores:
// it reads back as SaveTree wrote it, and the book is the same bytes on one
// thread and on several.
TEST_F(CompileBookTest, a_large_contents_record_is_deflated_the_same_on_any_threads) {
  for (int i = 0; i < 6000; ++i) {
    project_.contents.Add(nullptr, AttachMode::kAdd, "Chapter " + std::to_string(i) + " of the handbook",
                          "pages\\chapter" + std::to_string(i) + ".htm");
  }
  MemoryStream tree;
  SaveTree(project_.contents, tree);
  ASSERT_GT(tree.Size(), kPiecedRecordThreshold);
  std::vector<Bytes> books;
  for (unsigned threads : {1u, 6u}) {
    options_.threads = threads;
    project_.settings.OutFile = dir_.Path() + "out/book" + std::to_string(threads);
    CompileBook(project_, options_);
    books.push_back(ReadFileBytes(project_.settings.OutFile));
    const Ebook book(project_.settings.OutFile);
    EXPECT_EQ(book.SettingsMember("tree.dat"), tree.Data());
    const auto entry = std::find_if(book.settings_members.begin(), book.settings_members.end(),
                                    [](const TArchiveEntry& e) { return e.name == "tree.dat"; });
    ASSERT_NE(entry, book.settings_members.end());
    EXPECT_FALSE(entry->stored_raw);
    // Each piece but the last ends in a sync flush, an empty stored block.
    const Bytes& settings = book.Member("ebookInfo.dat");
    const std::string block = Text(Bytes(settings.begin() + entry->data_offset,
                                         settings.begin() + entry->data_offset + entry->stored_size));
    std::size_t flushes = 0;
    for (std::size_t at = 0; (at = block.find(std::string("\0\0\xFF\xFF", 4), at)) != std::string::npos; ++at) ++flushes;
    EXPECT_GE(flushes, DeflatePieceCount(tree.Size()) - 1);
  }
  EXPECT_TRUE(books[0] == books[1]);
}

// Many pages of every kind: compressible, incompressible, empty, missing,
// a few large, and some larger than the pieced threshold (text deflated in
// pieces, noise that ends up raw, one just at the threshold). Compiled on one
// thread and on several, with a window small enough to hold back the
// readers, the two files must be identical, and every page must come back.
TEST_F(CompileBookTest, parallel_compile_writes_the_bytes_of_a_serial_one) {
  project_.source_files.clear();
  for (int i = 0; i < 160; ++i) {
    const std::string name = "p" + std::to_string(i) + (i % 3 == 0 ? ".bin" : ".htm");
    const std::string dir = "d" + std::to_string(i % 7) + "\\";
    std::string content;
    if (i % 3 == 0) content = Text(RandomBytes(static_cast<std::size_t>(i * 97 % 5000), static_cast<unsigned>(i)));
    else if (i % 11 == 0) content = "";
    else content = Repeated("Page " + std::to_string(i) + " text. ", static_cast<std::size_t>(i % 13 == 0 ? 20000 : i * 3));
    if (i % 17 != 5) dir_.Write("book/" + StoredToNative(dir) + name, content);
    project_.source_files.push_back({name, dir});
  }
  const auto threshold = static_cast<std::size_t>(kPiecedDeflateThreshold);
  std::map<std::string, std::string> large{
      {"index.js", Repeated("var entry = {title: 'x', link: 'y'};\n", 80000)},
      {"clip.bin", Text(RandomBytes(threshold + 300000, 99))},
      {"edge.htm", Repeated("e", threshold)}};
  large["index.js"].resize(3 * kDeflatePieceSize + threshold + 17);
  for (const auto& [name, content] : large) {
    dir_.Write("book/big/" + name, content);
    project_.source_files.insert(project_.source_files.begin() + 40, {name, "big\\"});
  }
  project_.settings.AboutKind = AboutDialogKind::kHtmlDialog;

  for (const PageCompression level : {PageCompression::kBest, PageCompression::kFast, PageCompression::kNone}) {
    project_.settings.Compression = level;
    options_.threads = 1;
    project_.settings.OutFile = dir_.Path() + "out/serial";
    CompileBook(project_, options_);
    const std::vector<std::pair<int, int>> serial_progress = progress_;
    progress_.clear();

    options_.threads = 8;
    options_.window_bytes = 50000;
    project_.settings.OutFile = dir_.Path() + "out/parallel";
    CompileBook(project_, options_);
    EXPECT_EQ(progress_, serial_progress);
    progress_.clear();

    const Bytes serial = ReadFileBytes(dir_.Path() + "out/serial");
    const Bytes parallel = ReadFileBytes(dir_.Path() + "out/parallel");
    EXPECT_EQ(serial.size(), parallel.size());
    EXPECT_TRUE(serial == parallel) << "compression " << static_cast<int>(level);
    const Ebook book(dir_.Path() + "out/parallel");
    EXPECT_EQ(book.members.size(), 1 + 2 + 163 - 10u);  // ten pages were never written
    // Small pages are packed in runs; each member still holds its own page.
    for (const FileEntry& row : project_.source_files) {
      const std::string path = FullPath(project_.settings.FilePath, row);
      if (!FileExists(path)) continue;
      EXPECT_EQ(book.Member(row.RelativePath()), ReadFileBytes(path)) << row.RelativePath();
    }
    for (const auto& [name, content] : large) {
      SCOPED_TRACE(name);
      const auto entry = std::find_if(book.members.begin(), book.members.end(),
                                      [&](const TArchiveEntry& e) { return e.name == "big\\" + name; });
      ASSERT_NE(entry, book.members.end());
      EXPECT_EQ(Text(book.Member(entry->name)), content);
      EXPECT_EQ(entry->stored_raw, level == PageCompression::kNone || name == "clip.bin");
    }
  }
}

}  // namespace
}  // namespace bookloom
