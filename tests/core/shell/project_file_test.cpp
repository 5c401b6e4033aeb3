// Saving and opening project files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/appearance/icon.h"
#include "core/appearance/picture.h"
#include "core/archive/crc32.h"
#include "core/archive/lum_zip.h"
#include "core/contents/tree_record.h"
#include "core/platform/stream.h"
#include "core/platform/text.h"
#include "core/shell/project_file.h"
#include "core/shell/settings_keys.h"
#include "core/shell/settings_text.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::TempDir;

// Builds an archive holding the given members, in order.
std::string ArchiveOf(const std::vector<std::pair<std::string, std::string>>& members) {
  MemoryStream archive;
  TLumZip zip;
  zip.SetArchiveStream(&archive);
  zip.OpenArchive();
  for (const auto& [name, content] : members) {
    MemoryStream member(content);
    zip.AddStream(member, name);
  }
  zip.FlushArchive();
  zip.CloseArchive();
  return archive.Text();
}

// Inverts one byte of the stored block of member index and sums the archive
// again, so that the damage passes the archive's own check and reaches the
// member.
std::string DamageMember(const std::string& archive_text, int index, std::size_t at) {
  MemoryStream archive(archive_text);
  TLumZip zip;
  zip.SetArchiveStream(&archive);
  zip.OpenArchive();
  TArchiveEntry entry;
  zip.GetFileInfo(index, entry);
  zip.CloseArchive();
  Bytes& bytes = archive.Data();
  bytes[entry.data_offset + at] ^= 0xFF;
  const std::size_t before_trailer = bytes.size() - kArchiveTrailerSize;
  const std::uint32_t crc = Crc32(std::span<const std::uint8_t>(bytes.data(), before_trailer));
  for (int i = 0; i < 4; ++i) bytes[before_trailer + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return archive.Text();
}

std::string SettingsText(const TProjectSettings& settings) {
  MemoryStream stream;
  WriteProjectSettings(settings, stream);
  return stream.Text();
}

class ProjectFileTest : public ::testing::Test {
 protected:
  // A project with something in every part that the file carries.
  static void Fill(Project& p) {
    ContentsNode* group = p.contents.Add(nullptr, AttachMode::kAdd, "Part one");
    ContentsNode* page = p.contents.Add(group, AttachMode::kAddChild, "Welcome", "index.htm");
    page->SetImage(kPageImage);
    group->Expand();  // saving stores the closed image
    p.contents.Add(nullptr, AttachMode::kAdd, "Pictures", "images\\a.jpg")->SetImage(7);
    p.settings.Title = "Demo";
    p.settings.FilePath = "/books/demo/";
    p.settings.FilesCount = "2";
    p.settings.other[kAutoSync] = true;
    p.source_files = {{"index.htm", ""}, {"a.jpg", "images\\"}};
    p.about_files = {{"about.htm", ""}};
  }

  // Opens path into a project that differs from a reset one in every way
  // the test looks at.
  static void OpenInto(Project& p, const std::string& path, const std::string& tool_folder) {
    Fill(p);
    p.settings.AboutKind = AboutDialogKind::kHtmlDialog;
    p.ProjectFileName = "/old/previous.ebj";
    OpenProject(p, path, tool_folder);
  }

  // The project Fill made, named "/old/previous.ebj", as a failed open
  // must leave it.
  static void ExpectUntouched(const Project& p) {
    EXPECT_EQ(p.ProjectFileName, "/old/previous.ebj");
    EXPECT_EQ(p.settings.Title, "Demo");
    EXPECT_EQ(p.settings.FilePath, "/books/demo/");
    ASSERT_EQ(p.contents.Count(), 3u);
    EXPECT_EQ(p.contents.Item(1)->Link(), "index.htm");
    EXPECT_EQ(p.source_files.size(), 2u);
    EXPECT_EQ(p.about_files.size(), 1u);
  }

  TempDir dir_;
  TempDir tool_;  // an empty tool folder: no saved defaults
};

// The member names of the pictures p holds, in slot order.
std::vector<std::string> PictureMembers(const Project& p) {
  std::vector<std::string> names;
  for (const std::string& slot : PictureSlots())
    if (const auto& picture = *PictureSlot(p.pictures, slot); picture && !picture->Empty())
      names.push_back(PictureMemberName(slot, picture->Kind()));
  return names;
}

TEST_F(ProjectFileTest, SaveWritesFourMembersInOrderThenThePictures) {
  Project p;
  Fill(p);
  p.pictures.logo = Picture::FromBytes(PictureKind::kGif, EncodeGif(RgbaImage(4, 2, {1, 2, 3, 255})));
  p.pictures.glyphs[3].reset();
  const std::string path = dir_.Path() + "demo.ebj";
  SaveProject(p, path);
  EXPECT_EQ(p.ProjectFileName, path);
  EXPECT_FALSE(p.contents.First()->Expanded());

  MemoryStream archive;
  archive.LoadFromFile(path);
  TLumZip zip;
  zip.SetArchiveStream(&archive);
  zip.OpenArchive();
  std::vector<std::string> names = {"tree.dat", "ebookcfg.dat", "Filelist.dat", "Aboutlist.dat"};
  const std::vector<std::string> pictures = PictureMembers(p);
  // The logo, the icon, the background and the buttons but the fourth.
  ASSERT_EQ(pictures.size(), 18u);
  EXPECT_EQ(pictures[0], "pictures\\logo.gif");
  EXPECT_EQ(pictures[2], "pictures\\background.bmp");
  EXPECT_EQ(pictures[5], "pictures\\up.bmp");
  EXPECT_EQ(pictures[6], "pictures\\stop.bmp");
  names.insert(names.end(), pictures.begin(), pictures.end());
  ASSERT_EQ(zip.GetFileCount(), static_cast<int>(names.size()));
  for (int i = 0; i < zip.GetFileCount(); ++i) {
    TArchiveEntry entry;
    zip.GetFileInfo(i, entry);
    EXPECT_EQ(entry.name, names[static_cast<std::size_t>(i)]);
    if (!entry.stored_raw) {
      EXPECT_EQ(entry.level, static_cast<int>(TFileCompressionLevel::fcMaximum));
    }
  }
  MemoryStream member;
  zip.ExtractStreamByName(member, "tree.dat");
  EXPECT_EQ(member.Text(), JoinLinesCrlf({"0", "Part one", "0", "", "1", "Welcome", "4", "index.htm", "0", "Pictures",
                                          "7", "images\\a.jpg"}));
  zip.ExtractStreamByName(member, "ebookcfg.dat");
  // The settings, and the folder the project lies in.
  MemoryStream expected;
  WriteProjectSettings(p.settings, expected, {{"[Files]", {"ProjectFolder=" + dir_.Path()}}});
  EXPECT_EQ(member.Text(), expected.Text());
  zip.ExtractStreamByName(member, "Filelist.dat");
  EXPECT_EQ(member.Text(), "index.htm\r\nimages\\a.jpg\r\n");
  zip.ExtractStreamByName(member, "Aboutlist.dat");
  EXPECT_EQ(member.Text(), "about.htm\r\n");
  zip.ExtractStreamByName(member, "pictures\\logo.gif");
  EXPECT_EQ(member.Data(), p.pictures.logo->Data());
}

TEST_F(ProjectFileTest, SaveThenOpenRestoresProject) {
  Project saved;
  Fill(saved);
  const std::string path = dir_.Path() + "demo.ebj";
  SaveProject(saved, path);

  Project back;
  OpenInto(back, path, tool_.Path());
  EXPECT_EQ(back.ProjectFileName, path);
  EXPECT_EQ(SettingsText(back.settings), SettingsText(saved.settings));
  EXPECT_EQ(back.source_files, saved.source_files);
  EXPECT_EQ(back.about_files, saved.about_files);
  ASSERT_EQ(back.contents.Count(), 3u);
  EXPECT_EQ(back.contents.Item(1)->Caption(), "Welcome");
  EXPECT_EQ(back.contents.Item(1)->Link(), "index.htm");
  EXPECT_EQ(back.contents.Item(1)->Level(), 1);
  EXPECT_EQ(back.contents.Item(2)->ImageIndex(), 7);
  // The about dialog kind is carried too: the saved one, not the one before.
  EXPECT_EQ(back.settings.AboutKind, AboutDialogKind::kNone);
}

// Pictures travel with the project, whatever the tool folder of the machine
// that opens it holds; a project without them keeps the reset's.
TEST_F(ProjectFileTest, PicturesComeBackFromTheFileAndAreKeptWhenMissing) {
  Project saved;
  Fill(saved);
  saved.pictures.logo = Picture::FromBytes(PictureKind::kJpeg, EncodeJpeg(RgbaImage(8, 8, {9, 90, 200, 255})));
  saved.pictures.toolbar_background = Picture::FromImage(RgbaImage(5, 3, {200, 0, 0, 255}));
  saved.pictures.icon = Picture::FromBytes(PictureKind::kIcon, BuildEbookIconFile(RgbaImage(32, 32, {1, 2, 3, 255})));
  saved.pictures.glyphs[15] = Picture::FromImage(RgbaImage(24, 24, {0, 200, 0, 255}));
  const std::string path = dir_.Path() + "demo.ebj";
  SaveProject(saved, path);

  // A tool folder with defaults of its own: the project's pictures win.
  Picture::FromImage(RgbaImage(7, 7, {7, 7, 7, 255})).SaveToFile(tool_.Path() + "Back.bmp");
  Project back;
  OpenInto(back, path, tool_.Path());
  for (const std::string& slot : PictureSlots()) {
    SCOPED_TRACE(slot);
    const auto& want = *PictureSlot(saved.pictures, slot);
    const auto& got = *PictureSlot(back.pictures, slot);
    ASSERT_TRUE(want && got);
    EXPECT_EQ(got->Kind(), want->Kind());
    EXPECT_EQ(got->Data(), want->Data());
  }

  // The same project without its picture members: the reset's pictures.
  const std::string old = dir_.Path() + "old.ebj";
  std::vector<std::pair<std::string, std::string>> members;
  {
    MemoryStream archive;
    archive.LoadFromFile(path);
    TLumZip zip;
    zip.SetArchiveStream(&archive);
    zip.OpenArchive();
    for (const char* name : {"tree.dat", "ebookcfg.dat", "Filelist.dat", "Aboutlist.dat"}) {
      MemoryStream member;
      zip.ExtractStreamByName(member, name);
      members.emplace_back(name, member.Text());
    }
  }
  WriteFileBytes(old, ArchiveOf(members));
  Project reset;
  OpenInto(reset, old, tool_.Path());
  ASSERT_TRUE(reset.pictures.toolbar_background);
  EXPECT_EQ(reset.pictures.toolbar_background->Width(), 7);
  EXPECT_EQ(reset.pictures.glyphs[15]->Data(), BuiltinPictures().glyphs[15]->Data());
}

// Members, keys and sections of another version survive an open and a save;
// a picture member that does not load is reported and the reset's is used.
TEST_F(ProjectFileTest, WhatItDoesNotReadSurvivesASave) {
  Project p;
  Fill(p);
  MemoryStream settings;
  WriteProjectSettings(p.settings, settings, {{"[ebook]", {"Shiny=yes"}}, {"[Later]", {"Key=value"}}});
  const std::string path = dir_.Path() + "newer.ebj";
  WriteFileBytes(path, ArchiveOf({{"tree.dat", ""},
                                  {"ebookcfg.dat", settings.Text()},
                                  {"notes\\todo.txt", "write chapter 3"},
                                  {"pictures\\logo.png", "a kind this version has not"},
                                  {"pictures\\icon.ico", "not an icon"}}));
  Project opened;
  std::vector<std::string> warnings;
  OpenProject(opened, path, tool_.Path(), &warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind(path + ": pictures\\icon.ico: ", 0), 0u) << warnings[0];
  EXPECT_EQ(opened.pictures.icon->Data(), BuiltinPictures().icon->Data());

  SaveProject(opened, path);
  Project again;
  OpenProject(again, path, tool_.Path());
  ASSERT_EQ(again.unread.members.size(), 2u);
  EXPECT_EQ(again.unread.members[0].name, "notes\\todo.txt");
  EXPECT_EQ(std::string(again.unread.members[0].data.begin(), again.unread.members[0].data.end()), "write chapter 3");
  EXPECT_EQ(again.unread.members[1].name, "pictures\\logo.png");
  const std::vector<SettingsSection> lines = {{"[ebook]", {"Shiny=yes"}}, {"[Later]", {"Key=value"}}};
  EXPECT_EQ(again.unread.settings, lines);
  EXPECT_EQ(again.settings.Title, "Demo");
}

// A project moved or copied with its folders follows them when they are
// gone from their saved place; one whose folders are still there, or whose
// folders are gone everywhere, keeps its paths.
TEST_F(ProjectFileTest, AProjectMovedWithItsFoldersFollowsThem) {
  TempDir root;
  const std::string old_place = root.MakeDir("old");
  root.Write("old/book/index.htm", "<title>Home</title>");
  root.Write("old/book/splash.bmp", "bmp");
  root.Write("old/about/about.htm", "about");
  root.MakeDir("old/out");
  root.MakeDir("old/projects");
  Project p;
  TProjectSettings& s = p.settings;
  s.FilePath = old_place + "book/";
  s.Homepage = s.Default = old_place + "book/index.htm";
  s.SplashName = old_place + "book/splash.bmp";
  s.AboutPath = old_place + "about/";
  s.AboutURL = old_place + "about/about.htm";
  s.OutFile = old_place + "out/handbook";
  s.AboutImage = "/usr/share/pictures/elsewhere.jpg";
  // The project lies in a folder of its own beside the book: "../book/".
  SaveProject(p, old_place + "projects/handbook.ebj");

  // Still in place: the copy uses the same folders.
  std::filesystem::copy(old_place, root.Path() + "copy", std::filesystem::copy_options::recursive);
  Project copy;
  std::vector<std::string> warnings;
  OpenProject(copy, root.Path() + "copy/projects/handbook.ebj", tool_.Path(), &warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(copy.settings.FilePath, s.FilePath);

  std::filesystem::rename(old_place, root.Path() + "new");
  const std::string new_place = root.Path() + "new/";
  Project moved;
  OpenProject(moved, new_place + "projects/handbook.ebj", tool_.Path(), &warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], new_place + "projects/handbook.ebj: the project was saved in " + old_place +
                             "projects/; its folders are missing there and are taken from " + new_place +
                             "projects/, where they stand beside the project file");
  const TProjectSettings& m = moved.settings;
  EXPECT_EQ(m.FilePath, new_place + "book/");
  EXPECT_EQ(m.Homepage, new_place + "book/index.htm");
  EXPECT_EQ(m.Default, new_place + "book/index.htm");
  EXPECT_EQ(m.SplashName, new_place + "book/splash.bmp");
  EXPECT_EQ(m.AboutPath, new_place + "about/");
  EXPECT_EQ(m.AboutURL, new_place + "about/about.htm");
  EXPECT_EQ(m.OutFile, new_place + "out/handbook");
  EXPECT_EQ(m.AboutImage, "/usr/share/pictures/elsewhere.jpg");
  // The note is not kept as a line of its own, and saving writes the new place.
  EXPECT_TRUE(moved.unread.settings.empty());
  SaveProject(moved, moved.ProjectFileName);
  Project again;
  warnings.clear();
  OpenProject(again, new_place + "projects/handbook.ebj", tool_.Path(), &warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(again.settings.FilePath, new_place + "book/");

  // Moved without its folders: nothing to follow, the paths stay.
  std::filesystem::create_directory(root.Path() + "alone");
  std::filesystem::rename(new_place + "projects/handbook.ebj", root.Path() + "alone/handbook.ebj");
  std::filesystem::remove_all(new_place);
  Project alone;
  warnings.clear();
  OpenProject(alone, root.Path() + "alone/handbook.ebj", tool_.Path(), &warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(alone.settings.FilePath, new_place + "book/");
}

// Values out of range are reported with the file's name; a skin the tool
// does not have too.
TEST_F(ProjectFileTest, ValuesThatCannotBeTakenAreReported) {
  const std::string path = dir_.Path() + "odd.ebj";
  WriteFileBytes(path, ArchiveOf({{"ebookcfg.dat", "[ebook]\r\nEnableSkin=1\r\nSkinIndex=2\r\nlogowidth=9\r\n"}}));
  Project p;
  std::vector<std::string> warnings;
  OpenProject(p, path, tool_.Path(), &warnings);
  const std::vector<std::string> expected = {
      path + ": logowidth=9 is out of range 30 to 150; 30 is used",
      path + ": SkinIndex=2 names no skin of the tool (it has 0); the book gets no skin",
  };
  EXPECT_EQ(warnings, expected);
  EXPECT_EQ(p.settings.logowidth.Position(), 30);
}

TEST_F(ProjectFileTest, SaveReplacesExistingFile) {
  const std::string path = dir_.Write("demo.ebj", "old content");
  Project p;
  SaveProject(p, path);
  MemoryStream archive;
  archive.LoadFromFile(path);
  TLumZip zip;
  zip.SetArchiveStream(&archive);
  zip.OpenArchive();
  EXPECT_EQ(zip.GetFileCount(), static_cast<int>(4 + PictureMembers(p).size()));
  EXPECT_EQ(zip.IndexOfName("tree.dat"), 0);
}

TEST_F(ProjectFileTest, SaveIntoMissingFolderFails) {
  Project p;
  p.ProjectFileName = "/books/kept.ebj";
  const std::string path = dir_.Path() + "missing/demo.ebj";
  EXPECT_ERROR_MSG(SaveProject(p, path), "Cannot create file " + path);
  EXPECT_EQ(p.ProjectFileName, "/books/kept.ebj");
}

TEST_F(ProjectFileTest, FailedSaveLeavesPreviousFileAsItWas) {
  // A name so long that no temporary file can be made beside it.
  const std::string path = dir_.Write(std::string(250, 'p') + ".ebj", "previous project");
  Project p;
  EXPECT_ERROR_MSG(SaveProject(p, path), "Cannot create file " + path);
  EXPECT_EQ(testing::ReadText(path), "previous project");
  EXPECT_EQ(p.ProjectFileName, "");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.Path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(ProjectFileTest, FileWithoutProjectMembersIsRefused) {
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty file", ""},
      {"empty archive", ArchiveOf({})},
      {"other members", ArchiveOf({{"readme.txt", "not a project"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.Write("none.ebj", c.content);
    Project p;
    Fill(p);
    p.ProjectFileName = "/old/previous.ebj";
    EXPECT_ERROR_MSG(OpenProject(p, path, tool_.Path()), FormatMessage(kNotAProject, path));
    ExpectUntouched(p);
  }
}

TEST_F(ProjectFileTest, DamagedMemberFailsAndKeepsProject) {
  TProjectSettings settings;
  settings.Title = "Never read";
  std::string long_tree;
  for (int i = 0; i < 40; ++i) long_tree += "0\r\nPage\r\n4\r\nindex.htm\r\n";
  std::string long_list;
  for (int i = 0; i < 40; ++i) long_list += "about.htm\r\n";
  const std::vector<std::pair<std::string, std::string>> members[] = {
      {{"tree.dat", "0\r\nOnly\r\n4\r\na.htm\r\n"}, {"ebookcfg.dat", SettingsText(settings)},
       {"Filelist.dat", "a.htm\r\n"}, {"Aboutlist.dat", long_list}},
      {{"tree.dat", long_tree}, {"ebookcfg.dat", SettingsText(settings)}},
  };
  const struct {
    int archive;
    int index;
    std::string message;  // a raw member fails its CRC, a deflated one does not inflate
  } cases[] = {
      {0, 0, FormatMessage(msg::kFailedCrcCheck, 0)}, {0, 1, std::string(msg::kFileIsCorrupt)},
      {0, 2, FormatMessage(msg::kFailedCrcCheck, 2)}, {0, 3, std::string(msg::kFileIsCorrupt)},
      {1, 0, std::string(msg::kFileIsCorrupt)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "archive " << c.archive << " member " << c.index);
    const std::string path = dir_.Write("damaged.ebj", DamageMember(ArchiveOf(members[c.archive]), c.index, 0));
    Project p;
    Fill(p);
    p.ProjectFileName = "/old/previous.ebj";
    EXPECT_ERROR_MSG(OpenProject(p, path, tool_.Path()), c.message);
    ExpectUntouched(p);
  }
}

// A small file whose contents would inflate to millions of nodes is refused
// before they are made; an ordinary large contents record opens.
TEST_F(ProjectFileTest, ARecordThatWouldInflateFarBeyondItsFileIsRefused) {
  std::string bomb;
  for (int i = 0; i < 1000000; ++i) bomb += "0\r\nPage\r\n4\r\nindex.htm\r\n";
  std::string real;
  for (int i = 0; i < 20000; ++i) real += "0\r\nChapter " + std::to_string(i) + "\r\n4\r\npart" + std::to_string(i % 97) +
                                       "\\page" + std::to_string(i) + ".htm\r\n";
  TProjectSettings settings;
  const std::string bomb_path = dir_.Write("bomb.ebj", ArchiveOf({{"tree.dat", bomb}, {"ebookcfg.dat", SettingsText(settings)}}));
  const std::string real_path = dir_.Write("real.ebj", ArchiveOf({{"tree.dat", real}, {"ebookcfg.dat", SettingsText(settings)}}));
  ASSERT_LT(std::filesystem::file_size(bomb_path), bomb.size() / 200);
  Project p;
  Fill(p);
  p.ProjectFileName = "/old/previous.ebj";
  try {
    OpenProject(p, bomb_path, tool_.Path());
    ADD_FAILURE() << "the bomb was opened";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("tree.dat would inflate to " + std::to_string(bomb.size()) + " bytes from ", 0),
              0u)
        << e.what();
  }
  ExpectUntouched(p);
  Project q;
  OpenProject(q, real_path, tool_.Path());
  EXPECT_EQ(q.contents.Count(), 20000u);
}

TEST_F(ProjectFileTest, MembersAreFoundInAnyLetterCaseAndMayBeMissing) {
  TProjectSettings settings;
  settings.Title = "Three members";
  const std::string path = dir_.Write(
      "three.ebj", ArchiveOf({{"TREE.DAT", "0\r\nOnly\r\n4\r\nindex.htm\r\n"},
                              {"EbookCfg.dat", SettingsText(settings)},
                              {"filelist.DAT", "index.htm\r\n"}}));
  Project p;
  OpenInto(p, path, tool_.Path());
  EXPECT_EQ(p.ProjectFileName, path);
  ASSERT_EQ(p.contents.Count(), 1u);
  EXPECT_EQ(p.contents.First()->Caption(), "Only");
  EXPECT_EQ(p.settings.Title, "Three members");
  EXPECT_EQ(p.source_files, (FileList{{"index.htm", ""}}));
  EXPECT_TRUE(p.about_files.empty());
}

TEST_F(ProjectFileTest, FailedOpenLeavesProjectUntouched) {
  const struct {
    const char* name;
    std::string content;
    bool missing;  // no file at that path
    std::string message;
  } cases[] = {
      {"not an archive", "this is not an archive, only text", false, "Unable To Read Stream"},
      {"missing file", "", true, ""},
      {"damaged tree record",
       ArchiveOf({{"tree.dat", "0\r\nFirst\r\n4\r\na.htm\r\nx\r\nSecond\r\n4\r\nb.htm\r\n"},
                  {"Filelist.dat", "a.htm\r\n"}}),
       false, FormatMessage(kDamagedTreeRecord, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.missing ? dir_.Path() + "nowhere.ebj" : dir_.Write("bad.ebj", c.content);
    Project p;
    Fill(p);
    p.ProjectFileName = "/old/previous.ebj";
    EXPECT_ERROR_MSG(OpenProject(p, path, tool_.Path()), c.missing ? "Cannot open file " + path : c.message);
    ExpectUntouched(p);
    EXPECT_EQ(UpdateCaption(p.ProjectFileName), "Bookloom Studio v1.5 - previous.ebj");
  }
}

TEST(UpdateCaption, NamesFilePartOnly) {
  EXPECT_EQ(UpdateCaption(""), "Bookloom Studio v1.5");
  EXPECT_EQ(UpdateCaption("/home/a/Books/demo.ebj"), "Bookloom Studio v1.5 - demo.ebj");
  EXPECT_EQ(UpdateCaption("C:\\Books\\demo.ebj"), "Bookloom Studio v1.5 - demo.ebj");
#ifdef _WIN32
  EXPECT_EQ(UpdateCaption("D:demo.ebj"), "Bookloom Studio v1.5 - demo.ebj");
#else
  // A ":" is part of a Linux file name, not a drive.
  EXPECT_EQ(UpdateCaption("/home/a/Notes: 2024.ebj"), "Bookloom Studio v1.5 - Notes: 2024.ebj");
#endif
}

}  // namespace
}  // namespace bookloom
