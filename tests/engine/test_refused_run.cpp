// A run, new or resumed, that is refused before its search begins changes
// nothing of the search stopped before it: its model (with the folder its
// data are read from), population, bests, results, report, current
// function and data set, how it stopped and the settings it ran with stay
// as they were, and a resumption afterwards goes on with that search
// exactly as it would have gone on without the refused run between. A run
// whose search began is its own from then on, also when it then fails.
//
// The program-model cases need Free Pascal (fpc).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "SearchTestHost.h"
#include "engine/ProgramRuntime.h"
#include "engine/WorkLines.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A host that also tells when a search starts, and that can fail as a run
// is set up: its cursor call, which a program model makes before its
// search, throws.
class TRefusalHost : public test::TTestValuesHost {
 public:
  std::function<void()> OnSearchStarted;
  bool Fault = false;
  void SearchStarted() override {
    test::TTestValuesHost::SearchStarted();
    if (OnSearchStarted) OnSearchStarted();
  }
  void RestoreCursor() override {
    test::TTestValuesHost::RestoreCursor();
    if (Fault) throw std::runtime_error("The cursor is lost.");
  }
};
using TRun = test::TSearchRunOf<TRefusalHost>;

// Everything a search leaves that a refused run must not change, as text
// (numbers to the last bit): the model as read (its gene coding too), the
// population with its bests, and the run's record: results, report, stop,
// counters and whether an exclusive model ran out of distinct values. The
// run timer (RunTimes) and the report's elapsed time are left out, so that
// two engines that searched alike compare equal.
std::string Stopped(const TEngineState& S) {
  std::ostringstream o;
  auto number = [&](double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g ", v);
    o << text;
  };
  auto values = [&](const char* name, const Double1Array& a) {
    o << name << ":";
    for (double v : a) number(v);
    o << "\n";
  };
  auto rows = [&](const char* name, const Double2Array& a) {
    for (const auto& row : a) values(name, row);
  };
  auto lines = [&](const char* name, const std::vector<std::string>& a) {
    for (const auto& l : a)
      if (l.rfind("Elapsed Time", 0) != 0) o << name << ": " << l << "\n";
  };
  const TEngineModel& M = S.Model;
  o << "mode " << int(M.ModelMode) << " title " << M.ModelTitle << " dims " << M.DimCount
    << " functions " << M.FunctionCount << " sets " << M.DataFileCount << " function "
    << M.CurrentFunction << " set " << M.CurrentFile << " output " << M.CurrentOutput << " folder "
    << M.ModelFolder << "\n";
  o << "coding " << M.EncodeDecode << " base " << M.GeneBase << " decimals " << M.GeneDecimals
    << "\n";
  lines("parameter", M.ParameterNames);
  lines("data set", M.DataSetNames);
  for (int p : M.PointCount) o << "rows " << p << "\n";
  for (const auto& set : M.DataColumns)
    for (const auto& column : set) values("column", column.Values());
  const TWorkLines& work = M.WorkLines();
  for (int i = 0; i < work.Count(); ++i) o << "text: " << work[i] << "\n";
  o << "tail: " << work.TailText() << "\n";
  values("test values", M.ProgramRuntime().TestValues);

  const TPopulation& P = S.Pop;
  o << "size " << P.PopSize << "\n";
  rows("member", P.Population);
  values("fitness", P.Fitness);
  values("objective", P.ObjectiveValues);
  values("best", P.BestPosition);
  values("bests", {P.BestFitnessDC, P.BestFitnessRMSE, P.BestObjective, P.BestR, P.BestDC,
                   P.BestSSE, P.BestRMSE});
  for (const auto& set : P.BestCalculated) rows("calculated", set);
  rows("calculated mean", P.CalculatedMean);
  rows("calculated min", P.CalculatedMin);
  rows("calculated max", P.CalculatedMax);
  rows("data set DC", P.FileDC);
  for (const auto& set : P.BestLine)
    for (const auto& line : set) values("line", {line.X1, line.Y1, line.X2, line.Y2});
  rows("velocity", P.Velocity);
  rows("personal best", P.PersonalBestPosition);

  const TRunState& R = S.Run;
  o << "resuming " << R.Resuming << " population function " << R.PopulationFunction << " stop "
    << R.StopCode << " algorithm " << int(R.Algorithm) << " iteration " << R.Iteration
    << " display round " << R.DisplayRound << " exclusive exhausted " << R.ExclusiveExhausted
    << "\n";
  lines("report", R.Report.AllLines());
  for (const auto& f : R.FunctionResults) lines("function result", f.Text.AllLines());
  return o.str();
}

