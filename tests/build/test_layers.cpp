// The layers' include rule (docs/ARCHITECTURE.md, section 1): a folder
// reaches the headers of the folders its row allows, and an include of any
// other folder does not compile, as its header is not found. Each row is
// checked with the compile command the build gives one of the folder's own
// sources (compile_commands.json), on probes that include one header of
// each folder in that source's place.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Process.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// One header of each folder, and of Qt.
const std::map<std::string, std::string> kHeaders = {
    {"platform/core", "platform/core/SysUtils.h"},
    {"platform/gui", "platform/gui/QtHost.h"},
    {"Qt", "QWidget"},
    {"engine", "engine/ParseExpr.h"},
    {"editor", "editor/CodeEdit.h"},
    {"editor/qt", "editor/qt/CodeEditWidget.h"},
    {"chart", "chart/Chart.h"},
    {"chart/qt", "chart/qt/ChartWidget.h"},
    {"grid", "grid/XLSheet.h"},
    {"grid/qt", "grid/qt/QtXLGrid.h"},
    {"workbook", "workbook/XLSWorkbook.h"},
    {"controls", "controls/UiTabs.h"},
    {"controls/qt", "controls/qt/QtUiTabs.h"},
    {"support", "support/ModelFile.h"},
    {"support/qt", "support/qt/QtPropInsp.h"},
    {"app/spread", "app/spread/SpreadDocument.h"},
    {"app/spread/qt", "app/spread/qt/SpreadUnit.h"},
    {"app", "app/PFMainUnit.h"},
};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What app/spread includes; app/spread/qt and what includes it reach it.
const std::vector<std::string> kSheetCore = {"app/spread", "engine",  "grid",
                                             "workbook",   "support", "platform/core"};
const std::vector<std::string> kSheetWindow =
    Join(kSheetCore, {"app/spread/qt", "grid/qt", "chart", "chart/qt", "controls", "controls/qt",
                      "support/qt", "platform/gui", "Qt"});
const std::vector<std::string> kWindows = {
    "app",         "engine",  "editor",     "editor/qt",    "chart",         "chart/qt", "controls",
    "controls/qt", "support", "support/qt", "platform/gui", "platform/core", "Qt"};

std::vector<std::string> Subsystem(const std::string& name) { return {name, "platform/core"}; }
std::vector<std::string> QtHalf(const std::string& name) {
  return {name, name + "/qt", "platform/gui", "platform/core", "Qt"};
}

struct TRow {
  std::string Source;  // one of the folder's sources, from the root
  bool Gui;            // built only with the GUI
  std::vector<std::string> Allowed;
};

// The map's table, row by row.
const std::vector<TRow> kRows = {
    {"platform/core/SysUtils.cpp", false, {"platform/core"}},
    {"platform/gui/QtHost.cpp", true, {"platform/gui", "platform/core", "Qt"}},
    {"engine/ParseExpr.cpp", false, Subsystem("engine")},
    {"editor/CodeEdit.cpp", false, Subsystem("editor")},
    {"chart/Chart.cpp", false, Subsystem("chart")},
    {"grid/XLSheet.cpp", false, Subsystem("grid")},
    {"workbook/XLSWorkbook.cpp", false, Subsystem("workbook")},
    {"controls/UiTabs.cpp", false, Subsystem("controls")},
    {"support/ModelFile.cpp", false, Subsystem("support")},
    {"editor/qt/CodeEditWidget.cpp", true, QtHalf("editor")},
    {"chart/qt/ChartWidget.cpp", true, QtHalf("chart")},
    {"grid/qt/QtXLGrid.cpp", true, QtHalf("grid")},
    {"controls/qt/QtUiTabs.cpp", true, QtHalf("controls")},
    {"support/qt/QtPropInsp.cpp", true, QtHalf("support")},
    {"app/spread/SpreadDocument.cpp", false, kSheetCore},
    {"app/spread/qt/SpreadUnit.cpp", true, kSheetWindow},
    {"app/PFMainUnit.cpp", true, kWindows},
    {"app/DataSheetHooks.cpp", true, Join(kWindows, kSheetWindow)},
    {"app/InputFormHooks.cpp", true, Join(kWindows, kSheetWindow)},
    {"tools/qvrun/main.cpp", false, {"engine", "support", "platform/core"}},
    {"tools/qvxls/main.cpp", false, {"workbook", "platform/core"}},
    {"tools/qvsheet/main.cpp", true, kSheetWindow},
};

// The string that starts at text[at] (after its opening quote) of a JSON
// document, with its escapes undone; at ends after the closing quote.
std::string JsonString(const std::string& text, size_t& at) {
  std::string s;
  while (at < text.size() && text[at] != '"') {
    char c = text[at++];
    if (c == '\\' && at < text.size()) {
      c = text[at++];
      if (c == 'n') c = '\n';
      if (c == 't') c = '\t';
    }
    s += c;
  }
  ++at;
  return s;
}

