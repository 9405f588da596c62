// The report texts and the search set-up: the algorithm names of
// every family and variant, the stop reasons of every mode, the progress and
// final texts of the optimisation mode, the result summary's number formats
// and parameter lines (also with per-data-set parameters), the settings read
// by the set-up (stop criterion, log names), the logs on a disk that fills
// up or a log that cannot be made, logs that are named pipes (read to their
// end, read late, left by their reader; the descriptor held for the run and
// closed on every road out of it; one stream across the functions of a fit
// by functions), and the run road (Stop only sets flags, the report without
// text, the reason after a failed search).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SearchTestHost.h"
#include "engine/EngineModel.h"
#include "engine/FitStatistics.h"
#include "engine/ProgramCompiler.h"
#include "engine/SearchLogs.h"
#include "engine/SearchReport.h"
#include "engine/SearchSettings.h"
#include "platform/core/SysUtils.h"
#include "tests/main/FifoReader.h"
#include "tests/main/FileSizeLimit.h"

using namespace qv;
using namespace qv::test;

namespace {

// A host whose result text is the summary it is given (as the window shows
// it), for reports called directly on a hand-made state.
class TSummaryHost : public TRecordingFitHost {
 public:
  explicit TSummaryHost(const TEngineState&) {}
  void WriteResultSummary(const std::vector<std::string>& Lines, bool Final) override {
    TRecordingFitHost::WriteResultSummary(Lines, Final);
    Result = Lines;
  }
};

// An optimisation-mode state with two parameters, x (real) and n (integer).
void MakeOptimisationState(TEngineState& S, TSearchSettings& Set) {
  FormatSettings() = TFormatSettings::Invariant();
  S.Model.ModelMode = TModelMode::Equation;
  S.Model.ModelTitle = "Opt";
  S.Model.ParameterNames = {"x", "n"};
  S.Model.ParameterCount = 2;
  S.Model.DimCount = 2;
  S.Model.IsInteger = {false, true};
  S.Pop.BestPosition = {1.5, 3};
  S.Pop.BestObjective = -12.5;  // a maximum of 12.5, kept negated
  S.Model.Objective = TObjective::Maximum;
  S.Run.Iteration = 2500;
  S.Run.Algorithm = TAlgorithm::ParticleSwarm;
  Set.VelocityFormula = 4;
  Set.StopCriterion = crAutoDetect;
  S.Run.StopCode = scAutoDetect;
  S.Run.StartTime = TRunClock::now();
  S.Run.StopTime =
      S.Run.StartTime + std::chrono::hours(1) + std::chrono::minutes(2) + std::chrono::seconds(3);
}

TEST(SearchReport, AlgorithmNamesOfEveryFamilyAndVariant) {
  struct Case {
    int Algorithm, Scheme, Route, Formula;
    const char* Expression;  // fitting by expressions
    const char* Other;       // optimisation and program reports
  };
  const Case cases[] = {
      {0, 0, 0, 0, "Zedovev Avedezo Rezividorodo (Scheme 1)",
       "Zedovev Avedezo Rezividorodo (Scheme 1)"},
      {0, 3, 0, 0, "Zedovev Avedezo Rezividorodo (Scheme 4)",
       "Zedovev Avedezo Rezividorodo (Scheme 4)"},
      {1, 0, 0, 0, "Genetic Algorithms", "Genetic Algorithms"},
      {2, 0, 0, 0, "Parcticle Swarm Optimization", "Parcticle Swarm Optimization PSO"},
      {2, 0, 0, 1, "Parcticle Swarm Optimization", "Parcticle Swarm Optimization PSO 1"},
      {2, 0, 0, 2, "Parcticle Swarm Optimization", "Parcticle Swarm Optimization PSO 2"},
      {2, 0, 0, 3, "Parcticle Swarm Optimization", "Parcticle Swarm Optimization PSO 3"},
      {2, 0, 0, 4, "Parcticle Swarm Optimization", "Parcticle Swarm Optimization CFPSO"},
      {2, 0, 0, 5, "Parcticle Swarm Optimization", "Parcticle Swarm Optimization CFPSO 1"},
      {3, 2, 0, 0, "Differential Evoluation(Scheme 3)",
       "Differential Evoluation(Scheme 3, Route 1)"},
      {3, 9, 3, 0, "Differential Evoluation(Scheme 10)",
       "Differential Evoluation(Scheme 10, Route 4)"},
  };
  for (const Case& c : cases) {
    TEngineState S;
    TSearchSettings Set;
    S.Run.Algorithm = static_cast<TAlgorithm>(c.Algorithm);
    Set.ZudScheme = Set.DeScheme = c.Scheme;
    Set.DeRoute = c.Route;
    Set.VelocityFormula = c.Formula;
    EXPECT_EQ(AlgorithmName(S, Set, true), c.Expression);
    EXPECT_EQ(AlgorithmName(S, Set, false), c.Other);
  }
}

TEST(SearchReport, OptimisationFinalAndProgressTexts) {
  TEngineState S;
  TSearchSettings Set;
  MakeOptimisationState(S, Set);
  TSummaryHost host(S);

  // Auto-detect: the report leaves out the 2000 unchanged iterations.
  ReportSearchResults(S, host, Set, true);
  const std::vector<std::string> expect{"Opt",
                                        "",
                                        "====== Results ======",
                                        "",
                                        "Iterations: 500",
                                        "",  // elapsed time, checked below
                                        "Stop Reason: Auto-detected",
                                        "Algorithms: Parcticle Swarm Optimization CFPSO",
                                        "x: 1.5",
                                        "n: 3",
                                        "Max. Value: 12.5",
                                        "",
                                        "====== Finished ======"};
  std::vector<std::string> got = host.Result;
  ASSERT_EQ(got.size(), expect.size());
  EXPECT_EQ(got[5].rfind("Elapsed Time (Hr:Min:Sec:Msec): 01:02:03:", 0), 0u) << got[5];
  got[5] = "";
  EXPECT_EQ(got, expect);

  // The progress display: no title, reason or end line; "%0.8f" for real
  // values, the shortest text for integer parameters; all iterations.
  ShowProgress(S, host, Set, false, 2000);
  ASSERT_EQ(host.Result.size(), 7u);
  EXPECT_EQ(host.Result[0], "Iterations: 2500");
  EXPECT_EQ(host.Result[1].rfind("Elapsed Time: ", 0), 0u);
  EXPECT_NE(host.Result[1].find("02:03"), std::string::npos) << host.Result[1];
  EXPECT_EQ(host.Result[2], "Algorithms: Parcticle Swarm Optimization CFPSO");
  EXPECT_EQ(host.Result[3], "x: 1.50000000");
  EXPECT_EQ(host.Result[4], "n: 3");
  EXPECT_EQ(host.Result[5], "Max. Value: 12.50000000");
  EXPECT_EQ(host.Result[6], "");

  // Encode-decode mode shows the shortest text during the run too; a
  // minimisation shows the value as kept, no direction the error.
  S.Model.EncodeDecode = true;
  S.Model.Objective = TObjective::Minimum;
  S.Pop.BestObjective = 0.25;
  ShowProgress(S, host, Set, false, 0);
  EXPECT_EQ(host.Result[3], "x: 1.5");
  EXPECT_EQ(host.Result[5], "Min. Value: 0.25");
  S.Model.Objective = TObjective::None;
  ShowProgress(S, host, Set, false, 0);
  EXPECT_EQ(host.Result[5], "Min. Error: 0.25");

  // A best never computed (the search failed before any member's
  // objective), or whose sum overflowed, shows as such in either text and
  // under either direction: never a 0 or an infinity shown as a value.
  for (double best : {kNotComputable, HUGE_VAL, -HUGE_VAL})
    for (TObjective direction : {TObjective::None, TObjective::Minimum, TObjective::Maximum})
      for (bool final : {false, true}) {
        S.Pop.BestObjective = best;
        S.Model.Objective = direction;
        ShowProgress(S, host, Set, final, 0);
        const std::string label = direction == TObjective::Maximum   ? "Max. Value: "
                                  : direction == TObjective::Minimum ? "Min. Value: "
                                                                     : "Min. Error: ";
        EXPECT_NE(std::find(host.Result.begin(), host.Result.end(), label + "not computable"),
                  host.Result.end())
            << best << " " << final;
      }
}

// An optimisation search whose first member's objective raises ends at
// once: no objective was ever computed, and the report says so instead of
// the value a state kept from before.
TEST(SearchReport, OptimisationThatFailsBeforeAnyObjectiveShowsNoValue) {
  // ln(x - 0.8) raises for nine tenths of the range: the check before the
  // run finds a value that works, the first member mostly does not.
  const char* model = R"(parameters x [-1, 1];
minimum = true;
functions;
ln(x - 0.8);
)";
  int failed = 0;
  for (uint32_t seed = 1; seed <= 40 && failed == 0; ++seed) {
    TSearchRun run({{"RB2", "True"}, {"ComboBox1", "20"}}, seed);
    run.State.Pop.BestObjective = 0;  // what an earlier run could have left
    if (!run.Run(model)) continue;    // the check found no value that works
    if (run.Line("Stop Reason: ") != "Stop Reason: Stopped by an error") continue;
    ++failed;
    EXPECT_EQ(run.Line("Min. Value: "), "Min. Value: not computable");
    EXPECT_EQ(run.Line("x: "), "x: not computable");
    ASSERT_FALSE(run.Messages().empty());
    EXPECT_EQ(run.Messages()[0].rfind("Function expression is wrong!", 0), 0u);
  }
  EXPECT_EQ(failed, 1) << "no seed made the first member fail";
}

TEST(SearchReport, OptimisationStopReasonsAndIterationCount) {
  struct Case {
    int Objective, Criterion, Code;
    const char* Reason;
    int Iterations;
  };
  const Case cases[] = {
      {0, crAutoDetect, scAutoDetect, "Auto-detected", 500},
      {2, crAutoDetect, scAutoDetect, "Auto-detected", 500},
      {0, crMaxIterations, scMaxIterations, "Maximum iterations reached", 2500},
      {0, crRMSE, scRMSEReached, "RMSE reached", 2500},
      {0, crDC, scRMSEReached, "RMSE reached", 2500},
      {0, crDC, scDCReached, "RMSE reached", 2500},
      {1, crAutoDetect, scUserStop, "Stoped by user", 2500},  // no iterations left out
      {2, crMaxIterations, scUserStop, "Stoped by user", 2500},
  };
  for (const Case& c : cases) {
    TEngineState S;
    TSearchSettings Set;
    MakeOptimisationState(S, Set);
    S.Model.Objective = static_cast<TObjective>(c.Objective);
    Set.StopCriterion = c.Criterion;
    S.Run.StopCode = c.Code;
    TSummaryHost host(S);
    ReportSearchResults(S, host, Set, true);
    const auto& r = host.Result;
    ASSERT_GE(r.size(), 7u);
    EXPECT_EQ(r[6], std::string("Stop Reason: ") + c.Reason) << c.Code;
    EXPECT_EQ(r[4], "Iterations: " + std::to_string(c.Iterations)) << c.Code;
  }
}

