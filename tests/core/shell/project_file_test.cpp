// Saving and opening project files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/archive/crc32.h"
#include "core/archive/lum_zip.h"
#include "core/contents/tree_record.h"
#include "core/platform/stream.h"
#include "core/platform/text.h"
#include "core/shell/project_file.h"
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

TEST_F(ProjectFileTest, SaveWritesFourMembersInOrder) {
  Project p;
  Fill(p);
  const std::string path = dir_.Path() + "demo.ebj";
  SaveProject(p, path);
  EXPECT_EQ(p.ProjectFileName, path);
  EXPECT_FALSE(p.contents.First()->Expanded());

  MemoryStream archive;
  archive.LoadFromFile(path);
  TLumZip zip;
  zip.SetArchiveStream(&archive);
  zip.OpenArchive();
  ASSERT_EQ(zip.GetFileCount(), 4);
  const char* names[] = {"tree.dat", "ebookcfg.dat", "Filelist.dat", "Aboutlist.dat"};
  for (int i = 0; i < 4; ++i) {
    TArchiveEntry entry;
    zip.GetFileInfo(i, entry);
    EXPECT_EQ(entry.name, names[i]);
    if (!entry.stored_raw) {
      EXPECT_EQ(entry.level, static_cast<int>(TFileCompressionLevel::fcMaximum));
    }
  }
  MemoryStream member;
  zip.ExtractStreamByName(member, "tree.dat");
  EXPECT_EQ(member.Text(), JoinLinesCrlf({"0", "Part one", "0", "", "1", "Welcome", "4", "index.htm", "0", "Pictures",
                                          "7", "images\\a.jpg"}));
  zip.ExtractStreamByName(member, "ebookcfg.dat");
  EXPECT_EQ(member.Text(), SettingsText(p.settings));
  zip.ExtractStreamByName(member, "Filelist.dat");
  EXPECT_EQ(member.Text(), "index.htm\r\nimages\\a.jpg\r\n");
  zip.ExtractStreamByName(member, "Aboutlist.dat");
  EXPECT_EQ(member.Text(), "about.htm\r\n");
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
  // Not carried by the file: kept from before the open.
  EXPECT_EQ(back.settings.AboutKind, AboutDialogKind::kHtmlDialog);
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
  EXPECT_EQ(zip.GetFileCount(), 4);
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
