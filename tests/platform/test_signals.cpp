// The signals a write can raise: a pipe without its reader (SIGPIPE) and a
// file past the file-size limit (SIGXFSZ) fail the write with its reason
// instead of ending the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>

#include "platform/core/Signals.h"

using namespace qv;

namespace {

bool PipeSignalPending() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

bool PipeSignalBlocked() {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, SIGPIPE) == 1;
}

TEST(PipeSignalGuard, AWriteToAPipeWithoutItsReaderFailsWithItsReason) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  ASSERT_FALSE(PipeSignalBlocked());
  {
    const TPipeSignalGuard guard;
    errno = 0;
    EXPECT_EQ(::write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
  }
  ::close(ends[1]);
  // The signal the write raised is gone with the guard, and the mask is
  // the thread's again.
  EXPECT_FALSE(PipeSignalPending());
  EXPECT_FALSE(PipeSignalBlocked());
}

// A SIGPIPE that the caller holds off and that was raised before the guard
// is the caller's: it stays pending.
TEST(PipeSignalGuard, LeavesASignalRaisedBeforeIt) {
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  ::pthread_kill(::pthread_self(), SIGPIPE);
  { const TPipeSignalGuard guard; }
  EXPECT_TRUE(PipeSignalPending());
  EXPECT_TRUE(PipeSignalBlocked());
  const timespec zero{0, 0};
  sigtimedwait(&pipe, nullptr, &zero);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  EXPECT_FALSE(PipeSignalPending());
}

// In a child whose SIGXFSZ is at its default, as a program starts: once it
// is ignored, a write past the limit fails with EFBIG and the program goes
// on to tell so (exit status 0), where it would have ended by the signal.
TEST(FileSizeSignal, IgnoredAWritePastTheLimitFails) {
  const std::string file = std::string(QV_BINARY_DIR) + "/file-size-signal.txt";
  ::unlink(file.c_str());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    IgnoreFileSizeSignal();
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) ::_exit(3);
    const bool fits = ::write(fd, "1234", 4) == 4;
    errno = 0;
    const bool refused = ::write(fd, "5", 1) == -1 && errno == EFBIG;
    ::_exit(fits && refused ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::unlink(file.c_str());
}

}  // namespace
