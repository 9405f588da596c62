// Program mode: the generated library source, the compiler run with its
// cache, loading, the calls into the library and the fitness by program.
//
// The compiling tests need Free Pascal (fpc) and take about half a second
// per compilation; libraries are kept in the test's cache folder, so a
// model compiled once is loaded from there by every later test and run.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "SearchTestHost.h"
#include "engine/Fitness.h"
#include "engine/ModelParser.h"
#include "engine/ProgramMode.h"
#include "engine/SearchReport.h"
#include "engine/SearchState.h"
#include "platform/core/Classes.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::ModelLines;

bool HaveCompiler() { return StageCompilerKit(1); }

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// Free Pascal is in the project's package list: its absence is a failure.
#define REQUIRE_COMPILER() \
  ASSERT_TRUE(HaveCompiler()) << "Free Pascal (fpc) is needed: run scripts/install-deps.sh"

// Reads a model into a fresh state (the front half of the run command).
struct TProgramRun {
  TEngineState State;
  test::TTestValuesHost Host;
  std::unique_ptr<TRunController> Controller;
  TRunOutcome Outcome = TRunOutcome::roNotRun;

  explicit TProgramRun(uint32_t seed = 7) {
    FormatSettings() = TFormatSettings::Invariant();
    SeedEngineRandom(State, seed);
    Controller = std::make_unique<TRunController>(State, Host);
    Host.Controller = Controller.get();
  }
  ~TProgramRun() { FreeFitDll(State); }
  bool Read(const std::string& model) {
    if (!ReadModel(State, Host, ModelLines(model), Host.Options)) return false;
    PrepareTargetData(State);
    return true;
  }
  // Reads and searches: differential evolution, a fixed number of iterations.
  bool Fit(const std::string& model, int iterations = 600) {
    Host.Options.SetText(TSettingName::DePopulationSize, "30");
    Host.Options.SetItemIndex(TSettingName::Algorithm, 3);
    Host.Options.SetChecked(TSettingName::StopByMaxIterations, true);
    Host.Options.SetText(TSettingName::MaxIterations, std::to_string(iterations));
    Host.Options.SetText(TSettingName::UpdateRate, "100000");
    if (!ReadModel(State, Host, ModelLines(model), Host.Options)) return false;
    return RunProgramMode(State, Host, Host.Options, Controller->Settings(), false, Outcome);
  }
};

// ---- The generated source ---------------------------------------------------------

const char* const kNamesModel =
    "variables x, y;\n"
    "parameters a [0, 2], b [0, 1], pdata [0, 1];\n"
    "const c = 2;\n"
    "varconstant k [1, 2];\n"
    "startprogram;\n"
    "y[0] := a + b + pdata + c + k;\n"
    "endprogram;\n"
    "data;\n1 2\n2 3\n"
    "data;\n1 2\n2 3\n";