TEST(SearchReport, SummaryNumberFormatsAndParameterLines) {
  FormatSettings() = TFormatSettings::Invariant();
  TEngineState S;
  TSearchSettings Set;
  S.Model.ModelMode = TModelMode::Function;
  S.Model.ParameterNames = {"a", "y", "b"};
  S.Model.ParameterCount = 3;
  S.Model.DimCount = 3;
  S.Pop.BestPosition = {1.0 / 3, 2, 1234.56789};
  S.Model.FunctionOutputs = {"y"};
  S.Pop.BestRMSE = 0.123456789012;
  S.Pop.BestSSE = 2.5;
  S.Pop.BestR = 1;
  S.Pop.BestDC = 2.0 / 3;
  S.Run.Iteration = 7;
  S.Run.StartTime = TRunClock::now();
  S.Run.StopTime = S.Run.StartTime + std::chrono::seconds(5);
  // The parameter named like the function's output is left out.
  const std::vector<std::string> running{"Iterations: 7", "",           "RMSE: 0.1234568",
                                         "SSE: 2.5",      "R: 1",       "DC: 0.6666667",
                                         "a: 0.3333333",  "b: 1234.568"};
  auto r = ResultSummaryLines(S, false);
  ASSERT_EQ(r.size(), running.size());
  EXPECT_EQ(r[1].rfind("Elapsed Time: ", 0), 0u);
  r[1] = "";
  EXPECT_EQ(r, running);
  const std::vector<std::string> final{"Iterations: 7",
                                       "Elapsed Time (Hr:Min:Sec:Msec): 00:00:05:",
                                       "Root of Mean Square Error (RMSE): 0.123456789",
                                       "Sum of Square Error (SSE): 2.5",
                                       "Correlation Coef. (R): 1",
                                       "Determination Coef. (DC): 0.6666666667",
                                       "a: 0.3333333333",
                                       "b: 1234.56789"};
  r = ResultSummaryLines(S, true);
  ASSERT_EQ(r.size(), final.size());
  EXPECT_EQ(r[1].rfind(final[1], 0), 0u) << r[1];
  r[1] = final[1];
  EXPECT_EQ(r, final);
  // Encode-decode mode: the shortest text; the optimisation mode keeps
  // every parameter.
  S.Model.EncodeDecode = true;
  S.Model.ModelMode = TModelMode::Equation;
  r = ResultSummaryLines(S, false);
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[6], "a: 0.333333333333333");
  EXPECT_EQ(r[7], "y: 2");
  EXPECT_EQ(r[8], "b: 1234.56789");
}

TEST(SearchReport, ProgramSummaryNamesEachDataSetOfPerSetParameters) {
  FormatSettings() = TFormatSettings::Invariant();
  TEngineState S;
  TSearchSettings Set;
  S.Model.ModelMode = TModelMode::Program;
  // n (integer) and a are shared, k is a per-set parameter; the third data
  // set is a test set whose k is not searched.
  S.Model.ParameterNames = {"n", "a", "k"};
  S.Model.ParameterCount = 3;
  S.Model.VarParameterCount = 1;
  S.Model.IsInteger = {true, false, false};
  S.Model.DataFileCount = 3;
  S.Model.IsTestFile = {false, false, true};
  S.Model.TestFileCount = 1;
  S.Model.DataSetNames = {"/data/one.dat", "two", "/data/held.dat"};
  S.Model.DimCount = 4;
  S.Pop.BestPosition = {12345678.0, 1.0 / 3, 0.25, 0.75};
  auto r = ResultSummaryLines(S, false);
  ASSERT_EQ(r.size(), 10u);
  const std::vector<std::string> params(r.begin() + 6, r.end());
  EXPECT_EQ(params, (std::vector<std::string>{"n: 12345678", "a: 0.3333333",
                                              "k for \"one.dat\": 0.25", "k for \"two\": 0.75"}));
  // One data set: every parameter, in the number format.
  S.Model.DataFileCount = 1;
  S.Model.IsTestFile = {false};
  S.Model.TestFileCount = 0;
  S.Model.DimCount = 3;
  r = ResultSummaryLines(S, true);
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(r.begin() + 6, r.end()),
            (std::vector<std::string>{"n: 12345678", "a: 0.3333333333", "k: 0.25"}));
}

TEST(SearchReport, ExpressionReportReasonsTitleAndTable) {
  TSearchRun run({{"RB2", "True"}, {"ComboBox1", "20"}, {"RadioGroup2", "1"}});
  ASSERT_TRUE(run.Run(kStraightLine));
  TEngineState& S = run.State;
  struct Case {
    int Code;
    const char* Title;
    const char* Reason;
  };
  const Case cases[] = {
      {scAutoDetect, "Test", "auto-detected"},
      {scMaxIterations, "", "maximum iterations reached"},
      {scRMSEReached, "   ", "minimum square error reached"},
      {scDCReached, "Test", "determination coef. DC reached"},
      {scUserStop, "", "stoped by user"},
      {-1, "", "stoped by user"},
      {scFailed, "", "stopped by an error"},
  };
  for (const Case& c : cases) {
    S.Run.StopCode = c.Code;
    S.Model.ModelTitle = c.Title;
    ReportSearchResults(S, run.Host, run.Settings(), true);
    const auto& r = run.Host.Result;
    const size_t at = std::string(c.Title).find_first_not_of(' ') == std::string::npos ? 2 : 4;
    ASSERT_GT(r.size(), at + 1);
    if (at == 4) {
      EXPECT_EQ(r[0], c.Title);
      EXPECT_EQ(r[1], "");
    }
    EXPECT_EQ(r[at - 2], "Iterations: 21");
    EXPECT_EQ(r[at], "Algorithms: Genetic Algorithms");
    EXPECT_EQ(r[at + 1], std::string("Stop Reason: ") + c.Reason);
  }
  // The table: one row per data row; the calculated value of the best
  // member with seven decimals.
  const auto& r = run.Host.Result;
  ASSERT_EQ(r.size(), 10 + 4 + 5u);
  char calc[64];
  std::snprintf(calc, sizeof calc, "%.7f", S.Pop.BestPosition[0] * 4 + S.Pop.BestPosition[1]);
  EXPECT_EQ(r[10 + 4 + 3], std::string("4\t8.8\t") + calc);

  // A shown data set without values (a state left by a failed model) gives
  // no report text rather than a read out of bounds.
  const auto before = run.Host.Result;
  S.Model.CurrentFile = 3;
  ReportSearchResults(S, run.Host, run.Settings(), true);
  EXPECT_EQ(run.Host.Result, before);
  S.Model.CurrentFile = 0;

  // Several functions: the window is made idle and the table written only
  // after the last one; a user stop ends the run at any function.
  S.Model.FunctionCount = 3;
  S.Model.FunctionOutputs = {"y", "y", "y"};
  for (int current : {0, 2}) {
    S.Model.CurrentFunction = current;
    run.Host.Calls.clear();
    ReportSearchResults(S, run.Host, run.Settings(), true);
    const bool last = current == 2;
    EXPECT_EQ(run.Host.Calls.back(), last ? "SearchEnded Report" : "SearchEnded FunctionDone");
    EXPECT_EQ(
        std::count(run.Host.Result.begin(), run.Host.Result.end(), "====== Output Results ====="),
        last ? 1 : 0);
  }
}

TEST(SearchReport, StopOnlySetsFlagsAndReportWithoutTextShowsTheFirstPage) {
  TSearchRun run({{"RB2", "True"}, {"ComboBox1", "5"}});
  ASSERT_TRUE(run.Run(kStraightLine));
  const auto calls = run.Host.Calls;
  const auto lines = run.Host.Result;
  run.State.Run.SearchRunning = true;
  run.Controller->Stop();
  EXPECT_FALSE(run.State.Run.SearchRunning);
  EXPECT_EQ(run.State.Run.StopCode, scUserStop);
  EXPECT_EQ(run.Host.Calls, calls);  // nothing shown, nothing reported
  EXPECT_EQ(run.Host.Result, lines);

  run.Host.Calls.clear();
  ReportSearchResults(run.State, run.Host, run.Settings(), false);
  EXPECT_EQ(run.Host.Result, lines);
  ASSERT_FALSE(run.Host.Calls.empty());
  EXPECT_EQ(run.Host.Calls.back(), "SearchEnded NoReport");
  EXPECT_EQ(run.CallCount("SetResultLines"), 0);
}

// PrepareSearch on a small hand-made state.
struct TPrepared {
  TEngineState S;
  TRecordingFitHost Host;
  TSearchSettings Set;
  TSearchLogs& Logs = S.Run.Logs;
  TPrepared(int mode, int objective, const std::map<std::string, std::string>& settings) {
    FormatSettings() = TFormatSettings::Invariant();
    S.Model.ModelMode = static_cast<TModelMode>(mode);
    S.Model.Objective = static_cast<TObjective>(objective);
    S.Run.Algorithm = TAlgorithm::DifferentialEvolution;
    S.Pop.PopSize = 20;
    S.Model.ParameterNames = {"a", "b"};
    S.Model.ParameterCount = 2;
    for (const auto& [name, value] : settings) {
      if (value == "True" || value == "False")
        Host.Options.SetChecked(TFitSettings::Find(name), value == "True");
      else
        Host.Options.SetText(TFitSettings::Find(name), value);
    }
  }
  bool Prepare() {
    if (!TakeRunSettings(S, Host, Host.Options, Set)) return false;
    PrepareSearch(S, Host, Set);
    return true;
  }
};

