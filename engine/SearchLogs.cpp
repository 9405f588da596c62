#include "engine/SearchLogs.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "engine/EngineModel.h"
#include "platform/core/SysUtils.h"

namespace qv {

namespace {

void WriteLine(const std::string& file, const std::string& line, bool append) {
  std::ofstream out(file,
                    append ? std::ios::app | std::ios::binary : std::ios::trunc | std::ios::binary);
  if (!out) throw EInOutError("Cannot open file \"" + file + "\"", errno);
  out << line << '\n';
  out.flush();
  if (!out) throw EInOutError("Cannot write file \"" + file + "\"", errno);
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
  if (!ResultsFile.empty()) {
    const bool keep = Append && std::filesystem::exists(ResultsFile);
    if (!keep)
      WriteLine(ResultsFile,
                Model.ModelMode == TModelMode::Equation ? "Results" : "R\tDC\tSSE\tRMSE", false);
    results_ = ResultsFile;
  }
  if (!ParametersFile.empty() && Model.ModelMode != TModelMode::Equation) {
    const bool keep = Append && std::filesystem::exists(ParametersFile);
    if (!keep) {
      std::string header;
      for (int p = 0; p < Model.ParameterCount; ++p) header += Model.ParameterNames[p] + "\t";
      WriteLine(ParametersFile, header, false);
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