TEST(ProgramSource, RewritesProgramLines) {
  TProgramRun run;
  ASSERT_TRUE(run.Read(kNamesModel)) << run.Host.AllMessages();
  struct {
    const char* In;
    const char* Out;
  } cases[] = {
      // A power of an indexed input, a loop to DataLength, a comparison
      // that stays "=", an assignment with a name that holds a parameter's.
      {"y[i] := a*x[i]^2", "YData[FileID,0,i] := PData[0]*(power(XData[FileID,0,i], 2))"},
      {"for i = 1 to DataLength - 1 do", "for i:= 1 to DataNo[FileID] - 1 do"},
      {"if x[i] = 1 then", "if XData[FileID,0,i] = 1 then"},
      {"data := a1 + a", "data := a1 + PData[0]"},
      // Whole words only: "a_b" and "ax" are other names.
      {"y[i] := a_b + ax[i]", "YData[FileID,0,i] := a_b + ax[i]"},
      // Replaced text is never matched again (a parameter named pdata).
      {"y[i] := a + pdata", "YData[FileID,0,i] := PData[0] + PData[2]"},
      {"y[i] := c*x[i] + c1 + k",
       "YData[FileID,0,i] := 2*XData[FileID,0,i] + c1 + VCData[FileID,0]"},
      // Strings and comments keep their text.
      {"y[i] := a; // a is x[i]", "YData[FileID,0,i] := PData[0]; // a is x[i]"},
      {"s := 'A, b' + B", "s := 'A, b' + PData[1]"},
      {"Y[i] := X[i] { y[i] }", "YData[FileID,0,i] := XData[FileID,0,i] { y[i] }"},
      // The power operator with brackets, spaces, signs and calls.
      {"y[i] := x[i+1]^2", "YData[FileID,0,i] := (Power(XData[FileID,0,i+1], 2))"},
      {"y[i] := sin(x[i]) ^ b", "YData[FileID,0,i] := (power(sin(XData[FileID,0,i]), PData[1]))"},
      {"z := (u+v)^(1/3) + w^-1", "z := (Power((u+v), (1/3))) + (Power(w, -1))"},
      {"z := 2^u^v", "z := (Power((Power(2, u)), v))"},
      {"z := m[i][j]^2", "z := (Power(m[i][j], 2))"},
      {"s := 'a^b'", "s := 'a^b'"},
      // Assignments written with "=".
      {"y[i] = a", "YData[FileID,0,i]:= PData[0]"},
      {"y[i] : = a", "YData[FileID,0,i] := PData[0]"},
      {"until x[i] >= 1", "until XData[FileID,0,i] >= 1"},
      {"ok := (u >= 1) and (v = 2);", "ok := (u >= 1) and (v = 2);"},
      {"  (u >= 1)", "  (u >= 1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(RewriteProgramLine(run.State, c.In), c.Out) << c.In;
}

TEST(ProgramSource, TheLibrarySourceBuildsAndComputesTheModelsLine) {
  REQUIRE_COMPILER();
  // The names of kNamesModel in a block the compiler takes.
  std::string model = kNamesModel;
  model.replace(model.find("y[0] :="), 0, "begin\n");
  model.replace(model.find("endprogram;"), 0, "end;\n");
  TProgramRun run;
  ASSERT_TRUE(run.Read(model)) << run.Host.AllMessages();
  const std::vector<std::string> src = BuildFitDllSource(run.State);
  // The library the program loads by name, with the model's block from the
  // line where the compiler's error lines are mapped back to the model.
  ASSERT_GT(src.size(), size_t(kFitDllProgramLine + 1));
  EXPECT_EQ(src.front(), "library FitDLL;");
  EXPECT_EQ(src[kFitDllProgramLine], "begin");
  EXPECT_EQ(src[kFitDllProgramLine + 1],
            "YData[FileID,0,0] := PData[0] + PData[1] + PData[2] + 2 + VCData[FileID,0];");
  // What the source is for: Free Pascal builds it, and its exported
  // procedure computes the model's line from the parameters, the constant
  // and each data set's own value of the var-constant (1, then 2).
  ASSERT_TRUE(BuildFitDll(run.State, run.Host)) << run.Host.AllMessages();
  run.State.Model.ParameterValues = {0.5, 0.25, 0.125};
  for (int file = 0; file < 2; ++file) {
    ASSERT_TRUE(RunFitDll(run.State, file)) << file;
    EXPECT_EQ(run.State.Model.Calculated[file][0][0], 0.5 + 0.25 + 0.125 + 2 + (file + 1)) << file;
  }
}

// ---- Compiling, caching and loading ------------------------------------------------

const char* const kLineModel =
    "variables x, y;\n"
    "parameters a [0, 5], b [-5, 5];\n"
    "startprogram;\n"
    "var i: integer;\n"
    "begin\n"
    "  for i := 0 to DataLength - 1 do\n"
    "    y[i] := a*x[i]^2 + b;\n"
    "end;\n"
    "endprogram;\n"
    "data;\n1 -0.5\n2 4\n3 11.5\n";

TEST(ProgramLibrary, UnchangedModelIsNotCompiledAgainAndAnEditedOneIs) {
  REQUIRE_COMPILER();
  // A fresh folder, so that the first build really compiles.
  const fs::path cache = fs::path(QV_BINARY_DIR) / "progmode-cache-reuse";
  fs::remove_all(cache);
  const std::string saved = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);

  TProgramRun run;
  ASSERT_TRUE(run.Read(kLineModel));
  ASSERT_TRUE(BuildFitDll(run.State, run.Host)) << run.Host.AllMessages();
  EXPECT_TRUE(LastFitDllBuild(run.State).Compiled);
  EXPECT_FALSE(run.State.Model.RebuildNeeded);
  const std::string library = LastFitDllBuild(run.State).LibraryPath;
  EXPECT_EQ(fs::path(library).parent_path(), cache / "quorvane" / "lib");

  // The library computes the model: a = 1.5, b = -2.
  run.State.Model.ParameterValues = {1.5, -2};
  ASSERT_TRUE(RunFitDll(run.State, 0));
  EXPECT_EQ(run.State.Model.Calculated[0][0], (Double1Array{-0.5, 4, 11.5}));

  // Again, in this state and in a new one (another run): no compiler.
  run.State.Model.RebuildNeeded = true;
  ASSERT_TRUE(BuildFitDll(run.State, run.Host));
  EXPECT_FALSE(LastFitDllBuild(run.State).Compiled);
  // The other run has other data: the library is the same, the data are
  // each state's own.
  std::string otherData = kLineModel;
  otherData.replace(otherData.find("data;"), std::string::npos, "data;\n2 4\n4 22\n");
  TProgramRun second;
  ASSERT_TRUE(second.Read(otherData));
  ASSERT_TRUE(BuildFitDll(second.State, second.Host));
  EXPECT_FALSE(LastFitDllBuild(second.State).Compiled);
  EXPECT_EQ(LastFitDllBuild(second.State).LibraryPath, library);
  second.State.Model.ParameterValues = {1.5, -2};
  ASSERT_TRUE(RunFitDll(second.State, 0));
  EXPECT_EQ(second.State.Model.Calculated[0][0], (Double1Array{4, 22}));

  // An edited model is compiled, into its own library; the old one is
  // never taken for it.
  std::string edited = kLineModel;
  edited.replace(edited.find("a*x[i]^2"), 8, "a*x[i]^3");
  TProgramRun third;
  ASSERT_TRUE(third.Read(edited));
  ASSERT_TRUE(BuildFitDll(third.State, third.Host)) << third.Host.AllMessages();
  EXPECT_TRUE(LastFitDllBuild(third.State).Compiled);
  EXPECT_NE(LastFitDllBuild(third.State).LibraryPath, library);
  third.State.Model.ParameterValues = {1, 0};
  ASSERT_TRUE(RunFitDll(third.State, 0));
  EXPECT_EQ(third.State.Model.Calculated[0][0], (Double1Array{1, 8, 27}));
  // The first state still runs its own library.
  ASSERT_TRUE(RunFitDll(run.State, 0));
  EXPECT_EQ(run.State.Model.Calculated[0][0], (Double1Array{-0.5, 4, 11.5}));

  // A damaged library in the folder is not taken: it is built again. The
  // file under the library's name is replaced in one step, never deleted
  // while the compiler runs: another run of the same model may be loading it.
  std::ofstream(library, std::ios::binary | std::ios::trunc) << "not a library";
  TProgramRun fourth;
  ASSERT_TRUE(fourth.Read(kLineModel));
  int pumps = 0, missing = 0;
  fourth.Host.OnPump = [&](int) {
    ++pumps;
    if (!fs::exists(library)) ++missing;
  };
  ASSERT_TRUE(BuildFitDll(fourth.State, fourth.Host)) << fourth.Host.AllMessages();
  fourth.Host.OnPump = nullptr;
  EXPECT_TRUE(LastFitDllBuild(fourth.State).Compiled);
  EXPECT_GT(pumps, 0);
  EXPECT_EQ(missing, 0);
  fourth.State.Model.ParameterValues = {1.5, -2};
  ASSERT_TRUE(RunFitDll(fourth.State, 0));
  EXPECT_EQ(fourth.State.Model.Calculated[0][0], (Double1Array{-0.5, 4, 11.5}));

  // Only the compiler's working files are gone; program end removes the libraries.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(cache / "quorvane" / "lib"), fs::directory_iterator()),
      2);
  CleanLibFiles(0);
  EXPECT_FALSE(fs::exists(library));

  if (saved.empty())
    unsetenv("XDG_CACHE_HOME");
  else
    setenv("XDG_CACHE_HOME", saved.c_str(), 1);
}

