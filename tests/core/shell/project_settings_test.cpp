// Up-down positions and flag characters.
#include <gtest/gtest.h>

#include "core/shell/project_settings.h"

namespace bookloom {
namespace {

TEST(UpDown, PositionStaysInsideRange) {
  UpDown<20, 70> height{30};
  EXPECT_EQ(height.Position(), 30);
  height.SetPosition(71);
  EXPECT_EQ(height.Position(), 70);
  height.SetPosition(-40000);
  EXPECT_EQ(height.Position(), 20);
  height.SetPosition(1LL << 40);  // far outside 16 bits, still no wrap-around
  EXPECT_EQ(height.Position(), 70);
  EXPECT_EQ((UpDown<1, 10>{0}.Position()), 1);
  EXPECT_EQ((UpDown<0, 1500>{1501}.Position()), 1500);
}

TEST(FlagChar, BuildsFlagStrings) {
  std::string text = "x";
  FlagChar(true, text);
  FlagChar(false, text);
  EXPECT_EQ(text, "x10");
  EXPECT_TRUE(CharFlag('1'));
  EXPECT_TRUE(CharFlag('7'));
  EXPECT_TRUE(CharFlag(' '));
  EXPECT_FALSE(CharFlag('0'));
}

TEST(TProjectSettings, ReaderOptionsStartAsTheWindowHasThem) {
  TProjectSettings s;
  EXPECT_EQ(FlagString(s.other), "11111010");
  s.other[kAutoSync] = true;
  EXPECT_EQ(FlagString(s.other), "11111011");
}

}  // namespace
}  // namespace bookloom
