// The two optional logs of a search: the results log ("R\tDC\tSSE\tRMSE"
// or "Results") and the parameters log (every parameter name followed by a
// TAB). TAB-separated text, one record per line.
//
// A log can be any file a name reaches: a regular file, a device
// (/dev/null), a named pipe that another program reads, a symbolic link
// (one that dangles stands for the file it names, which is made). Logs are
// opened without waiting: a pipe that nobody reads is refused at once with
// the system's reason. A regular file is reopened for appending for each
// record, so every record is on disk before the next one is written. Any
// other file (a device, a pipe, a link to one) is opened once, when the
// run's logs are opened, and that descriptor is held until they are closed:
// every record of the run goes to it, so that a pipe's reader that reads
// to its end (cat) sees the end only when the run ends, not after each
// record. The held descriptor blocks as any write does: a reader that is
// slow, or keeps the pipe open without reading, makes the run wait. A
// write that fails, also to a pipe whose reader has gone (no SIGPIPE) or
// past the file-size limit (with SIGXFSZ ignored, IgnoreFileSizeSignal),
// raises the error with its reason.
//
// A fit by functions opens the logs for each function's search and closes
// them at its end. A log that is no regular file stays one stream for the
// whole run: its descriptor is held from one function's search to the
// next (CloseKeepingStreams), whose Open takes it up and writes to it what
// a regular file gets when opened for that function, a fresh search's
// header and then its records (a resumed search, its records only). A
// pipe's reader so sees, in order, what each function's log would have
// held, and the end of file once the run ends (the controller closes the
// logs then, Close). A regular file is opened anew for each function, as
// ever: a fresh search cuts it to its header, so it ends with the last
// function's log.
#pragma once

#include <array>
#include <string>

namespace qv {

class TEngineModel;

class TSearchLogs {
 public:
  TSearchLogs() = default;
  // The held descriptors go with the logs; a log moved over or destroyed
  // is closed.
  TSearchLogs(TSearchLogs&& Other) noexcept;
  TSearchLogs& operator=(TSearchLogs&& Other) noexcept;
  TSearchLogs(const TSearchLogs&) = delete;
  TSearchLogs& operator=(const TSearchLogs&) = delete;
  ~TSearchLogs() { Close(); }

  // Opens the logs of a run. An empty name leaves its log off; an
  // optimisation model has no parameters log. A fresh run gives each log
  // its header: a file that is not there is made, a regular file is cut to
  // its header (as O_TRUNC cuts), any other file (a device, a pipe) only
  // gets the header. A resumed run (Append) appends to a log that is there
  // and writes nothing to it now; one that is not there is made with its
  // header.
  //
  // Every log is opened before any is written. The headers go first to
  // the logs that hold nothing to lose (made here, empty, no regular file),
  // then to those that hold records, so that a run refused because a log
  // cannot be opened or a header cannot be written leaves the records of an
  // earlier log. Beyond reach: two logs that both hold records, the second
  // header failing after the first log was cut. Two logs opened that are
  // one file (the same device and inode: a hard link, a symbolic link to
  // the other) raise EInOutError kSameLogFileMessage before any file is
  // cut: the settings check refuses such names before (SameLogFile), this
  // guards what changed since.
  //
  // Raises EInOutError 'Cannot open file "<name>". <reason>' or 'Cannot
  // write file "<name>". <reason>' when a file cannot be opened or written
  // (the records too), and then leaves both logs off; a refused run removes
  // the files it made (a dangling link's target, not the link) and empties
  // again a file that was empty. A record that cannot be written whole is
  // cut off again: a regular log holds whole lines only. A log that is no
  // regular file stays open from here to Close (the first thing Open does:
  // a resumed run opens its logs again). A log whose name reaches a file
  // held by CloseKeepingStreams takes up that descriptor instead of opening
  // the file again; the held descriptors not taken up are closed.
  void Open(const TEngineModel& Model, const std::string& ResultsFile,
            const std::string& ParametersFile, bool Append);
  void AppendResults(const std::string& Line);
  void AppendParameters(const std::string& Line);
  // Switches both logs off and closes the descriptors held.
  void Close();
  // Switches both logs off as Close does, but holds the descriptor of a
  // log that is no regular file for the next Open (the search of a fit's
  // next function) to take up; Close closes it.
  void CloseKeepingStreams();
  bool ResultsOpen() const { return !results_.Name.empty(); }
  bool ParametersOpen() const { return !parameters_.Name.empty(); }

  // Records written by the current run (the loops count them).
  int ResultRecords = 0;
  int ParameterRecords = 0;

 private:
  // A log of the run: its name, and the descriptor held for a log that is
  // no regular file (-1 for a regular file, reopened for each record).
  struct TLog {
    std::string Name;
    int Fd = -1;
  };
  static void Append(const TLog& Log, const std::string& Line);
  TLog results_, parameters_;
  // The descriptors held by CloseKeepingStreams (-1: none), of the results
  // and the parameters log.
  std::array<int, 2> held_{-1, -1};
};

// Why a run with both logs on one file is refused: two names equal but for
// case, or names of one file.
inline constexpr const char* kSameLogFileMessage =
    "File name for \"Results Save\" and \"Parameter Save\" should be different!";

// A log name as used: ".csv" appended when it has no extension.
std::string LogFileName(const std::string& Name);
// True when the two names reach the same file: equal ignoring case, one
// file (the same device and inode) for names of files that are there, or
// for a name of no file yet (a dangling link among them) the same path at
// the end of its symbolic links, where a run would make the file. Never
// raises.
bool SameLogFile(const std::string& A, const std::string& B);

}  // namespace qv