TEST(ProgramLibrary, SyntaxErrorShowsTheCompilerMessageAndStartsNoSearch) {
  REQUIRE_COMPILER();
  std::string model = kLineModel;
  model.replace(model.find("    y[i] := a*x[i]^2 + b;"), 25,
                "    y[i] := a*x[i]^2 + b + undefinedname;");
  TProgramRun run;
  EXPECT_FALSE(run.Fit(model));
  EXPECT_EQ(run.Outcome, TRunOutcome::roModelRefused);
  ASSERT_EQ(run.Host.Messages.size(), 1u);
  const std::string& text = run.Host.Messages[0].Text;
  EXPECT_EQ(text.rfind("There may be syntax error in program codes!\n", 0), 0u) << text;
  // The compiler's own words, at the model's program line 4.
  EXPECT_NE(text.find("Program line 4, column"), std::string::npos) << text;
  EXPECT_NE(text.find("undefinedname"), std::string::npos) << text;
  EXPECT_TRUE(run.State.Pop.Population.empty());
  EXPECT_EQ(run.Host.CallCount("SearchStarted"), 0);
}

TEST(ProgramLibrary, MissingCompilerGivesAClearMessage) {
  const fs::path cache = fs::path(QV_BINARY_DIR) / "progmode-cache-nofpc";
  fs::remove_all(cache);
  const std::string savedCache = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  setenv("PATH", "/nonexistent", 1);
  TProgramRun run;
  EXPECT_FALSE(StageCompilerKit(1));
  EXPECT_FALSE(run.Fit(kLineModel));
  setenv("PATH", savedPath.c_str(), 1);
  if (savedCache.empty())
    unsetenv("XDG_CACHE_HOME");
  else
    setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
  ASSERT_EQ(run.Host.Messages.size(), 1u);
  EXPECT_EQ(
      run.Host.Messages[0].Text,
      "The Pascal compiler \"fpc\" was not found. Program models need Free Pascal (Debian package "
      "fp-compiler).");
  EXPECT_EQ(run.Outcome, TRunOutcome::roModelRefused);
}

