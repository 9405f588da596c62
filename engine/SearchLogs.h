// The two optional logs of a search: the results log ("R\tDC\tSSE\tRMSE"
// or "Results") and the parameters log (every parameter name followed by a
// TAB). TAB-separated text, one record per line. Each record reopens its
// file for appending, so every record is on disk before the next one is
// written.
#pragma once

#include <string>

namespace qv {

class TEngineModel;

class TSearchLogs {
 public:
  // Creates the files with their headers, or, when Append is set (a resumed
  // run) and a file exists, keeps it and appends to it. An empty name leaves
  // its log off; an optimisation model has no parameters log. Raises
  // EInOutError 'Cannot open file "<name>". <reason>' or 'Cannot write
  // file "<name>". <reason>' when a file cannot be written (the records
  // too), and then leaves both logs off. Both logs are opened before either
  // is written, so a log that cannot be opened refuses the run with every
  // file as it was; a refused run removes the logs it made. A record that
  // cannot be written whole is cut off again: a log holds whole lines only.
  void Open(const TEngineModel& Model, const std::string& ResultsFile,
            const std::string& ParametersFile, bool Append);
  void AppendResults(const std::string& Line);
  void AppendParameters(const std::string& Line);
  // Switches both logs off.
  void Close();
  bool ResultsOpen() const { return !results_.empty(); }
  bool ParametersOpen() const { return !parameters_.empty(); }

  // Records written by the current run (the loops count them).
  int ResultRecords = 0;
  int ParameterRecords = 0;

 private:
  std::string results_, parameters_;
};

// A log name as used: ".csv" appended when it has no extension.
std::string LogFileName(const std::string& Name);
// True when the two names reach the same file (equal ignoring case, or the
// same path once resolved).
bool SameLogFile(const std::string& A, const std::string& B);

}  // namespace qv
