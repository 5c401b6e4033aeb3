#include "core/platform/output_path.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "core/platform/stream.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::TempDir;

// Writes text to path as every kept file is written.
void WriteKept(const std::string& path, std::string_view text) {
  AtomicFile file(path);
  file.stream().WriteBytes(text);
  file.Commit();
}

// The reason of the error path raises, with its message checked.
std::string RefusalReason(const std::string& path) {
  try {
    WriteKept(path, "data");
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    return e.reason();
  }
  ADD_FAILURE() << path << " was written";
  return {};
}

TEST(OutputPath, things_that_are_not_files_are_refused_untouched) {
  TempDir dir;
  const std::string fifo = dir.Path() + "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir.MakeDir("folder");
  const std::string socket_path = dir.Path() + "sock";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A character device of our own where the system lets us make one, else
  // the one every system has.
  std::string device = dir.Path() + "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) device = "/dev/null";
  const std::string link_to_device = dir.Path() + "to-device";
  fs::create_symlink(device, link_to_device);

  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {fifo, kNotARegularFile},
      {socket_path, kNotARegularFile},
      {device, kNotARegularFile},
      {link_to_device, kNotARegularFile},
      {folder, std::strerror(EISDIR)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RefusalReason(c.path), c.reason) << c.path;
  }
  ::close(fd);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_socket(socket_path));
  EXPECT_TRUE(fs::is_character_file(device));
  EXPECT_TRUE(fs::is_symlink(link_to_device));
  EXPECT_TRUE(fs::is_empty(folder));
  // Nothing was left beside them either.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, device == "/dev/null" ? 4u : 5u);
}

TEST(OutputPath, a_symbolic_link_is_followed_and_its_target_replaced) {
  TempDir dir;
  const std::string target = dir.Write("real/book", "old");
  const std::string relative_link = dir.MakeDir("links") + "relative";
  fs::create_symlink("../real/book", relative_link);
  const std::string chained = dir.Path() + "chained";
  fs::create_symlink(relative_link, chained);
  EXPECT_EQ(OutputTarget(chained), dir.Path() + "links/../real/book");

  WriteKept(chained, "new");
  EXPECT_TRUE(fs::is_symlink(chained));
  EXPECT_TRUE(fs::is_symlink(relative_link));
  EXPECT_EQ(ReadText(target), "new");
  // The temporary file went to the target's folder and is gone again.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() + "real"), fs::directory_iterator()), 1);

  // A link to nothing yet creates its target; a loop is refused.
  const std::string dangling = dir.Path() + "dangling";
  fs::create_symlink("fresh", dangling);
  WriteKept(dangling, "made");
  EXPECT_EQ(ReadText(dir.Path() + "fresh"), "made");
  const std::string loop = dir.Path() + "loop";
  fs::create_symlink("loop", loop);
  EXPECT_EQ(RefusalReason(loop), std::strerror(ELOOP));

  // Plain files and new names are themselves.
  EXPECT_EQ(OutputTarget(target), target);
  EXPECT_EQ(OutputTarget(dir.Path() + "none"), dir.Path() + "none");
}

TEST(OutputPath, a_file_that_cannot_be_made_says_why) {
  TempDir dir;
  const std::string missing = dir.Path() + "no/such/book";
  EXPECT_EQ(RefusalReason(missing), std::strerror(ENOENT));
  try {
    FileStream stream(dir.Path() + "absent", FileStream::Mode::kOpenRead);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(MessageWithReason(e), "Cannot open file " + dir.Path() + "absent: " + std::strerror(ENOENT));
  }
  const std::string locked = dir.MakeDir("locked");
  ::chmod(locked.c_str(), 0500);
  {
    testing::PermissionsEnforced as_any_user;
    EXPECT_EQ(RefusalReason(locked + "/book"), std::strerror(EACCES));
  }
  ::chmod(locked.c_str(), 0700);
}

}  // namespace
}  // namespace bookloom
