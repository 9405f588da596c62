/*
 * Turns write-time signals into ordinary errors. SIGXFSZ is ignored for the whole process, while
 * the guard blocks SIGPIPE on one thread and, on leaving, drops only a SIGPIPE raised while it
 * held the mask before restoring the saved mask.
 */
#include "platform/core/Signals.h"

#include <pthread.h>

#include <ctime>

namespace qv {

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

namespace {

sigset_t PipeSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

bool PipeSignalPending() {
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

TPipeSignalGuard::TPipeSignalGuard() {
  const sigset_t pipe = PipeSignal();
  pthread_sigmask(SIG_BLOCK, &pipe, &old_);
  // One the caller held off before is the caller's, not ours to discard.
  wasPending_ = PipeSignalPending();
}

TPipeSignalGuard::~TPipeSignalGuard() {
  if (!wasPending_ && PipeSignalPending()) {
    const sigset_t pipe = PipeSignal();
    const timespec zero{0, 0};
    // The zero timeout consumes the pending signal without waiting, so unblocking cannot deliver
    // it.
    sigtimedwait(&pipe, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace qv
