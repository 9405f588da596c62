#include "engine/RunOutcome.h"

#include "engine/SearchReport.h"
#include "engine/SearchSettings.h"

namespace qv {

bool BeginSearch(TEngineState& S, TFitHost& Host, TSearchSettings& Set, TRunOutcome& Outcome) {
  try {
    PrepareSearch(S, Host, Set);
  } catch (const std::exception& e) {
    // A fault after the search was under way goes the failure's road: the
    // search began, and the one stopped before it is gone.
    if (S.Run.SearchRunning) {
      S.DropStoppedSearch();
      throw;
    }
    Outcome = TRunOutcome::roLogRefused;
    Host.ShowMessage(mtError, e.what());
    return false;
  }
  // The search has begun: nothing of the stopped one is put back now.
  S.DropStoppedSearch();
  Outcome = TRunOutcome::roSearched;
  return true;
}

void GuardedSearch(TEngineState& S, TFitHost& Host, const TSearchSettings& Set,
                   const std::function<void()>& Loop, const std::string& Message, bool FinalReport,
                   TRunOutcome& Outcome) {
  try {
    Loop();
  } catch (const std::exception& e) {
    Outcome = TRunOutcome::roFailed;
    S.Run.StopTime = TRunClock::now();
    // The report names the failure, neither a user stop nor the reason of
    // an earlier run ("RMSE reached" ...).
    S.Run.StopCode = scFailed;
    // The fixed text first, then what went wrong, so the user can act on it.
    const std::string cause = e.what();
    Host.ShowMessage(mtInformation, cause.empty() ? Message : Message + "\n" + cause);
    ReportSearchResults(S, Host, Set, FinalReport);
  }
}

}  // namespace qv