TEST(SearchSetup, StopCriterionFromTheRadioButtons) {
  struct Case {
    int Mode, Objective;
    const char* Button;  // checked; "" = none
    int Criterion;
    bool Rb1;  // RB1 checked afterwards
  };
  const Case cases[] = {
      {0, 0, "RB1", crAutoDetect, true}, {0, 0, "RB2", crMaxIterations, false},
      {0, 0, "RB3", crRMSE, false},      {0, 0, "RB4", crDC, false},
      {0, 0, "", crRMSE, false},         {1, 0, "RB3", crRMSE, false},
      {1, 0, "RB4", crDC, false},        {1, 1, "RB4", crAutoDetect, true},
      {1, 2, "RB3", crAutoDetect, true}, {1, 2, "RB2", crMaxIterations, false},
      {1, 1, "", crAutoDetect, true},    {2, 1, "RB3", crRMSE, false},
  };
  for (const Case& c : cases) {
    TPrepared p(c.Mode, c.Objective, {});
    for (TSettingName rb : {TSettingName::StopByAutoDetect, TSettingName::StopByMaxIterations,
                            TSettingName::StopByRMSE, TSettingName::StopByDC})
      p.Host.Options.SetChecked(rb, false);
    if (*c.Button) p.Host.Options.SetChecked(TFitSettings::Find(c.Button), true);
    ASSERT_TRUE(p.Prepare());
    EXPECT_EQ(p.Set.StopCriterion, c.Criterion) << c.Mode << c.Objective << c.Button;
    EXPECT_EQ(p.Host.Options.Checked(TSettingName::StopByAutoDetect), c.Rb1)
        << c.Mode << c.Objective << c.Button;
    EXPECT_TRUE(p.S.Run.SearchRunning);
  }
}

TEST(SearchSetup, RefusedSettingsChangeNothing) {
  TPrepared p(0, 0, {{"DESizeBox", "0"}, {"CBB2", ""}});
  p.S.Run.StopCode = scMaxIterations;
  EXPECT_FALSE(p.Prepare());
  EXPECT_FALSE(p.S.Run.SearchRunning);
  EXPECT_EQ(p.S.Run.StopCode, scMaxIterations);
  EXPECT_EQ(p.Host.Options.Text(TSettingName::UpdateRate), "");
  EXPECT_EQ(p.Host.Calls, (std::vector<std::string>{"FocusSetting DESizeBox"}));
  // A box that does not hold a number is refused as the others are.
  TPrepared q(0, 0, {{"RB2", "True"}, {"ComboBox1", "12x"}});
  EXPECT_FALSE(q.Prepare());
  EXPECT_EQ(q.Host.MessageTexts(),
            std::vector<std::string>{"Wrong value for \"Max. Iterations\": \"12x\" is not a whole "
                                     "number!"});
  EXPECT_EQ(q.Host.Calls, (std::vector<std::string>{"FocusSetting ComboBox1"}));
  EXPECT_FALSE(q.S.Run.SearchRunning);
}

class SetupLogs : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = std::filesystem::path(QV_BINARY_DIR) / "search-report-logs" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
  }
  std::string Path(const std::string& name) { return (Dir / name).string(); }
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The files of the folder with their contents: "<folder>" for a folder,
  // "-> <target>" for a symbolic link, "<pipe>" for a named pipe.
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> m;
    for (const auto& e : std::filesystem::directory_iterator(Dir)) {
      const auto status = e.symlink_status();
      std::string& text = m[e.path().filename().string()];
      if (std::filesystem::is_symlink(status))
        text = "-> " + std::filesystem::read_symlink(e.path()).string();
      else if (std::filesystem::is_directory(status))
        text = "<folder>";
      else if (std::filesystem::is_fifo(status))
        text = "<pipe>";
      else
        text = Read(e.path());
    }
    return m;
  }
  std::filesystem::path Dir;
};

TEST_F(SetupLogs, NamesHeadersAndTheEqualNameCheck) {
  struct Case {
    int Mode;
    const char* Results;
    const char* Parameters;
    bool Refused;
    std::map<std::string, std::string> Files;
  };
  const Case cases[] = {
      {0, "res", "RES.csv", true, {}},
      {0, "res", "res.txt", false, {{"res.csv", "R\tDC\tSSE\tRMSE\n"}, {"res.txt", "a\tb\t\n"}}},
      {0, "r.log", "", false, {{"r.log", "R\tDC\tSSE\tRMSE\n"}}},
      {2, "", "p", false, {{"p.csv", "a\tb\t\n"}}},
      // No parameters log in the optimisation mode, so no equal-name check.
      {1, "same", "same", false, {{"same.csv", "Results\n"}}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    TPrepared p(c.Mode, 0,
                {{"FileEdit", *c.Results ? Path(c.Results) : ""},
                 {"FileEdit1", *c.Parameters ? "  " + Path(c.Parameters) + " " : ""}});
    EXPECT_EQ(p.Prepare(), !c.Refused) << c.Results << " " << c.Parameters;
    EXPECT_EQ(Files(), c.Files) << c.Results << " " << c.Parameters;
    if (c.Refused) {
      EXPECT_EQ(p.Host.MessageTexts(),
                std::vector<std::string>{
                    "File name for \"Results Save\" and \"Parameter Save\" should be different!"});
      EXPECT_FALSE(p.Logs.ResultsOpen());
    }
  }
}

// The squared errors of y = a*x overflow at the row x = 1e200 for every a
// a search draws: a results log writes the statistics never computed as
// such under its header, never 0 or -100, nor an infinity as a value.
TEST_F(SetupLogs, StatisticsNeverComputedAreLoggedAsSuch) {
  TSearchRun run({{"RB2", "True"},
                  {"ComboBox1", "5"},
                  {"FileEdit", Path("fit.csv")},
                  {"SREdit", "1"},
                  {"FileEdit1", Path("par.csv")},
                  {"SREdit1", "1"}});
  ASSERT_TRUE(
      run.Run("variables x, y;\nparameters a;\nfunction y = a*x;\ndata;\n1 1\n2 "
              "2\n1e200 1\n3 3\n"));
  const std::string log = Read(Dir / "fit.csv");
  std::string expect = "R\tDC\tSSE\tRMSE\n";
  for (int i = 0; i < run.State.Run.Logs.ResultRecords; ++i)
    expect += "not computable\tnot computable\tnot computable\tnot computable\n";
  EXPECT_GE(run.State.Run.Logs.ResultRecords, 5);
  EXPECT_EQ(log, expect);
  // The parameters were computed: they are logged as numbers.
  const std::string parameters = Read(Dir / "par.csv");
  EXPECT_EQ(parameters.rfind("a\t\n", 0), 0u) << parameters;
  EXPECT_EQ(parameters.find("not computable"), std::string::npos) << parameters;
}

// The straight line's points fitted by a program model.
const char* const kStraightLineProgram = R"(variables x, y;
parameters a, b;
startprogram;
var i: integer;
begin
  for i := 0 to DataLength - 1 do
    y[i] := a*x[i] + b;
end;
endprogram;
data;
1 3.1
2 4.9
3 7.2
4 8.8
5 11.1
)";

// The disk fills up while a log is written: the record that does not fit
// is cut off whole, on every road that writes one (the fitting search with
// either log, the optimisation loop, a program model, a resumed run that
// appends to the log it kept). The log holds what it held before that
// record, whole lines only, and the run ends with the system's reason.
TEST_F(SetupLogs, ARecordTheDiskCannotTakeLeavesTheLinesBeforeIt) {
  const std::string optimisation = "parameters x [-5, 5];\nfunctions;\nx^2 - 4;\n";
  const struct {
    const char* Road;
    std::string Model;
    bool Parameters;  // the parameters log, else the results log
    bool Resumed;
    const char* Failure;  // the text before the reason
  } roads[] = {
      {"fitting, results", kStraightLine, false, false, "Some thing wrong!"},
      {"fitting, parameters", kStraightLine, true, false, "Some thing wrong!"},
      {"optimisation, results", optimisation, false, false, "Function expression is wrong!"},
      {"program model, results", kStraightLineProgram, false, false, "Some thing wrong!"},
      {"program model, parameters", kStraightLineProgram, true, false, "Some thing wrong!"},
      {"resumed fitting, results", kStraightLine, false, true, "Some thing wrong!"},
      {"resumed fitting, parameters", kStraightLine, true, true, "Some thing wrong!"},
      {"resumed optimisation, results", optimisation, false, true, "Function expression is wrong!"},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    if (road.Model == kStraightLineProgram) {
      ASSERT_TRUE(StageCompilerKit(1))
          << "Free Pascal (fpc) is needed: run scripts/install-deps.sh";
    }
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    const std::string log = Path("log.csv");
    TSearchRun run({{"RB2", "True"},
                    {"ComboBox1", road.Resumed ? "3" : "50"},
                    {road.Parameters ? "FileEdit1" : "FileEdit", log},
                    {road.Parameters ? "SREdit1" : "SREdit", "1"}});
    ASSERT_TRUE(run.Run(road.Model)) << ::testing::PrintToString(run.Messages());
    if (road.Resumed) {
      ASSERT_EQ(run.Controller->Outcome(), TRunOutcome::roSearched);
      run.Apply({{"ComboBox1", "50"}});
    }
    // Once two records of this run are written, the disk takes three bytes
    // more: the next record does not fit.
    const TSearchLogs& logs = run.State.Run.Logs;
    std::string before;
    std::optional<test::TFileSizeLimit> full;
    run.Host.OnPump = [&](int) {
      if (full || !run.State.Run.SearchRunning ||
          (road.Parameters ? logs.ParameterRecords : logs.ResultRecords) < 2)
        return;
      before = Read(log);
      full.emplace(before.size() + 3);
    };
    ASSERT_TRUE(road.Resumed ? run.Resume() : run.Run(road.Model));
    const bool limited = full && full->Set();
    full.reset();
    ASSERT_TRUE(limited);
    EXPECT_EQ(run.Messages(),
              std::vector<std::string>{std::string(road.Failure) + "\nCannot write file \"" + log +
                                       "\". File too large"});
    EXPECT_EQ(Read(log), before);
    EXPECT_EQ(before.back(), '\n');
  }
}

