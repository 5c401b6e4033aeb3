#include "core/platform/profile_ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::ReadText;
using testing::TempDir;

TEST(ProfileIni, reads_without_regard_to_case_and_trims) {
  TempDir dir;
  const std::string path = dir.Write("Default.ini",
                                     "; comment\r\n[Other]\r\nBack=wrong\r\n[ default ]\r\n  BACK = Zur\xC3\xBC"
                                     "ck  \r\nQuoted=\"  spaced  \"\r\nEmpty=\r\nLogoHeight=0x20\r\nBad=12a\r\nNote=40 // x\r\n");
  const ProfileIni ini(path);
  EXPECT_EQ(ini.ReadString("Default", "back", "x"), "Zur\xC3\xBC" "ck");
  EXPECT_EQ(ini.ReadString("DEFAULT", "Quoted", "x"), "  spaced  ");
  EXPECT_EQ(ini.ReadString("Default", "Empty", "x"), "");  // present but empty is not the default
  EXPECT_EQ(ini.ReadString("Default", "Missing", "x"), "x");
  EXPECT_EQ(ini.ReadString("Nowhere", "Back", "x"), "x");
  EXPECT_EQ(ini.ReadInteger("Default", "LogoHeight", 30), 32);
  EXPECT_EQ(ini.ReadInteger("Default", "Bad", 30), 30);
  EXPECT_EQ(ini.ReadInteger("Default", "Note", 30), 30);  // "//" starts no comment in these files
  EXPECT_EQ(ini.ReadString("Default", "Note", ""), "40 // x");
  EXPECT_EQ(ini.ReadInteger("Default", "Missing", 30), 30);
  EXPECT_EQ(ProfileIni(dir.Path() + "none.ini").ReadString("Default", "Back", "Back"), "Back");
}

TEST(ProfileIni, long_values_are_cut) {
  TempDir dir;
  const ProfileIni ini(dir.Write("a.ini", "[s]\r\nk=" + std::string(3000, 'v') + "\r\n"));
  EXPECT_EQ(ini.ReadString("s", "k", "").size(), ProfileIni::kMaxValue);
}

TEST(ProfileIni, writing_one_key_keeps_every_other_line) {
  TempDir dir;
  const std::string path = dir.Write("Default.ini", "; keep me\r\n[Default]\r\nBack=Old\r\nForward=F\r\n\r\n[Other]\r\nx=1\r\n");
  ProfileIni ini(path);
  ini.WriteString("default", "BACK", "New");
  ini.WriteString("Default", "Up", "U");
  ini.WriteString("Third", "k", "v");
  EXPECT_EQ(ReadText(path),
            "; keep me\r\n[Default]\r\nBACK=New\r\nForward=F\r\nUp=U\r\n\r\n[Other]\r\nx=1\r\n[Third]\r\nk=v\r\n");
}

TEST(ProfileIni, writing_creates_the_file) {
  TempDir dir;
  ProfileIni ini(dir.Path() + "Default.ini");
  ini.WriteInteger("Default", "LogoWidth", 120);
  EXPECT_EQ(ReadText(ini.Path()), "[Default]\r\nLogoWidth=120\r\n");
  EXPECT_EQ(ini.ReadSectionValues("default"), std::vector<std::string>{"LogoWidth=120"});
}

TEST(ProfileIni, a_file_that_cannot_be_written_is_reported) {
  TempDir dir;
  {
    // A full disk, for every user (root included): no byte can be written.
    ProfileIni ini(dir.Path() + "Default.ini");
    testing::FileSizeLimit full_disk(0);
    EXPECT_ERROR_MSG(ini.WriteString("Default", "text1", "x"), "Unable to write to " + dir.Path() + "Default.ini");
  }
  {
    // A folder the user may not write into.
    const std::string folder = dir.MakeDir("locked");
    ::chmod(folder.c_str(), 0500);
    testing::PermissionsEnforced as_any_user;
    ProfileIni ini(folder + "Default.ini");
    EXPECT_ERROR_MSG(ini.WriteString("Default", "text1", "x"), "Unable to write to " + folder + "Default.ini");
  }
}

TEST(ProfileIni, a_path_that_is_a_folder_cannot_be_written) {
  TempDir dir;
  const std::string folder = dir.MakeDir("Default.ini");
  ProfileIni ini(folder.substr(0, folder.size() - 1));
  EXPECT_ERROR_MSG(ini.WriteString("Default", "text1", "x"), "Unable to write to " + ini.Path());
}

}  // namespace
}  // namespace bookloom
