#include "core/platform/error.h"

#include <gtest/gtest.h>

namespace bookloom {
namespace {

TEST(Error, a_raised_error_keeps_its_pattern_and_argument) {
  try {
    Raise(msg::kCannotCreateFile, "/tmp/x.ebj");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Cannot create file /tmp/x.ebj");
    EXPECT_EQ(e.pattern(), msg::kCannotCreateFile);
    EXPECT_EQ(e.argument(), "/tmp/x.ebj");
  }
  try {
    Raise(msg::kFailedCrcCheck, 3);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "File (3) failed CRC check");
    EXPECT_EQ(e.argument(), "3");
  }
  try {
    Raise(msg::kUnableToReadStream);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.pattern(), msg::kUnableToReadStream);
    EXPECT_FALSE(e.argument().has_value());
  }
}

}  // namespace
}  // namespace bookloom