// A run refused before its search because one of its logs cannot be opened
// changes no file: the other log, there before the run, keeps what it held
// (written anew by a run, kept by a resumed run), and a log that the set-up
// made is removed again. Either log can be the one that cannot be opened
// (below a file, or a folder of its name).
TEST_F(SetupLogs, ARefusedRunChangesNoFile) {
  const struct {
    const char* How;
    bool Existed;  // the log that can be opened was there before the run
    bool Resumed;
    bool ParametersFail;  // else the results log cannot be opened
    bool Folder;          // the log that fails is a folder, else below a file
  } cases[] = {
      {"a run, a new log", false, false, true, false},
      {"a run, a log there before", true, false, true, false},
      {"a run, a log there before, a folder", true, false, true, true},
      {"a resumed run, a new log", false, true, true, false},
      {"a resumed run, a log there before", true, true, true, false},
      {"a run, a parameters log there before", true, false, false, true},
      {"a run, a new parameters log", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.How);
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    std::ofstream(Path("plain")) << "a file\n";
    std::filesystem::create_directory(Path("folder.csv"));
    const std::string good = Path(c.ParametersFail ? "res.csv" : "par.csv");
    const std::string bad = c.Folder ? Path("folder.csv") : Path("plain/log.csv");
    const std::string& results = c.ParametersFail ? good : bad;
    const std::string& parameters = c.ParametersFail ? bad : good;
    TSearchRun run({{"RB2", "True"}, {"ComboBox1", "3"}});
    if (c.Resumed) {
      ASSERT_TRUE(run.Run(kStraightLine));
    }
    const std::string earlier = c.ParametersFail ? "R\tDC\tSSE\tRMSE\nkept\n" : "a\tb\t\nkept\n";
    if (c.Existed) std::ofstream(good) << earlier;
    const auto before = Files();
    run.Apply(
        {{"FileEdit", results}, {"SREdit", "1"}, {"FileEdit1", parameters}, {"SREdit1", "1"}});
    run.Host.Messages.clear();
    EXPECT_FALSE(c.Resumed ? run.Resume() : run.Run(kStraightLine));
    EXPECT_EQ(run.Messages(),
              std::vector<std::string>{"Cannot open file \"" + bad + "\". " +
                                       (c.Folder ? "Is a directory" : "Not a directory")});
    EXPECT_FALSE(run.State.Run.SearchRunning);
    EXPECT_FALSE(run.State.Run.Logs.ResultsOpen());
    EXPECT_FALSE(run.State.Run.Logs.ParametersOpen());
    EXPECT_EQ(Files(), before);
  }
}

// A disk that takes not even a header: the header of the log made here is
// written before an earlier log is cut to its own, so the run is refused
// with the earlier log as it was and without the log it made.
TEST_F(SetupLogs, AHeaderTheDiskCannotTakeLeavesAnEarlierLogAsItWas) {
  for (const bool resultsEarlier : {true, false}) {
    SCOPED_TRACE(resultsEarlier ? "an earlier results log" : "an earlier parameters log");
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    const std::string results = Path("res.csv"), parameters = Path("par.csv");
    const std::string earlier = resultsEarlier ? results : parameters;
    const std::string made = resultsEarlier ? parameters : results;
    std::ofstream(earlier) << "earlier\nrecords\n";
    TSearchRun run({{"RB2", "True"},
                    {"ComboBox1", "3"},
                    {"FileEdit", results},
                    {"SREdit", "1"},
                    {"FileEdit1", parameters},
                    {"SREdit1", "1"}});
    bool refused = false;
    {
      test::TFileSizeLimit full(0);
      ASSERT_TRUE(full.Set());
      refused = !run.Run(kStraightLine);
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(run.Messages(),
              std::vector<std::string>{"Cannot write file \"" + made + "\". File too large"});
    EXPECT_EQ(Files(),
              (std::map<std::string, std::string>{
                  {std::filesystem::path(earlier).filename().string(), "earlier\nrecords\n"}}));
  }
}

// Reads a named pipe as another program reads a log: it holds the pipe open
// for reading from its start and keeps what it reads, until it leaves
// (Leave), after taking what the pipe still holds.
class TPipeReader {
 public:
  explicit TPipeReader(const std::string& Fifo)
      : fd_(::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
        thread_([this] { Drain(); }) {}
  ~TPipeReader() { Leave(); }
  TPipeReader(const TPipeReader&) = delete;
  TPipeReader& operator=(const TPipeReader&) = delete;
  bool Opened() const { return fd_ >= 0; }
  // What it read; the pipe has no reader from here on.
  const std::string& Leave() {
    if (thread_.joinable()) {
      leave_ = true;
      thread_.join();
    }
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    return text_;
  }

 private:
  void Drain() {
    char buffer[4096];
    for (;;) {
      const bool last = leave_;
      const ssize_t n = fd_ < 0 ? 0 : ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        text_.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (last) return;
      // Nothing written since: a writer may come.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  int fd_;
  std::string text_;
  std::atomic<bool> leave_{false};
  std::thread thread_;
};

// Keeps a test from hanging in a log's open that waits for a pipe's reader:
// should the run not return within a minute, the pipe is opened for reading,
// so that the run goes on, and Fired tells the test to fail.
class TOpenWatchdog {
 public:
  explicit TOpenWatchdog(std::string Fifo) : fifo_(std::move(Fifo)), thread_([this] { Watch(); }) {}
  ~TOpenWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  TOpenWatchdog(const TOpenWatchdog&) = delete;
  TOpenWatchdog& operator=(const TOpenWatchdog&) = delete;
  bool Fired() const { return fired_; }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, std::chrono::minutes(1), [this] { return done_; })) return;
    fd_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    fired_ = true;
  }
  std::string fifo_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  int fd_ = -1;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

void WriteFile(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// A log's text: Before, then Records lines.
void ExpectLines(const std::string& text, const std::string& before, int records) {
  EXPECT_EQ(text.substr(0, before.size()), before) << text;
  const std::string added = text.size() > before.size() ? text.substr(before.size()) : "";
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), records) << text;
  if (!added.empty()) {
    EXPECT_EQ(added.back(), '\n') << text;
  }
}

const char* const kEarlierResults =
    "R\tDC\tSSE\tRMSE\nan earlier run's first record\nan earlier run's second record\n";

// Every kind of file a log name can reach, as the parameters log P.csv of a
// run and of a resumed run, beside a results log R.csv that holds the
// records of an earlier run. A refused run leaves every file byte for byte
// as it was and no file of its own. An accepted run leaves in each log its
// new header and this run's records only, or, resumed, appends its records
// to a log that is there. A search that fails leaves whole lines.
TEST_F(SetupLogs, EveryKindOfFileALogNameReaches) {
  enum TEnd { Accepted, Refused, Failed };
  struct TWay {
    TEnd End;
    std::string Message = "";  // "P.csv" and "R.csv" stand for their paths
    std::string Before = "";   // accepted: what comes before the records where P's lines go
  };
  namespace fs = std::filesystem;
  using TMake = std::function<void(const std::string& P)>;
  enum TWith {
    Alone,
    Reader,         // a pipe's reader: another program reads it
    ReaderLeaving,  // ... until the run's first parameters record
    NoHeaderRoom,   // a disk that takes no byte more (a file-size limit of 0)
  };
  const std::string header = "a\tb\t\n";
  const std::string same = kSameLogFileMessage;
  const std::string noReader = "Cannot open file \"P.csv\". No such device or address";
  const std::string brokenPipe = "Cannot write file \"P.csv\". Broken pipe";
  const std::string tooLarge = "Cannot write file \"P.csv\". File too large";
  const TMake nothing = [](const std::string&) {};
  const TMake empty = [](const std::string& P) { WriteFile(P, ""); };
  const TMake fifo = [](const std::string& P) { ASSERT_EQ(::mkfifo(P.c_str(), 0600), 0); };
  const TMake dangling = [](const std::string& P) { fs::create_symlink("target.csv", P); };
  const struct {
    const char* Kind;
    TMake Make;
    TWith With;
    const char* Holder;  // where P's lines go: a file, "<pipe>" (its reader) or "" (none)
    TWay Run, Resumed;
  } kinds[] = {
      {"a regular file with records",
       [](const std::string& P) { WriteFile(P, "a\tb\t\nan earlier run's record\n"); },
       Alone,
       "P.csv",
       {Accepted, "", header},
       {Accepted, "", "a\tb\t\nan earlier run's record\n"}},
      {"an empty file", empty, Alone, "P.csv", {Accepted, "", header}, {Accepted, "", ""}},
      {"no file: the run makes it",
       nothing,
       Alone,
       "P.csv",
       {Accepted, "", header},
       {Accepted, "", header}},
      {"a folder",
       [](const std::string& P) { fs::create_directory(P); },
       Alone,
       "",
       {Refused, "Cannot open file \"P.csv\". Is a directory"},
       {Refused, "Cannot open file \"P.csv\". Is a directory"}},
      {"a device: a link to /dev/null",
       [](const std::string& P) { fs::create_symlink("/dev/null", P); },
       Alone,
       "",
       {Accepted},
       {Accepted}},
      {"a full device: a link to /dev/full",
       [](const std::string& P) { fs::create_symlink("/dev/full", P); },
       Alone,
       "",
       {Refused, "Cannot write file \"P.csv\". No space left on device"},
       {Failed, "Some thing wrong!\nCannot write file \"P.csv\". No space left on device"}},
      // The empty results log has its header first: it is emptied again.
      {"a link to /dev/full, the results log empty",
       [](const std::string& P) {
         WriteFile((fs::path(P).parent_path() / "R.csv").string(), "");
         fs::create_symlink("/dev/full", P);
       },
       Alone,
       "",
       {Refused, "Cannot write file \"P.csv\". No space left on device"},
       {Failed, "Some thing wrong!\nCannot write file \"P.csv\". No space left on device"}},
      {"a named pipe with a reader",
       fifo,
       Reader,
       "<pipe>",
       {Accepted, "", header},
       {Accepted, "", ""}},
      {"a named pipe without a reader", fifo, Alone, "", {Refused, noReader}, {Refused, noReader}},
      {"a named pipe whose reader leaves during the run",
       fifo,
       ReaderLeaving,
       "",
       {Failed, "Some thing wrong!\n" + brokenPipe},
       {Failed, "Some thing wrong!\n" + brokenPipe}},
      {"a dangling link",
       dangling,
       Alone,
       "target.csv",
       {Accepted, "", header},
       {Accepted, "", header}},
      {"a link to the other log",
       [](const std::string& P) { fs::create_symlink("R.csv", P); },
       Alone,
       "",
       {Refused, same},
       {Refused, same}},
      {"a link to the other log, which is not there",
       [](const std::string& P) {
         fs::remove(fs::path(P).parent_path() / "R.csv");
         fs::create_symlink("R.csv", P);
       },
       Alone,
       "",
       {Refused, same},
       {Refused, same}},
      {"a hard link to the other log",
       [](const std::string& P) { fs::create_hard_link(fs::path(P).parent_path() / "R.csv", P); },
       Alone,
       "",
       {Refused, same},
       {Refused, same}},
      {"a link that loops",
       [](const std::string& P) {
         fs::create_symlink("Q.csv", P);
         fs::create_symlink("P.csv", fs::path(P).parent_path() / "Q.csv");
       },
       Alone,
       "",
       {Refused, "Cannot open file \"P.csv\". Too many levels of symbolic links"},
       {Refused, "Cannot open file \"P.csv\". Too many levels of symbolic links"}},
      {"no file, on a disk that takes no header",
       nothing,
       NoHeaderRoom,
       "",
       {Refused, tooLarge},
       {Refused, tooLarge}},
      {"an empty file, on a disk that takes no header",
       empty,
       NoHeaderRoom,
       "",
       {Refused, tooLarge},
       // Resumed, the empty log is kept: the first record fails, the results log's.
       {Failed, "Some thing wrong!\nCannot write file \"R.csv\". File too large"}},
      {"a dangling link, on a disk that takes no header",
       dangling,
       NoHeaderRoom,
       "",
       {Refused, tooLarge},
       {Refused, tooLarge}},
  };
  const std::string R = Path("R.csv"), P = Path("P.csv");
  auto paths = [&](std::string text) {
    for (const auto& [name, path] : {std::pair{"\"P.csv\"", P}, std::pair{"\"R.csv\"", R}})
      for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
        text.replace(at, std::string(name).size(), "\"" + path + "\"");
    return text;
  };
  for (const auto& k : kinds)
    for (const bool resumed : {false, true}) {
      SCOPED_TRACE(std::string(k.Kind) + (resumed ? ", a resumed run" : ", a run"));
      fs::remove_all(Dir);
      fs::create_directories(Dir);
      TSearchRun run({{"RB2", "True"}, {"ComboBox1", "3"}});
      if (resumed) {
        ASSERT_TRUE(run.Run(kStraightLine));
        ASSERT_EQ(run.Controller->Outcome(), TRunOutcome::roSearched);
      }
      WriteFile(R, kEarlierResults);
      k.Make(P);
      std::optional<TPipeReader> reader;
      if (k.With == Reader || k.With == ReaderLeaving) {
        reader.emplace(P);
        ASSERT_TRUE(reader->Opened());
      }
      const TSearchLogs& logs = run.State.Run.Logs;
      if (k.With == ReaderLeaving)
        run.Host.OnPump = [&](int) {
          if (logs.ParameterRecords >= 1) reader->Leave();
        };
      const auto before = Files();
      run.Apply({{"FileEdit", R},
                 {"SREdit", "1"},
                 {"FileEdit1", P},
                 {"SREdit1", "1"},
                 {"ComboBox1", resumed ? "6" : "3"}});
      run.Host.Messages.clear();
      bool ran = false;
      {
        TOpenWatchdog watchdog(P);
        std::optional<test::TFileSizeLimit> full;
        if (k.With == NoHeaderRoom) full.emplace(0);
        ASSERT_TRUE(!full || full->Set());
        ran = resumed ? run.Resume() : run.Run(kStraightLine);
        full.reset();
        EXPECT_FALSE(watchdog.Fired()) << "the run waited in open for the pipe's reader";
      }
      const TWay& way = resumed ? k.Resumed : k.Run;
      if (way.End == Refused) {
        EXPECT_FALSE(ran);
        EXPECT_EQ(run.Messages(), std::vector<std::string>{paths(way.Message)});
        if (way.Message == same) {
          // As two equal names are refused: a warning, the settings refused.
          EXPECT_TRUE(run.Host.Messages.size() == 1 && run.Host.Messages[0].Kind == mtWarning);
          EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roSettingsRefused);
        }
        EXPECT_FALSE(run.State.Run.SearchRunning);
        EXPECT_FALSE(logs.ResultsOpen());
        EXPECT_FALSE(logs.ParametersOpen());
        EXPECT_EQ(Files(), before);
        continue;
      }
      EXPECT_TRUE(ran);
      EXPECT_EQ(run.Controller->Outcome(),
                way.End == Accepted ? TRunOutcome::roSearched : TRunOutcome::roFailed);
      EXPECT_EQ(run.Messages(), way.End == Accepted ? std::vector<std::string>{}
                                                    : std::vector<std::string>{paths(way.Message)});
      auto files = Files();
      auto expected = before;
      // The results log: its new header, or the earlier records that a
      // resumed run keeps, then a line per record of this run.
      ExpectLines(files["R.csv"], resumed ? before.at("R.csv") : "R\tDC\tSSE\tRMSE\n",
                  logs.ResultRecords);
      expected["R.csv"] = files["R.csv"];
      if (way.End == Accepted) {
        EXPECT_GE(logs.ResultRecords, 1);
        EXPECT_GE(logs.ParameterRecords, 1);
        if (std::string(k.Holder) == "<pipe>") {
          ExpectLines(reader->Leave(), way.Before, logs.ParameterRecords);
        } else if (*k.Holder) {
          ExpectLines(files[k.Holder], way.Before, logs.ParameterRecords);
          expected[k.Holder] = files[k.Holder];
        }
      }
      EXPECT_EQ(files, expected);
    }
}

