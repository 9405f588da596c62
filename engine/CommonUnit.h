// The engine state: the one model loaded, the population that searches it
// and the run that moves the population, kept in three parts that a reader
// can tell apart:
//   Model  what is fitted or optimised: names, definitions, data, compiled
//          expressions, the program block (engine/EngineModel.h);
//   Pop    the members, their values, the bests and the per-algorithm
//          arrays (engine/Population.h);
//   Run    counters, stop state, timer, the random generator, logs and the
//          caches of a search loop (engine/RunState.h).
// The model parsers fill Model; an algorithm step reads Model and changes
// Pop, drawing from Run's generator; the loops keep Run.
//
// The owner of the state (the main window or the test driver) keeps it for
// the whole program; every run of a model overwrites it. Not copyable.
#pragma once

#include <memory>

#include "engine/EngineModel.h"
#include "engine/EngineTypes.h"
#include "engine/Population.h"
#include "engine/RunState.h"

namespace qv {

class TEngineState {
 public:
  TEngineState();
  TEngineState(const TEngineState&) = delete;
  TEngineState& operator=(const TEngineState&) = delete;

  TEngineModel Model;
  TPopulation Pop;
  TRunState Run;

  // Releases every array, string, the parser and the program library (the
  // state of a fresh program), but for the model mode, which the run command
  // owns, the work lines object, which stays (empty), and the random
  // generator, which is seeded once per program run. A stopped search kept
  // aside goes too.
  void FreeEngineArrays();
  ~TEngineState();

  // ---- The stopped search while a run prepares -----------------------------
  // A run, new or resumed, reads the model again, draws its population
  // (a new run), asks for test values, checks its settings and opens its
  // logs before its search begins, and any of these may refuse it. Until
  // then everything it prepares is its own: the search stopped before it
  // stays as it was (its model, population, bests, results, report, current
  // function, data set and output, and how it stopped), so that the window
  // shows it as before and Resume goes on with it.
  //
  // KeepStoppedSearch moves that search aside whole: its model, its
  // population and the run part's record of it (TSearchRecord), and gives
  // the run a model of its own. A new run gets a model with nothing read
  // yet, without a folder (the run command sets the folder its data files
  // are read from), and an empty population. A resumption gets a model
  // that reads again the kept model's prepared text (with the inline data
  // that an earlier read took out of it, shared, not copied) from the kept
  // model's folder, and searches a copy of the kept population. Either
  // carries the kept model's mode and gene coding and the test data sets'
  // values, gets a program library of its own, and starts from a copy of
  // the kept record. The model and a new run's population are moved, not
  // copied; a copied report shares its columns.
  //
  // DropStoppedSearch forgets what was kept once the search has begun
  // (BeginSearch, engine/RunOutcome.h); PutBackStoppedSearch puts it back
  // whole (the model, its program library and prepared text included) when
  // the run ended without a search, and says whether anything was kept.
  // What the program keeps across searches (the running flag, the random
  // generator, the logs, the caches, the read's pacing) is not kept aside.
  void KeepStoppedSearch(bool Resumption);
  void DropStoppedSearch();
  bool PutBackStoppedSearch();
  bool HoldsStoppedSearch() const { return kept_ != nullptr; }

 private:
  struct TKeptSearch;
  std::unique_ptr<TKeptSearch> kept_;
};

}  // namespace qv
