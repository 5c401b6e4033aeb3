// Saving and opening project files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

TEST_F(ProjectFileTest, EmptyFileOpensWithReadDefaults) {
  const std::string path = dir_.Write("empty.ebj", "");
  Project p;
  OpenInto(p, path, tool_.Path());
  EXPECT_EQ(p.ProjectFileName, path);
  EXPECT_TRUE(p.contents.Empty());
  EXPECT_TRUE(p.source_files.empty());
  EXPECT_TRUE(p.about_files.empty());
  EXPECT_EQ(p.settings.logoheight.Position(), 43);
  EXPECT_EQ(p.settings.Title, "");
  EXPECT_EQ(FlagString(p.settings.other), "11111111");
  EXPECT_EQ(p.settings.SkinIndex, 0);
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

TEST_F(ProjectFileTest, NotAnArchiveLeavesNewProject) {
  const std::string path = dir_.Write("text.ebj", "this is not an archive, only text");
  Project q;
  Fill(q);
  q.ProjectFileName = "/old/previous.ebj";
  EXPECT_ERROR_MSG(OpenProject(q, path, tool_.Path()), "Unable To Read Stream");
  EXPECT_EQ(q.ProjectFileName, "");
  EXPECT_EQ(UpdateCaption(q.ProjectFileName), "Bookloom Studio v1.5");
  EXPECT_TRUE(q.contents.Empty());
  EXPECT_TRUE(q.source_files.empty());
  EXPECT_TRUE(q.about_files.empty());
  EXPECT_EQ(q.settings.Title, "Lumora77 Bookloom Studio");
  EXPECT_EQ(q.settings.FilePath, "");
}

TEST_F(ProjectFileTest, MissingFileCannotBeOpened) {
  const std::string path = dir_.Path() + "nowhere.ebj";
  Project p;
  Fill(p);
  EXPECT_ERROR_MSG(OpenProject(p, path, tool_.Path()), "Cannot open file " + path);
  EXPECT_TRUE(p.contents.Empty());
  EXPECT_EQ(p.ProjectFileName, "");
}

TEST_F(ProjectFileTest, DamagedTreeStopsOpen) {
  TProjectSettings settings;
  settings.Title = "Never read";
  const std::string path = dir_.Write(
      "damaged.ebj", ArchiveOf({{"tree.dat", "0\r\nFirst\r\n4\r\na.htm\r\nx\r\nSecond\r\n4\r\nb.htm\r\n"},
                                {"ebookcfg.dat", SettingsText(settings)},
                                {"Filelist.dat", "a.htm\r\n"}}));
  Project p;
  Fill(p);
  p.ProjectFileName = "/old/previous.ebj";
  EXPECT_ERROR_MSG(OpenProject(p, path, tool_.Path()), FormatMessage(kDamagedTreeRecord, 5));
  ASSERT_EQ(p.contents.Count(), 1u);
  EXPECT_EQ(p.contents.First()->Caption(), "First");
  EXPECT_EQ(p.settings.Title, "Lumora77 Bookloom Studio");
  EXPECT_TRUE(p.source_files.empty());
  EXPECT_EQ(p.ProjectFileName, "");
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