// The status flags of each descriptor this process holds open for writing
// on File, as /proc/self/fdinfo shows them: the descriptors a log holds.
std::vector<int> WriteEnds(const std::string& File) {
  namespace fs = std::filesystem;
  const fs::path file = fs::canonical(File);
  std::vector<int> ends;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(e.path(), ec);
    if (ec || target != file) continue;
    std::ifstream info("/proc/self/fdinfo/" + e.path().filename().string());
    std::string key;
    int flags = -1;
    while (info >> key)
      if (key == "flags:") {
        info >> std::oct >> flags;
        break;
      }
    if (flags >= 0 && (flags & O_ACCMODE) == O_WRONLY) ends.push_back(flags);
  }
  return ends;
}

const char* const kOptimisation = "parameters x [-5, 5];\nfunctions;\nx^2 - 4;\n";

// A log's text as a pipe's reader got it against the expected one: on a
// difference, the lines of each and the first line that differs.
void ExpectSameLog(const std::string& Got, const std::string& Expected) {
  if (Got == Expected) return;
  const size_t at = static_cast<size_t>(
      std::mismatch(Got.begin(), Got.end(), Expected.begin(), Expected.end()).first - Got.begin());
  const size_t newline = at == 0 ? std::string::npos : Got.rfind('\n', at - 1);
  const size_t from = newline == std::string::npos ? 0 : newline + 1;
  auto line = [&](const std::string& Text) {
    return Text.substr(from, Text.find('\n', from) - from);
  };
  ADD_FAILURE() << "the reader got " << std::count(Got.begin(), Got.end(), '\n') << " lines of "
                << std::count(Expected.begin(), Expected.end(), '\n') << "; the first to differ: \""
                << line(Got) << "\", not \"" << line(Expected) << "\"";
}

// A road of a run that writes its logs: the model, and whether the run is
// a resumption (of a run of three iterations without logs) and has a
// parameters log (the optimisation mode has none).
struct TLogRoad {
  const char* Road;
  std::string Model;
  bool Resumed;
  bool Parameters;
};

// Runs Road with the results log R and the parameters log P (save rate 1)
// and Iterations iterations: whether the run was accepted.
bool DriveRoad(TSearchRun& Run, const TLogRoad& Road, const std::string& R, const std::string& P,
               int Iterations) {
  if (Road.Resumed && !Run.Run(Road.Model)) return false;
  Run.Apply({{"FileEdit", R},
             {"SREdit", "1"},
             {"FileEdit1", Road.Parameters ? P : ""},
             {"SREdit1", "1"},
             {"ComboBox1", std::to_string(Iterations)}});
  return Road.Resumed ? Run.Resume() : Run.Run(Road.Model);
}

// The texts regular files take from the road's run (the same seed, so the
// same search): the header (none when resumed, the empty logs kept) and
// every record.
std::vector<std::string> RegularLogTexts(const TLogRoad& Road, const std::string& R,
                                         const std::string& P, int Iterations) {
  std::vector<std::string> logs{R};
  if (Road.Parameters) logs.push_back(P);
  for (const std::string& log : logs) {
    std::filesystem::remove(log);
    if (Road.Resumed) WriteFile(log, "");
  }
  TSearchRun run({{"RB2", "True"}, {"ComboBox1", "3"}});
  EXPECT_TRUE(DriveRoad(run, Road, R, P, Iterations));
  EXPECT_EQ(run.Messages(), std::vector<std::string>{});
  std::vector<std::string> texts;
  for (const std::string& log : logs) {
    std::ifstream in(log, std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(log);
  }
  return texts;
}

// Both logs named pipes, each read as cat reads it: to the end of file
// that comes when the run closes the log. Every reader gets the header (a
// resumed run writes none) and every record: the very text that regular
// files take from the same search. (Each record reopened its log: a reader
// that took a record's closing for the end left, and the next record's
// opening failed with "No such device or address".) The reader raced
// that closing, so each road runs 50 times.
TEST_F(SetupLogs, PipesReadToTheirEndGetEveryRecord) {
  const TLogRoad roads[] = {{"fitting", kStraightLine, false, true},
                            {"resumed fitting", kStraightLine, true, true},
                            {"optimisation", kOptimisation, false, false}};
  const std::string R = Path("R.csv"), P = Path("P.csv");
  for (const TLogRoad& road : roads) {
    SCOPED_TRACE(road.Road);
    const std::vector<std::string> expected = RegularLogTexts(road, R, P, 20);
    ASSERT_EQ(expected.size(), road.Parameters ? 2u : 1u);
    for (const std::string& log : {R, P}) ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    for (int time = 1; time <= 50 && !HasFailure(); ++time) {
      SCOPED_TRACE("run " + std::to_string(time));
      std::vector<std::unique_ptr<test::TFifoReader>> readers;
      for (const std::string& log : {R, P})
        if (log == R || road.Parameters) {
          readers.push_back(std::make_unique<test::TFifoReader>(log));
          ASSERT_TRUE(readers.back()->Opened());
        }
      TSearchRun run({{"RB2", "True"}, {"ComboBox1", "3"}});
      EXPECT_TRUE(DriveRoad(run, road, R, P, 20));
      EXPECT_EQ(run.Messages(), std::vector<std::string>{});
      EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roSearched);
      for (size_t l = 0; l < readers.size(); ++l) {
        EXPECT_TRUE(readers[l]->WaitForEnd(20000)) << "the log was never closed";
        ExpectSameLog(readers[l]->Text(), expected[l]);
      }
    }
    for (const std::string& log : {R, P}) std::filesystem::remove(log);
  }
}