// The run timer of the search a state holds.
std::pair<TRunClock::time_point, TRunClock::time_point> RunTimes(const TEngineState& S) {
  return {S.Run.StartTime, S.Run.StopTime};
}

// The gene coding of a state's model.
std::string Coding(const TEngineState& S) {
  return std::to_string(S.Model.EncodeDecode) + " base " + std::to_string(S.Model.GeneBase) +
         " decimals " + std::to_string(S.Model.GeneDecimals);
}

// The settings a report names, for a failure's message.
std::string Named(const TSearchSettings& S) {
  return "algorithm " + std::to_string(int(S.Algorithm)) + " scheme " + std::to_string(S.DeScheme) +
         " size " + std::to_string(S.PopulationSize) + " log \"" +
         (S.SaveResults ? S.ResultsFileName : std::string()) + "\" iterations " +
         std::to_string(S.MaxIterations);
}

// A report's lines but for its elapsed time.
std::vector<std::string> WithoutTime(std::vector<std::string> Lines) {
  std::erase_if(Lines, [](const std::string& l) { return l.rfind("Elapsed Time", 0) == 0; });
  return Lines;
}

// ---- models ---------------------------------------------------------------------

const char* const kLine = test::kStraightLine;
const std::string kFileLine =
    "variables x, y;\nparameters a, b;\nfunction y = a*x + b;\n"
    "datafile line.txt;\n";
const char* const kLineRows = "1 3.1\n2 4.9\n3 7.2\n4 8.8\n5 11.1\n";
const char* const kHugeRows = "1 3e300\n2 -4e300\n3 7e300\n4 -8e300\n5 1e300\n";
const std::string kOptimisation =
    "parameters x [-5, 5], y [-5, 5];\nminimum = true;\nfunctions;\n(x-1)^2 + (y+2)^2;\n";
// Two data sets fitted and one held out, whose offset is asked for.
const std::string kHeldOut =
    "variables r, v;\nparameters g [0, 5];\nvarparameter o [-2, 2];\nstartprogram;\n"
    "var i: integer;\nbegin\n  for i := 0 to DataLength - 1 do\n    v[i] := g*r[i] + o;\nend;\n"
    "endprogram;\n"
    "data \"A\";\n1 2.1\n2 4.0\n3 6.2\n4 7.9\n"
    "data \"B\";\n1 2.6\n2 4.4\n3 6.5\n4 8.6\n"
    "data \"C\" [test];\n1 2.3\n2 4.2\n3 6.3\n4 8.1\n";
const std::string kFileProgram =
    "variables x, y;\nparameters a [0, 5], b [-5, 5];\nstartprogram;\n"
    "var i: integer;\nbegin\n  for i := 0 to DataLength - 1 do\n    y[i] := a*x[i] + b;\nend;\n"
    "endprogram;\n"
    "datafile line.txt;\n"
    "data \"inline\";\n1 2\n2 4\n3 6.1\n4 7.9\n";
// Refused as they are read or set up, whatever the settings.
const std::string kNoKind = "startprogram;\nendprogram;\n";
const std::string kBadFunction =
    "variables x, y;\nparameters a;\nfunction y = a*;\ndata;\n"
    "1 1\n2 2\n3 3\n";
const std::string kExclusive =
    "parameters a [1, 1], b [1, 1], c [1, 5];\nexclusive = true;\nfunctions;\na+b+c;\n";

bool HaveCompiler() { return StageCompilerKit(1); }

class RefusedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::path(QV_BINARY_DIR) / "refused-run" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  std::string Path(const std::string& name) const { return (Dir / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
  }
  fs::path Dir;
};

