// The program's windows as the program builds and connects them: the main
// window, its file browser, and every hook through which the main window
// reaches the other windows (data sheet, input form, chart analysis, chart
// saving, file browser). `main` builds the windows with
// CreateProgramWindows and nothing else; tests build them the same way, so
// a window the tests reach through a hook is a window the user reaches.
//
//   auto windows = CreateProgramWindows(args);
//   windows->Form->show();
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qv {

class TFitForm;
class TFileBrowser;

struct TProgramWindows {
  TProgramWindows();
  ~TProgramWindows();
  TProgramWindows(const TProgramWindows&) = delete;
  TProgramWindows& operator=(const TProgramWindows&) = delete;

  std::unique_ptr<TFitForm> Form;
  std::unique_ptr<TFileBrowser> Browser;
  // The folder the chart-saving dialog opened last.
  std::string ChartFolder;
};

// Builds the main window for the command line Args (one optional file
// name), its file browser, and connects every hook of the main window. The
// windows are not shown; when the main window is first shown, its stored
// settings open the file browser again if it was open at the last close.
std::unique_ptr<TProgramWindows> CreateProgramWindows(std::vector<std::string> Args);

}  // namespace qv
