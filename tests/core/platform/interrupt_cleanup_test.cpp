#include "core/platform/interrupt_cleanup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

struct InterruptCase {
  int signal_number;
  bool ignored;  // the process ignored the signal before (nohup, a background job)
};

void PrintTo(const InterruptCase& c, std::ostream* os) {
  *os << (c.signal_number == SIGINT ? "SIGINT" : "SIGTERM") << (c.ignored ? ", ignored before" : "");
}

class InterruptCleanupTest : public ::testing::TestWithParam<InterruptCase> {};

// A child writes half a file over an old one and is then sent the signal:
// it dies of it, and only the old file is left; a signal the process
// ignored stays ignored.
TEST_P(InterruptCleanupTest, ThePartialFileGoesAndTheOldOneStays) {
  const InterruptCase c = GetParam();
  testing::TempDir dir;
  const std::string target = dir.Write("book", "the previous book");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (c.ignored) ::signal(c.signal_number, SIG_IGN);
    InstallInterruptCleanup();
    AtomicFile file(target);
    file.stream().WriteBytes(std::string(1 << 20, 'x'));
    ::kill(::getpid(), c.signal_number);
    // Only reached when the signal is ignored: leave without cleaning up.
    ::_exit(42);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (c.ignored) {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    EXPECT_EQ(ListFolder(dir.Path()).size(), 2u);
  } else {
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.signal_number);
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"book"});
  }
  EXPECT_EQ(testing::ReadText(target), "the previous book");
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptCleanupTest,
                         ::testing::Values(InterruptCase{SIGINT, false}, InterruptCase{SIGTERM, false},
                                           InterruptCase{SIGTERM, true}),
                         [](const auto& row) {
                           return std::string(row.param.signal_number == SIGINT ? "SIGINT" : "SIGTERM") +
                                  (row.param.ignored ? "_ignored" : "");
                         });

}  // namespace
}  // namespace bookloom
