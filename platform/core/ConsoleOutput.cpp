/*
 * Buffers console output and keeps track of whether any of it failed to reach the file.
 * TConsoleOutput fills a vector-backed put area and writes it to the descriptor with write. The
 * errno of the first failure is kept in error_, and from then on every write is refused.
 * TCheckedStdout puts such a buffer behind a stream in its constructor and restores the old buffer
 * in its destructor. Call its Finish before destruction: the destructor's Drain ignores errors, so
 * a failure found only there is never reported.
 */
#include "platform/core/ConsoleOutput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "platform/core/SysUtils.h"

namespace qv {

TConsoleOutput::TConsoleOutput(int Fd, size_t BufferSize)
    : fd_(Fd), buffer_(BufferSize > 0 ? BufferSize : 1) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

TConsoleOutput::~TConsoleOutput() { Drain(); }

bool TConsoleOutput::WriteOut(const char* Data, size_t Count) {
  if (error_ != 0) return false;
  while (Count > 0) {
    // A short write only moves Data forward; the loop sends the rest.
    const ssize_t n = ::write(fd_, Data, Count);
    if (n > 0) {
      Data += n;
      Count -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Standard output left non-blocking by the caller: wait until it
      // takes more.
      pollfd p{fd_, POLLOUT, 0};
      // If poll fails with anything but EINTR, control falls through and its errno is recorded.
      if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
    }
    // A write that returns 0 gives no errno, so EIO is recorded instead.
    error_ = n < 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool TConsoleOutput::Drain() {
  const size_t pending = static_cast<size_t>(pptr() - pbase());
  // The put area is reset before the write, so after a failure the buffered bytes are dropped
  // rather than retried.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return pending == 0 ? error_ == 0 : WriteOut(buffer_.data(), pending);
}

TConsoleOutput::int_type TConsoleOutput::overflow(int_type Ch) {
  if (!Drain()) return traits_type::eof();
  // A call with eof only flushes, and must not report eof as a failure.
  if (traits_type::eq_int_type(Ch, traits_type::eof())) return traits_type::not_eof(Ch);
  *pptr() = traits_type::to_char_type(Ch);
  pbump(1);
  return Ch;
}

std::streamsize TConsoleOutput::xsputn(const char* Text, std::streamsize Count) {
  if (error_ != 0) return 0;
  const auto room = epptr() - pptr();
  if (Count <= room) {
    traits_type::copy(pptr(), Text, static_cast<size_t>(Count));
    pbump(static_cast<int>(Count));
    return Count;
  }
  // More than the buffer holds: what is buffered, then the text itself.
  if (!Drain()) return 0;
  // Example with a 65536-byte buffer, 10 bytes of room and Count 100: the buffer is drained and
  // the 100 bytes are buffered. Text at least as long as the buffer bypasses it.
  if (Count < static_cast<std::streamsize>(buffer_.size())) {
    traits_type::copy(pptr(), Text, static_cast<size_t>(Count));
    pbump(static_cast<int>(Count));
    return Count;
  }
  return WriteOut(Text, static_cast<size_t>(Count)) ? Count : 0;
}

int TConsoleOutput::sync() { return Drain() ? 0 : -1; }

int TConsoleOutput::Finish() {
  Drain();
  return error_;
}

TCheckedStdout::TCheckedStdout(std::ostream& Out)
    : out_(Out), buffer_(STDOUT_FILENO), previous_(Out.rdbuf(&buffer_)) {}

TCheckedStdout::~TCheckedStdout() { out_.rdbuf(previous_); }

int TCheckedStdout::Finish(int Status, const std::string& Program, const std::string& What) {
  const int error = buffer_.Finish();
  if (error == 0) return Status;
  std::cerr << Program << ": cannot write " << What << ": " << SysErrorMessage(error) << std::endl;
  return 1;
}

}  // namespace qv
