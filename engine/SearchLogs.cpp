#include "engine/SearchLogs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "engine/EngineModel.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

namespace qv {

namespace {

[[noreturn]] void LogFailed(const char* what, const std::string& file, int err) {
  throw EInOutError(std::string(what) + " \"" + file + "\". " + SysErrorMessage(err), err);
}

// Writes one line to the file: appended, or as the whole of a new file
// (the header); whether the file was made here. A line that cannot be
// written whole is cut off again, so that the log holds whole lines only:
// a record that cannot be appended leaves what the log held, and a file
// made here for a header that cannot be written is not left behind. The
// reasons are the system's.
bool WriteLine(const std::string& file, const std::string& line, bool append) {
  int fd = -1;
  bool made = false;
  if (append) {
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  } else {
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    made = fd >= 0;
    if (fd < 0 && errno == EEXIST)
      fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  if (fd < 0) LogFailed("Cannot open file", file, errno);
  // The length to cut the file back to (an append writes at the end).
  const off_t before = append ? ::lseek(fd, 0, SEEK_END) : 0;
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
  if (err == 0) return made;
  if (made) ::unlink(file.c_str());
  LogFailed("Cannot write file", file, err);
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
  // A results log made here goes again when the parameters log cannot be
  // made: the run that would have written it is refused.
  bool madeResults = false;
  if (!ResultsFile.empty()) {
    const bool keep = Append && std::filesystem::exists(ResultsFile);
    if (!keep)
      madeResults = WriteLine(
          ResultsFile, Model.ModelMode == TModelMode::Equation ? "Results" : "R\tDC\tSSE\tRMSE",
          false);
    results_ = ResultsFile;
  }
  if (!ParametersFile.empty() && Model.ModelMode != TModelMode::Equation) {
    const bool keep = Append && std::filesystem::exists(ParametersFile);
    if (!keep) {
      std::string header;
      for (int p = 0; p < Model.ParameterCount; ++p) header += Model.ParameterNames[p] + "\t";
      try {
        WriteLine(ParametersFile, header, false);
      } catch (...) {
        if (madeResults) ::unlink(ResultsFile.c_str());
        Close();
        throw;
      }
    }
    parameters_ = ParametersFile;
  }
  ResultRecords = ParameterRecords = 0;
}

void TSearchLogs::AppendResults(const std::string& Line) {
  if (!results_.empty()) WriteLine(results_, Line, true);
}

void TSearchLogs::AppendParameters(const std::string& Line) {
  if (!parameters_.empty()) WriteLine(parameters_, Line, true);
}

void TSearchLogs::Close() {
  results_.clear();
  parameters_.clear();
}

}  // namespace qv
