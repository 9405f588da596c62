// qv_test_runs (cmake/Quorvane.cmake): a test program is built after the
// programs it runs and knows each one's path; a name that is no program of
// the build stops the configuration instead of leaving the test program to
// run a missing or an old program. Checked on a small project of its own
// (data/runs), configured and built with the build's CMake and compiler.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Process.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

const std::string kProject = std::string(QV_TEST_DATA_DIR) + "/runs";

struct TConfigured {
  fs::path Build;
  TProcessResult Result;
};

// Configures the small project in the build folder Name: RUNS are the
// helper's arguments (test program, programs, FOR files), TestFiles the
// QV_TEST_FILES of the configuration. A fresh folder is emptied first;
// otherwise a configuration again takes the compiler found before.
TConfigured Configure(const std::string& name, const std::string& runs,
                      const std::string& testFiles = "", bool fresh = true) {
  const fs::path build = fs::path(QV_BINARY_DIR) / "test-runs" / name;
  if (fresh) fs::remove_all(build);
  fs::create_directories(build);
  const TProcessResult r =
      RunProcess(QV_CMAKE_COMMAND,
                 {"-S", kProject, "-B", build.string(), "-G", QV_CMAKE_GENERATOR,
                  "-DCMAKE_MAKE_PROGRAM=" QV_MAKE_PROGRAM, "-DCMAKE_CXX_COMPILER=" QV_CXX_COMPILER,
                  "-DQV_ROOT=" QV_SOURCE_DIR, "-DRUNS=" + runs, "-DQV_TEST_FILES=" + testFiles},
                 120000);
  EXPECT_TRUE(r.Started) << r.Error;
  return {build, r};
}

TProcessResult Build(const fs::path& build, const std::string& target) {
  return RunProcess(QV_CMAKE_COMMAND, {"--build", build.string(), "--target", target}, 120000);
}

TEST(TestRuns, BuildingATestProgramBuildsTheProgramsItRunsAndNamesTheirPaths) {
  const TConfigured c = Configure("declared", "probe_tests;helper");
  ASSERT_EQ(c.Result.ExitCode, 0) << c.Result.StdOut << c.Result.StdErr;
  const TProcessResult b = Build(c.Build, "probe_tests");
  ASSERT_EQ(b.ExitCode, 0) << b.StdOut << b.StdErr;
  const fs::path helper = c.Build / "programs" / "helper";
  EXPECT_TRUE(fs::exists(helper)) << "the test program was built without the program it runs";
  // The test program knows the program by the path the build gave it.
  const TProcessResult run = RunProcess((c.Build / "tests/probe/probe_tests").string(), {}, 60000);
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_EQ(run.StdOut, helper.string() + "\n");
}

TEST(TestRuns, ANameThatIsNoProgramOfTheBuildStopsTheConfiguration) {
  struct TCase {
    const char* Name;
    const char* Runs;
    const char* Says;
  };
  const TCase cases[] = {
      {"misspelt", "probe_tests;helpr",
       "tests/probe/CMakeLists.txt: \"probe_tests\" runs \"helpr\", which is no program of this "
       "build"},
      {"library", "probe_tests;helper;helper_lib",
       "\"probe_tests\" runs \"helper_lib\", which is no program of this build"},
      {"test-program", "probe_test;helper",
       "tests/probe/CMakeLists.txt: no test program \"probe_test\""},
      {"nothing", "probe_tests", "qv_test_runs(probe_tests) names no program"},
      {"test-file", "probe_tests;helper;FOR;test_prob",
       "qv_test_runs(probe_tests): no test file test_prob.cpp"},
  };
  bool fresh = true;
  for (const TCase& k : cases) {
    const TConfigured c = Configure("refused", k.Runs, "", fresh);
    fresh = false;
    EXPECT_NE(c.Result.ExitCode, 0) << k.Name;
    // CMake breaks long messages into lines of its own: the words are
    // compared with the line breaks and indents taken out.
    std::string said;
    for (char ch : c.Result.StdErr)
      if (ch != '\n' && ch != ' ') said += ch;
    std::string says;
    for (const char* p = k.Says; *p; ++p)
      if (*p != ' ') says += *p;
    EXPECT_NE(said.find(says), std::string::npos) << k.Name << ":\n" << c.Result.StdErr;
  }
}

TEST(TestRuns, ProgramsOfTestFilesTheConfigurationLeavesOutAreNotBuilt) {
  // Only test_plain is built: test_probe's program is not needed, and not
  // built with the test program.
  const TConfigured c =
      Configure("left-out", "probe_tests;helper;FOR;test_probe", "probe/test_plain");
  ASSERT_EQ(c.Result.ExitCode, 0) << c.Result.StdOut << c.Result.StdErr;
  const TProcessResult b = Build(c.Build, "probe_tests");
  ASSERT_EQ(b.ExitCode, 0) << b.StdOut << b.StdErr;
  EXPECT_FALSE(fs::exists(c.Build / "programs" / "helper"));
  // Kept, its program is built.
  const TConfigured kept =
      Configure("left-out", "probe_tests;helper;FOR;test_probe", "probe/test_probe", false);
  ASSERT_EQ(kept.Result.ExitCode, 0) << kept.Result.StdOut << kept.Result.StdErr;
  ASSERT_EQ(Build(kept.Build, "probe_tests").ExitCode, 0);
  EXPECT_TRUE(fs::exists(kept.Build / "programs" / "helper"));
}

}  // namespace
}  // namespace qv
