#include "engine/SearchLogs.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

#include "engine/EngineModel.h"
#include "platform/core/Classes.h"
#include "platform/core/Signals.h"
#include "platform/core/SysUtils.h"

namespace qv {

namespace {

[[noreturn]] void LogFailed(const char* what, const std::string& file, int err) {
  throw EInOutError(std::string(what) + " \"" + file + "\". " + SysErrorMessage(err), err);
}

// Every log is opened without waiting: a named pipe that nobody reads is
// refused at once (ENXIO) instead of holding the run inside open.
constexpr int kOpenFlags = O_WRONLY | O_NONBLOCK | O_CLOEXEC;

// A log just opened, or -1 (errno set): its writes wait again as any
// write does, for a pipe's reader to take what the pipe holds.
int Blocking(int fd) {
  if (fd < 0) return fd;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
  const int err = errno;
  ::close(fd);
  errno = err;
  return -1;
}

// Where the chain of symbolic links that starts at Name ends: Name itself
// when it is no link, else the first name of the chain that is no link or
// does not exist (the file a dangling link stands for). False with the
// reason in Err when the chain cannot be followed (ELOOP for a loop).
bool LinkTarget(const std::string& Name, std::string& Target, int& Err) {
  std::string path = Name;
  for (int links = 0; links <= 40; ++links) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        Err = errno;
        return false;
      }
      Target = path;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      Target = path;
      return true;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<size_t>(n) >= link.size()) {
      Err = n < 0 ? errno : ENAMETOOLONG;
      return false;
    }
    link.resize(static_cast<size_t>(n));
    // A relative target stands in the folder of its link.
    const size_t slash = path.rfind('/');
    if (link.empty() || link[0] == '/' || slash == std::string::npos)
      path = link;
    else
      path = path.substr(0, slash + 1) + link;
  }
  Err = ELOOP;
  return false;
}

// Opens a log for its header. A file that is not there is made (Made: its
// path), also the target of a dangling symbolic link; an existing one is
// only opened, and cut to its header once every log of the run is open.
int OpenForHeader(const std::string& file, std::string& made) {
  made.clear();
  // A file made or removed by another program meanwhile: the steps again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = ::open(file.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      made = file;
      return fd;
    }
    if (errno != EEXIST) return -1;
    fd = ::open(file.c_str(), kOpenFlags);
    if (fd >= 0 || errno != ENOENT) return fd;
    // A dangling symbolic link: the file it stands for is made.
    std::string target;
    int err = 0;
    if (!LinkTarget(file, target, err)) {
      errno = err;
      return -1;
    }
    fd = ::open(target.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      made = target;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// The length to cut a log back to when a text written to it is not written
// whole: its length, for a regular file; -1 for any other (a device, a
// pipe), whose bytes cannot be taken back.
off_t CutBackLength(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return ::lseek(fd, 0, SEEK_END);
}

// Writes Text at the end of an open log: the reason it failed, or 0. A
// text not written whole is cut off again (Before >= 0), so that the log
// holds whole lines only. A pipe whose reader has gone fails the write
// (EPIPE) instead of ending the program.
int WriteText(int fd, const std::string& text, off_t before) {
  const auto size = static_cast<int64_t>(text.size());
  int err = 0;
  {
    const TPipeSignalGuard pipeSignal;
    errno = 0;
    err = WriteAll(fd, text.data(), size) == size ? 0 : errno ? errno : EIO;
  }
  // Should the cut fail too, the write's reason is still the one told.
  if (err != 0 && before >= 0) (void)!::ftruncate(fd, before);
  return err;
}

// Closes a log; Err is the reason its write failed, or 0. A file system
// that writes late reports its failure on close; what it kept of the text
// is not known, so the file is cut back by its name.
int CloseLog(int fd, const std::string& file, off_t before, int err) {
  if (::close(fd) != 0 && err == 0 && errno != EINTR) {
    err = errno;
    if (before >= 0) (void)!::truncate(file.c_str(), before);
  }
  return err;
}

// Appends one record to a regular log: the file is opened for it (and
// made again when it has gone).
void AppendLine(const std::string& file, const std::string& line) {
  const int fd = Blocking(::open(file.c_str(), kOpenFlags | O_CREAT | O_APPEND, 0666));
  if (fd < 0) LogFailed("Cannot open file", file, errno);
  const off_t before = CutBackLength(fd);
  const int err = CloseLog(fd, file, before, WriteText(fd, line + '\n', before));
  if (err != 0) LogFailed("Cannot write file", file, err);
}

// The file a name reaches: its device and inode (false when it does not
// exist or cannot be reached).
bool FileId(const std::string& Name, struct stat& St) { return ::stat(Name.c_str(), &St) == 0; }

// Takes from Held the descriptor of the file Name reaches, or -1 when none
// is that file (the name removed, or made to reach another file, since).
int TakeHeld(std::array<int, 2>& Held, const std::string& Name) {
  struct stat named {};
  if (!FileId(Name, named)) return -1;
  for (int& fd : Held) {
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == named.st_dev && st.st_ino == named.st_ino)
      return std::exchange(fd, -1);
  }
  return -1;
}