// Every road that refuses a run before its search, new and resumed, on a
// search stopped by the user (in the second function of a fit by two
// functions, a program model's search run to its end). After the refusal
// the state (its run timer, and the exhaustion of an exclusive model's
// values, which the stopped search is given here, among it) and the
// controller's settings are as the stopped search left them (a new run is
// given its folder spelt another way, which the stopped model must not
// take, and other test values), and the search goes on, once the cause is
// gone, exactly as a twin engine's search that was never refused goes on,
// its input form offering the test values the stopped search was given.
TEST_F(RefusedRun, EveryRefusalBeforeTheSearchLeavesTheStoppedSearch) {
  struct TRoad {
    const char* Road;
    std::string Model;  // the stopped search's model
    bool Resumed;       // the refused run is a resumption, else a new run
    std::string Other;  // a new run's model: empty for the stopped search's
    std::function<void(TRun&)> Refuse, Mend;
    std::string Message;  // a text in the refusal's message
    size_t Messages = 1;  // how many the refusal shows
  };
  const std::string folder = Path("folder.csv");
  auto logInFolder = [&](TRun& run) { run.Apply({{"FileEdit", folder}, {"SREdit", "1"}}); };
  auto noLog = [](TRun& run) { run.Apply({{"FileEdit", ""}}); };
  auto noIterations = [](TRun& run) { run.Apply({{"ComboBox1", "0"}}); };
  auto someIterations = [](TRun& run) { run.Apply({{"ComboBox1", "100000000"}}); };
  auto hugePopulation = [](TRun& run) { run.Apply({{"DESizeBox", "2000000000"}}); };
  auto smallPopulation = [](TRun& run) { run.Apply({{"DESizeBox", "20"}}); };
  auto fileAway = [&](TRun&) { fs::rename(Path("line.txt"), Path("gone.txt")); };
  auto fileBack = [&](TRun&) { fs::rename(Path("gone.txt"), Path("line.txt")); };
  auto hugeValues = [&](TRun&) { Write("line.txt", kHugeRows); };
  auto fitValues = [&](TRun&) { Write("line.txt", kLineRows); };
  auto cancel = [](TRun& run) { run.Host.Cancel = true; };
  auto answer = [](TRun& run) { run.Host.Cancel = false; };
  auto nothing = [](TRun&) {};
  auto fault = [](TRun& run) { run.Host.Fault = true; };
  auto noFault = [](TRun& run) { run.Host.Fault = false; };
  // The user stops the run before its search (while the model is read,
  // compiled or loaded).
  auto stopBefore = [](TRun& run) {
    run.Host.OnPump = [&run](int) {
      if (!run.State.Run.SearchRunning) run.Controller->Stop();
    };
  };
  auto noStop = [](TRun& run) { run.Host.OnPump = nullptr; };
  // The same, while the program is compiled: its library leaves the
  // folder, so that the run compiles it again.
  auto stopCompile = [&](TRun& run) {
    fs::remove(run.State.Model.ProgramRuntime().Info.LibraryPath);
    stopBefore(run);
  };
  std::string manyVariables = "variables x0";
  for (int i = 1; i < 300000; ++i) manyVariables += ",x" + std::to_string(i);
  manyVariables += ",y;\nparameters a [0, 1];\nfunction y = a*x0;\n";
  const std::string cannotOpen = "Cannot open file \"" + folder + "\". Is a directory";
  const std::string noData = "There are no enougth data for processing!";
  const std::string iterations = "\"Max. Iterations\" must be bigger than 0!";
  const std::string memory = "\"Population Size\" 2000000000 is too large";
  const std::string gone = "File \"line.txt\" not exist!";
  const std::string tooLarge = "The observed values of \"y\" are too large";
  const std::string compileStopped = "Compiling the program codes was stopped.";
  const std::vector<TRoad> roads = {
      {"a log, a fit", kLine, false, "", logInFolder, noLog, cannotOpen},
      {"a log, a fit", kLine, true, "", logInFolder, noLog, cannotOpen},
      {"a log, two functions", test::kTwoFunctions, false, "", logInFolder, noLog, cannotOpen},
      {"a log, two functions", test::kTwoFunctions, true, "", logInFolder, noLog, cannotOpen},
      {"a log, an optimisation", kOptimisation, false, "", logInFolder, noLog, cannotOpen},
      {"a log, an optimisation", kOptimisation, true, "", logInFolder, noLog, cannotOpen},
      {"a log, a program model", kHeldOut, false, "", logInFolder, noLog, cannotOpen},
      {"a log, a program model", kHeldOut, true, "", logInFolder, noLog, cannotOpen},
      {"a setting", kLine, false, "", noIterations, someIterations, iterations},
      {"a setting", kLine, true, "", noIterations, someIterations, iterations},
      {"a setting, an optimisation", kOptimisation, true, "", noIterations, someIterations,
       iterations},
      {"a setting, a program model", kHeldOut, true, "", noIterations, someIterations, iterations},
      {"the memory check", kLine, false, "", hugePopulation, smallPopulation, memory},
      {"the memory check, two functions", test::kTwoFunctions, false, "", hugePopulation,
       smallPopulation, memory},
      {"the exclusive rule", kLine, false, kExclusive, nothing, nothing, "cannot be met"},
      {"a model of no kind", kOptimisation, false, kNoKind, nothing, nothing,
       "Wrong codes, no thing will be executed!"},
      {"a function that does not compile", test::kTwoFunctions, false, kBadFunction, nothing,
       nothing, "Function expression is uncorrect!"},
      {"a data file gone", kFileLine, false, "", fileAway, fileBack, gone},
      {"a data file gone", kFileLine, true, "", fileAway, fileBack, gone},
      {"a data file gone, a program model", kFileProgram, true, "", fileAway, fileBack, gone},
      {"observed values too large", kFileLine, false, "", hugeValues, fitValues, tooLarge},
      {"observed values too large", kFileLine, true, "", hugeValues, fitValues, tooLarge},
      {"the test values not given", kHeldOut, false, "", cancel, answer, "", 0},
      {"the test values not given", kHeldOut, true, "", cancel, answer, "", 0},
      {"a fault, a program model", kHeldOut, false, "", fault, noFault, "The cursor is lost."},
      {"a fault, a program model", kHeldOut, true, "", fault, noFault, "The cursor is lost."},
      {"stopped while the model is read", kLine, false, manyVariables, stopBefore, noStop, "", 0},
      {"stopped while the program is compiled", kHeldOut, false, "", stopCompile, noStop,
       compileStopped},
      {"stopped while the program is compiled", kHeldOut, true, "", stopCompile, noStop,
       compileStopped},
      {"no data", kLine, false, "variables x, y;\nparameters a;\nfunction y = a*x;\n", nothing,
       nothing, noData},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(std::string(road.Road) + (road.Resumed ? ", resumed" : ", a new run"));
    const bool program = road.Model == kHeldOut || road.Model == kFileProgram;
    if (program && !HaveCompiler()) {
      ADD_FAILURE() << "Free Pascal (fpc) is needed: run scripts/install-deps.sh";
      continue;
    }
    fs::remove_all(Dir);
    fs::create_directories(folder);
    Write("line.txt", kLineRows);
    // The engine refused, and its twin that only stops and resumes.
    TRun run({{"RB2", "True"}, {"ComboBox1", "100000000"}, {"DESizeBox", "20"}}, 3);
    TRun twin({{"RB2", "True"}, {"ComboBox1", "100000000"}, {"DESizeBox", "20"}}, 3);
    for (TRun* r : {&run, &twin}) {
      r->ModelFolder = Dir.string();
      r->Host.TestValues = {0.3};
      if (program) {
        r->Apply({{"ComboBox1", "30"}});
      } else if (road.Model == test::kTwoFunctions) {
        // Stopped in the second function.
        r->Apply({{"ComboBox1", "50"}});
        r->Host.OnPump = [r](int) {
          if (r->State.Model.CurrentFunction == 1 && r->State.Run.Iteration >= 10)
            r->Controller->Stop();
        };
      } else {
        r->Host.StopAfterPumps = 40;
      }
      ASSERT_TRUE(r->Run(road.Model)) << r->Host.AllMessages();
      ASSERT_EQ(r->Controller->Outcome(), TRunOutcome::roSearched) << r->Host.AllMessages();
      r->Host.OnPump = nullptr;
      r->Host.StopAfterPumps = -1;
      r->State.Run.ExclusiveExhausted = true;
    }
    const std::string stopped = Stopped(run.State);
    ASSERT_EQ(Stopped(twin.State), stopped);
    const auto times = RunTimes(run.State);
    const std::vector<std::string> shown = run.Host.Result;
    const TSearchSettings settings = run.Settings();

    road.Refuse(run);
    run.Host.TestValues = {0.9};
    run.ModelFolder = Dir.string() + "/.";
    run.Host.Messages.clear();
    run.Host.Calls.clear();
    const bool ran =
        road.Resumed ? run.Resume() : run.Run(road.Other.empty() ? road.Model : road.Other);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(run.Controller->SearchBegun());
    EXPECT_EQ(run.CallCount("SearchStarted"), 0);
    ASSERT_EQ(run.Messages().size(), road.Messages) << run.Host.AllMessages();
    if (road.Messages > 0) {
      EXPECT_NE(run.Messages()[0].find(road.Message), std::string::npos) << run.Messages()[0];
    }
    EXPECT_EQ(Stopped(run.State), stopped);
    EXPECT_TRUE(RunTimes(run.State) == times) << "the run timer changed";
    EXPECT_TRUE(run.Settings() == settings) << Named(run.Settings()) << " for " << Named(settings);
    EXPECT_EQ(run.Host.Result, shown) << "the report shown changed";
    EXPECT_FALSE(run.State.Run.SearchRunning);

    // Once the cause is gone, both engines resume alike.
    road.Mend(run);
    run.Host.TestValues = {0.3};
    bool resumed = true;
    for (TRun* r : {&run, &twin}) {
      SeedEngineRandom(r->State, 11);
      r->Apply({{"ComboBox1", "5"}});
      r->Host.Messages.clear();
      r->Host.Offered.clear();
      resumed = r->Resume() && resumed;
      EXPECT_TRUE(r->Controller->SearchBegun()) << r->Host.AllMessages();
      EXPECT_EQ(r->Controller->Outcome(), TRunOutcome::roSearched) << r->Host.AllMessages();
      if (road.Model == kHeldOut) {
        EXPECT_EQ(r->Host.Offered, std::vector<double>{0.3});
      }
    }
    EXPECT_TRUE(resumed);
    if (resumed) {
      EXPECT_EQ(Stopped(run.State), Stopped(twin.State));
      EXPECT_TRUE(run.Settings() == twin.Settings())
          << Named(run.Settings()) << " for " << Named(twin.Settings());
      EXPECT_EQ(WithoutTime(run.Host.Result), WithoutTime(twin.Host.Result));
    }
  }
}