// ---- Faults inside the model code ---------------------------------------------------

// The parameter "mode" picks a fault; 0 computes normally (y = x).
const char* const kFaultModel =
    "variables x, y;\n"
    "parameters mode [0, 6];\n"
    "startprogram;\n"
    "var i, n, z: integer; p: Double1Array;\n"
    "begin\n"
    "  z := 0; p := nil;\n"
    "  for i := 0 to DataLength - 1 do\n"
    "  begin\n"
    "    y[i] := x[i];\n"
    "    if mode = 1 then y[i] := 1 / (x[i] - x[i]);\n"
    "    if mode = 2 then begin n := i div z; y[i] := n; end;\n"
    "    if mode = 3 then y[i+1] := 1;\n"
    "    if mode = 4 then raise Exception.Create('model says no');\n"
    "    if mode = 5 then y[i] := ln(-x[i]);\n"
    "    if mode = 6 then y[i] := p[i];\n"
    "  end;\n"
    "end;\n"
    "endprogram;\n"
    "data;\n1 1\n2 2\n3 3\n";

TEST(ProgramLibrary, FaultsInTheModelCodeAreFailedEvaluations) {
  REQUIRE_COMPILER();
  TProgramRun run;
  ASSERT_TRUE(run.Read(kFaultModel));
  ASSERT_TRUE(BuildFitDll(run.State, run.Host)) << run.Host.AllMessages();
  struct {
    double Mode;
    const char* Error;  // part of the reason
  } cases[] = {
      {1, "Floating point fault"}, {2, "EDivByZero"},           {3, "ERangeError"},
      {4, "model says no"},        {5, "Floating point fault"}, {6, "ERangeError"},
  };
  const double before = 1.0 / 3.0;
  for (const auto& c : cases) {
    run.State.Model.ParameterValues = {c.Mode};
    std::string error;
    EXPECT_FALSE(RunFitDll(run.State, 0, &error)) << c.Mode;
    EXPECT_NE(error.find(c.Error), std::string::npos) << c.Mode << ": " << error;
    // The library and this process carry on: the next call computes, and
    // floating point here still behaves as before.
    run.State.Model.ParameterValues = {0};
    ASSERT_TRUE(RunFitDll(run.State, 0)) << c.Mode;
    EXPECT_EQ(run.State.Model.Calculated[0][0], (Double1Array{1, 2, 3}));
    EXPECT_EQ(1.0 / 3.0, before);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT) & FE_DIVBYZERO, 0);
  }

  // In the fitness: a failing member's data set is not computable, the
  // member has the worst fitness and is drawn again; a failing trial keeps
  // the member's fitness.
  run.State.Pop.PopSize = 1;
  run.State.Model.DimCount = run.State.Pop.RandomDimCount = 1;
  run.State.Pop.Population = {{2}};
  run.State.Pop.TrialPopulation = {{4}};
  run.State.Pop.Fitness = {0.25};
  run.State.Pop.PersonalBestPosition = run.State.Pop.Population;
  run.State.Pop.PersonalBestFitness = {0};
  EXPECT_EQ(MemberFitnessByProgram(run.State, crDC, 0), -HUGE_VAL);
  for (double v : run.State.Model.Calculated[0][0]) EXPECT_TRUE(std::isnan(v)) << v;
  EXPECT_NE(run.State.Pop.Population[0], (Double1Array{2}));
  EXPECT_EQ(FitnessByProgram(run.State, crDC, 0), 0.25);
  run.State.Pop.Population = {{0}};
  EXPECT_EQ(MemberFitnessByProgram(run.State, crDC, 0), 1);
  // Under RMSE no error is small enough, never that against zeros.
  run.State.Pop.Population = {{1}};
  EXPECT_EQ(MemberFitnessByProgram(run.State, crRMSE, 0), HUGE_VAL);
}

