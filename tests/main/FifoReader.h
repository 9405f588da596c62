// A reader of a named pipe that reads it as `cat NAME > FILE` does: from
// the first writer on until read() returns 0, the end of file that comes
// once no writer holds the pipe; then it leaves, its end of the pipe
// closed, as cat ends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace qv::test {

class TFifoReader {
 public:
  // Takes the pipe's reading end at once, so that a writer that opens it
  // without waiting finds a reader (cat waiting in its open is one too), and
  // reads on a thread of its own. PipeSize > 0 sets the pipe's capacity
  // (F_SETPIPE_SZ, rounded up to a page). StartWhen, when given, holds the
  // reading back until it returns true (asked again every millisecond with
  // the reading end); the pipe fills meanwhile.
  explicit TFifoReader(const std::string& Fifo, int PipeSize = 0,
                       std::function<bool(int Fd)> StartWhen = {})
      : fd_(::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
        startWhen_(std::move(StartWhen)) {
    if (fd_ >= 0 && PipeSize > 0 && ::fcntl(fd_, F_SETPIPE_SZ, PipeSize) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
    opened_ = fd_ >= 0;
    if (opened_) thread_ = std::thread([this] { Read(); });
  }
  ~TFifoReader() {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  TFifoReader(const TFifoReader&) = delete;
  TFifoReader& operator=(const TFifoReader&) = delete;

  bool Opened() const { return opened_; }
  // Waits for the end of file, at most TimeoutMs: whether it came.
  bool WaitForEnd(int TimeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [this] { return end_; });
  }
  // What it has read so far.
  std::string Text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  void Read() {
    while (startWhen_ && !startWhen_(fd_)) {
      if (quit_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    char buffer[4096];
    while (!quit_) {
      // No event comes before the first writer: the end of file is the
      // one after a writer (poll's POLLHUP only once a writer has come).
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0) continue;  // EINTR, EAGAIN
      std::lock_guard<std::mutex> lock(mutex_);
      if (n > 0) {
        text_.append(buffer, static_cast<size_t>(n));
        continue;
      }
      ::close(std::exchange(fd_, -1));
      end_ = true;
      ended_.notify_all();
      return;
    }
  }
  int fd_;  // the reader's own once it reads
  bool opened_ = false;
  std::function<bool(int)> startWhen_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  std::string text_;
  bool end_ = false;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace qv::test