// A run whose search began is the run's own from then on, also when it
// fails afterwards: SearchBegun says so, and the search stopped before it
// does not come back. The roads: a new fit by two functions whose second
// function's log cannot be opened (it became a folder when the first
// function's search ended), and a resumption whose pump throws once its
// search runs.
TEST_F(RefusedRun, ASearchThatBeganAndThenFailedIsTheRunsOwn) {
  const std::string log = Path("log.csv");
  struct TRoad {
    const char* Road;
    std::string Model;
    bool Resumed;
    std::function<void(TRun&)> Fail;
    std::string Message;  // a text in the failure's message
    std::function<void(const TRun&)> Check;
  };
  const std::vector<TRoad> roads = {
      {"a log that fails at the second function", test::kTwoFunctions, false,
       [&](TRun& run) {
         run.Apply({{"FileEdit", log}, {"SREdit", "1"}, {"ComboBox1", "20"}});
         run.Host.OnSearchEnded = [&](TSearchEnd How) {
           if (How != TSearchEnd::FunctionDone) return;
           fs::remove(log);
           fs::create_directories(log);
         };
       },
       "Cannot open file \"" + log + "\". Is a directory",
       [](const TRun& run) {
         // The first function's search of this run, not the two of the
         // stopped one.
         ASSERT_EQ(run.State.Run.FunctionResults.size(), 1u);
         EXPECT_EQ(run.State.Model.CurrentFunction, 1);
       }},
      {"a resumption whose pump throws", kLine, true,
       [](TRun& run) {
         run.Host.OnPump = [&run](int) {
           if (run.State.Run.SearchRunning) throw std::runtime_error("The pump broke.");
         };
       },
       "The pump broke.",
       [](const TRun& run) {
         EXPECT_EQ(run.State.Run.StopCode, scFailed);
         EXPECT_TRUE(run.State.Run.Resuming);
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    TRun run({{"RB2", "True"}, {"ComboBox1", "50"}, {"DESizeBox", "20"}}, 5);
    // Stopped by the user (in the second function of the fit by two).
    run.Host.OnPump = [&run](int) {
      if (run.State.Model.CurrentFunction == run.State.Model.FunctionCount - 1 &&
          run.State.Run.Iteration >= 10)
        run.Controller->Stop();
    };
    ASSERT_TRUE(run.Run(road.Model)) << run.Host.AllMessages();
    ASSERT_EQ(run.State.Run.StopCode, scUserStop);
    run.Host.OnPump = nullptr;
    const std::string stopped = Stopped(run.State);

    road.Fail(run);
    run.Host.Messages.clear();
    if (road.Resumed)
      run.Resume();
    else
      run.Run(road.Model);
    EXPECT_TRUE(run.Controller->SearchBegun());
    EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roFailed);
    ASSERT_FALSE(run.Messages().empty());
    EXPECT_NE(run.Messages().back().find(road.Message), std::string::npos)
        << run.Host.AllMessages();
    EXPECT_FALSE(run.State.Run.SearchRunning);
    EXPECT_NE(Stopped(run.State), stopped);
    road.Check(run);
  }
}

// Random runs and resumptions of several models, each under random
// settings (the genetic algorithm's gene coding and base among them),
// folders and causes of refusal, against a plain account of the truth: the
// search stopped last is the state and the settings that the last run
// whose search began left (nothing, before the first). A run whose search
// does not begin leaves exactly that, its run timer too; a resumption
// whose search begins starts from that search's population, model and
// gene coding, whatever coding the settings name now.
TEST_F(RefusedRun, RandomRunsAgainstTheSearchStoppedLast) {
  const std::string folder = Path("folder.csv");
  const std::vector<std::string> models = {
      kLine,
      kFileLine,
      kOptimisation,
      test::kTwoFunctions,
      kBadFunction,
      kExclusive,
      kNoKind,
      "variables x, y;\nparameters p, q [0, 3];\nfunction y = p*x*x + q;\ndata;\n"
      "1 1.2\n2 4.1\n3 9.3\n4 15.8\n"};
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    fs::remove_all(Dir);
    fs::create_directories(folder);
    Write("line.txt", kLineRows);
    std::mt19937 random(seed);
    auto chance = [&](double p) {
      return std::uniform_real_distribution<double>(0, 1)(random) < p;
    };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    TRun run({}, seed);
    std::string truth = Stopped(run.State);
    auto truthTimes = RunTimes(run.State);
    std::string truthCoding = Coding(run.State);
    TSearchSettings truthSettings = run.Settings();
    Double2Array truthPopulation;
    String1Array truthParameters;
    bool fileAway = false;
    for (int step = 0; step < 40; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      // Settings and causes of refusal for this step.
      run.Apply({{"RadioGroup2", std::to_string(pick(4))},
                 {"RB2", "True"},
                 {"ComboBox1", chance(0.1) ? "0" : std::to_string(1 + pick(30))},
                 {"DESizeBox", chance(0.05) ? "2000000000" : std::to_string(5 + pick(20))},
                 {"SizeBox", std::to_string(5 + pick(20))},
                 {"SizeBox1", std::to_string(5 + pick(20))},
                 {"PopulationBox2", std::to_string(6 + 2 * pick(8))},
                 {"FileEdit", chance(0.15) ? folder : ""},
                 {"SREdit", "1"},
                 {"BinCheckBox", std::to_string(pick(2))},
                 {"BinBox", std::to_string(pick(9))}});
      if (chance(0.15) != fileAway) {
        fs::rename(Path(fileAway ? "gone.txt" : "line.txt"),
                   Path(fileAway ? "line.txt" : "gone.txt"));
        fileAway = !fileAway;
      }
      // The same folder, spelt one way or another.
      run.ModelFolder = Dir.string() + (chance(0.5) ? "" : "/.");
      run.Host.Pumps = 0;
      run.Host.StopAfterPumps = chance(0.3) ? 1 + pick(20) : -1;
      const bool resume = chance(0.5);
      const std::string& model = models[size_t(pick(int(models.size())))];
      // The population and model a resumption starts its search from.
      bool started = false;
      Double2Array startPopulation;
      String1Array startParameters;
      std::string startCoding;
      run.Host.OnSearchStarted = [&] {
        if (started) return;  // a later function of a fit by functions
        started = true;
        startPopulation = run.State.Pop.Population;
        startParameters = run.State.Model.ParameterNames;
        startCoding = Coding(run.State);
      };
      run.Host.Messages.clear();
      if (resume)
        run.Resume();
      else
        run.Run(model);
      EXPECT_EQ(run.Controller->SearchBegun(), started);
      EXPECT_FALSE(run.State.Run.SearchRunning);
      if (!started) {
        ASSERT_EQ(Stopped(run.State), truth) << (resume ? "resumed" : model);
        ASSERT_TRUE(RunTimes(run.State) == truthTimes) << "the run timer changed";
        ASSERT_TRUE(run.Settings() == truthSettings)
            << Named(run.Settings()) << " for " << Named(truthSettings);
        continue;
      }
      if (resume) {
        EXPECT_EQ(startPopulation, truthPopulation);
        EXPECT_EQ(startParameters, truthParameters);
        EXPECT_EQ(startCoding, truthCoding);
      }
      truth = Stopped(run.State);
      truthTimes = RunTimes(run.State);
      truthCoding = Coding(run.State);
      truthSettings = run.Settings();
      truthPopulation = run.State.Pop.Population;
      truthParameters = run.State.Model.ParameterNames;
    }
  }
}

}  // namespace
}  // namespace qv