// ---- Data sets that cannot be computed ----------------------------------------------

// y = a*x + b on two data sets. The term 0*ln(c - 10*k) changes no value
// but raises for every c up to 10*k, the var-constant k being 1 for "one"
// and 2 for "two": with c up to 20, "two" is not computable while "one",
// on y = 2.5x + 1, fits exactly; no line fits both. Scoring "two" as 0
// (DC) or against zeros (RMSE) made such parameters the best there was.
const char* const kTemptingProgram =
    "variables x, y;\n"
    "parameters a [0, 5], b [0, 5], c [10, 30];\n"
    "varconstant k [1, 2];\n"
    "startprogram;\n"
    "var i: integer;\n"
    "begin\n"
    "  for i := 0 to DataLength - 1 do\n"
    "    y[i] := a*x[i] + b + 0*ln(c - 10*k);\n"
    "end;\n"
    "endprogram;\n"
    "data \"one\";\n1 3.5\n2 6\n3 8.5\n4 11\n"
    "data \"two\";\n1 0.5\n2 0.25\n3 0.25\n4 0.5\n";

// A member with a data set that is not computable (its call raises, or its
// squares overflow) ranks below every member that computes each data set,
// under either criterion; its data set's values are not computable, the
// member is drawn again, and a trial gives back its member's fitness.
TEST(ProgramFitness, ADataSetNotComputableRanksBelowEveryMemberThatComputesEachDataSet) {
  REQUIRE_COMPILER();
  TProgramRun run;
  ASSERT_TRUE(run.Read(kTemptingProgram)) << run.Host.AllMessages();
  ASSERT_TRUE(BuildFitDll(run.State, run.Host)) << run.Host.AllMessages();
  TEngineState& S = run.State;
  S.Pop.PopSize = 2;
  S.Model.DimCount = S.Pop.RandomDimCount = 3;
  S.Pop.Population = S.Pop.TrialPopulation = {{0, 0, 25}, {0, 0, 25}};
  S.Pop.PersonalBestPosition = S.Pop.Population;
  S.Pop.PersonalBestFitness = {0, 0};
  S.Pop.Fitness = {0, 0};
  struct TCase {
    const char* Name;
    Double1Array Values;
    bool Computable;
    int NotComputableSet;  // -1: none, 2: both
  };
  const TCase cases[] = {
      {"both data sets, a poor fit", {0, 0.4, 25}, true, -1},
      {"both data sets, the first one fitted", {2.5, 1, 20.5}, true, -1},
      {"the second data set raises", {2.5, 1, 15}, false, 1},
      {"at the edge, the second data set raises", {2.5, 1, 20}, false, 1},
      {"both data sets raise", {2.5, 1, 5}, false, 2},
      {"the squares overflow", {1e300, 0, 25}, false, -1},
  };
  for (int criterion : {crDC, crRMSE}) {
    const bool rmse = criterion == crRMSE;
    double worstComputed = rmse ? 0 : HUGE_VAL;
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (rmse ? " RMSE" : " DC"));
      S.Pop.Population[0] = c.Values;
      const double fit = MemberFitnessByProgram(S, criterion, 0);
      if (c.Computable) {
        EXPECT_TRUE(std::isfinite(fit));
        worstComputed = rmse ? std::max(worstComputed, fit) : std::min(worstComputed, fit);
        EXPECT_EQ(S.Pop.Population[0], c.Values);
        continue;
      }
      EXPECT_EQ(fit, rmse ? HUGE_VAL : -HUGE_VAL);
      if (c.NotComputableSet < 0) continue;
      EXPECT_NE(S.Pop.Population[0], c.Values);  // drawn again
      for (int f = 0; f < 2; ++f) {
        const bool computable = c.NotComputableSet != 2 && c.NotComputableSet != f;
        for (int k = 0; k < 4; ++k)
          if (computable)
            EXPECT_EQ(S.Model.Calculated[f][0][k], 2.5 * (k + 1) + 1) << f << " " << k;
          else
            EXPECT_TRUE(std::isnan(S.Model.Calculated[f][0][k])) << f << " " << k;
      }
      // A trial by these values cannot win.
      S.Pop.Fitness[1] = 0.25;
      S.Pop.TrialPopulation[1] = c.Values;
      EXPECT_EQ(FitnessByProgram(S, criterion, 1), 0.25);
      EXPECT_TRUE(std::isnan(S.Model.Calculated[1][0][0]));
    }
    EXPECT_TRUE(std::isfinite(worstComputed));
  }
}