// A pipe's reader that starts reading only once the run waits in a write:
// the pipe holds one page (F_SETPIPE_SZ) and the run writes several pages,
// so the run waits for the reader, as a write to a pipe does, and the
// reader gets every record. (A held descriptor left non-blocking, as logs
// are opened, failed the write that found the pipe full: "Resource
// temporarily unavailable".) Should the run never be seen waiting, the
// reader starts after two seconds.
TEST_F(SetupLogs, AReaderThatStartsLateGetsEveryRecord) {
  const TLogRoad road{"fitting", kStraightLine, false, false};
  const std::string R = Path("R.csv");
  const std::vector<std::string> expected = RegularLogTexts(road, R, "", 500);
  ASSERT_EQ(expected.size(), 1u);
  ASSERT_GT(expected[0].size(), 3u * 4096) << "the records fill no three pages";
  ASSERT_EQ(::mkfifo(R.c_str(), 0600), 0);
  // The run's thread, this one: seen waiting when it is in write(2).
  const std::string writer =
      "/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/syscall";
  for (int time = 1; time <= 5 && !HasFailure(); ++time) {
    SCOPED_TRACE("run " + std::to_string(time));
    std::atomic<bool> waited{false}, ended{false};
    const auto start = std::chrono::steady_clock::now();
    test::TFifoReader reader(R, 4096, [&](int) {
      std::ifstream in(writer);
      long call = -1;
      if (in >> call && call == SYS_write) waited = true;
      return waited || ended || std::chrono::steady_clock::now() - start > std::chrono::seconds(2);
    });
    ASSERT_TRUE(reader.Opened());
    TSearchRun run({{"RB2", "True"}, {"ComboBox1", "3"}});
    EXPECT_TRUE(DriveRoad(run, road, R, "", 500));
    ended = true;
    EXPECT_EQ(run.Messages(), std::vector<std::string>{});
    EXPECT_TRUE(reader.WaitForEnd(20000)) << "the log was never closed";
    ExpectSameLog(reader.Text(), expected[0]);
    EXPECT_TRUE(waited) << "the run was never seen waiting for the reader";
  }
}

// Counts the SIGPIPE signals delivered while it lives, in place of their
// default action, which ends the program.
class TPipeSignalCount {
 public:
  TPipeSignalCount() {
    count_ = 0;
    struct sigaction count {};
    count.sa_handler = [](int) { count_ = count_ + 1; };
    sigemptyset(&count.sa_mask);
    sigaction(SIGPIPE, &count, &old_);
  }
  ~TPipeSignalCount() { sigaction(SIGPIPE, &old_, nullptr); }
  TPipeSignalCount(const TPipeSignalCount&) = delete;
  TPipeSignalCount& operator=(const TPipeSignalCount&) = delete;
  int Count() const { return count_; }

 private:
  static inline volatile std::sig_atomic_t count_ = 0;
  struct sigaction old_ {};
};

// A pipe's reader that leaves during the run: at the run's first pump,
// before any record, it reads what the pipe holds (the header, none when
// resumed) and closes its end. The next record fails with "Broken pipe"
// and ends the search on the failure's road, on each road that writes a
// record; no SIGPIPE reaches the program, which it would end, and the
// log's descriptor is closed. (The closing after each record made the
// reason the next opening's "No such device or address".)
TEST_F(SetupLogs, AReaderThatLeavesEndsTheRunWithBrokenPipe) {
  const std::string P = Path("P.csv"), R = Path("R.csv");
  const struct {
    TLogRoad Road;
    bool PipeIsParameters;  // else the results log is the pipe
    const char* Failure;
    std::string Header;  // what the pipe holds at the first pump
  } roads[] = {
      {{"fitting, results", kStraightLine, false, false},
       false,
       "Some thing wrong!",
       "R\tDC\tSSE\tRMSE\n"},
      {{"fitting, parameters", kStraightLine, false, true}, true, "Some thing wrong!", "a\tb\t\n"},
      {{"optimisation, results", kOptimisation, false, false},
       false,
       "Function expression is wrong!",
       "Results\n"},
      {{"resumed fitting, parameters", kStraightLine, true, true}, true, "Some thing wrong!", ""},
  };
  ASSERT_EQ(::mkfifo(P.c_str(), 0600), 0);
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road.Road);
    std::filesystem::remove(R);
    const int fd = ::open(P.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    TSearchRun run({{"RB2", "True"}, {"ComboBox1", "3"}});
    std::string read;
    bool left = false;
    // The first pump of the run that writes the pipe (a resumed road's
    // first run has no logs).
    run.Host.OnPump = [&](int) {
      const TSearchLogs& logs = run.State.Run.Logs;
      if (left || !(road.PipeIsParameters ? logs.ParametersOpen() : logs.ResultsOpen())) return;
      char buffer[256];
      for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        read.append(buffer, static_cast<size_t>(got));
      ::close(fd);
      left = true;
    };
    bool ran = false;
    int signals = 0;
    {
      const TPipeSignalCount pipeSignals;
      ran = DriveRoad(run, road.Road, road.PipeIsParameters ? R : P, road.PipeIsParameters ? P : "",
                      20);
      signals = pipeSignals.Count();
    }
    if (!left) ::close(fd);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(left) << "the search never pumped";
    EXPECT_EQ(read, road.Header);
    EXPECT_EQ(signals, 0) << "SIGPIPE reached the program";
    EXPECT_EQ(run.Messages(),
              std::vector<std::string>{std::string(road.Failure) + "\nCannot write file \"" + P +
                                       "\". Broken pipe"});
    EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roFailed);
    EXPECT_EQ(WriteEnds(P), std::vector<int>{});
  }
}

// Messages with the log's name O in place of "O".
std::vector<std::string> NamingTheLog(std::vector<std::string> Messages, const std::string& O) {
  for (std::string& text : Messages) {
    const size_t at = text.find("\"O\"");
    if (at != std::string::npos) text.replace(at, 3, "\"" + O + "\"");
  }
  return Messages;
}

// A results log that is a pipe holds one descriptor while its run writes
// it (blocking, closed on exec), a resumed run one of its own, and every
// road out of a run closes it, so that the pipe's reader (reading to its
// end) gets the end: a run to its stop criterion, a run the user stops, a
// run whose other log fails, a host call that raises in the report, a run
// refused for its other log. So do logs that are freed with the engine's
// arrays, destroyed or moved over.
TEST_F(SetupLogs, APipesDescriptorIsHeldForTheRunAndClosedOnEveryRoadOut) {
  const std::string P = Path("P.csv"), O = Path("other.csv");
  ASSERT_EQ(::mkfifo(P.c_str(), 0600), 0);
  enum TRoad { Criterion, UserStop, OtherLogFails, ReportRaises, Refused, Resumed };
  const struct {
    const char* Road;
    TRoad How;
    std::vector<std::string> Messages;  // "O" stands for the other log's path
    TRunOutcome Outcome;
  } roads[] = {
      {"a run to its stop criterion", Criterion, {}, TRunOutcome::roSearched},
      {"a run the user stops", UserStop, {}, TRunOutcome::roSearched},
      {"a run whose parameters log fails",
       OtherLogFails,
       {"Some thing wrong!\nCannot open file \"O\". Is a directory"},
       TRunOutcome::roFailed},
      {"a host call that raises in the report",
       ReportRaises,
       {"Some thing wrong!\nthe host failed", "the host failed"},
       TRunOutcome::roFailed},
      {"a run refused for its parameters log",
       Refused,
       {"Cannot open file \"O\". Is a directory"},
       TRunOutcome::roLogRefused},
      {"a resumed run", Resumed, {}, TRunOutcome::roSearched},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    std::filesystem::remove_all(O);
    if (road.How == Refused) std::filesystem::create_directory(O);
    TSearchRun run({{"RB2", "True"}, {"ComboBox1", "3"}});
    if (road.How == Resumed) {
      ASSERT_TRUE(run.Run(kStraightLine));
    }
    test::TFifoReader reader(P);
    ASSERT_TRUE(reader.Opened());
    std::vector<std::vector<int>> during;  // the write ends at each pump
    const int pumps = run.Host.Pumps;
    run.Host.OnPump = [&](int n) {
      during.push_back(WriteEnds(P));
      // The parameters log made a folder: its next record cannot be written.
      if (road.How == OtherLogFails && n == pumps + 3) {
        std::filesystem::remove(O);
        std::filesystem::create_directory(O);
      }
    };
    if (road.How == UserStop) run.Host.StopAfterPumps = pumps + 3;
    if (road.How == ReportRaises)
      run.Host.OnSearchEnded = [](TSearchEnd) { throw std::runtime_error("the host failed"); };
    run.Apply({{"FileEdit", P},
               {"SREdit", "1"},
               {"FileEdit1", O},
               {"SREdit1", "1"},
               {"ComboBox1", road.How == UserStop ? "100000" : "10"}});
    run.Host.Messages.clear();
    road.How == Resumed ? run.Resume() : run.Run(kStraightLine);
    EXPECT_EQ(run.Messages(), NamingTheLog(road.Messages, O));
    EXPECT_EQ(run.Controller->Outcome(), road.Outcome);
    if (road.How == Refused) {
      EXPECT_TRUE(during.empty());
    } else {
      ASSERT_FALSE(during.empty());
    }
    for (const std::vector<int>& ends : during) {
      ASSERT_EQ(ends.size(), 1u) << "the log is not held, or held twice";
      EXPECT_EQ(ends[0] & O_NONBLOCK, 0) << "the held descriptor does not block";
      EXPECT_NE(ends[0] & O_CLOEXEC, 0) << "a program started would inherit the log";
    }
    EXPECT_EQ(WriteEnds(P), std::vector<int>{});
    EXPECT_TRUE(reader.WaitForEnd(20000)) << "the log's end never came";
    // The header (a resumed run writes none, a refused run none either),
    // then the records written.
    ExpectLines(reader.Text(),
                road.How == Resumed || road.How == Refused ? "" : "R\tDC\tSSE\tRMSE\n",
                road.How == Refused ? 0 : run.State.Run.Logs.ResultRecords);
  }

  // Logs opened on P, then freed with the engine's arrays (a new model),
  // destroyed, or moved over by other logs; Closed is called once they are
  // closed, while what held them still lives.
  TEngineModel model;
  model.ModelMode = TModelMode::Function;
  model.ParameterNames = {"a", "b"};
  model.ParameterCount = 2;
  const std::string Q = Path("Q.csv");
  ASSERT_EQ(::mkfifo(Q.c_str(), 0600), 0);
  auto held = [&](const std::string& Log) { EXPECT_EQ(WriteEnds(Log).size(), 1u) << Log; };
  auto closed = [&](const std::string& Log) {
    EXPECT_EQ(WriteEnds(Log), std::vector<int>{}) << Log;
  };
  const struct {
    const char* Road;
    std::function<void()> Run;
  } roadsOut[] = {
      {"freed with the engine's arrays",
       [&] {
         TEngineState state;
         state.Run.Logs.Open(model, "", P, false);
         held(P);
         state.FreeEngineArrays();
         closed(P);
       }},
      {"destroyed",
       [&] {
         {
           TSearchLogs logs;
           logs.Open(model, "", P, false);
           held(P);
         }
         closed(P);
       }},
      {"moved over",
       [&] {
         TSearchLogs logs, other;
         logs.Open(model, "", P, false);
         other.Open(model, "", Q, false);
         held(P);
         logs = std::move(other);
         closed(P);
         held(Q);
         EXPECT_FALSE(other.ParametersOpen());
         TSearchLogs moved(std::move(logs));
         held(Q);
         moved.Close();
         closed(Q);
       }},
  };
  for (const auto& road : roadsOut) {
    SCOPED_TRACE(road.Road);
    test::TFifoReader reader(P), other(Q);
    ASSERT_TRUE(reader.Opened() && other.Opened());
    road.Run();
    EXPECT_TRUE(reader.WaitForEnd(20000)) << "the log's end never came";
    EXPECT_EQ(reader.Text(), "a\tb\t\n");
  }
}

