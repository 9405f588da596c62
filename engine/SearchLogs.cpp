#include "engine/SearchLogs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

#include "engine/EngineModel.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

namespace qv {

namespace {

[[noreturn]] void LogFailed(const char* what, const std::string& file, int err) {
  throw EInOutError(std::string(what) + " \"" + file + "\". " + SysErrorMessage(err), err);
}

// Opens a log for writing: for appending its records (the file is made when
// it has gone), or for its header, which replaces what the file holds
// (Made: the file was not there and was made here).
int OpenLog(const std::string& file, bool append, bool& made) {
  made = false;
  int fd = -1;
  if (append) {
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  } else {
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    made = fd >= 0;
    // An existing file is only opened here: it is cut to its header when
    // the header is written, once every log of the run could be opened.
    if (fd < 0 && errno == EEXIST) fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  }
  if (fd < 0) LogFailed("Cannot open file", file, errno);
  return fd;
}

// Writes one line at the end of an open log and closes it. A line that
// cannot be written whole is cut off again, so that the log holds whole
// lines only: a record that cannot be appended leaves what the log held,
// and a file made here for a header that cannot be written is not left
// behind. The reasons are the system's.
void WriteLineAndClose(int fd, const std::string& file, const std::string& line, bool made) {
  // The length to cut the file back to.
  const off_t before = ::lseek(fd, 0, SEEK_END);
  const std::string text = line + '\n';
  const auto size = static_cast<int64_t>(text.size());
  errno = 0;
  int err = WriteAll(fd, text.data(), size) == size ? 0 : errno ? errno : EIO;
  // Cut back (a file made here goes instead). Should that fail too, the
  // write's reason is still the one told.
  if (err != 0 && !made && before >= 0) (void)!::ftruncate(fd, before);
  // A file system that writes late reports its failure on close; what it
  // kept of the line is not known, so the file is cut back by its name.
  if (::close(fd) != 0 && err == 0 && errno != EINTR) {
    err = errno;
    if (!made && before >= 0) (void)!::truncate(file.c_str(), before);
  }
  if (err == 0) return;
  if (made) ::unlink(file.c_str());
  LogFailed("Cannot write file", file, err);
}

// Appends one record to a log.
void AppendLine(const std::string& file, const std::string& line) {
  bool made = false;
  const int fd = OpenLog(file, true, made);
  WriteLineAndClose(fd, file, line, made);
}

}  // namespace

std::string LogFileName(const std::string& Name) {
  return ExtractFileExt(Name).empty() ? Name + ".csv" : Name;
}

bool SameLogFile(const std::string& A, const std::string& B) {
  if (SameText(A, B)) return true;
  std::error_code ec1, ec2;
  const auto a = std::filesystem::weakly_canonical(std::filesystem::absolute(A, ec1), ec1);
  const auto b = std::filesystem::weakly_canonical(std::filesystem::absolute(B, ec2), ec2);
  return !ec1 && !ec2 && a == b;
}

void TSearchLogs::Open(const TEngineModel& Model, const std::string& ResultsFile,
                       const std::string& ParametersFile, bool Append) {
  Close();
  // Every log of the run is opened before any is written, so that a run
  // refused because one of them cannot be opened changes no file. A log
  // that a resumed run keeps is only opened; each of the others gets its
  // header, the logs made here first, so that a header that cannot be
  // written leaves an earlier log as it was. A refused run removes the
  // logs it made.
  struct TLogFile {
    const std::string& Name;
    std::string Header;
    bool Keep;
    int Fd = -1;
    bool Made = false;
  };
  std::vector<TLogFile> files;
  if (!ResultsFile.empty())
    files.push_back({ResultsFile,
                     Model.ModelMode == TModelMode::Equation ? "Results" : "R\tDC\tSSE\tRMSE",
                     Append && std::filesystem::exists(ResultsFile)});
  if (!ParametersFile.empty() && Model.ModelMode != TModelMode::Equation) {
    std::string header;
    for (int p = 0; p < Model.ParameterCount; ++p) header += Model.ParameterNames[p] + "\t";
    files.push_back({ParametersFile, header, Append && std::filesystem::exists(ParametersFile)});
  }
  try {
    for (TLogFile& f : files) f.Fd = OpenLog(f.Name, f.Keep, f.Made);
    for (const bool made : {true, false})
      for (TLogFile& f : files) {
        if (f.Keep || f.Made != made) continue;
        const int fd = std::exchange(f.Fd, -1);
        if (!made && ::ftruncate(fd, 0) != 0) {
          const int err = errno;
          ::close(fd);
          LogFailed("Cannot write file", f.Name, err);
        }
        WriteLineAndClose(fd, f.Name, f.Header, made);
      }
  } catch (...) {
    for (TLogFile& f : files) {
      if (f.Fd >= 0) ::close(f.Fd);
      if (f.Made) ::unlink(f.Name.c_str());
    }
    throw;
  }
  for (TLogFile& f : files)
    if (f.Fd >= 0) ::close(f.Fd);
  results_ = ResultsFile;
  if (!ParametersFile.empty() && Model.ModelMode != TModelMode::Equation)
    parameters_ = ParametersFile;
  ResultRecords = ParameterRecords = 0;
}

void TSearchLogs::AppendResults(const std::string& Line) {
  if (!results_.empty()) AppendLine(results_, Line);
}

void TSearchLogs::AppendParameters(const std::string& Line) {
  if (!parameters_.empty()) AppendLine(parameters_, Line);
}

void TSearchLogs::Close() {
  results_.clear();
  parameters_.clear();
}

}  // namespace qv
