// The installed tree: `cmake --install` of this build into a folder of its
// own puts every program in bin (the worker in libexec/quorvane), the help
// and the example models where the program looks for them from its folder,
// and the desktop entry in share/applications; the console driver runs an
// installed example from there, and the desktop entry passes the desktop's
// own check and opens the program's file types with the installed program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Process.h"
#include "tests/main/PeerTools.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The files below a folder, as paths relative to it.
std::set<std::string> Files(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files.insert(fs::relative(e.path(), folder).string());
  return files;
}

std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The value of a key of a desktop entry's main group.
std::string DesktopValue(const std::string& entry, const std::string& key) {
  std::istringstream in(entry);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "<none>";
}

class InstalledTree : public ::testing::Test {
 protected:
  // Installed once for the file's tests.
  static void SetUpTestSuite() {
    fs::remove_all(Prefix());
    Install =
        RunProcess(QV_CMAKE_COMMAND, {"--install", QV_BUILD_ROOT, "--prefix", Prefix()}, 300000);
  }
  void SetUp() override {
    ASSERT_EQ(Install.ExitCode, 0) << Install.Error << Install.StdOut << Install.StdErr;
  }
  static std::string Prefix() { return std::string(QV_BINARY_DIR) + "/installed"; }
  static inline TProcessResult Install;
};

TEST_F(InstalledTree, HoldsEveryProgramTheHelpAndTheExamples) {
  std::set<std::string> programs{"qvrun", "qvxls"};
  if (QV_WITH_GUI) programs.insert({"quorvane", "qvsheet"});
  EXPECT_EQ(Entries(Prefix() + "/bin"), programs);
  EXPECT_EQ(Entries(Prefix() + "/libexec/quorvane"), std::set<std::string>{"qvfitworker"});
  for (const std::string& p : programs)
    EXPECT_EQ(::access((Prefix() + "/bin/" + p).c_str(), X_OK), 0) << p;
  EXPECT_EQ(::access((Prefix() + "/libexec/quorvane/qvfitworker").c_str(), X_OK), 0);
  // Where the programs look from bin (app/AppPaths.h, engine/FitWorker.h).
  const std::string bin = Prefix() + "/bin/";
  EXPECT_TRUE(fs::is_regular_file(bin + "../libexec/quorvane/qvfitworker"));
  EXPECT_TRUE(fs::is_regular_file(bin + "../share/doc/quorvane/help/index.html"));
  EXPECT_EQ(Files(bin + "../share/doc/quorvane/help"), Files(std::string(QV_SOURCE_DIR) + "/help"));
  EXPECT_EQ(Files(bin + "../share/quorvane/examples"),
            Files(std::string(QV_SOURCE_DIR) + "/examples"));
}

TEST_F(InstalledTree, TheConsoleDriverRunsAnInstalledExample) {
  const TProcessResult run =
      RunProcess(Prefix() + "/bin/qvrun",
                 {Prefix() + "/share/quorvane/examples/Regression Curve Fit/Linear Fit.mff",
                  "--seed", "5", "--set", "RB2=True", "--set", "ComboBox1=100"},
                 120000);
  ASSERT_EQ(run.ExitCode, 0) << run.Error << run.StdErr;
  EXPECT_EQ(run.StdErr, "");
  for (const char* line : {"Linear Fit\n", "Stop Reason: maximum iterations reached\n",
                           "Iterations: 101\n", "No\tObserved y\tCalculated y\n"})
    EXPECT_NE(run.StdOut.find(line), std::string::npos) << line << "\n" << run.StdOut;
  // The workbook tool runs from there too: without arguments it says how
  // it is used.
  const TProcessResult xls = RunProcess(Prefix() + "/bin/qvxls", {}, 60000);
  EXPECT_EQ(xls.ExitCode, 1) << xls.Error;
  EXPECT_NE(xls.StdErr.find("usage: qvxls dump FILE"), std::string::npos) << xls.StdErr;
}

TEST_F(InstalledTree, TheDesktopEntryOpensTheProgramsFileTypesWithIt) {
  const std::string entry = Prefix() + "/share/applications/quorvane.desktop";
  if (!QV_WITH_GUI) {
    EXPECT_FALSE(fs::exists(entry)) << "an entry for a program the build does not make";
    return;
  }
  std::ifstream in(entry);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(DesktopValue(text.str(), "Name"), "Quorvane");
  // The installed program, given the file.
  EXPECT_EQ(DesktopValue(text.str(), "Exec"), "quorvane %f");
  EXPECT_TRUE(fs::is_regular_file(Prefix() + "/bin/quorvane"));
  // The types as the program's own registration names them
  // (app/FileTypes.h: application/x-<type name in lower case>).
  EXPECT_EQ(DesktopValue(text.str(), "MimeType"),
            "application/x-quorvanefile;application/x-quorvanesheetfile;");
  const std::string validate = test::FindPeerProgram("desktop-file-validate");
  QV_REQUIRE_PEER(!validate.empty(), "desktop-file-validate");
  const TProcessResult check = RunProcess(validate, {entry}, 60000);
  EXPECT_EQ(check.ExitCode, 0) << check.Error;
  // Not a hint either.
  EXPECT_EQ(check.StdOut + check.StdErr, "");
}

}  // namespace
}  // namespace qv
