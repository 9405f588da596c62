// The run road: how a model is run, stopped and resumed, the same for the
// main window and the engine test driver. The controller owns the search
// settings; the engine state (with the logs of the run) and the host belong
// to the caller.
//
//   Run(code lines, entries, folder)
//                    prepares and classifies the text, reads the model (its
//                    data files from the folder given: the model file's)
//                    and runs the mode routine (fitting, optimisation or
//                    program mode) with the user's settings entries;
//   Stop()           only sets the stop code 10 and clears the running flag:
//                    the loop leaves right after its next pump and writes the
//                    report once; while the model is read, the read ends at
//                    its next pump (ModelReadStopped, engine/ModelParser.h)
//                    and the run with it (outcome roStopped);
//   Resume(entries)  continues the last run with the kept population, its
//                    data read again from that run's folder.
//
// Everything a run, new or resumed, prepares is its own until its search
// begins. A run that ends before (a model, a setting or a log refused, the
// test values not given, a stop while the model is read or compiled, a
// fault) changes nothing of the search stopped before it: its model (with
// its folder and gene coding), population, bests, results, report, current
// function, data set and output, how it stopped
// (TEngineState::KeepStoppedSearch) and the typed settings it ran with
// (Settings(), which its report names) stay as they were, so Resume goes
// on with that search. What the controller says of the last run itself
// (Outcome, SearchBegun) is that run's.
//
// The settings flow one way: the caller hands the controller its entries
// (a copy is kept for the run), the controller reads the typed settings
// from them (TakeRunSettings) and tells the host what the model or the run
// changes of them (TFitHost::SettingsChanged); it never writes into the
// caller's object.
//
// The controller is not re-entrant: Run and Resume called while one of
// them is under way (from inside the pump) are refused.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/CommonUnit.h"
#include "engine/FitHost.h"
#include "engine/FitSettings.h"
#include "engine/RunOutcome.h"
#include "engine/SearchSettings.h"
#include "engine/SearchState.h"

namespace qv {

class TRunController {
 public:
  TRunController(TEngineState& State, TFitHost& Host) : state_(State), host_(Host) {}
  TRunController(const TRunController&) = delete;
  TRunController& operator=(const TRunController&) = delete;

  // The run command: false when the model or the settings were refused.
  // ModelFolder: the folder the model's data files are read from (the
  // model file's; empty: the working folder), given to the new run's own
  // model.
  bool Run(const std::vector<std::string>& CodeLines, const TFitSettings& Entries,
           const std::string& ModelFolder = {});
  // The same on a model's whole text (the console driver reads a model file
  // as one text): its data rows are read where they stand in it.
  bool RunText(std::string Text, const TFitSettings& Entries, const std::string& ModelFolder = {});
  // The stop command (safe to call from the pump).
  void Stop();
  // Continues the last run's mode with the kept population.
  bool Resume(const TFitSettings& Entries);

  // The typed settings of the search the state holds: those the last run
  // whose search began read (a run refused before leaves them).
  TSearchSettings& Settings() { return settings_; }
  TSearchLogs& Logs() { return state_.Run.Logs; }
  TRunOutcome Outcome() const { return outcome_; }
  // Whether the last Run or Resume began its search (which may then have
  // failed); when it did not, the search stopped before it is as it was.
  bool SearchBegun() const { return searchBegun_; }
  // The window's result summary text for the current state.
  std::vector<std::string> SummaryLines(bool Final) const;
  // The last report the engine built, which the host was shown: the final
  // report of the last run (of its last function), or an optimisation
  // search's progress text.
  const TResultReport& Report() const { return state_.Run.Report; }
  // Multi-function fitting: what each function left once its search ended
  // (its result text, statistics, data and line), in function order.
  const std::vector<TFunctionResult>& FunctionResults() const { return state_.Run.FunctionResults; }
  // Whether Run or Resume is under way. While it is, a call of Run or
  // Resume (from a host call that runs the window's event loop, such as the
  // pump or a message) is refused: it returns false and changes nothing.
  bool Busy() const { return busy_; }

 private:
  // The three mode routines (on a model already read into the state when
  // Parse is false), with the entries of the last Run or Resume.
  bool RunFitMode(bool Parse);
  bool RunOptimizeMode(bool Parse);
  bool RunProgramMode(bool Parse);
  bool FitOneFunction();
  // Reads and checks the run's settings from the entries (TakeRunSettings)
  // into the controller's typed settings and the model's gene coding; the
  // outcome is roSettingsRefused when a value was refused.
  bool ReadSettings();
  // A new run: checks the population's memory and the exclusive statement,
  // then draws the first population; the outcome tells which part refused.
  bool StartPopulation();
  // Refuses an empty population, then prepares the search from the settings
  // and opens the logs (BeginSearch); the outcome is roSearched when the
  // search may start, roLogRefused when a log cannot be opened.
  bool PrepareRun();
  // Runs a routine; an exception out of it is shown (a conversion error of
  // a settings box refuses the settings) and ends the run.
  bool Guarded(const std::function<bool()>& Routine);
  TEngineState& state_;
  TFitHost& host_;
  TFitSettings entries_;  // the caller's entries for the run under way
  TSearchSettings settings_;
  // Keeps what one function of a multi-function fit leaves (FunctionResults).
  void KeepFunctionResult();
  bool RunModeRoutine(bool Parse);
  // A new run: takes the entries, gives its own model the folder, reads the
  // model with ReadTheModel (after the entries are kept, so the reader sees
  // them) and runs it.
  bool NewRun(const TFitSettings& Entries, const std::string& ModelFolder,
              const std::function<bool()>& ReadTheModel);
  // False, the outcome roStopped when the user stopped the read of the
  // model, else roModelRefused.
  bool ModelNotRead();
  // Runs Routine unless the controller is busy (then false), busy meanwhile.
  bool Exclusive(const std::function<bool()>& Routine);
  // Runs Routine (Guarded) with the stopped search and the typed settings
  // kept aside, and puts both back unless the routine's search began.
  bool KeepingStoppedSearch(bool Resumption, const std::function<bool()>& Routine);
  TRunOutcome outcome_ = TRunOutcome::roNotRun;
  bool searchBegun_ = false;
  bool busy_ = false;
};

}  // namespace qv
