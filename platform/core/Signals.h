// The signals a write can raise, taken so that a failed write reaches its
// caller with its reason instead of ending the program.
#pragma once

#include <signal.h>

namespace qv {

// Ignores SIGXFSZ for the whole process: a write past the file-size limit
// (RLIMIT_FSIZE) then fails with EFBIG ("File too large") and goes the road
// of any other failed write, a full disk's. Every program of the project
// calls it first thing in main; a program it starts gets the signal's
// default again (posix_spawn with every signal at its default).
void IgnoreFileSizeSignal();

// Holds SIGPIPE off the calling thread while it lives: a write to a pipe
// whose reader has gone then fails with EPIPE ("Broken pipe") instead of
// ending the program. A SIGPIPE raised meanwhile is discarded when it
// leaves, and the thread's signal mask is restored.
class TPipeSignalGuard {
 public:
  TPipeSignalGuard();
  ~TPipeSignalGuard();
  TPipeSignalGuard(const TPipeSignalGuard&) = delete;
  TPipeSignalGuard& operator=(const TPipeSignalGuard&) = delete;

 private:
  sigset_t old_;
  bool wasPending_ = false;
};

}  // namespace qv