// Searches end at parameters that compute every data set, under both
// measures, where scoring the raising data set as 0 (DC) or against zeros
// (RMSE) ended with "two" not computable. Where no parameters compute
// "two", the report says so: its rows show as not computable, the summary
// counts them, and the user is told.
TEST(ProgramFitness, SearchesEndAtParametersThatComputeEveryDataSetOrReportThoseThatDoNot) {
  REQUIRE_COMPILER();
  const std::map<std::string, std::string> criteria[] = {
      {{"RB2", "True"}, {"ComboBox1", "200"}},  // DC
      {{"RB3", "True"}, {"SSEEdit", "3.75"}},   // RMSE, reached by the best honest line only
  };
  for (const auto& criterion : criteria) {
    SCOPED_TRACE(criterion.begin()->first);
    std::map<std::string, std::string> settings = criterion;
    settings["RadioGroup2"] = "3";
    settings["DESizeBox"] = "20";
    settings["CBB2"] = "100000";
    test::TSearchRun run(settings, 3);
    ASSERT_TRUE(run.Run(kTemptingProgram)) << Joined(run.Messages());
    EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roSearched);
    ASSERT_EQ(run.State.Pop.BestPosition.size(), 3u);
    EXPECT_GT(run.State.Pop.BestPosition[2], 20);
    EXPECT_EQ(run.Line("Rows not computable"), "");
    EXPECT_TRUE(run.Messages().empty()) << Joined(run.Messages());
  }

  // "two" raises for every c the search may take.
  std::string never = kTemptingProgram;
  never.replace(never.find("c [10, 30]"), 10, "c [10, 19]");
  test::TSearchRun run({{"RadioGroup2", "3"},
                        {"DESizeBox", "20"},
                        {"RB2", "True"},
                        {"ComboBox1", "20"},
                        {"CBB2", "100000"}},
                       3);
  ASSERT_TRUE(run.Run(never)) << Joined(run.Messages());
  EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roSearched);
  EXPECT_EQ(run.Line("Rows not computable"), "Rows not computable: 4 of 8");
  EXPECT_EQ(run.Messages(), (std::vector<std::string>{
                                "No parameters were found that compute every row: with the values "
                                "shown, 4 of 8 rows of y are not computable."}));
  EXPECT_TRUE(std::isnan(run.State.Pop.FileDC[1][0]));  // not computable, never -100
  EXPECT_TRUE(std::isnan(run.State.Pop.FileSSE[1][0]));
  const std::string faults = run.Line("Failed calls of the program codes: ");
  EXPECT_NE(faults, "");
  // The window shows "two": its rows are not computable, never 0, and the
  // count of failed calls stays under the report.
  run.State.Model.CurrentFile = 1;
  ShowFinalResults(run.State, run.Host, run.Settings(), true);
  EXPECT_EQ(run.Line("Rows not computable"), "Rows not computable: 4 of 8");
  EXPECT_EQ(run.Line("1\t0.5\t"), "1\t0.5\tnot computable");
  EXPECT_EQ(run.Line("Failed calls of the program codes: "), faults);
}