// Runs kTwoFunctions with the results log R and the parameters log P (save
// rate 1) and Iterations iterations a function, or resumes (Resumed) a run
// without logs that the user stopped in the first function's third
// iteration, so that the resumption goes on into the second function:
// whether the run was accepted.
bool DriveFunctions(TSearchRun& Run, bool Resumed, const std::string& R, const std::string& P,
                    int Iterations) {
  if (Resumed) {
    Run.Apply({{"ComboBox1", "1000"}});
    Run.Host.StopAfterPumps = Run.Host.Pumps + 3;
    if (!Run.Run(kTwoFunctions) || Run.Controller->FunctionResults().size() != 1) return false;
    Run.Host.StopAfterPumps = -1;
  }
  Run.Apply({{"FileEdit", R},
             {"SREdit", "1"},
             {"FileEdit1", P},
             {"SREdit1", "1"},
             {"ComboBox1", std::to_string(Iterations)}});
  return Resumed ? Run.Resume() : Run.Run(kTwoFunctions);
}

// A fit by two functions, fresh or resumed into the second function, whose
// logs are both named pipes read as cat reads them, to the end of file.
// Each reader gets, in order, what each function's log would have held: the
// texts regular files hold at the end of each function's search (a fresh
// search's header and records; a resumed one's records only, the empty
// logs kept), from the same search. (The first function's report closed
// the pipe: a reader that took that for the end left, and the second
// function's opening failed with "No such device or address".) The reader
// races that closing, so each road runs 20 times.
TEST_F(SetupLogs, PipesStayOneStreamAcrossTheFunctionsOfAFit) {
  const std::string R = Path("R.csv"), P = Path("P.csv");
  for (const bool resumed : {false, true}) {
    SCOPED_TRACE(resumed ? "resumed into the second function" : "fresh");
    std::string expected[2];
    {
      for (const std::string& log : {R, P}) {
        std::filesystem::remove(log);
        if (resumed) WriteFile(log, "");
      }
      TSearchRun run({{"RB2", "True"}, {"ComboBox1", "3"}});
      int ends = 0;
      run.Host.OnSearchEnded = [&](TSearchEnd) {
        if (!run.State.Run.Logs.ResultsOpen()) return;
        ++ends;
        expected[0] += Read(R);
        expected[1] += Read(P);
      };
      ASSERT_TRUE(DriveFunctions(run, resumed, R, P, 20));
      ASSERT_EQ(run.Messages(), std::vector<std::string>{});
      ASSERT_EQ(ends, 2);
      // The second function's header follows the first function's records.
      ASSERT_NE(expected[0].find("\nR\tDC\tSSE\tRMSE\n"), std::string::npos) << expected[0];
      ASSERT_NE(expected[1].find("\na\tb\t\n"), std::string::npos) << expected[1];
      for (const std::string& log : {R, P}) std::filesystem::remove(log);
    }
    for (const std::string& log : {R, P}) ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    // The runs stop at the first that fails (the checks failed before).
    const testing::TestResult& result =
        *testing::UnitTest::GetInstance()->current_test_info()->result();
    const int failed = result.total_part_count();
    for (int time = 1; time <= 20 && result.total_part_count() == failed; ++time) {
      SCOPED_TRACE("run " + std::to_string(time));
      test::TFifoReader results(R), parameters(P);
      ASSERT_TRUE(results.Opened() && parameters.Opened());
      TSearchRun run({{"RB2", "True"}, {"ComboBox1", "3"}});
      EXPECT_TRUE(DriveFunctions(run, resumed, R, P, 20));
      EXPECT_EQ(run.Messages(), std::vector<std::string>{});
      EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roSearched);
      EXPECT_EQ(run.Controller->FunctionResults().size(), 2u);
      EXPECT_TRUE(results.WaitForEnd(20000)) << "the results log was never closed";
      EXPECT_TRUE(parameters.WaitForEnd(20000)) << "the parameters log was never closed";
      ExpectSameLog(results.Text(), expected[0]);
      ExpectSameLog(parameters.Text(), expected[1]);
    }
    for (const std::string& log : {R, P}) std::filesystem::remove(log);
  }
}

// A fit by two functions whose results log is a pipe: one descriptor,
// blocking, is held from the first function's search to the end of the
// second, also in the pump between them, and every road out of the run
// closes it, so that the pipe's reader gets the end: the second function's
// end, a user stop in the first function, a stop between the functions, a
// failure in the second function, the second function refused (its
// expression, or its other log that cannot be opened), a host call that
// raises between the functions. The reader gets a header and the records of
// each function whose search ran.
TEST_F(SetupLogs, APipesDescriptorIsHeldAcrossAFitsFunctionsAndClosedOnEveryRoadOut) {
  const std::string P = Path("P.csv"), O = Path("other.csv");
  ASSERT_EQ(::mkfifo(P.c_str(), 0600), 0);
  // A second function that is no number anywhere.
  std::string noNumber = kTwoFunctions;
  noNumber.replace(noNumber.find("b*x*x"), 5, "ln(-1-b*x*x)");
  enum TRoad { End, StopInFirst, StopBetween, FailsInSecond, Refused, LogRefused, Raises };
  const struct {
    const char* Road;
    TRoad How;
    std::vector<std::string> Messages;  // "O" stands for the other log's path
    TRunOutcome Outcome;
    size_t Functions;  // the function results kept
  } roads[] = {
      {"the second function's end", End, {}, TRunOutcome::roSearched, 2},
      {"a user stop in the first function", StopInFirst, {}, TRunOutcome::roSearched, 1},
      {"a user stop between the functions", StopBetween, {}, TRunOutcome::roSearched, 1},
      {"a failure in the second function",
       FailsInSecond,
       {"Some thing wrong!\nCannot open file \"O\". Is a directory"},
       TRunOutcome::roFailed,
       2},
      {"the second function refused",
       Refused,
       {"Function string \"z = ln(-1-b*x*x)\" is not correct!"},
       TRunOutcome::roModelRefused,
       1},
      {"the second function refused for its other log",
       LogRefused,
       {"Cannot open file \"O\". Is a directory"},
       TRunOutcome::roFailed,
       1},
      {"a host call that raises between the functions",
       Raises,
       {"the host failed"},
       TRunOutcome::roFailed,
       1},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    std::filesystem::remove_all(O);
    test::TFifoReader reader(P);
    ASSERT_TRUE(reader.Opened());
    TSearchRun run({{"RB2", "True"},
                    {"ComboBox1", road.How == StopInFirst ? "100000" : "10"},
                    {"FileEdit", P},
                    {"SREdit", "1"},
                    {"FileEdit1", O},
                    {"SREdit1", "1"}});
    std::vector<std::vector<int>> during;  // the write ends at each pump
    int between = 0;                       // the pumps between the functions
    run.Host.OnPump = [&](int n) {
      during.push_back(WriteEnds(P));
      if (run.State.Run.SearchRunning) {
        // The parameters log made a folder: its next record cannot be written.
        if (road.How == FailsInSecond && run.CallCount("SearchEnded FunctionDone") == 1 &&
            ++between == 3) {
          std::filesystem::remove(O);
          std::filesystem::create_directory(O);
        }
        return;
      }
      ASSERT_EQ(run.CallCount("SearchEnded FunctionDone"), 1) << "pump " << n;
      if (road.How == StopBetween) run.Controller->Stop();
      if (road.How == LogRefused) {
        std::filesystem::remove(O);
        std::filesystem::create_directory(O);
      }
      if (road.How == Raises) throw std::runtime_error("the host failed");
    };
    if (road.How == StopInFirst) run.Host.StopAfterPumps = 3;
    // The records each function's search wrote, read at its report.
    std::vector<int> records;
    run.Host.OnSearchEnded = [&](TSearchEnd) {
      if (run.State.Run.Logs.ResultsOpen()) records.push_back(run.State.Run.Logs.ResultRecords);
    };
    run.Run(road.How == Refused ? noNumber : kTwoFunctions);
    EXPECT_EQ(run.Messages(), NamingTheLog(road.Messages, O));
    EXPECT_EQ(run.Controller->Outcome(), road.Outcome);
    EXPECT_EQ(run.Controller->FunctionResults().size(), road.Functions);
    ASSERT_FALSE(during.empty());
    for (const std::vector<int>& ends : during) {
      ASSERT_EQ(ends.size(), 1u) << "the log is not held, or held twice";
      EXPECT_EQ(ends[0] & O_NONBLOCK, 0) << "the held descriptor does not block";
    }
    EXPECT_EQ(WriteEnds(P), std::vector<int>{});
    EXPECT_TRUE(reader.WaitForEnd(20000)) << "the log's end never came";
    std::string expected;
    for (const int n : records) {
      expected += "R\tDC\tSSE\tRMSE\n";
      for (int r = 0; r < n; ++r) expected += "<record>\n";
    }
    // The records' figures replaced, the lines against a header and records.
    std::string got;
    const std::string text = reader.Text();
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
      end = std::min(text.find('\n', at), text.size());
      const std::string line = text.substr(at, end - at);
      const bool record =
          line != "R\tDC\tSSE\tRMSE" && std::count(line.begin(), line.end(), '\t') == 3;
      got += (record ? "<record>" : line) + (end < text.size() ? "\n" : "");
    }
    EXPECT_EQ(records.size(), road.Functions == 2 ? 2u : 1u);
    ExpectSameLog(got, expected);
  }
}