struct TCommand {
  std::string Directory, Command;
};

// The compile commands of the build, by source file.
std::map<std::string, TCommand> CompileCommands() {
  std::ifstream in(std::string(QV_BUILD_ROOT) + "/compile_commands.json");
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();
  std::map<std::string, TCommand> commands;
  TCommand entry;
  std::string file;
  for (size_t at = 0; at < json.size();) {
    const char c = json[at++];
    if (c == '}') {
      if (!file.empty()) commands[file] = entry;
      entry = {};
      file.clear();
    }
    if (c != '"') continue;
    const std::string key = JsonString(json, at);
    while (at < json.size() && (json[at] == ' ' || json[at] == ':')) ++at;
    if (at >= json.size() || json[at] != '"') continue;
    ++at;
    const std::string value = JsonString(json, at);
    if (key == "directory") entry.Directory = value;
    if (key == "command") entry.Command = value;
    if (key == "file") file = value;
  }
  return commands;
}

std::string ProbeName(const std::string& source) {
  std::string name = source;
  for (char& c : name)
    if (c == '/' || c == '.') c = '_';
  return name;
}

// Writes a probe that includes Headers.
std::string WriteProbe(const std::vector<std::string>& headers, const std::string& name) {
  const fs::path folder = fs::path(QV_BINARY_DIR) / "layer-probes";
  fs::create_directories(folder);
  const fs::path probe = folder / (name + ".cpp");
  std::ofstream out(probe);
  for (const std::string& h : headers)
    out << (h.find('/') == std::string::npos ? "#include <" + h + ">\n"
                                             : "#include \"" + h + "\"\n");
  return probe.string();
}

// Runs the source's compile command, in its folder, with its output and
// source taken out and Rest in their place.
TProcessResult RunCompiler(const TCommand& command, const std::string& rest) {
  const size_t output = command.Command.rfind(" -o ");
  if (output == std::string::npos) return {};
  return RunProcess("/bin/sh", {"-c", "LC_ALL=C " + command.Command.substr(0, output) + " " + rest},
                    120000, command.Directory);
}

struct TRowResult {
  std::string Failure;  // empty: the row holds
};

// The allowed folders' headers preprocess together; of every other folder,
// the header is not found: listing the probe's dependencies with missing
// headers taken as ones still to be made (-MG), each is listed as it was
// written instead of by the path it was found at.
TRowResult CheckRow(const TRow& row, const TCommand& command) {
  std::ostringstream failure;
  std::vector<std::string> allowed, others;
  const std::set<std::string> permitted(row.Allowed.begin(), row.Allowed.end());
  for (const auto& [folder, header] : kHeaders)
    (permitted.count(folder) != 0 ? allowed : others).push_back(header);
  const std::string name = ProbeName(row.Source);
  const TProcessResult all =
      RunCompiler(command, "-E -o /dev/null " + WriteProbe(allowed, name + "-allowed"));
  if (!all.Started || all.ExitCode != 0)
    failure << "the allowed folders do not compile:\n" << all.Error << all.StdErr << "\n";
  const TProcessResult deps =
      RunCompiler(command, "-M -MG " + WriteProbe(others, name + "-others"));
  if (!deps.Started || deps.ExitCode != 0) {
    failure << "no dependencies:\n" << deps.Error << deps.StdErr << "\n";
  } else {
    std::set<std::string> missing;
    std::istringstream words(deps.StdOut);
    for (std::string w; words >> w;) missing.insert(w);
    for (const std::string& h : others)
      if (missing.count(h) == 0) failure << h << " is found\n";
  }
  return {failure.str()};
}

TEST(Layers, EachFolderIncludesWhatItsRowAllowsAndNothingElse) {
  const std::map<std::string, TCommand> commands = CompileCommands();
  ASSERT_FALSE(commands.empty()) << "no compile commands in " << QV_BUILD_ROOT;
  std::vector<const TRow*> rows;
  std::vector<const TCommand*> rowCommands;
  for (const TRow& row : kRows) {
    const auto command = commands.find(std::string(QV_SOURCE_DIR) + "/" + row.Source);
    if (row.Gui && !QV_WITH_GUI) {
      EXPECT_TRUE(command == commands.end()) << row.Source << " built without the GUI";
      continue;
    }
    ASSERT_TRUE(command != commands.end()) << "no compile command for " << row.Source;
    rows.push_back(&row);
    rowCommands.push_back(&command->second);
  }
  // A few compilers at a time.
  std::vector<TRowResult> results(rows.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&] {
      for (size_t r; (r = next++) < rows.size();) results[r] = CheckRow(*rows[r], *rowCommands[r]);
    });
  for (std::thread& w : workers) w.join();
  for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(results[r].Failure, "") << rows[r]->Source;
}

}  // namespace
}  // namespace qv