// ---- Fitting ------------------------------------------------------------------------------

// Three data sets of y = a*exp(-k*x) + c: a = 2 for all; k = 0.5, 1.2 and
// (the held-out test set) 0.8; the var-constant c is 1, 3 and 0.5.
std::string DecayData() {
  const double k[] = {0.5, 1.2, 0.8}, c[] = {1, 3, 0.5};
  const char* head[] = {"data \"one\";\n", "data \"two\";\n", "data \"held out\" [test];\n"};
  std::string text;
  for (int f = 0; f < 3; ++f) {
    text += head[f];
    for (int i = 0; i < 8; ++i) {
      char row[64];
      std::snprintf(row, sizeof row, "%d %.17g\n", i, 2 * std::exp(-k[f] * i) + c[f]);
      text += row;
    }
  }
  return text;
}

const std::string kDecayDefinitions =
    "variables x, y;\n"
    "parameters a [0, 5];\n"
    "varparameter k [0, 2];\n"
    "varconstant c [1, 3, 0.5];\n";

const std::string kDecayPascal = kDecayDefinitions +
                                 "startprogram;\n"
                                 "var i: integer;\n"
                                 "begin\n"
                                 "  for i := 0 to DataLength - 1 do\n"
                                 "    y[i] := a*exp(-k*x[i]) + c;\n"
                                 "end;\n"
                                 "endprogram;\n" +
                                 DecayData();