// The last guard before a log is cut: two names that are one file by the
// time the logs are opened (a link made after the settings were checked),
// either log the link, are refused with the text of two equal names and
// every file as it was; a log that the opening made (the file a dangling
// link names) is removed again.
TEST_F(SetupLogs, OpeningRefusesOneFileUnderTwoNames) {
  TEngineModel model;
  model.ModelMode = TModelMode::Function;
  model.ParameterNames = {"a", "b"};
  model.ParameterCount = 2;
  const std::string R = Path("R.csv"), P = Path("P.csv");
  for (const bool append : {false, true})
    for (const bool hard : {true, false})
      for (const bool linkFirst : {false, true}) {
        SCOPED_TRACE(std::string(hard ? "a hard link" : "a link to a file not there") +
                     (append ? ", appending" : "") + (linkFirst ? ", the link first" : ""));
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        if (hard) {
          WriteFile(R, kEarlierResults);
          std::filesystem::create_hard_link(R, P);
        } else {
          std::filesystem::create_symlink("R.csv", P);
        }
        const auto before = Files();
        TSearchLogs logs;
        try {
          logs.Open(model, linkFirst ? P : R, linkFirst ? R : P, append);
          ADD_FAILURE() << "both logs were opened";
        } catch (const EInOutError& e) {
          EXPECT_EQ(e.Message(), kSameLogFileMessage);
        }
        EXPECT_FALSE(logs.ResultsOpen());
        EXPECT_FALSE(logs.ParametersOpen());
        EXPECT_EQ(Files(), before);
      }
}

// The logs of a run against the files as they were, over random pairs of
// what the two log names reach (no file, an empty file, one with records,
// a folder, /dev/null or /dev/full through a link, a dangling link, of its
// own or to a file both dangle to, a link or a hard link to the other log,
// a link that loops), a fresh run or a resumed one, and a file-size limit
// or none; an opened pair then takes a few records. A refused opening
// leaves every file byte for byte as it was and no file of its own; only a
// header that failed on a log holding records may have cut such a log
// (beyond reach: its records are gone once it is cut). An opened pair holds
// in each regular log its header, or, kept by a resumed run, what it held,
// then the records written; a record that failed leaves whole lines.
TEST_F(SetupLogs, RandomLogFilesAgainstTheFilesAsTheyWere) {
  namespace fs = std::filesystem;
  enum TKind {
    Absent,
    Empty,
    Records,
    Folder,
    DevNull,
    DevFull,
    DanglingOwn,
    DanglingShared,
    LinkToOther,
    HardLinkToOther,
    Loop,
    KindCount
  };
  TEngineModel model;
  model.ModelMode = TModelMode::Function;
  model.ParameterNames = {"a", "b"};
  model.ParameterCount = 2;
  const std::string names[2] = {"R.csv", "P.csv"};
  const std::string headers[2] = {"R\tDC\tSSE\tRMSE\n", "a\tb\t\n"};
  constexpr int kSeeds = 600;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    TKind kinds[2];
    kinds[0] = TKind(pick(KindCount));
    if (kinds[0] == HardLinkToOther) kinds[0] = Records;
    kinds[1] = TKind(pick(KindCount));
    if (kinds[1] == HardLinkToOther && kinds[0] != Empty && kinds[0] != Records) kinds[1] = Empty;
    const bool append = pick(2) == 1;
    const int limit = pick(10) < 7 ? -1 : pick(3) == 0 ? 0 : 1 + pick(40);
    // The name of the regular file that holds a log's lines, when it is one.
    std::string holder[2];
    for (int l = 0; l < 2; ++l) {
      const std::string path = Path(names[l]), other = names[1 - l];
      switch (kinds[l]) {
        case Absent:
          holder[l] = names[l];
          break;
        case Empty:
          WriteFile(path, "");
          holder[l] = names[l];
          break;
        case Records: {
          std::string text = headers[l];
          for (int r = pick(3); r >= 0; --r)
            text += "an earlier record " + std::to_string(r) + "\n";
          WriteFile(path, text);
          holder[l] = names[l];
          break;
        }
        case Folder:
          fs::create_directory(path);
          break;
        case DevNull:
          fs::create_symlink("/dev/null", path);
          break;
        case DevFull:
          fs::create_symlink("/dev/full", path);
          break;
        case DanglingOwn:
          fs::create_symlink("T" + names[l], path);
          holder[l] = "T" + names[l];
          break;
        case DanglingShared:
          fs::create_symlink("T.csv", path);
          holder[l] = "T.csv";
          break;
        case LinkToOther:
          fs::create_symlink(other, path);
          break;
        case HardLinkToOther:
          fs::create_hard_link(Path(other), path);
          break;
        default:  // Loop
          fs::create_symlink("L" + names[l], path);
          fs::create_symlink(names[l], Path("L" + names[l]));
          break;
      }
    }
    const auto before = Files();
    const std::string trace = "seed " + std::to_string(seed) + ": kinds " +
                              std::to_string(kinds[0]) + ", " + std::to_string(kinds[1]) +
                              (append ? ", resumed" : ", fresh") + ", limit " +
                              std::to_string(limit);
    SCOPED_TRACE(trace);
    TSearchLogs logs;
    std::string refusal;
    std::string written[2];  // the records each log took
    bool recordFailed[2] = {false, false};
    {
      std::optional<test::TFileSizeLimit> full;
      if (limit >= 0) full.emplace(rlim_t(limit));
      ASSERT_TRUE(!full || full->Set());
      try {
        logs.Open(model, Path(names[0]), Path(names[1]), append);
      } catch (const EInOutError& e) {
        refusal = e.Message();
      }
      if (refusal.empty())
        for (int r = pick(5); r > 0; --r) {
          const int l = pick(2);
          if (recordFailed[l]) continue;
          const std::string record = "record " + std::to_string(r);
          try {
            if (l == 0)
              logs.AppendResults(record);
            else
              logs.AppendParameters(record);
            written[l] += record + "\n";
          } catch (const EInOutError&) {
            recordFailed[l] = true;
          }
        }
    }
    const auto after = Files();
    if (!refusal.empty()) {
      EXPECT_FALSE(logs.ResultsOpen());
      EXPECT_FALSE(logs.ParametersOpen());
      // The log whose header could not be written, when it held records.
      int failedHeader = -1;
      for (int l = 0; l < 2; ++l)
        if (kinds[l] == Records &&
            refusal.rfind("Cannot write file \"" + Path(names[l]) + "\"", 0) == 0)
          failedHeader = l;
      auto expected = before;
      for (int l = 0; l < 2; ++l)
        if (failedHeader >= 0 && kinds[l] == Records && after.count(names[l]) &&
            after.at(names[l]).empty())
          expected[names[l]] = "";
      EXPECT_EQ(after, expected) << refusal;
      continue;
    }
    // Opened: no two names of one file, no folder, no loop.
    for (int l = 0; l < 2; ++l)
      EXPECT_TRUE(kinds[l] != Folder && kinds[l] != Loop && kinds[l] != LinkToOther &&
                  kinds[l] != HardLinkToOther)
          << "opened a log of kind " << kinds[l];
    EXPECT_FALSE(kinds[0] == DanglingShared && kinds[1] == DanglingShared);
    auto expected = before;
    for (int l = 0; l < 2; ++l) {
      if (holder[l].empty()) continue;  // a device: nothing kept
      const bool kept = append && (kinds[l] == Empty || kinds[l] == Records);
      expected[holder[l]] = (kept ? before.at(names[l]) : headers[l]) + written[l];
    }
    EXPECT_EQ(after, expected);
  }
}

// Turns the results log into a folder after the given pump of the next
// run, so that the next record cannot be written and the search fails.
void BreakLogAfter(TSearchRun& run, const std::string& file, int pump) {
  pump += run.Host.Pumps;
  run.Host.OnPump = [file, pump](int n) {
    if (n != pump) return;
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
  };
}

TEST_F(SetupLogs, FailedSearchDoesNotRepeatTheLastRunsReason) {
  {
    TSearchRun run({{"RB2", "True"}, {"ComboBox1", "3"}});
    ASSERT_TRUE(run.Run(kStraightLine));
    EXPECT_EQ(run.Line("Stop Reason: "), "Stop Reason: maximum iterations reached");
    run.Apply({{"FileEdit", Path("fit.csv")}, {"SREdit", "1"}, {"ComboBox1", "50"}});
    BreakLogAfter(run, Path("fit.csv"), 3);
    ASSERT_TRUE(run.Run(kStraightLine));
    EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roFailed);
    // The fixed text, then the cause on the next line.
    EXPECT_EQ(run.Messages(), std::vector<std::string>{"Some thing wrong!\nCannot open file \"" +
                                                       Path("fit.csv") + "\". Is a directory"});
    // A failure is no user stop.
    EXPECT_EQ(run.Line("Stop Reason: "), "Stop Reason: stopped by an error");
  }
  {
    const char* model = R"(parameters x [-5, 5];
functions;
x^2 - 4;
)";
    TSearchRun run({{"RB2", "True"}, {"ComboBox1", "3"}});
    ASSERT_TRUE(run.Run(model));
    EXPECT_EQ(run.Line("Stop Reason: "), "Stop Reason: Maximum iterations reached");
    run.Apply({{"FileEdit", Path("opt.csv")}, {"SREdit", "1"}, {"ComboBox1", "50"}});
    BreakLogAfter(run, Path("opt.csv"), 3);
    ASSERT_TRUE(run.Run(model));
    EXPECT_EQ(run.Messages(),
              std::vector<std::string>{"Function expression is wrong!\nCannot open file \"" +
                                       Path("opt.csv") + "\". Is a directory"});
    EXPECT_EQ(run.Line("Stop Reason: "), "Stop Reason: Stopped by an error");
    EXPECT_EQ(run.Line("Iterations: "), "Iterations: 3");
  }
}

}  // namespace
