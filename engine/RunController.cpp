#include "engine/RunController.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "engine/FitSearch.h"
#include "engine/Fitness.h"
#include "engine/ModelParser.h"
#include "engine/ModelTools.h"
#include "engine/OptimizeLoop.h"
#include "engine/ProgramMode.h"
#include "engine/RandomValues.h"
#include "engine/SearchReport.h"
#include "platform/core/SysUtils.h"

namespace qv {

std::vector<std::string> TRunController::SummaryLines(bool Final) const {
  return ResultSummaryLines(state_, Final);
}

bool TRunController::Guarded(const std::function<bool()>& Routine) {
  try {
    return Routine();
  } catch (const std::exception& e) {
    outcome_ = TRunOutcome::roFailed;
    host_.ShowMessage(mtError, e.what());
  }
  if (state_.Run.SearchRunning) ReportSearchResults(state_, host_, settings_, false);
  return false;
}

bool TRunController::Exclusive(const std::function<bool()>& Routine) {
  if (busy_) return false;
  busy_ = true;
  struct TLeave {
    bool& Busy;
    ~TLeave() { Busy = false; }
  } leave{busy_};
  return Routine();
}

bool TRunController::Run(const std::vector<std::string>& CodeLines, const TFitSettings& Entries,
                         const std::string& ModelFolder) {
  return NewRun(Entries, ModelFolder,
                [&] { return ReadModel(state_, host_, CodeLines, entries_); });
}

bool TRunController::RunText(std::string Text, const TFitSettings& Entries,
                             const std::string& ModelFolder) {
  return NewRun(Entries, ModelFolder,
                [&] { return ReadModelText(state_, host_, std::move(Text), entries_); });
}

bool TRunController::NewRun(const TFitSettings& Entries, const std::string& ModelFolder,
                            const std::function<bool()>& ReadTheModel) {
  return Exclusive([&] {
    entries_ = Entries;
    return KeepingStoppedSearch(false, [&] {
      // The run's own model, the stopped search's aside.
      state_.Model.ModelFolder = ModelFolder;
      outcome_ = TRunOutcome::roModelRefused;
      state_.Run.Resuming = false;
      state_.Run.Report = TResultReport();
      // A stop from here on is this run's: the read honours it.
      state_.Run.StopCode = scNone;
      if (!ReadTheModel()) return ModelNotRead();
      return RunModeRoutine(false);
    });
  });
}

void TRunController::Stop() {
  state_.Run.StopTime = TRunClock::now();
  state_.Run.StopCode = scUserStop;
  state_.Run.SearchRunning = false;
}

bool TRunController::Resume(const TFitSettings& Entries) {
  if (state_.Model.ModelMode == TModelMode::None) return false;
  return Exclusive([&] {
    entries_ = Entries;
    return KeepingStoppedSearch(true, [&] {
      state_.Run.Resuming = true;
      state_.Run.StopCode = scNone;
      BeginModelRead(state_);
      return RunModeRoutine(true);
    });
  });
}

bool TRunController::KeepingStoppedSearch(bool Resumption, const std::function<bool()>& Routine) {
  // The search stopped before this run goes aside until this run's search
  // begins (BeginSearch drops it then); a run that ends before, by a
  // refusal, a stop while its model is read or compiled, or a fault, puts
  // it back as it was. The typed settings it ran with go with it: the run
  // reads its own into the controller, and the stopped search's report is
  // built again from them (a program model's data set shown). An exception
  // that Guarded does not take puts both back on its way out too.
  state_.KeepStoppedSearch(Resumption);
  searchBegun_ = false;
  struct TPutBack {
    TEngineState& State;
    TSearchSettings& Settings;
    TSearchSettings Kept;
    ~TPutBack() {
      if (State.PutBackStoppedSearch()) Settings = std::move(Kept);
    }
  } putBack{state_, settings_, settings_};
  const bool ran = Guarded(Routine);
  searchBegun_ = !state_.HoldsStoppedSearch();
  return ran;
}

bool TRunController::ModelNotRead() {
  outcome_ =
      state_.Run.StopCode == scUserStop ? TRunOutcome::roStopped : TRunOutcome::roModelRefused;
  return false;
}

bool TRunController::RunModeRoutine(bool Parse) {
  switch (state_.Model.ModelMode) {
    case TModelMode::Function:
      return RunFitMode(Parse);
    case TModelMode::Equation:
      return RunOptimizeMode(Parse);
    default:
      return RunProgramMode(Parse);
  }
}

namespace {

// Refuses an exclusive model whose values cannot be pairwise different.
// Genes lie between both bounds of their parameter: the reader refuses a
// parameter without them once the model is in encode-decode mode, but an
// "exclusive" statement after the parameters switches to that mode later.
bool CheckExclusive(TEngineState& S, TFitHost& Host) {
  const TEngineModel& M = S.Model;
  if (M.Exclusive && M.EncodeDecode)
    for (int d = 0; d < M.DimCount; ++d) {
      const int p = M.DimParameter(d);
      if (p < 0 || p >= M.ParameterCount || (M.HasLower[p] && M.HasUpper[p])) continue;
      Host.ShowMessage(mtInformation, NoGeneBoundsMessage(M.ParameterNames[p]));
      return false;
    }
  if (ExclusiveFeasible(S.Model, S.Pop)) return true;
  Host.ShowMessage(
      mtInformation,
      "Exclusive mode needs at least as many different parameter values as parameters!");
  return false;
}

}  // namespace

bool TRunController::ReadSettings() {
  outcome_ = TRunOutcome::roSettingsRefused;
  return TakeRunSettings(state_, host_, entries_, settings_);
}

bool TRunController::StartPopulation() {
  outcome_ = TRunOutcome::roSettingsRefused;
  if (!CheckPopulationMemory(state_, host_, settings_)) return false;
  outcome_ = TRunOutcome::roModelRefused;
  if (!CheckExclusive(state_, host_)) return false;
  return InitPopulation(state_, host_, settings_);
}

bool TRunController::PrepareRun() {
  if (state_.Pop.PopSize <= 0 || state_.Pop.Population.empty()) return false;
  return BeginSearch(state_, host_, settings_, outcome_);
}

bool TRunController::FitOneFunction() {
  TEngineState& S = state_;
  outcome_ = TRunOutcome::roModelRefused;
  PrepareTargetData(S);
  if (!CompileFitFunction(S, host_)) return false;
  if (!CheckFunctionExpression(S, host_)) return false;
  if (!ReadSettings()) return false;
  if (!S.Run.Resuming) {
    if (!StartPopulation()) return false;
    S.Run.PopulationFunction = S.Model.CurrentFunction;
  }
  if (!PrepareRun()) return false;
  GuardedSearch(
      S, host_, settings_, [&] { RunFitSearch(S, host_, settings_); }, "Some thing wrong!", true,
      outcome_);
  return true;
}

void TRunController::KeepFunctionResult() {
  const TEngineState& S = state_;
  TFunctionResult r;
  const int k = S.Model.CurrentFunction, f = S.Model.CurrentFile, o = S.Model.CurrentOutput;
  if (k >= 0 && k < static_cast<int>(S.Model.FunctionOutputs.size()))
    r.Output = S.Model.FunctionOutputs[k];
  r.Text = S.Run.Report;  // its columns are shared, not copied
  r.Statistics = {S.Pop.BestR, S.Pop.BestDC, S.Pop.BestRMSE, S.Pop.BestSSE};
  // The values are shared with the data set and the report's table where
  // they hold the same rows, and copied only where they do not.
  const size_t rows = f >= 0 && f < static_cast<int>(S.Model.PointCount.size())
                          ? static_cast<size_t>(std::max(0, S.Model.PointCount[f]))
                          : SIZE_MAX;
  auto column = [&](const auto& a) {
    if (f < 0 || f >= static_cast<int>(a.size()) || o < 0 || o >= static_cast<int>(a[f].size()))
      return TDataColumn();
    const Double1Array& c = a[f][o];
    if (c.size() <= rows) return TDataColumn(a[f][o]);
    return TDataColumn(Double1Array(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(rows)));
  };
  r.Observed = column(S.Model.TargetData);
  const auto& table = r.Text.Columns;
  if (table.size() == 2 && table[1].Values && table[1].Values->size() == r.Observed.size())
    r.Calculated = TDataColumn(table[1].Values);
  else
    r.Calculated = column(S.Pop.BestCalculated);
  // A search that failed before its first evaluation has no values.
  if (r.Calculated.size() != r.Observed.size()) {
    r.Calculated = TDataColumn();
    r.Statistics = {};
  } else if (f < static_cast<int>(S.Pop.BestLine.size()) &&
             o < static_cast<int>(S.Pop.BestLine[f].size())) {
    r.Line = S.Pop.BestLine[f][o];
  }
  state_.Run.FunctionResults.push_back(std::move(r));
}

bool TRunController::RunFitMode(bool Parse) {
  TEngineState& S = state_;
  outcome_ = TRunOutcome::roModelRefused;
  if (Parse && !ParseFunctionModel(S, host_)) return ModelNotRead();
  // A function's report holds a log that is no regular file for the next
  // function's search (CloseKeepingStreams); the run's end closes it on
  // every road: the last function, a stop, a refusal, an exception.
  struct TCloseLogs {
    TSearchLogs& Logs;
    ~TCloseLogs() { Logs.Close(); }
  } closeLogs{S.Run.Logs};
  const int functions = S.Model.FunctionCount > 0 ? S.Model.FunctionCount : 1;
  // A resumed fit by functions goes on with the function whose search left
  // the kept population (the one stopped, or the last one), then with the
  // functions after it; the results of the functions before it stay.
  int start = 0;
  if (S.Run.Resuming && S.Run.PopulationFunction > 0 && S.Run.PopulationFunction < functions)
    start = S.Run.PopulationFunction;
  // The observed values of every function are checked before the first
  // search: values that cannot be fitted refuse the model at once, not
  // after the searches of the functions before them.
  for (int k = 0; k < functions; ++k) {
    S.Model.CurrentFunction = k;
    S.Model.CurrentOutput = 0;
    PrepareTargetData(S);
    if (!CheckTargetRange(S, host_)) return false;
  }
  auto& results = S.Run.FunctionResults;
  results.resize(std::min(results.size(), static_cast<size_t>(start)));
  for (int k = start; k < functions; ++k) {
    S.Model.CurrentFunction = k;
    S.Model.CurrentOutput = 0;
    // A function refused after the search of an earlier one of this run,
    // whose report kept the window running for it: the window leaves that
    // state, and a log refused so ends a run that had begun as a failure.
    bool fitted = false;
    try {
      fitted = FitOneFunction();
    } catch (...) {
      if (k > start && !S.Run.SearchRunning) host_.SearchEnded(TSearchEnd::Report);
      throw;
    }
    if (!fitted) {
      if (k > start) {
        host_.SearchEnded(TSearchEnd::Report);
        if (outcome_ == TRunOutcome::roLogRefused) outcome_ = TRunOutcome::roFailed;
      }
      return false;
    }
    KeepFunctionResult();
    if (!S.Run.SearchRunning && S.Run.StopCode == scUserStop) break;  // the user stopped the run
    if (k + 1 < functions) {
      host_.ProcessMessages();
      // A Stop that arrived in this pump ends the run here instead of being
      // lost to the next function's set-up; the window leaves its running
      // state, which the function's report kept.
      if (S.Run.StopCode == scUserStop) {
        host_.SearchEnded(TSearchEnd::Report);
        break;
      }
      // The next function starts from a fresh population.
      S.Run.Resuming = false;
    }
  }
  return true;
}

bool TRunController::RunOptimizeMode(bool Parse) {
  TEngineState& S = state_;
  outcome_ = TRunOutcome::roModelRefused;
  if (Parse && !ParseEquationModel(S, host_)) return ModelNotRead();
  if (!CompileEquationFunctions(S, host_)) return false;
  if (!CheckEquationFunctions(S, host_)) return false;
  S.Model.DimCount = S.Model.ParameterCount;
  if (!ReadSettings()) return false;
  if (!S.Run.Resuming) {
    if (!StartPopulation()) return false;
    if (S.Model.ConstraintCount > 0) {
      // Look for a member that satisfies every constraint; redraw the whole
      // population up to 101 times, then go on regardless.
      bool found = false;
      for (int pass = 0; pass < 101 && !found; ++pass) {
        for (int m = 0; m < S.Pop.PopSize && !found; ++m) {
          LoadMember(S, S.Pop.Population[m]);
          try {
            found = Feasible(S);
          } catch (const std::exception&) {
          }
        }
        if (!found)
          for (int m = 0; m < S.Pop.PopSize; ++m) ResetPopulation(S, m);
      }
    }
  }
  if (!PrepareRun()) return false;
  GuardedSearch(
      S, host_, settings_, [&] { RunOptimizeLoop(S, host_, settings_); },
      "Some thing wrong for equation solve!", false, outcome_);
  // The loop reports its own failures (an objective that is no number);
  // the run then failed all the same.
  if (S.Run.StopCode == scFailed) outcome_ = TRunOutcome::roFailed;
  return true;
}

bool TRunController::RunProgramMode(bool Parse) {
  return qv::RunProgramMode(state_, host_, entries_, settings_, Parse, outcome_);
}

}  // namespace qv
