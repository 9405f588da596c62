// Standard output of the console tools, which must not report success when
// their output could not be written (a full disk, /dev/full).
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace qv {

// A stream buffer that writes to a file descriptor and remembers why the
// first write failed. After a failure nothing more is written: the stream
// stays failed, and Finish reports it however early it happened. A write
// to a closed pipe raises SIGPIPE as any write does (the shell's way to
// end a program whose reader has gone).
class TConsoleOutput : public std::streambuf {
 public:
  explicit TConsoleOutput(int Fd, size_t BufferSize = 1 << 16);
  TConsoleOutput(const TConsoleOutput&) = delete;
  TConsoleOutput& operator=(const TConsoleOutput&) = delete;
  ~TConsoleOutput() override;

  // Writes what is buffered; 0 when everything written reached the file,
  // else the errno of the first write that failed.
  int Finish();
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type Ch) override;
  std::streamsize xsputn(const char* Text, std::streamsize Count) override;
  int sync() override;

 private:
  bool WriteOut(const char* Data, size_t Count);
  bool Drain();
  int fd_;
  std::vector<char> buffer_;
  int error_ = 0;
};

// Sends Out (std::cout) to standard output through a TConsoleOutput while
// it lives, and gives the stream its own buffer back afterwards.
class TCheckedStdout {
 public:
  explicit TCheckedStdout(std::ostream& Out);
  TCheckedStdout(const TCheckedStdout&) = delete;
  TCheckedStdout& operator=(const TCheckedStdout&) = delete;
  ~TCheckedStdout();

  // The exit status of a tool whose work ended with Status: when its output
  // could not be written, the line "<Program>: cannot write <What>:
  // <reason>" on stderr and 1 (whatever the line's own write does), else
  // Status.
  int Finish(int Status, const std::string& Program, const std::string& What);

 private:
  std::ostream& out_;
  TConsoleOutput buffer_;
  std::streambuf* previous_;
};

}  // namespace qv
