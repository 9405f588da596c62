/*
 * Drives one fit search to its end. Each pass scores the population, moves it one step through
 * StepAlgorithm, tests the stop criterion, and then yields to the host's message loop so that a
 * stop by the user can take effect. After the pass counter rises, the best values go to the
 * results and parameters logs at their save rates. The summary is redrawn at the update rate, and
 * that is also where the auto-detect criterion counts displays without progress. Every stop path
 * calls ReportSearchResults before returning.
 */
#include "engine/FitSearch.h"

#include <optional>

#include "engine/Fitness.h"
#include "engine/RandomValues.h"
#include "engine/SearchReport.h"
#include "engine/SearchSettings.h"
#include "engine/SearchSteps.h"
#include "platform/core/SysUtils.h"

namespace qv {

// Genetic steps follow the model's EncodeDecode flag. Any algorithm not listed falls to the
// default, which takes StepZedovevOpt for an equation model and StepZedovevFit otherwise.
void StepAlgorithm(TEngineState& S, const TSearchSettings& Set) {
  switch (S.Run.Algorithm) {
    case TAlgorithm::Genetic:
      if (S.Model.EncodeDecode)
        StepGeneticEncoded(S.Model, S.Pop, S.Run, Set);
      else
        StepGeneticReal(S.Model, S.Pop, S.Run, Set);
      break;
    case TAlgorithm::ParticleSwarm:
      StepParticleSwarm(S.Model, S.Pop, S.Run, Set);
      break;
    case TAlgorithm::DifferentialEvolution:
      StepDifferentialEvolution(S, Set);
      break;
    default:
      if (S.Model.ModelMode == TModelMode::Equation)
        StepZedovevOpt(S.Model, S.Pop, S.Run, Set);
      else
        StepZedovevFit(S.Model, S.Pop, S.Run, Set);
      break;
  }
}

void RunFitSearch(TEngineState& S, TFitHost& Host, const TSearchSettings& Set) {
  TPopulation& P = S.Pop;
  TRunState& R = S.Run;
  TSearchLogs& Logs = R.Logs;
  // Improvement is tracked on RMSE, where lower is better, only under the RMSE criterion. Every
  // other criterion, auto-detect included, tracks the DC, where higher is better.
  const bool rmse = Set.StopCriterion == crRMSE;
  R.Iteration = 0;
  R.DisplayRound = 0;
  Logs.ResultRecords = Logs.ParameterRecords = 0;
  int unchanged = 0;
  bool improved = false;
  double shownBest = 0;
  std::optional<double> lastDisplayed;  // no value until a display follows an improvement
  auto fitnessBest = [&] { return rmse ? P.BestFitnessRMSE : P.BestFitnessDC; };
  // The data stay as they are between two pumps of the message loop.
  TFitnessRunScope fitnessScope(S);
  TRepairRunScope repairScope(R);

  while (R.SearchRunning) {
    if (R.Iteration == 0) {
      // A resumed search: the kept best is scored again first, so that the
      // figures of its reports belong to the parameters they show.
      if (R.Resuming) ReevaluateBest(S, Set);
      EvaluatePopulation(S, Set, !R.Resuming);
      if (!R.Resuming) Host.SetupResultChart();
      shownBest = fitnessBest();
      improved = false;
    } else {
      EvaluatePopulation(S, Set, false);
    }

    StepAlgorithm(S, Set);

    int code = -1;
    // The test comes after the step and before the counter rises: with MaxIterations 100 the run
    // stops on the pass whose Iteration is 101, after 102 steps. Targets are strict, so an RMSE
    // exactly equal to TargetRMSE does not stop.
    if (Set.StopCriterion == crMaxIterations && R.Iteration > Set.MaxIterations)
      code = scMaxIterations;
    else if (Set.StopCriterion == crRMSE && P.BestFitnessRMSE < Set.TargetRMSE)
      code = scRMSEReached;
    else if (Set.StopCriterion == crDC && P.BestFitnessDC > Set.TargetDC)
      code = scDCReached;
    if (code >= 0) {
      R.StopTime = TRunClock::now();
      R.StopCode = code;
      ReportSearchResults(S, Host, Set, true);
      return;
    }

    Host.ProcessMessages();
    fitnessScope.Forget();
    repairScope.Forget();
    if (!R.SearchRunning) {
      // Stopped by the user: the stop command only set the flags.
      ReportSearchResults(S, Host, Set, true);
      return;
    }

    if (R.Iteration == 0) improved = true;
    if (rmse) {
      // An RMSE equal to the shown best also counts as an improvement, whereas a DC must rise
      // above it.
      if (P.BestFitnessRMSE <= shownBest) improved = true, shownBest = P.BestFitnessRMSE;
    } else if (P.BestFitnessDC > shownBest) {
      improved = true, shownBest = P.BestFitnessDC;
    }

    ++R.Iteration;

    // The test is Iteration above rate times records written. With a save rate of 100, records are
    // written at iterations 1, 101, 201 and so on.
    if (Set.SaveResults && Logs.ResultsOpen() &&
        R.Iteration > Set.ResultsSaveRate * Logs.ResultRecords) {
      // A statistic that could not be computed is written as such.
      Logs.AppendResults(StatisticMaskText("0.0000", P.BestR) + "\t" +
                         StatisticMaskText("0.0000", P.BestDC) + "\t" +
                         StatisticMaskText("0.000000", P.BestSSE) + "\t" +
                         StatisticMaskText("0.000000", P.BestRMSE));
      ++Logs.ResultRecords;
    }
    if (Set.SaveParameters && Logs.ParametersOpen() &&
        R.Iteration > Set.ParametersSaveRate * Logs.ParameterRecords) {
      std::string line;
      for (int p = 0; p < S.Model.ParameterCount && p < static_cast<int>(P.BestPosition.size());
           ++p)
        line += FormatFloat("0.0000", P.BestPosition[p], ModelNumberForm()) + "\t";
      Logs.AppendParameters(line);
      ++Logs.ParameterRecords;
    }

    if (R.Iteration > Set.UpdateRate * R.DisplayRound) {
      if (Set.StopCriterion == crAutoDetect) {
        // lastDisplayed stays empty until a display follows an improvement, so counting starts
        // only then. The run stops once 21 displays have shown that same best DC since the last
        // improvement, roughly 2100 iterations at an update rate of 100.
        if (lastDisplayed && P.BestFitnessDC == *lastDisplayed) ++unchanged;
        if (unchanged > 20) {
          R.StopTime = TRunClock::now();
          R.StopCode = scAutoDetect;
          ReportSearchResults(S, Host, Set, true);
          return;
        }
      }
      R.StopTime = TRunClock::now();
      // The progress text is the run's last report until the final one.
      R.Report = TResultReport(ResultSummaryLines(S, false));
      Host.WriteResultSummary(R.Report.Lines, false);
      if (improved) {
        lastDisplayed = fitnessBest();
        improved = false;
        unchanged = 0;
      }
      ++R.DisplayRound;
    }
  }
}

}  // namespace qv
