/*
 * Finds the program's own file and folder through QCoreApplication, derives the example and help
 * folders from it by trying candidate paths in order, and turns a file's modification time into a
 * TDateTime. ModelFolder builds on ExamplesFolder and HelpIndexFile on HelpFolders.
 */
#include "app/AppPaths.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <ctime>

namespace qv {

std::string ProgramFile() {
  const QString f = QCoreApplication::applicationFilePath();
  return f.toStdString();
}

std::string ProgramFolder() {
  return IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath().toStdString());
}

std::string ExamplesFolder() {
  const std::string program = ProgramFolder();
  // The folder beside the program is tried first, the build-time folder, when defined, last.
  const std::string candidates[] = {
      program + "examples",
      program + "../share/quorvane/examples",
#ifdef QV_EXAMPLES_DIR
      QV_EXAMPLES_DIR,
#endif
  };
  for (const std::string& c : candidates)
    if (DirectoryExists(c)) return IncludeTrailingPathDelimiter(ExpandFileName(c));
  return {};
}

std::string ModelFolder() {
  const std::string examples = ExamplesFolder();
  // Unlike ExamplesFolder, the result has no trailing delimiter.
  if (!examples.empty()) return ExcludeTrailingPathDelimiter(examples);
  return QDir::homePath().toStdString();
}

std::vector<std::string> HelpFolders(const std::string& ProgramFolder) {
  const std::string program = IncludeTrailingPathDelimiter(ProgramFolder);
  std::vector<std::string> folders;
  for (const char* sub : {"help", "../share/doc/quorvane/help"})
    folders.push_back(IncludeTrailingPathDelimiter(ExpandFileName(program + sub)));
  return folders;
}

std::string HelpIndexFile(const std::string& ProgramFolder) {
  for (const std::string& folder : HelpFolders(ProgramFolder))
    if (FileExists(folder + kHelpIndexName)) return folder + kHelpIndexName;
  return {};
}

TDateTime FileModifiedTime(const std::string& FileName) {
  struct stat st {};
  // A path that stat cannot read gives 0.
  if (::stat(FileName.c_str(), &st) != 0) return 0;
  std::tm local{};
  const std::time_t t = st.st_mtime;
  localtime_r(&t, &local);
  TDateTime date = 0, time = 0;
  // tm_year counts from 1900 and tm_mon from 0; the encoders' results are not checked, and date
  // and time start at 0.
  TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
  TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec, 0, time);
  return date + time;
}

}  // namespace qv
