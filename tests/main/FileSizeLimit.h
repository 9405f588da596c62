// A disk that fills up, without root: the size of a file this process
// writes is held to a number of bytes.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace qv::test {

// Holds the size of a file this process writes to Bytes while it lives:
// a write past it fails with EFBIG ("File too large"), as a full disk
// fails one, with SIGXFSZ ignored so that the process goes on.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &oldAction_);
    getrlimit(RLIMIT_FSIZE, &oldLimit_);
    rlimit small = oldLimit_;
    small.rlim_cur = Bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &oldLimit_);
    sigaction(SIGXFSZ, &oldAction_, nullptr);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
  bool Set() const { return set_; }

 private:
  struct sigaction oldAction_ {};
  rlimit oldLimit_{};
  bool set_ = false;
};

}  // namespace qv::test