const std::string kDecayBasic = kDecayDefinitions +
                                "startprogram [vb];\n"
                                "dim i as integer\n"
                                "for i = 0 to DataLength - 1\n"
                                "  y(i) = a * exp(-k * x(i)) + c\n"
                                "next\n"
                                "endprogram;\n" +
                                DecayData();

// The expression model of one data set, its var-constant written in.
std::vector<double> FitExpression(double c, int set) {
  std::string data = DecayData();
  const size_t from = data.find(set == 0 ? "data \"one\"" : "data \"two\"");
  const size_t to = data.find("data", from + 4);
  test::TSearchRun run({{"RadioGroup2", "3"},
                        {"DESizeBox", "30"},
                        {"RB2", "True"},
                        {"ComboBox1", "600"},
                        {"CBB2", "100000"}},
                       7);
  const std::string model =
      "variables x, y;\nparameters a [0, 5], k [0, 2];\nfunction y = a*exp(-k*x) + " +
      std::to_string(static_cast<int>(c)) + ";\n" + "data;\n" +
      data.substr(data.find('\n', from) + 1, to - data.find('\n', from) - 1);
  EXPECT_TRUE(run.Run(model)) << model << "\n" << (run.Messages().empty() ? "" : run.Messages()[0]);
  return run.State.Pop.BestPosition;
}

TEST(ProgramLibrary, PascalAndBasicModelsFitLikeTheExpressionModel) {
  REQUIRE_COMPILER();
  const std::vector<double> one = FitExpression(1, 0), two = FitExpression(3, 1);
  ASSERT_EQ(one.size(), 2u);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(one[0], 2, 1e-4);
  EXPECT_NEAR(two[0], 2, 1e-4);

  for (const std::string* model : {&kDecayPascal, &kDecayBasic}) {
    TProgramRun run;
    run.Host.TestValues = {0.8};
    ASSERT_TRUE(run.Fit(*model)) << run.Host.AllMessages();
    EXPECT_EQ(run.Outcome, TRunOutcome::roSearched);
    EXPECT_EQ(run.Host.AskedTitles, (std::vector<std::string>{"k for \"held out\""}));
    // Shared a, then k of "one" and of "two"; the test set's k is not searched.
    ASSERT_EQ(run.State.Model.DimCount, 3);
    const Double1Array& best = run.State.Pop.BestPosition;
    EXPECT_NEAR(best[0], one[0], 1e-4);
    EXPECT_NEAR(best[1], one[1], 1e-4);
    EXPECT_NEAR(best[2], two[1], 1e-4);
    EXPECT_NEAR(run.State.Pop.BestDC, 1, 1e-9);
    // The test set was calculated with the value given for it.
    for (int i = 0; i < 8; ++i)
      EXPECT_NEAR(run.State.Pop.BestCalculated[2][0][i], best[0] * std::exp(-0.8 * i) + 0.5, 1e-9);
  }
}

TEST(ProgramLibrary, CancelledTestValuesStartNoSearch) {
  REQUIRE_COMPILER();
  TProgramRun run;
  run.Host.Cancel = true;
  EXPECT_FALSE(run.Fit(kDecayPascal, 5));
  EXPECT_EQ(run.Host.AskedTitles.size(), 1u);
  EXPECT_EQ(run.Host.CallCount("SearchStarted"), 0);
  EXPECT_TRUE(run.Host.Messages.empty()) << run.Host.AllMessages();
}

}  // namespace
}  // namespace qv