// Closes the descriptors of a held list that are left.
void CloseHeld(std::array<int, 2>& Held) {
  for (int& fd : Held)
    if (fd >= 0) ::close(std::exchange(fd, -1));
}

}  // namespace

std::string LogFileName(const std::string& Name) {
  return ExtractFileExt(Name).empty() ? Name + ".csv" : Name;
}

bool SameLogFile(const std::string& A, const std::string& B) {
  if (SameText(A, B)) return true;
  struct stat a {
  }, b{};
  if (FileId(A, a) && FileId(B, b)) return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  // A name that reaches no file yet: where its links lead, the file a run
  // would make.
  std::string ta, tb;
  int err = 0;
  if (!LinkTarget(A, ta, err) || !LinkTarget(B, tb, err)) return false;
  std::error_code ec;
  const auto pa = std::filesystem::absolute(ta, ec);
  if (ec) return false;
  const auto pb = std::filesystem::absolute(tb, ec);
  if (ec) return false;
  const auto ca = std::filesystem::weakly_canonical(pa, ec);
  if (ec) return false;
  const auto cb = std::filesystem::weakly_canonical(pb, ec);
  return !ec && ca == cb;
}

void TSearchLogs::Open(const TEngineModel& Model, const std::string& ResultsFile,
                       const std::string& ParametersFile, bool Append) {
  // What the run's last function held: taken up below by a log that is
  // that file, the rest closed once the logs are open or refused.
  struct THeld {
    std::array<int, 2> Fd;
    ~THeld() { CloseHeld(Fd); }
  } held{std::exchange(held_, {-1, -1})};
  Close();
  struct TLogFile {
    std::string Name, Header;
    TLog* Into = nullptr;  // the log of the run it becomes
    int Fd = -1;
    std::string Made;   // the path of the file made here (a dangling link's target)
    bool Kept = false;  // an existing log that a resumed run appends to
    struct stat St {};
    bool Written = false;
    // A regular file that was there: it is cut to its header.
    bool Regular() const { return Made.empty() && S_ISREG(St.st_mode); }
    // A regular file that was there with records: nothing can bring them
    // back once it is cut.
    bool HoldsRecords() const { return Regular() && St.st_size > 0; }
  };
  std::vector<TLogFile> files;
  auto add = [&](TLog& into, const std::string& name, std::string header) {
    TLogFile& f = files.emplace_back();
    f.Into = &into;
    f.Name = name;
    f.Header = std::move(header);
  };
  if (!ResultsFile.empty())
    add(results_, ResultsFile,
        Model.ModelMode == TModelMode::Equation ? "Results" : "R\tDC\tSSE\tRMSE");
  if (!ParametersFile.empty() && Model.ModelMode != TModelMode::Equation) {
    std::string header;
    for (int p = 0; p < Model.ParameterCount; ++p) header += Model.ParameterNames[p] + "\t";
    add(parameters_, ParametersFile, header);
  }
  // What a refused run leaves: every file as it was. A file made here goes
  // again, one that was empty is emptied again; the bytes a device or a
  // pipe took cannot be taken back.
  auto undo = [&] {
    for (TLogFile& f : files) {
      if (!f.Made.empty())
        ::unlink(f.Made.c_str());
      else if (f.Written && f.Regular() && !f.HoldsRecords())
        (void)!(f.Fd >= 0 ? ::ftruncate(f.Fd, 0) : ::truncate(f.Name.c_str(), 0));
      if (f.Fd >= 0) ::close(std::exchange(f.Fd, -1));
    }
  };
  try {
    // Every log of the run is opened before any is written, so that a run
    // refused because one of them cannot be opened changes no file.
    for (TLogFile& f : files) {
      // A log held from the run's last function goes on in its stream: a
      // fresh search gives it its header, a resumed one only its records.
      f.Fd = TakeHeld(held.Fd, f.Name);
      if (f.Fd >= 0) {
        f.Kept = Append;
      } else {
        // A resumed run appends to a log that is there; one that is not
        // there is made with its header.
        if (Append) {
          f.Fd = Blocking(::open(f.Name.c_str(), kOpenFlags | O_APPEND));
          f.Kept = f.Fd >= 0;
          if (f.Fd < 0 && errno != ENOENT) LogFailed("Cannot open file", f.Name, errno);
        }
        if (!f.Kept) f.Fd = Blocking(OpenForHeader(f.Name, f.Made));
        if (f.Fd < 0) LogFailed("Cannot open file", f.Name, errno);
      }
      if (::fstat(f.Fd, &f.St) != 0) LogFailed("Cannot open file", f.Name, errno);
    }
    // Two names of one file (a link to the other, a hard link): refused as
    // two equal names are, before any file is cut.
    if (files.size() == 2 && files[0].St.st_dev == files[1].St.st_dev &&
        files[0].St.st_ino == files[1].St.st_ino) {
      throw EInOutError(kSameLogFileMessage);
    }
    // The headers: first of the logs that hold nothing to lose (made here,
    // empty, or no regular file: a device, a pipe), then of those that hold
    // records, so that a header that cannot be written leaves the records.
    for (const bool records : {false, true})
      for (TLogFile& f : files) {
        if (f.Kept || f.HoldsRecords() != records) continue;
        f.Written = true;
        if (f.Regular() && ::ftruncate(f.Fd, 0) != 0) LogFailed("Cannot write file", f.Name, errno);
        const int err = WriteText(f.Fd, f.Header + '\n', S_ISREG(f.St.st_mode) ? 0 : -1);
        if (err != 0) LogFailed("Cannot write file", f.Name, err);
      }
    // A regular log is closed, to be reopened for each record. Any other
    // keeps its descriptor, blocking since it was opened, for the whole
    // run: a pipe's reader that reads to its end would take a closing for
    // the end of the log and leave, and the next record's opening would
    // find no reader.
    for (TLogFile& f : files) {
      if (!S_ISREG(f.St.st_mode)) continue;
      const int err = CloseLog(std::exchange(f.Fd, -1), f.Name, f.Written ? 0 : -1, 0);
      if (err != 0 && f.Written) LogFailed("Cannot write file", f.Name, err);
    }
  } catch (...) {
    undo();
    throw;
  }
  for (TLogFile& f : files) {
    f.Into->Name = f.Name;
    f.Into->Fd = std::exchange(f.Fd, -1);
  }
  ResultRecords = ParameterRecords = 0;
}

