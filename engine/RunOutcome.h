// How a run ended, and the guard around one search loop: what the run
// controller and the program mode's routine share, kept apart from both so
// that neither includes the other.
#pragma once

#include <functional>
#include <string>

#include "engine/CommonUnit.h"
#include "engine/FitHost.h"
#include "engine/SearchState.h"

namespace qv {

// How the last run ended, for callers that need more than the texts.
enum class TRunOutcome {
  roNotRun,           // nothing ran yet
  roModelRefused,     // a model message ended the run before the search
  roSettingsRefused,  // a settings check refused the search
  roSearched,         // a search ran and reported (also after a user stop)
  roFailed,           // an exception ended the run, in its search or before
                      // it ("Some thing wrong!" ...)
  roStopped,          // the user stopped the run while its model was read or compiled
  roLogRefused,       // a log of the run could not be opened: no search began
};

// Prepares the search and opens its logs (PrepareSearch): true, with the
// outcome roSearched, once the search has begun; the stopped search that
// the run kept aside (TEngineState::KeepStoppedSearch) is then dropped. A
// log that cannot be opened refuses the search before it begins: the
// exception's text is shown as an error, the outcome is roLogRefused and
// the result false, and the caller puts the stopped search back.
bool BeginSearch(TEngineState& S, TFitHost& Host, TSearchSettings& Set, TRunOutcome& Outcome);

// Runs one search loop (RunFitSearch or RunOptimizeLoop). An exception out
// of it (a log that cannot be written, a fault the loop does not handle)
// ends the search: Outcome becomes roFailed, no stop criterion is named, the
// message is shown (with the exception's own text on the next line) and
// the report written, the final one or, when
// FinalReport is false, the return to the first page.
void GuardedSearch(TEngineState& S, TFitHost& Host, const TSearchSettings& Set,
                   const std::function<void()>& Loop, const std::string& Message, bool FinalReport,
                   TRunOutcome& Outcome);

}  // namespace qv
