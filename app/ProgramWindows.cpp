#include "app/ProgramWindows.h"

#include "app/ChartUnit.h"
#include "app/DataSheetHooks.h"
#include "app/FileUnit.h"
#include "app/InputFormHooks.h"
#include "app/PFMainUnit.h"
#include "chart/VeZazera.h"
#include "platform/core/Services.h"

namespace qv {

TProgramWindows::TProgramWindows() = default;

TProgramWindows::~TProgramWindows() {
  // The browser refers to the main window: it goes first.
  Browser.reset();
  Form.reset();
}

std::unique_ptr<TProgramWindows> CreateProgramWindows(std::vector<std::string> Args) {
  auto windows = std::make_unique<TProgramWindows>();
  windows->Form = std::make_unique<TFitForm>(std::move(Args));
  TFitForm& form = *windows->Form;
  windows->Browser = std::make_unique<TFileBrowser>(form);
  TFileBrowser& browser = *windows->Browser;
  TProgramWindows* self = windows.get();

  TFitFormHooks& hooks = form.Hooks();
  // The data sheet window (results, data files, the population view).
  ConnectDataSheet(hooks, &form);
  // The input form: test values of a program model, favourite folders.
  ConnectInputForm(hooks);
  hooks.ShowChartAnalysis = [&form] { ShowChartAnalysis(form); };
  hooks.SaveChart = [self](TChart& chart) { TChartForm::SaveChart(chart, self->ChartFolder); };
  hooks.ToggleFileBrowser = [&browser] { browser.FilePanel1Click(); };
  hooks.FileBrowserOpen = [&browser] { return browser.IsOpen(); };
  hooks.EnableFileBrowser = [&browser](bool enabled) { browser.EnableControls(enabled); };
  // A chart stream's obsolete "Multiplier" is told in the program's error box.
  TChartValueList::ShowMessageHook = [](const std::string& text) {
    Dialogs().MessageBox(text, "Error", mtError, mbOK);
  };
  // The editor's own search, replace and confirm dialogs.
  form.RunSearchDialog = ShowSearchDialog;
  form.ConfirmReplace = ShowConfirmReplace;
  // The browser opens again when it was open at the last close: the main
  // window's stored settings, restored when it is first shown, say so.
  return windows;
}

}  // namespace qv