void TSearchLogs::Append(const TLog& Log, const std::string& Line) {
  if (Log.Name.empty()) return;
  if (Log.Fd < 0) return AppendLine(Log.Name, Line);
  // Bytes a device or a pipe took cannot be taken back (-1).
  const int err = WriteText(Log.Fd, Line + '\n', -1);
  if (err != 0) LogFailed("Cannot write file", Log.Name, err);
}

void TSearchLogs::AppendResults(const std::string& Line) { Append(results_, Line); }

void TSearchLogs::AppendParameters(const std::string& Line) { Append(parameters_, Line); }

void TSearchLogs::Close() {
  // What a device or a pipe took was written when the record was: a
  // failure of the closing has nothing left to report.
  for (TLog* log : {&results_, &parameters_}) {
    if (log->Fd >= 0) ::close(std::exchange(log->Fd, -1));
    log->Name.clear();
  }
  CloseHeld(held_);
}

void TSearchLogs::CloseKeepingStreams() {
  for (int l = 0; l < 2; ++l) {
    TLog& log = l == 0 ? results_ : parameters_;
    if (log.Fd >= 0) {
      if (held_[l] >= 0) ::close(held_[l]);
      held_[l] = std::exchange(log.Fd, -1);
    }
    log.Name.clear();
  }
}

TSearchLogs::TSearchLogs(TSearchLogs&& Other) noexcept
    : ResultRecords(Other.ResultRecords),
      ParameterRecords(Other.ParameterRecords),
      results_(std::exchange(Other.results_, {})),
      parameters_(std::exchange(Other.parameters_, {})),
      held_(std::exchange(Other.held_, {-1, -1})) {}

TSearchLogs& TSearchLogs::operator=(TSearchLogs&& Other) noexcept {
  if (this == &Other) return *this;
  Close();
  ResultRecords = Other.ResultRecords;
  ParameterRecords = Other.ParameterRecords;
  results_ = std::exchange(Other.results_, {});
  parameters_ = std::exchange(Other.parameters_, {});
  held_ = std::exchange(Other.held_, {-1, -1});
  return *this;
}

}  // namespace qv
